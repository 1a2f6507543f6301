#include "database/daos/financial_dao.h"

#include <QHash>
#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>

#include "database/core/row_view.h"
#include "models/stored_enum.h"

namespace {

const QString kTransactionByKey = QStringLiteral("\"vendor_id\" = ? AND \"transaction_id\" = ?");
const QString kLedgerByKey = QStringLiteral("\"vendor_id\" = ? AND \"batch_id\" = ? AND \"transaction_id\" = ?");

} // namespace

std::optional<FinancialTransactionRow> FinancialDao::getTransactionById(const QString& vendorId,
                                                                        const QString& transactionId) {
    return sql::selectSingle<FinancialTransactionRow>(
        conn(), QStringLiteral("WHERE ") + kTransactionByKey + QStringLiteral(" LIMIT 1"), {vendorId, transactionId});
}

qint64 FinancialDao::upsertTransaction(const FinancialTransactionsCompanion& record) { return upsertByKey(record); }

qint64 FinancialDao::writeTransactionOver(const FinancialTransactionRow* stored,
                                          const FinancialTransactionsCompanion& record) {
    if (!stored) return sql::insert(conn(), record);
    sql::updateChangedByRowId(conn(), record, *stored, stored->id);
    return stored->id;
}

std::optional<FinancialTransactionRow> FinancialDao::getTransactionByReferenceAndType(const QString& vendorId,
                                                                                      const QString& referenceId,
                                                                                      FinancialTransactionType type) {
    return sql::selectSingle<FinancialTransactionRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"reference_id\" = ? AND \"type\" = ? LIMIT 1"),
        {vendorId, referenceId, storedEnumIndex(type)});
}

std::vector<FinancialTransactionRow> FinancialDao::getTransactionsByReferenceAndType(const QString& vendorId,
                                                                                     const QString& referenceId,
                                                                                     FinancialTransactionType type) {
    return sql::select<FinancialTransactionRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"reference_id\" = ? AND \"type\" = ? ORDER BY \"id\""),
        {vendorId, referenceId, storedEnumIndex(type)});
}

std::vector<FinancialTransactionRow> FinancialDao::getTransactionsByIds(const QString& vendorId,
                                                                        const QStringList& transactionIds) {
    if (transactionIds.isEmpty()) return {};
    return sql::selectIn<FinancialTransactionRow>(conn(), QStringLiteral("transaction_id"), transactionIds,
                                                  QStringLiteral("\"vendor_id\" = ?"), {vendorId});
}

std::vector<FinancialTransactionRow> FinancialDao::getAllTransactions(const QString& vendorId, int limit,
                                                                      const std::optional<PageKey>& after) {
    static const sql::KeyOrder order =
        sql::byColumnThenKey(QStringLiteral("\"date\""), QStringLiteral("\"id\""), false);
    SqlParams params{vendorId};
    const QString tail = QStringLiteral("WHERE \"vendor_id\" = ?") + sql::afterKey(after, order, params) +
                         sql::keyOrder(order) + QStringLiteral(" LIMIT ?");
    params.push_back(limit);
    return sql::select<FinancialTransactionRow>(conn(), tail, params);
}

namespace {

// The query as the rows' texts are compared with it: trimmed, its ASCII letters folded as the
// engine's lower() folds the stored texts, any other letter kept, so "É" finds "É".
QString foldedQuery(const QString& query) {
    QString q = query.trimmed();
    for (QChar& c : q)
        if (c.unicode() < 128) c = c.toLower();
    return q;
}

// What a row must hold: the vendor's, live, holding the text, the dates,
// amounts and kinds. `date` names the date column as the caller wants it used. Values go to `params`.
QString rowFilters(const TransactionSearch& s, const QString& q, const QString& date, SqlParams& params) {
    QString where = QStringLiteral("\"vendor_id\" = ? AND \"is_deleted\" = 0");
    params.push_back(s.vendorId);
    if (!q.isEmpty()) {
        // The engine folds ASCII letters only, the stored texts there and the query alike here.
        where += QStringLiteral(" AND (instr(lower(\"entity_name\"), ?) > 0 OR instr(lower(\"reference_no\"), ?) > 0"
                                " OR instr(lower(\"description\"), ?) > 0)");
        params.insert(params.end(), {q, q, q});
    }
    if (s.fromMs) {
        where += QStringLiteral(" AND ") + date + QStringLiteral(" >= ?");
        params.push_back(*s.fromMs);
    }
    if (s.untilMs) {
        where += QStringLiteral(" AND ") + date + QStringLiteral(" < ?");
        params.push_back(*s.untilMs);
    }
    if (s.minAmount) {
        where += QStringLiteral(" AND (\"debit_amount\" >= ? OR \"credit_amount\" >= ?)");
        params.insert(params.end(), {*s.minAmount, *s.minAmount});
    }
    if (s.maxAmount) {
        where += QStringLiteral(" AND max(\"debit_amount\", \"credit_amount\") <= ?");
        params.push_back(*s.maxAmount);
    }
    if (s.type) {
        where += QStringLiteral(" AND \"type\" = ?");
        params.push_back(qint64(storedEnumIndex(*s.type)));
    }
    if (s.entityType) {
        where += QStringLiteral(" AND \"entity_type\" = ?");
        params.push_back(qint64(storedEnumIndex(*s.entityType)));
    }
    if (s.paymentMode) {
        where += QStringLiteral(" AND \"payment_mode\" = ?");
        params.push_back(*s.paymentMode);
    }
    return where;
}

const QString kShownAmount =
    QStringLiteral("CASE WHEN \"debit_amount\" > 0 THEN \"debit_amount\" ELSE \"credit_amount\" END");

// A search's order: by date, or by the amount shown or the party's name with ties newest first;
// the row id last, so every row has its own place and a page can begin after any of them.
sql::KeyOrder searchOrder(const TransactionSearch& s) {
    const sql::KeyColumn newest{QStringLiteral("\"date\""), false}, lastMade{QStringLiteral("\"id\""), false};
    switch (s.order) {
    case TransactionSearch::Order::amount: return {{kShownAmount, s.ascending}, newest, lastMade};
    case TransactionSearch::Order::entityName:
        return {{QStringLiteral("\"entity_name\""), s.ascending}, newest, lastMade};
    case TransactionSearch::Order::date: break;
    }
    return sql::byColumnThenKey(QStringLiteral("\"date\""), QStringLiteral("\"id\""), s.ascending);
}

// The WHERE and ORDER BY of a search from past `after` (or its start), its values put in `params`.
QString searchClause(const TransactionSearch& s, SqlParams& params,
                     const std::optional<PageKey>& after = std::nullopt) {
    params.clear();
    QString where = QStringLiteral("WHERE ") + rowFilters(s, foldedQuery(s.query), QStringLiteral("\"date\""), params);
    const sql::KeyOrder order = searchOrder(s);
    return where + sql::afterKey(after, order, params) + sql::keyOrder(order);
}

// The rows of a walk by date past `key` (`past`), or up to and including it (not past), in the
// walk's order: date then row id, newest first unless `ascending`. Three values, `key`'s date twice
// then its row id, go to `params`.
QString walkBound(bool ascending, bool past, const std::pair<qint64, qint64>& key, SqlParams& params) {
    const bool down = ascending != past; // towards older rows
    const QString outer = down ? QStringLiteral("<=") : QStringLiteral(">=");
    const QString inner = down ? QStringLiteral("<") : QStringLiteral(">");
    params.insert(params.end(), {key.first, key.first, key.second});
    return QStringLiteral(" AND \"date\" ") + outer + QStringLiteral(" ? AND (\"date\" ") + inner +
           QStringLiteral(" ? OR \"id\" ") + inner + (past ? QString() : QStringLiteral("=")) + QStringLiteral(" ?)");
}

// What a walk of the range by date kept: its rows in the walk's order, and where it stopped (the
// last row walked, or the last row kept once the page was full); `ended` when it walked the range's
// last row.
struct DateWalk {
    std::vector<FinancialTransactionRow> found;
    std::optional<std::pair<qint64, qint64>> last;
    bool ended = false;
};

// Up to `need` rows of a search by date that holds a text, in the order asked: the range's rows
// past `after` (or from the end the order starts at) are walked by the date index, a slice at a
// time, and each row of a slice is checked for the text anywhere in it and for the other filters,
// until the page is full or `budget` rows were walked. A text may stand inside a word or a number,
// which no index of words finds; walking by date, a search costs the stretch of the range its page
// takes, and a common text fills its page after a slice or two however long the history.
DateWalk walkByDate(Database& db, const TransactionSearch& s, std::size_t need, std::size_t budget,
                    const std::optional<std::pair<qint64, qint64>>& after) {
    // The range is checked on the rows, and the date index walked between the slice's bounds alone:
    // the engine uses one bound of each side, and given the range's would walk it whole each slice.
    SqlParams filterParams;
    const QString filters = rowFilters(s, foldedQuery(s.query), QStringLiteral("+\"date\""), filterParams);
    const QString direction = s.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    const QString order = QStringLiteral(" ORDER BY \"date\"") + direction + QStringLiteral(", \"id\"") + direction;
    // The range's edge the walk starts from and the one it ends at, each with its value when given.
    const auto edge = [&s](bool start, SqlParams& params) {
        const bool before = start != s.ascending; // the range's end, which holds no row itself
        const std::optional<qint64>& at = before ? s.untilMs : s.fromMs;
        if (!at) return QString();
        params.push_back(*at);
        return before ? QStringLiteral(" AND \"date\" < ?") : QStringLiteral(" AND \"date\" >= ?");
    };
    DateWalk walk;
    walk.last = after;
    std::vector<FinancialTransactionRow>& found = walk.found;
    std::size_t walked = 0;
    // A slice of twice the page fills it for a common text, and the next slice is sized by what
    // the ones before found.
    std::size_t slice = std::max<std::size_t>(64, need * 2);
    while (found.size() < need && walked < budget) {
        const std::size_t take = std::min(slice, budget - walked);
        const std::optional<std::pair<qint64, qint64>>& last = walk.last;
        // The slice's last row, from the date index alone: the rows of the slice are then read
        // whether or not they pass the filters, so a slice costs its size.
        SqlParams endParams;
        QString end = QStringLiteral("SELECT \"date\", \"id\" FROM \"financial_transactions\" WHERE 1");
        end += last ? walkBound(s.ascending, true, *last, endParams) : edge(true, endParams);
        end += edge(false, endParams) + order + QStringLiteral(" LIMIT 1 OFFSET ?");
        endParams.push_back(qint64(take - 1));
        std::optional<std::pair<qint64, qint64>> sliceEnd;
        db.queryEach(end, endParams,
                     [&sliceEnd](const RowView& r) { sliceEnd = std::make_pair(r.integer(0), r.integer(1)); });
        SqlParams params = filterParams;
        QString where = QStringLiteral("WHERE ") + filters;
        where += last ? walkBound(s.ascending, true, *last, params) : edge(true, params);
        where += sliceEnd ? walkBound(s.ascending, false, *sliceEnd, params) : edge(false, params);
        for (FinancialTransactionRow& r : sql::select<FinancialTransactionRow>(db, where + order, params))
            found.push_back(std::move(r));
        if (!sliceEnd) { // the range's last rows were walked
            walk.ended = true;
            break;
        }
        walk.last = sliceEnd;
        walked += take;
        slice = found.empty() ? slice * 2 : (need - std::min(need, found.size())) * walked / found.size() * 5 / 4;
        slice = std::clamp<std::size_t>(slice, 64, 8192);
    }
    // A full page stops at its last row: the rows walked after it belong to the next page.
    if (found.size() >= need && need > 0) {
        found.erase(found.begin() + qsizetype(need), found.end());
        walk.last = std::make_pair(found.back().date.toMSecsSinceEpoch(), found.back().id);
        walk.ended = false;
    }
    return walk;
}

// Whether a search is one by date that holds a text, read a stretch of the range at a time.
bool walksByDate(const TransactionSearch& s) {
    return s.order == TransactionSearch::Order::date && !foldedQuery(s.query).isEmpty();
}

} // namespace

PageKey FinancialDao::pageAfter(const TransactionSearch& s, const FinancialTransactionRow& last) {
    const SqlValue date(last.date), id(last.id);
    switch (s.order) {
    case TransactionSearch::Order::amount:
        return {{last.debitAmount > 0 ? last.debitAmount : last.creditAmount, date, id}};
    case TransactionSearch::Order::entityName: return {{last.transactionEntityName, date, id}};
    case TransactionSearch::Order::date: break;
    }
    return {{date, id}};
}

std::vector<FinancialTransactionRow> FinancialDao::searchTransactions(const TransactionSearch& s, int limit,
                                                                      const std::optional<PageKey>& after) {
    if (limit > 0 && walksByDate(s)) {
        std::optional<std::pair<qint64, qint64>> from;
        if (after && after->values.size() == 2)
            from = std::make_pair(after->values[0].integer(), after->values[1].integer());
        DateWalk walk = walkByDate(conn(), s, std::size_t(limit), std::numeric_limits<std::size_t>::max(), from);
        return std::move(walk.found);
    }
    SqlParams params;
    QString where = searchClause(s, params, after) + QStringLiteral(" LIMIT ?");
    params.push_back(qint64(limit));
    return sql::select<FinancialTransactionRow>(conn(), where, params);
}

std::optional<FinancialDao::TransactionStretch>
FinancialDao::searchTransactionsStretch(const TransactionSearch& s, int limit,
                                        const std::optional<std::pair<qint64, qint64>>& after, int scan) {
    if (!walksByDate(s)) return std::nullopt;
    DateWalk walk = walkByDate(conn(), s, std::size_t(std::max(limit, 0)), std::size_t(std::max(scan, 1)), after);
    TransactionStretch out;
    out.rows = std::move(walk.found);
    if (!walk.ended) out.next = walk.last;
    return out;
}

void FinancialDao::eachFoundTransaction(const TransactionSearch& s,
                                        const std::function<void(FinancialTransactionRow&&)>& visit) {
    SqlParams params;
    const QString where = searchClause(s, params);
    sql::selectRowsEach(conn(), FinancialTransactionRow::schema(), where, params,
                        [&visit](const RowView& r) { visit(FinancialTransactionRow::readInOrder(r)); });
}

std::vector<FinancialTransactionRow> FinancialDao::getTransactionsModifiedSince(const QString& vendorId,
                                                                                qint64 sinceMs) {
    return changedSince<FinancialTransactionRow>(vendorId, sinceMs);
}

std::vector<StockLedgerRow> FinancialDao::getLedgerEntriesForKey(const QString& vendorId,
                                                                 const QString& transactionId) {
    return sql::select<StockLedgerRow>(conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND \"transaction_id\" = ?"),
                                       {vendorId, transactionId});
}

std::optional<StockLedgerRow> FinancialDao::getLedgerEntry(const QString& vendorId, const QString& batchId,
                                                           const QString& transactionId) {
    return sql::selectSingle<StockLedgerRow>(conn(),
                                             QStringLiteral("WHERE ") + kLedgerByKey + QStringLiteral(" LIMIT 1"),
                                             {vendorId, batchId, transactionId});
}

qint64 FinancialDao::upsertLedgerEntry(const StockLedgersCompanion& record) {
    // An absent key field is looked up as the empty text the insert would store.
    const SqlParams key{record.vendorId.valueOr(QString()), record.batchId.valueOr(QString()),
                        record.transactionId.valueOr(QString())};
    return sql::upsertWhere(conn(), record, kLedgerByKey, key);
}

std::vector<StockLedgerRow> FinancialDao::getLedgerEntriesForKeys(const QString& vendorId,
                                                                  const QStringList& transactionIds) {
    if (transactionIds.isEmpty()) return {};
    return sql::selectIn<StockLedgerRow>(conn(), QStringLiteral("transaction_id"), transactionIds,
                                         QStringLiteral("\"vendor_id\" = ?"), {vendorId});
}

bool FinancialDao::holdsLedgerEntriesUnder(const QString& vendorId, const QStringList& batchIds) {
    if (batchIds.isEmpty()) return false;
    return !sql::selectIn<StockLedgerRow>(conn(), QStringLiteral("batch_id"), batchIds,
                                          QStringLiteral("\"vendor_id\" = ?"), {vendorId})
                .empty();
}

qint64 FinancialDao::updateLedgerEntryByRowId(qint64 rowId, const StockLedgersCompanion& record) {
    return sql::update(conn(), record, QStringLiteral("\"id\" = ?"), {rowId});
}

qint64 FinancialDao::insertLedgerEntry(const StockLedgersCompanion& record) { return sql::insert(conn(), record); }

qint64 FinancialDao::deleteLedgerEntry(const QString& vendorId, const QString& batchId, const QString& transactionId) {
    return sql::deleteRows(conn(), StockLedgerRow::schema(), kLedgerByKey, {vendorId, batchId, transactionId});
}
