#include "screens/billing/customer_search_delegate.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/invoice_creation_state.h"
#include "screens/billing/customer_lookup.h"
#include "widgets/run_async.h"
#include "widgets/app_theme.h"
#include "screens/billing/bill_parts.h"

namespace billing {

CustomerSearchDelegate::CustomerSearchDelegate(std::shared_ptr<CustomerLookup> customers, QWidget* parent)
    : SearchPage(QStringLiteral("Search Customers"), parent), m_customers(std::move(customers)) {
    setObjectName(QStringLiteral("BillingCustomerSearch"));
    setMessageButton(QStringLiteral("Register New Customer"), [this] { registerNewCustomer(); });
    start();
}

QString CustomerSearchDelegate::contactLine(const Customer& customer) {
    QString line = customer.phone && !customer.phone->isEmpty() ? *customer.phone : QStringLiteral("No phone");
    if (customer.email && !customer.email->isEmpty()) line += QStringLiteral(" • ") + *customer.email;
    return line;
}

void CustomerSearchDelegate::rebuild(const QString& query, quint64 generation) {
    showBusy();
    std::shared_ptr<CustomerLookup> customers = m_customers;
    runAsync(
        this,
        [customers, query] {
            return query.isEmpty() ? customers->getAllCustomers() : customers->searchCustomers(query);
        },
        [this, query, generation](AsyncResult<std::vector<Customer>> result) {
            if (!isNewest(generation)) return;
            m_results.clear();
            const QString hint = QStringLiteral("Try a different name or add a new customer");
            if (!result.ok()) {
                // The failure's own words, not an empty list: the cashier may still register one.
                showMessage(QStringLiteral("👤"), result.message(), hint, true);
            } else if (result.value->empty()) {
                showMessage(QStringLiteral("👤"),
                            query.isEmpty() ? QStringLiteral("Search Customers")
                                            : QStringLiteral("No customers found for \"%1\"").arg(query),
                            hint, true);
            } else {
                m_results = std::move(*result.value);
                showRows(int(m_results.size()));
            }
        });
}

QWidget* CustomerSearchDelegate::buildRow(int index, bool highlighted) {
    const Customer& c = m_results[size_t(index)];
    QFrame* frame = rowFrame(highlighted);
    auto* layout = new QHBoxLayout(frame);
    auto* badge = new QLabel(QStringLiteral("👤"), frame);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(36, 36);
    badge->setStyleSheet(BillParts::avatarStyle());
    layout->addWidget(badge);
    auto* text = new QVBoxLayout;
    auto* titleRow = new QHBoxLayout;
    auto* name = new QLabel(c.name, frame);
    name->setStyleSheet(QStringLiteral("font-weight: 700;"));
    titleRow->addWidget(name);
    if (c.customerId == InvoiceCreationState::kWalkInCustomerId) {
        auto* tag = new QLabel(QStringLiteral("DEFAULT"), frame);
        tag->setObjectName(QStringLiteral("defaultTag"));
        static const QString tagStyle =
            AppTheme::css(u"font-size: 10px; color: @inkSoft; background: @line; padding: 1px 4px;");
        tag->setStyleSheet(tagStyle);
        titleRow->addWidget(tag);
    }
    titleRow->addStretch(1);
    text->addLayout(titleRow);
    auto* contact = new QLabel(contactLine(c), frame);
    contact->setObjectName(QStringLiteral("contactLine"));
    text->addWidget(contact);
    if (c.address && !c.address->isEmpty()) {
        auto* address = new QLabel(frame);
        address->setText(address->fontMetrics().elidedText(*c.address, Qt::ElideRight, 360));
        text->addWidget(address);
    }
    layout->addLayout(text, 1);
    endRow(layout, highlighted);
    return frame;
}

void CustomerSearchDelegate::chooseRow(int index) { close(std::any(m_results[size_t(index)])); }

void CustomerSearchDelegate::registerNewCustomer() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    QPointer<CustomerSearchDelegate> self(this);
    router->push(kNewCustomerRoute, {}, [self](const std::any& result) {
        const auto* customer = std::any_cast<Customer>(&result);
        if (!customer || !self || !self->isVisible()) return;
        self->close(std::any(*customer));
    });
}

} // namespace billing
