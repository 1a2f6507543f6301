/*
 * Feeds the shared picker page with suppliers for a purchase return. Each query runs against the
 * service, its answer lands in m_results, and rowData and chooseRow then read that vector by row
 * index, so the count given to showRows must be its size.
 */
#include "screens/purchasing/supplier_return_search_delegate.h"

#include <QLabel>

#include "services/purchasing/purchase_return_service.h"

SupplierReturnSearchDelegate::SupplierReturnSearchDelegate(PurchaseReturnService& returns, QWidget* parent)
    : PickerPage({QStringLiteral("SupplierReturnSearchDelegate"), QStringLiteral("Search suppliers"), true, false},
                 parent, PickerRowDelegate::Look::plain),
      m_returns(returns) {
    auto* empty = new QLabel(QStringLiteral("No matching suppliers found"));
    empty->setAlignment(Qt::AlignCenter);
    setMessagePage(empty);
    // Comes last, once the message page and m_returns are in place for the queries.
    start();
}

void SupplierReturnSearchDelegate::runQuery(const QString& query) {
    PurchaseReturnService* returns = &m_returns;
    // The search captures the service pointer and its own copy of the query, never the page.
    search([returns, query] { return returns->searchSuppliers(query); },
           [this](AsyncResult<std::vector<Supplier>> result) {
               // A failed search empties the list, so no rows of an earlier query stay choosable.
               m_results = result.ok() ? *result.value : std::vector<Supplier>{};
               if (m_results.empty())
                   showMessagePage();
               else
                   showRows(int(m_results.size()));
           });
}

QVariant SupplierReturnSearchDelegate::rowData(int index, int role) const {
    const Supplier& s = m_results[size_t(index)];
    switch (role) {
    case Qt::DisplayRole: return s.name;
    case PickerRowDelegate::SymbolRole: return QStringLiteral("🏢");
    case PickerRowDelegate::LinesRole:
        return QStringList{s.phone && !s.phone->isEmpty() ? *s.phone : QStringLiteral("No phone")};
    case PickerRowDelegate::MarkRole: return QStringLiteral("›");
    default: return {};
    }
}
