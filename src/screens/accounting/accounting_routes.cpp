/*
 * Ties each accounting path to a factory that makes its screen. Six of the screens need only the
 * context and share one template; the ledger is registered separately because it also takes an
 * account.
 */
#include "screens/accounting/accounting_routes.h"

#include "config/app_router.h"
#include "screens/accounting/balance_sheet_screen.h"
#include "screens/accounting/cashbook_screen.h"
#include "screens/accounting/chart_of_accounts_screen.h"
#include "screens/accounting/income_statement_screen.h"
#include "screens/accounting/journal_screen.h"
#include "screens/accounting/ledger_account_screen.h"
#include "screens/accounting/trial_balance_screen.h"

namespace {

// A books screen on a route of its own, nested under the home screen.
template <class Screen>
void addBooksRoute(AppRouter& router, AppContext* ctx, const QString& path) {
    // The lambda holds a copy of the pointer, as it runs after this function has returned. Each
    // call makes a new screen without a parent, which the caller takes over.
    router.addRoute(
        path, [ctx](const RouteRequest&) -> QWidget* { return new Screen(*ctx); }, QStringLiteral("/"));
}

} // namespace

void registerAccountingRoutes(AppRouter& router, AppContext& context) {
    // The factories keep this pointer, so the context has to live as long as they can be called.
    AppContext* ctx = &context;
    addBooksRoute<ChartOfAccountsScreen>(router, ctx, QStringLiteral("/chart-of-accounts"));
    addBooksRoute<JournalScreen>(router, ctx, QStringLiteral("/journal"));
    addBooksRoute<TrialBalanceScreen>(router, ctx, QStringLiteral("/trial-balance"));
    addBooksRoute<BalanceSheetScreen>(router, ctx, QStringLiteral("/balance-sheet"));
    addBooksRoute<IncomeStatementScreen>(router, ctx, QStringLiteral("/income-statement"));
    addBooksRoute<CashbookScreen>(router, ctx, QStringLiteral("/cashbook"));
    // The account to show, when one is given, travels as the route's argument.
    router.addRoute(
        kAccountLedgerRoute,
        [ctx](const RouteRequest&, const std::optional<Account>& account) -> QWidget* {
            // Without an argument the optional is empty and is passed on as it is.
            return new LedgerAccountScreen(*ctx, account);
        },
        QStringLiteral("/"));
}
