/*
 * Makes the customer master and the recording of payments on first use, both over the books'
 * session, so that they read the same database and user as the books.
 */
#include "providers/customer_services.h"

#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "providers/books_services.h"
#include "providers/inventory_services.h"
#include "providers/purchasing_services.h"
#include "providers/service_registry.h"
#include "services/common/books_session.h"
#include "services/customers/customer_service.h"
#include "services/customers/transaction_recording_service.h"

CustomerService& CustomerServices::customers() {
    return m_registry.lazy(m_customers,
                           [this] { return std::make_unique<CustomerService>(m_context.books().session()); });
}

TransactionRecordingService& CustomerServices::transactionRecording() {
    return m_registry.lazy(m_recording, [this] {
        // Asking for these services makes those not yet made. C++ leaves the order of the
        // arguments open, so none may count on another being made first.
        return std::make_unique<TransactionRecordingService>(
            m_context.books().session(), m_context.books().financial(), m_context.billing().invoices(),
            m_context.inventory().products(), m_context.purchasing().purchaseReturns(),
            m_context.billing().salesReturns());
    });
}
