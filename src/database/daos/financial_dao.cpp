#include "database/daos/financial_dao.h"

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
