#pragma once

#include "config/app_router.h"

class AppContext;
struct Customer;
struct TransactionRecordingExtra;

inline const Route<void, Customer> kAddCustomerRoute{QStringLiteral("/customers/add")};
inline const Route<Customer, Customer> kEditCustomerRoute{QStringLiteral("/customers/edit")};
inline const Route<Customer> kCustomerDetailRoute{QStringLiteral("/customers/detail")};
inline const Route<TransactionRecordingExtra, bool> kTransactionRecordingRoute{
    QStringLiteral("/transaction-recording")};

// "/customers" (the list), "/customers/add" and "/customers/edit" (the form; the edit is opened with
// the Customer, and without one it enrols a new customer) and "/customers/detail" (opened with the
// Customer; without one it is the list). The form closes with the saved Customer as its result.
// "/transaction-recording" (opened with a TransactionRecordingExtra; without one it is the home
// screen) closes with true once it stored a transaction and with false or nothing otherwise;
// "/dues" lists what the parties owe and are owed.
void registerCustomersRoutes(AppRouter& router, AppContext& context);
