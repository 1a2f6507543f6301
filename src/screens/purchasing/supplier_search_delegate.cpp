/*
 * Lets the user find a supplier for a goods receipt, or register one on the way. An answer to a
 * query replaces m_results, which rowData and chooseRow read by row index; when it is empty, a
 * titled message takes the list's place. The "+" action and the message's button both lead to
 * registerNew, whose new supplier closes the picker just as a chosen row does.
 */
#include "screens/purchasing/supplier_search_delegate.h"

#include <QPointer>
#include <QPushButton>

#include "config/app_router.h"
#include "screens/purchasing/purchasing_routes.h"
#include "services/purchasing/supplier_service.h"

namespace receipt {

SupplierSearchDelegate::SupplierSearchDelegate(SupplierService& suppliers, QWidget* parent)
    : PickerPage({QStringLiteral("SupplierSearchDelegate"), QStringLiteral("Search suppliers by name, phone or GSTIN")},
                 parent),
      m_suppliers(suppliers) {
    auto* add = new QPushButton(QStringLiteral("+"), this);
    add->setToolTip(QStringLiteral("Add New Supplier"));
    addAction(add);
    auto* registerButton = new QPushButton(QStringLiteral("Register New Supplier"));
    setMessagePage(titledMessage(registerButton));

    connect(add, &QPushButton::clicked, this, &SupplierSearchDelegate::registerNew);
    connect(registerButton, &QPushButton::clicked, this, &SupplierSearchDelegate::registerNew);
    start();
}

void SupplierSearchDelegate::runQuery(const QString& query) {
    // A plain pointer is captured so that the search itself uses no member of the page.
    SupplierService* suppliers = &m_suppliers;
    search(
        [suppliers, query] {
            return query.isEmpty() ? suppliers->getAllSuppliers() : suppliers->searchSuppliers(query);
        },
        [this, query](AsyncResult<std::vector<Supplier>> result) {
            m_results = result.ok() ? *result.value : std::vector<Supplier>{};
            // An empty list has two readings: with no query typed the message invites typing,
            // otherwise it quotes the query and suggests registering.
            if (m_results.empty())
                showTitled(query.isEmpty() ? QStringLiteral("Search Suppliers")
                                           : QStringLiteral("No suppliers found matching \"%1\"").arg(query),
                           query.isEmpty() ? QStringLiteral("Start typing supplier name or contact info")
                                           : QStringLiteral("Try a different name or register a new supplier"));
            else
                showRows(int(m_results.size()));
        });
}

QVariant SupplierSearchDelegate::rowData(int index, int role) const {
    const Supplier& s = m_results[size_t(index)];
    switch (role) {
    case Qt::DisplayRole: return s.name;
    case PickerRowDelegate::SymbolRole: return QStringLiteral("🏢");
    case PickerRowDelegate::LinesRole: {
        QStringList lines{QStringLiteral("☎ ") + s.phone.value_or(QStringLiteral("No contact info"))};
        // The email line is added only when there is one, so a row has one or two lines below the
        // name.
        if (s.email && !s.email->isEmpty()) lines << QStringLiteral("@ ") + *s.email;
        return lines;
    }
    case PickerRowDelegate::EnterMarkRole: return showsEnterMark();
    default: return {};
    }
}

void SupplierSearchDelegate::registerNew() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    // The form may come back after this picker is gone; the QPointer is then null and the result
    // is dropped.
    QPointer<SupplierSearchDelegate> self(this);
    router->push(kSupplierFormRoute, [self](std::optional<Supplier> supplier) {
        // No supplier means the form gave none, and the picker stays open.
        if (supplier && self) self->finish(*supplier);
    });
}

} // namespace receipt
