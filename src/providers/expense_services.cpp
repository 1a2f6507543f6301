/*
 * Makes the expense service on first request, from the books' session and journal bridge, and
 * hands out that same one afterwards.
 */
#include "providers/expense_services.h"

#include "providers/app_context.h"
#include "providers/books_services.h"
#include "providers/service_registry.h"
#include "services/common/books_session.h"
#include "services/expenses/expenses_service.h"

ExpensesService& ExpenseServices::service() {
    return m_registry.lazy(m_service, [this] {
        return std::make_unique<ExpensesService>(m_context.books().session(), m_context.books().journalBridge());
    });
}
