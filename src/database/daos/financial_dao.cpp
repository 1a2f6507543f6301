#include "database/daos/financial_dao.h"

#include <algorithm>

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

std::vector<FinancialTransactionRow> FinancialDao::getAllTransactions(const QString& vendorId, int limit, int offset) {
    return sql::select<FinancialTransactionRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? ORDER BY \"date\" DESC LIMIT ? OFFSET ?"),
        {vendorId, limit, offset});
}

namespace {

// The WHERE and ORDER BY of a search, its values put in `params`.
QString searchClause(const TransactionSearch& s, SqlParams& params) {
    QString where = QStringLiteral("WHERE \"vendor_id\" = ? AND \"is_deleted\" = 0");
    params = SqlParams{s.vendorId};
    const QString q = s.query.toLower().trimmed();
    if (!q.isEmpty()) {
        // The engine folds ASCII letters only: the query is folded here, the stored texts there.
        where += QStringLiteral(" AND (instr(lower(\"entity_name\"), ?) > 0 OR instr(lower(\"reference_no\"), ?) > 0"
                                " OR instr(lower(\"description\"), ?) > 0)");
        params.insert(params.end(), {q, q, q});
    }
    if (s.fromMs) {
        where += QStringLiteral(" AND \"date\" >= ?");
        params.push_back(*s.fromMs);
    }
    if (s.untilMs) {
        where += QStringLiteral(" AND \"date\" < ?");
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
    QString where = searchClause(s, params);
    where += QStringLiteral(" LIMIT ? OFFSET ?");
    params.insert(params.end(), {qint64(limit), qint64(std::max(offset, 0))});
    return sql::select<FinancialTransactionRow>(conn(), where, params);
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

qint64 FinancialDao::updateLedgerEntryByRowId(qint64 rowId, const StockLedgersCompanion& record) {
    return sql::update(conn(), record, QStringLiteral("\"id\" = ?"), {rowId});
}

qint64 FinancialDao::insertLedgerEntry(const StockLedgersCompanion& record) { return sql::insert(conn(), record); }

qint64 FinancialDao::deleteLedgerEntry(const QString& vendorId, const QString& batchId, const QString& transactionId) {
    return sql::deleteRows(conn(), StockLedgerRow::schema(), kLedgerByKey, {vendorId, batchId, transactionId});
}
