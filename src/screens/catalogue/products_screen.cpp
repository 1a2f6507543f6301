/*
 * Shows the stock as searchable cards read page by page, with figures, notices and exports in the
 * header. Text from the search field goes to m_rows, which reads pages from the product service
 * and reports back through onRead, pageIn and pageFailed; each of these ends in showState, which
 * sets the widgets from the members. loadFigures reads the header counts and then always reloads
 * the list, while reload alone rereads only the list. The permission flags are read first in the
 * constructor, because building the widgets depends on them. Routes and dialogs opened from here
 * report back through callbacks that trigger one of the two reloads.
 */
#include "screens/catalogue/products_screen.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <utility>
#include <QStyle>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "screens/purchasing/purchasing_routes.h"
#include "screens/catalogue/product_form_routes.h"
#include "screens/catalogue/catalogue_routes.h"
#include "providers/app_context.h"
#include "providers/inventory_services.h"
#include "widgets/stale_gst_rates_dialog.h"
#include "services/inventory/product_service.h"
#include "services/inventory/product_suggestion_service.h"
#include "services/session/auth_service.h"
#include "utils/number_forms.h"
#include "widgets/busy_spinner.h"
#include "widgets/card_list_pages.h"
#include "widgets/loading_pane.h"
#include "widgets/paged_list_view.h"
#include "screens/catalogue/product_row_delegate.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"
#include "widgets/plain_label.h"
#include "widgets/flush_layout.h"

namespace {

// The category whose prescription-only products carry the "Rx ONLY" badge.
const QString kRxCategory = QStringLiteral("HEALTH & WELLNESS");

// Carries the counts from the background job to its callback in one piece. The zero defaults
// matter for staleRates, which is left unread for a user who may not edit.
struct Figures {
    qint64 activeProducts = 0;
    qint64 stockOuts = 0;
    qint64 activeSuggestions = 0;
    qint64 staleRates = 0;
};

// Treats a missing text and an empty one alike, so neither produces a subtitle or a chip.
bool nonEmpty(const std::optional<QString>& text) { return text && !text->isEmpty(); }

} // namespace

// The order is fixed: permissions, widgets, initial search text, layout, then the first load. The
// text has to be in the field before loadFigures, whose callback calls reload, and reload takes
// its query from the field.
ProductsScreen::ProductsScreen(AppContext& context, const std::optional<QString>& initialSearch, QWidget* parent)
    : QWidget(parent), m_context(context), m_globalSearch(initialSearch) {
    setObjectName(QStringLiteral("ProductsScreen"));
    AuthService& auth = context.auth();
    // The flags are read once here, so a permission changed later does not show until the screen
    // is built again.
    m_denied = !auth.hasPermission(QStringLiteral("inventory_view"));
    m_canSearch = auth.hasPermission(QStringLiteral("inventory_search"));
    m_canAdd = auth.hasPermission(QStringLiteral("inventory_add"));
    m_canEdit = auth.hasPermission(QStringLiteral("inventory_edit"));

    auto* outer = flushColumn(this);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    // The notice must be added first: it becomes page 0 and the content page 1, the numbers used
    // for setCurrentIndex below.
    m_pages->addWidget(catalogue::accessDenied(m_pages, kDenied));

    buildContent();
    m_pages->setCurrentIndex(m_denied ? 0 : 1);

    // setText does not emit textEdited, so this starts no delayed search of its own; the reload
    // after the figures picks the text up.
    if (initialSearch) m_search->setText(*initialSearch);
    applyLayout();
    // Without the right to view, the figures and the list still load behind the notice.
    loadFigures();
}

// The header and search bar are built before the list, because buildList hands m_search to the
// view and would otherwise pass a field that does not exist yet.
void ProductsScreen::buildContent() {
    auto* content = new QWidget(m_pages);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 12);
    column->addWidget(buildHeader());
    column->addWidget(buildSearchBar());

    m_body = new LoadingPane(content);
    m_body->setBusySpinner(tone::accent);
    buildList(m_body);
    auto* empty = new QWidget(m_body);
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    auto* box = plainLabel(QStringLiteral("📦"), empty, Role::symbol);
    emptyColumn->addWidget(box, 0, Qt::AlignHCenter);
    emptyColumn->addWidget(new QLabel(QStringLiteral("No products found"), empty), 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    m_body->setEmptyPage(empty);
    column->addWidget(m_body, 1);
    // Stands below the list for later pages only; a read from the start uses the pane's own busy
    // page.
    m_moreSpinner = new BusySpinner(tone::accent, 20, content);
    m_moreSpinner->hide();
    column->addWidget(m_moreSpinner, 0, Qt::AlignHCenter);
    m_pages->addWidget(content);
}

// Sets up the model, its callbacks, the view and the delegate. Reading is left to the model: the
// lambda given to it answers one page for a query, a position and a limit.
void ProductsScreen::buildList(QWidget* parent) {
    ProductService* service = &m_context.inventory().products();
    m_rows = new RetryingPagedRows<Product>(
        [service](const QString& query, const PageAfter<Product>& after, int limit) {
            // The two reads continue differently: a search goes on from after.shown, the full list
            // from a position made out of the row in after.row, or from the beginning when there
            // is none.
            if (!query.isEmpty()) return service->searchProducts(query, limit, after.shown);
            return service->getAllProducts(limit, after.row ? std::optional(ProductService::pageAfter(*after.row))
                                                            : std::nullopt);
        },
        [this](const Product& p, int role) { return rowData(p, role); }, this, kPageSize, kSearchDelayMs);
    // Runs for each read with the offset it starts from. Offset 0 is a fresh list: it counts as a
    // reload, raises m_loading and emits reloading. A larger offset is a further page, which
    // leaves the cards up and only brings out the small spinner through showState.
    m_rows->onRead = [this](int offset) {
        ++m_requests;
        if (offset > 0) {
            showState();
            return;
        }
        ++m_reloads;
        m_loading = true;
        showState();
        Q_EMIT reloading();
    };
    connect(m_rows, &PagedListModel::pageLoaded, this, &ProductsScreen::pageIn);
    connect(m_rows, &PagedListModel::loadFailed, this, &ProductsScreen::pageFailed);

    m_list = new PagedListView(parent);
    m_list->setObjectName(QStringLiteral("productList"));
    // The cards flow in rows of one to three, as wide as the window allows.
    m_list->setFlow(QListView::LeftToRight);
    m_list->setWrapping(true);
    m_list->setResizeMode(QListView::Adjust);
    m_delegate = new ProductRowDelegate(m_list);
    m_list->setItemDelegate(m_delegate);
    m_list->setModel(m_rows);
    // The cells are cut from the view's new width before anything else lays it out or reads it: a
    // relayout left for later let the view stand, until then, in cells cut for its old width.
    connect(m_list, &PagedListView::viewportResized, this, &ProductsScreen::applyLayout);
    // Mouse events of a scroll area arrive at its viewport, so the filter for the edit button has
    // to sit there and not on the list.
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &PagedListView::chosen, this, &ProductsScreen::openProduct);
    // The list's keys stand in the search field too, and typing on the list goes on in the field:
    // only a user who may search is given that.
    if (m_canSearch) m_list->setSearchField(m_search, PagedListView::FieldUse::keysOnly);
    m_body->setContent(m_list);
}

QWidget* ProductsScreen::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = flushRow(header);
    auto* titles = new QVBoxLayout;
    // This column and the right-hand row are kept as members because applyLayout moves the
    // suggestions chip between them.
    m_titles = titles;
    auto* tags = new QHBoxLayout;
    auto* hub = plainLabel(QStringLiteral("INVENTORY HUB"), header, Role::badge);
    tags->addWidget(hub);
    tags->addWidget(new QLabel(QStringLiteral("ACTIVE REPOSITORY"), header));
    tags->addStretch(1);
    titles->addLayout(tags);
    auto* title = plainLabel(QStringLiteral("Inventory Master"), header, Role::headline);
    titles->addWidget(title);
    m_summary = new QLabel(header);
    m_summary->setObjectName(QStringLiteral("summary"));
    titles->addWidget(m_summary);
    row->addLayout(titles, 1);

    auto* right = new QHBoxLayout;
    m_right = right;
    m_figures = new QWidget(header);
    m_figures->setObjectName(QStringLiteral("figures"));
    flushRow(m_figures);
    // Builds a framed caption with a value below it and returns the value's label, so that
    // showState can fill it in. The "0" stands until then.
    const auto figureBox = [this](const QString& label, const QString& name, const QColor& colour) {
        auto* frame = new QFrame(m_figures);
        theme::setRole(frame, Role::card);
        auto* col = new QVBoxLayout(frame);
        auto* caption = plainLabel(label, frame, Role::caption);
        auto* value = plainLabel(QStringLiteral("0"), frame, Role::amount, colour);
        value->setObjectName(name);
        col->addWidget(caption);
        col->addWidget(value);
        m_figures->layout()->addWidget(frame);
        return value;
    };
    m_activeBox = figureBox(QStringLiteral("ACTIVE SKUs"), QStringLiteral("activeSkus"), tone::ink);
    m_stockOutBox = figureBox(QStringLiteral("STOCK OUTS"), QStringLiteral("stockOuts"),
                              catalogue::stockColour(catalogue::StockLevel::out));
    right->addWidget(m_figures);
    m_exports = catalogue::exportButtons(header);
    connect(m_exports.excel, &QPushButton::clicked, this, &ProductsScreen::exportExcel);
    connect(m_exports.pdf, &QPushButton::clicked, this, &ProductsScreen::exportPdf);
    right->addWidget(m_exports.excel);
    right->addWidget(m_exports.pdf);
    m_chip = new QPushButton(header);
    m_chip->setObjectName(QStringLiteral("suggestionsChip"));
    theme::setRole(m_chip, Role::noticeChip);
    connect(m_chip, &QPushButton::clicked, this, &ProductsScreen::openSuggestions);
    right->addWidget(m_chip);
    m_staleChip = new QPushButton(header);
    m_staleChip->setObjectName(QStringLiteral("staleRatesChip"));
    theme::setRole(m_staleChip, Role::noticeChip, tone::danger);
    // Hidden until showState has a count above zero and a user who may edit.
    m_staleChip->hide();
    connect(m_staleChip, &QPushButton::clicked, this, &ProductsScreen::openStaleRates);
    right->addWidget(m_staleChip);
    // Has to stay the last item in this row: applyLayout puts the suggestions chip back at the
    // place just before the last one.
    auto* refresh = new QPushButton(QStringLiteral("⟳"), header);
    refresh->setObjectName(QStringLiteral("refresh"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    connect(refresh, &QPushButton::clicked, this, &ProductsScreen::reload);
    right->addWidget(refresh);
    row->addLayout(right);
    return header;
}

// The field is created even for a user who may not search, and only the bar is hidden, because
// reload and searchAtOnce use m_search without checking for it.
QWidget* ProductsScreen::buildSearchBar() {
    m_searchBar = new QWidget(this);
    m_searchBar->setObjectName(QStringLiteral("searchBar"));
    m_searchBar->setMaximumWidth(900);
    auto* row = new QHBoxLayout(m_searchBar);
    row->setContentsMargins(0, 8, 0, 8);
    row->addWidget(new QLabel(QStringLiteral("🔍"), m_searchBar));
    m_search = new QLineEdit(m_searchBar);
    m_search->setPlaceholderText(QStringLiteral("Search by name, generic, brand, SKU, category or scan barcode..."));
    row->addWidget(m_search, 1);
    m_clear = new QPushButton(QStringLiteral("✕"), m_searchBar);
    m_clear->setObjectName(QStringLiteral("clearSearch"));
    m_clear->setToolTip(QStringLiteral("Clear"));
    m_clear->hide();
    row->addWidget(m_clear);
    m_scan = new QPushButton(QStringLiteral("▥"), m_searchBar);
    m_scan->setObjectName(QStringLiteral("scanBarcode"));
    m_scan->setToolTip(QStringLiteral("Scan Barcode"));
    row->addWidget(m_scan);
    m_searchBar->setVisible(m_canSearch);

    // Follows textChanged, not textEdited, so the clear button also appears for text the screen
    // put in itself.
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_clear->setVisible(!text.isEmpty()); });
    // Only the user's own edits wait for the pause in typing: a text the screen puts in itself (the
    // home screen's search, a scan, the clear button) reloads at once, and only once.
    connect(m_search, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_rows->setSearchText(text.trimmed()); });
    // Enter asks the model to search without waiting out the typing pause.
    connect(m_search, &QLineEdit::returnPressed, this, [this] { m_rows->searchNow(); });
    connect(m_clear, &QPushButton::clicked, this, [this] { searchAtOnce(QString()); });
    connect(m_scan, &QPushButton::clicked, this, &ProductsScreen::scan);
    return m_searchBar;
}

// ---- arguments ----

void ProductsScreen::setRefreshCounter(int counter) {
    // The first value is only remembered, as the constructor has already started a load. With 3,
    // 3, 4 passed in turn, only the 4 loads again.
    const bool changed = m_refreshCounter && *m_refreshCounter != counter;
    m_refreshCounter = counter;
    if (changed) loadFigures();
}

// Acts only on a query that differs from the last one given, the constructor's included. Passing
// the same one again therefore leaves alone whatever the user has typed since, and no query at all
// leaves the field as it is.
void ProductsScreen::setGlobalSearch(const std::optional<QString>& query) {
    if (!query || query == m_globalSearch) return;
    m_globalSearch = query;
    searchAtOnce(*query);
}

// The text goes in first, because reload reads the query back from the field.
void ProductsScreen::searchAtOnce(const QString& text) {
    m_search->setText(text);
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
                // The figures are replaced together or not at all, so the header never mixes
                // counts from two reads.
                m_activeProducts = result.value->activeProducts;
                m_stockOuts = result.value->stockOuts;
                m_activeSuggestions = result.value->activeSuggestions;
                m_staleRates = result.value->staleRates;
            } else if (!m_denied) {
                SnackBar::showError(this, result.message());
            }
            showState();
            reload();
        });
}

// Rereads the list from the start for the trimmed field text. The query is set before the reload
// so that the read uses the new one.
void ProductsScreen::reload() {
    // The field's text as it stands, even one still waiting for the pause in typing.
    m_rows->setSearchText(m_search->text().trimmed());
    m_rows->reload();
}

// Only a page from offset 0 ends the loading state, since a further page never raised it.
void ProductsScreen::pageIn(int offset) {
    if (offset == 0) m_loading = false;
    showState();
    Q_EMIT loaded();
}

void ProductsScreen::pageFailed(const QString& message) {
    // The list stays as it was, with its "more", so the page can be asked for again.
    if (m_rows->readingFrom() == 0) m_loading = false;
    // Behind the access notice a failure is not announced, though the state is still updated and
    // loaded still emitted.
    if (!m_denied) SnackBar::showError(this, message);
    showState();
    Q_EMIT loaded();
}

const std::vector<Product>& ProductsScreen::products() const { return m_rows->rows(); }

// True only for a further page; a read from the start has offset 0 and is shown by m_loading
// instead.
bool ProductsScreen::isLoadingMore() const { return m_rows->isLoading() && m_rows->readingFrom() > 0; }

bool ProductsScreen::hasMore() const { return !m_rows->isComplete(); }

bool ProductsScreen::isSearchPausing() const { return m_rows->isPausing(); }

int ProductsScreen::searchPauseLeftMs() const { return m_rows->pauseRemainingMs(); }

// Answers the model for one product and one role; a role not listed gives an empty value. The
// texts are built on each call from the product, so nothing here needs refreshing when the rows
// change.
QVariant ProductsScreen::rowData(const Product& p, int role) const {
    switch (role) {
    case Qt::DisplayRole: return p.name.toUpper();
    case Qt::ToolTipRole: return p.name;
    // An empty string, not a missing value, stands for a product without a generic name.
    case ProductRowDelegate::SubtitleRole: return nonEmpty(p.genericName) ? *p.genericName : QString();
    case ProductRowDelegate::FigureRole: return QStringLiteral("▣ %1 UNITS").arg(p.totalStock);
    case ProductRowDelegate::AccentRole: return catalogue::stockColour(catalogue::stockLevel(p));
    case ProductRowDelegate::ChipsRole: {
        QStringList chips{p.category};
        if (nonEmpty(p.brand)) chips << *p.brand;
        return chips;
    }
    case ProductRowDelegate::WideChipsRole: return QStringList{p.subCategory + QStringLiteral(" > ") + p.productType};
    case ProductRowDelegate::BadgeRole:
        // Both conditions must hold: a prescription-only product of another category gets no
        // badge.
        return p.category == kRxCategory && p.isPrescriptionRequired ? QStringLiteral("Rx ONLY") : QString();
    case ProductRowDelegate::PriceCaptionRole: return QStringLiteral("TERMINAL PRICE");
    case ProductRowDelegate::PriceRole: return NumberForms::screenMoney(p.sellingPrice);
    // Every card gets the same answer, because editing is a right of the user and not a property
    // of the product.
    case ProductRowDelegate::EditableRole: return m_canEdit;
    default: return {};
    }
}

// ---- showing ----

QString ProductsScreen::bodyState() const { return CardListPages::pageName(*m_body); }

// Sets the header, chips, buttons and body from the members alone, so it can be called at any time
// once the widgets exist. Call it after changing a figure or m_loading.
void ProductsScreen::showState() {
    m_summary->setText(QStringLiteral("Managing %1 items in stock.").arg(m_activeProducts));
    m_activeBox->setText(QString::number(m_activeProducts));
    m_stockOutBox->setText(QString::number(m_stockOuts));
    m_chip->setText(QStringLiteral("💡 Suggestions (%1)").arg(m_activeSuggestions));
    // Needs both a count above zero and the right to add, as adding to the stock is what the
    // suggestions lead to.
    m_chip->setVisible(m_activeSuggestions > 0 && m_canAdd);
    m_staleChip->setText(QStringLiteral("⚠ ") + StaleGstRatesDialog::countText(m_staleRates));
    m_staleChip->setVisible(m_staleRates > 0 && m_canEdit);
    // Exports are off while the list is being read again, even though the old rows may still be in
    // the model.
    const bool any = !products().empty() && !m_loading;
    m_exports.excel->setEnabled(any);
    m_exports.pdf->setEnabled(any);
    m_moreSpinner->setVisible(isLoadingMore());
    // Loading is tested before emptiness, so a first read shows the spinner and not "No products
    // found".
    if (m_loading)
        m_body->showBusy();
    else if (products().empty())
        m_body->showEmpty();
    else
        m_body->showContent();
}

void ProductsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // applyLayout uses the list, the header widgets and the delegate, so it must wait until they
    // are built.
    if (m_list) applyLayout();
}

// Fits the header and the card grid to the width. The window's width chooses the layout, while the
// list's own width sets the size of a cell, so it has to run on a resize of either.
void ProductsScreen::applyLayout() {
    const Responsive::Layout layout = Responsive::layoutFor(window()->width(), true);
    const bool mobile = layout == Responsive::Layout::mobile;
    m_figures->setVisible(!mobile);
    m_exports.excel->setVisible(!mobile);
    m_exports.pdf->setVisible(!mobile);
    // The chip stands under the summary line on a narrow window and at the right otherwise.
    QBoxLayout* chipHome = mobile ? m_titles : m_right;
    // Moves the chip only when it is not in its new home yet. Without this test each resize would
    // take it out and insert it again.
    if (chipHome->indexOf(m_chip) < 0) {
        (mobile ? m_right : m_titles)->removeWidget(m_chip);
        if (mobile)
            m_titles->addWidget(m_chip, 0, Qt::AlignLeft);
        else
            m_right->insertWidget(m_right->count() - 1, m_chip);
    }
    m_columns = mobile ? 1 : layout == Responsive::Layout::tablet ? 2 : 3;
    // The cells share the list's width less a scroll bar's, so that a scroll bar coming or going
    // never changes the cards' size (the view lays its rows out in that room, less a pixel or two
    // of its own frame).
    const int width =
        m_list->width() - 2 * m_list->frameWidth() - m_list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 2;
    // Grid cards keep their shape: 1.8 times as wide as high on two columns, 2.0 on three.
    const auto shape = mobile ? ProductRowDelegate::Shape::list : ProductRowDelegate::Shape::grid;
    const double aspect = m_columns == 2 ? 1.8 : 2.0;
    // The lower bound of 1 keeps the cell width positive while the list is still narrower than
    // what is taken off. Items are laid out again only when setShape reports true, which spares
    // the work on resizes that do not alter the cells.
    if (m_delegate->setShape(shape, qMax(1, width / m_columns), aspect)) m_list->doItemsLayout();
}

// Gives an empty rectangle for an index outside the rows read so far.
QRect ProductsScreen::cardRect(int index) const {
    if (index < 0 || index >= m_rows->rowCount()) return {};
    return ProductRowDelegate::cardRect(m_list->visualRect(m_rows->index(index)));
}

// Without the right to edit there is no rectangle, which also makes editButtonAt find nothing, so
// clicks on that spot reach the list like any other.
std::optional<QRect> ProductsScreen::editButtonRect(int index) const {
    if (!m_canEdit || index < 0 || index >= m_rows->rowCount()) return std::nullopt;
    return m_delegate->editButtonRect(m_list->visualRect(m_rows->index(index)), m_list->font());
}

QString ProductsScreen::shownName(int index) const {
    if (index < 0 || index >= m_rows->rowCount()) return {};
    const QModelIndex at = m_rows->index(index);
    return m_delegate->shownTitle(m_list->visualRect(at), m_list->font(), at);
}

QVariant ProductsScreen::cardData(int index, int role) const {
    return index >= 0 && index < m_rows->rowCount() ? m_rows->index(index).data(role) : QVariant();
}

// Takes a position in the viewport and returns the row whose edit button lies there, or -1 for
// empty space, another part of a card or a user who may not edit.
int ProductsScreen::editButtonAt(const QPoint& pos) const {
    const QModelIndex at = m_list->indexAt(pos);
    if (!at.isValid()) return -1;
    const std::optional<QRect> button = editButtonRect(at.row());
    return button && button->contains(pos) ? at.row() : -1;
}

// Splits a click between the card and its edit button. A press on the button is remembered in
// m_pressedEdit and kept from the list; the matching release opens the form. Other mouse events
// fall through, so the list can emit chosen for the rest of the card.
bool ProductsScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
         event->type() == QEvent::MouseButtonDblClick)) {
        // The edit button is the card's own: a click on it edits, and never opens the detail too.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return QWidget::eventFilter(watched, event);
        const int row = editButtonAt(mouse->position().toPoint());
        // A double click is handled as a press, since Qt sends it in place of the second press;
        // the release after it then edits as usual.
        if (event->type() != QEvent::MouseButtonRelease) {
            // Stored even when it is -1, so that a press elsewhere clears whatever an earlier one
            // left.
            m_pressedEdit = row;
            return row >= 0;
        }
        // Only a release over the button the press went down on edits; a release away from it still
        // ends that press.
        const int pressed = std::exchange(m_pressedEdit, -1);
        // Pressing on row 2 and letting go over the button of row 5 edits neither, but the release
        // is still consumed.
        if (row >= 0 && row == pressed) editProduct(row);
        return row >= 0 || pressed >= 0;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- actions ----

void ProductsScreen::afterClosed(bool saved) {
    if (saved) reload();
}

// Called with the row the list reports as chosen. Nothing happens without a router or for a row
// that is no longer there.
void ProductsScreen::openProduct(int index) {
    AppRouter* router = AppRouter::of(this);
    if (!router || index < 0 || index >= int(products().size())) return;
    QPointer<ProductsScreen> self(this);
    // The screen may be gone when the route closes, hence the guarded pointer. A route closed
    // without an answer counts as unchanged.
    router->push(kProductDetailRoute, products()[size_t(index)], [self](std::optional<bool> changed) {
        if (self) self->afterClosed(changed.value_or(false));
    });
}

// Checks the permission itself as well, so a call that does not come through the edit button is
// held to the same rule.
void ProductsScreen::editProduct(int index) {
    AppRouter* router = AppRouter::of(this);
    if (!m_canEdit || !router || index < 0 || index >= int(products().size())) return;
    QPointer<ProductsScreen> self(this);
    router->push(kAddProductRoute, AddProductScreen::Opening{.product = products()[size_t(index)]},
                 [self](std::optional<Product> saved) {
                     if (self) self->afterClosed(saved.has_value());
                 });
}

// open does not block, so the result arrives through the signal, and the dialog deletes itself on
// closing. Only a change to at least one product reloads, and through loadFigures, so that the
// chip's count and the cards are both read again.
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
    // Reloads without asking whether anything changed: suggestions may have been dismissed or
    // turned into products there, which affects the chip, the counts and the list.
    router->push(kProductSuggestionsRoute, [self] {
        if (self) self->loadFigures();
    });
}

// On a desktop it only puts the focus in the search field and tells the user. Elsewhere it opens
// the scanner route, and a code read there becomes the search text.
void ProductsScreen::scan() {
    if (Responsive::isDesktop(this)) {
        // A keyboard-wedge scanner types into the search field like any text.
        SnackBar::show(this, kScannerReady, SnackBar::Kind::info, 2000);
        m_search->setFocus();
        return;
    }
    AppRouter* router = AppRouter::of(this);
    // The route may not be registered, so this is checked before pushing and the user gets a
    // message instead.
    if (!router || !router->hasRoute(kScanBarcodeRoute.path)) {
        SnackBar::show(this, QStringLiteral("Failed to access camera."), SnackBar::Kind::error, 4000);
        return;
    }
    QPointer<ProductsScreen> self(this);
    router->push(kScanBarcodeRoute, QStringLiteral("Scan Barcode"), [self](std::optional<QString> code) {
        // "-1" is treated like no answer at all, so it never becomes a search.
        if (!self || !code || *code == QStringLiteral("-1")) return;
        self->searchAtOnce(*code);
    });
}

// Turns the products held by the list into a table, in their shown order. Each row must keep the
// order of the headers, as cells and headers are matched by position alone.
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
    // A missing value becomes an empty cell, while an empty string that is present stays a text.
    const auto text = [](const std::optional<QString>& value) -> WorkbookCell {
        if (!value) return std::monostate{};
        return *value;
    };
    for (const Product& p : products()) {
        // Prices, tax rate and stock go in as numbers without a currency sign, which the headers
        // carry instead. A missing rate leaves its cell empty, so it is not mistaken for a rate of
        // 0.
        table.rows.push_back({p.name, text(p.genericName), p.sku, p.barcode, text(p.brand), p.category, p.mrp,
                              p.sellingPrice, p.costPrice,
                              p.gstRate ? WorkbookCell(*p.gstRate) : WorkbookCell(std::monostate{}), p.packSize,
                              p.packSizeUnit, qint64(p.totalStock), text(p.rackLocation)});
    }
    table.summaryLine =
        QStringLiteral("Total Products: %1  |  Out of Stock: %2").arg(products().size()).arg(m_stockOuts);
    return table;
}

// A shorter table than the workbook's, with seven columns. Headers, widths and cells are matched
// by position, so a new column has to be added to all three.
catalogue::PdfTable ProductsScreen::pdfExport() const {
    catalogue::PdfTable table;
    table.title = QStringLiteral("Inventory Master");
    table.headers = {QStringLiteral("Product Name"), QStringLiteral("SKU"),       QStringLiteral("Brand"),
                     QStringLiteral("Category"),     QStringLiteral("MRP (Rs.)"), QStringLiteral("Stock"),
                     QStringLiteral("Rack")};
    // The widths are relative to each other: the name gets twice the room of the SKU, and the
    // stock a little over half of it.
    table.columnWidths = {2, 1, 1, 1, 1, 0.6, 0.8};
    // Cells are plain text here, so the price is formatted on the spot, 12.5 becoming "Rs. 12.50",
    // and a missing brand or rack turns into an empty string.
    for (const Product& p : products())
        table.rows.push_back({p.name, p.sku, p.brand.value_or(QString()), p.category,
                              QStringLiteral("Rs. ") + QString::number(p.mrp, 'f', 2), QString::number(p.totalStock),
                              p.rackLocation.value_or(QString())});
    table.footer = QStringLiteral("Total: %1  |  Out of Stock: %2").arg(products().size()).arg(m_stockOuts);
    return table;
}

// An empty list ends here without exportFinished, so a caller must not wait for the signal in that
// case.
void ProductsScreen::exportExcel() {
    if (products().empty()) return;
    QPointer<ProductsScreen> self(this);
    // The table is built before the export starts, so a reload during the export does not alter
    // what is written. The callback checks that the screen still exists before it emits.
    catalogue::exportTable(this, m_context, workbookExport(), [self] {
        if (self) Q_EMIT self->exportFinished();
    });
}

// Follows the same steps as the workbook export with the smaller table, and ends in the same
// signal, which does not tell the two apart.
void ProductsScreen::exportPdf() {
    if (products().empty()) return;
    QPointer<ProductsScreen> self(this);
    catalogue::exportTable(this, m_context, pdfExport(), [self] {
        if (self) Q_EMIT self->exportFinished();
    });
}
