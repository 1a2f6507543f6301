#pragma once

class AppContext;
class CustomerService;
class ServiceRegistry;

// Customers: the customer master over the session's database and signed-in user.
class CustomerServices {
public:
    CustomerServices(ServiceRegistry& registry, AppContext& context) : m_registry(registry), m_context(context) {}

    CustomerService& customers();

private:
    ServiceRegistry& m_registry;
    AppContext& m_context;

    CustomerService* m_customers = nullptr;
};
