#include "screens/accounting/accounting_routes.h"

#include "config/app_router.h"
#include "screens/accounting/balance_sheet_screen.h"
#include "screens/accounting/cashbook_screen.h"
#include "screens/accounting/chart_of_accounts_screen.h"
#include "screens/accounting/income_statement_screen.h"
#include "screens/accounting/journal_screen.h"
#include "screens/accounting/ledger_account_screen.h"
#include "screens/accounting/trial_balance_screen.h"

void registerAccountingRoutes(AppRouter& router, AppContext& context) {
    AppContext* ctx = &context;
    router.addRoute(
        QStringLiteral("/chart-of-accounts"),
        [ctx](const RouteRequest&) -> QWidget* { return new ChartOfAccountsScreen(*ctx); }, QStringLiteral("/"));
    router.addRoute(
        QStringLiteral("/journal"), [ctx](const RouteRequest&) -> QWidget* { return new JournalScreen(*ctx); },
        QStringLiteral("/"));
    router.addRoute(
        QStringLiteral("/trial-balance"),
        [ctx](const RouteRequest&) -> QWidget* { return new TrialBalanceScreen(*ctx); }, QStringLiteral("/"));
    router.addRoute(
        QStringLiteral("/balance-sheet"),
        [ctx](const RouteRequest&) -> QWidget* { return new BalanceSheetScreen(*ctx); }, QStringLiteral("/"));
    router.addRoute(
        QStringLiteral("/income-statement"),
        [ctx](const RouteRequest&) -> QWidget* { return new IncomeStatementScreen(*ctx); }, QStringLiteral("/"));
    router.addRoute(
        QStringLiteral("/cashbook"), [ctx](const RouteRequest&) -> QWidget* { return new CashbookScreen(*ctx); },
        QStringLiteral("/"));
    // The account to show, when one is given, travels as the route's argument.
    router.addRoute(
        kAccountLedgerRoute,
        [ctx](const RouteRequest&, const std::optional<Account>& account) -> QWidget* {
            return new LedgerAccountScreen(*ctx, account);
        },
        QStringLiteral("/"));
}
