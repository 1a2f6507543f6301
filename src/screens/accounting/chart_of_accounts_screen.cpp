// The chart of accounts: its state, loading, the bars above the list and the exports.

#include "screens/accounting/chart_of_accounts_screen.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/books_services.h"
#include "screens/accounting/account_dialog.h"
#include "screens/accounting/ledger_account_screen.h"
#include "services/books/accounting_service.h"
#include "services/session/auth_service.h"
#include "utils/clock.h"
#include "widgets/accounting_period_bar.h"
#include "widgets/card_tap.h"
#include "widgets/export_helper.h"
#include "widgets/run_async.h"

using namespace CoaFigures;

namespace {

const QColor kAccent(AccountingPeriodBar::kChartOfAccounts);

QString rupee(double amount) { return QStringLiteral("₹") + compact(amount); }

QString statusLabel(StatusFilter f) {
    switch (f) {
    case StatusFilter::active: return QStringLiteral("Active");
    case StatusFilter::all: return QStringLiteral("All");
    case StatusFilter::inactive: return QStringLiteral("Inactive");
    case StatusFilter::system: return QStringLiteral("System");
    }
    return {};
}

QString statusName(StatusFilter f) { return statusLabel(f).toLower(); }

QString chipStyle(const QColor& colour, bool selected) {
    return selected ? QStringLiteral("background: %1; color: white; border-radius: 14px; padding: 4px 12px;")
                          .arg(colour.name())
                    : QStringLiteral("background: white; color: %1; border: 1px solid %1; border-radius: 14px;"
                                     " padding: 4px 12px;")
                          .arg(colour.name());
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        if (QLayout* l = item->layout()) clearLayout(l);
        delete item;
    }
}

} // namespace

ChartOfAccountsScreen::ChartOfAccountsScreen(AppContext& context, QWidget* parent, Source source)
    : QWidget(parent), m_context(context), m_source(std::move(source)) {
    setObjectName(QStringLiteral("ChartOfAccountsScreen"));
    if (!m_source.accounts || !m_source.totals) {
        AccountingService* accounting = &m_context.books().accounting();
        m_source.accounts = [accounting] { return accounting->getAllAccounts(); };
        m_source.totals = [accounting](const QDateTime& a, const QDateTime& b) {
            return accounting->getLedgerTotals(a, b);
        };
    }
    const QDateTime now = m_context.clock().now();
    m_to = now;
    m_from = FinancialYear::startOfDay(QDate(FinancialYear::fyYear(now.date()), 4, 1));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildAppBar());
    m_periodBar = new AccountingPeriodBar(
        m_from, m_to, kAccent, m_context.clock(),
        [this](const QDateTime& start, const QDateTime& end) { setPeriod(start, end); }, this);
    root->addWidget(m_periodBar);
    root->addWidget(buildModeTabs());
    m_hero = new QWidget(this);
    m_hero->setObjectName(QStringLiteral("heroSection"));
    new QVBoxLayout(m_hero);
    root->addWidget(m_hero);
    m_controlBar = new QWidget(this);
    m_controlBar->setObjectName(QStringLiteral("controlBar"));
    auto* control = new QVBoxLayout(m_controlBar);
    m_searchField = new QLineEdit(m_controlBar);
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setPlaceholderText(QStringLiteral("Search code, name, sub-type…"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->addAction(QIcon(), QLineEdit::LeadingPosition)->setText(QStringLiteral("🔍"));
    m_searchField->hide();
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_filter.search = text;
        renderControlBar();
        m_bodyArea->setWidget(buildBody());
    });
    control->addWidget(m_searchField);
    m_statusRow = new QWidget(m_controlBar);
    new QHBoxLayout(m_statusRow);
    control->addWidget(m_statusRow);
    root->addWidget(m_controlBar);
    m_bodyArea = new QScrollArea(this);
    m_bodyArea->setObjectName(QStringLiteral("body"));
    m_bodyArea->setWidgetResizable(true);
    m_bodyArea->setFrameShape(QFrame::NoFrame);
    root->addWidget(m_bodyArea, 1);

    m_fab = new QPushButton(QStringLiteral("+  Add Account"), this);
    m_fab->setObjectName(QStringLiteral("addAccount"));
    m_fab->setStyleSheet(QStringLiteral(
        "background: #283593; color: white; border-radius: 20px; padding: 10px 18px; font-weight: 700;"));
    m_fab->setVisible(canManage());
    connect(m_fab, &QPushButton::clicked, this, [this] { showAccountDialog(std::nullopt); });
    render();
    load();
}

ChartOfAccountsScreen::~ChartOfAccountsScreen() = default;

bool ChartOfAccountsScreen::canManage() const {
    return m_context.auth().hasPermission(QStringLiteral("accounting_manage"));
}

std::vector<Account> ChartOfAccountsScreen::filteredAccounts() const {
    return CoaFigures::filtered(m_accounts, m_asOf, m_period, m_filter);
}

// ---- loading ----

void ChartOfAccountsScreen::load() {
    const quint64 generation = ++m_generation;
    // A periodic load still running belongs to the range before this one.
    ++m_periodGeneration;
    m_loading = true;
    m_loadError.clear();
    m_periods.clear();
    m_periodOpen.clear();
    m_periodsLoading = false;
    m_periodsError.clear();
    m_loadedMode.reset();
    render();
    struct Loaded {
        std::vector<Account> accounts;
        LedgerTotals asOf;
        LedgerTotals period;
    };
    const Source source = m_source;
    const QDateTime from = m_from;
    const QDateTime end = FinancialYear::endOfDay(m_to);
    runAsync(
        this,
        [source, from, end] {
            Loaded l;
            l.accounts = source.accounts();
            l.asOf = source.totals(FinancialYear::balanceStart(), end);
            l.period = source.totals(from, end);
            return l;
        },
        [this, generation](AsyncResult<Loaded> result) {
            ++m_loadsEnded;
            if (generation != m_generation) return;
            m_loading = false;
            if (!result.ok()) {
                qDebug().noquote() << QStringLiteral("ChartOfAccountsScreen: ✗ load failed: ") + result.message();
                m_loadError = result.message();
            } else {
                m_accounts = std::move(result.value->accounts);
                m_asOf = std::move(result.value->asOf);
                m_period = std::move(result.value->period);
            }
            const bool periodsAsked = m_periodsLoading && m_mode != ViewMode::accounts;
            m_periodsLoading = false;
            render();
            // A periodic tab chosen while the accounts loaded is loaded now, over those accounts.
            if (periodsAsked && result.ok()) {
                m_periodsLoading = true;
                loadSubPeriods(m_mode);
            }
            Q_EMIT loaded();
        });
}

void ChartOfAccountsScreen::setPeriod(const QDateTime& from, const QDateTime& to) {
    m_from = from;
    m_to = to;
    m_periodBar->setPeriod(from, to);
    load();
}

void ChartOfAccountsScreen::selectMode(ViewMode mode) {
    if (mode != ViewMode::accounts && m_loadedMode != mode) m_periodsLoading = true;
    m_mode = mode;
    render();
    if (mode != ViewMode::accounts) loadSubPeriods(mode);
}

void ChartOfAccountsScreen::setTypeFilter(const QString& type) {
    m_filter.type = m_filter.type == type ? QStringLiteral("All") : type;
    m_mode = ViewMode::accounts;
    render();
}

void ChartOfAccountsScreen::setStatusFilter(StatusFilter status) {
    m_filter.status = status;
    render();
}

void ChartOfAccountsScreen::setSortMode(SortMode sort) {
    m_filter.sort = sort;
    render();
}

void ChartOfAccountsScreen::setSearchVisible(bool visible) {
    m_searchVisible = visible;
    if (!visible) m_searchField->clear();
    render();
    if (visible) m_searchField->setFocus();
}

void ChartOfAccountsScreen::openAccount(const Account& account) {
    AppRouter* router = AppRouter::of(this);
    if (!router) return;
    LedgerAccountScreen::push(*router, account);
}

AccountDialog* ChartOfAccountsScreen::showAccountDialog(const std::optional<Account>& account) {
    if (!canManage()) return nullptr;
    if (m_dialog && m_dialog->isVisible()) return m_dialog;
    auto* dialog = new AccountDialog(m_context.books().accounting(), account, this);
    m_dialog = dialog;
    connect(dialog, &AccountDialog::saved, this, [this] { load(); });
    dialog->open();
    return dialog;
}

// ---- the bars ----

QWidget* ChartOfAccountsScreen::buildAppBar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setStyleSheet(QStringLiteral("#appBar { background: #283593; } #appBar QLabel { color: white; }"
                                      " #appBar QToolButton { color: white; border: none; padding: 4px 8px; }"
                                      " #appBar QToolButton:disabled { color: #9fa8da; }"));
    auto* row = new QHBoxLayout(bar);
    m_back = new QToolButton(bar);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setText(QStringLiteral("←"));
    m_back->hide();
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (AppRouter* router = AppRouter::of(this)) router->maybePop();
    });
    row->addWidget(m_back);
    auto* titles = new QVBoxLayout;
    m_title = new QLabel(QStringLiteral("Chart of Accounts"), bar);
    m_title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    titles->addWidget(m_title);
    m_subtitle = new QLabel(bar);
    m_subtitle->setObjectName(QStringLiteral("accountCounts"));
    m_subtitle->setStyleSheet(QStringLiteral("font-size: 11px;"));
    titles->addWidget(m_subtitle);
    row->addLayout(titles, 1);

    m_searchToggle = new QToolButton(bar);
    m_searchToggle->setObjectName(QStringLiteral("searchToggle"));
    m_searchToggle->setToolTip(QStringLiteral("Search"));
    connect(m_searchToggle, &QToolButton::clicked, this, [this] { setSearchVisible(!m_searchVisible); });
    row->addWidget(m_searchToggle);

    m_sortButton = new QToolButton(bar);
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
        connect(action, &QAction::triggered, this, [this, mode = mode] { setSortMode(mode); });
    }
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* a : menu->actions()) a->setChecked(a->data().toInt() == int(m_filter.sort));
    });
    m_sortButton->setMenu(menu);
    row->addWidget(m_sortButton);

    m_exportExcel = new QToolButton(bar);
    m_exportExcel->setObjectName(QStringLiteral("exportExcel"));
    m_exportExcel->setToolTip(QStringLiteral("Export Excel"));
    m_exportExcel->setText(QStringLiteral("▦"));
    connect(m_exportExcel, &QToolButton::clicked, this, &ChartOfAccountsScreen::exportExcel);
    row->addWidget(m_exportExcel);
    m_exportPdf = new QToolButton(bar);
    m_exportPdf->setObjectName(QStringLiteral("exportPdf"));
    m_exportPdf->setToolTip(QStringLiteral("Export PDF"));
    m_exportPdf->setText(QStringLiteral("⎙"));
    connect(m_exportPdf, &QToolButton::clicked, this, &ChartOfAccountsScreen::exportPdf);
    row->addWidget(m_exportPdf);
    return bar;
}

QWidget* ChartOfAccountsScreen::buildModeTabs() {
    auto* tabs = new QWidget(this);
    tabs->setObjectName(QStringLiteral("modeTabs"));
    auto* row = new QHBoxLayout(tabs);
    const std::tuple<ViewMode, QString, QString> list[] = {
        {ViewMode::accounts, QStringLiteral("Accounts"), QStringLiteral("🌳")},
        {ViewMode::monthly, QStringLiteral("Monthly"), QStringLiteral("📅")},
        {ViewMode::quarterly, QStringLiteral("Quarterly"), QStringLiteral("📊")},
        {ViewMode::fyear, QStringLiteral("Fin. Year"), QStringLiteral("📈")}};
    for (const auto& [mode, label, icon] : list) {
        auto* tab = new QPushButton(icon + QStringLiteral("  ") + label, tabs);
        tab->setObjectName(QStringLiteral("modeTab"));
        tab->setProperty("label", label);
        tab->setCheckable(true);
        connect(tab, &QPushButton::clicked, this, [this, mode = mode] { selectMode(mode); });
        row->addWidget(tab, 1);
        m_tabs.push_back(tab);
    }
    return tabs;
}

void ChartOfAccountsScreen::render() {
    m_renderedWide = isWide();
    renderAppBar();
    for (int i = 0; i < int(m_tabs.size()); ++i) {
        const bool on = int(m_mode) == i;
        m_tabs[size_t(i)]->setChecked(on);
        m_tabs[size_t(i)]->setStyleSheet(chipStyle(kAccent, on));
    }
    m_hero->setVisible(!m_loading && m_loadError.isEmpty());
    if (m_hero->isVisibleTo(this)) renderHero();
    m_controlBar->setVisible(!m_loading && m_loadError.isEmpty() && m_mode == ViewMode::accounts);
    renderControlBar();
    m_bodyArea->setWidget(buildBody());
    placeFab();
}

void ChartOfAccountsScreen::renderAppBar() {
    const int live = countPassing(m_accounts, StatusFilter::active);
    m_subtitle->setText(QStringLiteral("%1 active  ·  %2 total").arg(live).arg(m_accounts.size()));
    m_searchToggle->setText(m_searchVisible ? QStringLiteral("✕") : QStringLiteral("🔍"));
    m_exportExcel->setEnabled(!m_accounts.empty());
    m_exportPdf->setEnabled(!m_accounts.empty());
    const AppRouter* router = AppRouter::of(this);
    m_back->setVisible(router && router->canPop() && router->currentScreen() == this);
}

void ChartOfAccountsScreen::renderHero() {
    clearLayout(m_hero->layout());
    const bool balanced = isBalanced(m_accounts, m_asOf);
    auto* card = new QFrame(m_hero);
    card->setObjectName(QStringLiteral("equationCard"));
    card->setProperty("balanced", balanced);
    card->setStyleSheet(QStringLiteral("#equationCard { background: %1; border-radius: 12px; }"
                                       " #equationCard QLabel { color: white; }")
                            .arg(balanced ? QStringLiteral("#283593") : QStringLiteral("#8B0000")));
    auto* row = new QHBoxLayout(card);
    const auto side = [card](const QString& caption, const QString& amount, const char* name) {
        auto* column = new QVBoxLayout;
        auto* top = new QLabel(caption, card);
        top->setStyleSheet(QStringLiteral("font-size: 10px; font-weight: 700;"));
        column->addWidget(top);
        auto* value = new QLabel(amount, card);
        value->setObjectName(QString::fromLatin1(name));
        value->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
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
    badge->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.25); border-radius: 16px;"));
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
        chip->setStyleSheet(QStringLiteral("#typeChip { background: %1; border: 1px solid %2; border-radius: 10px; }"
                                           " #typeChip QLabel { color: %3; }")
                                .arg(selected ? colour.name() : QStringLiteral("white"), colour.name(),
                                     selected ? QStringLiteral("white") : colour.name()));
        auto* column = new QVBoxLayout(chip);
        int count = 0;
        for (const Account& a : m_accounts)
            if (a.accountType == type && isLive(a)) ++count;
        auto* head = new QLabel(QStringLiteral("%1 %2  (%3)").arg(typeIcon(type), type).arg(count), chip);
        head->setObjectName(QStringLiteral("chipHead"));
        column->addWidget(head);
        auto* total = new QLabel(rupee(typeTotal(m_accounts, m_asOf, type)), chip);
        total->setObjectName(QStringLiteral("chipTotal"));
        total->setStyleSheet(QStringLiteral("font-weight: 700;"));
        column->addWidget(total);
        chip->installEventFilter(new CardTap(chip, [this, type] { setTypeFilter(type); }));
        stripRow->addWidget(chip);
    }
    stripRow->addStretch(1);
    chips->setWidget(strip);
    chips->setFixedHeight(strip->sizeHint().height() + 6);
    m_hero->layout()->addWidget(chips);
}

void ChartOfAccountsScreen::renderControlBar() {
    m_searchField->setVisible(m_searchVisible);
    QLayout* row = m_statusRow->layout();
    clearLayout(row);
    for (StatusFilter f : {StatusFilter::active, StatusFilter::all, StatusFilter::inactive, StatusFilter::system}) {
        auto* chip = new QPushButton(QStringLiteral("%1 (%2)").arg(statusLabel(f)).arg(countPassing(m_accounts, f)),
                                     m_statusRow);
        chip->setObjectName(QStringLiteral("statusChip_") + statusName(f));
        chip->setCheckable(true);
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setChecked(m_filter.status == f);
        chip->setStyleSheet(chipStyle(kAccent, m_filter.status == f));
        connect(chip, &QPushButton::clicked, this, [this, f] { setStatusFilter(f); });
        row->addWidget(chip);
    }
    static_cast<QHBoxLayout*>(row)->addStretch(1);
}

QWidget* ChartOfAccountsScreen::buildBody() {
    if (m_loading) {
        auto* w = new QLabel(QStringLiteral("Loading accounts…"));
        w->setObjectName(QStringLiteral("loadingIndicator"));
        w->setAlignment(Qt::AlignCenter);
        return w;
    }
    if (!m_loadError.isEmpty()) return failedBody(m_loadError, [this] { load(); });
    return m_mode == ViewMode::accounts ? accountsBody() : periodicBody();
}

QWidget* ChartOfAccountsScreen::failedBody(const QString& message, std::function<void()> retry) {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("failedBody"));
    auto* column = new QVBoxLayout(w);
    column->addStretch(1);
    auto* text = new QLabel(message, w);
    text->setObjectName(QStringLiteral("failedText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: #C62828;"));
    column->addWidget(text);
    auto* button = new QPushButton(QStringLiteral("Retry"), w);
    button->setObjectName(QStringLiteral("retryButton"));
    connect(button, &QPushButton::clicked, this, std::move(retry));
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return w;
}

void ChartOfAccountsScreen::placeFab() {
    m_fab->setVisible(canManage());
    m_fab->adjustSize();
    m_fab->move(width() - m_fab->width() - 24, height() - m_fab->height() - 24);
    m_fab->raise();
}

void ChartOfAccountsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isWide() != m_renderedWide) render();
    placeFab();
}

// ---- exports ----

ChartOfAccountsScreen::PdfTable ChartOfAccountsScreen::pdfTable() const {
    PdfTable t;
    const std::vector<Account> list = filteredAccounts();
    const QString day = FinancialYear::longDay(m_to.date());
    t.title = QStringLiteral("Chart of Accounts");
    t.subtitle = (m_filter.type == QLatin1String("All") ? QStringLiteral("All Types") : m_filter.type) +
                 QStringLiteral(" — As of ") + day;
    t.headers = {QStringLiteral("Code"),   QStringLiteral("Account Name"), QStringLiteral("Type"),
                 QStringLiteral("Normal"), QStringLiteral("Balance"),      QStringLiteral("Status")};
    t.widths = {0.7, 2.5, 0.9, 0.7, 1.2, 0.7};
    for (const Account& a : list) {
        const double b = balance(a, m_asOf);
        t.rows.push_back({a.accountCode, a.accountName, a.accountType, a.normalBalance,
                          (b < 0 ? QStringLiteral("-₹") : QStringLiteral("₹")) + money(std::fabs(b)),
                          a.isActive ? QStringLiteral("Active") : QStringLiteral("Inactive")});
    }
    t.footer = QStringLiteral("Total: %1 accounts  |  A = L+E: %2")
                   .arg(list.size())
                   .arg(isBalanced(m_accounts, m_asOf) ? QStringLiteral("Balanced ✓") : QStringLiteral("Unbalanced ✗"));
    return t;
}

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
        const auto [dr, cr] = periodSides(a, m_period);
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

void ChartOfAccountsScreen::exportPdf() {
    if (m_accounts.empty()) return;
    const PdfTable t = pdfTable();
    QPointer<ChartOfAccountsScreen> self(this);
    ExportHelper::exportPdf(this, m_context, t.title, t.headers, t.rows, t.widths, t.subtitle, t.footer, [self] {
        if (self) Q_EMIT self->exportFinished();
    });
}

void ChartOfAccountsScreen::exportExcel() {
    if (m_accounts.empty()) return;
    const ExcelTable t = excelTable();
    QPointer<ChartOfAccountsScreen> self(this);
    ExportHelper::exportExcel(this, m_context, t.title, t.headers, t.rows, t.summary, [self] {
        if (self) Q_EMIT self->exportFinished();
    });
}
