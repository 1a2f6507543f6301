#include "screens/catalogue/products_screen.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "screens/purchasing/purchasing_routes.h"
#include "screens/catalogue/product_form_routes.h"
#include "screens/catalogue/catalogue_routes.h"
#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "screens/catalogue/product_card.h"
#include "screens/catalogue/stale_gst_rates_dialog.h"
#include "services/inventory/product_service.h"
#include "services/inventory/product_suggestion_service.h"
#include "services/session/auth_service.h"
#include "widgets/busy_spinner.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/app_theme.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

namespace {

constexpr int kCardGap = 20;

struct Figures {
    qint64 activeProducts = 0;
    qint64 stockOuts = 0;
    qint64 activeSuggestions = 0;
    qint64 staleRates = 0;
};

// A pushed screen closed with a save: anything but nothing or false.
bool saved(const std::any& result) {
    const bool* flag = std::any_cast<bool>(&result);
    return result.has_value() && !(flag && !*flag);
}

} // namespace

ProductsScreen::ProductsScreen(AppContext& context, const std::optional<QString>& initialSearch, QWidget* parent)
    : QWidget(parent), m_context(context), m_globalSearch(initialSearch) {
    setObjectName(QStringLiteral("ProductsScreen"));
    AuthService& auth = context.auth();
    m_denied = !auth.hasPermission(QStringLiteral("inventory_view"));
    m_canSearch = auth.hasPermission(QStringLiteral("inventory_search"));
    m_canAdd = auth.hasPermission(QStringLiteral("inventory_add"));
    m_canEdit = auth.hasPermission(QStringLiteral("inventory_edit"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    m_deniedView = new QWidget(m_pages);
    m_deniedView->setObjectName(QStringLiteral("accessDenied"));
    auto* denied = new QVBoxLayout(m_deniedView);
    denied->addStretch(1);
    auto* lock = new QLabel(QStringLiteral("🔒"), m_deniedView);
    theme::setRole(lock, Role::symbol);
    denied->addWidget(lock, 0, Qt::AlignHCenter);
    auto* heading = new QLabel(QStringLiteral("Access Denied"), m_deniedView);
    theme::setRole(heading, Role::title);
    denied->addWidget(heading, 0, Qt::AlignHCenter);
    denied->addWidget(new QLabel(kDenied, m_deniedView), 0, Qt::AlignHCenter);
    denied->addStretch(1);
    m_pages->addWidget(m_deniedView);

    buildContent();
    m_pages->setCurrentIndex(m_denied ? 0 : 1);

    if (initialSearch) m_search->setText(*initialSearch);
    applyLayout();
    // Without the right to view, the figures and the list still load behind the notice.
    loadFigures();
}

void ProductsScreen::buildContent() {
    auto* content = new QWidget(m_pages);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 12);
    column->addWidget(buildHeader());
    column->addWidget(buildSearchBar());

    m_body = new QStackedWidget(content);
    auto* busy = new QWidget(m_body);
    (new QVBoxLayout(busy))->addWidget(new BusySpinner(tone::accent, 36, busy), 0, Qt::AlignCenter);
    m_scroll = new QScrollArea(m_body);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* cards = new QWidget(m_scroll);
    auto* cardsColumn = new QVBoxLayout(cards);
    cardsColumn->setContentsMargins(0, 0, 0, 0);
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(kCardGap);
    m_grid->setVerticalSpacing(kCardGap);
    cardsColumn->addLayout(m_grid);
    cardsColumn->addStretch(1);
    m_scroll->setWidget(cards);
    auto* empty = new QWidget(m_body);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto* box = new QLabel(QStringLiteral("📦"), empty);
    theme::setRole(box, Role::symbol);
    emptyColumn->addWidget(box, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(new QLabel(QStringLiteral("No products found"), empty), 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_body->addWidget(busy);
    m_body->addWidget(m_scroll);
    m_body->addWidget(empty);
    column->addWidget(m_body, 1);
    m_moreSpinner = new BusySpinner(tone::accent, 20, content);
    m_moreSpinner->hide();
    column->addWidget(m_moreSpinner, 0, Qt::AlignHCenter);
    m_pages->addWidget(content);

    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &ProductsScreen::onScroll);
}

QWidget* ProductsScreen::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout;
    m_titles = titles;
    auto* tags = new QHBoxLayout;
    auto* hub = new QLabel(QStringLiteral("INVENTORY HUB"), header);
    theme::setRole(hub, Role::badge);
    tags->addWidget(hub);
    tags->addWidget(new QLabel(QStringLiteral("ACTIVE REPOSITORY"), header));
    tags->addStretch(1);
    titles->addLayout(tags);
    auto* title = new QLabel(QStringLiteral("Inventory Master"), header);
    theme::setRole(title, Role::headline);
    titles->addWidget(title);
    m_summary = new QLabel(header);
    m_summary->setObjectName(QStringLiteral("summary"));
    titles->addWidget(m_summary);
    row->addLayout(titles, 1);

    auto* right = new QHBoxLayout;
    m_right = right;
    m_figures = new QWidget(header);
    auto* figures = new QHBoxLayout(m_figures);
    figures->setContentsMargins(0, 0, 0, 0);
    const auto figureBox = [this](const QString& label, const QString& name, const QColor& colour) {
        auto* frame = new QFrame(m_figures);
        theme::setRole(frame, Role::card);
        auto* col = new QVBoxLayout(frame);
        auto* caption = new QLabel(label, frame);
        theme::setRole(caption, Role::caption);
        auto* value = new QLabel(QStringLiteral("0"), frame);
        value->setObjectName(name);
        theme::setRole(value, Role::amount, colour);
        col->addWidget(caption);
        col->addWidget(value);
        m_figures->layout()->addWidget(frame);
        return value;
    };
    m_activeBox = figureBox(QStringLiteral("ACTIVE SKUs"), QStringLiteral("activeSkus"), tone::ink);
    m_stockOutBox = figureBox(QStringLiteral("STOCK OUTS"), QStringLiteral("stockOuts"),
                              catalogue::stockColour(catalogue::StockLevel::out));
    right->addWidget(m_figures);
    m_excel = new QPushButton(QStringLiteral("⊞"), header);
    m_excel->setObjectName(QStringLiteral("exportExcel"));
    m_excel->setToolTip(QStringLiteral("Export Excel"));
    m_pdf = new QPushButton(QStringLiteral("⎙"), header);
    m_pdf->setObjectName(QStringLiteral("exportPdf"));
    m_pdf->setToolTip(QStringLiteral("Export PDF"));
    connect(m_excel, &QPushButton::clicked, this, &ProductsScreen::exportExcel);
    connect(m_pdf, &QPushButton::clicked, this, &ProductsScreen::exportPdf);
    right->addWidget(m_excel);
    right->addWidget(m_pdf);
    m_chip = new QPushButton(header);
    m_chip->setObjectName(QStringLiteral("suggestionsChip"));
    theme::setRole(m_chip, Role::noticeChip);
    connect(m_chip, &QPushButton::clicked, this, &ProductsScreen::openSuggestions);
    right->addWidget(m_chip);
    m_staleChip = new QPushButton(header);
    m_staleChip->setObjectName(QStringLiteral("staleRatesChip"));
    theme::setRole(m_staleChip, Role::noticeChip, tone::danger);
    m_staleChip->hide();
    connect(m_staleChip, &QPushButton::clicked, this, &ProductsScreen::openStaleRates);
    right->addWidget(m_staleChip);
    auto* refresh = new QPushButton(QStringLiteral("⟳"), header);
    refresh->setObjectName(QStringLiteral("refresh"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    connect(refresh, &QPushButton::clicked, this, &ProductsScreen::reload);
    right->addWidget(refresh);
    row->addLayout(right);
    return header;
}

QWidget* ProductsScreen::buildSearchBar() {
    m_searchBar = new QWidget(this);
    m_searchBar->setMaximumWidth(900);
    auto* row = new QHBoxLayout(m_searchBar);
    row->setContentsMargins(0, 8, 0, 8);
    row->addWidget(new QLabel(QStringLiteral("🔍"), m_searchBar));
    m_search = new QLineEdit(m_searchBar);
    m_search->setPlaceholderText(QStringLiteral("Search by name, generic, brand, SKU, category or scan barcode..."));
    row->addWidget(m_search, 1);
    m_clear = new QPushButton(QStringLiteral("✕"), m_searchBar);
    m_clear->setToolTip(QStringLiteral("Clear"));
    m_clear->hide();
    row->addWidget(m_clear);
    m_scan = new QPushButton(QStringLiteral("▥"), m_searchBar);
    m_scan->setToolTip(QStringLiteral("Scan Barcode"));
    row->addWidget(m_scan);
    m_searchBar->setVisible(m_canSearch);

    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(kSearchDelayMs);
    connect(m_searchTimer, &QTimer::timeout, this, &ProductsScreen::reload);
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_clear->setVisible(!text.isEmpty()); });
    // Only the user's own edits wait for the pause in typing: a text the screen puts in itself (the
    // home screen's search, a scan, the clear button) reloads at once, and only once.
    connect(m_search, &QLineEdit::textEdited, this, [this] { m_searchTimer->start(); });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_searchTimer->stop();
        m_search->clear();
        reload();
    });
    connect(m_scan, &QPushButton::clicked, this, &ProductsScreen::scan);
    return m_searchBar;
}

// ---- arguments ----

void ProductsScreen::setRefreshCounter(int counter) {
    const bool changed = m_refreshCounter && *m_refreshCounter != counter;
    m_refreshCounter = counter;
    if (changed) loadFigures();
}

void ProductsScreen::setGlobalSearch(const std::optional<QString>& query) {
    if (!query || query == m_globalSearch) return;
    m_globalSearch = query;
    m_searchTimer->stop();
    m_search->setText(*query);
    reload();
}

// ---- loading ----

void ProductsScreen::loadFigures() {
    ProductService* products = &m_context.inventory().products();
    ProductSuggestionService* suggestions = &m_context.inventory().suggestions();
    runAsync(
        this,
        [products, suggestions, withStale = m_canEdit] {
            Figures f;
            if (withStale) f.staleRates = products->countProductsAtRatesNotInForce();
            f.activeProducts = products->getProductCount();
            f.stockOuts = products->getStockOutCount();
            f.activeSuggestions = suggestions->countActiveSuggestions();
            return f;
        },
        [this](AsyncResult<Figures> result) {
            // A figure that could not be read keeps its last value and says so; the list is loaded
            // all the same, since it does not depend on the figures.
            if (result.ok()) {
                m_activeProducts = result.value->activeProducts;
                m_stockOuts = result.value->stockOuts;
                m_activeSuggestions = result.value->activeSuggestions;
                m_staleRates = result.value->staleRates;
            } else if (!m_denied) {
                SnackBar::showError(this, result.message());
            }
            showState();
            Q_EMIT figuresLoaded();
            reload();
        });
}

void ProductsScreen::reload() {
    ++m_generation;
    ++m_reloads;
    m_loading = true;
    m_loadingMore = false;
    showState();
    fetchPage(true);
}

void ProductsScreen::fetchPage(bool first) {
    const QString query = first ? m_search->text().trimmed() : m_listQuery;
    const int offset = first ? 0 : m_offset;
    const quint64 generation = m_generation;
    ProductService* service = &m_context.inventory().products();
    ++m_requests;
    runAsync(
        this,
        [service, query, offset] {
            return query.isEmpty() ? service->getAllProducts(kPageSize, offset)
                                   : service->searchProducts(query, kPageSize, offset);
        },
        [this, first, query, generation](AsyncResult<std::vector<Product>> result) {
            if (generation != m_generation) return;
            m_loading = false;
            m_loadingMore = false;
            if (!result.ok()) {
                // The list stays as it was, with its offset and "more", so the page can be asked for again.
                if (!m_denied) SnackBar::showError(this, result.message());
                showState();
                Q_EMIT loaded();
                return;
            }
            if (first) {
                m_products.clear();
                m_offset = 0;
                m_listQuery = query;
                rebuildCards();
            }
            std::vector<Product>& page = *result.value;
            const int before = int(m_products.size());
            m_products.insert(m_products.end(), page.begin(), page.end());
            m_offset += int(page.size());
            m_hasMore = page.size() == size_t(kPageSize);
            for (int i = before; i < int(m_products.size()); ++i) m_cards.push_back(makeCard(i, m_gridCards));
            placeCards();
            showState();
            Q_EMIT loaded();
        });
}

void ProductsScreen::loadMore() {
    if (m_loadingMore || !m_hasMore || m_loading) return;
    m_loadingMore = true;
    showState();
    fetchPage(false);
}

void ProductsScreen::onScroll(int value) {
    const QScrollBar* bar = m_scroll->verticalScrollBar();
    if (value >= bar->maximum() - kLoadMoreWithin && !m_loadingMore && m_hasMore && !m_loading) loadMore();
}

// ---- showing ----

QString ProductsScreen::bodyState() const {
    switch (m_body->currentIndex()) {
    case 0: return QStringLiteral("loading");
    case 1: return QStringLiteral("list");
    default: return QStringLiteral("empty");
    }
}

void ProductsScreen::showState() {
    m_summary->setText(QStringLiteral("Managing %1 items in stock.").arg(m_activeProducts));
    m_activeBox->setText(QString::number(m_activeProducts));
    m_stockOutBox->setText(QString::number(m_stockOuts));
    m_chip->setText(QStringLiteral("💡 Suggestions (%1)").arg(m_activeSuggestions));
    m_chip->setVisible(m_activeSuggestions > 0 && m_canAdd);
    m_staleChip->setText(QStringLiteral("⚠ ") + StaleGstRatesDialog::countText(m_staleRates));
    m_staleChip->setVisible(m_staleRates > 0 && m_canEdit);
    const bool any = !m_products.empty() && !m_loading;
    m_excel->setEnabled(any);
    m_pdf->setEnabled(any);
    m_moreSpinner->setVisible(m_loadingMore);
    if (m_loading)
        m_body->setCurrentIndex(0);
    else
        m_body->setCurrentIndex(m_products.empty() ? 2 : 1);
}

void ProductsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_grid) applyLayout();
}

void ProductsScreen::applyLayout() {
    const Responsive::Layout layout = Responsive::layoutFor(window()->width(), true);
    const bool mobile = layout == Responsive::Layout::mobile;
    m_figures->setVisible(!mobile);
    m_excel->setVisible(!mobile);
    m_pdf->setVisible(!mobile);
    // The chip stands under the summary line on a narrow window and at the right otherwise.
    QBoxLayout* chipHome = mobile ? m_titles : m_right;
    if (chipHome->indexOf(m_chip) < 0) {
        (mobile ? m_right : m_titles)->removeWidget(m_chip);
        if (mobile)
            m_titles->addWidget(m_chip, 0, Qt::AlignLeft);
        else
            m_right->insertWidget(m_right->count() - 1, m_chip);
    }
    const int columns = mobile ? 1 : layout == Responsive::Layout::tablet ? 2 : 3;
    const bool grid = !mobile;
    if (grid != m_gridCards) {
        m_gridCards = grid;
        m_columns = columns;
        rebuildCards();
        for (int i = 0; i < int(m_products.size()); ++i) m_cards.push_back(makeCard(i, m_gridCards));
    }
    m_columns = columns;
    placeCards();
}

void ProductsScreen::rebuildCards() {
    while (m_grid->count() > 0) delete m_grid->takeAt(0);
    for (QWidget* c : m_cards) c->deleteLater();
    m_cards.clear();
}

void ProductsScreen::placeCards() {
    while (m_grid->count() > 0) delete m_grid->takeAt(0);
    const int columns = std::max(1, m_columns);
    // Grid cards keep their shape: 1.8 times as wide as high on two columns, 2.0 on three.
    const double aspect = columns == 2 ? 1.8 : 2.0;
    const int width = m_scroll->viewport()->width();
    const int cardWidth = (width - (columns - 1) * kCardGap) / columns;
    for (int i = 0; i < int(m_cards.size()); ++i) {
        QWidget* c = m_cards[size_t(i)];
        if (m_gridCards && cardWidth > 0)
            c->setFixedHeight(std::max(int(cardWidth / aspect), c->minimumSizeHint().height()));
        m_grid->addWidget(c, i / columns, i % columns);
    }
    for (int c = 0; c < 3; ++c) m_grid->setColumnStretch(c, c < columns ? 1 : 0);
}

QWidget* ProductsScreen::makeCard(int index, bool grid) {
    std::function<void()> edit;
    if (m_canEdit) edit = [this, index] { editProduct(index); };
    return ProductCard::build(m_products[size_t(index)], grid, m_grid->parentWidget(),
                              [this, index] { openProduct(index); }, std::move(edit));
}

QWidget* ProductsScreen::card(int index) const {
    return index >= 0 && index < int(m_cards.size()) ? m_cards[size_t(index)] : nullptr;
}

QPushButton* ProductsScreen::editButton(int index) const {
    QWidget* c = card(index);
    return c ? c->findChild<QPushButton*>(QStringLiteral("edit")) : nullptr;
}

// ---- actions ----

void ProductsScreen::afterClosed(const std::any& result) {
    if (saved(result)) reload();
}

void ProductsScreen::openProduct(int index) {
    AppRouter* router = AppRouter::of(this);
    if (!router || index < 0 || index >= int(m_products.size())) return;
    QPointer<ProductsScreen> self(this);
    router->push(RouteTarget(kProductDetailRoute, m_products[size_t(index)]), [self](const std::any& result) {
        if (self) self->afterClosed(result);
    });
}

void ProductsScreen::editProduct(int index) {
    AppRouter* router = AppRouter::of(this);
    if (!m_canEdit || !router || index < 0 || index >= int(m_products.size())) return;
    QPointer<ProductsScreen> self(this);
    const RouteTarget form(kAddProductRoute, AddProductScreen::Opening{.product = m_products[size_t(index)]});
    router->push(form, [self](const std::any& result) {
        if (self) self->afterClosed(result);
    });
}

void ProductsScreen::openStaleRates() {
    auto* dialog = new StaleGstRatesDialog(m_context.inventory().products(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &StaleGstRatesDialog::rerated, this, [this](int changed) {
        if (changed > 0) loadFigures();
    });
    dialog->open();
}

void ProductsScreen::openSuggestions() {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    QPointer<ProductsScreen> self(this);
    router->push(QStringLiteral("/product-suggestions"), [self](const std::any&) {
        if (self) self->loadFigures();
    });
}

void ProductsScreen::scan() {
    if (Responsive::isDesktop(this)) {
        // A keyboard-wedge scanner types into the search field like any text.
        SnackBar::show(this, kScannerReady, SnackBar::Kind::info, 2000);
        m_search->setFocus();
        return;
    }
    AppRouter* router = AppRouter::of(this);
    if (!router || !router->hasRoute(kScanBarcodeRoute.path)) {
        SnackBar::show(this, QStringLiteral("Failed to access camera."), SnackBar::Kind::error, 4000);
        return;
    }
    QPointer<ProductsScreen> self(this);
    router->push(kScanBarcodeRoute, QStringLiteral("Scan Barcode"), [self](std::optional<QString> code) {
        if (!self || !code || *code == QStringLiteral("-1")) return;
        self->m_searchTimer->stop();
        self->m_search->setText(*code);
        self->reload();
    });
}

catalogue::WorkbookTable ProductsScreen::workbookExport() const {
    catalogue::WorkbookTable table;
    table.title = QStringLiteral("Inventory Master");
    table.headers = {QStringLiteral("Product Name"),
                     QStringLiteral("Generic Name"),
                     QStringLiteral("SKU"),
                     QStringLiteral("Barcode"),
                     QStringLiteral("Brand"),
                     QStringLiteral("Category"),
                     QStringLiteral("MRP (Rs.)"),
                     QStringLiteral("Selling Price (Rs.)"),
                     QStringLiteral("Cost Price (Rs.)"),
                     QStringLiteral("GST %"),
                     QStringLiteral("Pack Size"),
                     QStringLiteral("Unit"),
                     QStringLiteral("Total Stock"),
                     QStringLiteral("Rack Location")};
    const auto text = [](const std::optional<QString>& value) -> WorkbookCell {
        if (!value) return std::monostate{};
        return *value;
    };
    for (const Product& p : m_products) {
        table.rows.push_back({p.name, text(p.genericName), p.sku, p.barcode, text(p.brand), p.category, p.mrp,
                              p.sellingPrice, p.costPrice,
                              p.gstRate ? WorkbookCell(*p.gstRate) : WorkbookCell(std::monostate{}), p.packSize,
                              p.packSizeUnit, qint64(p.totalStock), text(p.rackLocation)});
    }
    table.summaryLine =
        QStringLiteral("Total Products: %1  |  Out of Stock: %2").arg(m_products.size()).arg(m_stockOuts);
    return table;
}

catalogue::PdfTable ProductsScreen::pdfExport() const {
    catalogue::PdfTable table;
    table.title = QStringLiteral("Inventory Master");
    table.headers = {QStringLiteral("Product Name"), QStringLiteral("SKU"),       QStringLiteral("Brand"),
                     QStringLiteral("Category"),     QStringLiteral("MRP (Rs.)"), QStringLiteral("Stock"),
                     QStringLiteral("Rack")};
    table.columnWidths = {2, 1, 1, 1, 1, 0.6, 0.8};
    for (const Product& p : m_products)
        table.rows.push_back({p.name, p.sku, p.brand.value_or(QString()), p.category,
                              QStringLiteral("Rs. ") + QString::number(p.mrp, 'f', 2), QString::number(p.totalStock),
                              p.rackLocation.value_or(QString())});
    table.footer = QStringLiteral("Total: %1  |  Out of Stock: %2").arg(m_products.size()).arg(m_stockOuts);
    return table;
}

void ProductsScreen::exportExcel() {
    if (m_products.empty()) return;
    QPointer<ProductsScreen> self(this);
    catalogue::exportTable(this, m_context, workbookExport(), [self] {
        if (self) Q_EMIT self->exportFinished();
    });
}

void ProductsScreen::exportPdf() {
    if (m_products.empty()) return;
    QPointer<ProductsScreen> self(this);
    catalogue::exportTable(this, m_context, pdfExport(), [self] {
        if (self) Q_EMIT self->exportFinished();
    });
}
