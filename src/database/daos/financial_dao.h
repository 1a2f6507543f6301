#pragma once

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "database/core/page_key.h"
#include "database/daos/dao_base.h"

// What the money ledger's screen asks of the vendor's live (not deleted) transactions.
struct TransactionSearch {
    QString vendorId;
    // Held (ignoring letter case) by the party's name, the reference number or the description,
    // beginning at a word there ("/1234" finds "K7Q/12345", "ram" finds "Ramesh", "mesh" does not);
    // a query with a letter outside ASCII is looked for anywhere in them.
    QString query;
    std::optional<qint64> fromMs; // the date at or after this
    std::optional<qint64> untilMs; // the date before this
    std::optional<EntityType> entityType;
    std::optional<double> minAmount; // its debit or its credit at least this
    std::optional<double> maxAmount; // its larger amount at most this
    std::optional<FinancialTransactionType> type;
    std::optional<QString> paymentMode;
    enum class Order { date, amount, entityName };
    Order order = Order::date;
    bool ascending = false;
};

// The money ledger (one row per sale, purchase, return, payment, refund or adjustment) and the
// stock ledger that remembers what each business transaction already did to each batch, so that a
// document seen again moves stock only by the difference.
class FinancialDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // ---- Money ledger ----
    std::optional<FinancialTransactionRow> getTransactionById(const QString& vendorId, const QString& transactionId);
    // Updates the vendor's stored transaction of the record's id, else inserts; gives the row id.
    // Atomic on its own (a savepoint inside the caller's transaction).
    qint64 upsertTransaction(const FinancialTransactionsCompanion& record);
    // For a caller that read the stored row itself: that row (by its row id) given the record's
    // fields that differ from it, or without one the record inserted. Gives the row id.
    qint64 writeTransactionOver(const FinancialTransactionRow* stored, const FinancialTransactionsCompanion& record);
    // The first row of the document and kind; none when there is none.
    std::optional<FinancialTransactionRow> getTransactionByReferenceAndType(const QString& vendorId,
                                                                            const QString& referenceId,
                                                                            FinancialTransactionType type);
    // Every row of the document and kind, deleted ones included, in the order stored.
    std::vector<FinancialTransactionRow> getTransactionsByReferenceAndType(const QString& vendorId,
                                                                           const QString& referenceId,
                                                                           FinancialTransactionType type);
    // Ids are de-duplicated and sent 500 to a query; rows come in slice order.
    std::vector<FinancialTransactionRow> getTransactionsByIds(const QString& vendorId,
                                                              const QStringList& transactionIds);
    // Newest date first (ties by row id); deleted rows are listed too. The page after `after` (a
    // row's date and row id) or the first.
    std::vector<FinancialTransactionRow> getAllTransactions(const QString& vendorId, int limit,
                                                            const std::optional<PageKey>& after = std::nullopt);
    // One page of what the search finds among all the vendor's live transactions, the one after
    // `after` (pageAfter of the last row shown) or the first. Ordered by date, by the amount a row
    // shows (its debit, else its credit) or by party name; ties newest first, then by row id.
    std::vector<FinancialTransactionRow> searchTransactions(const TransactionSearch& search, int limit,
                                                            const std::optional<PageKey>& after = std::nullopt);
    // The key of the page of the search that follows `last`.
    static PageKey pageAfter(const TransactionSearch& search, const FinancialTransactionRow& last);
    // A page of a search by date that holds a text (anywhere in the party name, the reference or
    // the description), read a stretch of the range at a time: up to `limit` of the rows
    // searchTransactions finds, in its order, from past `after` (a row's date and row id, as a page
    // before gave it) or the range's start, looking through at most `scan` of the range's rows, so a
    // page may hold none and still be followed by another. `next`: where the page after it goes on,
    // none once the range has been looked through. None for any other search.
    struct TransactionStretch {
        std::vector<FinancialTransactionRow> rows;
        std::optional<std::pair<qint64, qint64>> next;
    };
    std::optional<TransactionStretch> searchTransactionsStretch(const TransactionSearch& search, int limit,
                                                                const std::optional<std::pair<qint64, qint64>>& after,
                                                                int scan);
    // Everything the search finds, in the same order, each row handed over as it is read.
    void eachFoundTransaction(const TransactionSearch& search,
                              const std::function<void(FinancialTransactionRow&&)>& visit);
    // Changed after `sinceMs`, or not yet synced; deleted rows included so that deletions travel.
    std::vector<FinancialTransactionRow> getTransactionsModifiedSince(const QString& vendorId, qint64 sinceMs);

    // ---- Stock ledger ----
    std::optional<StockLedgerRow> getLedgerEntry(const QString& vendorId, const QString& batchId,
                                                 const QString& transactionId);
    // Writes the entry of (vendor, batch, transaction) onto the stored one, else as a new one; gives
    // its row id. An absent key field counts as the empty text, as the insert would store it.
    // Every stock-ledger row of one document key (its own, not its "DEL_" rows), on any batch.
    std::vector<StockLedgerRow> getLedgerEntriesForKey(const QString& vendorId, const QString& transactionId);
    qint64 upsertLedgerEntry(const StockLedgersCompanion& record);
    // Every row of these keys (and only of these), on any batch; 500 keys to a query.
    std::vector<StockLedgerRow> getLedgerEntriesForKeys(const QString& vendorId, const QStringList& transactionIds);
    // Whether any row of the vendor stands under one of these batch ids (a money mark's is its
    // party's id); 500 ids to a query.
    bool holdsLedgerEntriesUnder(const QString& vendorId, const QStringList& batchIds);
    // For a caller that read the rows itself: the stored row of this row id rewritten (gives the
    // rows changed), and a row it knows is not stored inserted (gives its row id).
    qint64 updateLedgerEntryByRowId(qint64 rowId, const StockLedgersCompanion& record);
    qint64 insertLedgerEntry(const StockLedgersCompanion& record);
    qint64 deleteLedgerEntry(const QString& vendorId, const QString& batchId, const QString& transactionId);
};
