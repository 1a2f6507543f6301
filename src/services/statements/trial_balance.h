#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "models/account.h"
#include "services/statements/financial_year.h"

// One account's line of the trial balance: its opening balance on its normal side, the period's
// movements, and its closing balance in the one column on the side where it lies.
struct TrialBalanceRow {
    QString accountId;
    QString code;
    QString name;
    QString type;
    bool isActive = true;
    double opening = 0;
    double periodDr = 0;
    double periodCr = 0;
    double closingDr = 0;
    double closingCr = 0;

    // All five figures exactly zero.
    bool allZero() const;
};

// A group of shown rows of one account type.
struct TrialBalanceGroup {
    QString type;
    std::vector<TrialBalanceRow> rows;
};

// The trial balance of one period, worked out from the shop's accounts, the journal totals before the
// period and those of the period. Holds only what it was given; every figure is derived when asked.
class TrialBalance {
public:
    TrialBalance() = default;
    TrialBalance(std::vector<Account> accounts, LedgerTotals opening, LedgerTotals period);

    static TrialBalanceRow rowOf(const Account& account, const LedgerTotals& opening, const LedgerTotals& period);

    const std::vector<Account>& accounts() const { return m_accounts; }
    // Every account's row, by code in plain text order.
    std::vector<TrialBalanceRow> allRows() const;
    // The rows to show: without all-zero rows unless `showAll`; narrowed to rows whose name, code or
    // type holds `search` (case folded, not trimmed). An inactive account with nothing in it
    // (every figure within 0.01 of zero) is never shown.
    std::vector<TrialBalanceRow> rows(bool showAll, const QString& search) const;

    static double totalDr(const std::vector<TrialBalanceRow>& rows);
    static double totalCr(const std::vector<TrialBalanceRow>& rows);
    // Closing debits and credits differ by less than 0.01.
    static bool isBalanced(const std::vector<TrialBalanceRow>& rows);
    // The verdict on the whole book, whatever is shown, and its difference.
    bool bookIsBalanced() const;
    double bookDifference() const;
    // "Asset", "Liability", "Equity", "Income", "Expense" in that order, each with its rows; other
    // types and empty groups left out.
    static std::vector<TrialBalanceGroup> grouped(const std::vector<TrialBalanceRow>& rows);

private:
    std::vector<Account> m_accounts;
    LedgerTotals m_opening;
    LedgerTotals m_period;
};

// The totals of one sub-period of a periodic view, read over the accounts the statement holds
// (totals of other accounts are ignored).
struct TrialBalancePeriod {
    StatementRange range;
    LedgerTotals totals;

    double totalDr(const std::vector<Account>& accounts) const;
    double totalCr(const std::vector<Account>& accounts) const;
    // Accounts whose debit or credit total is above 0.
    int activeCount(const std::vector<Account>& accounts) const;
    // Per account type, in order of first appearance: (debits, credits) of the accounts with any.
    std::vector<std::pair<QString, std::pair<double, double>>> byType(const std::vector<Account>& accounts) const;
    bool isBalanced(const std::vector<Account>& accounts) const;
};
