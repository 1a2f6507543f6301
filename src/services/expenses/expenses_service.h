#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "models/expense.h"
#include "services/common/books_session.h"

class JournalBridgeService;

// The shop's business expenses (rent, electricity, salaries paid in cash and the like): the one way
// the expense screens store and read them. Every write is posted to the journal by the bridge once
// it has committed, one posting at a time, and tells the other terminals to pull; the posting is not
// waited for, so a caller cannot count on `journalEntryId` being set when a write returns.
//
// Writes need "expenses_manage". Every operation scopes to the signed-in user's shop (the empty
// vendor id when nobody is signed in) and fails with the database service's not-initialized
// message, before it writes anything, when no vendor database is open. Blocking (database).
class ExpensesService {
public:
    static inline const QString kManage = QStringLiteral("expenses_manage");

    struct NewExpense {
        QDateTime expenseDate;
        QString expenseCategory;
        std::optional<QString> customCategory;
        double amount = 0;
        std::optional<QString> description;
        QString paymentMode;
        std::optional<QString> referenceNo;
        std::optional<QString> vendorName;
    };

    ExpensesService(BooksSession session, JournalBridgeService& bridge);

    // Stored under "<vendor>-EXP-<terminal key or UNK>-<ms>-<100..999>", where the milliseconds are
    // those of its `createdAt` and `lastModifiedAt`; the date and amount exactly as given. Gives the
    // expense as stored (no journal entry yet).
    Expense createExpense(const NewExpense& fields);
    // Stores the record as given under its expense id (inserting it when it is not stored), stamped
    // now by the signed-in user and marked for upload, and has it posted again. When and by whom it
    // was made, its bank account and its receipt image stay as stored: no form changes them, and the
    // list's records do not carry them.
    void updateExpense(const Expense& expense);
    // Marks the expense deleted (through updateExpense), which withdraws its posting; an id that is
    // not stored changes nothing and tells nobody.
    void softDeleteExpense(const QString& expenseId);
    // Deleted or not.
    std::optional<Expense> getExpenseById(const QString& expenseId);
    // Live expenses dated from `from` to `to`, both included, oldest first.
    std::vector<Expense> getExpensesBetween(const QDateTime& from, const QDateTime& to);
    // The same expenses as the expense list holds them: every field it shows, searches, sums, exports
    // and edits, but no bank account or receipt image, no maker, and made, changed and synced stamps
    // that are not the stored ones (the expense date stands for both times). Fit for updateExpense.
    std::vector<Expense> getExpenseListBetween(const QDateTime& from, const QDateTime& to);

private:
    void requireManage() const;
    void store(const Expense& expense);

    BooksSession m_session;
    JournalBridgeService& m_bridge;
};
