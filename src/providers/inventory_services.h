#pragma once

class AppContext;
class ProductService;
class ServiceRegistry;
struct BooksSession;

// The catalogue and its stock, over the session's database and signed-in user.
class InventoryServices {
public:
    InventoryServices(ServiceRegistry& registry, AppContext& context) : m_registry(registry), m_context(context) {}

    ProductService& products();

private:
    BooksSession session();

    ServiceRegistry& m_registry;
    AppContext& m_context;

    ProductService* m_products = nullptr;
};
