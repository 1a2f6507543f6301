/*
 * Stores worked GST figures per vendor and month, and builds the SQL triggers that count the
 * writes those figures depend on. A table of watched tables pairs each with a function giving the
 * months a row touches; from it come an add, a remove and a change trigger per table, which move
 * counters in kept_gst_month_changes. A caller reads the counters through changes(), works the
 * figures from the documents, and hands both to keep(). Later it compares what kept() returns with
 * the current counters, since nothing here drops a summary whose counters have moved on.
 * ensureStore() must have run first, as the other methods expect the tables to exist.
 */
#include "database/daos/kept_gst_months_dao.h"

#include <QSet>
#include <algorithm>

#include "database/core/row_view.h"
#include "database/daos/derived_store.h"
#include "database/tables/derived_tables.h"
#include "models/enums.h"
#include "models/stored_enum.h"

namespace {

const QString kChanges = QStringLiteral("kept_gst_month_changes");
const QString kMonths = QStringLiteral("kept_gst_months");
const QStringList kTables = {kChanges, kMonths};

// Stays below kTables: objects at namespace scope are initialised in the order written within a
// file, and the script is built from that list.
const QString kCreateTables = derived_tables::createScript(kTables);

// The local month of a stored time (milliseconds) as YYYYMM, as the engine reads the zone (the one
// the application reads in).
QString monthOf(const QString& column) {
    // Dividing by 1000 turns milliseconds into the seconds that 'unixepoch' expects, and the cast
    // makes the text a number that compares with the integer month column. 1745000000000 becomes
    // 1745000000, a time in April 2025, so 202504. A null time gives a null month, which bump()
    // filters out.
    return QStringLiteral("CAST(strftime('%Y%m', ") + column +
           QStringLiteral(" / 1000, 'unixepoch', 'localtime') AS INTEGER)");
}

// Written into the SQL as a literal because a trigger's body cannot hold bound parameters.
QString purchase() { return QString::number(storedEnumIndex(FinancialTransactionType::purchase)); }

// Moves the counter of every month `months` selects (as a column `m`) for the row's vendor.
QString bump(const QString& r, const QString& months) {
    // Two statements are needed because an update alone would miss a month that has no row yet:
    // the insert gives it a counter of 0, then the update adds one, so a month's first write
    // leaves 1. The months query is repeated in both, and because the update tests with IN, a
    // month selected twice still moves once per call.
    const QString vendor = r + QStringLiteral("\"vendor_id\"");
    return QStringLiteral("INSERT OR IGNORE INTO \"kept_gst_month_changes\" (\"vendor_id\", \"month\", \"changes\") "
                          "SELECT ") +
           vendor + QStringLiteral(", m, 0 FROM (") + months + QStringLiteral(") WHERE m IS NOT NULL;\n") +
           QStringLiteral("UPDATE \"kept_gst_month_changes\" SET \"changes\" = \"changes\" + 1 WHERE \"vendor_id\" = ") +
           vendor + QStringLiteral(" AND \"month\" IN (SELECT m FROM (") + months + QStringLiteral("));\n");
}

// A table whose rows the months' figures read, and which months a row of it (`r`: "new." or
// "old.") touches.
struct Watched {
    // Must be the exact SQL name of a table, since it is used both in the trigger's ON clause and
    // in the trigger's name.
    const char* table;
    // Gives a SELECT whose column is named m. It may yield no row, in which case the write moves
    // no counter.
    QString (*months)(const QString& r);
    // The columns whose change moves the counters; empty: every column but the sync bookkeeping.
    QStringList columns;
    // When an added row moves them (SQL over "new."); empty: always.
    QString whenAdded;
};

// With no FROM, the SELECT gives one row worked from the written bill itself.
QString billMonths(const QString& r) { return QStringLiteral("SELECT ") + monthOf(r + QStringLiteral("\"invoice_date\"")) + QStringLiteral(" AS m"); }
// A bill's line counts in its bill's month, and decides the code of its product's returns.
QString lineMonths(const QString& r) {
    // A line has no date of its own here, so the months come from its bill and from the sales
    // returns made against that bill. A line of an April 2025 bill returned in June moves 202504
    // and 202506; a return in April adds nothing more, as UNION drops the duplicate. The column
    // name m comes from the first SELECT.
    return QStringLiteral("SELECT ") + monthOf(QStringLiteral("\"invoice_date\"")) +
           QStringLiteral(" AS m FROM \"invoices\" WHERE \"invoice_id\" = ") + r +
           QStringLiteral("\"invoice_id\" UNION SELECT ") + monthOf(QStringLiteral("\"return_date\"")) +
           QStringLiteral(" FROM \"sales_returns\" WHERE \"original_invoice_id\" = ") + r + QStringLiteral("\"invoice_id\"");
}
// Serves sales and purchase returns alike, as both tables date a return in return_date.
QString returnMonths(const QString& r) { return QStringLiteral("SELECT ") + monthOf(r + QStringLiteral("\"return_date\"")) + QStringLiteral(" AS m"); }
QString returnLineMonths(const char* returns, const QString& r) {
    // The month is looked up through the return. A line written before its return finds no row and
    // moves nothing, but the return's own add trigger moves the month when it arrives.
    return QStringLiteral("SELECT ") + monthOf(QStringLiteral("\"return_date\"")) + QStringLiteral(" AS m FROM \"") +
           QString::fromLatin1(returns) + QStringLiteral("\" WHERE \"return_id\" = ") + r + QStringLiteral("\"return_id\"");
}
QString salesReturnLineMonths(const QString& r) { return returnLineMonths("sales_returns", r); }
QString purchaseReturnLineMonths(const QString& r) { return returnLineMonths("purchase_returns", r); }
// A goods receipt is a purchase of the ledger, dated as received.
QString receiptMonths(const QString& r) {
    // The WHERE makes a row of another type select nothing. As the change trigger asks for old and
    // new separately, a row that stops being a purchase still moves the month it leaves.
    return QStringLiteral("SELECT ") + monthOf(r + QStringLiteral("\"date\"")) + QStringLiteral(" AS m WHERE ") + r +
           QStringLiteral("\"type\" = ") + purchase();
}
// A batch counts in the months of the receipts made into it.
QString batchMonths(const QString& r) {
    // A batch received in two months moves both, and one with no receipt moves none.
    return QStringLiteral("SELECT ") + monthOf(QStringLiteral("\"date\"")) +
           QStringLiteral(" AS m FROM \"financial_transactions\" WHERE \"reference_id\" = ") + r +
           QStringLiteral("\"batch_id\" AND \"type\" = ") + purchase();
}
// The row does not matter: one counter under key 0 stands for all months, so a change here need
// not touch a row per month.
QString everyMonth(const QString&) { return QStringLiteral("SELECT ") + QString::number(KeptGstMonthsDao::kCatalogue) + QStringLiteral(" AS m"); }

const std::vector<Watched>& watched() {
    // The narrower column lists keep a write to any other column of a batch, product or supplier
    // from moving counters. The added-row condition applies to inserts only; removing a product or
    // supplier moves the catalogue's counter even if nothing names it.
    static const std::vector<Watched> list = {
        {"invoices", billMonths, {}, {}},
        {"invoice_line_items", lineMonths, {}, {}},
        {"sales_returns", returnMonths, {}, {}},
        {"sales_return_line_items", salesReturnLineMonths, {}, {}},
        {"purchase_returns", returnMonths, {}, {}},
        {"purchase_return_line_items", purchaseReturnLineMonths, {}, {}},
        {"financial_transactions", receiptMonths, {}, {}},
        {"product_batches",
         batchMonths,
         {QStringLiteral("batch_id"), QStringLiteral("vendor_id"), QStringLiteral("product_id"), QStringLiteral("gst_rate"),
          QStringLiteral("is_deleted")},
         {}},
        // A product or supplier added after the documents that name it (a merge's order) changes
        // what those read; one named by nothing yet changes nothing.
        {"products",
         everyMonth,
         {QStringLiteral("product_id"), QStringLiteral("vendor_id"), QStringLiteral("gst_rate"), QStringLiteral("hsn_code"),
          QStringLiteral("hsn_applicable")},
         QStringLiteral("EXISTS (SELECT 1 FROM \"product_batches\" WHERE \"product_id\" = new.\"product_id\") OR EXISTS "
                        "(SELECT 1 FROM \"invoice_line_items\" WHERE \"product_id\" = new.\"product_id\")")},
        {"suppliers",
         everyMonth,
         {QStringLiteral("supplier_id"), QStringLiteral("vendor_id"), QStringLiteral("gst_number"), QStringLiteral("state")},
         QStringLiteral("EXISTS (SELECT 1 FROM \"financial_transactions\" WHERE \"entity_id\" = new.\"supplier_id\")")},
    };
    return list;
}

// Every column of the table but its row id and the marks the sync sets after the fact.
QStringList columnsOf(const QString& table) {
    // Without this exclusion, marking a row as synced would count as a change and outdate the
    // month's figures.
    static const QSet<QString> bookkeeping = {QStringLiteral("id"), QStringLiteral("is_synced"),
                                              QStringLiteral("last_synced_at")};
    // A name matching no schema leaves the list empty, and the change trigger cannot be built from
    // an empty list, so a watched table without its own columns must be among allTables().
    QStringList out;
    for (const TableSchema* s : AppDatabase::allTables())
        if (s->sqlName == table)
            for (const ColumnInfo& c : s->columns)
                if (!bookkeeping.contains(c.sqlName)) out << c.sqlName;
    return out;
}

using derived_store::Trigger;

const std::vector<Trigger>& triggers() {
    static const std::vector<Trigger> list = [] {
        std::vector<Trigger> out;
        for (const Watched& w : watched()) {
            const QString table = QString::fromLatin1(w.table);
            const QStringList columns = w.columns.isEmpty() ? columnsOf(table) : w.columns;
            QStringList quoted, changed;
            for (const QString& c : columns) {
                quoted << u'"' + c + u'"';
                // IS NOT treats null as a value: null to 18 is a change and null to null is not,
                // where <> would give null for both. The test is needed because UPDATE OF fires
                // when a column is merely named in the SET, even with the same value.
                changed << QStringLiteral("old.\"%1\" IS NOT new.\"%1\"").arg(c);
            }
            const QString on = QStringLiteral(" ON \"") + table + QStringLiteral("\" ");
            // The same prefix is passed to derived_store::ensure in ensureStore(), so the two must
            // change together.
            const QString prefix = QStringLiteral("gst_month_") + table;
            const QString whenAdded = w.whenAdded.isEmpty() ? QString() : QStringLiteral("WHEN ") + w.whenAdded;
            out.push_back({prefix + QStringLiteral("_add"), QStringLiteral("AFTER INSERT") + on + whenAdded +
                                                                QStringLiteral(" BEGIN\n") +
                                                                bump(QStringLiteral("new."), w.months(QStringLiteral("new."))) +
                                                                QStringLiteral("END")});
            out.push_back({prefix + QStringLiteral("_remove"),
                           QStringLiteral("AFTER DELETE") + on + QStringLiteral("BEGIN\n") +
                               bump(QStringLiteral("old."), w.months(QStringLiteral("old."))) + QStringLiteral("END")});
            // Both sides are moved, so a bill redated from April to May outdates both months, and
            // a row given to another vendor counts for both vendors. When the month stays the same
            // its counter rises by 2, which does no harm as only a difference matters.
            out.push_back({prefix + QStringLiteral("_change"),
                           QStringLiteral("AFTER UPDATE OF ") + quoted.join(QStringLiteral(", ")) + on +
                               QStringLiteral("WHEN ") + changed.join(QStringLiteral(" OR ")) + QStringLiteral(" BEGIN\n") +
                               bump(QStringLiteral("old."), w.months(QStringLiteral("old."))) +
                               bump(QStringLiteral("new."), w.months(QStringLiteral("new."))) + QStringLiteral("END")});
        }
        return out;
    }();
    return list;
}

} // namespace

const QStringList& KeptGstMonthsDao::triggerNames() {
    static const QStringList names = derived_store::namesOf(triggers());
    return names;
}

const QStringList& KeptGstMonthsDao::tableNames() { return kTables; }

// Clearing matters because a counter can still match by accident: a summary kept at 5 would look
// current if writes passed while a trigger was missing and the counter stayed at 5.
void KeptGstMonthsDao::ensureStore(Database& db) {
    // The figures of a store made again are of no known counter: the months are worked afresh.
    derived_store::ensure(db, kTables, triggers(), QStringLiteral("gst_month_"), kCreateTables,
                          [&] { db.executeScript(QStringLiteral("DELETE FROM \"kept_gst_months\";")); });
}

// Call this before reading the documents. A write in between then leaves the summary with an older
// counter, so it is worked again; counters read afterwards would pass outdated figures off as
// current.
std::map<int, qint64> KeptGstMonthsDao::changes(const QString& vendorId, const std::vector<int>& months) {
    std::map<int, qint64> out;
    // Seeding with zeros gives every asked month an entry even when the table has no row for it,
    // and the map also sorts the keys and removes repeats.
    out[kCatalogue] = 0;
    for (int m : months) out[m] = 0;
    std::vector<int> keys;
    for (const auto& [m, _] : out) keys.push_back(m);
    // A credit carried from the file's first month asks for every month since: in chunks the engine takes.
    constexpr size_t kChunk = 500;
    // With 1199 different months and the catalogue there are 1200 keys, read as 500, 500 and 200.
    for (size_t from = 0; from < keys.size(); from += kChunk) {
        QStringList marks;
        // The vendor goes in first because its placeholder precedes the months' in the SQL.
        SqlParams params{vendorId};
        for (size_t i = from; i < std::min(keys.size(), from + kChunk); ++i) {
            marks << QStringLiteral("?");
            params.push_back(qint64(keys[i]));
        }
        conn().queryEach(QStringLiteral("SELECT \"month\", \"changes\" FROM \"kept_gst_month_changes\" WHERE "
                                        "\"vendor_id\" = ? AND \"month\" IN (") +
                             marks.join(u',') + u')',
                         params, [&](const RowView& r) { out[int(r.integer(0))] = r.integer(1); });
    }
    return out;
}

std::optional<qint64> KeptGstMonthsDao::firstDocumentMs(const QString& vendorId) {
    // Each by its date's index, walked from the oldest: the first row of the vendor ends it.
    std::optional<qint64> first;
    const auto oldest = [&](const QString& sql, const SqlParams& params) {
        const SqlValue v = conn().queryScalar(sql, params);
        // A kind of document the vendor has none of yields no integer and leaves the earliest time
        // found so far alone.
        if (v.type() != SqlValue::Type::Integer) return;
        if (!first || v.integer() < *first) first = v.integer();
    };
    oldest(QStringLiteral("SELECT \"invoice_date\" FROM \"invoices\" WHERE \"vendor_id\" = ? ORDER BY "
                          "\"invoice_date\" LIMIT 1"),
           {vendorId});
    oldest(QStringLiteral("SELECT \"date\" FROM \"financial_transactions\" WHERE \"vendor_id\" = ? AND \"type\" = ") +
               purchase() + QStringLiteral(" ORDER BY \"date\" LIMIT 1"),
           {vendorId});
    oldest(QStringLiteral("SELECT \"return_date\" FROM \"sales_returns\" WHERE \"vendor_id\" = ? ORDER BY "
                          "\"return_date\" LIMIT 1"),
           {vendorId});
    oldest(QStringLiteral("SELECT \"return_date\" FROM \"purchase_returns\" WHERE \"vendor_id\" = ? ORDER BY "
                          "\"return_date\" LIMIT 1"),
           {vendorId});
    return first;
}

// The range works on plain numbers: 202411 to 202502 takes in November to February, as no key lies
// between 202412 and 202501. Summaries come back whether or not their counters still match, so the
// caller must check them and the shop state.
std::map<int, KeptGstMonthsDao::Summary> KeptGstMonthsDao::kept(const QString& vendorId, int first, int last) {
    std::map<int, Summary> out;
    for (const ResultRow& row :
         conn().query(QStringLiteral("SELECT \"month\", \"changes\", \"catalogue_changes\", \"shop_state\", \"figures\" "
                                     "FROM \"kept_gst_months\" WHERE \"vendor_id\" = ? AND \"month\" BETWEEN ? AND ?"),
                      {vendorId, qint64(first), qint64(last)})) {
        Summary s;
        s.month = int(row.at(0).integer());
        s.changes = row.at(1).integer();
        s.catalogueChanges = row.at(2).integer();
        s.shopState = row.at(3).toText();
        // Figures stored as anything but a blob are left empty, yet the summary is still returned.
        if (row.at(4).type() == SqlValue::Type::Blob) s.figures = row.at(4).bytes();
        out.emplace(s.month, std::move(s));
    }
    return out;
}

void KeptGstMonthsDao::keep(const QString& vendorId, const std::vector<Summary>& summaries) {
    // Returns before a writer connection is asked for or a transaction opened.
    if (summaries.empty()) return;
    Database& writer = m_db.writerConnection();
    writer.transaction([&] {
        // The counters are stored as the caller read them, not read again here, so a write made
        // since then still shows as a difference.
        for (const Summary& s : summaries)
            writer.execute(QStringLiteral("INSERT OR REPLACE INTO \"kept_gst_months\" (\"vendor_id\", \"month\", "
                                          "\"changes\", \"catalogue_changes\", \"shop_state\", \"figures\") VALUES (?, ?, "
                                          "?, ?, ?, ?)"),
                           {vendorId, qint64(s.month), s.changes, s.catalogueChanges, s.shopState,
                            SqlValue::blob(s.figures)});
    });
}

// Covers all vendors, and leaves the counters as they are.
void KeptGstMonthsDao::forget() {
    Database& writer = m_db.writerConnection();
    writer.execute(QStringLiteral("DELETE FROM \"kept_gst_months\""));
}

// Counts outdated summaries too, as the counters are not compared.
qint64 KeptGstMonthsDao::keptCount(const QString& vendorId) {
    return conn()
        .queryScalar(QStringLiteral("SELECT count(*) FROM \"kept_gst_months\" WHERE \"vendor_id\" = ?"), {vendorId})
        .integer();
}
