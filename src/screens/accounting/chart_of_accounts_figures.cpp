/*
 * Derives balances, totals, filtered lists and display groups from the accounts and ledger totals
 * the caller passes in, and keeps nothing between calls but fixed lists of names. Ledger totals
 * map an account id to a debit and credit pair. The as-of set feeds balances and the accounting
 * equation, the period set feeds turnover. A list goes through filtered() first, which selects and
 * sorts, then through grouped(), which splits it without sorting again. The equation needs the
 * full account list, since a filtered one would give partial sums.
 */
#include "screens/accounting/chart_of_accounts_figures.h"
#include "screens/accounting/account_types.h"

#include <algorithm>
#include <cmath>

#include "services/statements/statement_format.h"
#include "widgets/theme_tones.h"

namespace CoaFigures {

namespace {

// An account without an entry counts as zero on both sides, so callers need no test for accounts
// that had no movement.
std::pair<double, double> sides(const QString& accountId, const LedgerTotals& totals) {
    const auto it = totals.find(accountId);
    return it == totals.end() ? std::pair<double, double>{0, 0} : it->second;
}

// The spelling must match what normalSideOf() returns, because a mismatch would flip the sign of
// the account's movement.
bool debitNormal(const Account& a) { return a.normalBalance == QLatin1String("Debit"); }

} // namespace

const QStringList& types() { return AccountTypes::order(); }

// The values are matched to types by position, as in typeIcon(), so both lists must keep the same
// sequence.
QColor typeColor(const QString& type) {
    return AccountTypes::pick<QColor>(
        type, {tone::primary, tone::danger, tone::purple, tone::successDeep, tone::warning}, tone::inkSoft);
}

QString typeIcon(const QString& type) {
    return AccountTypes::pick<QString>(
        type,
        {QStringLiteral("🏛"), QStringLiteral("↘"), QStringLiteral("◔"), QStringLiteral("↗"), QStringLiteral("🧾")},
        QStringLiteral("🏦"));
}

const QStringList& groupOrder(const QString& type) {
    // Static lists are built on the first call and live until the program ends, so the returned
    // reference stays valid for callers.
    static const QStringList asset{QStringLiteral("Current Asset"), QStringLiteral("Fixed Asset"),
                                   QStringLiteral("Other Asset"), QStringLiteral("Other")};
    static const QStringList liability{QStringLiteral("Current Liability"), QStringLiteral("Long-term Liability"),
                                       QStringLiteral("Other Liability"), QStringLiteral("Other")};
    static const QStringList income{QStringLiteral("Operating Income"), QStringLiteral("Other Income"),
                                    QStringLiteral("Other")};
    static const QStringList expense{QStringLiteral("COGS"), QStringLiteral("Staff Cost"),
                                     QStringLiteral("Operating Expense"), QStringLiteral("Other")};
    // Equity has no list of its own and gets this one, so grouped() places its named sub-types in
    // the order they are first seen.
    static const QStringList other{QStringLiteral("Other")};
    if (type == QLatin1String("Asset")) return asset;
    if (type == QLatin1String("Liability")) return liability;
    if (type == QLatin1String("Income")) return income;
    if (type == QLatin1String("Expense")) return expense;
    return other;
}

// Differs from groupOrder() in leaving out "Other", which is a display group for accounts without
// a sub-type, and in naming sub-types for equity.
const QStringList& dialogSubTypes(const QString& type) {
    static const QStringList asset{QStringLiteral("Current Asset"), QStringLiteral("Fixed Asset"),
                                   QStringLiteral("Other Asset")};
    static const QStringList liability{QStringLiteral("Current Liability"), QStringLiteral("Long-term Liability"),
                                       QStringLiteral("Other Liability")};
    static const QStringList equity{QStringLiteral("Capital"), QStringLiteral("Retained Earnings")};
    static const QStringList income{QStringLiteral("Operating Income"), QStringLiteral("Other Income")};
    static const QStringList expense{QStringLiteral("COGS"), QStringLiteral("Staff Cost"),
                                     QStringLiteral("Operating Expense")};
    static const QStringList none;
    if (type == QLatin1String("Asset")) return asset;
    if (type == QLatin1String("Liability")) return liability;
    if (type == QLatin1String("Equity")) return equity;
    if (type == QLatin1String("Income")) return income;
    if (type == QLatin1String("Expense")) return expense;
    return none;
}

QString normalSideOf(const QString& type) {
    return type == QLatin1String("Asset") || type == QLatin1String("Expense") ? QStringLiteral("Debit")
                                                                                : QStringLiteral("Credit");
}

// Both flags matter: a deleted account is not live even while isActive is still set.
bool isLive(const Account& a) { return a.isActive && !a.isDeleted; }

bool passes(const Account& a, StatusFilter filter) {
    // Active and inactive are exact opposites, so deleted accounts fall under inactive. The system
    // case looks at isSystem alone and lets accounts through whether live or not.
    switch (filter) {
    case StatusFilter::active: return isLive(a);
    case StatusFilter::all: return true;
    case StatusFilter::inactive: return !isLive(a);
    case StatusFilter::system: return a.isSystem;
    }
    return true;
}

int countPassing(const std::vector<Account>& accounts, StatusFilter filter) {
    return int(std::count_if(accounts.begin(), accounts.end(), [&](const Account& a) { return passes(a, filter); }));
}

double balance(const Account& a, const LedgerTotals& asOf) {
    const auto [dr, cr] = sides(a.accountId, asOf);
    // With an opening balance of 1000, debits of 500 and credits of 200, a debit-normal account
    // ends at 1300 and a credit-normal one at 700. A negative result means the balance lies on the
    // opposite side.
    return debitNormal(a) ? a.openingBalance + dr - cr : a.openingBalance + cr - dr;
}

std::pair<double, double> periodSides(const Account& a, const LedgerTotals& period) {
    return sides(a.accountId, period);
}

double turnover(const Account& a, const LedgerTotals& period) {
    const auto [dr, cr] = sides(a.accountId, period);
    return dr + cr;
}

// Compares the type text exactly and returns zero when no account has it.
double typeTotal(const std::vector<Account>& accounts, const LedgerTotals& asOf, const QString& type) {
    double sum = 0;
    for (const Account& a : accounts)
        if (a.accountType == type) sum += balance(a, asOf);
    return sum;
}

// Profit is positive and a loss negative: income of 300 against expenses of 200 gives 100, which
// rightSide() then adds to equity.
double retainedPL(const std::vector<Account>& accounts, const LedgerTotals& asOf) {
    return typeTotal(accounts, asOf, QStringLiteral("Income")) - typeTotal(accounts, asOf, QStringLiteral("Expense"));
}

double rightSide(const std::vector<Account>& accounts, const LedgerTotals& asOf) {
    return typeTotal(accounts, asOf, QStringLiteral("Liability")) + typeTotal(accounts, asOf, QStringLiteral("Equity")) +
           retainedPL(accounts, asOf);
}

// Assets of 1500 balance against liabilities of 400, equity of 1000 and a profit of 100. Without
// the profit term the books would look unbalanced until income and expenses were closed into
// equity.
bool isBalanced(const std::vector<Account>& accounts, const LedgerTotals& asOf) {
    // A difference of exactly one paisa comes out a hair below 0.01 in binary; it is still a paisa.
    return StatementFormat::withinPaisa(typeTotal(accounts, asOf, QStringLiteral("Asset")) - rightSide(accounts, asOf));
}

QString compact(double amount) { return StatementFormat::compactAmount(amount, StatementFormat::CompactSign::Drop); }

QString money(double amount) { return StatementFormat::amount(amount); }

std::vector<Account> filtered(const std::vector<Account>& accounts, const LedgerTotals& asOf,
                              const LedgerTotals& period, const Filter& filter) {
    std::vector<Account> out;
    // Trimmed and lowered once before the loop; a search of blanks only becomes empty and matches
    // every account.
    const QString needle = filter.search.trimmed().toLower();
    for (const Account& a : accounts) {
        // "All" is a marker that switches the type test off, not an account type.
        if (filter.type != QLatin1String("All") && a.accountType != filter.type) continue;
        if (!passes(a, filter.status)) continue;
        // One match in the name, code or sub-type is enough. The sub-type is optional and is
        // tested for presence before it is read.
        if (!needle.isEmpty() && !a.accountName.toLower().contains(needle) &&
            !a.accountCode.toLower().contains(needle) &&
            !(a.accountSubType && a.accountSubType->toLower().contains(needle)))
            continue;
        out.push_back(a);
    }
    // Each sort is stable, so accounts with equal keys stay in the order they were loaded and rows
    // don't jump between refreshes.
    switch (filter.sort) {
    case SortMode::code:
        // Codes compare as text, not as numbers, so "1000" comes before "200".
        std::stable_sort(out.begin(), out.end(),
                         [](const Account& x, const Account& y) { return x.accountCode < y.accountCode; });
        break;
    case SortMode::name:
        std::stable_sort(out.begin(), out.end(),
                         [](const Account& x, const Account& y) { return x.accountName < y.accountName; });
        break;
    case SortMode::balance:
        // Largest size first whatever the sign, so a balance of -900 comes before one of 500.
        std::stable_sort(out.begin(), out.end(), [&](const Account& x, const Account& y) {
            return std::fabs(balance(x, asOf)) > std::fabs(balance(y, asOf));
        });
        break;
    case SortMode::activity:
        std::stable_sort(out.begin(), out.end(), [&](const Account& x, const Account& y) {
            return turnover(x, period) > turnover(y, period);
        });
        break;
    }
    return out;
}

std::vector<TypeSection> grouped(const std::vector<Account>& filteredAccounts, const LedgerTotals& asOf) {
    std::vector<TypeSection> out;
    for (const QString& type : types()) {
        TypeSection section;
        section.type = type;
        // Collects the groups in the order they first appear; they are put into display order once
        // all accounts of the type are in.
        std::vector<SubTypeGroup> seen;
        for (const Account& a : filteredAccounts) {
            if (a.accountType != type) continue;
            ++section.count;
            section.balanceSum += balance(a, asOf);
            // A missing and an empty sub-type share the "Other" group with accounts that carry
            // that name themselves.
            const QString sub = a.accountSubType && !a.accountSubType->isEmpty() ? *a.accountSubType
                                                                                : QStringLiteral("Other");
            auto it = std::find_if(seen.begin(), seen.end(), [&](const SubTypeGroup& g) { return g.name == sub; });
            if (it == seen.end()) {
                seen.push_back({sub, {}});
                // Taken afresh because push_back may move the vector's storage and leave the old
                // iterator dangling.
                it = seen.end() - 1;
            }
            it->accounts.push_back(a);
        }
        if (section.count == 0) continue;
        const QStringList& order = groupOrder(type);
        // The outer loop runs over the known names, so their order decides and not the order of
        // the accounts. Known names without accounts add no empty group.
        for (const QString& known : order)
            for (const SubTypeGroup& g : seen)
                if (g.name == known) section.groups.push_back(g);
        // Picks up the names the first pass could not match, so no account counted in the section
        // is lost from its groups.
        for (const SubTypeGroup& g : seen)
            if (!order.contains(g.name)) section.groups.push_back(g);
        out.push_back(std::move(section));
    }
    return out;
}

std::vector<Account> Period::activeAccounts() const {
    std::vector<Account> out;
    // Tests for an entry, not for an amount, so an account whose entry holds two zeros is still
    // included.
    for (const Account& a : accounts)
        if (totals.count(a.accountId)) out.push_back(a);
    return out;
}

double Period::totalActivityByType(const QString& type) const {
    double sum = 0;
    for (const Account& a : accounts)
        if (a.accountType == type) {
            const auto it = totals.find(a.accountId);
            if (it != totals.end()) sum += it->second.first + it->second.second;
        }
    return sum;
}

// Equals balance() less the opening balance: debits of 500 and credits of 200 give 300 on a
// debit-normal account and -300 on a credit-normal one.
double netChange(const Account& a, const LedgerTotals& totals) {
    const auto [dr, cr] = sides(a.accountId, totals);
    return debitNormal(a) ? dr - cr : cr - dr;
}

} // namespace CoaFigures
