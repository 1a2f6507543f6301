/*
 * Works out a trial balance from the accounts and two sets of ledger totals, those before the
 * period and those within it. `rowOf` makes one account's figures, `allRows` builds and sorts them
 * for the whole chart, and `rows` narrows that list for display. Totals, the balance check and the
 * grouping take whichever rows they are handed, while the two book figures go back to `allRows`.
 * Nothing is cached, so each call computes the rows again. A sub-period is summed directly from
 * its totals, without opening balances.
 */
#include "services/statements/trial_balance.h"

#include <algorithm>
#include <cmath>

#include "services/statements/statement_format.h"

namespace {
// An account with no entry in the map counts as zero on both sides, so callers need not check for
// it.
std::pair<double, double> totalsOf(const LedgerTotals& totals, const QString& accountId) {
    const auto it = totals.find(accountId);
    return it == totals.end() ? std::pair<double, double>{0, 0} : it->second;
}

bool nearZero(const TrialBalanceRow& r) {
    // Unlike `allZero`, this tolerates leftovers up to 0.01 in either direction, so small rounding
    // remains do not keep an inactive account in view.
    for (double x : {r.opening, r.periodDr, r.periodCr, r.closingDr, r.closingCr})
        if (std::fabs(x) > 0.01) return false;
    return true;
}
} // namespace

bool TrialBalanceRow::allZero() const {
    return opening == 0 && periodDr == 0 && periodCr == 0 && closingDr == 0 && closingCr == 0;
}

TrialBalance::TrialBalance(std::vector<Account> accounts, LedgerTotals opening, LedgerTotals period)
    : m_accounts(std::move(accounts)), m_opening(std::move(opening)), m_period(std::move(period)) {}

TrialBalanceRow TrialBalance::rowOf(const Account& account, const LedgerTotals& opening, const LedgerTotals& period) {
    const auto [oDr, oCr] = totalsOf(opening, account.accountId);
    const auto [pDr, pCr] = totalsOf(period, account.accountId);
    // Any value other than exactly "Debit" is treated as credit-normal.
    const bool debitNormal = account.normalBalance == QStringLiteral("Debit");
    TrialBalanceRow r;
    r.accountId = account.accountId;
    r.code = account.accountCode;
    r.name = account.accountName;
    r.type = account.accountType;
    r.isActive = account.isActive;
    r.opening = account.openingBalance + (debitNormal ? oDr - oCr : oCr - oDr);
    r.periodDr = pDr;
    r.periodCr = pCr;
    // For a debit-normal account with an opening of 130, debits of 10 and credits of 200, `c` is
    // -60: it lies on the other side, so closingCr becomes 60 and closingDr 0.
    const double c = debitNormal ? r.opening + pDr - pCr : r.opening + pCr - pDr;
    // The closing balance stands on the side where it actually lies.
    double& normalSide = debitNormal ? r.closingDr : r.closingCr;
    double& otherSide = debitNormal ? r.closingCr : r.closingDr;
    normalSide = c > 0 ? c : 0;
    otherSide = c < 0 ? -c : 0;
    return r;
}

std::vector<TrialBalanceRow> TrialBalance::allRows() const {
    std::vector<TrialBalanceRow> rows;
    rows.reserve(m_accounts.size());
    for (const Account& a : m_accounts) rows.push_back(rowOf(a, m_opening, m_period));
    // Accounts with equal codes keep the order in which they were given.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TrialBalanceRow& a, const TrialBalanceRow& b) { return a.code < b.code; });
    return rows;
}

std::vector<TrialBalanceRow> TrialBalance::rows(bool showAll, const QString& search) const {
    const QString q = search.toLower();
    std::vector<TrialBalanceRow> out;
    for (TrialBalanceRow& r : allRows()) {
        // Tested before `showAll`, so that switch cannot bring back an empty inactive account.
        if (!r.isActive && nearZero(r)) continue;
        if (!showAll && r.allZero()) continue;
        if (!q.isEmpty() && !r.name.toLower().contains(q) && !r.code.toLower().contains(q) &&
            !r.type.toLower().contains(q))
            continue;
        out.push_back(std::move(r));
    }
    return out;
}

double TrialBalance::totalDr(const std::vector<TrialBalanceRow>& rows) {
    double sum = 0;
    for (const TrialBalanceRow& r : rows) sum += r.closingDr;
    return sum;
}

double TrialBalance::totalCr(const std::vector<TrialBalanceRow>& rows) {
    double sum = 0;
    for (const TrialBalanceRow& r : rows) sum += r.closingCr;
    return sum;
}

bool TrialBalance::isBalanced(const std::vector<TrialBalanceRow>& rows) {
    // The verdict covers only the rows passed in; a searched list can leave out one side of an
    // entry and so differ even when the book agrees.
    return StatementFormat::withinPaisa(totalDr(rows) - totalCr(rows));
}

bool TrialBalance::bookIsBalanced() const { return isBalanced(allRows()); }

double TrialBalance::bookDifference() const {
    const auto rows = allRows();
    return std::fabs(totalDr(rows) - totalCr(rows));
}

std::vector<TrialBalanceGroup> TrialBalance::grouped(const std::vector<TrialBalanceRow>& rows) {
    std::vector<TrialBalanceGroup> groups;
    for (const char* type : {"Asset", "Liability", "Equity", "Income", "Expense"}) {
        TrialBalanceGroup g{QString::fromLatin1(type), {}};
        // Rows keep their incoming order within a group, so a list sorted by code stays sorted
        // there.
        for (const TrialBalanceRow& r : rows)
            if (r.type == g.type) g.rows.push_back(r);
        if (!g.rows.empty()) groups.push_back(std::move(g));
    }
    return groups;
}

double TrialBalancePeriod::totalDr(const std::vector<Account>& accounts) const {
    double sum = 0;
    for (const Account& a : accounts) sum += totalsOf(totals, a.accountId).first;
    return sum;
}

double TrialBalancePeriod::totalCr(const std::vector<Account>& accounts) const {
    double sum = 0;
    for (const Account& a : accounts) sum += totalsOf(totals, a.accountId).second;
    return sum;
}

int TrialBalancePeriod::activeCount(const std::vector<Account>& accounts) const {
    int n = 0;
    for (const Account& a : accounts) {
        const auto [dr, cr] = totalsOf(totals, a.accountId);
        if (dr > 0 || cr > 0) ++n;
    }
    return n;
}

std::vector<std::pair<QString, std::pair<double, double>>>
TrialBalancePeriod::byType(const std::vector<Account>& accounts) const {
    std::vector<std::pair<QString, std::pair<double, double>>> out;
    for (const Account& a : accounts) {
        const auto [dr, cr] = totalsOf(totals, a.accountId);
        if (dr == 0 && cr == 0) continue;
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == a.accountType; });
        // `insert` returns the place of the new element, which is needed because growing the
        // vector may invalidate the old iterator.
        if (it == out.end()) it = out.insert(out.end(), {a.accountType, {0, 0}});
        it->second.first += dr;
        it->second.second += cr;
    }
    return out;
}

bool TrialBalancePeriod::isBalanced(const std::vector<Account>& accounts) const {
    return StatementFormat::withinPaisa(totalDr(accounts) - totalCr(accounts));
}
