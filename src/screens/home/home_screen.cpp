/*
 * Lays out the shell around the home pages and keeps it in step with a page index held in the
 * context. Menu items, bottom bar and page shortcuts only write that index; its changed signal
 * leads to showPage, which builds the page if needed, hands over the refresh counter and search
 * text, and updates title, menu and floating button. Signals from connectivity, sync, chat and
 * sign-in state update the parts that depend on them. Start-up runs once after the first show;
 * from then on a finished sync raises the refresh counter so that pages can reload.
 */
#include "screens/home/home_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/auth_notifier.h"
#include "providers/books_services.h"
#include "providers/connectivity_notifier.h"
#include "providers/dashboard_notifier.h"
#include "providers/navigation_provider.h"
#include "screens/accounting/balance_sheet_screen.h"
#include "screens/accounting/cashbook_screen.h"
#include "screens/accounting/chart_of_accounts_screen.h"
#include "screens/accounting/income_statement_screen.h"
#include "screens/accounting/journal_screen.h"
#include "screens/accounting/ledger_account_screen.h"
#include "screens/accounting/trial_balance_screen.h"
#include "screens/dashboard/dashboard_screen.h"
#include "screens/expenses/expense_list_screen.h"
#include "screens/guide/guide_screen.h"
#include "screens/catalogue/products_screen.h"
#include "screens/invoices/invoices_screen.h"
#include "screens/catalogue/refill_alerts_screen.h"
#include "screens/purchasing/purchases_screen.h"
#include "widgets/bar_button.h"
#include "widgets/flush_layout.h"
#include "widgets/rule_line.h"
#include "widgets/plain_label.h"
#include "widgets/home_page_arguments.h"
#include "screens/home/home_startup.h"
#include "widgets/screen_rights.h"
#include "screens/staff/attendance_management_screen.h"
#include "screens/staff/payroll_run_screen.h"
#include "screens/staff/staff_list_screen.h"
#include "screens/home/key_button.h"
#include "screens/home/user_panel.h"
#include "screens/ledger/ledger_screen.h"
#include "screens/settings/settings_screen.h"
#include "services/books/accounting_service.h"
#include "services/session/auth_service.h"
#include "services/shell/terminology_service.h"
#include "utils/clock.h"
#include "utils/permission_requester.h"
#include "widgets/responsive.h"
#include "widgets/system_url_opener.h"
#include "widgets/theme_roles.h"

namespace {

// One row per page, and the row's position is the page number. buildPage, the menu groups, the
// bottom bar, the shortcuts and the navigation index use these numbers, so a row inserted in the
// middle shifts them. A new page goes at the end, with a higher kPageCount and a branch in
// buildPage. Too many rows fail to compile, but too few leave null pointers in the table.
struct PageEntry {
    const char* title;
    const char* screenName;
    // The side navigation's item and the permission that shows it ("" always shown); no label: none.
    const char* navLabel;
    const char* permission;
};

// Page 4's title is the trade's word for refill alerts.
constexpr PageEntry kPages[HomeScreen::kPageCount] = {
    {"DASHBOARD", "DashboardScreen", "Dashboard", "dashboard_view"},
    {"INVENTORY", "ProductsScreen", "Inventory", "inventory_view"},
    {"PROCUREMENT", "PurchasesScreen", "Procurement", "procurement_view"},
    {"TERMINAL", "InvoicesScreen", "Terminal (Sales)", "sales_view"},
    {"", "RefillAlertsScreen", nullptr, "reminders_view"},
    {"FINANCIALS", "LedgerScreen", "Financials", "financials_view"},
    {"SETTINGS", "SettingsScreen", "Settings", "settings_view"},
    {"USER GUIDE", "GuideScreen", "User Guide", ""},
    {"ATTENDANCE", "AttendanceManagementScreen", nullptr, ""},
    {"STAFF DIRECTORY", "StaffListScreen", nullptr, "staff_view"},
    {"PAYROLL", "PayrollRunScreen", nullptr, "payroll_view"},
    {"EXPENSES", "ExpenseListScreen", nullptr, "expenses_view"},
    {"JOURNAL", "JournalScreen", nullptr, "accounting_view"},
    {"TRIAL BALANCE", "TrialBalanceScreen", nullptr, "accounting_view"},
    {"BALANCE SHEET", "BalanceSheetScreen", nullptr, "accounting_view"},
    {"P&L STATEMENT", "IncomeStatementScreen", nullptr, "accounting_view"},
    {"CASHBOOK", "CashbookScreen", nullptr, "accounting_view"},
    {"CHART OF ACCOUNTS", "ChartOfAccountsScreen", nullptr, "accounting_view"},
    {"ACCOUNT LEDGER", "LedgerAccountScreen", nullptr, "accounting_view"},
};

// The pages that reload with the refresh counter.
bool takesRefreshCounter(int index) { return index == 1 || index == 2 || index == 3 || index == 5; }

} // namespace

// Builds the widgets, then connects the signals, then fills everything in once by hand, because
// the signals report only later changes. The update methods use the labels, the page stack and the
// floating button without null checks, so the layout has to be complete before any of them runs.
HomeScreen::HomeScreen(AppContext& context, AppRouter* router, QWidget* parent)
    : QWidget(parent), m_context(context), m_router(router) {
    setObjectName(QStringLiteral("homeScreen"));
    // The shortcuts work only while the focus is on this widget or one of its children, so the
    // screen itself must be able to take the focus.
    setFocusPolicy(Qt::StrongFocus);
    QVBoxLayout* root = flushColumn(this, 0);
    root->addWidget(buildTopBar());
    // Made without a parent because this widget already has root as its layout; addLayout below
    // takes the row over.
    QHBoxLayout* body = flushRow(nullptr, 0);
    body->addWidget(buildSideNavigation());
    QVBoxLayout* column = flushColumn(nullptr, 0);
    m_banner = new QFrame(this);
    m_banner->setObjectName(QStringLiteral("syncBanner"));
    auto* bannerRow = new QHBoxLayout(m_banner);
    m_bannerText = plainLabel(QString(), m_banner);
    m_bannerText->setObjectName(QStringLiteral("syncBannerText"));
    bannerRow->addWidget(m_bannerText, 1);
    m_banner->hide();
    column->addWidget(m_banner);
    column->addWidget(buildPageArea(), 1);
    body->addLayout(column, 1);
    root->addLayout(body, 1);
    root->addWidget(buildBottomNavigation());
    installShortcuts();

    NavigationIndex* index = &context.navigationIndex();
    // Apart from the first call at the end of this constructor, this is the only way to showPage.
    // Code that wants another page sets the index, which keeps the index and the visible page from
    // drifting apart.
    connect(index, &NavigationIndex::changed, this, [this](int page) { showPage(page); });
    connect(&context.connectivity(), &ConnectivityNotifier::changed, this, [this] {
        updateOnlinePill();
        updateSyncBanner();
    });
    // Connected from the start, though updateOverlay shows no message until continueStartup has
    // set m_followsSync.
    connect(&context.home().sync(), &HomeSync::changed, this, [this] {
        updateOnlinePill();
        updateSyncBanner();
        updateOverlay();
    });
    // The chat service can be null, in which case the badge has no signal to follow.
    if (HomeChat* chat = context.home().chat())
        connect(chat, &HomeChat::unreadChanged, this, &HomeScreen::updateChatBadge);
    // Another user may hold other permissions, so the menu items, their headings and the floating
    // button are checked again.
    connect(&context.authState(), &AuthNotifier::userChanged, this, [this] {
        updateNavigation();
        updateSyncBanner();
        updateFloatingButton();
    });

    updateNavigation();
    updateOnlinePill();
    updateSyncBanner();
    updateChatBadge();
    // Opens the page the index already points at, which need not be page 0. The other pages stay
    // unbuilt until they are selected.
    showPage(index->value());
}

HomeScreen::~HomeScreen() = default;

// Gives null again once the panel has been deleted, because m_panel is a QPointer.
UserPanel* HomeScreen::userPanel() const { return m_panel.data(); }

QString HomeScreen::titleOf(int index) const {
    // Has to come before the table lookup: row 4 has an empty title, since its wording is known
    // only at run time.
    if (index == 4) return m_context.terminology().getString(TermKey::refillAlerts).toUpper();
    // An index outside the table still gets a title, because showPage updates the title even when
    // there is no page to switch to.
    if (index < 0 || index >= kPageCount)
        return m_context.terminology().getString(TermKey::pharmacyManagement).toUpper();
    return QString::fromUtf8(kPages[index].title);
}

QString HomeScreen::screenNameOf(int index) {
    if (index < 0 || index >= kPageCount) return {};
    return QString::fromLatin1(kPages[index].screenName);
}

int HomeScreen::currentPage() const { return m_context.navigationIndex().value(); }

QWidget* HomeScreen::page(int index) const {
    if (index < 0 || index >= kPageCount) return nullptr;
    return m_pages[std::size_t(index)];
}

// Maps a page to its button in the bottom bar. Page 5 sits on the fifth button, index 4, the
// reverse of the mapping in buildBottomNavigation; pages from 6 up fall back to the first button.
int HomeScreen::highlightedBottomItem() const {
    const int index = currentPage();
    if (index >= 0 && index <= 4) return index;
    if (index == 5) return 4;
    return 0;
}

// ---- layout ----

QWidget* HomeScreen::buildTopBar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("homeTopBar"));
    bar->setFixedHeight(80);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 8, 16, 8);
    QVBoxLayout* titles = flushColumn(nullptr, 2);
    m_title = plainLabel(QString(), bar);
    m_title->setObjectName(QStringLiteral("homeTitle"));
    m_title->setProperty("role", QStringLiteral("appBarTitle"));
    // Formatted with an English locale so that day and month names match the rest of the interface
    // whatever the system language is.
    m_date = new QLabel(
        QLocale(QLocale::English).toString(m_context.clock().now().date(), QStringLiteral("dddd, dd MMMM yyyy")), bar);
    m_date->setObjectName(QStringLiteral("homeDate"));
    titles->addWidget(m_title);
    titles->addWidget(m_date);
    row->addLayout(titles);
    row->addStretch(1);
    row->addWidget(buildSearchBox());

    m_online = plainLabel(QString(), bar);
    m_online->setObjectName(QStringLiteral("onlinePill"));
    row->addWidget(m_online);

    QToolButton* chat = barButton(QStringLiteral("chatButton"), QStringLiteral("💬"), QStringLiteral("Team Chat"), bar);
    m_chatBadge = plainLabel(QString(), chat, Role::countBadge);
    m_chatBadge->setObjectName(QStringLiteral("chatBadge"));
    m_chatBadge->setAlignment(Qt::AlignCenter);
    // The badge is in no layout: it is a child of the button, placed by hand over its upper part.
    m_chatBadge->move(22, 0);
    m_chatBadge->hide();
    connect(chat, &QToolButton::clicked, this, [this] {
        // m_router is a QPointer, so this check covers both a screen made without a router and a
        // router deleted since.
        if (m_router) m_router->push(QStringLiteral("/chat"));
    });
    row->addWidget(chat);

    QToolButton* userButton =
        barButton(QStringLiteral("userActionButton"), QStringLiteral("👥"), QStringLiteral("Team & Account"), bar);
    connect(userButton, &QToolButton::clicked, this, &HomeScreen::showUserPanel);
    row->addWidget(userButton);
    return bar;
}

QWidget* HomeScreen::buildSearchBox() {
    // The frame is kept as a member because updateLayoutMode hides the whole box on narrow
    // windows, and the search shortcuts test whether it is visible.
    m_searchFrame = new QWidget(this);
    auto* row = new QHBoxLayout(m_searchFrame);
    row->setContentsMargins(0, 0, 8, 0);
    m_search = new QLineEdit(m_searchFrame);
    m_search->setObjectName(QStringLiteral("globalSearch"));
    m_search->setPlaceholderText(kSearchHint);
    m_search->setFixedWidth(300);
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        // Outer spaces are dropped and a blank entry is ignored: "  soap " searches for "soap",
        // while "   " leaves the current page and query alone.
        const QString text = m_search->text().trimmed();
        if (text.isEmpty()) return;
        handleGlobalSearch(text);
    });
    row->addWidget(m_search);
    return m_searchFrame;
}

// Creates a side menu button and files it in m_navItems under its page number. Pages without a
// button keep a null entry there, so loops over m_navItems have to skip nulls.
QPushButton* HomeScreen::addNavItem(QWidget* parent, int index, const QString& label, const QString& permission) {
    auto* item = new KeyButton(label, parent);
    item->setObjectName(QStringLiteral("navItem%1").arg(index));
    item->setCheckable(true);
    // Stored on the button so that updateNavigation can check the permission again whenever the
    // user changes.
    item->setProperty("permission", permission);
    // The full label is kept apart from the text, because updateLayoutMode cuts the text to one
    // letter and needs the original to restore it.
    item->setProperty("label", label);
    // With the text cut to one letter, the tooltip and the accessible name still tell what the
    // button opens.
    item->setToolTip(label);
    item->setAccessibleName(label);
    connect(item, &QPushButton::clicked, this, [this, index] { navigateTo(index); });
    m_navItems[std::size_t(index)] = item;
    return item;
}

QWidget* HomeScreen::buildSideNavigation() {
    m_sideNav = new QFrame(this);
    m_sideNav->setObjectName(QStringLiteral("sideNavigation"));
    m_sideNav->setFixedWidth(260);
    auto* column = new QVBoxLayout(m_sideNav);
    column->setContentsMargins(12, 16, 12, 16);
    column->setSpacing(4);
    m_sideHeaderText = new QLabel(QStringLiteral("Quarno\nTERMINAL"), m_sideNav);
    m_sideHeaderText->setObjectName(QStringLiteral("sideHeader"));
    column->addWidget(m_sideHeaderText);
    column->addWidget(ruleLine(m_sideNav, false));

    // The numbers are rows of kPages. A page listed here needs a navLabel there, as its button
    // text is read from that field.
    const std::pair<const char*, QList<int>> groups[] = {
        {"MAIN MENU", {0, 1}}, {"OPERATIONS", {2, 3}}, {"ACCOUNTING", {5}}, {"SYSTEM", {6, 7}}};
    for (const auto& [title, pages] : groups) {
        // The gap goes between groups only: for the first one m_navLabels is still empty.
        if (!m_navLabels.isEmpty()) column->addSpacing(12);
        auto* label = new QLabel(QString::fromLatin1(title), m_sideNav);
        label->setObjectName(QStringLiteral("navHeading"));
        label->setProperty("role", QStringLiteral("navGroupTitle"));
        m_navLabels << label;
        // Appended in step with m_navLabels, since updateNavGroups pairs headings and page lists
        // by position.
        m_navGroupPages.append(pages);
        column->addWidget(label);
        for (int index : pages)
            column->addWidget(addNavItem(m_sideNav, index, QString::fromUtf8(kPages[index].navLabel),
                                         QString::fromUtf8(kPages[index].permission)));
    }
    column->addStretch(1);

    auto* footer = new KeyButton(QStringLiteral("SUPPORT\nNeed assistance?\nOpen User Guide"), m_sideNav);
    footer->setObjectName(QStringLiteral("supportCard"));
    connect(footer, &QPushButton::clicked, this, [this] { navigateTo(7); });
    // Kept so that updateLayoutMode can hide the card when the menu is narrowed to 80 pixels.
    m_sideFooter = footer;
    column->addWidget(footer);
    return m_sideNav;
}

QWidget* HomeScreen::buildBottomNavigation() {
    m_bottomNav = new QFrame(this);
    m_bottomNav->setObjectName(QStringLiteral("bottomNavigation"));
    auto* row = new QHBoxLayout(m_bottomNav);
    const QStringList labels = {QStringLiteral("Home"), QStringLiteral("Stock"), QStringLiteral("Buy"),
                                QStringLiteral("Sell"), QStringLiteral("Ledger")};
    for (int d = 0; d < labels.size(); ++d) {
        auto* item = new KeyButton(labels[d], m_bottomNav);
        item->setCheckable(true);
        item->setObjectName(QStringLiteral("bottomItem%1").arg(d));
        // The first four buttons match pages 0 to 3, but the fifth opens page 5: d = 3 gives page
        // 3, d = 4 gives page 5.
        connect(item, &QPushButton::clicked, this, [this, d] { navigateTo(d == 4 ? 5 : d); });
        m_bottomItems << item;
        row->addWidget(item);
    }
    // Stays hidden until updateLayoutMode finds a mobile width.
    m_bottomNav->hide();
    return m_bottomNav;
}

// Stacks the pages and the setup overlay on top of each other so that one of them shows at a time,
// and adds the floating button outside that stack.
QWidget* HomeScreen::buildPageArea() {
    m_pageArea = new QWidget(this);
    m_areaLayout = new QStackedLayout(m_pageArea);
    m_stack = new QStackedWidget(m_pageArea);
    m_stack->setObjectName(QStringLiteral("homePages"));
    // Each page gets an empty slot now, which makes the stack index equal to the page number from
    // the start, in whatever order the pages are built later.
    for (int i = 0; i < kPageCount; ++i) {
        auto* slot = new QWidget(m_stack);
        // Gives the slot the layout that showPage adds the page to; without it slot->layout()
        // would be null there.
        flushColumn(slot);
        m_slots[std::size_t(i)] = slot;
        m_stack->addWidget(slot);
    }
    m_areaLayout->addWidget(m_stack);
    // buildOverlay uses m_pageArea as parent, so m_pageArea has to be set before this call.
    m_areaLayout->addWidget(buildOverlay());
    m_areaLayout->setCurrentWidget(m_stack);

    // Not added to m_areaLayout, so it can float over the current page; placeFloatingButton sets
    // its position.
    m_fab = new KeyButton(QString(), m_pageArea);
    m_fab->setObjectName(QStringLiteral("floatingActionButton"));
    m_fab->hide();
    // One button serves three pages, so the action is chosen from the current page at the moment
    // of the click. The cases must agree with the labels in updateFloatingButton.
    connect(m_fab, &QPushButton::clicked, this, [this] {
        switch (currentPage()) {
        case 1: openAddProduct(); break;
        case 2: openNewPurchase(); break;
        case 3: openNewInvoice(); break;
        default: break;
        }
    });
    return m_pageArea;
}

QWidget* HomeScreen::buildOverlay() {
    m_overlay = new QWidget(m_pageArea);
    m_overlay->setObjectName(QStringLiteral("setupOverlay"));
    auto* column = new QVBoxLayout(m_overlay);
    column->addStretch(1);
    auto* spinner = new QLabel(QStringLiteral("⟳"), m_overlay);
    spinner->setAlignment(Qt::AlignCenter);
    column->addWidget(spinner);
    m_overlayText = plainLabel(QString(), m_overlay);
    m_overlayText->setObjectName(QStringLiteral("setupMessage"));
    m_overlayText->setAlignment(Qt::AlignCenter);
    column->addWidget(m_overlayText);
    auto* note = new QLabel(kSetupNote, m_overlay);
    note->setAlignment(Qt::AlignCenter);
    column->addWidget(note);
    column->addStretch(1);
    return m_overlay;
}

// ---- pages ----

QWidget* HomeScreen::buildPage(int index) {
    // The branches follow the row numbers of kPages. Pages 1, 3 and 5 take the current search text
    // or refresh counter right in the constructor, so they start out with the present value.
    if (index == 0) return new DashboardScreen(m_context, m_router);
    if (index == 6) return new SettingsScreen(m_context, m_router);
    if (index == 1) return new ProductsScreen(m_context, m_globalSearchQuery);
    if (index == 2) return new PurchasesScreen(m_context);
    if (index == 3) return new InvoicesScreen(m_context, m_refreshCounter);
    if (index == 4) return new RefillAlertsScreen(m_context, std::make_shared<SystemUrlOpener>());
    if (index == 5) return new LedgerScreen(m_context, m_refreshCounter);
    if (index == 7) return new GuideScreen(m_context.terminology(), std::make_shared<DesktopPermissionRequester>());
    using screen_rights::gated;
    // Gated pages hand over a function that creates the screen, not a finished screen, so this
    // line constructs none itself.
    if (index == 8) return gated(m_context.auth(), screen_rights::attendance, [this] { return new AttendanceManagementScreen(m_context); });
    if (index == 9) return gated(m_context.auth(), screen_rights::staff, [this] { return new StaffListScreen(m_context); });
    if (index == 10) return gated(m_context.auth(), screen_rights::payroll, [this] { return new PayrollRunScreen(m_context); });
    if (index == 11) return new ExpenseListScreen(m_context);
    if (index == 12) return new JournalScreen(m_context);
    if (index == 13) return new TrialBalanceScreen(m_context);
    if (index == 14) return new BalanceSheetScreen(m_context);
    if (index == 15) return new IncomeStatementScreen(m_context);
    if (index == 16) return new CashbookScreen(m_context);
    if (index == 17) return new ChartOfAccountsScreen(m_context);
    if (index == 18) return new LedgerAccountScreen(m_context);
    // A page added to the table without its screen here is the program's fault, not the user's.
    qCritical().noquote()
        << QStringLiteral("HomeScreen: page %1 has no screen (%2)").arg(index).arg(screenNameOf(index));
    return nullptr;
}

// Only writes the shared index; the switch itself follows from its changed signal.
void HomeScreen::navigateTo(int index) { m_context.navigationIndex().set(index); }

// Brings page, title, menu and floating button in line with the index. An index outside the table
// leaves the visible page where it is, but the rest is still updated.
void HomeScreen::showPage(int index) {
    if (index >= 0 && index < kPageCount) {
        auto& built = m_pages[std::size_t(index)];
        // A built page is kept in m_pages and reused. If buildPage returns null the entry stays
        // null, so the next visit tries again and the slot shows empty.
        if (!built) {
            built = buildPage(index);
            if (built) m_slots[std::size_t(index)]->layout()->addWidget(built);
        }
        m_stack->setCurrentIndex(index);
    }
    // Comes after the build so that a page created just now receives the arguments too.
    passArguments();
    updateTitle();
    updateNavigation();
    updateFloatingButton();
}

// Runs on page switches, searches and raised counters, so a page gets the same values many times
// over and has to react to a change, not to the call.
void HomeScreen::passArguments() {
    for (int i = 0; i < kPageCount; ++i) {
        // Gives null both for a page not built yet and for one that doesn't implement the
        // interface; either is skipped.
        auto* arguments = dynamic_cast<HomePageArguments*>(m_pages[std::size_t(i)]);
        if (!arguments) continue;
        if (takesRefreshCounter(i)) arguments->setRefreshCounter(m_refreshCounter);
        if (i == 1) arguments->setGlobalSearch(m_globalSearchQuery);
    }
}

void HomeScreen::updateTitle() { m_title->setText(titleOf(currentPage())); }

void HomeScreen::updateNavigation() {
    AuthService& auth = m_context.auth();
    const int selected = currentPage();
    for (int i = 0; i < kPageCount; ++i) {
        QPushButton* item = m_navItems[std::size_t(i)];
        if (!item) continue;
        const QString permission = item->property("permission").toString();
        // Only the button is shown or hidden here. An empty permission, as for the user guide,
        // means it shows for everyone.
        item->setVisible(permission.isEmpty() || auth.hasPermission(permission));
        // Checked state and role are set on all buttons, so the previously selected one is reset
        // in the same pass.
        item->setChecked(i == selected);
        theme::setRole(item, i == selected ? Role::navItemCurrent : Role::navItem);
    }
    const int highlighted = highlightedBottomItem();
    for (int d = 0; d < m_bottomItems.size(); ++d) m_bottomItems[d]->setChecked(d == highlighted);
    // Has to follow the loop above, because the headings depend on which buttons were just shown
    // or hidden.
    updateNavGroups();
}

void HomeScreen::updateNavGroups() {
    // A heading whose every page the user may not open would stand over nothing.
    for (int g = 0; g < m_navLabels.size(); ++g) {
        bool anyShown = false;
        for (int index : m_navGroupPages.value(g)) {
            const QPushButton* item = m_navItems[std::size_t(index)];
            // isHidden tells whether the button itself was hidden. isVisible would also be false
            // while the window is not shown yet, and the headings would vanish during
            // construction.
            anyShown = anyShown || (item && !item->isHidden());
        }
        // The narrow menu has no room for headings, so they need both the full width and a button
        // below them.
        m_navLabels[g]->setVisible(m_navExpanded && anyShown);
    }
}

// Shows the button for pages 1 to 3 when the user may perform the action, and hides it otherwise.
// It runs again after a page switch, a user change, a resize or a closing overlay, as each can
// change the outcome.
void HomeScreen::updateFloatingButton() {
    struct Fab {
        const char* permission;
        const char* label;
        const char* shortcut;
    };
    // The row is the page number minus one, and the key named in each row must match the one in
    // installShortcuts.
    static const Fab fabs[] = {{"inventory_add", "Add Product", " (Ctrl+E)"},
                               {"procurement_add", "New Purchase", " (Ctrl+P)"},
                               {"sales_add_invoice", "New Invoice", " (Ctrl+I)"}};
    const int index = currentPage();
    // The range test comes first and short-circuits, so fabs[index - 1] is read only for 1 to 3.
    // On page 2 it reads row 1, "procurement_add".
    if (index < 1 || index > 3 || !m_context.auth().hasPermission(QString::fromUtf8(fabs[index - 1].permission))) {
        m_fab->hide();
        return;
    }
    const Fab& fab = fabs[index - 1];
    const bool desktop = Responsive::layoutFor(width(), true) == Responsive::Layout::desktop;
    // The key is named only on desktop widths: "Add Product (Ctrl+E)" there, "Add Product" on
    // narrower ones.
    m_fab->setText(QString::fromUtf8(fab.label) + (desktop ? QString::fromUtf8(fab.shortcut) : QString()));
    // The size has to follow the new text before the position is worked out, because the button is
    // aligned by its right and bottom edges.
    m_fab->adjustSize();
    m_fab->show();
    m_fab->raise();
    placeFloatingButton();
}

void HomeScreen::placeFloatingButton() {
    if (!m_fab) return;
    // Keeps 24 pixels to the right and bottom edges: in an area of 1000 by 600, a button of 140 by
    // 40 goes to 836, 536.
    m_fab->move(m_pageArea->width() - m_fab->width() - 24, m_pageArea->height() - m_fab->height() - 24);
}

// Derives the layout from the current width: mobile swaps the side menu for the bottom bar and
// drops search box and date, desktop shows the full menu, and widths between them show a menu of
// single letters.
void HomeScreen::updateLayoutMode() {
    const Responsive::Layout layout = Responsive::layoutFor(width(), true);
    const bool mobile = layout == Responsive::Layout::mobile;
    const bool expanded = layout == Responsive::Layout::desktop;
    m_sideNav->setVisible(!mobile);
    m_sideNav->setFixedWidth(expanded ? 260 : 80);
    m_sideHeaderText->setVisible(expanded);
    m_sideFooter->setVisible(expanded);
    // Set before updateNavGroups, which reads it to decide about the headings.
    m_navExpanded = expanded;
    updateNavGroups();
    for (QPushButton* item : m_navItems) {
        if (!item) continue;
        const QString label = item->property("label").toString();
        // Always starts from the stored label, so "Inventory" becomes "I" and comes back whole
        // when the window widens.
        item->setText(expanded ? label : label.left(1));
    }
    m_searchFrame->setVisible(!mobile);
    m_date->setVisible(!mobile);
    m_bottomNav->setVisible(mobile);
    updateFloatingButton();
}

void HomeScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateLayoutMode();
    // The area's size may have changed even if the layout mode has not, so the button is put back
    // into its corner.
    placeFloatingButton();
}

void HomeScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateLayoutMode();
    // A window can be shown many times, for example after being minimised or hidden, but start-up
    // and the connection it makes must happen once.
    if (m_startupRequested) return;
    m_startupRequested = true;
    // After the first frame has been drawn.
    QTimer::singleShot(0, this, &HomeScreen::runStartup);
}

// ---- start-up ----

void HomeScreen::runStartup() {
    HomeSync* sync = &m_context.home().sync();
    // Start-up may finish after this screen is gone. The QPointer turns null then, and the
    // callback does nothing.
    QPointer<HomeScreen> self(this);
    HomeStartup::run(m_context, [self, sync] {
        if (self) self->continueStartup(sync);
    });
}

// Begins to follow the sync engine. It must run once only, since a second connection would call
// onSyncChanged twice for each change.
void HomeScreen::continueStartup(HomeSync* sync) {
    const HomeSync::Status status = sync->status();
    // Read before connecting, so that a sync already running at this point counts as started and
    // its end is noticed.
    m_wasSyncing = status.isSyncing || status.isRestoringArchive;
    connect(sync, &HomeSync::changed, this, &HomeScreen::onSyncChanged);
    m_followsSync = true;
    // The status may already carry a message, and no further change signal is certain to come for
    // it.
    updateOverlay();
}

void HomeScreen::onSyncChanged() {
    if (!m_followsSync) return;
    const HomeSync::Status status = m_context.home().sync().status();
    const bool syncingNow = status.isSyncing || status.isRestoringArchive;
    // Reacts to the moment a sync or restore ends, not to each status change: going from true to
    // false raises the counter once, and later changes at false do nothing. A sync that ends while
    // the screen is hidden raises nothing.
    if (m_wasSyncing && !syncingNow && status.hasEverSynced && isVisible()) {
        raiseRefreshCounter();
        m_context.home().dashboard().invalidate();
    }
    // Updated on each pass, whether or not the pages were refreshed, so that the next comparison
    // is against the latest state.
    m_wasSyncing = syncingNow;
}

void HomeScreen::updateOverlay() {
    const QString message = m_followsSync ? m_context.home().sync().status().syncStatusMessage : QString();
    m_overlayText->setText(message);
    // A non-empty status message is what brings up the overlay; an empty one returns to the pages.
    // The cast gives both branches of the conditional the same type.
    m_areaLayout->setCurrentWidget(message.isEmpty() ? static_cast<QWidget*>(m_stack) : m_overlay);
    // updateFloatingButton is used instead of a plain show, because page and permission decide
    // whether the button belongs there.
    if (message.isEmpty())
        updateFloatingButton();
    else
        m_fab->hide();
}
