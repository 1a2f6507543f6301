/*
 * Builds and drives the ledger page: a header with search, filters and exports, and one scrolled
 * page of tiles, tools, totals and transaction rows. The constructor creates the widgets once, and
 * the render methods then fill them from the filters, the rows read so far and the width of the
 * window. A changed search text starts a timer that ends in loadInitialData, which hands the
 * search to LedgerRowsModel; the model's signals come back to pageIn or pageFailed, and both
 * redraw the list. Scrolling near the end asks the model for the next page. Without the view
 * permission none of this is built, so most model and widget pointers stay null.
 */
#include "screens/ledger/ledger_screen.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

#include "providers/app_context.h"
#include "providers/books_services.h"
#include "widgets/empty_page.h"
#include "widgets/journal_painted_rows.h"
#include "screens/ledger/ledger_rows.h"
#include "screens/ledger/ledger_style.h"
#include "services/books/financial_service.h"
#include "services/session/auth_service.h"
#include "widgets/busy_spinner.h"
#include "widgets/loading_pane.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/plain_label.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

// The order matters: the permissions come first because buildHeader reads them, and
// loadInitialData comes last because it uses the timer, the search field, the pane and the model.
LedgerScreen::LedgerScreen(AppContext& context, int refreshCounter, QWidget* parent)
    : QWidget(parent), m_context(context), m_refreshCounter(refreshCounter) {
    setObjectName(QStringLiteral("LedgerScreen"));
    AuthService& auth = context.auth();
    m_canView = auth.hasPermission(QStringLiteral("financials_view"));
    // Returning here leaves the timer, the pane and the model null. That is why the methods that
    // can be called from outside test m_canView or the pointer before they use them.
    if (!m_canView) {
        buildDenied();
        return;
    }
    m_canExport = auth.hasPermission(QStringLiteral("financials_export"));
    m_canFilter = auth.hasPermission(QStringLiteral("financials_search_filter"));

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* main = new QVBoxLayout;
    main->addWidget(buildHeader());
    main->addWidget(buildBody(), 1);
    outer->addLayout(main, 1);
    // The panel stands in the outer row beside the main column, so when it is shown it takes its
    // 350 pixels from the page instead of covering it.
    m_panelHost = new QFrame(this);
    m_panelHost->setObjectName(QStringLiteral("filterDrawer"));
    m_panelHost->setFixedWidth(350);
    theme::setRole(m_panelHost, Role::drawer);
    (new QVBoxLayout(m_panelHost))->setContentsMargins(0, 0, 0, 0);
    m_panelHost->layout()->addWidget(buildFilterPanel());
    m_panelHost->hide();
    outer->addWidget(m_panelHost);

    // Each change of the text starts the single-shot timer again, so only the last one leads to a
    // read: with changes at 0, 200 and 400 ms the read starts at 900 ms.
    m_debounce = new QTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(kSearchDelayMs);
    connect(m_debounce, &QTimer::timeout, this, &LedgerScreen::loadInitialData);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& value) {
        m_clearSearch->setVisible(!value.isEmpty());
        m_debounce->start();
    });
    // The keys of the page are seen before any shortcut of the shell around it.
    qApp->installEventFilter(this);
    // Draws the captions and tiles before the first page is asked for. The screen may not be in
    // its final window yet, so the width class used here can be replaced by showEvent.
    renderAll();
    loadInitialData();
}

LedgerScreen::~LedgerScreen() {
    // qApp is null once the application object is gone, which can happen before a late-destroyed
    // screen gets here.
    if (qApp) qApp->removeEventFilter(this);
}

// Fills the bare widget with a notice. It sets no layout members, so nothing here may be followed
// by a render or a load.
void LedgerScreen::buildDenied() {
    emptyPage(this, {{QStringLiteral("⊘"), Role::symbol, {}},
                     {QStringLiteral("Access Denied"), Role::headline, {}},
                     {QStringLiteral("You do not have permission to view financial ledgers."), {}, {}}});
}

// The desktop test comes first and the mobile test second; a width that is neither is medium. Only
// wide gives the table, and only narrow gives the short texts and the summary in two rows.
LedgerScreen::Width LedgerScreen::widthClass() const {
    if (Responsive::isDesktop(this)) return Width::wide;
    if (Responsive::isMobile(this)) return Width::narrow;
    return Width::medium;
}

// ---- the frame ----

QWidget* LedgerScreen::buildHeader() {
    // Labels whose text depends on the width or the filters are created empty or with a default
    // here and are set by renderHeader. m_canExport and m_canFilter must already hold their
    // values, since they decide which buttons are visible.
    auto* header = new QWidget(this);
    auto* layout = new QVBoxLayout(header);
    auto* top = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    m_badge = plainLabel(QString(), header, Role::overline, tone::accent);
    titles->addWidget(m_badge);
    titles->addWidget(plainLabel(QStringLiteral("Ledger & Accounts"), header, Role::headline));
    top->addLayout(titles, 1);
    m_gst = new QPushButton(QStringLiteral("GST RETURN"), header);
    m_gst->setObjectName(QStringLiteral("gstReturn"));
    m_gst->setVisible(m_context.auth().hasPermission(QStringLiteral("financials_gst_return")));
    connect(m_gst, &QPushButton::clicked, this, &LedgerScreen::openGstReturn);
    top->addWidget(m_gst);
    m_excel = new QPushButton(QStringLiteral("⊞"), header);
    m_excel->setObjectName(QStringLiteral("exportExcel"));
    m_excel->setToolTip(QStringLiteral("Export Excel"));
    m_pdf = new QPushButton(QStringLiteral("⎙"), header);
    m_pdf->setObjectName(QStringLiteral("exportPdf"));
    m_pdf->setToolTip(QStringLiteral("Export PDF"));
    m_excel->setVisible(m_canExport);
    m_pdf->setVisible(m_canExport);
    connect(m_excel, &QPushButton::clicked, this, &LedgerScreen::exportExcel);
    connect(m_pdf, &QPushButton::clicked, this, &LedgerScreen::exportPdf);
    top->addWidget(m_excel);
    top->addWidget(m_pdf);
    layout->addLayout(top);

    auto* searchRow = new QHBoxLayout;
    m_search = new QLineEdit(header);
    m_search->setObjectName(QStringLiteral("ledgerSearch"));
    m_clearSearch = new QPushButton(QStringLiteral("✕"), header);
    m_clearSearch->hide();
    // Clearing the field emits textChanged like typing does, so it hides this button and reads
    // again after the delay. The refresh button below reads at once.
    connect(m_clearSearch, &QPushButton::clicked, m_search, &QLineEdit::clear);
    auto* refresh = new QPushButton(QStringLiteral("⟳"), header);
    refresh->setToolTip(QStringLiteral("Refresh (F5)"));
    connect(refresh, &QPushButton::clicked, this, &LedgerScreen::loadInitialData);
    m_filterButton = new QPushButton(QStringLiteral("☰ FILTERS"), header);
    m_filterButton->setObjectName(QStringLiteral("filterButton"));
    m_filterButton->setVisible(m_canFilter);
    connect(m_filterButton, &QPushButton::clicked, this, &LedgerScreen::openFilters);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_clearSearch);
    searchRow->addWidget(refresh);
    searchRow->addWidget(m_filterButton);
    layout->addLayout(searchRow);

    m_filterBar = new QFrame(header);
    auto* bar = new QHBoxLayout(m_filterBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(plainLabel(QStringLiteral("ACTIVE FILTERS"), m_filterBar, Role::overline));
    auto* chipsHost = new QWidget(m_filterBar);
    m_chips = new QHBoxLayout(chipsHost);
    m_chips->setContentsMargins(0, 0, 0, 0);
    // The chips have a scroll area of their own with a height limit, so many active filters scroll
    // sideways instead of making the header taller.
    auto* chipsScroll = new QScrollArea(m_filterBar);
    chipsScroll->setWidget(chipsHost);
    chipsScroll->setWidgetResizable(true);
    chipsScroll->setFrameShape(QFrame::NoFrame);
    chipsScroll->setMaximumHeight(44);
    chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bar->addWidget(chipsScroll, 1);
    auto* clearAll = new QPushButton(QStringLiteral("CLEAR ALL"), m_filterBar);
    connect(clearAll, &QPushButton::clicked, this, &LedgerScreen::resetFilters);
    bar->addWidget(clearAll);
    m_filterBar->hide();
    layout->addWidget(m_filterBar);
    return header;
}

QWidget* LedgerScreen::buildBody() {
    // The pane wraps the whole scroll area: during a reload it shows its busy state for the page,
    // while a later page only shows the small spinner below the rows.
    m_pane = new LoadingPane(this);
    m_pane->setBusySpinner(tone::accent);
    m_scroll = new QScrollArea(m_pane);
    m_scroll->setObjectName(QStringLiteral("ledgerPage"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(m_scroll);
    auto* centre = new QHBoxLayout(page);
    auto* column = new QWidget(page);
    // On a very wide window the column stops growing at 1400 pixels.
    column->setMaximumWidth(1400);
    centre->addWidget(column, 1);
    auto* layout = new QVBoxLayout(column);

    // The tiles and the tools each stand in a grid of their own under their caption.
    const auto gridBelow = [column, layout] {
        auto* host = new QWidget(column);
        auto* grid = new QGridLayout(host);
        grid->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(host);
        return grid;
    };
    // The caption stays empty until the render methods run, as do the log caption and the record
    // count further down.
    m_quickCaption = plainLabel(QString(), column, Role::overline);
    layout->addWidget(m_quickCaption);
    m_quickGrid = gridBelow();

    auto* toolsHead = new QHBoxLayout;
    toolsHead->addWidget(plainLabel(QStringLiteral("ACCOUNTING TOOLS"), column, Role::overline));
    QLabel* toolsBadge = plainLabel(QStringLiteral("%1 MODULES").arg(tools().size()), column, Role::chip);
    toolsBadge->setObjectName(QStringLiteral("toolsBadge"));
    toolsHead->addWidget(toolsBadge);
    toolsHead->addStretch(1);
    layout->addLayout(toolsHead);
    m_toolsGrid = gridBelow();

    auto* logHead = new QHBoxLayout;
    m_logCaption = plainLabel(QString(), column, Role::overline);
    m_records = plainLabel(QString(), column, Role::overline);
    m_records->setObjectName(QStringLiteral("recordsCount"));
    logHead->addWidget(m_logCaption, 1);
    logHead->addWidget(m_records);
    layout->addLayout(logHead);

    layout->addWidget(buildSummaryStrip(column));

    m_empty = new QFrame(column);
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->addWidget(plainLabel(QStringLiteral("₹"), m_empty, Role::symbol), 0, Qt::AlignHCenter);
    QLabel* emptyTitle = plainLabel(QStringLiteral("No Transactions Found"), m_empty, Role::strong);
    emptyTitle->setObjectName(QStringLiteral("emptyTitle"));
    emptyLayout->addWidget(emptyTitle, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(plainLabel(QStringLiteral("Try adjusting your search or filters"), m_empty), 0,
                           Qt::AlignHCenter);
    m_empty->hide();
    layout->addWidget(m_empty);

    m_list = new PaintedRows::ListView(QStringLiteral("ledgerCards"), column);
    // The list is the model's parent, so the model is destroyed with it and needs no delete of its
    // own.
    m_rowsModel = new LedgerRowsModel(m_context.books().financial(), m_list);
    // The signal also comes for the first page of a reload. The small spinner is left out then,
    // because the pane already shows that the page is busy.
    connect(m_rowsModel, &PagedListModel::readStarted, this, [this] {
        if (m_rowsModel->isLoadingMore()) m_moreSpinner->show();
    });
    // The first argument of the signal is not needed; the number of rows in the page is, because
    // pageIn uses it to tell a short page from a full one.
    connect(m_rowsModel, &PagedListModel::pageLoaded, this, [this](int, int count) { pageIn(count); });
    connect(m_rowsModel, &PagedListModel::loadFailed, this, &LedgerScreen::pageFailed);
    m_list->setBuilder(&LedgerRowsModel::draw);
    m_list->setModel(m_rowsModel);
    m_list->fitRows(m_scroll);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    // The row chosen is not the position of the transaction: as a table, the captions take row 0
    // and the first transaction stands in row 1. transactionAt turns one into the other.
    m_list->onChoose(
        [this](const QModelIndex& index) { showTransactionDetail(m_rowsModel->transactionAt(index.row())); });
    layout->addWidget(m_list);
    m_moreSpinner = new BusySpinner(tone::accent, 20, column);
    m_moreSpinner->hide();
    layout->addWidget(m_moreSpinner, 0, Qt::AlignHCenter);
    layout->addSpacing(100);
    // The stretch takes the spare height, so a short page keeps its content at the top.
    layout->addStretch(1);
    m_scroll->setWidget(page);
    m_pane->setContent(m_scroll);
    // A scroll bar whose value doesn't change sends nothing, so a list too short to scroll never
    // gets here; pageIn covers that case for short pages.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &LedgerScreen::onScrolled);
    return m_pane;
}

// Creates the four tiles without giving them a place in the grid. renderSummary places them, since
// their cells depend on the width, so the strip has no arrangement until the first render.
QWidget* LedgerScreen::buildSummaryStrip(QWidget* parent) {
    m_summary = new QFrame(parent);
    m_summary->setObjectName(QStringLiteral("summaryStrip"));
    m_summaryGrid = new QGridLayout(m_summary);
    // Writes the new value label into the member passed by reference. The caption label is handed
    // out only where it is asked for, which is the net tile, whose caption changes with the width.
    const auto tile = [this](const QString& caption, const char* name, QLabel*& value,
                             QLabel** captionLabel = nullptr) {
        auto* box = new QFrame(m_summary);
        theme::setRole(box, Role::card);
        auto* l = new QVBoxLayout(box);
        QLabel* c = plainLabel(caption, box, Role::overline);
        if (captionLabel) *captionLabel = c;
        l->addWidget(c);
        value = plainLabel(QString(), box, Role::sectionTitle);
        value->setObjectName(QLatin1String(name));
        l->addWidget(value);
        return box;
    };
    m_summaryTiles[0] = tile(QStringLiteral("TRANSACTIONS"), "transactionCount", m_countValue);
    m_summaryTiles[1] = tile(QStringLiteral("TOTAL DEBIT"), "totalDebit", m_totalDebit);
    m_summaryTiles[2] = tile(QStringLiteral("TOTAL CREDIT"), "totalCredit", m_totalCredit);
    m_summaryTiles[3] = tile(QStringLiteral("NET BALANCE"), "netBalance", m_net, &m_netCaption);
    // Only the net tile has this third label, so it is added after the shared lambda has built the
    // box.
    m_netTrend = plainLabel(QString(), m_summaryTiles[3]);
    m_netTrend->setObjectName(QStringLiteral("netTrend"));
    m_summaryTiles[3]->layout()->addWidget(m_netTrend);
    // Debit and credit keep one colour each, so they are set once here; the colour of the net
    // depends on its sign and is set at each render.
    theme::setRole(m_totalDebit, Role::sectionTitle, LedgerStyle::sideColour(true));
    theme::setRole(m_totalCredit, Role::sectionTitle, LedgerStyle::sideColour(false));
    return m_summary;
}

void LedgerScreen::onScrolled(int value) {
    // With a maximum of 3000 the next page is asked for from 2800 on. When the maximum is 200 or
    // less, every scroll qualifies.
    if (value >= m_scroll->verticalScrollBar()->maximum() - kLoadMoreMargin) loadMoreTransactions();
}

void LedgerScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_canView) return;
    // The window is known for certain only once the screen is shown, and it changes if the screen
    // is moved into another one. The filter then moves along, so that resizes are still seen; the
    // QPointer turns null if the old window was destroyed.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow) m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    // Corrects a render made for another width, such as the one in the constructor or one from
    // before the page was hidden.
    if (m_renderedWidth != widthClass()) renderAll();
}

// ---- loading ----

void LedgerScreen::setRefreshCounter(int counter) {
    // The same counter again means nothing has changed, so no read is started.
    if (counter == m_refreshCounter) return;
    m_refreshCounter = counter;
    loadInitialData();
}

void LedgerScreen::loadInitialData() {
    if (!m_canView) return;
    // A timer still running from the last keystroke would start a second read of the same text, so
    // it is stopped; the text is taken from the field below anyway.
    m_debounce->stop();
    m_pane->cancel();
    m_pane->showBusy();
    FinancialService::Search search;
    search.query = m_search->text();
    search.dateRange = m_filters.dateRange;
    search.entityType = m_filters.entityType;
    search.minAmount = m_filters.minAmount;
    search.maxAmount = m_filters.maxAmount;
    search.type = m_filters.type;
    search.paymentMode = m_filters.paymentMode;
    search.sortBy = m_filters.sortBy;
    search.ascending = m_filters.ascending;
    // The search must be set before the reload, because the reload reads with whatever search the
    // model holds.
    m_rowsModel->setSearch(search);
    m_rowsModel->reload();
}

void LedgerScreen::loadMoreTransactions() {
    // isLoading speaks of the pane, so it holds back later pages during a reload, when the key of
    // the next page belongs to the old search. It is false while a later page is being read.
    if (!m_canView || isLoading()) return;
    m_rowsModel->readMore();
}

void LedgerScreen::pageIn(int count) {
    // Set before renderList, which shows the empty notice only after a page has arrived.
    m_loadedOnce = true;
    // A short page read a stretch at a time reads on while the list, at its new height, ends in view.
    if (hasMore() && count < FinancialService::kPageSize)
        QTimer::singleShot(0, this, [this] {
            // This runs from the event loop, after renderList below has updated the rows. The
            // layout is forced here and the waiting layout requests are delivered next; otherwise
            // the height measured would be the one from before this page.
            m_list->doItemsLayout();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // The bottom of the list in viewport coordinates. In a viewport 800 high, an end at
            // 950 reads on and one at 1100 does not. The next page comes through pageIn again, so
            // this repeats until the list is long enough, a full page arrives or nothing is left.
            const int end = m_list->mapTo(m_scroll->viewport(), QPoint(0, m_list->height())).y();
            if (end <= m_scroll->viewport()->height() + kLoadMoreMargin) loadMoreTransactions();
        });
    m_moreSpinner->hide();
    m_pane->showContent();
    renderList();
    // Sent once for each page and also after a failure, with the list already redrawn. One search
    // may therefore send it several times.
    Q_EMIT loaded();
}

// m_loadedOnce is not set here, so when the very first read fails, the page doesn't say that there
// are no transactions.
void LedgerScreen::pageFailed(const QString& message) {
    // What was shown stays; no more pages are asked for until the next reload.
    SnackBar::showError(this, QStringLiteral("Error loading ledger: ") + message);
    m_moreSpinner->hide();
    m_pane->showContent();
    renderList();
    Q_EMIT loaded();
}

const std::vector<FinancialTransaction>& LedgerScreen::transactions() const {
    // A reference must have something to refer to when there is no model; being static, the empty
    // list outlives the call.
    static const std::vector<FinancialTransaction> none;
    return m_rowsModel ? m_rowsModel->transactions() : none;
}
bool LedgerScreen::isLoadingMore() const { return m_rowsModel && m_rowsModel->isLoadingMore(); }
// A failed read ends the paging until the next reload.
bool LedgerScreen::hasMore() const {
    // Without a model nothing has been read to its end, so the answer is true;
    // loadMoreTransactions still stops at the permission test.
    return !m_rowsModel || (!m_rowsModel->isComplete() && m_rowsModel->failure().isEmpty());
}
int LedgerScreen::fetchCount() const { return m_rowsModel ? m_rowsModel->readCount() : 0; }
int LedgerScreen::fetchesDone() const { return m_rowsModel ? m_rowsModel->answerCount() : 0; }

// ---- rendering ----

void LedgerScreen::renderAll() {
    if (!m_canView) return;
    // Records the width class drawn for. showEvent and eventFilter compare with it, so a resize
    // within the same class redraws nothing.
    m_renderedWidth = widthClass();
    renderHeader();
    renderQuickActions();
    renderTools();
    renderFilterBar();
    renderFilterPanel();
    renderList();
}

void LedgerScreen::renderHeader() {
    const bool narrow = widthClass() == Width::narrow;
    m_badge->setText(QStringLiteral("ACCOUNTS TERMINAL   ") + dateSubtitle().toUpper());
    m_badge->setVisible(!narrow);
    m_gst->setText(narrow ? QStringLiteral("%") : QStringLiteral("GST RETURN"));
    m_gst->setToolTip(narrow ? QStringLiteral("GST Return") : QString());
    m_search->setPlaceholderText(narrow ? QStringLiteral("Search transactions...")
                                        : QStringLiteral("Search by entity, reference or description  (Ctrl+F)"));
    // With two active filters the button reads "☰ FILTERS  (2)" and takes the primary look; with
    // none it goes back to the plain text and the secondary look.
    const int active = countActiveFilters();
    m_filterButton->setText(active > 0 ? QStringLiteral("☰ FILTERS  (%1)").arg(active) : QStringLiteral("☰ FILTERS"));
    m_filterButton->setToolTip(active > 0 ? QStringLiteral("%1 active filter(s)").arg(active)
                                          : QStringLiteral("Open filters"));
    theme::setRole(m_filterButton, active > 0 ? Role::primaryAction : Role::secondaryAction, tone::accent);
}

void LedgerScreen::renderList() {
    if (!m_canView) return;
    const bool narrow = widthClass() == Width::narrow;
    m_logCaption->setText(narrow ? QStringLiteral("TRANSACTION LOG")
                                 : QStringLiteral("AUDIT LOG / TRANSACTION LEDGER"));
    const std::vector<FinancialTransaction>& shown = transactions();
    // Counts the rows read so far, not all that match: after a first page of 50 it says 50 even if
    // more follow.
    m_records->setText(QStringLiteral("%1 RECORDS").arg(shown.size()));
    const bool any = !shown.empty();
    m_excel->setEnabled(any);
    m_pdf->setEnabled(any);
    renderSummary();
    // All three conditions are needed: no rows, a page that has arrived, and nothing left to read.
    // A search read in stretches can bring an empty page with more to come, and that is not yet an
    // empty result.
    m_empty->setVisible(!any && m_loadedOnce && !hasMore());
    const bool table = any && widthClass() == Width::wide;
    // A page read after the others came in below them, in the model; the table or the cards change
    // only with the width or with rows coming or going.
    m_rowsModel->setTable(table);
    m_showsTable = table;
    // The object name changes with the look, so whatever finds the list by name must use the one
    // that fits the current state.
    m_list->setObjectName(table ? QStringLiteral("ledgerTable") : QStringLiteral("ledgerCards"));
}

// Adds up only the rows loaded, so the totals grow with each page read.
void LedgerScreen::renderSummary() {
    double debit = 0, credit = 0;
    for (const FinancialTransaction& t : transactions()) {
        debit += t.debitAmount;
        credit += t.creditAmount;
    }
    // Credits of 300 and debits of 500 give -200. The sign is printed separately and the amount
    // goes through std::abs, so the minus doesn't appear twice.
    const double net = credit - debit;
    m_countValue->setText(QString::number(transactions().size()));
    m_totalDebit->setText(LedgerStyle::money(debit));
    m_totalCredit->setText(LedgerStyle::money(credit));
    // A net of exactly 0 reads "+₹0.00"; the minus is U+2212.
    m_net->setText((net < 0 ? QStringLiteral("−") : QStringLiteral("+")) + LedgerStyle::money(std::abs(net)));
    // The net is what came in less what went out: its sign says a gain or a loss, as it is printed.
    m_netTrend->setText(theme::amountMark(AmountSide::result, net));
    theme::setAmountRole(m_net, Role::sectionTitle, AmountSide::result, net);
    theme::setAmountRole(m_netTrend, Role::sectionTitle, AmountSide::result, net);
    const bool narrow = widthClass() == Width::narrow;
    m_netCaption->setText(narrow ? QStringLiteral("NET") : QStringLiteral("NET BALANCE"));
    // Takes the tiles out of their old cells before they are placed again. This changes only the
    // layout; the tiles remain children of the strip.
    for (QWidget* tile : m_summaryTiles) m_summaryGrid->removeWidget(tile);
    // Where each tile stands (row, column, rows, columns): in one row, or in two when narrow.
    static constexpr int kCells[2][4][4] = {{{0, 0, 1, 1}, {0, 1, 1, 2}, {0, 3, 1, 2}, {0, 5, 1, 2}},
                                            {{0, 0, 1, 1}, {0, 1, 1, 2}, {1, 0, 1, 2}, {1, 2, 1, 1}}};
    for (int i = 0; i < 4; ++i) {
        // The bool picks the arrangement, 0 for one row and 1 for narrow. The net tile (i = 3)
        // goes to row 0, columns 5 and 6, or when narrow to row 1, column 2.
        const int* c = kCells[narrow][i];
        m_summaryGrid->addWidget(m_summaryTiles[i], c[0], c[1], c[2], c[3]);
    }
    m_summary->setVisible(!transactions().empty());
}

bool LedgerScreen::isLoading() const { return m_pane && m_pane->state() == LoadingPane::State::busy; }

QString LedgerScreen::dateSubtitle() const {
    if (!m_filters.dateRange) return QStringLiteral("All Time");
    // The locale is fixed, so the month names stay English like the other texts of the page,
    // whatever the system language.
    const QLocale english(QLocale::English);
    return english.toString(m_filters.dateRange->first, QStringLiteral("dd MMM yyyy")) + QStringLiteral(" – ") +
           english.toString(m_filters.dateRange->second, QStringLiteral("dd MMM yyyy"));
}

// ---- keys and the window ----

bool LedgerScreen::ownsKeyTarget(QObject* watched) const {
    // The application's filter also sees objects that are not widgets, so the type is tested
    // before the cast. A hidden page must not take the keys meant for the page shown in its place.
    if (!watched->isWidgetType() || !isVisible()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // A dialog or a sheet over the page is a window of its own and keeps its keys.
    return widget == this || isAncestorOf(widget);
}

bool LedgerScreen::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The width class follows the window, so its resize is what switches between table and cards.
    // The event is only watched and goes on to the window.
    if (watched == m_watchedWindow && type == QEvent::Resize) {
        if (m_renderedWidth != widthClass()) renderAll();
        return QWidget::eventFilter(watched, event);
    }
    // Every event of the application passes here, so all but the two key types leave early. Both
    // of them carry a QKeyEvent, which the cast below relies on.
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return QWidget::eventFilter(watched, event);
    if (!ownsKeyTarget(watched)) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Claiming the override keeps the shell's shortcuts of the same keys from firing; the key press
    // that follows is acted on here.
    if (type == QEvent::ShortcutOverride) {
        // Passing false asks whether the page uses the key without acting on it; acting here as
        // well would carry out one press twice.
        if (!handleKey(*key, false)) return QWidget::eventFilter(watched, event);
        event->accept();
        return true;
    }
    // True ends the key press here, so the focused widget doesn't get it. False lets it through,
    // which is how ordinary typing reaches the search field.
    return handleKey(*key, true);
}
