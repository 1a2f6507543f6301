/*
 * Builds the sales list page and keeps its widgets in step with a paged invoice model. Filters and
 * sort order live in the screen's members; loadInitial hands them to the model and reloads it, and
 * the model's signals lead back to showBody, which sets the total, the buttons and the body from
 * the model's state. The search text goes another way, as the list view is given the field
 * directly. Without the viewing permission only a denial page is built, and the model and the
 * other widgets stay null. Both exports work on the bills loaded so far.
 */
#include "screens/invoices/invoices_screen.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "screens/invoices/invoices_routes.h"
#include "models/stored_enum.h"
#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "screens/invoices/invoice_card_delegate.h"
#include "screens/invoices/invoice_list_model.h"
#include "services/documents/workbook.h"
#include "services/session/auth_service.h"
#include "utils/money.h"
#include "widgets/access_denied_page.h"
#include "widgets/busy_spinner.h"
#include "widgets/export_helper.h"
#include "widgets/loading_pane.h"
#include "widgets/paged_list_view.h"
#include "widgets/plain_label.h"
#include "widgets/responsive.h"
#include "widgets/scroll_page.h"
#include "widgets/snack_bar.h"
#include "utils/number_forms.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

const QString kDefaultSort = QStringLiteral("invoiceDate");
const QString kAllModes = QStringLiteral("All");

// The locale is fixed to English, so month names do not follow the system's language.
QString day(const QDate& date, const QString& format) { return QLocale(QLocale::English).toString(date, format); }

QString dateTime(const QDateTime& at, const QString& format) {
    // Converted to local time first, so a bill stored in another time zone prints with this
    // machine's day and hour.
    return QLocale(QLocale::English).toString(at.toLocalTime(), format);
}

// The search the list's filters stand for.
InvoiceSearchFilters filtersOf(const InvoicesScreen& screen) {
    InvoiceSearchFilters filters;
    filters.status = screen.status();
    filters.paymentMode = screen.paymentMode();
    if (const auto range = screen.dateRange())
        filters.dateRange = InvoiceSearchFilters::DateRange{QDateTime(range->first, QTime(0, 0)),
                                                            QDateTime(range->second, QTime(0, 0))};
    filters.minAmount = screen.minAmount();
    filters.maxAmount = screen.maxAmount();
    return filters;
}

} // namespace

InvoicesScreen::InvoicesScreen(AppContext& context, int refreshCounter, QWidget* parent)
    : QWidget(parent), m_context(context), m_refreshCounter(refreshCounter) {
    setObjectName(QStringLiteral("InvoicesScreen"));
    AuthService& auth = context.auth();
    // This check comes before the model and the widgets exist. After a refusal they stay null,
    // which is why invoices(), totalRevenue() and bodyText() test for null.
    if (!auth.hasPermission(QStringLiteral("sales_view"))) {
        buildDenied();
        return;
    }
    m_canExport = auth.hasPermission(QStringLiteral("sales_export"));
    m_canSeeDrafts = auth.hasPermission(QStringLiteral("sales_view_draft"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 0);
    outer->addWidget(buildHeader());
    // Must come before buildBody, which passes the search field made here to the list view.
    outer->addWidget(buildSearchRow());

    m_filterBar = new QFrame(this);
    m_filterBar->setObjectName(QStringLiteral("activeFilters"));
    auto* bar = new QHBoxLayout(m_filterBar);
    bar->setContentsMargins(0, 4, 0, 4);
    auto* caption = plainLabel(QStringLiteral("ACTIVE FILTERS"), m_filterBar, Role::overline);
    bar->addWidget(caption);
    auto* chipScroll = scrollPage(nullptr, m_filterBar);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFixedHeight(34);
    // The chips share one horizontal layout inside a scroll area of fixed height, so many active
    // filters do not make the bar taller.
    auto* chipHost = new QWidget(chipScroll);
    m_chips = new QHBoxLayout(chipHost);
    m_chips->setContentsMargins(0, 0, 0, 0);
    chipScroll->setWidget(chipHost);
    bar->addWidget(chipScroll, 1);
    auto* clearAll = new QPushButton(QStringLiteral("CLEAR ALL"), m_filterBar);
    connect(clearAll, &QPushButton::clicked, this, &InvoicesScreen::resetFilters);
    bar->addWidget(clearAll);
    outer->addWidget(m_filterBar);

    outer->addWidget(buildBody(), 1);

    // The panel is kept out of this layout; resizeEvent calls placePanel for it instead.
    m_panel = buildFilterPanel();
    m_panel->hide();

    refreshFilterViews();
    // Comes last because the model's signals run showBody, which uses the buttons, the total, the
    // empty page and the list without null checks.
    loadInitial();
}

// The cards over the model, with the pages shown in their place: busy, empty, failed.
QWidget* InvoicesScreen::buildBody() {
    auto* host = new QWidget(this);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    m_body = new LoadingPane(host);
    m_body->setBusySpinner(tone::action);
    m_model = new InvoiceListModel(m_context.billing().invoices(), this);
    m_list = new PagedListView(m_body, PagedListView::Rules::bounded);
    m_list->setObjectName(QStringLiteral("invoiceCards"));
    m_list->setFlow(QListView::LeftToRight);
    m_list->setWrapping(true);
    m_list->setResizeMode(QListView::Adjust);
    // The cells follow the width the cards get, which is known once the list is laid out.
    connect(m_list, &PagedListView::viewportResized, this, &InvoicesScreen::layoutCards);
    m_cards = new InvoiceCardDelegate(m_list);
    m_list->setItemDelegate(m_cards);
    m_list->setModel(m_model);
    // The field's text is the model's search text, read again once the typing pauses.
    m_list->setSearchField(m_search);
    connect(m_list, &PagedListView::chosen, this, &InvoicesScreen::openInvoice);
    m_body->setContent(m_list);
    auto* empty = new QWidget;
    auto* emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(new QLabel(QStringLiteral("🧾"), empty), 0, Qt::AlignHCenter);
    emptyLayout->addWidget(plainLabel(kEmpty, empty, Role::notice), 0, Qt::AlignHCenter);
    m_emptyClear = new QPushButton(QStringLiteral("Clear Filters"), empty);
    connect(m_emptyClear, &QPushButton::clicked, this, &InvoicesScreen::resetFilters);
    emptyLayout->addWidget(m_emptyClear, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    m_body->setEmptyPage(empty);
    column->addWidget(m_body, 1);
    // Sits below the pane and not inside it, so the cards stay in view while a further page is
    // read.
    m_moreSpinner = new BusySpinner(tone::action, 24, host);
    m_moreSpinner->hide();
    column->addWidget(m_moreSpinner, 0, Qt::AlignHCenter);
    // The widgets are brought up to date before the signal goes out, so a listener on loaded()
    // already sees the new state.
    connect(m_model, &PagedListModel::pageLoaded, this, [this] {
        showBody();
        Q_EMIT loaded();
    });
    connect(m_model, &PagedListModel::loadFailed, this, &InvoicesScreen::readFailed);
    // A read afresh shows the spinner in place of the cards (a search once its typing paused).
    connect(m_model, &PagedListModel::readStarted, this, [this] { showBody(); });
    return host;
}

void InvoicesScreen::buildDenied() {
    // The flag makes setRefreshCounter, loadInitial, loadMore and resizeEvent return before they
    // touch a model or widgets that were never created.
    m_denied = true;
    layOutAccessDenied(this, QStringLiteral("You do not have permission to view sales records."));
}

QWidget* InvoicesScreen::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* titles = new QVBoxLayout;
    auto* badge = plainLabel(QStringLiteral("SALES TERMINAL"), header, Role::overline, tone::action);
    auto* caption = plainLabel(QStringLiteral("TRANSACTION LEDGER"), header, Role::caption);
    auto* title = plainLabel(QStringLiteral("Sales History"), header, Role::headline);
    titles->addWidget(badge);
    titles->addWidget(caption);
    titles->addWidget(title);
    row->addLayout(titles, 1);
    m_excel = new QPushButton(QStringLiteral("▦"), header);
    m_excel->setObjectName(QStringLiteral("excel"));
    m_excel->setToolTip(QStringLiteral("Export Excel"));
    m_pdf = new QPushButton(QStringLiteral("PDF"), header);
    m_pdf->setObjectName(QStringLiteral("pdf"));
    m_pdf->setToolTip(QStringLiteral("Export PDF"));
    connect(m_excel, &QPushButton::clicked, this, &InvoicesScreen::exportExcel);
    connect(m_pdf, &QPushButton::clicked, this, &InvoicesScreen::exportPdf);
    row->addWidget(m_excel);
    row->addWidget(m_pdf);
    auto* refresh = new QPushButton(QStringLiteral("⟳"), header);
    refresh->setToolTip(QStringLiteral("Refresh"));
    // Reads again from the first page with the filters and order as they stand; nothing is reset.
    connect(refresh, &QPushButton::clicked, this, &InvoicesScreen::loadInitial);
    row->addWidget(refresh);
    m_totalBox = new QFrame(header);
    m_totalBox->setObjectName(QStringLiteral("totalBox"));
    theme::setRole(m_totalBox, Role::panel);
    auto* box = new QVBoxLayout(m_totalBox);
    auto* boxCaption = plainLabel(QStringLiteral("TOTAL REVENUE"), m_totalBox, Role::overline);
    // Starts blank; showBody writes the amount, or a dash when the total could not be read.
    m_totalLabel = plainLabel(QString(), m_totalBox, Role::amount);
    m_totalLabel->setObjectName(QStringLiteral("totalRevenue"));
    box->addWidget(boxCaption);
    box->addWidget(m_totalLabel);
    row->addWidget(m_totalBox);
    return header;
}

QWidget* InvoicesScreen::buildSearchRow() {
    auto* searchRow = new QWidget(this);
    auto* row = new QHBoxLayout(searchRow);
    row->setContentsMargins(0, 8, 0, 0);
    m_search = new QLineEdit(searchRow);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Search invoice, customer or phone..."));
    // Shown while there is a text to clear (a reset of the filters clears it too).
    auto* clear = new QPushButton(QStringLiteral("✕"), searchRow);
    clear->setToolTip(QStringLiteral("Clear"));
    clear->hide();
    m_filterButton = new QPushButton(QStringLiteral("FILTERS"), searchRow);
    m_filterButton->setObjectName(QStringLiteral("filterButton"));
    row->addWidget(m_search, 1);
    row->addWidget(clear);
    row->addWidget(m_filterButton);
    // The button is the connection's context object, so the lambda is disconnected when the button
    // is destroyed.
    connect(m_search, &QLineEdit::textChanged, clear, [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
    connect(clear, &QPushButton::clicked, m_search, &QLineEdit::clear);
    connect(m_filterButton, &QPushButton::clicked, this, &InvoicesScreen::openFilters);
    // Without the permission the row is hidden but still built, because buildBody needs the search
    // field either way.
    searchRow->setVisible(m_context.auth().hasPermission(QStringLiteral("sales_search_filter")));
    return searchRow;
}

// ---- arguments ----

void InvoicesScreen::setRefreshCounter(int counter) {
    // The constructor has already loaded once for its own counter, so being handed that number
    // again starts no second read. Built with 0, a later 1 reloads and another 1 does nothing.
    if (m_denied || m_refreshCounter == counter) return;
    m_refreshCounter = counter;
    loadInitial();
}

QString InvoicesScreen::statusText(InvoiceStatus status) { return InvoiceListModel::statusText(status); }

// No currency sign is added: 950 gives "950.00", and the summary lines of both exports put "Rs."
// before it themselves.
QString InvoicesScreen::indian(double value) { return QLocale(QStringLiteral("en_IN")).toString(value, 'f', 2); }

// ---- loading ----

const std::vector<Invoice>& InvoicesScreen::invoices() const {
    // The method returns a reference, so a denied screen needs an empty list that outlives the
    // call.
    static const std::vector<Invoice> none;
    return m_model ? m_model->invoices() : none;
}
double InvoicesScreen::totalRevenue() const { return m_model ? m_model->total() : 0; }
bool InvoicesScreen::isLoading() const { return m_model && m_model->isLoadingFirst(); }
bool InvoicesScreen::isLoadingMore() const { return m_model && m_model->isLoadingMore(); }
bool InvoicesScreen::hasMore() const { return m_model && !m_model->isComplete(); }
int InvoicesScreen::pageRequests() const { return m_model ? m_model->readCount() : 0; }
QAbstractScrollArea* InvoicesScreen::scrollArea() const { return m_list; }

// Uses the model without a null check, so a caller must rule out the denied screen first, as
// loadInitial does.
void InvoicesScreen::passQuery() { m_model->setQuery(filtersOf(*this), m_sortBy, m_ascending); }

void InvoicesScreen::loadInitial() {
    if (m_denied) return;
    // The query is set before the reload, so that the read runs with the current filters and not
    // the previous ones.
    passQuery();
    m_model->reload();
}

void InvoicesScreen::loadMore() {
    // The same canFetchMore and fetchMore pair that Qt's views use, so the model alone decides
    // whether another page may be read.
    if (m_denied || !m_model->canFetchMore()) return;
    m_model->fetchMore();
}

void InvoicesScreen::readFailed(const QString& message) {
    qDebug().noquote() << QStringLiteral("Error fetching invoices: ") + message;
    SnackBar::showError(this, message);
    // What was shown stays shown; a list never read says why instead of "none".
    showBody();
    // Sent after a failure too, so whoever waits for a read to come back is not left waiting.
    Q_EMIT loaded();
}

// ---- showing ----

int InvoicesScreen::columns() const { return Responsive::cardColumns(this); }

QString InvoicesScreen::bodyText() const {
    // The pane is null on a denied screen, which then reports no text.
    if (!m_body) return {};
    if (m_body->state() == LoadingPane::State::empty) return kEmpty;
    return m_body->failureText();
}

// Works everything out anew from the model and the window width and keeps no state of its own, so
// it can run after any of the model's signals, whether a read has started, ended or failed.
void InvoicesScreen::showBody() {
    const bool wide = !Responsive::isMobile(this);
    const bool any = !invoices().empty();
    m_excel->setVisible(m_canExport && wide);
    m_pdf->setVisible(m_canExport && wide);
    // Matches the exports themselves, which return at once when no bill is listed.
    m_excel->setEnabled(any);
    m_pdf->setEnabled(any);
    m_totalBox->setVisible(wide);
    // A total that could not be read is not a total of nothing.
    m_totalLabel->setText(m_model->totalFailed() ? QStringLiteral("₹ —") : NumberForms::screenMoney(totalRevenue()));
    m_moreSpinner->setVisible(isLoadingMore());
    // With no filter active an empty list is simply empty, and clearing would change nothing.
    m_emptyClear->setVisible(activeFilterCount() > 0);
    layoutCards();
    // A first load that failed: nothing is known, so no "No sales records found".
    m_body->showRows(isLoading(), any, m_model->everLoaded() ? QString() : m_model->failure());
}

// Works out one cell size for all cards from the column count, the viewport width and the font,
// and hands it to the delegate. It runs when the viewport or the screen is resized and after each
// change in the model's reading state.
void InvoicesScreen::layoutCards() {
    const int wanted = columns();
    const int natural = InvoiceCardDelegate::naturalHeight(m_list->font());
    // The division drops the fraction and one pixel per cell is kept spare, so the cells of a row
    // stay narrower than the viewport: 900 wide in three columns gives 299 each, 897 in all. A
    // viewport without width would give -1, hence the lower limit of 1.
    const int cellWidth = std::max(1, m_list->viewport()->width() / wanted - 1);
    // The grids keep their cells in proportion: 1.5 wide to 1 high in two columns, 1.7 in three.
    const double ratio = wanted == 3 ? 1.7 : 1.5;
    const int cardWidth = cellWidth - InvoiceCardDelegate::kSpacing;
    // A single column takes the natural height. In a grid the tallest of three wins: a card 300
    // wide in two columns asks for 300 / 1.5 = 200, one 150 wide asks for 100 and gets at least
    // 120, and the natural height replaces either when it is larger.
    const QSize cell(cellWidth, wanted == 1 ? natural : std::max({120, int(cardWidth / ratio), natural}));
    // Ends the chain when nothing changed. A new layout can show or hide the scroll bar, which
    // resizes the viewport and leads back into this method.
    if (cell == m_cards->cellSize()) return;
    m_cards->setCellSize(cell);
    // The view keeps the item positions it worked out earlier, so it must lay them out again for
    // the new size.
    m_list->doItemsLayout();
}

void InvoicesScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_denied) return;
    placePanel();
    layoutCards();
    // Repeats the part of showBody that depends on the width, since a resize brings no signal from
    // the model. The total's text and the enabled state do not depend on it.
    const bool wide = !Responsive::isMobile(this);
    m_excel->setVisible(m_canExport && wide);
    m_pdf->setVisible(m_canExport && wide);
    m_totalBox->setVisible(wide);
}

// ---- actions ----

void InvoicesScreen::openInvoice(int index) {
    // The index comes from outside, and the list may have been reloaded with fewer bills since it
    // was taken.
    if (index < 0 || index >= int(invoices().size())) return;
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    // The detail can close after this screen is gone; the guarded pointer then reads null and the
    // callback does nothing.
    QPointer<InvoicesScreen> self(this);
    router->push(kInvoiceDetailRoute, invoices()[size_t(index)], [self](std::optional<bool> changed) {
        // A detail closed without a result gives an empty optional, which counts as unchanged and
        // keeps the list and its scroll position.
        if (self && changed.value_or(false)) self->loadInitial();
    });
}

// Names the chosen period for both exports: the PDF takes it as its subtitle, the workbook in its
// summary line.
QString InvoicesScreen::dateSubtitle() const {
    if (!m_range) return QStringLiteral("All Time");
    return day(m_range->first, QStringLiteral("dd MMM yyyy")) + QStringLiteral(" — ") +
           day(m_range->second, QStringLiteral("dd MMM yyyy"));
}

// Adds up the listed bills only, whatever their status, while totalRevenue() takes its figure from
// the model. With 20 of 50 matching bills loaded, the exports state the sum of those 20, which
// agrees with the rows they print.
double InvoicesScreen::loadedTotal() const {
    Money sum;
    for (const Invoice& i : invoices()) sum += Money::of(i.totalAmount);
    return sum.rupees();
}

void InvoicesScreen::exportPdf() {
    // Returns without exportFinished, so a caller must not wait for that signal when the list is
    // empty.
    if (invoices().empty()) return;
    std::vector<QStringList> rows;
    for (const Invoice& i : invoices())
        rows.push_back({i.shownNo(), i.customerName, i.customerPhone.value_or(QString()),
                        dateTime(i.invoiceDate, QStringLiteral("dd MMM yyyy")), statusText(i.status), i.paymentMode,
                        indian(i.totalAmount), indian(i.paidAmount), indian(i.balanceAmount)});
    const QString footer =
        QStringLiteral("Invoices: %1  |  Total Revenue: Rs.%2").arg(invoices().size()).arg(indian(loadedTotal()));
    QPointer<InvoicesScreen> self(this);
    // The nine headings, the nine cells of each row and the nine numbers after the rows belong
    // together by position, so a new column has to be added to all three at the same place.
    ExportHelper::exportPdf(this, m_context.exportSources(), QStringLiteral("Sales History"),
                            {QStringLiteral("Invoice No"), QStringLiteral("Customer"), QStringLiteral("Phone"),
                             QStringLiteral("Date"), QStringLiteral("Status"), QStringLiteral("Mode"),
                             QStringLiteral("Total"), QStringLiteral("Paid"), QStringLiteral("Balance")},
                            rows, {1.2, 2.0, 1.2, 1.2, 0.9, 0.9, 1.0, 1.0, 1.0}, dateSubtitle(), footer, [self] {
                                if (self) Q_EMIT self->exportFinished();
                            });
}

void InvoicesScreen::exportExcel() {
    if (invoices().empty()) return;
    std::vector<WorkbookRow> rows;
    // Unlike in the PDF, the amounts are passed as they are and not as formatted text, and the
    // date carries the time of day. The cells must keep the order of the nine headings below.
    for (const Invoice& i : invoices())
        rows.push_back({i.shownNo(), i.customerName, i.customerPhone.value_or(QString()),
                        dateTime(i.invoiceDate, QStringLiteral("dd MMM yyyy HH:mm")), statusText(i.status),
                        i.paymentMode, i.totalAmount, i.paidAmount, i.balanceAmount});
    const QString summary = QStringLiteral("Period: %1  |  Invoices: %2  |  Total Revenue: Rs.%3")
                                .arg(dateSubtitle())
                                .arg(invoices().size())
                                .arg(indian(loadedTotal()));
    // Guards the callback in case the export ends after the screen was destroyed.
    QPointer<InvoicesScreen> self(this);
    ExportHelper::exportExcel(this, m_context.exportSources(), QStringLiteral("Sales History"),
                              {QStringLiteral("Invoice No"), QStringLiteral("Customer"), QStringLiteral("Phone"),
                               QStringLiteral("Date"), QStringLiteral("Status"), QStringLiteral("Payment Mode"),
                               QStringLiteral("Total (Rs.)"), QStringLiteral("Paid (Rs.)"),
                               QStringLiteral("Balance (Rs.)")},
                              rows, summary, [self] {
                                  if (self) Q_EMIT self->exportFinished();
                              });
}
