/*
 * Reads products for the typed query through runAsync and shows them as rows, or a message when
 * the read fails or finds nothing. m_results stands behind the rows, so the index given to rowData
 * and chooseRow is a place in that vector.
 */
#include "screens/catalogue/loss_entry_search_delegate.h"

#include "services/inventory/product_service.h"
#include "services/shell/terminology_service.h"
#include "widgets/run_async.h"
#include "widgets/theme_tones.h"

LossEntrySearchDelegate::LossEntrySearchDelegate(ProductService& products, TerminologyService& terms, QWidget* parent)
    : SearchPage(QStringLiteral("Search product to record loss..."), parent), m_products(products),
      m_none(terms.getString(TermKey::noProductsFound)) {
    setObjectName(QStringLiteral("LossEntrySearchDelegate"));
    start();
}

QString LossEntrySearchDelegate::subtitle(const Product& p) {
    // arg() applies to the second literal alone, so a "%1" inside a generic name is left as it is.
    return p.genericName.value_or(QString()) + QStringLiteral(" • Stock: %1 %2").arg(p.totalStock).arg(p.unit);
}

void LossEntrySearchDelegate::rebuild(const QString& query, quint64 generation) {
    showBusy();
    // The read captures the service and a copy of the query, not the page itself.
    ProductService* products = &m_products;
    runAsync(
        this,
        [products, query] {
            return query.isEmpty() ? products->getAllProducts(kLimit) : products->searchProducts(query, kLimit);
        },
        [this, generation](AsyncResult<std::vector<Product>> result) {
            // An answer to an earlier query may come in after a newer one was asked; it must not
            // replace the newer rows.
            if (!isNewest(generation)) return;
            // Cleared before the outcome is looked at, so a failed or empty search leaves no
            // products of the previous query in results().
            m_results.clear();
            if (!result.ok())
                showMessage(QStringLiteral("⚠"), result.message(), QString());
            else if (result.value->empty())
                showMessage(QStringLiteral("🔍"), m_none, QString());
            else {
                // Filled before showRows, since rowData reads the products from here.
                m_results = std::move(*result.value);
                showRows(int(m_results.size()));
            }
        });
}

QVariant LossEntrySearchDelegate::rowData(int index, int role) const {
    const Product& p = m_results[size_t(index)];
    switch (role) {
    case Qt::DisplayRole: return p.name;
    case PickerRowDelegate::SymbolRole: return QStringLiteral("📦");
    case PickerRowDelegate::LinesRole: return QStringList{subtitle(p)};
    case PickerRowDelegate::HighlightNameColourRole: return tone::accent;
    default: return {};
    }
}

void LossEntrySearchDelegate::chooseRow(int index) { finish(m_results[size_t(index)]); }
