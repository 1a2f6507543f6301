#include "database/daos/financial_dao.h"

#include <algorithm>

#include "database/core/row_view.h"
#include "database/daos/financial_search_text.h"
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

std::vector<FinancialTransactionRow> FinancialDao::getAllTransactions(const QString& vendorId, int limit, int offset) {
    return sql::select<FinancialTransactionRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? ORDER BY \"date\" DESC LIMIT ? OFFSET ?"),
        {vendorId, limit, offset});
}

namespace {

// Past this many rows holding the query's words, the newest rows of the range are walked by date
// and each checked against the words (a common word fills a page soon); below it the rows holding
// them are read and put in order (a rare word is found without walking the history).
constexpr qint64 kWordRowsToRead = 5000;

// The WHERE and ORDER BY of a search, its values put in `params`.
QString searchClause(Database& db, const TransactionSearch& s, SqlParams& params) {
    QString where = QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0");
    params = SqlParams{s.vendorId};
    const QString q = s.query.toLower().trimmed();
    // With the words' rows to start from, the date is checked on those rows rather than walked by
    // its index over the whole range.
    QString date = QStringLiteral("\"date\"");
    if (!q.isEmpty()) {
        // The rows whose words the query's words begin come from the ledger's full-text table, so
        // a rare text costs its matches, not the history; the exact text is then checked on them.
        if (const std::optional<QString> match = financial_search_text::matchQuery(q)) {
            const bool rare = db.queryScalar(QStringLiteral("SELECT count(*) FROM \"financial_search_text\" WHERE "
                                                            "\"financial_search_text\" MATCH ?"),
                                             {*match})
                                  .integer() <= kWordRowsToRead;
            where += (rare ? QStringLiteral(" AND \"id\"") : QStringLiteral(" AND +\"id\"")) +
                     QStringLiteral(" IN (SELECT docid FROM \"financial_search_text\" WHERE \"financial_search_text\" "
                                    "MATCH ?)");
            params.push_back(*match);
            if (rare) date = QStringLiteral("+\"date\"");
        }
        // The engine folds ASCII letters only: the query is folded here, the stored texts there.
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
    const QString direction = s.ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    switch (s.order) {
    case TransactionSearch::Order::date:
        where += QStringLiteral(" ORDER BY \"date\"") + direction + QStringLiteral(", \"id\"") + direction;
        break;
    case TransactionSearch::Order::amount:
        where += QStringLiteral(" ORDER BY CASE WHEN \"debit_amount\" > 0 THEN \"debit_amount\" ELSE "
                                "\"credit_amount\" END") +
                 direction + QStringLiteral(", \"date\" DESC, \"id\" DESC");
        break;
    case TransactionSearch::Order::entityName:
        where += QStringLiteral(" ORDER BY \"entity_name\"") + direction + QStringLiteral(", \"date\" DESC, \"id\" DESC");
        break;
    }
    return where;
}

} // namespace

std::vector<FinancialTransactionRow> FinancialDao::searchTransactions(const TransactionSearch& s, int limit,
                                                                     int offset) {
    SqlParams params;
    QString where = searchClause(conn(), s, params);
    where += QStringLiteral(" LIMIT ? OFFSET ?");
    params.insert(params.end(), {qint64(limit), qint64(std::max(offset, 0))});
    return sql::select<FinancialTransactionRow>(conn(), where, params);
}

void FinancialDao::eachFoundTransaction(const TransactionSearch& s,
                                        const std::function<void(FinancialTransactionRow&&)>& visit) {
    SqlParams params;
    const QString where = searchClause(conn(), s, params);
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

qint64 FinancialDao::updateLedgerEntryByRowId(qint64 rowId, const StockLedgersCompanion& record) {
    return sql::update(conn(), record, QStringLiteral("\"id\" = ?"), {rowId});
}

qint64 FinancialDao::insertLedgerEntry(const StockLedgersCompanion& record) { return sql::insert(conn(), record); }

qint64 FinancialDao::deleteLedgerEntry(const QString& vendorId, const QString& batchId, const QString& transactionId) {
    return sql::deleteRows(conn(), StockLedgerRow::schema(), kLedgerByKey, {vendorId, batchId, transactionId});
}
