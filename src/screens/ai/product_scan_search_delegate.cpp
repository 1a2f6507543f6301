#include "screens/ai/product_scan_search_delegate.h"

#include <QFrame>
#include <QHBoxLayout>

#include "screens/ai/scan_search_rows.h"
#include "services/inventory/product_service.h"
#include "utils/number_forms.h"
#include "widgets/run_async.h"

ProductScanSearchDelegate::ProductScanSearchDelegate(ProductService& products, QWidget* parent)
    : SearchPage(QStringLiteral("Search catalog products..."), parent), m_products(products) {
    setObjectName(QStringLiteral("ProductScanSearch"));
    start();
}

QString ProductScanSearchDelegate::subtitleOf(const Product& product) {
    return QStringLiteral("SKU: ") + product.sku + QStringLiteral(" | Price: ") +
           NumberForms::screenMoney(product.sellingPrice) + QStringLiteral(" | Stock: ") +
           QString::number(product.totalStock);
}

void ProductScanSearchDelegate::rebuild(const QString& query, quint64 generation) {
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
            if (result.ok()) m_results = std::move(*result.value);
            if (m_results.empty())
                showMessage(QStringLiteral("📦"), kNothing, QString());
            else
                showRows(int(m_results.size()));
        });
}

QWidget* ProductScanSearchDelegate::buildRow(int index, bool highlighted) {
    const Product& p = m_results[std::size_t(index)];
    QFrame* frame = rowFrame(highlighted);
    auto* layout = new QHBoxLayout(frame);
    scan_search::fillRow(frame, layout, QStringLiteral("📦"), p.name, subtitleOf(p));
    endRow(layout, highlighted);
    return frame;
}

void ProductScanSearchDelegate::chooseRow(int index) { close(std::any(m_results[std::size_t(index)])); }
