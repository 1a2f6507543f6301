#include "screens/catalogue/loss_entry_search_delegate.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "services/inventory/product_service.h"
#include "services/shell/terminology_service.h"
#include "widgets/run_async.h"
#include "widgets/app_theme.h"
#include "widgets/theme_roles.h"

LossEntrySearchDelegate::LossEntrySearchDelegate(ProductService& products, TerminologyService& terms, QWidget* parent)
    : SearchPage(QStringLiteral("Search product to record loss..."), parent), m_products(products),
      m_none(terms.getString(TermKey::noProductsFound)) {
    setObjectName(QStringLiteral("LossEntrySearchDelegate"));
    start();
}

QString LossEntrySearchDelegate::subtitle(const Product& p) {
    return p.genericName.value_or(QString()) + QStringLiteral(" • Stock: %1 %2").arg(p.totalStock).arg(p.unit);
}

void LossEntrySearchDelegate::rebuild(const QString& query, quint64 generation) {
    showBusy();
    ProductService* products = &m_products;
    runAsync(
        this,
        [products, query] {
            return query.isEmpty() ? products->getAllProducts(kLimit) : products->searchProducts(query, kLimit);
        },
        [this, generation](AsyncResult<std::vector<Product>> result) {
            if (!isNewest(generation)) return;
            m_results.clear();
            if (!result.ok())
                showMessage(QStringLiteral("⚠"), result.message(), QString());
            else if (result.value->empty())
                showMessage(QStringLiteral("🔍"), m_none, QString());
            else {
                m_results = std::move(*result.value);
                showRows(int(m_results.size()));
            }
        });
}

QWidget* LossEntrySearchDelegate::buildRow(int index, bool highlighted) {
    const Product& p = m_results[size_t(index)];
    QFrame* frame = rowFrame(highlighted);
    auto* layout = new QHBoxLayout(frame);
    layout->addWidget(new QLabel(QStringLiteral("📦"), frame));
    auto* text = new QVBoxLayout;
    auto* name = new QLabel(p.name, frame);
    name->setObjectName(QStringLiteral("name"));
    name->setTextFormat(Qt::PlainText);
    if (highlighted)
        theme::setRole(name, Role::strong, tone::accent);
    else
        theme::setRole(name, Role::strong);
    text->addWidget(name);
    auto* sub = new QLabel(subtitle(p), frame);
    sub->setObjectName(QStringLiteral("subtitle"));
    sub->setTextFormat(Qt::PlainText);
    text->addWidget(sub);
    layout->addLayout(text, 1);
    endRow(layout, highlighted);
    return frame;
}

void LossEntrySearchDelegate::chooseRow(int index) { close(std::any(m_results[size_t(index)])); }
