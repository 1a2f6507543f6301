/*
 * Finds products by text on the pool and closes with the one that is chosen from the list, scanned
 * or newly added. An empty query gets a hint without asking the service; any other goes through
 * search(), whose answer is stored in m_results before showRows(), because rowData() and
 * chooseRow() index that vector by row. Errors and empty answers clear it and use the titled
 * message instead.
 */
#include "screens/purchasing/product_search_delegate.h"

#include <QPointer>
#include <QPushButton>

#include "config/app_router.h"
#include "screens/purchasing/barcode_lookup.h"
#include "screens/catalogue/product_form_routes.h"
#include "services/inventory/product_service.h"
#include "services/shell/terminology_service.h"
#include "utils/number_forms.h"
#include "widgets/responsive.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"

namespace receipt {

// The false drops the field's frame, while the clear button keeps its default of hiding on an
// empty query. start() has to come last: it runs the first query, which writes to the labels made
// by titledMessage().
ProductSearchDelegate::ProductSearchDelegate(ProductService& products, TerminologyService& terms, QWidget* parent)
    : PickerPage({QStringLiteral("ProductSearchDelegate"), QStringLiteral("Name, barcode, brand or composition"),
                  false},
                 parent),
      m_products(products), m_terms(terms) {
    auto* scan = new QPushButton(QStringLiteral("Scan"), this);
    scan->setToolTip(QStringLiteral("Scan Barcode"));
    auto* add = new QPushButton(QStringLiteral("+"), this);
    add->setToolTip(QStringLiteral("Add New Product"));
    addAction(scan);
    addAction(add);
    setMessagePage(titledMessage());

    connect(scan, &QPushButton::clicked, this, &ProductSearchDelegate::scanBarcode);
    connect(add, &QPushButton::clicked, this, [this] {
        // The form's answer arrives after this handler has returned, so the picker is held weakly
        // and checked; a form closed without a product leaves the picker open.
        QPointer<ProductSearchDelegate> self(this);
        if (AppRouter* router = AppRouter::of(this))
            router->push(kAddProductRoute, [self](std::optional<Product> product) {
                if (product && self) self->finish(*product);
            });
    });
    start();
}

// The line break stays even when the line is empty, so an error reads as its title followed by a
// newline.
QString ProductSearchDelegate::messageText() const {
    return isMessageShown() ? messageTitle() + QLatin1Char('\n') + messageLine() : QString();
}

void ProductSearchDelegate::runQuery(const QString& query) {
    if (query.isEmpty()) {
        m_results.clear();
        showTitled(QStringLiteral("Search Products"), QStringLiteral("Enter ") +
                                                          m_terms.getString(TermKey::product).toLower() +
                                                          QStringLiteral(" name or scan barcode to add stock"));
        // search() emits this only for its own answers, so the hint, shown without a search, has
        // to emit it itself.
        Q_EMIT resultsShown();
        return;
    }
    // The pool job gets the service pointer and a copy of the query, so it does not touch the
    // widget from another thread.
    ProductService* products = &m_products;
    search([products, query] { return products->searchProducts(query); },
           [this, query](AsyncResult<std::vector<Product>> result) {
               if (!result.ok()) {
                   m_results.clear();
                   showTitled(QStringLiteral("Error: ") + result.message(), QString());
               } else if (result.value->empty()) {
                   m_results.clear();
                   showTitled(QStringLiteral("No results found for \"%1\"").arg(query),
                              QStringLiteral("Try adjusting your search terms"));
               } else {
                   m_results = *result.value;
                   showRows(int(m_results.size()));
               }
           });
}

QVariant ProductSearchDelegate::rowData(int index, int role) const {
    const Product& p = m_results[size_t(index)];
    const bool generic = p.genericName && !p.genericName->isEmpty();
    switch (role) {
    case Qt::DisplayRole: return p.name;
    case PickerRowDelegate::SymbolRole: {
        // Outside healthcare every product gets the box. Within it the form is matched in lower
        // case by substring, syrup before injection, so "Dry Syrup" gets the drop and a form
        // matching neither gets the pill.
        if (m_terms.currentDomain() != DomainType::healthcare) return QStringLiteral("📦");
        const QString form = p.formulation.toLower();
        return form.contains(QStringLiteral("syrup"))       ? QStringLiteral("💧")
               : form.contains(QStringLiteral("injection")) ? QStringLiteral("💉")
                                                            : QStringLiteral("💊");
    }
    case PickerRowDelegate::TagRole: return QStringLiteral("STOCK: %1 %2").arg(p.totalStock).arg(p.unit);
    case PickerRowDelegate::TagColourRole:
        // Stock equal to the trigger already counts as low: with a trigger of 10, a stock of 10 is
        // danger and 11 is success.
        return p.reorderPolicy.triggerQuantity < p.totalStock ? tone::success : tone::danger;
    case PickerRowDelegate::LinesRole: {
        QStringList lines;
        if (generic) lines << *p.genericName;
        lines << QStringLiteral("🏭 %1   MRP: %2").arg(p.manufacturer, NumberForms::screenMoney(p.mrp));
        return lines;
    }
    // The generic name, when there is one, was put first in LinesRole, so 0 points at it; -1 means
    // no line is italic.
    case PickerRowDelegate::ItalicLineRole: return generic ? 0 : -1;
    case PickerRowDelegate::EnterMarkRole: return showsEnterMark();
    default: return {};
    }
}

void ProductSearchDelegate::scanBarcode() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    // On a desktop layout nothing is opened: the focus moves to the query field, so a scanner that
    // types like a keyboard fills it and the usual search follows.
    if (Responsive::isDesktop(this)) {
        SnackBar::show(this, QStringLiteral("Scanner Ready: Please scan the product barcode now."),
                       SnackBar::Kind::info, 2000);
        searchField()->setFocus();
        return;
    }
    QPointer<ProductSearchDelegate> self(this);
    scanProductBarcode(
        this, *router, m_products, [self](const QString& code) { self->searchField()->setText(code); },
        [self](const std::optional<Product>& product) {
            if (product) self->finish(*product);
        });
}

} // namespace receipt
