#pragma once

#include <QDateTime>
#include <QString>
#include <utility>
#include <vector>

#include "models/account.h"
#include "services/statements/financial_year.h"

// Accounts of one sub-type, in the order they were given.
struct AccountGroup {
    QString subType;
    std::vector<Account> accounts;
};

// The balance sheet as of one day, worked out from the shop's accounts and the journal totals from
// 1 January 2000 to the end of that day. Every figure is derived when asked.
class BalanceSheet {
public:
    BalanceSheet() = default;
    BalanceSheet(std::vector<Account> accounts, LedgerTotals totals);

    // Opening balance plus the movements on the account's normal side ("Debit" exactly, else credit).
    static double balanceOf(const Account& account, const LedgerTotals& totals);
    double balance(const Account& account) const { return balanceOf(account, m_totals); }

    const std::vector<Account>& accounts() const { return m_accounts; }
    double totalAssets() const { return totalOf(QStringLiteral("Asset")); }
    double totalLiabilities() const { return totalOf(QStringLiteral("Liability")); }
    double totalEquityAccounts() const { return totalOf(QStringLiteral("Equity")); }
    // Income less expenses, cumulative: a profit is positive.
    double retainedPL() const;
    double totalEquity() const { return totalEquityAccounts() + retainedPL(); }
    double totalLE() const { return totalLiabilities() + totalEquity(); }
    double difference() const;
    // Assets and liabilities plus equity differ by less than 0.01.
    bool isBalanced() const;

    // The accounts of one type whose balance lies more than 0.01 from zero, largest size first.
    std::vector<Account> sectionAccounts(const QString& type) const;
    // The accounts by sub-type ("Other" for none or empty), groups in order of first appearance.
    static std::vector<AccountGroup> bySubType(const std::vector<Account>& accounts);

    // The dates of a periodic view over `from`..`to`: the end of each month, financial quarter or
    // financial year (at 00:00), or `to` where that is earlier; labels "Apr 2025", "Q3 FY25-26",
    // "FY 25–26". Each snapshot reads its totals to the end of its date's day.
    static std::vector<std::pair<QString, QDateTime>> snapshotDates(SubPeriodMode mode, const QDateTime& from,
                                                                    const QDateTime& to);

private:
    double totalOf(const QString& type) const;

    std::vector<Account> m_accounts;
    LedgerTotals m_totals;
};

// The balance sheet at one date of a periodic view.
struct BalanceSheetSnapshot {
    QString label;
    QDateTime date;
    BalanceSheet sheet;
};
