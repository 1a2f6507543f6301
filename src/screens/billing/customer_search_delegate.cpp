/*
 * Fills a search page with customers and lets it close with one of them. rebuild gives showFound
 * the read to run, the m_results list to fill, and what to show on a failure or an empty result;
 * rowData then answers the row painter from m_results by index. The second way to a result goes
 * through registerNewCustomer, which opens the customer form and finishes the page with what was
 * saved there.
 */
#include "screens/billing/customer_search_delegate.h"

#include <QPointer>

#include "config/app_router.h"
#include "providers/invoice_creation_state.h"
#include "screens/billing/customer_lookup.h"
#include "widgets/theme_tones.h"

namespace billing {

CustomerSearchDelegate::CustomerSearchDelegate(std::shared_ptr<CustomerLookup> customers, QWidget* parent)
    : RecordSearchPage(QStringLiteral("Search Customers"), parent), m_customers(std::move(customers)) {
    setObjectName(QStringLiteral("BillingCustomerSearch"));
    setMessageButton(QStringLiteral("Register New Customer"), [this] { registerNewCustomer(); });
    // Comes last, when m_customers is set and the virtual rebuild and rowData already resolve to
    // this class; during the base constructor they would not.
    start();
}

QString CustomerSearchDelegate::contactLine(const Customer& customer) {
    // A missing phone and an empty one read the same. The e-mail is added in either case, so a row
    // can show "No phone • " followed by the e-mail.
    QString line = customer.phone && !customer.phone->isEmpty() ? *customer.phone : QStringLiteral("No phone");
    if (customer.email && !customer.email->isEmpty()) line += QStringLiteral(" • ") + *customer.email;
    return line;
}

void CustomerSearchDelegate::rebuild(const QString& query, quint64 generation) {
    const QString hint = QStringLiteral("Try a different name or add a new customer");
    // The read captures this copy instead of the page, so the lookup stays alive until the read
    // ends, even if the page is destroyed first.
    std::shared_ptr<CustomerLookup> customers = m_customers;
    showFound(
        generation, m_results,
        [customers, query] {
            // No limit is passed, so both reads ask for the interface's default of 50 customers.
            return query.isEmpty() ? customers->getAllCustomers() : customers->searchCustomers(query);
        },
        // The failure's own words, not an empty list: the cashier may still register one.
        [this, hint](const QString& message) { showMessage(QStringLiteral("👤"), message, hint, true); },
        [this, hint, query] {
            // An empty query can also come back with no rows; the plain title then avoids a
            // message quoting an empty name.
            showMessage(QStringLiteral("👤"),
                        query.isEmpty() ? QStringLiteral("Search Customers")
                                        : QStringLiteral("No customers found for \"%1\"").arg(query),
                        hint, true);
        });
}

QVariant CustomerSearchDelegate::rowData(int index, int role) const {
    // The index is not checked here; it must be below m_results.size().
    const Customer& c = m_results[size_t(index)];
    switch (role) {
    case Qt::DisplayRole: return c.name;
    case PickerRowDelegate::SymbolRole: return QStringLiteral("👤");
    case PickerRowDelegate::SymbolFillRole: return tone::indigoTint;
    case PickerRowDelegate::TagRole:
        // The walk-in customer is recognised by id, so renaming it does not lose the tag.
        return c.customerId == InvoiceCreationState::kWalkInCustomerId ? QStringLiteral("DEFAULT") : QString();
    case PickerRowDelegate::TagColourRole: return tone::inkSoft;
    case PickerRowDelegate::TagFillRole: return tone::line;
    case PickerRowDelegate::LinesRole: {
        QStringList lines{contactLine(c)};
        if (c.address && !c.address->isEmpty()) lines << *c.address;
        return lines;
    }
    default: return {};
    }
}

void CustomerSearchDelegate::registerNewCustomer() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    // The page may be destroyed or hidden while the form is open. The callback then drops the
    // customer, as it does when the form closes without saving one.
    QPointer<CustomerSearchDelegate> self(this);
    router->push(kNewCustomerRoute, [self](std::optional<Customer> customer) {
        if (!customer || !self || !self->isVisible()) return;
        self->finish(*customer);
    });
}

} // namespace billing
