/*
 * Searches products by text or barcode and closes the page with the one chosen. rebuild either
 * shows a hint or passes a search to showFound, which fills m_results for rowData to draw from.
 * scanBarcode takes one of two paths: on the desktop it only readies the query field for the
 * scanner's keystrokes, while elsewhere the camera's code is both put in the query and looked up
 * exactly, and an exact match closes the page without a row being picked.
 */
#include "screens/billing/product_search_delegate.h"

#include <QPointer>
#include <QPushButton>

#include "config/app_router.h"
#include "screens/billing/camera_scan.h"
#include "services/inventory/product_service.h"
#include "services/shell/terminology_service.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "utils/number_forms.h"
#include "widgets/theme_tones.h"

namespace billing {

// The hint text is copied into m_hint because rebuild needs it later; the terminology service
// itself is used only during construction. The product service is kept by reference and must
// outlive the page.
ProductSearchDelegate::ProductSearchDelegate(ProductService& products, TerminologyService& terms, QWidget* parent)
    : RecordSearchPage(terms.getString(TermKey::searchProducts), parent), m_products(products),
      m_hint(terms.getString(TermKey::searchProducts)) {
    setObjectName(QStringLiteral("BillingProductSearch"));
    auto* scan = new QPushButton(QStringLiteral("Scan"), this);
    scan->setObjectName(QStringLiteral("scanButton"));
    scan->setToolTip(QStringLiteral("Scan Barcode"));
    addAction(scan);
    connect(scan, &QPushButton::clicked, this, &ProductSearchDelegate::scanBarcode);
    start();
}

QString ProductSearchDelegate::formulationSymbol(const QString& formulation) {
    // Matching is by substring and ignores case, so "Dry Syrup" gets the drop. Syrup is tested
    // first and wins if both words occur; any other text, an empty one included, gets the pill.
    const QString form = formulation.toLower();
    if (form.contains(QStringLiteral("syrup"))) return QStringLiteral("💧");
    if (form.contains(QStringLiteral("injection"))) return QStringLiteral("💉");
    return QStringLiteral("💊");
}

bool ProductSearchDelegate::isLowStock(const Product& product) {
    // The trigger quantity itself counts as low: with a trigger of 10, a stock of 10 is tagged and
    // 11 is not.
    return product.totalStock <= product.reorderPolicy.triggerQuantity;
}

void ProductSearchDelegate::rebuild(const QString& query, quint64 generation) {
    if (query.isEmpty()) {
        // Rows of the previous query must go before the hint is shown, since no read follows here
        // to replace them.
        m_results.clear();
        showMessage(QStringLiteral("🔍"), m_hint, QStringLiteral("Type product name or scan barcode"));
        return;
    }
    // The read captures the service and a copy of the query, not the page, so it touches no widget
    // while it runs. The service must outlive a read still under way.
    ProductService* products = &m_products;
    showFound(
        generation, m_results, [products, query] { return products->searchProducts(query); },
        [this](const QString& message) {
            showMessage(QStringLiteral("⚠"), QStringLiteral("Error: ") + message, QString());
        },
        [this, query] {
            showMessage(QStringLiteral("⚠"), QStringLiteral("No results for \"%1\"").arg(query),
                        QStringLiteral("Try adjusting your search terms"));
        });
}

QVariant ProductSearchDelegate::rowData(int index, int role) const {
    const Product& p = m_results[size_t(index)];
    const bool generic = p.genericName && !p.genericName->isEmpty();
    switch (role) {
    case Qt::DisplayRole: return p.name;
    case PickerRowDelegate::SymbolRole: return formulationSymbol(p.formulation);
    case PickerRowDelegate::SymbolFillRole: return tone::indigoTint;
    case PickerRowDelegate::TagRole: return isLowStock(p) ? QStringLiteral("LOW STOCK") : QString();
    case PickerRowDelegate::TagColourRole: return tone::surface;
    case PickerRowDelegate::TagFillRole: return tone::danger;
    case PickerRowDelegate::LinesRole:
        return generic ? QStringList{*p.genericName, p.manufacturer} : QStringList{p.manufacturer};
    case PickerRowDelegate::ItalicLineRole: return generic ? 0 : -1;
    case PickerRowDelegate::AmountDetailRole: return QStringLiteral("MRP: ") + NumberForms::screenMoney(p.mrp);
    default: return {};
    }
}

void ProductSearchDelegate::scanBarcode() {
    if (Responsive::isDesktop(this)) {
        SnackBar::show(this, QStringLiteral("Scanner Ready: Please scan the product barcode now."),
                       SnackBar::Kind::info, 2000);
        // The scanner types like a keyboard, so without the focus here its code would go to
        // another widget.
        queryField()->setFocus();
        return;
    }
    // The camera and the lookup both answer later, when the page may be gone; the callbacks hold
    // this guarded pointer rather than a bare one.
    QPointer<ProductSearchDelegate> self(this);
    ProductService* products = &m_products;
    const auto failed = [self] {
        if (self) SnackBar::show(self, QStringLiteral("Failed to access camera."), SnackBar::Kind::error);
    };
    scanWithCamera(
        this,
        [self, products, failed](const QString& code) {
            if (!self) return;
            // The list shows what matches the code while its product is looked up.
            self->setQuery(code);
            runAsync(
                self.data(), [products, code] { return products->getProductByBarcode(code); },
                [self, failed](AsyncResult<std::optional<Product>> found) {
                    if (!found.ok()) return failed();
                    // The first dereference opens the result, which is allowed only after the ok()
                    // check, and the second opens the optional product. An unknown barcode leaves
                    // the page open with the list for that code.
                    if (*found.value && self->isVisible()) self->finish(**found.value);
                });
        },
        failed);
}

} // namespace billing
