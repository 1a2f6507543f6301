/*
 * The hub's page is built once from settingsGroups() and settingsCards(), then kept in step with
 * the signed-in user by refreshGates() and with the window's width by layoutCards(). An activated
 * card goes through use(), which asks its gate again and passes it on to open() or runJob(). A
 * repair job asks for confirmation, then works through runAsync behind a modal ProgressDialog, and
 * its result or failure ends up in a snack bar. While m_progress is set, a further job is turned
 * away.
 */
#include "screens/settings/settings_screen.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "providers/auth_notifier.h"
#include "providers/settings_services.h"
#include "services/books/journal_rebuild_service.h"
#include "services/session/app_version_service.h"
#include "services/session/auth_service.h"
#include "services/settings/maintenance_service.h"
#include "utils/error_text.h"
#include "widgets/theme_roles.h"
#include "widgets/app_theme.h"
#include "widgets/busy_spinner.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/point_label.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"

namespace {

// The modal sign that a repair job runs; nothing but the job's end closes it.
class ProgressDialog : public QDialog {
public:
    explicit ProgressDialog(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
        setObjectName(QStringLiteral("maintenanceProgress"));
        // Modal, so that the cards behind it cannot be used while the job works.
        setModal(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(32, 32, 32, 32);
        layout->addWidget(new BusySpinner(AppTheme::primary, 40), 0, Qt::AlignCenter);
    }
    void reject() override {} // Escape and the window's close do not dismiss it
    // The way out of the dialog: done() hides it without going through the blocked reject().
    // Deleting it is left to runJob().
    void finish() { QDialog::done(QDialog::Accepted); }
};

// The wording of the question asked before a repair job; `confirm` is the label of the button that
// starts it.
struct Job {
    QString title;
    QString confirm;
    QString body;
};

Job jobOf(CardAction action) {
    switch (action) {
    case CardAction::rebuildJournal:
        return {QStringLiteral("Rebuild Journal"), QStringLiteral("Rebuild"),
                QStringLiteral("This re-posts any sale, payment, purchase, refund, return, expense or payroll that is "
                               "missing its double-entry ledger record. It skips anything already posted, is safe to "
                               "run anytime, and corrects gaps left by an interrupted sync. Corrections sync to your "
                               "other devices.")};
    case CardAction::recalculateBalances:
        return {QStringLiteral("Recalculate Balances"), QStringLiteral("Recalculate"),
                QStringLiteral("This re-derives each customer's and supplier's outstanding balance from their "
                               "transaction history. It corrects drift from earlier versions or from multi-device "
                               "sync, is safe to run anytime, and only changes records that are actually wrong. "
                               "Corrections sync to your other devices.")};
    // Stands for recalculateStock. CardAction::open would land here too, but use() sends that to
    // open() and never to a job.
    default:
        return {QStringLiteral("Recalculate Stock"), QStringLiteral("Recalculate"),
                QStringLiteral("This re-derives each product's stock total from its batches and rebuilds reservation "
                               "counts from open drafts. It corrects drift from earlier versions, is safe to run "
                               "anytime, and only changes records that are actually wrong. Corrections sync to your "
                               "other devices.")};
    }
}

// A job's failure as the snack bar shows it after the job's prefix.
QString failureOf(const std::exception_ptr& error) { return errorText(error, AppErrorHandler::kUnexpected); }

} // namespace

// ---- card ----

SettingsCardWidget::SettingsCardWidget(const SettingsCard& card, QWidget* parent)
    : ActivatableCard(parent), m_card(card), m_icon(new QLabel(QString::fromUtf8(card.glyph))),
      m_title(pointLabel(QString::fromUtf8(card.title), 13, true)),
      m_chevron(pointLabel(QStringLiteral("›"), 16, true, tone::inkFaint)) {
    setObjectName(QStringLiteral("settingsCard"));
    // The visible texts sit in child labels, so the card itself needs a name for assistive tools
    // to read out.
    setAccessibleName(QString::fromUtf8(card.title));
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(72);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    m_icon->setFixedSize(40, 40);
    m_icon->setAlignment(Qt::AlignCenter);
    QFont iconFont = m_icon->font();
    iconFont.setPointSize(16);
    m_icon->setFont(iconFont);
    row->addWidget(m_icon);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    // Plain text keeps QLabel from taking a text with markup characters for rich text.
    m_title->setTextFormat(Qt::PlainText);
    column->addWidget(m_title);
    QLabel* subtitle = pointLabel(QString::fromUtf8(card.subtitle), 10, false, tone::inkMuted);
    subtitle->setTextFormat(Qt::PlainText);
    column->addWidget(subtitle);
    // Four cards share at most 1200 pixels, so a title or a subtitle often needs a second line:
    // the texts wrap and the card grows to hold them rather than cutting them off.
    for (QLabel* l : {m_title, subtitle}) {
        // Ignored drops the label's own width hint, so the width comes from the grid column;
        // otherwise a long title could push its column wider than the others.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
        l->setWordWrap(true);
    }
    row->addLayout(column, 1);
    row->addWidget(m_chevron);
    // The card starts out enabled and is painted so; the screen's refreshGates() sets its real
    // state afterwards.
    paintState();
}

void SettingsCardWidget::setUsable(bool usable) {
    // Has to come before paintState(), which picks its colours by isEnabled().
    setEnabled(usable);
    // A card that cannot be used is also left out of the Tab order.
    setFocusPolicy(usable ? Qt::StrongFocus : Qt::NoFocus);
    paintState();
}

void SettingsCardWidget::paintState() {
    // The card takes the keyboard's focus and shows it in a firmer ring.
    theme::setRole(this, Role::focusCard);
    // The glyph's tile, tinted in the card's colour (greyed while the card cannot be opened).
    theme::setRole(m_icon, Role::iconTile, isEnabled() ? m_card.accent : tone::inkFaint);
    if (isEnabled())
        theme::setRole(m_title, Role::strong);
    else
        theme::setRole(m_title, Role::strong, tone::inkFaint);
    // The chevron promises that the card leads somewhere, so it goes when the card cannot be used.
    m_chevron->setVisible(isEnabled());
}

// ---- screen ----

SettingsScreen::SettingsScreen(AppContext& context, AppRouter* router, QWidget* parent)
    : QWidget(parent), m_context(context), m_router(router) {
    setObjectName(QStringLiteral("settingsScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("settingsPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // buildHeader() also creates m_operator, which refreshGates() writes to, so it has to run
    // before the first refresh at the end of the constructor.
    column->addWidget(buildHeader());

    auto* content = new QWidget;
    content->setMaximumWidth(1200);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(32, 32, 32, 32);
    body->setSpacing(0);
    const auto& groups = settingsGroups();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        QLabel* title = pointLabel(QString::fromUtf8(groups[g]), 12, true, tone::inkMuted);
        QFont font = title->font();
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        title->setFont(font);
        body->addWidget(title);
        body->addSpacing(16);
        auto* grid = new QGridLayout;
        grid->setSpacing(16);
        body->addLayout(grid);
        // 40 pixels separate two groups and 80 close the page: with six groups, g = 5 is the one
        // that gets 80.
        body->addSpacing(g + 1 < groups.size() ? 40 : 80);
        // Pushed in the order of the groups, so that m_grids[g] belongs to groups[g];
        // layoutCards() relies on it.
        m_grids.push_back(grid);
    }
    // The cards are made once and only moved between grid cells later. Here they get `content` as
    // parent but no place yet; layoutCards() gives them one.
    for (const SettingsCard& c : settingsCards()) {
        auto* w = new SettingsCardWidget(c, content);
        connect(w, &SettingsCardWidget::activated, this, [this, w] { use(w->card()); });
        m_cards.push_back(w);
    }
    // Centred between two stretches rather than by alignment: an aligned widget is held to its size
    // hint, which would squeeze the cards to their smallest.
    auto* centre = new QHBoxLayout;
    centre->addStretch(0);
    // With the only stretch above 0, the content takes the width first, up to its maximum of 1200.
    // In a row of 1600 pixels the remaining 400 are split into 200 on each side.
    centre->addWidget(content, 1);
    centre->addStretch(0);
    column->addLayout(centre);
    // Takes up the spare height, so that a page shorter than the window stays at the top.
    column->addStretch(1);
    scroll->setWidget(page);

    connect(&m_context.authState(), &AuthNotifier::userChanged, this, &SettingsScreen::refreshGates);
    // The width is not settled before the screen is shown; showEvent() and resizeEvent() lay the
    // cards out again when it is.
    layoutCards();
    refreshGates();
}

QWidget* SettingsScreen::buildHeader() {
    auto* header = new QFrame;
    header->setObjectName(QStringLiteral("settingsHeader"));
    theme::setRole(header, Role::banner);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(48, 48, 48, 48);
    QLabel* icon = pointLabel(QStringLiteral("⚙"), 32, false, tone::surface);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->addWidget(pointLabel(QStringLiteral("System Configuration"), 32, true, tone::surface));
    column->addWidget(pointLabel(QStringLiteral("Global parameters and terminal-level settings control center."), 15,
                                 false, tone::surface));
    auto* row = new QHBoxLayout;
    m_operator = pointLabel(QString(), 10, true, tone::surface);
    m_operator->setObjectName(QStringLiteral("operatorBadge"));
    // The name is typed in by people, so anything in it that looks like markup is shown as it
    // stands.
    m_operator->setTextFormat(Qt::PlainText);
    m_version = pointLabel(QStringLiteral("v..."), 10, false, tone::surface);
    m_version->setObjectName(QStringLiteral("versionLabel"));
    row->addWidget(m_operator);
    row->addSpacing(12);
    row->addWidget(m_version);
    row->addStretch(1);
    column->addLayout(row);
    layout->addLayout(column, 1);
    const QString installed = m_context.appVersion().installedVersion();
    // With no installed version known, the label keeps its "v...".
    if (!installed.isEmpty()) m_version->setText(QStringLiteral("v") + installed);
    return header;
}

// Four is the highest count given, and the stretch loop in layoutCards() counts on that.
int SettingsScreen::columnsFor(int width) {
    switch (Responsive::layoutFor(width, true)) {
    case Responsive::Layout::mobile: return 1;
    case Responsive::Layout::tablet: return 2;
    default: return 4;
    }
}

void SettingsScreen::layoutCards() {
    const int columns = columnsFor(width());
    // Most steps of a resize end here: the grids are rebuilt only when the number of columns
    // changes.
    if (columns == m_columns) return;
    m_columns = columns;
    // takeAt() hands over the layout item, and deleting it leaves the card widget alive, ready to
    // be added again below.
    for (QGridLayout* grid : m_grids)
        while (grid->count() > 0) delete grid->takeAt(0);
    const auto& groups = settingsGroups();
    // One counter for each group, so the cards of a group are numbered from 0 whatever stands
    // between them in the table.
    std::vector<int> placed(groups.size(), 0);
    for (SettingsCardWidget* w : m_cards) {
        std::size_t g = 0;
        while (g < groups.size() && QLatin1String(groups[g]) != QLatin1String(w->card().group)) ++g;
        // An unknown group would index past the end of `placed` and m_grids, so its card is
        // skipped.
        if (g == groups.size()) continue;
        const int n = placed[g]++;
        // The fifth card of a group has n = 4: with four columns it goes to row 4 / 4 = 1, column
        // 4 % 4 = 0; with two columns to row 2, column 0.
        m_grids[g]->addWidget(w, n / columns, n % columns);
    }
    // All four columns are set each time. After a change from four to two, columns 2 and 3 would
    // otherwise keep their stretch and take width while empty.
    for (QGridLayout* grid : m_grids)
        for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, c < columns ? 1 : 0);
}

// The title has to match exactly; null when no card has it, so callers must test the result.
SettingsCardWidget* SettingsScreen::card(const QString& title) const {
    for (SettingsCardWidget* w : m_cards)
        if (w->title() == title) return w;
    return nullptr;
}

bool SettingsScreen::allowed(const SettingsCard& card) const {
    AuthService& auth = m_context.auth();
    switch (card.gate) {
    case CardGate::always: return true;
    case CardGate::administrator: return auth.isActiveAdministrator();
    case CardGate::permission: return auth.hasPermission(QString::fromLatin1(card.permission));
    }
    // Reached only by a value outside the enum, which is refused.
    return false;
}

// A name of " main desk " is shown as "OPERATOR: MAIN DESK"; with nobody signed in, the prefix
// stands alone. The gates are asked in both cases.
void SettingsScreen::refreshGates() {
    const std::optional<User> user = m_context.auth().currentUser();
    const QString name = user ? user->fullName.trimmed() : QString();
    m_operator->setText(QStringLiteral("OPERATOR: ") + name.toUpper());
    for (SettingsCardWidget* w : m_cards) w->setUsable(allowed(w->card()));
}

void SettingsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // What the user may do can have changed while the screen was hidden, so the gates are asked
    // again at each show.
    refreshGates();
    layoutCards();
}

void SettingsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutCards();
}

// A card that is no longer allowed does nothing except bring all the gates up to date, which greys
// it.
void SettingsScreen::use(const SettingsCard& card) {
    // The user may have changed since the screen was last shown.
    if (!allowed(card)) return refreshGates();
    if (card.action == CardAction::open)
        open(card);
    else
        runJob(card);
}

void SettingsScreen::open(const SettingsCard& card) {
    // Without a router the cards that open screens do nothing; the repair jobs do not need one.
    if (!m_router) return;
    // Tested before the route, because a card with a build function may have an empty route, which
    // would end in the error below.
    if (card.build) {
        m_router->pushScreen(card.build(m_context));
        return;
    }
    const QString route = QString::fromLatin1(card.route);
    // Asked before the push, so that a wrong route is logged and the hub stays on screen.
    if (!m_router->hasRoute(route)) {
        // Every card's screen registers its route at start; a card without one is the program's fault.
        qCritical().noquote() << QStringLiteral("SettingsScreen: no screen is registered at %1 for the card \"%2\"")
                                     .arg(route, QString::fromUtf8(card.title));
        return;
    }
    m_router->push(route);
}

void SettingsScreen::runJob(const SettingsCard& card) {
    // One repair job at a time: a second one would otherwise put its own dialog over the first.
    if (m_progress) return;
    const Job job = jobOf(card.action);
    ConfirmationDialog::Options ask;
    ask.title = job.title;
    ask.message = job.body;
    ask.confirmLabel = job.confirm;
    ask.variant = ConfirmDialogVariant::warning;
    QPointer<SettingsScreen> self(this);
    // The question waits for its answer while events go on, so the screen can be deleted or hidden
    // meanwhile. `self` is tested before isVisible(), since that call already needs a living
    // screen.
    if (!ConfirmationDialog::show(this, ask) || !self || !isVisible()) return;

    auto* progress = new ProgressDialog(this);
    m_progress = progress;
    progress->open();
    // The work captures this pointer and not the screen, so it does not depend on the screen's
    // life; the service has to outlast the job.
    MaintenanceService* jobs = &m_context.settings().maintenance();
    // A screen no longer shown says nothing.
    const auto finish = [self, progress](const QString& message) {
        // The dialog is the screen's child and goes with it, so `progress` must not be touched
        // once `self` is null.
        if (!self) return;
        // Closed even when the screen is hidden, since the user has no way to dismiss it; only the
        // message depends on the screen being visible.
        progress->finish();
        progress->deleteLater();
        if (self->isVisible()) SnackBar::show(self, message, SnackBar::Kind::info);
    };
    // Each job words its own result and failure.
    const auto run = [this, finish](auto work, auto resultText, auto failureText) {
        // The parameters are `auto` because the jobs may return different types. The value is read
        // only when the result is ok; otherwise the exception becomes text through failureOf() and
        // the job's own failureText() completes it.
        runAsync(this, work, [finish, resultText, failureText](auto r) {
            finish(r.ok() ? resultText(*r.value) : failureText(failureOf(r.error)));
        });
    };
    switch (card.action) {
    case CardAction::recalculateStock:
        run([jobs] { return jobs->recalculateStock(); }, &StockMaintenanceService::resultText,
            &StockMaintenanceService::failureText);
        break;
    case CardAction::recalculateBalances:
        run([jobs] { return jobs->recalculateBalances(); }, &FinancialMaintenanceService::resultText,
            &FinancialMaintenanceService::failureText);
        break;
    // Here the default is the journal, while in jobOf() it is the stock. A new CardAction needs a
    // case in both, or the user would confirm a stock recalculation and get a journal rebuild.
    default:
        run([jobs] { return jobs->rebuildJournal(); }, &JournalRebuildService::resultText,
            &JournalRebuildService::failureText);
        break;
    }
}
