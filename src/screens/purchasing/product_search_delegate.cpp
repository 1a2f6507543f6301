#include "screens/purchasing/product_search_delegate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "services/inventory/product_service.h"
#include "services/shell/terminology_service.h"
#include "utils/number_forms.h"
#include "widgets/busy_spinner.h"
#include "widgets/keyboard_list_view.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/app_theme.h"
#include "widgets/theme_tones.h"
#include "screens/billing/bill_parts.h"

namespace receipt {

ProductSearchDelegate::ProductSearchDelegate(ProductService& products, TerminologyService& terms, QWidget* parent)
    : QWidget(parent), m_products(products), m_terms(terms) {
    setObjectName(QStringLiteral("ProductSearchDelegate"));
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* back = new QPushButton(QStringLiteral("←"), this);
    back->setToolTip(QStringLiteral("Back"));
    m_search = new QLineEdit(this);
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("Name, barcode, brand or composition"));
    m_clear = new QPushButton(QStringLiteral("✕"), this);
    m_clear->setToolTip(QStringLiteral("Clear"));
    m_clear->hide();
    auto* scan = new QPushButton(QStringLiteral("Scan"), this);
    scan->setToolTip(QStringLiteral("Scan Barcode"));
    auto* add = new QPushButton(QStringLiteral("+"), this);
    add->setToolTip(QStringLiteral("Add New Product"));
    bar->addWidget(back);
    bar->addWidget(m_search, 1);
    bar->addWidget(m_clear);
    bar->addWidget(scan);
    bar->addWidget(add);
    outer->addLayout(bar);

    m_body = new QStackedWidget(this);
    auto* busy = new QWidget(m_body);
    (new QVBoxLayout(busy))->addWidget(new BusySpinner(tone::action, 32, busy), 0, Qt::AlignCenter);
    m_list = new KeyboardListView([this](int i, bool on) { return row(i, on); },
                                  [this](int i) { choose(m_results[size_t(i)]); }, m_body);
    auto* message = new QWidget(m_body);
    auto* messageLayout = new QVBoxLayout(message);
    messageLayout->addStretch(1);
    m_messageTitle = new QLabel(message);
    m_messageTitle->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600;"));
    m_messageLine = new QLabel(message);
    messageLayout->addWidget(m_messageTitle, 0, Qt::AlignHCenter);
    messageLayout->addWidget(m_messageLine, 0, Qt::AlignHCenter);
    messageLayout->addStretch(1);
    m_body->addWidget(busy);
    m_body->addWidget(m_list);
    m_body->addWidget(message);
    outer->addWidget(m_body, 1);

    connect(back, &QPushButton::clicked, this, [this] {
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
    });
    connect(m_clear, &QPushButton::clicked, m_search, &QLineEdit::clear);
    connect(scan, &QPushButton::clicked, this, &ProductSearchDelegate::scanBarcode);
    connect(add, &QPushButton::clicked, this, [this] {
        QPointer<ProductSearchDelegate> self(this);
        if (AppRouter* router = AppRouter::of(this))
            router->push(QStringLiteral("/add-product"), {}, [self](const std::any& result) {
                if (const auto* product = std::any_cast<Product>(&result); product && self) self->choose(*product);
            });
    });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_clear->setVisible(!text.isEmpty());
        runQuery();
    });
    m_search->setFocus();
    runQuery();
}

QString ProductSearchDelegate::messageText() const {
    return m_body->currentIndex() == 2 ? m_messageTitle->text() + QLatin1Char('\n') + m_messageLine->text() : QString();
}

bool ProductSearchDelegate::isListShown() const { return m_body->currentIndex() == 1; }

void ProductSearchDelegate::showMessage(const QString& title, const QString& line) {
    m_messageTitle->setText(title);
    m_messageLine->setText(line);
    m_messageLine->setVisible(!line.isEmpty());
    m_body->setCurrentIndex(2);
}

void ProductSearchDelegate::runQuery() {
    const QString query = m_search->text();
    const quint64 generation = ++m_generation;
    if (query.isEmpty()) {
        m_results.clear();
        showMessage(QStringLiteral("Search Products"), QStringLiteral("Enter ") +
                                                           m_terms.getString(TermKey::product).toLower() +
                                                           QStringLiteral(" name or scan barcode to add stock"));
        Q_EMIT resultsShown();
        return;
    }
    m_body->setCurrentIndex(0);
    ProductService* products = &m_products;
    runAsync(
        this, [products, query] { return products->searchProducts(query); },
        [this, query, generation](AsyncResult<std::vector<Product>> result) {
            if (generation != m_generation) return;
            if (!result.ok()) {
                m_results.clear();
                showMessage(QStringLiteral("Error: ") + result.message(), QString());
            } else if (result.value->empty()) {
                m_results.clear();
                showMessage(QStringLiteral("No results found for \"%1\"").arg(query),
                            QStringLiteral("Try adjusting your search terms"));
            } else {
                m_results = *result.value;
                m_list->setCount(int(m_results.size()));
                m_body->setCurrentIndex(1);
            }
            Q_EMIT resultsShown();
        });
}

QWidget* ProductSearchDelegate::row(int index, bool highlighted) {
    const Product& p = m_results[size_t(index)];
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("productRow"));
    static const QString on = BillParts::listRowStyle(u"productRow", true);
    static const QString off = BillParts::listRowStyle(u"productRow", false);
    frame->setStyleSheet(highlighted ? on : off);
    auto* layout = new QHBoxLayout(frame);
    QString icon = QStringLiteral("📦");
    if (m_terms.currentDomain() == DomainType::healthcare) {
        const QString form = p.formulation.toLower();
        icon = form.contains(QStringLiteral("syrup"))       ? QStringLiteral("💧")
               : form.contains(QStringLiteral("injection")) ? QStringLiteral("💉")
                                                            : QStringLiteral("💊");
    }
    layout->addWidget(new QLabel(icon, frame));
    auto* text = new QVBoxLayout;
    auto* titleRow = new QHBoxLayout;
    auto* name = new QLabel(p.name, frame);
    name->setStyleSheet(QStringLiteral("font-weight: 700;"));
    auto* stock = new QLabel(QStringLiteral("STOCK: %1 %2").arg(p.totalStock).arg(p.unit), frame);
    const bool healthy = p.reorderPolicy.triggerQuantity < p.totalStock;
    static const QString inStock = AppTheme::css(u"font-size: 10px; color: @success;");
    static const QString lowStock = AppTheme::css(u"font-size: 10px; color: @danger;");
    stock->setStyleSheet(healthy ? inStock : lowStock);
    titleRow->addWidget(name);
    titleRow->addWidget(stock);
    titleRow->addStretch(1);
    text->addLayout(titleRow);
    if (p.genericName && !p.genericName->isEmpty()) {
        auto* generic = new QLabel(*p.genericName, frame);
        generic->setStyleSheet(QStringLiteral("font-style: italic;"));
        text->addWidget(generic);
    }
    text->addWidget(
        new QLabel(QStringLiteral("🏭 %1   MRP: %2").arg(p.manufacturer, NumberForms::screenMoney(p.mrp)), frame));
    layout->addLayout(text, 1);
    if (highlighted && Responsive::isDesktop(this)) layout->addWidget(new QLabel(QStringLiteral("↵"), frame));
    return frame;
}

void ProductSearchDelegate::choose(const Product& product) {
    if (AppRouter* router = AppRouter::of(this)) router->maybePop(std::any(product));
}

void ProductSearchDelegate::scanBarcode() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    if (Responsive::isDesktop(this)) {
        SnackBar::show(this, QStringLiteral("Scanner Ready: Please scan the product barcode now."),
                       SnackBar::Kind::info, 2000);
        m_search->setFocus();
        return;
    }
    QPointer<ProductSearchDelegate> self(this);
    ProductService* products = &m_products;
    router->push(QStringLiteral("/scan-barcode"), QStringLiteral("Scan Barcode"),
                 [self, products](const std::any& result) {
                     const auto* code = std::any_cast<QString>(&result);
                     if (!self || !code || code->isEmpty() || *code == QStringLiteral("-1")) return;
                     const QString barcode = *code;
                     self->m_search->setText(barcode);
                     runAsync(
                         self.data(), [products, barcode] { return products->getProductByBarcode(barcode); },
                         [self](AsyncResult<std::optional<Product>> found) {
                             if (!found.ok()) {
                                 SnackBar::show(self, QStringLiteral("Failed to access camera."), SnackBar::Kind::info);
                                 return;
                             }
                             if (*found.value) self->choose(**found.value);
                         });
                 });
}

} // namespace receipt
