#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "services/books/accounting_service.h"
#include "services/statements/balance_sheet.h"
#include "services/statements/cashbook.h"
#include "services/statements/income_statement.h"
#include "services/statements/trial_balance.h"


// What one load gives a screen: the whole set of figures, or the reason it failed (nothing of a
// failed load is kept).
template <class T>
struct StatementLoad {
    std::optional<T> value;
    QString error;

    bool ok() const { return value.has_value(); }
};

// Reads what each statement needs from the books, one call after another, and hands back the whole
// statement or the failure. Blocking: call it off the GUI thread. Every period reads whole days: from
// 00:00 of its first day to 23:59:59.999 of its last, and a balance to a date from 1 January 2000.
class StatementLoader {
public:
    explicit StatementLoader(AccountingService& accounting) : m_accounting(accounting) {}

    // Every live account, the totals before the period and those of the period.
    StatementLoad<TrialBalance> trialBalance(const QDateTime& from, const QDateTime& to);
    StatementLoad<std::vector<TrialBalancePeriod>> trialBalancePeriods(SubPeriodMode mode, const QDateTime& from,
                                                                       const QDateTime& to);
    // Every live account and the totals to the end of the as-of day.
    StatementLoad<BalanceSheet> balanceSheet(const QDateTime& asOf);
    // One sheet per snapshot date, each over `accounts` (the ones the as-of statement holds).
    StatementLoad<std::vector<BalanceSheetSnapshot>> balanceSheetSnapshots(SubPeriodMode mode, const QDateTime& from,
                                                                           const QDateTime& to,
                                                                           const std::vector<Account>& accounts);
    // Every live account and the totals of the period.
    StatementLoad<IncomeStatement> incomeStatement(const QDateTime& from, const QDateTime& to);
    StatementLoad<std::vector<IncomeStatementPeriod>> incomeStatementPeriods(SubPeriodMode mode, const QDateTime& from,
                                                                             const QDateTime& to,
                                                                             const std::vector<Account>& accounts);
    // The system accounts made complete, the chart, the balances before the period and its entries.
    StatementLoad<Cashbook> cashbook(const QDateTime& from, const QDateTime& to);
    // The same cashbook opened on its first `pageSize` entries: the balances and the period's totals
    // from the journal's running totals, the rest of the entries left for nextCashbookPage.
    StatementLoad<Cashbook> cashbookFirstPage(const QDateTime& from, const QDateTime& to,
                                              int pageSize = AccountingService::kEntryPageSize);
    // Adds the entries after those `book` holds (nothing when it holds every one). Throws what the
    // books throw.
    void nextCashbookPage(Cashbook& book, int pageSize = AccountingService::kEntryPageSize);
    // The page a request asks for, to be added to its cashbook by Cashbook::appendPage (a worker
    // reads it, the screen's thread adds it). Throws what the books throw.
    struct CashbookPage {
        std::vector<JournalEntry> entries;
        std::optional<Cashbook::PageMark> next;
    };
    // A searched request's page is one step: it walks at most kSearchStepPages pages' worth of the
    // entries, so a text that few hold answers step by step, a page with none of them and a `next`
    // saying where the following step begins.
    CashbookPage cashbookPage(const Cashbook::PageRequest& request, int pageSize = AccountingService::kEntryPageSize);
    static constexpr int kSearchStepPages = 20;

private:
    template <class T, class Work>
    static StatementLoad<T> run(Work&& work);

    AccountingService& m_accounting;
};
