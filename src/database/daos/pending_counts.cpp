/*
 * Counts a vendor's rows waiting for the cloud and builds the indexes that keep the count cheap.
 * Both jobs walk one constant table list, whose rule per table decides which indexes it gets and
 * which queries count it. Index definitions become a script that is run on the database, while the
 * count sums one or two queries per table. The index terms and the query conditions must stay
 * worded alike, or SQLite stops using the indexes.
 */
#include "database/daos/pending_counts.h"

#include "database/core/database.h"

namespace pending_counts {

namespace {

struct PendingTable {
    const char* table;
    // Changed: changed after the time or not yet synced; ModifiedAfter: changed after the time;
    // Unsynced: not yet synced (the table keeps no time of change).
    enum class Rule { Changed, ModifiedAfter, Unsynced } rule;
    // Left out of an entry, this is false, so the table is counted for everyone.
    bool administrative = false;
};

using R = PendingTable::Rule;
// An entry here is enough to give a table its indexes and its place in the count. Each table needs
// `vendor_id`, plus `last_modified_at` unless it is Unsynced and `is_synced` unless it is
// ModifiedAfter.
constexpr PendingTable kTables[] = {
    {"products", R::Changed},
    {"product_batches", R::Changed},
    {"invoices", R::Changed},
    {"customers", R::Changed},
    {"suppliers", R::Changed},
    {"financial_transactions", R::Changed},
    {"journal_entries", R::Changed},
    {"expenses", R::Changed},
    {"sales_returns", R::Changed},
    {"purchase_returns", R::Changed},
    {"procurement_challans", R::Changed},
    {"payments", R::Changed},
    {"damage_records", R::Changed},
    {"attendance_records", R::Changed},
    {"chat_messages", R::ModifiedAfter},
    {"staff", R::Changed},
    {"staff_leaves", R::Changed},
    {"invoice_status_histories", R::Changed},
    {"vendor_categories", R::Unsynced},
    {"vendor_subcategories", R::Unsynced},
    {"vendor_product_types", R::Unsynced},
    {"users", R::Changed, true},
    {"vendors", R::Changed, true},
    {"bank_accounts", R::Changed, true},
    {"salary_structures", R::Changed, true},
    {"payroll_runs", R::Changed, true},
    {"pay_slips", R::Changed, true},
    {"staff_leave_balances", R::Changed, true},
    {"salary_advances", R::Changed, true},
    {"accounts", R::Changed, true},
};

// The name goes into SQL text unescaped, which works because it comes only from the constants
// above.
QString name(const PendingTable& t) { return QString::fromLatin1(t.table); }

QString changedIndex(const PendingTable& t) { return QStringLiteral("idx_") + name(t) + QStringLiteral("_changed"); }
// Holds for every row (the time of change is NOT NULL where a table keeps one).
const QString kChanged = QStringLiteral("(\"last_modified_at\" IS NOT NULL)");
QString unsyncedIndex(const PendingTable& t) { return QStringLiteral("idx_") + name(t) + QStringLiteral("_unsynced"); }

qint64 scalar(Database& db, const QString& sql, SqlParams params) {
    return db.queryScalar(sql, std::move(params)).integer();
}

} // namespace

std::vector<PendingIndex> indexes() {
    std::vector<PendingIndex> out;
    const QStringList changed{QStringLiteral("vendor_id"), QStringLiteral("last_modified_at")};
    for (const PendingTable& t : kTables) {
        // A Changed table passes this test and the next, so it gets two indexes; the other rules
        // get one.
        if (t.rule != R::Unsynced) out.push_back({name(t), changedIndex(t), kChanged, changed, false});
        if (t.rule == R::Changed) out.push_back({name(t), unsyncedIndex(t), QString(), changed, true});
        if (t.rule == R::Unsynced)
            out.push_back({name(t), unsyncedIndex(t), QString(), {QStringLiteral("vendor_id")}, true});
    }
    return out;
}

// IF NOT EXISTS goes by name alone: an index already there keeps its old definition, so a changed
// one needs a new name.
void ensureIndexes(Database& db) { db.executeScript(indexScript()); }

QString indexScript() {
    QString script;
    for (const PendingIndex& index : indexes()) {
        QStringList quoted;
        // The expression goes in bare, since quotes would turn it into a column name.
        if (!index.expression.isEmpty()) quoted << index.expression;
        for (const QString& column : index.columns) quoted << u'"' + column + u'"';
        script += QStringLiteral("CREATE INDEX IF NOT EXISTS \"") + index.name + QStringLiteral("\" ON \"") +
                  index.table + QStringLiteral("\" (") + quoted.join(QStringLiteral(", ")) + u')' +
                  (index.unsyncedOnly ? QStringLiteral(" WHERE \"is_synced\" = 0;\n") : QStringLiteral(";\n"));
    }
    return script;
}

// With sinceMs 1000, a Changed table's rows at 1500 synced, 1500 unsynced, 900 unsynced and 900
// synced give 2 from the first query and 1 from the second: 3 pending, none counted twice.
qint64 count(Database& db, const QString& vendorId, qint64 sinceMs, bool withAdministrative) {
    qint64 pending = 0;
    for (const PendingTable& t : kTables) {
        if (t.administrative && !withAdministrative) continue;
        const QString from =
            QStringLiteral("SELECT COUNT(*) FROM \"") + name(t) + QStringLiteral("\" WHERE \"vendor_id\" = ? AND ");
        if (t.rule != R::Unsynced)
            pending +=
                scalar(db, from + kChanged + QStringLiteral(" = 1 AND \"last_modified_at\" > ?"), {vendorId, sinceMs});
        // The time of change is never null where the table keeps one: the rows not after the time
        // and not synced are the rest of the pending ones.
        if (t.rule == R::Changed)
            pending += scalar(db, from + QStringLiteral("\"is_synced\" = 0 AND \"last_modified_at\" <= ?"),
                              {vendorId, sinceMs});
        else if (t.rule == R::Unsynced)
            pending += scalar(db, from + QStringLiteral("\"is_synced\" = 0"), {vendorId});
    }
    return pending;
}

} // namespace pending_counts
