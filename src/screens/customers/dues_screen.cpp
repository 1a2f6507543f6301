/*
 * Runs the dues screen: two paged lists of parties read from the services off a shared loading
 * pane, narrowed in memory by one search text and settled through a pushed route. A full load
 * clears both tabs, reads totals and first pages in one piece of work, then hands them to
 * appendPage and rebuildList; scrolling adds later pages through loadMore. The loaded parties stay
 * in m_tabs, while the views show copies of the rows the search lets through, so a row number must
 * go through visible() to reach its party. The pane's generation ties a page read to the full load
 * it belongs to. After a change to parties, search or tab, the list is rebuilt or restyled before
 * refreshTabs renews the labels.
 */
#include "screens/customers/dues_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "config/app_router.h"
#include "screens/customers/customers_routes.h"
#include "widgets/access_denied_page.h"
#include "screens/customers/dues_party_card.h"
#include "widgets/loading_pane.h"
#include "screens/customers/dues_shortcut_help.h"
#include "screens/customers/dues_summary.h"
#include "widgets/plain_label.h"
#include "widgets/transaction_recording_extra.h"
#include "services/books/financial_service.h"
#include "services/customers/customer_service.h"
#include "services/purchasing/supplier_service.h"
#include "services/session/auth_service.h"
#include "utils/number_forms.h"
#include "widgets/paged_list_view.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_roles.h"

namespace {

// The answer of one full load, carried from the work to the screen. An empty optional means that
// part failed or, for suppliers, was not read at all; an empty vector means it was read and nobody
// has dues. Keep the two apart, since they set hasMore by different paths. `error` holds the first
// failure only.
struct Load {
    std::optional<std::array<double, 4>> totals;
    std::optional<std::vector<Customer>> customers;
    std::optional<std::vector<Supplier>> suppliers;
    QString error;
};

} // namespace

QString DuesScreen::money(double value) { return NumberForms::screenMoney(value); }

// A denied screen stops before build(), so its widget pointers stay null and no dues are read.
// That is why many accessors test their pointer first and why fullLoad, showEvent and
// keyPressEvent look at m_denied.
DuesScreen::DuesScreen(Services services, QWidget* parent) : QWidget(parent), m_services(services) {
    setObjectName(QStringLiteral("DuesScreen"));
    setFocusPolicy(Qt::StrongFocus);
    if (!m_services.auth.hasPermission(QStringLiteral("financials_view"))) {
        m_denied = true;
        buildDenied();
        return;
    }
    build();
    fullLoad();
}

DuesScreen::~DuesScreen() = default;

void DuesScreen::buildDenied() { layOutAccessDenied(this, QStringLiteral("You do not have permission to view dues.")); }

// Creates every widget before the first fullLoad, which uses the models, panes and summary without
// testing them. The tab labels start blank because refreshTabs writes them, with their counts.
void DuesScreen::build() {
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(buildHeader());
    m_summary = new DuesSummary(this);
    outer->addWidget(m_summary);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("duesSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search by name or phone…   Ctrl+F"));
    m_search->setClearButtonEnabled(true);
    // The screen's keys work from the field as from the screen: the typing focus may stay there.
    m_search->installEventFilter(this);
    outer->addWidget(m_search);
    m_tabBar = new QTabBar(this);
    m_tabBar->setFocusPolicy(Qt::NoFocus);
    m_tabBar->addTab(QString());
    m_tabBar->addTab(QString());
    outer->addWidget(m_tabBar);
    m_pages = new LoadingPane(this);
    auto* skeleton = new QWidget;
    auto* skeletonColumn = new QVBoxLayout(skeleton);
    for (int i = 0; i < 7; ++i) {
        auto* bone = new QFrame(skeleton);
        bone->setFixedHeight(80);
        theme::setRole(bone, Role::skeleton);
        skeletonColumn->addWidget(bone);
    }
    skeletonColumn->addStretch(1);
    m_pages->setBusyPage(skeleton);
    auto* tabPages = new QStackedWidget;
    // The stack's order must match the Tab values: refreshTabs uses the tab bar's index directly
    // as the page index.
    tabPages->addWidget(buildTab(customersTab));
    tabPages->addWidget(buildTab(suppliersTab));
    m_pages->setContent(tabPages);
    outer->addWidget(m_pages, 1);

    // Connected only now because QTabBar emits currentChanged when its first tab is added, at
    // which point m_pages and the tabs' views did not exist yet and refreshTabs would have used
    // null pointers.
    connect(m_tabBar, &QTabBar::currentChanged, this, [this] {
        // The focus mark does not survive a switch: both tabs go back to -1, no row, so Enter
        // settles nothing until a row is marked in the newly shown list.
        m_tabs[0].focused = m_tabs[1].focused = -1;
        restyleCards(0);
        restyleCards(1);
        refreshTabs();
    });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Lowered once here, because visible() compares it with lowered names: typing "ASHA" finds
        // "Asha Bhat".
        m_searchText = text.toLower();
        // A focused row counts positions among the rows shown. A new search renumbers them, so a
        // kept mark could point at a different party, and Enter would then settle the wrong one.
        m_tabs[0].focused = m_tabs[1].focused = -1;
        rebuildList(0);
        rebuildList(1);
        refreshTabs();
    });
}

QWidget* DuesScreen::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    // The header's buttons leave the focus where it is: the screen's own keys drive the lists.
    const auto button = [this, header, row](const QString& glyph, const QString& name, const QString& tip,
                                            auto pressed) {
        // Each call appends its button to the row at once, so the order of the calls and addWidget
        // lines below is the order from left to right.
        auto* b = new QPushButton(glyph, header);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, pressed);
        row->addWidget(b);
    };
    button(QStringLiteral("←"), QStringLiteral("backButton"), QStringLiteral("Back  Esc"), [this] {
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
    });
    row->addWidget(plainLabel(QStringLiteral("👛"), header, Role::headline));
    auto* titles = new QVBoxLayout;
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(plainLabel(QStringLiteral("DUES TERMINAL"), header, Role::title));
    titleRow->addWidget(plainLabel(QStringLiteral("OUTSTANDING"), header, Role::solidBadge, tone::dangerDeep));
    titleRow->addStretch(1);
    titles->addLayout(titleRow);
    titles->addWidget(plainLabel(QStringLiteral("Receivables & payables — all parties"), header, Role::caption));
    row->addLayout(titles, 1);
    row->addWidget(plainLabel(QStringLiteral("Ctrl+1/2  Switch tab"), header, Role::muted));
    row->addWidget(plainLabel(QStringLiteral("↑↓  Enter  Navigate & settle"), header, Role::muted));
    button(QStringLiteral("⟳"), QStringLiteral("refreshButton"), QStringLiteral("Refresh  F5"), [this] { fullLoad(); });
    button(QStringLiteral("⌨"), QStringLiteral("shortcutsButton"), QStringLiteral("Keyboard shortcuts"),
           [this] { showShortcutHelp(); });
    return header;
}

// Builds one tab and stores its parts in m_tabs[tab]. The body switches between the list page and
// the "All Settled Up" page; rebuildList chooses which and words the line under the heading.
QWidget* DuesScreen::buildTab(int tab) {
    TabState& t = m_tabs[size_t(tab)];
    t.body = new LoadingPane(this);
    auto* page = new QWidget;
    auto* centring = new QHBoxLayout(page);
    auto* column = new QVBoxLayout;
    // The model's request for a page lands in loadMore, which answers it with readEnded,
    // readFailed or, through rebuildList, setParties.
    t.model = new DuesRowsModel([this, tab] { loadMore(tab); }, this);
    t.view = new PagedListView(page, PagedListView::Rules::bounded);
    t.view->setObjectName(tab == customersTab ? QStringLiteral("customerDues") : QStringLiteral("supplierDues"));
    // The screen keeps the keys: its arrows and Enter move the focus mark whatever has the focus.
    t.view->setFocusPolicy(Qt::NoFocus);
    t.view->setMaximumWidth(860);
    // The view does not take ownership of its delegate, so the delegate is made the view's child
    // to be deleted with it.
    t.view->setItemDelegate(new DuesPartyCard(kRowHeight, t.view));
    t.view->setModel(t.model);
    // `row` is a position among the rows shown, as settle expects. The mark is stored before the
    // route is pushed, so that showEvent can put it back when the screen is shown again.
    connect(t.view, &PagedListView::chosen, this, [this, tab](int row) {
        m_tabs[size_t(tab)].focused = row;
        restyleCards(tab);
        settle(tab, row);
    });
    column->addWidget(t.view, 1);
    t.more = new QProgressBar(page);
    t.more->setObjectName(QStringLiteral("moreIndicator"));
    // A range of 0 to 0 turns the bar into a busy indicator, as the length of a page read is not
    // known.
    t.more->setRange(0, 0);
    t.more->setMaximumHeight(6);
    t.more->hide();
    column->addWidget(t.more);
    centring->addLayout(column, 1);
    t.body->setContent(page);
    auto* empty = new QWidget;
    auto* emptyColumn = new QVBoxLayout(empty);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(plainLabel(QStringLiteral("✔"), empty, Role::symbol, tone::success), 0,
                           Qt::AlignHCenter);
    emptyColumn->addWidget(plainLabel(QStringLiteral("All Settled Up"), empty, Role::emptyState), 0,
                           Qt::AlignHCenter);
    t.empty = plainLabel(QString(), empty, Role::muted);
    t.empty->setObjectName(QStringLiteral("emptyLine"));
    emptyColumn->addWidget(t.empty, 0, Qt::AlignHCenter);
    emptyColumn->addStretch(1);
    t.body->setEmptyPage(empty);
    t.body->showContent();
    return t.body;
}

// ---- Loading ------------------------------------------------------------------------------------

void DuesScreen::fullLoad() {
    // A denied screen has no models or pane to load into, so going on would use null pointers.
    if (m_denied) return;
    // Both tabs return to the state before a first page. loadingMore is cleared here because a
    // page read still running is dropped by its generation check and will not clear it itself;
    // left true, it would block every later page. `focused` is kept, so the mark returns to the
    // same row number after the reload.
    for (TabState& t : m_tabs) {
        t.after.reset();
        t.hasMore = true;
        t.loadingMore = false;
        t.customers.clear();
        t.suppliers.clear();
        // Nothing more is asked for until the lists are read again.
        t.model->setParties({}, false);
    }
    // The work gets pointers to the services instead of `this`, so it touches no member of the
    // screen while it runs.
    CustomerService* customers = &m_services.customers;
    SupplierService* suppliers = &m_services.suppliers;
    FinancialService* financial = &m_services.financial;
    // Every service's failure is caught in the work, so the answer always comes back as content: the
    // lists that did load, and a snack bar saying what did not.
    m_pages->load(
        [customers, suppliers, financial] {
            Load load;
            // Runs one read and swallows its exception, so a failure does not keep the next read
            // from running. Only the first message is kept: if the totals and the suppliers both
            // fail, the snack bar gives the totals' error and the customers are still listed.
            const auto attempt = [&](auto&& work) {
                try {
                    work();
                } catch (...) {
                    if (load.error.isEmpty()) load.error = asyncErrorMessage(std::current_exception());
                }
            };
            // The four totals succeed or fail together: if one call throws, load.totals stays
            // empty and the screen keeps the figures it had. Their order is that of m_totals.
            attempt([&] {
                load.totals = std::array<double, 4>{
                    financial->getTotalCustomerReceivables(), financial->getTotalCustomerPayables(),
                    financial->getTotalSupplierReceivables(), financial->getTotalSupplierPayables()};
            });
            attempt([&] { load.customers = customers->getOutstandingCustomers(); });
            // A user who may not see suppliers still sees the customers' dues.
            if (suppliers->canView()) attempt([&] { load.suppliers = suppliers->getOutstandingSuppliers(); });
            return load;
        },
        // The pane drops the answer of a load a later full load overtook: its rows would be appended to
        // the newer lists.
        [this](Load load) {
            // Must come before rebuildList and refreshTabs, which both ask isLoading(). While the
            // pane counts as busy, the models would be told there are no further pages and the
            // summary would stay hidden.
            m_pages->showContent();
            if (load.totals) m_totals = *load.totals;
            // A list that was not read gets hasMore = false, so scrolling does not ask for its
            // pages. One that was read goes through appendPage, which sets the flag from the size
            // of the page, even when that is zero.
            if (load.customers)
                appendPage(customersTab, std::move(*load.customers), {});
            else
                m_tabs[0].hasMore = false;
            if (load.suppliers)
                appendPage(suppliersTab, {}, std::move(*load.suppliers));
            else
                m_tabs[1].hasMore = false;
            rebuildList(0);
            rebuildList(1);
            m_summary->showTotals(m_totals);
            refreshTabs();
            if (!load.error.isEmpty()) SnackBar::showError(this, QStringLiteral("Error loading dues: ") + load.error);
            Q_EMIT loaded();
            return true;
        });
    // The lists have just been cleared, so this takes the counts off the tab labels, and hides the
    // summary for as long as the load runs.
    refreshTabs();
}

// Adds one page to a tab; the vector of the other kind is passed empty. The key for the next page
// is taken from the last party now held, and an empty page leaves it as it was. Replacing the
// order of the vectors here would make that key point to the wrong place.
void DuesScreen::appendPage(int tab, std::vector<Customer> customers, std::vector<Supplier> suppliers) {
    TabState& t = m_tabs[size_t(tab)];
    const int n = int(tab == customersTab ? customers.size() : suppliers.size());
    for (Customer& c : customers) t.customers.push_back(std::move(c));
    for (Supplier& s : suppliers) t.suppliers.push_back(std::move(s));
    if (n > 0)
        t.after = tab == customersTab ? CustomerService::pageAfter(t.customers.back())
                                      : SupplierService::pageAfter(t.suppliers.back());
    // Only a full page suggests another. With 120 parties the pages hold 50, 50 and 20, and the
    // third ends the reading; with exactly 100, a third read returns nothing and ends it. This
    // relies on the services returning pages of kPageSize.
    t.hasMore = n == kPageSize;
}

void DuesScreen::loadMore(int tab) {
    TabState& t = m_tabs[size_t(tab)];
    // One page read per tab at a time, none during a full load and none past the end. The model
    // still gets an answer to its request in each of these cases.
    if (isLoading() || t.loadingMore || !t.hasMore) {
        t.model->readEnded();
        return;
    }
    t.loadingMore = true;
    t.more->show();
    // Generation and key are copied before the work starts: the key so that the work does not read
    // tab state that fullLoad may reset meanwhile, the generation so that the answer can be
    // matched to its load.
    const int generation = m_pages->generation();
    const std::optional<PageKey> after = t.after;
    CustomerService* customers = &m_services.customers;
    SupplierService* suppliers = &m_services.suppliers;
    using Page = std::pair<std::vector<Customer>, std::vector<Supplier>>;
    runAsync(
        this,
        [customers, suppliers, tab, after] {
            if (tab == customersTab) return Page{customers->getOutstandingCustomers(after), {}};
            return Page{{}, suppliers->getOutstandingSuppliers(after)};
        },
        [this, tab, generation](AsyncResult<Page> result) {
            // A full load has started since, so this page belongs to cleared lists. It returns
            // without touching loadingMore, which fullLoad has reset and which may by now stand
            // for a newer read.
            if (generation != m_pages->generation()) return;
            TabState& state = m_tabs[size_t(tab)];
            state.loadingMore = false;
            state.more->hide();
            // A failed page is not reported; the rows listed stay and the next scroll tries again.
            if (result.ok()) {
                // appendPage goes first, as rebuildList passes on the hasMore it sets. When the
                // read failed, `after` and hasMore are unchanged, so the next request asks for the
                // same page again.
                appendPage(tab, std::move(result.value->first), std::move(result.value->second));
                rebuildList(tab);
                refreshTabs();
            } else {
                state.model->readFailed();
            }
            // Emitted after a failed read too, so a listener cannot take it as proof that rows
            // were added.
            Q_EMIT pageLoaded(tab);
        });
}

// ---- Lists --------------------------------------------------------------------------------------

std::vector<int> DuesScreen::visible(int tab) const {
    // Maps shown rows to parties: the position in the result is the row, the value is the index in
    // the tab's vector. If the search lets through parties 0, 3 and 7, row 1 is party 3. Only
    // loaded parties are searched, so a match on a page not yet read appears once that page
    // arrives.
    const TabState& t = m_tabs[size_t(tab)];
    std::vector<int> out;
    const int n = int(tab == customersTab ? t.customers.size() : t.suppliers.size());
    for (int i = 0; i < n; ++i) {
        if (m_searchText.isEmpty()) {
            out.push_back(i);
            continue;
        }
        const QString& name = tab == customersTab ? t.customers[size_t(i)].name : t.suppliers[size_t(i)].name;
        const std::optional<QString>& phone =
            tab == customersTab ? t.customers[size_t(i)].phone : t.suppliers[size_t(i)].phone;
        // A party without a phone can match by name only.
        if (name.toLower().contains(m_searchText) || (phone && phone->contains(m_searchText))) out.push_back(i);
    }
    return out;
}

int DuesScreen::loadedCount(int tab) const {
    // Counts the loaded parties whatever the search hides; refreshTabs uses this to tell an empty
    // list from a search without hits.
    const TabState& t = m_tabs[size_t(tab)];
    return int(tab == customersTab ? t.customers.size() : t.suppliers.size());
}

QStringList DuesScreen::visibleNames(int tab) const {
    QStringList names;
    const TabState& t = m_tabs[size_t(tab)];
    for (int i : visible(tab))
        names << (tab == customersTab ? t.customers[size_t(i)].name : t.suppliers[size_t(i)].name);
    return names;
}

QString DuesScreen::emptyText(int tab) const {
    const TabState& t = m_tabs[size_t(tab)];
    // Empty unless the tab is showing its empty page, even though the label already holds a text.
    // The body is null on a denied screen.
    return t.body && t.body->state() == LoadingPane::State::empty ? t.empty->text() : QString();
}

QString DuesScreen::tabText(int tab) const { return m_tabBar ? m_tabBar->tabText(tab) : QString(); }

QStringList DuesScreen::cardTexts(int tab, int row) const {
    const TabState& t = m_tabs[size_t(tab)];
    if (row < 0 || row >= t.model->rowCount()) return {};
    return t.model->index(row, 0).data(DuesRowsModel::TextsRole).toStringList();
}

void DuesScreen::rebuildList(int tab) {
    // Makes the shown rows anew from the loaded parties. The model holds copies, so this must
    // follow every change to the parties or the search text, or cards would show old data and rows
    // would no longer agree with visible(), which settle relies on.
    TabState& t = m_tabs[size_t(tab)];
    std::vector<DuesPartyCard::Party> parties;
    const std::vector<int> rows = visible(tab);
    parties.reserve(rows.size());
    for (int index : rows) parties.push_back(partyOf(tab, index));
    // The model may ask for further pages only outside a full load; a request during one would be
    // turned away by loadMore.
    t.model->setParties(std::move(parties), t.hasMore && !isLoading());
    const bool isCustomers = tab == customersTab;
    if (!m_searchText.isEmpty())
        t.empty->setText(
            (isCustomers ? QStringLiteral("No customers match \"") : QStringLiteral("No suppliers match \"")) +
            m_searchText + '"');
    else
        t.empty->setText(isCustomers ? QStringLiteral("All customer accounts are settled")
                                     : QStringLiteral("All supplier accounts are settled"));
    rows.empty() ? t.body->showEmpty() : t.body->showContent();
    // The rows were replaced, so the mark has to be set on the view again.
    restyleCards(tab);
}

DuesPartyCard::Party DuesScreen::partyOf(int tab, int index) const {
    // `index` is a position in the tab's vector, as visible() returns it, not a row on screen.
    const TabState& t = m_tabs[size_t(tab)];
    if (tab == customersTab) {
        const Customer& c = t.customers[size_t(index)];
        return {c.name, c.phone, c.city, c.gstNumber, c.outstandingBalance, c.creditLimit, true};
    }
    const Supplier& s = t.suppliers[size_t(index)];
    return {s.name, s.phone, s.city, s.gstNumber, s.outstandingBalance, 0, false};
}

void DuesScreen::restyleCards(int tab) {
    const TabState& t = m_tabs[size_t(tab)];
    // Passes the stored mark to the view, with -1 for no row. The stored number is the one that
    // counts; the view's current row merely follows it.
    if (t.view) t.view->setCurrentRow(t.focused);
}

void DuesScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Back from a settlement: the focus mark is where it was.
    if (!m_denied) restyleCards(currentTab());
}

// ---- Summary and tabs ---------------------------------------------------------------------------

QString DuesScreen::netTitle() const { return m_summary ? m_summary->netTitle() : QString(); }
QString DuesScreen::netAmount() const { return m_summary ? m_summary->netAmount() : QString(); }
QColor DuesScreen::netColour() const { return m_summary ? m_summary->netColour() : QColor(); }

// True only during a full load; reading a further page is tracked per tab by loadingMore.
bool DuesScreen::isLoading() const { return m_pages && m_pages->state() == LoadingPane::State::busy; }
quint64 DuesScreen::fullLoads() const { return m_pages ? quint64(m_pages->generation()) : 0; }

int DuesScreen::currentTab() const { return m_tabBar ? m_tabBar->currentIndex() : 0; }
// Leaves the rest to the currentChanged connection, which clears the marks and shows the page.
// Choosing the tab already current emits no signal, so its mark stays.
void DuesScreen::setCurrentTab(int tab) {
    if (m_tabBar) m_tabBar->setCurrentIndex(tab);
}

void DuesScreen::refreshTabs() {
    m_summary->setVisible(!isLoading());
    // The cast holds because build() gives the pane a QStackedWidget as its content; another kind
    // of content there needs a change here.
    static_cast<QStackedWidget*>(m_pages->content())->setCurrentIndex(currentTab());
    const auto name = [this](int tab) {
        QString text = tab == customersTab ? QStringLiteral("👥 CUSTOMERS") : QStringLiteral("🏢 SUPPLIERS");
        // Whether a count appears depends on the loaded parties, its value on the search: with 50
        // loaded and 3 matches the label ends in "(3)", with no match in "(0)", and with nothing
        // loaded it has no count.
        if (loadedCount(tab) > 0) text += QStringLiteral("  (%1)").arg(visible(tab).size());
        return text;
    };
    m_tabBar->setTabText(0, name(0));
    m_tabBar->setTabText(1, name(1));
    // A list shown again starts without a highlight: the focus mark is put back on it.
    restyleCards(currentTab());
}

// ---- Keys, focus and settling -------------------------------------------------------------------

bool DuesScreen::eventFilter(QObject* watched, QEvent* event) {
    // Only keys that handleKey uses are kept from the field. Others go on to it, so letters, and a
    // 1 or 2 without Ctrl, are typed into the search.
    if (watched == m_search && event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

void DuesScreen::keyPressEvent(QKeyEvent* event) {
    // The keys of the screen's own and of its children that let them through (the lists and bars
    // take no focus).
    if (!m_denied && handleKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Returns true when the key is used up; both callers then stop its further handling. Cases that
// need Ctrl return false without it, so the plain key can still be typed.
bool DuesScreen::handleKey(QKeyEvent* key) {
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    switch (key->key()) {
    case Qt::Key_1:
    case Qt::Key_2:
        if (!ctrl) return false;
        setCurrentTab(key->key() == Qt::Key_1 ? customersTab : suppliersTab);
        return true;
    case Qt::Key_F:
        if (!ctrl) return false;
        // With the shortcut reason, QLineEdit selects its text on gaining the focus, so typing
        // replaces the previous search.
        m_search->setFocus(Qt::ShortcutFocusReason);
        return true;
    case Qt::Key_R:
        if (!ctrl) return false;
        fullLoad();
        return true;
    case Qt::Key_F5: fullLoad(); return true;
    case Qt::Key_Escape:
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
        return true;
    case Qt::Key_Down: moveFocus(1); return true;
    case Qt::Key_Up: moveFocus(-1); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const int tab = currentTab();
        const int row = m_tabs[size_t(tab)].focused;
        // The stored row can lie past the end, since a reload keeps its number while the list may
        // come back shorter. Enter is used up either way.
        if (row >= 0 && size_t(row) < visible(tab).size()) settle(tab, row);
        return true;
    }
    default: return false;
    }
}

void DuesScreen::moveFocus(int delta) {
    // The lists are empty during a full load; moving now would lose the place the mark should
    // return to.
    if (isLoading()) return;
    const int tab = currentTab();
    TabState& t = m_tabs[size_t(tab)];
    const int count = int(visible(tab).size());
    if (delta > 0) {
        // Besides having nothing to mark, an empty list would give std::clamp an upper bound of -1
        // below its lower bound of 0, which is undefined behaviour.
        if (count == 0) return;
        // Down starts at the first row and stops at the last: with 3 rows the mark goes -1, 0, 1,
        // 2, 2. Up goes the other way and ends at -1, which takes the mark off the list.
        t.focused = std::clamp(t.focused + 1, 0, count - 1);
    } else {
        t.focused = std::max(t.focused - 1, -1);
    }
    restyleCards(tab);
}

void DuesScreen::settle(int tab, int row) {
    // Turns the shown row into its party through visible(). The row is checked here as well, since
    // the view's `chosen` signal arrives without the test the Enter key makes.
    const std::vector<int> rows = visible(tab);
    if (row < 0 || size_t(row) >= rows.size()) return;
    const TabState& t = m_tabs[size_t(tab)];
    TransactionRecordingExtra extra;
    if (tab == customersTab) {
        // The tab decides the direction of the payment: money received from a customer, money paid
        // to a supplier.
        extra.type = FinancialTransactionType::paymentReceived;
        extra.partyId = t.customers[size_t(rows[size_t(row)])].customerId;
    } else {
        extra.type = FinancialTransactionType::paymentMade;
        extra.partyId = t.suppliers[size_t(rows[size_t(row)])].supplierId;
    }
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    // The callback runs when the pushed route ends, by which time this screen may have been
    // deleted; the QPointer is then null and nothing is done.
    QPointer<DuesScreen> self(this);
    router->push(kTransactionRecordingRoute, extra, [self](std::optional<bool> saved) {
        // No answer counts as not saved, so closing the recording without saving leaves lists and
        // scroll as they are. After a save everything is read afresh, because balances and totals
        // may have changed and a settled party may drop out.
        if (self && saved.value_or(false)) self->fullLoad();
    });
}

void DuesScreen::showShortcutHelp() {
    // exec() runs its own event loop and returns once the dialog is closed, so the dialog can live
    // on the stack.
    DuesShortcutHelp dialog(this);
    dialog.exec();
}
