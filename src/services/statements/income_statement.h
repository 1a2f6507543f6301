#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "models/account.h"
#include "services/statements/balance_sheet.h"
#include "services/statements/financial_year.h"

// The profit and loss of one period, worked out from the shop's accounts and the journal totals of
// the period. Only "Income" and "Expense" accounts take part; every figure is derived when asked.
class IncomeStatement {
public:
    IncomeStatement() = default;
    IncomeStatement(std::vector<Account> accounts, LedgerTotals totals);

    // The period's movement on its section's side, signed: credit for income, debit for expenses
    // (another account on its normal side, "Credit" exactly, else debit). A Round Off with a debit
    // balance is a negative income.
    double net(const Account& account) const;

    const std::vector<Account>& accounts() const { return m_accounts; }
    double totalRevenue() const;
    // Expense accounts whose sub-type is exactly "COGS".
    double cogs() const;
    // Every expense account, the cost of goods included.
    double totalExpenses() const;
    double totalOpex() const { return totalExpenses() - cogs(); }
    double grossProfit() const { return totalRevenue() - cogs(); }
    double netProfit() const { return totalRevenue() - totalExpenses(); }
    // Percentages of revenue; 0 without revenue above 0.
    double netMarginPct() const;
    double grossMarginPct() const;
    // The cost-of-goods section is shown when the cost of goods is above 0.01.
    bool showsCogs() const { return cogs() > 0.01; }

    // Income accounts whose net lies more than 0.01 from zero, largest size first.
    std::vector<Account> incomeAccounts() const;
    // The same for expense accounts, of one sub-type when given.
    std::vector<Account> expenseAccounts(const std::optional<QString>& subType = std::nullopt) const;
    // Per sub-type ("Other" for none), in account order: the signed nets of the accounts whose net
    // is at least 0.01 in size.
    std::vector<std::pair<QString, double>> incomeBySubType() const { return bySubType(QStringLiteral("Income")); }
    std::vector<std::pair<QString, double>> expenseBySubType() const { return bySubType(QStringLiteral("Expense")); }

    // The shown rows of a section grouped by sub-type: the known sub-types first in their fixed order,
    // then the others as met. `cogsShown` leaves the "COGS" rows out of the expense groups.
    static std::vector<AccountGroup> revenueGroups(const std::vector<Account>& rows);
    static std::vector<AccountGroup> expenseGroups(const std::vector<Account>& rows, bool cogsShown);

private:
    double sumOf(const QString& type, const std::optional<QString>& subType, bool notSubType) const;
    std::vector<Account> shown(const QString& type, const std::optional<QString>& subType) const;
    std::vector<std::pair<QString, double>> bySubType(const QString& type) const;

    std::vector<Account> m_accounts;
    LedgerTotals m_totals;
};

// One sub-period of a periodic view.
struct IncomeStatementPeriod {
    StatementRange range;
    IncomeStatement statement;
};
