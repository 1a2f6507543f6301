#include "database/daos/kept_totals_dao.h"

#include <QDate>
#include <QDateTime>
#include <map>
#include <set>

#include "database/core/row_view.h"
#include "database/daos/background_fill.h"
#include "database/daos/ranged_compare.h"
#include "database/daos/derived_store.h"
#include "database/daos/kept_day_ranges.h"
#include "database/daos/kept_sql.h"
#include "database/daos/kept_user_days_dao.h"
#include "database/tables/derived_tables.h"

namespace kept_totals_detail {

// A counted table: the statistics' name for it, the table, and which of its rows count (`%1` the
// row's prefix: "new.", "old." or none), with the columns that decide it.
struct Counted {
    const char* kind;
    const char* table;
    const char* live; // nullptr: every row of the vendor
    QStringList decidedBy;
};

} // namespace kept_totals_detail

namespace {

// ---- the kept row counts ----

using kept_totals_detail::Counted;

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

// Whether row `r` of `table` is among those its store has summed (all of them once it is filled):
// a row beyond the fill's mark is summed, as it then stands, by the step that reaches it.
QString summed(const QString& r, const QString& table) {
    return u'(' + r + QStringLiteral("\"id\" < ") + background_fill::markOf(KeptTotalsDao::storeOf(table)) + u')';
}

// Moves the count of row `r` ("new." or "old.") by `sign` when it counts.
QString countStep(const Counted& c, const QString& r, int sign) {
    const QString kind = QString::fromLatin1(c.kind);
    const QString live = liveOf(c, r) + QStringLiteral(" AND ") + summed(r, QString::fromLatin1(c.table));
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

// A sale among the bills the store has summed.
QString summedSale(const QString& r) {
    return u'(' + saleOf(r) + QStringLiteral(" AND ") + summed(r, QStringLiteral("invoices")) + u')';
}

QString salesStep(const QString& r, int sign) {
    const QString s = QString::number(sign);
    return QStringLiteral("INSERT OR IGNORE INTO \"kept_sales_days\" (\"vendor_id\", \"day\", \"bills\", "
                          "\"revenue_paise\") SELECT ") +
           r + QStringLiteral("\"vendor_id\", ") + dayOf(r) + QStringLiteral(", 0, 0 WHERE ") + summedSale(r) +
           QStringLiteral(";\nUPDATE \"kept_sales_days\" SET \"bills\" = \"bills\" + (") + s +
           QStringLiteral("), \"revenue_paise\" = \"revenue_paise\" + (") + s + QStringLiteral(") * ") +
           paiseOf(r + QStringLiteral("\"total_amount\"")) + QStringLiteral(" WHERE \"vendor_id\" = ") + r +
           QStringLiteral("\"vendor_id\" AND \"day\" = ") + dayOf(r) + QStringLiteral(" AND ") + summedSale(r) +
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
QString summedParty(const QString& side, const QString& r) {
    return u'(' + partyLive(r) + QStringLiteral(" AND ") + summed(r, side) + u')';
}

QString balanceStep(const QString& side, const QString& r, int sign) {
    const QString s = QString::number(sign);
    return QStringLiteral("INSERT OR IGNORE INTO \"kept_party_balances\" (\"vendor_id\", \"side\", \"owed_paise\", "
                          "\"owing_paise\") SELECT ") +
           r + QStringLiteral("\"vendor_id\", '") + side + QStringLiteral("', 0, 0 WHERE ") + summedParty(side, r) +
           QStringLiteral(";\nUPDATE \"kept_party_balances\" SET \"owed_paise\" = \"owed_paise\" + (") + s +
           QStringLiteral(") * (") + owedOf(r) + QStringLiteral("), \"owing_paise\" = \"owing_paise\" + (") + s +
           QStringLiteral(") * (") + owingOf(r) + QStringLiteral(") WHERE \"vendor_id\" = ") + r +
           QStringLiteral("\"vendor_id\" AND \"side\" = '") + side + QStringLiteral("' AND ") + summedParty(side, r) +
           QStringLiteral(";\n");
}

// ---- the stores and their triggers ----

const QStringList kTables = QStringList{QStringLiteral("kept_row_counts"), QStringLiteral("kept_sales_days"),
                                         QStringLiteral("kept_party_balances")} +
                             KeptUserDaysDao::tableNames();

// Tables with row ids, as the connection's change hook names only their rows: a write it did not
// name would make the observers of the written table (the catalogue search) read it all again.
const QString kCreateTables = derived_tables::createScript({QStringLiteral("kept_row_counts"),
                                                             QStringLiteral("kept_sales_days"),
                                                             QStringLiteral("kept_party_balances")}) +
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

// The triggers of the totals summed from `table`'s rows: its count, and the sales and the users'
// days of the bills, or the balances of a party table.
std::vector<Trigger> triggersOf(const QString& table) {
    std::vector<Trigger> out;
    for (const Counted& c : counted()) {
        if (QString::fromLatin1(c.table) != table) continue;
        const auto live = [&c, &table](const QString& r) {
            return u'(' + liveOf(c, r) + QStringLiteral(" AND ") + summed(r, table) + u')';
        };
        addTriggers(out, QStringLiteral("kept_count_") + table, table, live(QStringLiteral("new.")),
                    live(QStringLiteral("old.")),
                    QStringList{QStringLiteral("id"), QStringLiteral("vendor_id")} + c.decidedBy,
                    [&c](const QString& r, int sign) { return countStep(c, r, sign); });
    }
    if (table == QLatin1String("invoices")) {
        addTriggers(out, QStringLiteral("kept_sales"), table, summedSale(QStringLiteral("new.")),
                    summedSale(QStringLiteral("old.")),
                    {QStringLiteral("id"), QStringLiteral("vendor_id"), QStringLiteral("invoice_date"),
                     QStringLiteral("status"), QStringLiteral("is_deleted"), QStringLiteral("total_amount")},
                    salesStep);
        for (auto& [name, body] : KeptUserDaysDao::triggers(background_fill::markOf(KeptTotalsDao::storeOf(table))))
            out.push_back({name, body});
    }
    if (table == QLatin1String("customers") || table == QLatin1String("suppliers"))
        addTriggers(out, QStringLiteral("kept_balance_") + table, table, summedParty(table, QStringLiteral("new.")),
                    summedParty(table, QStringLiteral("old.")),
                    {QStringLiteral("id"), QStringLiteral("vendor_id"), QStringLiteral("is_deleted"),
                     QStringLiteral("outstanding_balance")},
                    [table](const QString& r, int sign) { return balanceStep(table, r, sign); });
    return out;
}

const std::vector<Trigger>& triggers() {
    static const std::vector<Trigger> list = [] {
        std::vector<Trigger> out;
        for (const Counted& c : counted())
            for (Trigger& t : triggersOf(QString::fromLatin1(c.table))) out.push_back(std::move(t));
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
QString salesInDays() {
    return QStringLiteral("SELECT \"vendor_id\", ") + dayOf(QString()) + QStringLiteral(", COUNT(*), SUM(") +
           paiseOf(QStringLiteral("\"total_amount\"")) +
           QStringLiteral(
               ") FROM \"invoices\" INDEXED BY \"idx_invoices_invoice_date\" WHERE \"invoice_date\" >= ?1 AND "
               "\"invoice_date\" < ?2 AND ") +
           saleOf(QString()) + QStringLiteral(" GROUP BY 1, 2");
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
    // For a store of the bills' days: its full statement for the bills dated in [?1, ?2), read by
    // the dates' index, so that it is compared a range of days at a time.
    QString (*inDays)() = nullptr;
};
const std::vector<Store>& stores() {
    static const std::vector<Store> list = {
        {QStringLiteral("kept_row_counts"), QStringLiteral("\"vendor_id\", \"kind\", \"row_count\""),
         QStringLiteral("c <> 0"), fullCounts},
        {QStringLiteral("kept_sales_days"), QStringLiteral("\"vendor_id\", \"day\", \"bills\", \"revenue_paise\""),
         QStringLiteral("c <> 0 OR d <> 0"), fullSales, salesInDays},
        {QStringLiteral("kept_party_balances"),
         QStringLiteral("\"vendor_id\", \"side\", \"owed_paise\", \"owing_paise\""), QStringLiteral("c <> 0 OR d <> 0"),
         fullBalances},
        {KeptUserDaysDao::table(), KeptUserDaysDao::columns(), QStringLiteral("d <> 0 OR e <> 0 OR f <> 0 OR g <> 0"),
         KeptUserDaysDao::fullStatement, KeptUserDaysDao::daysStatement},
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

QString KeptTotalsDao::storeOf(const QString& table) { return QStringLiteral("kept_totals_") + table; }

namespace {

// The totals summed from `table`'s rows with row ids first..last, added to what the store holds.
void addRange(Database& db, const QString& table, qint64 first, qint64 last) {
    const SqlParams range{first, last};
    // By row ids alone: for its grouping the planner would otherwise walk the whole table in an
    // index's order.
    const QString rows =
        QStringLiteral(" FROM \"") + table + QStringLiteral("\" NOT INDEXED WHERE \"id\" BETWEEN ?1 AND ?2 AND ");
    for (const Counted& c : counted()) {
        if (QString::fromLatin1(c.table) != table) continue;
        const QString kind = QString::fromLatin1(c.kind);
        db.execute(QStringLiteral("INSERT OR REPLACE INTO \"kept_row_counts\" (\"vendor_id\", \"kind\", \"row_count\") "
                                  "SELECT g.v, '") +
                       kind + QStringLiteral("', g.n + IFNULL(o.\"row_count\", 0) FROM (SELECT \"vendor_id\" AS v, COUNT(*) AS n") +
                       rows + liveOf(c, QString()) +
                       QStringLiteral(" GROUP BY \"vendor_id\") g LEFT JOIN \"kept_row_counts\" o ON o.\"vendor_id\" = g.v "
                                      "AND o.\"kind\" = '") +
                       kind + u'\'',
                   range);
    }
    if (table == QLatin1String("invoices")) {
        db.execute(QStringLiteral("INSERT OR REPLACE INTO \"kept_sales_days\" (\"vendor_id\", \"day\", \"bills\", "
                                  "\"revenue_paise\") SELECT g.v, g.d, g.n + IFNULL(o.\"bills\", 0), g.r + "
                                  "IFNULL(o.\"revenue_paise\", 0) FROM (SELECT \"vendor_id\" AS v, ") +
                       dayOf(QString()) + QStringLiteral(" AS d, COUNT(*) AS n, COALESCE(SUM(") +
                       paiseOf(QStringLiteral("\"total_amount\"")) + QStringLiteral("), 0) AS r") + rows +
                       saleOf(QString()) +
                       QStringLiteral(" GROUP BY 1, 2) g LEFT JOIN \"kept_sales_days\" o ON o.\"vendor_id\" = g.v AND "
                                      "o.\"day\" = g.d"),
                   range);
        db.execute(QStringLiteral("INSERT OR REPLACE INTO \"kept_user_days\" (") + KeptUserDaysDao::columns() +
                       QStringLiteral(") SELECT g.v, g.d, g.u, g.n + IFNULL(o.\"bills\", 0), g.r + IFNULL(o.\"revenue_paise\", "
                                      "0), g.s + IFNULL(o.\"sold_paise\", 0), g.c + IFNULL(o.\"cost_paise\", 0) FROM (") +
                       KeptUserDaysDao::rangeStatement() +
                       QStringLiteral(") g LEFT JOIN \"kept_user_days\" o ON o.\"vendor_id\" = g.v AND o.\"day\" = g.d AND "
                                      "o.\"user_id\" = g.u"),
                   range);
    }
    if (table == QLatin1String("customers") || table == QLatin1String("suppliers"))
        db.execute(QStringLiteral("INSERT OR REPLACE INTO \"kept_party_balances\" (\"vendor_id\", \"side\", "
                                  "\"owed_paise\", \"owing_paise\") SELECT g.v, '") +
                       table +
                       QStringLiteral("', g.a + IFNULL(o.\"owed_paise\", 0), g.b + IFNULL(o.\"owing_paise\", 0) FROM (SELECT "
                                      "\"vendor_id\" AS v, COALESCE(SUM(") +
                       owedOf(QString()) + QStringLiteral("), 0) AS a, COALESCE(SUM(") + owingOf(QString()) +
                       QStringLiteral("), 0) AS b") + rows + partyLive(QString()) +
                       QStringLiteral(" GROUP BY \"vendor_id\") g LEFT JOIN \"kept_party_balances\" o ON o.\"vendor_id\" = "
                                      "g.v AND o.\"side\" = '") +
                       table + u'\'',
                   range);
}

// The totals summed from `table`'s rows taken out of the store.
void emptyOf(Database& db, const QString& table) {
    for (const Counted& c : counted())
        if (QString::fromLatin1(c.table) == table)
            db.execute(QStringLiteral("DELETE FROM \"kept_row_counts\" WHERE \"kind\" = ?"), {QString::fromLatin1(c.kind)});
    if (table == QLatin1String("invoices"))
        db.executeScript(QStringLiteral("DELETE FROM \"kept_sales_days\" WHERE 1;\nDELETE FROM \"kept_user_days\" WHERE 1;\n"));
    if (table == QLatin1String("customers") || table == QLatin1String("suppliers"))
        db.execute(QStringLiteral("DELETE FROM \"kept_party_balances\" WHERE \"side\" = ?"), {table});
}

bool wholeOf(Database& db, const QString& table) {
    return derived_store::present(db, derived_store::namesOf(triggersOf(table)) + kTables) &&
           derived_store::staleTriggers(db, triggers(), QStringLiteral("kept_")).isEmpty();
}

// Its tables made when missing, its part of them emptied, its triggers made again as this build
// makes them (a trigger of an earlier build would follow every row, summed or not).
void makeEmpty(Database& db, const QString& table) {
    for (const QString& name : derived_store::staleTriggers(db, triggers(), QStringLiteral("kept_")))
        db.executeScript(QStringLiteral("DROP TRIGGER \"") + name + QStringLiteral("\";"));
    const std::vector<Trigger> own = triggersOf(table);
    for (const Trigger& t : own) db.executeScript(QStringLiteral("DROP TRIGGER IF EXISTS \"") + t.name + QStringLiteral("\";"));
    background_fill::ensureProgressTable(db);
    db.executeScript(kCreateTables);
    emptyOf(db, table);
    for (const Trigger& t : own)
        db.executeScript(QStringLiteral("CREATE TRIGGER \"") + t.name + QStringLiteral("\" ") + t.body + u';');
}

bool anyUnfilled(Database& db) {
    for (const background_fill::Store& s : KeptTotalsDao::backgroundFills())
        if (!background_fill::isFilled(db, s.name)) return true;
    return false;
}

} // namespace

std::vector<background_fill::Store> KeptTotalsDao::backgroundFills() {
    // The small tables first, so the figures they give are read from the store soonest.
    std::vector<background_fill::Store> out;
    for (const char* source : {"users", "suppliers", "customers", "procurement_challans", "purchase_returns",
                               "sales_returns", "payments", "products", "product_batches", "invoices"}) {
        const QString table = QString::fromLatin1(source);
        background_fill::Store s;
        s.name = storeOf(table);
        s.sourceTable = table;
        s.whole = [table](Database& db) { return wholeOf(db, table); };
        s.makeEmpty = [table](Database& db) { makeEmpty(db, table); };
        s.fillRows = [table](Database& db, qint64 first, qint64 last) { addRange(db, table, first, last); };
        // The rows written since the range was taken lie beyond it, and beyond the mark, so no
        // trigger followed them.
        s.finish = [table, name = s.name](Database& db) {
            if (const auto left = background_fill::rangeLeft(db, name))
                addRange(db, table, left->second + 1, background_fill::kBeyondEveryRow);
        };
        s.fillAtOnce = [table, name = s.name](Database& db) {
            db.transaction([&] {
                emptyOf(db, table);
                addRange(db, table, 0, background_fill::kBeyondEveryRow);
                background_fill::markFilled(db, name);
            });
        };
        out.push_back(std::move(s));
    }
    return out;
}

bool KeptTotalsDao::filled(const QString& table) { return background_fill::isFilled(conn(), storeOf(table)); }

bool KeptTotalsDao::allFilled() { return !anyUnfilled(conn()); }

void KeptTotalsDao::fill(Database& db) {
    db.transaction([&] {
        for (const Store& s : stores()) fillStore(db, s);
        for (const background_fill::Store& s : backgroundFills()) background_fill::markFilled(db, s.name);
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
    // A store still being filled stands for nothing yet: its readers read the tables meanwhile.
    if (anyUnfilled(conn())) return out;
    for (const Store& s : stores()) {
        if (s.table != store) continue;
        QStringList names;
        for (qsizetype i = 0; i <= s.columns.count(u','); ++i) names << QString(QChar(char16_t(u'a' + i)));
        // A row found on one side only is a disagreement, named by that side (1 kept, 2 counted).
        const auto differing = [&](const QString& stored, const QString& counted) {
            return QStringLiteral("SELECT MIN(w), ") + names.join(QStringLiteral(", ")) +
                   QStringLiteral(" FROM (SELECT 1 AS w, * FROM (") + named(s, stored) +
                   QStringLiteral(") UNION ALL SELECT 2 AS w, * FROM (") + named(s, counted) +
                   QStringLiteral(")) GROUP BY ") + names.join(QStringLiteral(", ")) +
                   QStringLiteral(" HAVING MIN(w) = MAX(w) ORDER BY 1, ") + names.join(QStringLiteral(", "));
        };
        const auto collect = [&](const QString& sql, const SqlParams& params) {
            for (const ResultRow& row : conn().query(sql, params)) {
                QStringList cells;
                for (int i = 1; i < row.size(); ++i) cells << row.at(i).toText();
                out << s.table + (row.at(0).integer() == 1 ? QStringLiteral(" kept: ") : QStringLiteral(" counted: ")) +
                           cells.join(u' ');
            }
        };
        const QString stored = QStringLiteral("SELECT ") + s.columns + QStringLiteral(" FROM \"") + s.table + u'"';
        if (!s.inDays || !ranged_compare::hasIndex(m_db, QStringLiteral("idx_invoices_invoice_date"))) {
            // The full statement reads the whole history (or, without the dates' index, a range would).
            collect(differing(stored, s.full()), {});
            continue;
        }
        // A range of days at a time, each its own read; every range is read, so that all that
        // differs is named.
        const QString sql = differing(stored + QStringLiteral(" WHERE \"day\" >= ?3 AND \"day\" <= ?4"), s.inDays());
        ranged_compare::everyDayRange(m_db, QStringLiteral("invoices"), QStringLiteral("invoice_date"),
                                      [&](const ranged_compare::Days& r) {
                                          collect(sql, {r.fromMs, r.toMs, r.firstDay, r.lastDay});
                                          return true;
                                      });
    }
    return out;
}

void KeptTotalsDao::rebuild(const std::function<void()>& betweenSteps) {
    // Compared beside the writer, and only the tables behind the stores found off summed again, a
    // range of their rows at a time as the background fills a new store, so that a bill waiting
    // goes between the steps. The triggers move a store with its tables, so one that disagreed on
    // the reader's snapshot still does.
    std::vector<const Store*> off;
    {
        const ReportReads beside{ReportReads::OwnReader{}};
        // The background's steps fill it from the tables; summed whole here as well, it would
        // take their rows twice.
        if (anyUnfilled(conn())) return;
        for (const Store& s : stores())
            if (!disagreementsIn(s.table).isEmpty()) off.push_back(&s);
    }
    QStringList sources;
    for (const Store* s : off) {
        if (s->table == QLatin1String("kept_row_counts")) {
            for (const Counted& c : counted()) sources << QString::fromLatin1(c.table);
        } else if (s->table == QLatin1String("kept_party_balances")) {
            sources << QStringLiteral("customers") << QStringLiteral("suppliers");
        } else {
            sources << QStringLiteral("invoices"); // the bills' days and their users' days
        }
    }
    for (const background_fill::Store& b : backgroundFills())
        if (sources.contains(b.sourceTable)) background_fill::refillInSteps(m_db.writerConnection(), b, betweenSteps);
}

std::vector<std::pair<QString, qint64>> KeptTotalsDao::rowCounts(const QString& vendorId) {
    const std::set<QString> unfilled = background_fill::unfilled(conn());
    std::map<QString, qint64> kept;
    conn().queryEach(QStringLiteral("SELECT \"kind\", \"row_count\" FROM \"kept_row_counts\" WHERE \"vendor_id\" = ?"),
                     {vendorId}, [&](const RowView& r) { kept[QString::fromUtf8(r.utf8(0))] = r.integer(1); });
    std::vector<std::pair<QString, qint64>> out;
    for (const Counted& c : counted()) {
        if (unfilled.count(storeOf(QString::fromLatin1(c.table)))) {
            out.emplace_back(QString::fromLatin1(c.kind), countedRows(vendorId, c));
            continue;
        }
        const auto it = kept.find(QString::fromLatin1(c.kind));
        out.emplace_back(QString::fromLatin1(c.kind), it == kept.end() ? 0 : it->second);
    }
    return out;
}

qint64 KeptTotalsDao::rowCount(const QString& vendorId, const QString& kind) {
    for (const Counted& c : counted())
        if (QString::fromLatin1(c.kind) == kind && !filled(QString::fromLatin1(c.table))) return countedRows(vendorId, c);
    const SqlValue kept = conn().queryScalar(
        QStringLiteral("SELECT \"row_count\" FROM \"kept_row_counts\" WHERE \"vendor_id\" = ? AND \"kind\" = ?"),
        {vendorId, kind});
    return kept.type() == SqlValue::Type::Integer ? kept.integer() : 0;
}

qint64 KeptTotalsDao::countedRows(const QString& vendorId, const Counted& c) {
    // Which rows count, as `<expression> = 1`: the form an index leading with that expression is
    // read by, so the live products are counted from the live-stock index's entries alone instead
    // of every product's row (the figure the dashboard shows before the store is filled).
    return conn()
        .queryScalar(QStringLiteral("SELECT COUNT(*) FROM \"") + QString::fromLatin1(c.table) +
                         QStringLiteral("\" WHERE ") + liveOf(c, QString()) + QStringLiteral(" = 1 AND \"vendor_id\" = ?"),
                     {vendorId})
        .integer();
}

std::vector<std::pair<QString, qint64>> KeptTotalsDao::countedRows(const QString& vendorId) {
    std::vector<std::pair<QString, qint64>> out;
    for (const Counted& c : counted()) out.emplace_back(QString::fromLatin1(c.kind), countedRows(vendorId, c));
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
    if (!filled(QStringLiteral("invoices"))) return billedRevenuePaise(vendorId, fromMs, toMs);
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
    const QString side = customers ? QStringLiteral("customers") : QStringLiteral("suppliers");
    if (!filled(side)) {
        // Read from the parties themselves until their store is filled.
        conn().queryEach(QStringLiteral("SELECT COALESCE(SUM(") + owedOf(QString()) + QStringLiteral("), 0), COALESCE(SUM(") +
                             owingOf(QString()) + QStringLiteral("), 0) FROM \"") + side +
                             QStringLiteral("\" WHERE \"vendor_id\" = ? AND ") + partyLive(QString()),
                         {vendorId}, [&](const RowView& r) { out = {r.integer(0), r.integer(1)}; });
        return out;
    }
    conn().queryEach(QStringLiteral("SELECT \"owed_paise\", \"owing_paise\" FROM \"kept_party_balances\" WHERE "
                                    "\"vendor_id\" = ? AND \"side\" = ?"),
                     {vendorId, customers ? QStringLiteral("customers") : QStringLiteral("suppliers")},
                     [&](const RowView& r) { out = {r.integer(0), r.integer(1)}; });
    return out;
}
