#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

#include "models/account.h"
#include "services/statements/financial_year.h"

// What the chart of accounts works out from the loaded accounts and totals: balances by the normal
// side, the accounting equation, filtering, sorting, grouping and the pieces of the periodic views.
// Nothing here reads the database; every figure is derived again on each call.
namespace CoaFigures {

// The five account types in the order every list shows them.
const QStringList& types();
QColor typeColor(const QString& type);
QString typeIcon(const QString& type);
// The sub-type groups of a type in the order they are shown, "Other" last.
const QStringList& groupOrder(const QString& type);
// The sub-types the account dialog offers for a type (none for a type outside the five).
const QStringList& dialogSubTypes(const QString& type);
// "Debit" for assets and expenses, "Credit" for the rest of the five.
QString normalSideOf(const QString& type);

enum class StatusFilter { active, all, inactive, system };
enum class SortMode { code, name, balance, activity };

bool isLive(const Account& a);
bool passes(const Account& a, StatusFilter filter);
int countPassing(const std::vector<Account>& accounts, StatusFilter filter);

// Opening balance plus the as-of movement on the account's normal side ("Debit" exactly, any other
// text counts as credit-normal).
double balance(const Account& a, const LedgerTotals& asOf);
// Period debit plus period credit.
double turnover(const Account& a, const LedgerTotals& period);
std::pair<double, double> periodSides(const Account& a, const LedgerTotals& period);

// Over all loaded accounts, whatever the filters.
double typeTotal(const std::vector<Account>& accounts, const LedgerTotals& asOf, const QString& type);
double retainedPL(const std::vector<Account>& accounts, const LedgerTotals& asOf);
// Liabilities + equity + retained profit and loss.
double rightSide(const std::vector<Account>& accounts, const LedgerTotals& asOf);
bool isBalanced(const std::vector<Account>& accounts, const LedgerTotals& asOf);

// The short amount of the books screens, of the value's size (the sign is the caller's).
QString compact(double amount);
// "#,##,##0.00".
QString money(double amount);

struct Filter {
    QString type = QStringLiteral("All");
    StatusFilter status = StatusFilter::active;
    QString search;
    SortMode sort = SortMode::code;
};
std::vector<Account> filtered(const std::vector<Account>& accounts, const LedgerTotals& asOf,
                              const LedgerTotals& period, const Filter& filter);

struct SubTypeGroup {
    QString name;
    std::vector<Account> accounts;
};
struct TypeSection {
    QString type;
    std::vector<SubTypeGroup> groups;
    int count = 0;
    double balanceSum = 0;
};
// The filtered accounts under the five types (others are left out), known sub-types first in their
// order, then the rest as first seen; accounts keep the filtered order.
std::vector<TypeSection> grouped(const std::vector<Account>& filteredAccounts, const LedgerTotals& asOf);

// One piece of a periodic view: never changed once loaded.
struct Period {
    QString label;
    QDateTime from;
    QDateTime to;
    LedgerTotals totals;
    std::vector<Account> accounts;

    // The accounts (in list order) that have lines in the piece.
    std::vector<Account> activeAccounts() const;
    // Debit plus credit over the piece's accounts of that type.
    double totalActivityByType(const QString& type) const;
};

// The net change of a piece on the account's normal side (no opening balance).
double netChange(const Account& a, const LedgerTotals& totals);

} // namespace CoaFigures
