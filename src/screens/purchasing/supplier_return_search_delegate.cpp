#include "screens/purchasing/supplier_return_search_delegate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "services/purchasing/purchase_return_service.h"
#include "widgets/app_theme.h"

SupplierReturnSearchDelegate::SupplierReturnSearchDelegate(PurchaseReturnService& returns, QWidget* parent)
    : PickerPage({QStringLiteral("SupplierReturnSearchDelegate"), QStringLiteral("Search suppliers"), true, false},
                 parent),
      m_returns(returns) {
    auto* empty = new QLabel(QStringLiteral("No matching suppliers found"));
    empty->setAlignment(Qt::AlignCenter);
    setMessagePage(empty);
    start();
}

void SupplierReturnSearchDelegate::runQuery(const QString& query) {
    PurchaseReturnService* returns = &m_returns;
    search([returns, query] { return returns->searchSuppliers(query); },
           [this](AsyncResult<std::vector<Supplier>> result) {
               m_results = result.ok() ? *result.value : std::vector<Supplier>{};
               if (m_results.empty())
                   showMessagePage();
               else
                   showRows(int(m_results.size()));
           });
}

QWidget* SupplierReturnSearchDelegate::row(int index, bool highlighted) {
    const Supplier& s = m_results[size_t(index)];
    static const QString on = AppTheme::css(u"#supplierRow { background: @line; border-radius: 8px; }");
    static const QString off = QStringLiteral("#supplierRow { border-radius: 8px; }");
    const Row r = beginRow(QStringLiteral("supplierRow"), highlighted ? on : off, QStringLiteral("🏢"), s.name);
    r.text->addWidget(r.name);
    const bool hasPhone = s.phone && !s.phone->isEmpty();
    r.text->addWidget(new QLabel(hasPhone ? *s.phone : QStringLiteral("No phone"), r.frame));
    return endRow(r, QStringLiteral("›"));
}
