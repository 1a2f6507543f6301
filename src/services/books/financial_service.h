#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "database/core/page_key.h"
#include "models/financial_transaction.h"
#include "services/common/books_session.h"

class FinancialReconciler;
class JournalBridgeService;

// The shop's money ledger: every sale, purchase, return, payment, refund and adjustment of a
// customer, a supplier or the shop itself, with the party balances it moves.
class FinancialService {
public:
    FinancialService(BooksSession session, FinancialReconciler& reconciler, JournalBridgeService& bridge);

    struct Record {
        QString description;
        QString entityId;
        QString entityName;
        EntityType entityType = EntityType::customer;
        QString referenceNo;
        FinancialTransactionType type = FinancialTransactionType::adjustment;
        double creditAmount = 0;
        double debitAmount = 0;
        QString paymentMode{};
        std::optional<QString> referenceId{};
        std::optional<QString> bankAccountId{};
        std::optional<QString> bankAccountName{};
        // When the money moved, if not now: a goods receipt typed days after the goods came counts
        // (and is posted) in the month they came. The record is still stamped as made now.
        std::optional<QDateTime> date{};
        // Posts the payment, refund or purchase inside the caller's transaction (in a savepoint whose
        // failure loses only the entry) instead of after the outermost commit: a bill writes its
        // money and both entries in one commit.
        bool postInCallersTransaction = false;
    };
    // Stores the transaction, moves its party's balance and seeds its applied-ledger row in one
    // transaction (a savepoint inside the caller's). The peer nudge and the posting of payments,
    // refunds and purchases follow the outermost commit; a rollback drops them. Gives the record.
    FinancialTransaction recordTransaction(const Record& record);

    double getTotalCustomerReceivables();
    double getTotalCustomerPayables();
    double getTotalSupplierPayables();
    double getTotalSupplierReceivables();

    // Where a page of a search begins: after the transaction whose key in the search's order this
    // is (the values of its ordering columns and its row id), or at the search's start.
    struct Resume {
        std::optional<PageKey> after{};
        bool operator==(const Resume&) const = default;
    };
    struct Search {
        QString query{};
        std::optional<std::pair<QDate, QDate>> dateRange{};
        std::optional<EntityType> entityType{};
        std::optional<double> minAmount{};
        // Keeps a transaction whose larger amount is at most this.
        std::optional<double> maxAmount{};
        std::optional<FinancialTransactionType> type{};
        QString paymentMode = QStringLiteral("All");
        QString sortBy = QStringLiteral("date");
        bool ascending = false;
        Resume from{};
    };
    static constexpr int kPageSize = 50;
    // One page of the vendor's transactions that are not deleted, filtered and sorted as asked,
    // from the search's `from`; a date range covers its days whole.
    std::vector<FinancialTransaction> searchTransactions(const Search& search);
    // A page as the ledger's list reads them while it scrolls, with where the next one begins (none
    // after the last): searchTransactions' page, except for a search by date with a text, which
    // reads the range a stretch at a time from past `from`: up to a page of what the next
    // `scan` transactions of the range hold, so it may hold fewer, even none, and still be followed
    // by another. A text only a few of them hold then costs each page its stretch, not the history.
    struct Page {
        std::vector<FinancialTransaction> rows;
        std::optional<Resume> next;
    };
    static constexpr int kSearchScan = 2000;
    Page searchPage(const Search& search, int scan = kSearchScan);

private:
    double partyTotal(bool customers, bool positive);

    BooksSession m_session;
    FinancialReconciler& m_reconciler;
    JournalBridgeService& m_bridge;
};
