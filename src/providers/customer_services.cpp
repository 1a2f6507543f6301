#include "providers/customer_services.h"

#include "providers/app_context.h"
#include "providers/books_services.h"
#include "providers/service_registry.h"
#include "services/books/books_session.h"
#include "services/customers/customer_service.h"

CustomerService& CustomerServices::customers() {
    return m_registry.lazy(m_customers,
                           [this] { return std::make_unique<CustomerService>(m_context.books().session()); });
}
