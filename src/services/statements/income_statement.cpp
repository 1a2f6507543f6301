/*
 * Derives profit and loss figures by signing each account's journal totals and adding them by
 * account type and sub-type. Everything rests on net: sumOf adds it up for the totals, while shown
 * and bySubType use it to leave out near-zero accounts before listing or grouping. A total can
 * therefore include tiny amounts that no listed row shows. Nothing is cached, so each figure walks
 * the accounts again.
 */
#include "services/statements/income_statement.h"

#include <algorithm>
#include <cmath>

namespace {
const QString kIncome = QStringLiteral("Income");
const QString kExpense = QStringLiteral("Expense");
const QString kCogs = QStringLiteral("COGS");

// A missing and an empty sub-type share the key "Other", together with accounts that carry that
// very name.
QString subTypeKey(const Account& a) {
    return a.accountSubType && !a.accountSubType->isEmpty() ? *a.accountSubType : QStringLiteral("Other");
}

// The outer loop over `fixed` sets the order of the known groups; the second pass appends the rest
// as met. With "Operating Income", "Other Income", "Other" fixed, groups met as Other, Rent,
// Operating Income come out as Operating Income, Other, Rent. A name repeated in `fixed` would
// repeat its group.
std::vector<AccountGroup> ordered(std::vector<AccountGroup> groups, const QStringList& fixed) {
    std::vector<AccountGroup> out;
    for (const QString& name : fixed)
        for (const AccountGroup& g : groups)
            if (g.subType == name) out.push_back(g);
    for (const AccountGroup& g : groups)
        if (!fixed.contains(g.subType)) out.push_back(g);
    return out;
}
} // namespace

IncomeStatement::IncomeStatement(std::vector<Account> accounts, LedgerTotals totals)
    : m_accounts(std::move(accounts)), m_totals(std::move(totals)) {}

double IncomeStatement::net(const Account& account) const {
    const auto it = m_totals.find(account.accountId);
    if (it == m_totals.end()) return 0;
    // With debit 200 and credit 1000, an income account gives 800 and an expense account -800.
    const auto [dr, cr] = it->second;
    // Income stands on the credit side and expenses on the debit side whatever an account's own
    // normal side: a contra account (sales returns kept as a debit-normal income) lowers its section.
    if (account.accountType == kIncome) return cr - dr;
    if (account.accountType == kExpense) return dr - cr;
    return account.normalBalance == QStringLiteral("Credit") ? cr - dr : dr - cr;
}

double IncomeStatement::sumOf(const QString& type, const std::optional<QString>& subType, bool notSubType) const {
    double sum = 0;
    for (const Account& a : m_accounts) {
        if (a.accountType != type) continue;
        // A missing sub-type compares as an empty one. With `notSubType` false, accounts of
        // another sub-type are skipped; with true, those of the given one are.
        if (subType && ((a.accountSubType.value_or(QString()) == *subType) == notSubType)) continue;
        sum += net(a);
    }
    return sum;
}

double IncomeStatement::totalRevenue() const { return sumOf(kIncome, std::nullopt, false); }
double IncomeStatement::cogs() const { return sumOf(kExpense, kCogs, false); }
double IncomeStatement::totalExpenses() const { return sumOf(kExpense, std::nullopt, false); }

double IncomeStatement::netMarginPct() const {
    const double revenue = totalRevenue();
    // The guard prevents a division by zero and also gives 0 for negative revenue. Revenue 1000
    // with expenses 750 gives 25.
    return revenue > 0 ? (revenue - totalExpenses()) / revenue * 100 : 0;
}

double IncomeStatement::grossMarginPct() const {
    const double revenue = totalRevenue();
    return revenue > 0 ? (revenue - cogs()) / revenue * 100 : 0;
}

std::vector<Account> IncomeStatement::shown(const QString& type, const std::optional<QString>& subType) const {
    std::vector<std::pair<double, Account>> kept;
    for (const Account& a : m_accounts) {
        if (a.accountType != type) continue;
        if (subType && a.accountSubType.value_or(QString()) != *subType) continue;
        const double size = std::fabs(net(a));
        // The size ignores the sign, so a section's negative account is listed as well. It is kept
        // beside the account so that sorting needs no further lookup.
        if (size > 0.01) kept.emplace_back(size, a);
    }
    // A stable sort leaves accounts of equal size in their original order.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    std::vector<Account> out;
    for (auto& k : kept) out.push_back(std::move(k.second));
    return out;
}

std::vector<Account> IncomeStatement::incomeAccounts() const { return shown(kIncome, std::nullopt); }

std::vector<Account> IncomeStatement::expenseAccounts(const std::optional<QString>& subType) const {
    return shown(kExpense, subType);
}

std::vector<std::pair<QString, double>> IncomeStatement::bySubType(const QString& type) const {
    std::vector<std::pair<QString, double>> out;
    for (const Account& a : m_accounts) {
        if (a.accountType != type) continue;
        const double n = net(a);
        if (std::fabs(n) < 0.01) continue;
        const QString key = subTypeKey(a);
        // A linear search over a vector keeps the sub-types in the order they are first met, which
        // a sorted map would lose.
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == key; });
        // The insertion may reallocate the vector, so `it` must take the returned iterator before
        // the net is added.
        if (it == out.end()) it = out.insert(out.end(), {key, 0.0});
        it->second += n;
    }
    return out;
}

std::vector<AccountGroup> IncomeStatement::revenueGroups(const std::vector<Account>& rows) {
    return ordered(BalanceSheet::bySubType(rows),
                   {QStringLiteral("Operating Income"), QStringLiteral("Other Income"), QStringLiteral("Other")});
}

std::vector<AccountGroup> IncomeStatement::expenseGroups(const std::vector<Account>& rows, bool cogsShown) {
    std::vector<Account> kept;
    for (const Account& a : rows)
        if (!cogsShown || a.accountSubType.value_or(QString()) != kCogs) kept.push_back(a);
    QStringList fixed{QStringLiteral("Staff Cost"), QStringLiteral("Operating Expense"), QStringLiteral("Other")};
    // Without a section of its own, COGS leads the expense groups. Its rows can still exist then,
    // for instance when the COGS total is negative.
    if (!cogsShown) fixed.prepend(kCogs);
    return ordered(BalanceSheet::bySubType(kept), fixed);
}
