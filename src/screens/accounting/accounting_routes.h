#pragma once

#include "config/app_router.h"

class AppContext;
struct Account;

inline const Route<Account> kAccountLedgerRoute{QStringLiteral("/account-ledger")};

// "/chart-of-accounts", "/journal", "/trial-balance", "/balance-sheet", "/income-statement", "/cashbook" and "/account-ledger" (with an optional
// `Account`): the books screens on routes of their own, nested under the home screen "/" (which also
// hosts them as its pages).
void registerAccountingRoutes(AppRouter& router, AppContext& context);
