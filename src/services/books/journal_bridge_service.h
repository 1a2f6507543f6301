#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "models/expense.h"
#include "models/financial_transaction.h"
#include "models/invoice.h"
#include "models/payroll_run.h"
#include "models/salary_advance.h"
#include "services/books/posting_queue.h"

class AccountingService;
class AppDatabase;

// Turns business events into journal entries by fixed rules. Every rule posting is named after its
// record ("<vendor>-JE-<reference type>-<reference id>"), so a record has one entry on every
// terminal and a re-post writes over it. Each posting runs in one database transaction (a savepoint
// inside the caller's), never throws, logs one "✗" line when it fails, and answers whether it saved
// an entry.
class JournalBridgeService {
public:
    explicit JournalBridgeService(AccountingService& accounting);
    ~JournalBridgeService();

    // `costOfGoods`, when the caller has it from the bill's batches, stands for the stored lines'
    // units at their batches' cost.
    bool bridgeInvoice(const Invoice& invoice, std::optional<double> costOfGoods = std::nullopt);
    bool bridgeSalesReturn(const QDateTime& date, const QString& returnId, const QString& returnNo, double taxAmount,
                           double netAmount, double totalAmount);
    bool bridgePurchase(const FinancialTransaction& transaction);
    bool bridgePurchaseReturn(const QDateTime& date, const QString& returnId, const QString& returnNo, double amount,
                              double taxAmount = 0);
    bool bridgeInventoryWriteoff(const QDateTime& date, const QString& narration, const QString& damageId,
                                 double amount);
    bool bridgePaymentReceived(const FinancialTransaction& transaction);
    bool bridgePaymentMade(const FinancialTransaction& transaction);
    bool bridgeRefundGiven(const FinancialTransaction& transaction);
    bool bridgeRefundReceived(const FinancialTransaction& transaction);
    bool bridgeExpense(const Expense& expense);
    bool bridgeAdvanceDisbursement(const SalaryAdvance& advance);
    bool bridgePayrollRun(const PayrollRun& run);

    // A posting nobody waits for: it runs after the outermost transaction open now commits (at once
    // when none is open), on the database's posting lane, after the postings started before it. A
    // rollback drops it.
    void postLater(std::function<bool(JournalBridgeService&)> posting);
    // Returns once every posting handed to postLater so far has run.
    void waitForPostings();

    // The entry id of a rule posting.
    static QString entryIdFor(const QString& vendorId, const QString& referenceType, const QString& referenceId);
    // The expense account's code for a category text, by its words.
    static QString expenseCodeFor(const QString& categoryText);

private:
    bool guarded(const char* rule, const QString& reference, const std::function<bool(AppDatabase&)>& body);
    double cogsForLines(AppDatabase& db, const std::vector<std::pair<std::optional<QString>, double>>& pairs);

    AccountingService& m_accounting;
    PostingQueue m_queue;
};
