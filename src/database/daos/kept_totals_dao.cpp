#include "database/daos/kept_totals_dao.h"

#include <QDate>
#include <QDateTime>
#include <map>

#include "database/core/row_view.h"
#include "database/daos/derived_store.h"
#include "database/daos/kept_day_ranges.h"
#include "database/daos/kept_sql.h"
#include "database/daos/kept_user_days_dao.h"

namespace {

// ---- the kept row counts ----

// A counted table: the statistics' name for it, the table, and which of its rows count (`%1` the
// row's prefix: "new.", "old." or none), with the columns that decide it.
struct Counted {
    const char* kind;
    const char* table;
    const char* live; // nullptr: every row of the vendor
    QStringList decidedBy;
};

const std::vector<Counted>& counted() {
    static const std::vector<Counted> list = {
        {"users", "users", "%1\"is_deleted\" = 0", {QStringLiteral("is_deleted")}},
        {"products", "products", "%1\"is_active\" = 1 AND %1\"is_deleted\" = 0",
         {QStringLiteral("is_active"), QStringLiteral("is_deleted")}},
        {"batches", "product_batches", nullptr, {}},
        {"invoices", "invoices", nullptr, {}},
        {"customers", "customers", nullptr, {}},
        {"suppliers", "suppliers", nullptr, {}},
        {"salesReturns", "sales_returns", "%1\"is_deleted\" = 0", {QStringLiteral("is_deleted")}},
        {"purchaseReturns", "purchase_returns", "%1\"is_deleted\" = 0", {QStringLiteral("is_deleted")}},
        {"challans", "procurement_challans", nullptr, {}},
        {"payments", "payments", nullptr, {}},
    };
    return list;
}

QString liveOf(const Counted& c, const QString& prefix) {
    return c.live ? u'(' + QString::fromLatin1(c.live).arg(prefix) + u')' : QStringLiteral("1");
}

// Moves the count of row `r` ("new." or "old.") by `sign` when it counts.
QString countStep(const Counted& c, const QString& r, int sign) {
    const QString kind = QString::fromLatin1(c.kind);
    const QString live = liveOf(c, r);
    return QStringLiteral("INSERT OR IGNORE INTO \"kept_row_counts\" (\"vendor_id\", \"kind\", \"row_count\") SELECT ") +
           r + QStringLiteral("\"vendor_id\", '") + kind + QStringLiteral("', 0 WHERE ") + live +
           QStringLiteral(";\nUPDATE \"kept_row_counts\" SET \"row_count\" = \"row_count\" + (") +
           QString::number(sign) + QStringLiteral(") WHERE \"vendor_id\" = ") + r + QStringLiteral("\"vendor_id\" AND \"kind\" = '") +
           kind + QStringLiteral("' AND ") + live + QStringLiteral(";\n");
}

// ---- the kept sales days ----

using kept_sql::dayOf;
using kept_sql::paiseOf;
using kept_sql::saleOf;

QString salesStep(const QString& r, int sign) {
    const QString s = QString::number(sign);
    return QStringLiteral("INSERT OR IGNORE INTO \"kept_sales_days\" (\"vendor_id\", \"day\", \"bills\", "
                          "\"revenue_paise\") SELECT ") +
           r + QStringLiteral("\"vendor_id\", ") + dayOf(r) + QStringLiteral(", 0, 0 WHERE ") + saleOf(r) +
           QStringLiteral(";\nUPDATE \"kept_sales_days\" SET \"bills\" = \"bills\" + (") + s +
           QStringLiteral("), \"revenue_paise\" = \"revenue_paise\" + (") + s + QStringLiteral(") * ") +
           paiseOf(r + QStringLiteral("\"total_amount\"")) + QStringLiteral(" WHERE \"vendor_id\" = ") + r +
           QStringLiteral("\"vendor_id\" AND \"day\" = ") + dayOf(r) + QStringLiteral(" AND ") + saleOf(r) +
           QStringLiteral(";\n");
}

// ---- the kept party balances ----

QString owedOf(const QString& r) {
    return QStringLiteral("CASE WHEN ") + r + QStringLiteral("\"outstanding_balance\" > 0 THEN ") +
           paiseOf(r + QStringLiteral("\"outstanding_balance\"")) + QStringLiteral(" ELSE 0 END");
}
QString owingOf(const QString& r) {
    return QStringLiteral("CASE WHEN ") + r + QStringLiteral("\"outstanding_balance\" < 0 THEN ") +
           paiseOf(r + QStringLiteral("\"outstanding_balance\"")) + QStringLiteral(" ELSE 0 END");
}
QString partyLive(const QString& r) { return u'(' + r + QStringLiteral("\"is_deleted\" = 0)"); }

QString balanceStep(const QString& side, const QString& r, int sign) {
    const QString s = QString::number(sign);
    return QStringLiteral("INSERT OR IGNORE INTO \"kept_party_balances\" (\"vendor_id\", \"side\", \"owed_paise\", "
                          "\"owing_paise\") SELECT ") +
           r + QStringLiteral("\"vendor_id\", '") + side + QStringLiteral("', 0, 0 WHERE ") + partyLive(r) +
           QStringLiteral(";\nUPDATE \"kept_party_balances\" SET \"owed_paise\" = \"owed_paise\" + (") + s +
           QStringLiteral(") * (") + owedOf(r) + QStringLiteral("), \"owing_paise\" = \"owing_paise\" + (") + s +
           QStringLiteral(") * (") + owingOf(r) + QStringLiteral(") WHERE \"vendor_id\" = ") + r +
           QStringLiteral("\"vendor_id\" AND \"side\" = '") + side + QStringLiteral("' AND ") + partyLive(r) +
           QStringLiteral(";\n");
}

// ---- the stores and their triggers ----

const QStringList kTables = QStringList{QStringLiteral("kept_row_counts"), QStringLiteral("kept_sales_days"),
                                         QStringLiteral("kept_party_balances")} +
                             KeptUserDaysDao::tableNames();

// Tables with row ids, as the connection's change hook names only their rows: a write it did not
// name would make the observers of the written table (the catalogue search) read it all again.
const QString kCreateTables = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS \"kept_row_counts\" (\"vendor_id\" TEXT NOT NULL, \"kind\" TEXT NOT NULL, "
    "\"row_count\" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (\"vendor_id\", \"kind\"));\n"
    "CREATE TABLE IF NOT EXISTS \"kept_sales_days\" (\"vendor_id\" TEXT NOT NULL, \"day\" INTEGER NOT NULL, "
    "\"bills\" INTEGER NOT NULL DEFAULT 0, \"revenue_paise\" INTEGER NOT NULL DEFAULT 0, "
    "PRIMARY KEY (\"vendor_id\", \"day\"));\n"
    "CREATE TABLE IF NOT EXISTS \"kept_party_balances\" (\"vendor_id\" TEXT NOT NULL, \"side\" TEXT NOT NULL, "
    "\"owed_paise\" INTEGER NOT NULL DEFAULT 0, \"owing_paise\" INTEGER NOT NULL DEFAULT 0, "
    "PRIMARY KEY (\"vendor_id\", \"side\"));\n") +
                             KeptUserDaysDao::createTables();

using derived_store::Trigger;

// "WHEN old.a IS NOT new.a OR …" over the columns that move a total.
QString changedWhen(const QStringList& columns) {
    QStringList parts;
    for (const QString& c : columns) parts << QStringLiteral("old.\"%1\" IS NOT new.\"%1\"").arg(c);
    return parts.join(QStringLiteral(" OR "));
}
QString updateOf(const QStringList& columns) {
    QStringList quoted;
    for (const QString& c : columns) quoted << u'"' + c + u'"';
    return quoted.join(QStringLiteral(", "));
}

// The three triggers of one kept total over `table`: a row added, removed, or changed in `watched`.
void addTriggers(std::vector<Trigger>& out, const QString& prefix, const QString& table, const QString& whenNew,
                 const QString& whenOld, const QStringList& watched, const std::function<QString(const QString&, int)>& step) {
    const QString on = QStringLiteral(" ON \"") + table + QStringLiteral("\" ");
    out.push_back({prefix + QStringLiteral("_add"), QStringLiteral("AFTER INSERT") + on + QStringLiteral("WHEN ") +
                                                        whenNew + QStringLiteral(" BEGIN\n") +
                                                        step(QStringLiteral("new."), 1) + QStringLiteral("END")});
    out.push_back({prefix + QStringLiteral("_remove"), QStringLiteral("AFTER DELETE") + on + QStringLiteral("WHEN ") +
                                                           whenOld + QStringLiteral(" BEGIN\n") +
                                                           step(QStringLiteral("old."), -1) + QStringLiteral("END")});
    out.push_back({prefix + QStringLiteral("_change"),
                   QStringLiteral("AFTER UPDATE OF ") + updateOf(watched) + on + QStringLiteral("WHEN ") +
                       changedWhen(watched) + QStringLiteral(" BEGIN\n") + step(QStringLiteral("old."), -1) +
                       step(QStringLiteral("new."), 1) + QStringLiteral("END")});
}

const std::vector<Trigger>& triggers() {
    static const std::vector<Trigger> list = [] {
        std::vector<Trigger> out;
        for (const Counted& c : counted()) {
            const QString table = QString::fromLatin1(c.table);
            addTriggers(out, QStringLiteral("kept_count_") + table, table, liveOf(c, QStringLiteral("new.")),
                        liveOf(c, QStringLiteral("old.")), QStringList{QStringLiteral("vendor_id")} + c.decidedBy,
                        [&c](const QString& r, int sign) { return countStep(c, r, sign); });
        }
        addTriggers(out, QStringLiteral("kept_sales"), QStringLiteral("invoices"), saleOf(QStringLiteral("new.")),
                    saleOf(QStringLiteral("old.")),
                    {QStringLiteral("vendor_id"), QStringLiteral("invoice_date"), QStringLiteral("status"),
                     QStringLiteral("is_deleted"), QStringLiteral("total_amount")},
                    salesStep);
        for (const char* table : {"customers", "suppliers"}) {
            const QString side = QString::fromLatin1(table);
            addTriggers(out, QStringLiteral("kept_balance_") + side, side, partyLive(QStringLiteral("new.")),
                        partyLive(QStringLiteral("old.")),
                        {QStringLiteral("vendor_id"), QStringLiteral("is_deleted"), QStringLiteral("outstanding_balance")},
                        [side](const QString& r, int sign) { return balanceStep(side, r, sign); });
        }
        for (auto& [name, body] : KeptUserDaysDao::triggers()) out.push_back({name, body});
        return out;
    }();
    return list;
}

// ---- the full statements each kept total stands for ----

QString fullCounts() {
    QStringList parts;
    for (const Counted& c : counted())
        parts << QStringLiteral("SELECT \"vendor_id\", '") + QString::fromLatin1(c.kind) +
                     QStringLiteral("', COUNT(*) FROM \"") + QString::fromLatin1(c.table) + QStringLiteral("\" WHERE ") +
                     liveOf(c, QString()) + QStringLiteral(" GROUP BY \"vendor_id\"");
    return parts.join(QStringLiteral(" UNION ALL "));
}
QString fullSales() {
    return QStringLiteral("SELECT \"vendor_id\", ") + dayOf(QString()) + QStringLiteral(", COUNT(*), SUM(") +
           paiseOf(QStringLiteral("\"total_amount\"")) + QStringLiteral(") FROM \"invoices\" WHERE ") + saleOf(QString()) +
           QStringLiteral(" GROUP BY 1, 2");
}
QString fullBalances() {
    QStringList parts;
    for (const char* table : {"customers", "suppliers"})
        parts << QStringLiteral("SELECT \"vendor_id\", '") + QString::fromLatin1(table) + QStringLiteral("', SUM(") +
                     owedOf(QString()) + QStringLiteral("), SUM(") + owingOf(QString()) + QStringLiteral(") FROM \"") +
                     QString::fromLatin1(table) + QStringLiteral("\" WHERE ") + partyLive(QString()) +
                     QStringLiteral(" GROUP BY \"vendor_id\"");
    return parts.join(QStringLiteral(" UNION ALL "));
}

// Each store beside its full statement; a stored row that holds nothing stands for no row.
struct Store {
    QString table;
    QString columns;
    QString holdsSomething; // over the columns' names a, b, c, …
    QString (*full)();
};
const std::vector<Store>& stores() {
    static const std::vector<Store> list = {
        {QStringLiteral("kept_row_counts"), QStringLiteral("\"vendor_id\", \"kind\", \"row_count\""),
         QStringLiteral("c <> 0"), fullCounts},
        {QStringLiteral("kept_sales_days"), QStringLiteral("\"vendor_id\", \"day\", \"bills\", \"revenue_paise\""),
         QStringLiteral("c <> 0 OR d <> 0"), fullSales},
        {QStringLiteral("kept_party_balances"),
         QStringLiteral("\"vendor_id\", \"side\", \"owed_paise\", \"owing_paise\""), QStringLiteral("c <> 0 OR d <> 0"),
         fullBalances},
        {KeptUserDaysDao::table(), KeptUserDaysDao::columns(), QStringLiteral("d <> 0 OR e <> 0 OR f <> 0 OR g <> 0"),
         KeptUserDaysDao::fullStatement},
    };
    return list;
}
void fillStore(Database& db, const Store& s) {
    const QString& table = s.table;
    db.executeScript(QStringLiteral("DELETE FROM \"") + table + QStringLiteral("\";\nINSERT INTO \"") + table +
                     QStringLiteral("\" (") + s.columns + QStringLiteral(") ") + s.full() + u';');
}

// The rows of `select` under the names a, b, c, … that `holdsSomething` reads, those holding something.
QString named(const Store& s, const QString& select) {
    QStringList names;
    for (qsizetype i = 0; i <= s.columns.count(u','); ++i) names << QString(QChar(char16_t(u'a' + i)));
    return QStringLiteral("SELECT * FROM (WITH t(") + names.join(QStringLiteral(", ")) + QStringLiteral(") AS (") + select +
           QStringLiteral(") SELECT * FROM t WHERE ") + s.holdsSomething + u')';
}

} // namespace

const QStringList& KeptTotalsDao::triggerNames() {
    static const QStringList names = derived_store::namesOf(triggers());
    return names;
}

const QStringList& KeptTotalsDao::tableNames() { return kTables; }

void KeptTotalsDao::ensureStore(Database& db) {
    derived_store::ensure(db, kTables, triggers(), QStringLiteral("kept_"), kCreateTables, [&] { fill(db); });
}

void KeptTotalsDao::fill(Database& db) {
    db.transaction([&] {
        for (const Store& s : stores()) fillStore(db, s);
    });
}

QStringList KeptTotalsDao::comparedStores() {
    QStringList out;
    for (const Store& s : stores()) out << s.table;
    return out;
}

QStringList KeptTotalsDao::disagreements() {
    QStringList out;
    for (const Store& s : stores()) out += disagreementsIn(s.table);
    return out;
}

QStringList KeptTotalsDao::disagreementsIn(const QString& store) {
    QStringList out;
    for (const Store& s : stores()) {
        if (s.table != store) continue;
        QStringList names;
        for (qsizetype i = 0; i <= s.columns.count(u','); ++i) names << QString(QChar(char16_t(u'a' + i)));
        const QString stored = named(s, QStringLiteral("SELECT ") + s.columns +
                                            QStringLiteral(" FROM \"") + s.table + u'"');
        // The full statement reads the whole history, so it runs once: a row found on one side
        // only is a disagreement, named by that side (1 kept, 2 counted).
        const QString sql = QStringLiteral("SELECT MIN(w), ") + names.join(QStringLiteral(", ")) +
                            QStringLiteral(" FROM (SELECT 1 AS w, * FROM (") + stored +
                            QStringLiteral(") UNION ALL SELECT 2 AS w, * FROM (") + named(s, s.full()) +
                            QStringLiteral(")) GROUP BY ") + names.join(QStringLiteral(", ")) +
                            QStringLiteral(" HAVING MIN(w) = MAX(w) ORDER BY 1, ") + names.join(QStringLiteral(", "));
        for (const ResultRow& row : conn().query(sql)) {
            QStringList cells;
            for (int i = 1; i < row.size(); ++i) cells << row.at(i).toText();
            out << s.table + (row.at(0).integer() == 1 ? QStringLiteral(" kept: ") : QStringLiteral(" counted: ")) +
                       cells.join(u' ');
        }
    }
    return out;
}

void KeptTotalsDao::rebuild() {
    // Compared beside the writer, and only the stores found off summed again, each in a write of
    // its own so that a bill waiting goes between them. The triggers move a store with its tables,
    // so one that disagreed on the reader's snapshot still does.
    std::vector<const Store*> off;
    {
        const ReportReads beside{ReportReads::OwnReader{}};
        for (const Store& s : stores())
            if (!disagreementsIn(s.table).isEmpty()) off.push_back(&s);
    }
    for (const Store* s : off) m_db.writerConnection().transaction([&] { fillStore(m_db.writerConnection(), *s); });
}

std::vector<std::pair<QString, qint64>> KeptTotalsDao::rowCounts(const QString& vendorId) {
    std::map<QString, qint64> kept;
    conn().queryEach(QStringLiteral("SELECT \"kind\", \"row_count\" FROM \"kept_row_counts\" WHERE \"vendor_id\" = ?"),
                     {vendorId}, [&](const RowView& r) { kept[QString::fromUtf8(r.utf8(0))] = r.integer(1); });
    std::vector<std::pair<QString, qint64>> out;
    for (const Counted& c : counted()) {
        const auto it = kept.find(QString::fromLatin1(c.kind));
        out.emplace_back(QString::fromLatin1(c.kind), it == kept.end() ? 0 : it->second);
    }
    return out;
}

qint64 KeptTotalsDao::rowCount(const QString& vendorId, const QString& kind) {
    const SqlValue kept = conn().queryScalar(
        QStringLiteral("SELECT \"row_count\" FROM \"kept_row_counts\" WHERE \"vendor_id\" = ? AND \"kind\" = ?"),
        {vendorId, kind});
    return kept.type() == SqlValue::Type::Integer ? kept.integer() : 0;
}

std::vector<std::pair<QString, qint64>> KeptTotalsDao::countedRows(const QString& vendorId) {
    std::vector<std::pair<QString, qint64>> out;
    for (const Counted& c : counted())
        out.emplace_back(QString::fromLatin1(c.kind),
                         conn().queryScalar(QStringLiteral("SELECT COUNT(*) FROM \"") + QString::fromLatin1(c.table) +
                                                QStringLiteral("\" WHERE \"vendor_id\" = ? AND ") + liveOf(c, QString()),
                                            {vendorId})
                             .integer());
    return out;
}

qint64 KeptTotalsDao::billedRevenuePaise(const QString& vendorId, qint64 fromMs, qint64 toMs) {
    if (fromMs > toMs) return 0;
    // The bill-date index picks the range.
    return conn()
        .queryScalar(QStringLiteral("SELECT COALESCE(SUM(") + paiseOf(QStringLiteral("\"total_amount\"")) +
                         QStringLiteral("), 0) FROM \"invoices\" WHERE \"vendor_id\" = ? AND \"invoice_date\" BETWEEN ? "
                                        "AND ? AND ") +
                         saleOf(QString()),
                     {vendorId, fromMs, toMs})
        .integer();
}

qint64 KeptTotalsDao::salesRevenuePaise(const QString& vendorId, qint64 fromMs, qint64 toMs) {
    return kept_day_ranges::overRange<qint64>(
        fromMs, toMs,
        [&](const QDate& first, const QDate& last) -> qint64 {
            return conn()
                .queryScalar(QStringLiteral("SELECT COALESCE(SUM(\"revenue_paise\"), 0) FROM \"kept_sales_days\" WHERE "
                                            "\"vendor_id\" = ? AND \"day\" BETWEEN ? AND ?"),
                             {vendorId, kept_day_ranges::dayKeyOf(first), kept_day_ranges::dayKeyOf(last)})
                .integer();
        },
        [&](qint64 a, qint64 b) { return billedRevenuePaise(vendorId, a, b); });
}

std::pair<qint64, qint64> KeptTotalsDao::partyBalancesPaise(const QString& vendorId, bool customers) {
    std::pair<qint64, qint64> out{0, 0};
    conn().queryEach(QStringLiteral("SELECT \"owed_paise\", \"owing_paise\" FROM \"kept_party_balances\" WHERE "
                                    "\"vendor_id\" = ? AND \"side\" = ?"),
                     {vendorId, customers ? QStringLiteral("customers") : QStringLiteral("suppliers")},
                     [&](const RowView& r) { out = {r.integer(0), r.integer(1)}; });
    return out;
}
