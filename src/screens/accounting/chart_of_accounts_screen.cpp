// The chart of accounts: its state, loading, the bars above the list and the exports.

#include "screens/accounting/chart_of_accounts_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/books_services.h"
#include "screens/accounting/account_dialog.h"
#include "screens/accounting/journal_widgets.h"
#include "screens/accounting/ledger_account_screen.h"
#include "services/books/accounting_service.h"
#include "services/session/auth_service.h"
#include "widgets/card_tap.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"
#include "widgets/clear_layout.h"

using namespace CoaFigures;

namespace {

// Puts the sign in front of the shortened amount; the exports use money() instead.
QString rupee(double amount) { return QStringLiteral("₹") + compact(amount); }

// The switch has no default, so a compiler that checks enum switches can point out a filter added
// without a label. The empty return covers values outside the enum.
QString statusLabel(StatusFilter f) {
    switch (f) {
    case StatusFilter::active: return QStringLiteral("Active");
    case StatusFilter::all: return QStringLiteral("All");
    case StatusFilter::inactive: return QStringLiteral("Inactive");
    case StatusFilter::system: return QStringLiteral("System");
    }
    return {};
}

// Used in the chips' object names, for example statusChip_inactive, so rewording a label in
// statusLabel() also renames its chip.
QString statusName(StatusFilter f) { return statusLabel(f).toLower(); }

} // namespace

// Without permission the constructor stops before building anything, and the widget pointers set
// below keep their null defaults. Otherwise the order matters: bars and holders first, then the
// search field and status row placed inside them, and start() at the end.
ChartOfAccountsScreen::ChartOfAccountsScreen(AppContext& context, QWidget* parent, Source source)
    : BooksStatement(context, parent, QStringLiteral("ChartOfAccountsScreen"), tone::indigo, std::move(source)) {
    if (!permitted()) return;
    addAppBar(QStringLiteral("Chart of Accounts"), false, barTools());
    m_bar.subtitle->setObjectName(QStringLiteral("accountCounts"));
    setAppBarTone(tone::indigo);
    addYearToDateBar();
    addPeriodTabs(QStringLiteral("Accounts"), QStringLiteral("🌳"), QStringLiteral("📈"));
    m_hero = addHolder("heroSection", 0);
    m_searchBar = addHolder("controlBar", 0);
    // Typing redraws the status row and the body but not the hero, whose figures do not depend on
    // the search. The field sits outside m_statusRow, so clearing that row leaves it and its
    // cursor alone.
    searchField(m_searchBar, QStringLiteral("Search code, name, sub-type…"), [this](const QString& text) {
        m_filter.search = text;
        renderControlBar();
        renderBody();
    })->hide();
    m_searchBar->layout()->addWidget(m_searchField);
    // A separate widget for the chips, so renderControlBar() can empty its layout without touching
    // the search field beside it.
    m_statusRow = new QWidget(m_searchBar);
    new QHBoxLayout(m_statusRow);
    m_searchBar->layout()->addWidget(m_statusRow);
    addBody();

    // Permission is asked through a callback and not fixed here; the empty optional opens the
    // dialog in add mode.
    addActionButton(
        QStringLiteral("+  Add Account"), "addAccount", m_accent, [this] { return canManage(); },
        [this] { showAccountDialog(std::nullopt); });
    // Comes after the holders, search field and status row, because the render methods use those
    // pointers without null checks.
    start();
}

ChartOfAccountsScreen::~ChartOfAccountsScreen() = default;

bool ChartOfAccountsScreen::canManage() const {
    return m_context.auth().hasPermission(QStringLiteral("accounting_manage"));
}

// Both exports take their rows from here, so they follow the type, status, search and sort now set
// on the screen.
std::vector<Account> ChartOfAccountsScreen::filteredAccounts() const {
    return CoaFigures::filtered(m_accounts, m_asOf, m_period, m_filter);
}

// ---- loading ----

void ChartOfAccountsScreen::startLoad(quint64 generation) {
    // Carries the three results as one value, so the accounts and both sets of totals are replaced
    // together.
    struct Loaded {
        std::vector<Account> accounts;
        LedgerTotals asOf;
        LedgerTotals period;
    };
    // The reading callback captures copies of the source and dates and does not touch the screen;
    // the second one moves the results into the members.
    runLoad(
        generation,
        [source = m_source, from = m_from, end = periodEnd()] {
            Loaded l;
            l.accounts = source.accounts();
            // Balances run from balanceStart() and activity from the chosen start, both to the
            // same end. For April to June, the period totals cover three months, while the balance
            // totals also take in what was posted before April.
            l.asOf = source.totals(FinancialYear::balanceStart(), end);
            l.period = source.totals(from, end);
            return l;
        },
        [this](Loaded* l) {
            // With no result the figures already held stay as they are.
            if (!l) return;
            m_accounts = std::move(l->accounts);
            m_asOf = std::move(l->asOf);
            m_period = std::move(l->period);
        });
}

// Both are emptied together because they share an index; a row still on screen then finds its
// index out of range and ignores taps.
void ChartOfAccountsScreen::clearSubFigures() {
    m_periods.clear();
    m_periodOpen.clear();
}

// Choosing the type already in force goes back to "All", so a second tap on the Asset chip lifts
// the filter. It also switches to the accounts view, where the filtered list is shown.
void ChartOfAccountsScreen::setTypeFilter(const QString& type) {
    m_filter.type = m_filter.type == type ? QStringLiteral("All") : type;
    m_mode = int(ViewMode::accounts);
    render();
}

// The filter works on accounts already held, so a redraw is enough and nothing is loaded again.
void ChartOfAccountsScreen::setStatusFilter(StatusFilter status) {
    m_filter.status = status;
    render();
}

void ChartOfAccountsScreen::setSortMode(SortMode sort) {
    m_filter.sort = sort;
    render();
}

// Hiding the search also empties the field, so no text stays in it out of sight. Focus is given
// after render(), because renderControlBar() is what makes the field visible.
void ChartOfAccountsScreen::setSearchVisible(bool visible) {
    m_searchVisible = visible;
    if (!visible) m_searchField->clear();
    render();
    if (visible) m_searchField->setFocus();
}

// Does nothing when the screen is not under a router.
void ChartOfAccountsScreen::openAccount(const Account& account) {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    LedgerAccountScreen::push(*router, account);
}

// Checks the permission itself as well as relying on the button's check, since other callers can
// reach it directly.
AccountDialog* ChartOfAccountsScreen::showAccountDialog(const std::optional<Account>& account) {
    if (!canManage()) return nullptr;
    // A dialog still on screen is returned as it is, whichever account was passed, so two are not
    // open at once. The pointer is a QPointer and turns null when the dialog is destroyed.
    if (m_dialog && m_dialog->isVisible()) return m_dialog;
    auto* dialog = new AccountDialog(m_context.books().accounting(), account, this);
    m_dialog = dialog;
    // A saved account can change the list and its totals, so everything is loaded again instead of
    // patching one row.
    connect(dialog, &AccountDialog::saved, this, [this] { load(); });
    dialog->open();
    return dialog;
}

// ---- the bars ----

QWidget* ChartOfAccountsScreen::barTools() {
    auto* tools = new QWidget(this);
    auto* row = new QHBoxLayout(tools);
    row->setContentsMargins(0, 0, 0, 0);
    m_searchToggle = JournalWidgets::button<QToolButton>(QString(), QStringLiteral("searchToggle"), tools, this,
                                                         [this] { setSearchVisible(!m_searchVisible); });
    m_searchToggle->setToolTip(QStringLiteral("Search"));
    row->addWidget(m_searchToggle);

    m_sortButton = new QToolButton(tools);
    m_sortButton->setObjectName(QStringLiteral("sortButton"));
    m_sortButton->setToolTip(QStringLiteral("Sort"));
    m_sortButton->setText(QStringLiteral("⇅"));
    m_sortButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_sortButton);
    const std::pair<SortMode, QString> sorts[] = {{SortMode::code, QStringLiteral("Sort by Code")},
                                                  {SortMode::name, QStringLiteral("Sort by Name")},
                                                  {SortMode::balance, QStringLiteral("Sort by Balance")},
                                                  {SortMode::activity, QStringLiteral("Sort by Activity")}};
    for (const auto& [mode, label] : sorts) {
        QAction* action = menu->addAction(label);
        action->setCheckable(true);
        action->setData(int(mode));
        // The capture makes its own copy of mode, as a C++17 lambda cannot capture a structured
        // binding by its plain name.
        connect(action, &QAction::triggered, this, [this, mode = mode] { setSortMode(mode); });
    }
    // Ticks are set each time the menu opens, by comparing the number stored in the action with
    // the current sort, so they are also right after setSortMode() is called from elsewhere.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* a : menu->actions()) a->setChecked(a->data().toInt() == int(m_filter.sort));
    });
    m_sortButton->setMenu(menu);
    row->addWidget(m_sortButton);
    return tools;
}

// The hero appears once loading has ended without an error, and the search bar needs the accounts
// view as well. The control bar is refreshed even while hidden, so its counts are current when it
// returns.
void ChartOfAccountsScreen::renderParts() {
    const bool ready = !isLoading() && loadError().isEmpty();
    m_hero->setVisible(ready);
    if (ready) renderHero();
    m_searchBar->setVisible(ready && viewMode() == ViewMode::accounts);
    renderControlBar();
}

// Both numbers come from the full account list, so filters and search do not change them.
QString ChartOfAccountsScreen::subtitle() const {
    const int live = countPassing(m_accounts, StatusFilter::active);
    return QStringLiteral("%1 active  ·  %2 total").arg(live).arg(m_accounts.size());
}

void ChartOfAccountsScreen::styleAppBar() {
    m_searchToggle->setText(m_searchVisible ? QStringLiteral("✕") : QStringLiteral("🔍"));
}

// Clears the holder and builds the equation card and type chips anew, so balance colour, totals
// and the chosen chip follow the current state.
void ChartOfAccountsScreen::renderHero() {
    clearLayout(m_hero->layout());
    // Tested on the full list, not the filtered one, so picking a type cannot make the books look
    // unbalanced.
    const bool balanced = isBalanced(m_accounts, m_asOf);
    auto* card = new QFrame(m_hero);
    card->setObjectName(QStringLiteral("equationCard"));
    card->setProperty("balanced", balanced);
    theme::setRole(card, Role::toneSweep, balanced ? tone::indigo : tone::dangerDeep);
    auto* row = new QHBoxLayout(card);
    // Builds one side of the equation, a caption over an amount. The labels belong to the card,
    // and the returned layout gets its owner when it is added to the row.
    const auto side = [card](const QString& caption, const QString& amount, const char* name) {
        auto* column = new QVBoxLayout;
        auto* top = new QLabel(caption, card);
        theme::setRole(top, Role::overline);
        column->addWidget(top);
        auto* value = new QLabel(amount, card);
        value->setObjectName(QString::fromLatin1(name));
        theme::setRole(value, Role::title);
        column->addWidget(value);
        return column;
    };
    row->addLayout(side(QStringLiteral("ASSETS"), rupee(typeTotal(m_accounts, m_asOf, QStringLiteral("Asset"))),
                        "assetsSide"),
                   1);
    row->addWidget(new QLabel(QStringLiteral("="), card));
    row->addLayout(side(QStringLiteral("LIAB + EQUITY + P&L"), rupee(rightSide(m_accounts, m_asOf)), "rightSide"), 1);
    auto* badge = new QLabel(balanced ? QStringLiteral("✓") : QStringLiteral("⚠"), card);
    badge->setObjectName(QStringLiteral("equationBadge"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(32, 32);
    theme::setRole(badge, Role::bannerChip);
    row->addWidget(badge);
    m_hero->layout()->addWidget(card);

    auto* chips = new QScrollArea(m_hero);
    chips->setFrameShape(QFrame::NoFrame);
    chips->setWidgetResizable(true);
    chips->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The five chips fit a wide screen; a narrow one scrolls them sideways.
    chips->setHorizontalScrollBarPolicy(isWide() ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    auto* strip = new QWidget(chips);
    auto* stripRow = new QHBoxLayout(strip);
    for (const QString& type : types()) {
        const QColor colour = typeColor(type);
        const bool selected = m_filter.type == type;
        auto* chip = new QFrame(strip);
        chip->setObjectName(QStringLiteral("typeChip"));
        chip->setProperty("type", type);
        // The chosen type is swept in its tone and lettered white, the others washed and ringed in theirs.
        theme::setRole(chip, selected ? Role::toneSweep : Role::statCard, colour);
        auto* column = new QVBoxLayout(chip);
        // Counts live accounts of this type whatever the status filter says, so the number stays
        // put when a status chip is pressed.
        int count = 0;
        for (const Account& a : m_accounts)
            if (a.accountType == type && isLive(a)) ++count;
        auto* head = new QLabel(QStringLiteral("%1 %2  (%3)").arg(typeIcon(type), type).arg(count), chip);
        head->setObjectName(QStringLiteral("chipHead"));
        column->addWidget(head);
        auto* total = new QLabel(rupee(typeTotal(m_accounts, m_asOf, type)), chip);
        total->setObjectName(QStringLiteral("chipTotal"));
        theme::setRole(total, Role::strong);
        column->addWidget(total);
        chip->installEventFilter(new CardTap(chip, [this, type] { setTypeFilter(type); }));
        stripRow->addWidget(chip);
    }
    stripRow->addStretch(1);
    chips->setWidget(strip);
    // The height is measured after the chips are in the strip, as an empty strip would give too
    // small a hint; 6 pixels are added to it.
    chips->setFixedHeight(strip->sizeHint().height() + 6);
    m_hero->layout()->addWidget(chips);
}

// Sets the field's visibility and rebuilds the status chips from scratch, so counts and the marked
// chip match the filter.
void ChartOfAccountsScreen::renderControlBar() {
    m_searchField->setVisible(m_searchVisible);
    QLayout* row = m_statusRow->layout();
    clearLayout(row);
    // Counts cover the whole account list, without the type or search: "Active (12)" still says 12
    // when the list is narrowed to three.
    for (StatusFilter f : {StatusFilter::active, StatusFilter::all, StatusFilter::inactive, StatusFilter::system}) {
        auto* chip = JournalWidgets::button(
            QStringLiteral("%1 (%2)").arg(statusLabel(f)).arg(countPassing(m_accounts, f)),
            QStringLiteral("statusChip_") + statusName(f), m_statusRow, this, [this, f] { setStatusFilter(f); });
        // Keeps a click on a chip from taking the keyboard focus away from the search field.
        chip->setFocusPolicy(Qt::NoFocus);
        JournalWidgets::markChip(chip, m_filter.status == f, m_accent);
        row->addWidget(chip);
    }
    // The cast relies on the constructor having given this row a QHBoxLayout. The stretch is added
    // last and keeps the chips to the left.
    static_cast<QHBoxLayout*>(row)->addStretch(1);
}

// Hands over functions that build the pages, not finished pages. periodsHeld tells showBodies()
// whether there are periods to lay out, which periodicBanner() depends on for its average.
void ChartOfAccountsScreen::renderBody() {
    Bodies bodies;
    bodies.loading = QStringLiteral("Loading accounts…");
    bodies.periodsLoading = QStringLiteral("Loading periods…");
    bodies.main = [this] { return accountsBody(); };
    bodies.periodic = [this] { return periodicBody(); };
    bodies.periodsHeld = !m_periods.empty();
    bodies.emptyView = [this] { return noPeriods(); };
    showBodies(bodies);
}


// ---- exports ----

ChartOfAccountsScreen::PdfTable ChartOfAccountsScreen::pdfTable() const {
    PdfTable t;
    const std::vector<Account> list = filteredAccounts();
    const QString day = FinancialYear::longDay(m_to.date());
    t.title = QStringLiteral("Chart of Accounts");
    // The brackets keep the choice of type name apart from the text added after it; without them
    // the date would be joined to the second branch alone.
    t.subtitle = (m_filter.type == QLatin1String("All") ? QStringLiteral("All Types") : m_filter.type) +
                 QStringLiteral(" — As of ") + day;
    t.headers = {QStringLiteral("Code"),   QStringLiteral("Account Name"), QStringLiteral("Type"),
                 QStringLiteral("Normal"), QStringLiteral("Balance"),      QStringLiteral("Status")};
    // One width per header, in the same order; a new column needs a header, a width and a cell in
    // each row.
    t.widths = {0.7, 2.5, 0.9, 0.7, 1.2, 0.7};
    for (const Account& a : list) {
        const double b = balance(a, m_asOf);
        // The sign goes before the rupee mark and the amount is made positive first, so -1250 is
        // written as "-₹" and the money() form of 1250, with no second minus.
        t.rows.push_back({a.accountCode, a.accountName, a.accountType, a.normalBalance,
                          (b < 0 ? QStringLiteral("-₹") : QStringLiteral("₹")) + money(std::fabs(b)),
                          a.isActive ? QStringLiteral("Active") : QStringLiteral("Inactive")});
    }
    // The count is of the rows listed, but the balance check takes the full chart, so a PDF of one
    // type still reports on the whole books.
    t.footer = QStringLiteral("Total: %1 accounts  |  A = L+E: %2")
                   .arg(list.size())
                   .arg(isBalanced(m_accounts, m_asOf) ? QStringLiteral("Balanced ✓") : QStringLiteral("Unbalanced ✗"));
    return t;
}

// Amounts are passed as numbers and not as rupee text, unlike in pdfTable(). The ten cells of a
// row must keep the order of the ten headers.
ChartOfAccountsScreen::ExcelTable ChartOfAccountsScreen::excelTable() const {
    ExcelTable t;
    const std::vector<Account> list = filteredAccounts();
    const QString day = FinancialYear::longDay(m_to.date());
    t.title = QStringLiteral("Chart of Accounts — ") + day;
    t.headers = {QStringLiteral("Code"),        QStringLiteral("Name"),
                 QStringLiteral("Type"),        QStringLiteral("Sub-Type"),
                 QStringLiteral("Normal"),      QStringLiteral("Opening Bal"),
                 QStringLiteral("Balance (As of ") + day + u')', QStringLiteral("Period Dr"),
                 QStringLiteral("Period Cr"),   QStringLiteral("Status")};
    int active = 0;
    for (const Account& a : list) {
        // Debits and credits come from the period totals, while the balance in the same row comes
        // from the as-of totals, so the two can cover different spans of time.
        const auto [dr, cr] = periodSides(a, m_period);
        // Counts within the filtered list, so the summary's active figure cannot exceed its total.
        if (a.isActive) ++active;
        t.rows.push_back({a.accountCode, a.accountName, a.accountType, a.accountSubType.value_or(QString()),
                          a.normalBalance, a.openingBalance, balance(a, m_asOf), dr, cr,
                          a.isActive ? QStringLiteral("Active") : QStringLiteral("Inactive")});
    }
    t.summary = QStringLiteral("Total: %1 accounts  |  Active: %2  |  Balanced: %3")
                    .arg(list.size())
                    .arg(active)
                    .arg(isBalanced(m_accounts, m_asOf) ? QStringLiteral("Yes ✓") : QStringLiteral("No ✗"));
    return t;
}
