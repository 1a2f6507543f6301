#include "database/daos/kept_user_days_dao.h"

#include <functional>

#include "database/core/row_view.h"
#include "database/daos/background_fill.h"
#include "database/daos/figure_indexes.h"
#include "database/daos/kept_day_ranges.h"
#include "database/daos/kept_sql.h"
#include "database/daos/kept_totals_dao.h"
#include "database/tables/derived_tables.h"

using kept_sql::dayOf;
using kept_sql::paiseOf;
using kept_sql::saleOf;

UserDayTotals& UserDayTotals::operator+=(const UserDayTotals& o) {
    bills += o.bills;
    revenuePaise += o.revenuePaise;
    soldPaise += o.soldPaise;
    costPaise += o.costPaise;
    return *this;
}

UserDayTotals& UserDayTotals::operator-=(const UserDayTotals& o) {
    bills -= o.bills;
    revenuePaise -= o.revenuePaise;
    soldPaise -= o.soldPaise;
    costPaise -= o.costPaise;
    return *this;
}

UserDayTotals UserDayTotalsByUser::of(const QString& userId) const {
    const auto it = users.find(userId);
    return it == users.end() ? UserDayTotals{} : it->second;
}

UserDayTotals UserDayTotalsByUser::all() const {
    UserDayTotals out;
    for (const auto& [user, totals] : users) out += totals;
    return out;
}

UserDayTotalsByUser& UserDayTotalsByUser::operator+=(const UserDayTotalsByUser& o) {
    for (const auto& [user, totals] : o.users) users[user] += totals;
    return *this;
}

UserDayTotalsByUser& UserDayTotalsByUser::operator-=(const UserDayTotalsByUser& o) {
    for (const auto& [user, totals] : o.users) users[user] -= totals;
    return *this;
}

namespace {

// What a line sold and what it cost, in paise, over the line `l` and its product `p`.
QString soldOf(const QString& l) {
    return QStringLiteral("CAST(round(") + l + QStringLiteral("\"rate\" * ") + l +
           QStringLiteral("\"ordered_quantity\" * 100) AS INTEGER)");
}
QString costOf(const QString& p, const QString& l) {
    return QStringLiteral("CAST(round(") + p + QStringLiteral("\"cost_price\" * ") + l +
           QStringLiteral("\"ordered_quantity\" * 100) AS INTEGER)");
}
// A product of the line's shop: a line without one adds neither value nor cost.
QString productOf(const QString& p, const QString& l) {
    return p + QStringLiteral("\"product_id\" = ") + l + QStringLiteral("\"product_id\" AND ") + p +
           QStringLiteral("\"vendor_id\" = ") + l + QStringLiteral("\"vendor_id\"");
}
// The sum of `expr` over the lines of bill `r` that have their product.
QString linesOf(const QString& r, const QString& expr) {
    return QStringLiteral("(SELECT COALESCE(SUM(") + expr +
           QStringLiteral("), 0) FROM \"invoice_line_items\" li JOIN \"products\" p ON ") +
           productOf(QStringLiteral("p."), QStringLiteral("li.")) + QStringLiteral(" WHERE li.\"invoice_id\" = ") + r +
           QStringLiteral("\"invoice_id\" AND li.\"vendor_id\" = ") + r + QStringLiteral("\"vendor_id\")");
}
QString soldLinesOf(const QString& r) { return linesOf(r, soldOf(QStringLiteral("li."))); }
QString costLinesOf(const QString& r) { return linesOf(r, costOf(QStringLiteral("p."), QStringLiteral("li."))); }

// A sale among the bills already summed (`mark` the first row id not yet summed), `r` the bill.
QString summedSale(const QString& r, const QString& mark) {
    return u'(' + saleOf(r) + QStringLiteral(" AND ") + r + QStringLiteral("\"id\" < ") + mark + u')';
}

// Bill `r` (with its lines) moves its day's row by `s`.
QString billStep(const QString& r, const QString& s, const QString& mark) {
    return QStringLiteral("INSERT OR IGNORE INTO \"kept_user_days\" (\"vendor_id\", \"day\", \"user_id\", \"bills\", "
                          "\"revenue_paise\", \"sold_paise\", \"cost_paise\") SELECT ") +
           r + QStringLiteral("\"vendor_id\", ") + dayOf(r) + QStringLiteral(", ") + r +
           QStringLiteral("\"user_id\", 0, 0, 0, 0 WHERE ") + summedSale(r, mark) +
           QStringLiteral(";\nUPDATE \"kept_user_days\" SET \"bills\" = \"bills\" + (") + s +
           QStringLiteral("), \"revenue_paise\" = \"revenue_paise\" + (") + s + QStringLiteral(") * ") +
           paiseOf(r + QStringLiteral("\"total_amount\"")) + QStringLiteral(", \"sold_paise\" = \"sold_paise\" + (") + s +
           QStringLiteral(") * ") + soldLinesOf(r) + QStringLiteral(", \"cost_paise\" = \"cost_paise\" + (") + s +
           QStringLiteral(") * ") + costLinesOf(r) + QStringLiteral(" WHERE \"vendor_id\" = ") + r +
           QStringLiteral("\"vendor_id\" AND \"day\" = ") + dayOf(r) + QStringLiteral(" AND \"user_id\" = ") + r +
           QStringLiteral("\"user_id\" AND ") + summedSale(r, mark) + QStringLiteral(";\n");
}

// Line `r` moves the row of its bill's day, when the bill is a sale and the product is there.
QString lineStep(const QString& r, const QString& s, const QString& mark) {
    return QStringLiteral("UPDATE \"kept_user_days\" SET \"sold_paise\" = \"sold_paise\" + (") + s + QStringLiteral(") * ") +
           soldOf(r) + QStringLiteral(", \"cost_paise\" = \"cost_paise\" + (") + s + QStringLiteral(") * (SELECT ") +
           costOf(QStringLiteral("p."), r) + QStringLiteral(" FROM \"products\" p WHERE ") +
           productOf(QStringLiteral("p."), r) +
           QStringLiteral(") WHERE rowid = (SELECT k.rowid FROM \"invoices\" i JOIN \"kept_user_days\" k ON "
                          "k.\"vendor_id\" = i.\"vendor_id\" AND k.\"day\" = ") +
           dayOf(QStringLiteral("i.")) + QStringLiteral(" AND k.\"user_id\" = i.\"user_id\" WHERE i.\"invoice_id\" = ") +
           r + QStringLiteral("\"invoice_id\" AND i.\"vendor_id\" = ") + r + QStringLiteral("\"vendor_id\" AND ") +
           summedSale(QStringLiteral("i."), mark) + QStringLiteral(") AND EXISTS (SELECT 1 FROM \"products\" p WHERE ") +
           productOf(QStringLiteral("p."), r) + QStringLiteral(");\n");
}

// Product `r` moves every day it was sold on, by what its lines sold and cost there.
QString productStep(const QString& r, const QString& s, const QString& mark) {
    const auto moved = [&s](const char* column) {
        const QString c = QString::fromLatin1(column);
        return u'"' + c + QStringLiteral("\" = \"") + c + QStringLiteral("\" + (") + s + QStringLiteral(") * (SELECT m.\"") +
               c + QStringLiteral("\" FROM \"kept_user_days_moves\" m WHERE m.\"vendor_id\" = \"kept_user_days\".\"vendor_id\" "
                                  "AND m.\"day\" = \"kept_user_days\".\"day\" AND m.\"user_id\" = "
                                  "\"kept_user_days\".\"user_id\")");
    };
    return QStringLiteral("INSERT INTO \"kept_user_days_moves\" (\"vendor_id\", \"day\", \"user_id\", \"sold_paise\", "
                          "\"cost_paise\") SELECT i.\"vendor_id\", ") +
           dayOf(QStringLiteral("i.")) + QStringLiteral(", i.\"user_id\", SUM(") + soldOf(QStringLiteral("li.")) +
           QStringLiteral("), SUM(") + costOf(r, QStringLiteral("li.")) +
           QStringLiteral(") FROM \"invoice_line_items\" li JOIN \"invoices\" i ON i.\"invoice_id\" = li.\"invoice_id\" "
                          "AND i.\"vendor_id\" = li.\"vendor_id\" WHERE ") +
           productOf(r, QStringLiteral("li.")) + QStringLiteral(" AND ") + summedSale(QStringLiteral("i."), mark) +
           QStringLiteral(" GROUP BY 1, 2, 3;\nUPDATE \"kept_user_days\" SET ") + moved("sold_paise") +
           QStringLiteral(", ") + moved("cost_paise") +
           QStringLiteral(" WHERE rowid IN (SELECT k.rowid FROM \"kept_user_days_moves\" m JOIN \"kept_user_days\" k ON "
                          "k.\"vendor_id\" = m.\"vendor_id\" AND k.\"day\" = m.\"day\" AND k.\"user_id\" = m.\"user_id\");\n"
                          // With a WHERE clause the rows go one by one, each named to the change
                          // hook; the engine's whole-table erase would name none, and the
                          // catalogue search would read every product again after each write.
                          "DELETE FROM \"kept_user_days_moves\" WHERE 1;\n");
}

QString quotedList(const QStringList& columns) {
    QStringList quoted;
    for (const QString& c : columns) quoted << u'"' + c + u'"';
    return quoted.join(QStringLiteral(", "));
}
QString changedWhen(const QStringList& columns) {
    QStringList parts;
    for (const QString& c : columns) parts << QStringLiteral("old.\"%1\" IS NOT new.\"%1\"").arg(c);
    return parts.join(QStringLiteral(" OR "));
}

// A row of `table` added, removed, or changed in `watched`: its old self taken back, its new added.
void addTriggers(std::vector<std::pair<QString, QString>>& out, const QString& prefix, const QString& table,
                 const QString& whenNew, const QString& whenOld, const QStringList& watched,
                 const std::function<QString(const QString&, const QString&)>& step) {
    const QString on = QStringLiteral(" ON \"") + table + QStringLiteral("\" ");
    const QString added = step(QStringLiteral("new."), QStringLiteral("1"));
    const QString removed = step(QStringLiteral("old."), QStringLiteral("-1"));
    out.emplace_back(prefix + QStringLiteral("_add"), QStringLiteral("AFTER INSERT") + on + QStringLiteral("WHEN ") +
                                                          whenNew + QStringLiteral(" BEGIN\n") + added + QStringLiteral("END"));
    out.emplace_back(prefix + QStringLiteral("_remove"), QStringLiteral("AFTER DELETE") + on + QStringLiteral("WHEN ") +
                                                             whenOld + QStringLiteral(" BEGIN\n") + removed +
                                                             QStringLiteral("END"));
    out.emplace_back(prefix + QStringLiteral("_change"), QStringLiteral("AFTER UPDATE OF ") + quotedList(watched) + on +
                                                             QStringLiteral("WHEN ") + changedWhen(watched) +
                                                             QStringLiteral(" BEGIN\n") + removed + added +
                                                             QStringLiteral("END"));
}

} // namespace

// Literals, not namespace constants: the other kept totals read these while the program's statics
// are still being made.
QString KeptUserDaysDao::table() { return QStringLiteral("kept_user_days"); }
// The second is empty between statements: a product's move of cost, grouped by day and user, on its
// way into the kept days (a trigger cannot update one row per group otherwise).
QStringList KeptUserDaysDao::tableNames() { return {table(), QStringLiteral("kept_user_days_moves")}; }
QString KeptUserDaysDao::columns() {
    return QStringLiteral("\"vendor_id\", \"day\", \"user_id\", \"bills\", \"revenue_paise\", \"sold_paise\", "
                          "\"cost_paise\"");
}
int KeptUserDaysDao::columnCount() { return 7; }

QString KeptUserDaysDao::createTables() {
    return derived_tables::createScript({QStringLiteral("kept_user_days"), QStringLiteral("kept_user_days_moves")});
}

std::vector<std::pair<QString, QString>> KeptUserDaysDao::triggers(const QString& billsMark) {
    std::vector<std::pair<QString, QString>> out;
    const auto with = [billsMark](QString (*step)(const QString&, const QString&, const QString&)) {
        return [step, billsMark](const QString& r, const QString& s) { return step(r, s, billsMark); };
    };
    addTriggers(out, QStringLiteral("kept_user_bills"), QStringLiteral("invoices"),
                summedSale(QStringLiteral("new."), billsMark), summedSale(QStringLiteral("old."), billsMark),
                {QStringLiteral("id"), QStringLiteral("vendor_id"), QStringLiteral("invoice_id"),
                 QStringLiteral("invoice_date"), QStringLiteral("user_id"), QStringLiteral("status"),
                 QStringLiteral("is_deleted"), QStringLiteral("total_amount")},
                with(billStep));
    addTriggers(out, QStringLiteral("kept_user_lines"), QStringLiteral("invoice_line_items"), QStringLiteral("1"),
                QStringLiteral("1"),
                {QStringLiteral("invoice_id"), QStringLiteral("vendor_id"), QStringLiteral("product_id"),
                 QStringLiteral("rate"), QStringLiteral("ordered_quantity")},
                with(lineStep));
    addTriggers(out, QStringLiteral("kept_user_costs"), QStringLiteral("products"), QStringLiteral("1"),
                QStringLiteral("1"),
                {QStringLiteral("product_id"), QStringLiteral("vendor_id"), QStringLiteral("cost_price")},
                with(productStep));
    return out;
}

QString KeptUserDaysDao::fullStatement() {
    // Every bill's lines summed in one pass over the lines, what they sold and what they cost
    // together, rather than two look-ups of each bill's lines: the repairs read the whole history.
    return QStringLiteral("SELECT i.\"vendor_id\", ") + dayOf(QStringLiteral("i.")) +
           QStringLiteral(", i.\"user_id\", COUNT(*), SUM(") + paiseOf(QStringLiteral("i.\"total_amount\"")) +
           QStringLiteral("), SUM(COALESCE(l.\"sold\", 0)), SUM(COALESCE(l.\"cost\", 0)) FROM \"invoices\" i LEFT JOIN "
                          "(SELECT li.\"invoice_id\" AS \"invoice_id\", li.\"vendor_id\" AS \"vendor_id\", SUM(") +
           soldOf(QStringLiteral("li.")) + QStringLiteral(") AS \"sold\", SUM(") +
           costOf(QStringLiteral("p."), QStringLiteral("li.")) +
           QStringLiteral(") AS \"cost\" FROM \"invoice_line_items\" li JOIN \"products\" p ON ") +
           productOf(QStringLiteral("p."), QStringLiteral("li.")) +
           QStringLiteral(" GROUP BY li.\"invoice_id\", li.\"vendor_id\") l ON l.\"invoice_id\" = i.\"invoice_id\" AND "
                          "l.\"vendor_id\" = i.\"vendor_id\" WHERE ") +
           saleOf(QStringLiteral("i.")) + QStringLiteral(" GROUP BY 1, 2, 3");
}

namespace {

// The sales among `bills` (a condition on a bill `b` or `i`, its placeholders bound alike for both)
// and their lines only, each bill's lines by its bill's index; `from` reads the bills.
QString billsStatement(const QString& from, const QString& bills) {
    const QString of = QString(bills).replace(QStringLiteral("b."), QStringLiteral("i."));
    return QStringLiteral("SELECT i.\"vendor_id\" AS v, ") + dayOf(QStringLiteral("i.")) +
           QStringLiteral(" AS d, i.\"user_id\" AS u, COUNT(*) AS n, COALESCE(SUM(") +
           paiseOf(QStringLiteral("i.\"total_amount\"")) +
           QStringLiteral("), 0) AS r, COALESCE(SUM(l.\"sold\"), 0) AS s, COALESCE(SUM(l.\"cost\"), 0) AS c FROM "
                          "\"invoices\" i ") +
           from +
           QStringLiteral(" LEFT JOIN (SELECT li.\"invoice_id\" AS \"invoice_id\", li.\"vendor_id\" AS "
                          "\"vendor_id\", SUM(") +
           soldOf(QStringLiteral("li.")) + QStringLiteral(") AS \"sold\", SUM(") +
           costOf(QStringLiteral("p."), QStringLiteral("li.")) + QStringLiteral(") AS \"cost\" FROM \"invoices\" b ") +
           from +
           QStringLiteral(" CROSS JOIN \"invoice_line_items\" li ON li.\"invoice_id\" = "
                          "b.\"invoice_id\" AND li.\"vendor_id\" = b.\"vendor_id\" JOIN \"products\" p ON ") +
           productOf(QStringLiteral("p."), QStringLiteral("li.")) + QStringLiteral(" WHERE ") + bills +
           QStringLiteral(" GROUP BY li.\"invoice_id\", li.\"vendor_id\") l ON "
                          "l.\"invoice_id\" = i.\"invoice_id\" AND l.\"vendor_id\" = i.\"vendor_id\" WHERE ") +
           of + QStringLiteral(" AND ") + saleOf(QStringLiteral("i.")) + QStringLiteral(" GROUP BY 1, 2, 3");
}

} // namespace

QString KeptUserDaysDao::rangeStatement() {
    // The bills of the range (?1..?2, row ids) and their lines only: a step of the fill reads what
    // it sums, never the rest of the history. The bills are read by their row ids alone: for its
    // grouping the planner would otherwise walk every bill in an index's order.
    return billsStatement(QStringLiteral("NOT INDEXED"), QStringLiteral("b.\"id\" BETWEEN ?1 AND ?2"));
}

QString KeptUserDaysDao::daysStatement() {
    // A comparison's range of days reads its bills by their dates' index.
    return billsStatement(QStringLiteral("INDEXED BY \"idx_invoices_invoice_date\""),
                          QStringLiteral("b.\"invoice_date\" >= ?1 AND b.\"invoice_date\" < ?2"));
}

namespace {
UserDayTotalsByUser readTotals(Database& db, const QString& sql, const SqlParams& params) {
    UserDayTotalsByUser out;
    db.queryEach(sql, params, [&](const RowView& r) {
        out.users[QString::fromUtf8(r.utf8(0))] += {r.integer(1), r.integer(2), r.integer(3), r.integer(4)};
    });
    return out;
}
} // namespace

UserDayTotalsByUser KeptUserDaysDao::keptDays(const QString& vendorId, qint64 firstDay, qint64 lastDay,
                                              const std::optional<QString>& userId) {
    SqlParams params{vendorId, firstDay, lastDay};
    if (userId) params.push_back(*userId);
    return readTotals(conn(),
                      QStringLiteral("SELECT \"user_id\", SUM(\"bills\"), SUM(\"revenue_paise\"), SUM(\"sold_paise\"), "
                                     "SUM(\"cost_paise\") FROM \"kept_user_days\" WHERE \"vendor_id\" = ? AND \"day\" "
                                     "BETWEEN ? AND ?") +
                          (userId ? QStringLiteral(" AND \"user_id\" = ?") : QString()) +
                          QStringLiteral(" GROUP BY \"user_id\""),
                      params);
}

QString KeptUserDaysDao::billedStatement(bool oneUser) {
    const QString bills = QStringLiteral(" WHERE i.\"vendor_id\" = ?1 AND i.\"invoice_date\" BETWEEN ?2 AND ?3 AND ") +
                          saleOf(QStringLiteral("i.")) + (oneUser ? QStringLiteral(" AND i.\"user_id\" = ?4") : QString());
    const QString byUser = QStringLiteral(" GROUP BY i.\"user_id\"");
    // The bill-date index picks the range, in one statement so from one snapshot. The bills are
    // counted apart from their lines, and the lines are read once, each bill's by its bill's index.
    // Their products are looked up once per line for both what it sold and what it cost (the same
    // whole paise per line as two look-ups of each bill's lines gave, so the same sums), in the
    // products' order and in the small index of their cost prices: a part day sells a thousand
    // products scattered over the catalogue, each row of which would be a page of its own read
    // from disk at the first opening of the day.
    return QStringLiteral("SELECT i.\"user_id\", COUNT(*), SUM(") + paiseOf(QStringLiteral("i.\"total_amount\"")) +
           QStringLiteral("), 0, 0 FROM \"invoices\" i") + bills + byUser +
           QStringLiteral(" UNION ALL SELECT l.\"user_id\", 0, 0, SUM(l.\"sold\"), SUM(") +
           costOf(QStringLiteral("p."), QStringLiteral("l.")) +
           QStringLiteral(") FROM (SELECT i.\"user_id\" AS \"user_id\", li.\"product_id\" AS \"product_id\", "
                          "li.\"vendor_id\" AS \"vendor_id\", li.\"ordered_quantity\" AS \"ordered_quantity\", ") +
           soldOf(QStringLiteral("li.")) +
           QStringLiteral(" AS \"sold\" FROM \"invoices\" i CROSS JOIN \"invoice_line_items\" li ON li.\"invoice_id\" = "
                          "i.\"invoice_id\" AND li.\"vendor_id\" = i.\"vendor_id\"") +
           bills + QStringLiteral(" ORDER BY li.\"product_id\") l CROSS JOIN \"products\" p ON ") +
           QString(figure_indexes::kCostedProduct).replace(QStringLiteral("\"cost_price\""), QStringLiteral("p.\"cost_price\"")) +
           QStringLiteral(" = 1 AND ") + productOf(QStringLiteral("p."), QStringLiteral("l.")) +
           QStringLiteral(" GROUP BY l.\"user_id\"");
}

UserDayTotalsByUser KeptUserDaysDao::billedTotals(const QString& vendorId, qint64 fromMs, qint64 toMs,
                                                  const std::optional<QString>& userId) {
    if (fromMs > toMs) return {};
    SqlParams params{vendorId, fromMs, toMs};
    if (userId) params.push_back(*userId);
    return readTotals(conn(), billedStatement(userId.has_value()), params);
}

UserDayTotalsByUser KeptUserDaysDao::totals(const QString& vendorId, qint64 fromMs, qint64 toMs,
                                            const std::optional<QString>& userId) {
    // Until the bills' store is filled the range is read from its bills, as before the store.
    if (!background_fill::isFilled(conn(), KeptTotalsDao::storeOf(QStringLiteral("invoices"))))
        return billedTotals(vendorId, fromMs, toMs, userId);
    return kept_day_ranges::overRange<UserDayTotalsByUser>(
        fromMs, toMs,
        [&](const QDate& first, const QDate& last) {
            return keptDays(vendorId, kept_day_ranges::dayKeyOf(first), kept_day_ranges::dayKeyOf(last), userId);
        },
        [&](qint64 a, qint64 b) { return billedTotals(vendorId, a, b, userId); });
}
