#pragma once

class AppContext;
class ExpensesService;
class ServiceRegistry;

// Expenses: the one expense service, over the session's database and signed-in user, posting
// through the books' journal bridge.
class ExpenseServices {
public:
    ExpenseServices(ServiceRegistry& registry, AppContext& context) : m_registry(registry), m_context(context) {}

    ExpensesService& service();

private:
    ServiceRegistry& m_registry;
    AppContext& m_context;

    ExpensesService* m_service = nullptr;
};
