/*
 * Turns a list of accounts and a map of debit and credit totals into the figures of a balance
 * sheet. One account's signed balance is the base; sums by account type, the retained profit and
 * the check of both sides are worked out from it on each call, so nothing needs refreshing. The
 * section list and the grouping by sub-type work on copies of the accounts. The snapshot dates
 * depend on no sheet and only say for which days sheets are wanted.
 */
#include "services/statements/balance_sheet.h"

#include <algorithm>
#include <cmath>

#include "services/statements/statement_format.h"

BalanceSheet::BalanceSheet(std::vector<Account> accounts, LedgerTotals totals)
    : m_accounts(std::move(accounts)), m_totals(std::move(totals)) {}

// An account without totals keeps its opening balance. With opening 100, debits 50 and credits 30,
// a "Debit" account stands at 120 and any other at 80.
double BalanceSheet::balanceOf(const Account& account, const LedgerTotals& totals) {
    const auto it = totals.find(account.accountId);
    const double dr = it == totals.end() ? 0 : it->second.first;
    const double cr = it == totals.end() ? 0 : it->second.second;
    return account.normalBalance == QStringLiteral("Debit") ? account.openingBalance + dr - cr
                                                             : account.openingBalance + cr - dr;
}

double BalanceSheet::totalOf(const QString& type) const {
    double sum = 0;
    for (const Account& a : m_accounts)
        if (a.accountType == type) sum += balance(a);
    return sum;
}

// Income of 500 and expenses of 300 give 200, which totalEquity adds to the equity accounts so
// that the two sides can meet.
double BalanceSheet::retainedPL() const { return totalOf(QStringLiteral("Income")) - totalOf(QStringLiteral("Expense")); }

double BalanceSheet::difference() const { return std::fabs(totalAssets() - totalLE()); }

bool BalanceSheet::isBalanced() const { return StatementFormat::withinPaisa(difference()); }

std::vector<Account> BalanceSheet::sectionAccounts(const QString& type) const {
    std::vector<std::pair<double, Account>> kept;
    for (const Account& a : m_accounts) {
        // Size ignores the sign, so an account at -500 is kept and comes before one at 200.
        const double size = std::fabs(balance(a));
        if (a.accountType == type && size > 0.01) kept.emplace_back(size, a);
    }
    // Stable, so accounts of equal size stay in the order given.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    std::vector<Account> out;
    out.reserve(kept.size());
    for (auto& k : kept) out.push_back(std::move(k.second));
    return out;
}

std::vector<AccountGroup> BalanceSheet::bySubType(const std::vector<Account>& accounts) {
    std::vector<AccountGroup> groups;
    for (const Account& a : accounts) {
        const QString key =
            a.accountSubType && !a.accountSubType->isEmpty() ? *a.accountSubType : QStringLiteral("Other");
        auto it = std::find_if(groups.begin(), groups.end(), [&](const AccountGroup& g) { return g.subType == key; });
        // Adding a group may move the others in memory, so the iterator is taken afresh from
        // insert.
        if (it == groups.end()) it = groups.insert(groups.end(), AccountGroup{key, {}});
        it->accounts.push_back(a);
    }
    return groups;
}

std::vector<std::pair<QString, QDateTime>> BalanceSheet::snapshotDates(SubPeriodMode mode, const QDateTime& from,
                                                                      const QDateTime& to) {
    using namespace FinancialYear;
    std::vector<std::pair<QString, QDateTime>> out;
    const auto dated = [&](const QDate& last) { return std::min(startOfDay(last), to); };
    if (mode == SubPeriodMode::Monthly) {
        // Starting from the 1st keeps addMonths from shifting the day in short months, and the
        // month `to` falls in is still included.
        for (QDate m(from.date().year(), from.date().month(), 1); startOfDay(m) <= to; m = m.addMonths(1))
            out.emplace_back(monthYear(m), dated(QDate(m.year(), m.month(), m.daysInMonth())));
        return out;
    }
    for (int fy = fyYear(from.date()); fy <= fyYear(to.date()); ++fy) {
        if (mode == SubPeriodMode::FinancialYear) {
            const QDate end(fy + 1, 3, 31);
            if (startOfDay(end) >= startOfDay(from.date())) out.emplace_back(dashLabel(fy), dated(end));
            continue;
        }
        for (int q = 1; q <= 4; ++q) {
            const auto [first, last] = quarterBounds(fy, q);
            // Quarters lying wholly outside the range are dropped; one that overlaps it in part is
            // kept.
            if (last < from.date() || startOfDay(first) > to) continue;
            out.emplace_back(QStringLiteral("Q%1 FY%2-%3").arg(q).arg(yr(fy), yr(fy + 1)), dated(last));
        }
    }
    return out;
}
