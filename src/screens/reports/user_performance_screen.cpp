/*
 * Shows each user's sales figures for a period and exports them to a workbook or a printed
 * document. A change of period goes through loadData(), whose answer reaches applyLoad(); the
 * pane's settled signal then calls render(). render() rebuilds the content from the members, so a
 * handler changes the state first and draws afterwards. The running work and the screen share
 * m_load: the work writes its counts there and reads the cancel flag. m_shownStart and m_shownEnd
 * hold the period of the last applied answer, to which a cancelled load returns.
 */
#include "screens/reports/user_performance_screen.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "providers/app_context.h"
#include "providers/report_services.h"
#include "screens/reports/user_performance_figures.h"
#include "screens/reports/report_widgets.h"
#include "services/documents/user_performance_report.h"
#include "services/reports/user_performance_service.h"
#include "services/session/vendor_service.h"
#include "utils/app_exception.h"
#include "utils/clock.h"
#include "utils/date_forms.h"
#include "utils/number_forms.h"
#include "utils/printing_service.h"
#include "widgets/loading_pane.h"
#include "widgets/date_range_dialog.h"
#include "widgets/device_parts.h"
#include "widgets/export_helper.h"
#include "widgets/responsive.h"
#include "widgets/run_async.h"
#include "widgets/snack_bar.h"
#include "widgets/app_theme.h"
#include "widgets/plain_label.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

using UserPerformanceFigures::displayName;
using UserPerformanceFigures::formatNumber;

namespace {
using report_widgets::label;

// 0 below 850 px, 1 below 1100 px, 2 from there.
int widthClass(const QWidget* widget) {
    return Responsive::isMobile(widget) ? 0 : (Responsive::isDesktop(widget) ? 2 : 1);
}

} // namespace

// The functions keep plain pointers into the context, so the context must outlive the backend and
// every copy of its functions, including those held by work still running.
UserPerformanceBackend UserPerformanceBackend::of(AppContext& context) {
    UserPerformanceService* service = &context.reports().userPerformance();
    VendorService* vendors = &context.vendors();
    const Clock* clock = &context.clock();
    AppContext* ctx = &context;
    UserPerformanceBackend b;
    b.load = [service, vendors](const QDateTime& start, const QDateTime& end,
                                const UserPerformanceService::Progress& progress) {
        // Reports and vendor travel as one answer, so the document printed later uses the vendor
        // read along with its figures. An exception from either call fails the whole load.
        Loaded loaded;
        loaded.reports = service->getAllUserPerformance(start, end, progress);
        loaded.vendor = vendors->getCurrentVendor();
        return loaded;
    };
    b.now = [clock] { return clock->now(); };
    b.print = [ctx, clock](const QDate& first, const QDate& last, const std::vector<UserPerformanceReport>& reports,
                           const std::optional<Vendor>& vendor) {
        // The printing service is asked for at each print rather than once in of(). Without one
        // the exception reaches the user through the error branch of exportPdf().
        PrintingService* printing = ctx->printingService();
        if (!printing) throw AppException(QStringLiteral("No printer service on this terminal."));
        UserPerformanceDocument::print(*printing, {first, last, reports, vendor}, clock->now());
    };
    return b;
}

UserPerformanceScreen::UserPerformanceScreen(AppContext& context, QWidget* parent)
    : UserPerformanceScreen(context, UserPerformanceBackend::of(context), parent) {}

// Builds the fixed frame once: the pane, its busy page, the bar and an empty scrolling column. All
// that depends on the loaded figures is left to render(), and the first load starts as the last
// step, when the widgets it touches exist.
UserPerformanceScreen::UserPerformanceScreen(AppContext& context, UserPerformanceBackend backend, QWidget* parent)
    : QWidget(parent), m_context(context), m_backend(std::move(backend)) {
    setObjectName(QStringLiteral("UserPerformanceScreen"));
    setAutoFillBackground(true);
    const QDateTime now = m_backend.now();
    // The opening period runs from the first of the current month at midnight to the present
    // moment: opened on 17 June at 14:30, it covers 1 June 00:00 to 17 June 14:30.
    m_startDate = QDateTime(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0));
    m_endDate = now;
    // Set before the first load so that cancelling it also has a period to go back to.
    m_shownStart = m_startDate;
    m_shownEnd = m_endDate;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    m_pages = new LoadingPane(this);
    const report_widgets::ProgressPage busy = report_widgets::progressPage(tone::purple, 240);
    m_progress = busy.bar;
    m_progress->setObjectName(QStringLiteral("auditProgress"));
    m_progress->setRange(0, 0);
    m_cancel = busy.cancel;
    m_cancel->setObjectName(QStringLiteral("cancelAudit"));
    connect(m_cancel, &QPushButton::clicked, this, &UserPerformanceScreen::cancelLoading);
    m_pages->setBusyPage(busy.page);
    m_progressTimer = new QTimer(this);
    // The work only stores its counts; this timer carries them to the bar ten times a second, so
    // no widget is touched from the work itself.
    m_progressTimer->setInterval(100);
    connect(m_progressTimer, &QTimer::timeout, this, &UserPerformanceScreen::showProgress);
    m_page = new QWidget;
    auto* pv = new QVBoxLayout(m_page);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(0);
    // buildAppBar() makes its widgets children of m_page, so m_page has to exist before this call.
    pv->addWidget(buildAppBar());
    auto* scroll = new QScrollArea(m_page);
    scroll->setObjectName(QStringLiteral("performanceScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget(scroll);
    m_content = new QVBoxLayout(holder);
    m_content->setContentsMargins(16, 12, 16, 16);
    m_content->setSpacing(12);
    scroll->setWidget(holder);
    pv->addWidget(scroll, 1);
    m_pages->setContent(m_page);
    // Drawing hangs on this signal and not on applyLoad(), which only changes the members.
    // loaded() follows render(), so a listener finds the new widgets in place.
    connect(m_pages, &LoadingPane::settled, this, [this] {
        render();
        Q_EMIT loaded();
    });
    root->addWidget(m_pages);
    loadData();
}

bool UserPerformanceScreen::narrow() const { return Responsive::isMobile(this); }

// Creates the actions of both layouts at once; renderAppBar() later shows one set and hides the
// other. A resize therefore never has to rebuild the bar or connect its buttons again.
QWidget* UserPerformanceScreen::buildAppBar() {
    QHBoxLayout* h = nullptr;
    QFrame* bar = report_widgets::appBar(this, m_page, h);
    m_title = label(QStringLiteral("User Performance Audit"), tone::ink, 18, true, bar);
    m_title->setObjectName(QStringLiteral("title"));
    h->addWidget(m_title, 1);
    // Adds to the row as it creates, so the order of the calls below is the order of the buttons
    // on the bar.
    const auto button = [this, bar, h](const QString& text, const QString& name, auto slot) {
        auto* b = new QPushButton(text, bar);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, slot);
        h->addWidget(b);
        return b;
    };
    QPushButton* excel = button(QStringLiteral("Export Excel"), QStringLiteral("exportExcel"),
                                &UserPerformanceScreen::exportExcel);
    QPushButton* pdf =
        button(QStringLiteral("Export PDF"), QStringLiteral("exportPdf"), &UserPerformanceScreen::exportPdf);
    QPushButton* range = button(QStringLiteral("Select Date Range"), QStringLiteral("selectDateRange"),
                                &UserPerformanceScreen::selectDateRange);
    QPushButton* refreshWide =
        button(QStringLiteral("Refresh Data"), QStringLiteral("refreshData"), &UserPerformanceScreen::refresh);
    // The lists answer two separate questions: the wide and narrow ones decide what is visible,
    // the export ones what is enabled. A new export action belongs in a list of each kind.
    m_wideActions = {excel, pdf, refreshWide};
    m_exportButtons = {excel, pdf};
    QPushButton* refreshNarrow =
        button(QStringLiteral("Refresh"), QStringLiteral("refresh"), &UserPerformanceScreen::refresh);
    auto* more = new QToolButton(bar);
    more->setObjectName(QStringLiteral("exportMenu"));
    more->setText(QStringLiteral("⋮"));
    // With this mode a press opens the menu at once; the button has no action of its own.
    more->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more);
    QAction* excelAction = menu->addAction(QStringLiteral("Export Excel"));
    connect(excelAction, &QAction::triggered, this, &UserPerformanceScreen::exportExcel);
    QAction* pdfAction = menu->addAction(QStringLiteral("Export PDF"));
    connect(pdfAction, &QAction::triggered, this, &UserPerformanceScreen::exportPdf);
    more->setMenu(menu);
    h->addWidget(more);
    m_narrowActions = {refreshNarrow, more};
    m_exportMenuActions = {excelAction, pdfAction};
    // "Select Date Range" stands in both layouts.
    Q_UNUSED(range);
    return bar;
}

void UserPerformanceScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only a change of width class needs a rebuild: from 900 to 1000 px nothing happens, from 1000
    // to 1200 px the cards' figures move from a column into a row. During a load the rebuild is
    // left to the render that follows it, which reads the width afresh.
    if (isLoading() || widthClass(this) == m_builtWidthClass) return;
    render();
}

// The result follows the order of m_reports, not the order in which users were clicked, so bars
// and cards keep their places as chips are toggled. An id without a report is passed over.
std::vector<UserPerformanceReport> UserPerformanceScreen::selectedReports() const {
    std::vector<UserPerformanceReport> chosen;
    for (const UserPerformanceReport& r : m_reports)
        if (m_selectedUserIds.contains(r.user.userId)) chosen.push_back(r);
    return chosen;
}

void UserPerformanceScreen::selectPeriod(const QDate& firstDay, const QDate& lastDay) {
    // An invalid or reversed range is ignored and starts no load; the same day twice is a valid
    // range of one day.
    if (!firstDay.isValid() || !lastDay.isValid() || lastDay < firstDay) return;
    // 1 to 31 March becomes 1 March 00:00:00.000 to 31 March 23:59:59.999.
    m_startDate = QDateTime(firstDay, QTime(0, 0));
    // The whole last day: up to, not including, the next midnight.
    m_endDate = QDateTime(lastDay.addDays(1), QTime(0, 0)).addMSecs(-1);
    loadData();
}

// open() returns at once, so the choice arrives later through accepted; closing the dialog any
// other way leaves the period as it was. The picker starts on the current period and ends at the
// backend's today.
void UserPerformanceScreen::selectDateRange() {
    const QDate today = m_backend.now().date();
    auto* dialog = new DateRangeDialog(kFirstDay, today, m_startDate.date(), m_endDate.date(), tone::purple, this);
    dialog->setObjectName(QStringLiteral("dateRangePicker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<UserPerformanceScreen> self(this);
    connect(dialog, &QDialog::accepted, this, [self, dialog] {
        if (self) self->selectPeriod(dialog->start(), dialog->end());
    });
    dialog->open();
}

void UserPerformanceScreen::refresh() { loadData(); }

// Changes only the selection and draws again from the reports already held, without a load. Since
// render() replaces the chips, the clicked one is on its way out when this returns.
void UserPerformanceScreen::toggleUser(const QString& userId) {
    if (m_selectedUserIds.contains(userId))
        m_selectedUserIds.removeAll(userId);
    else
        m_selectedUserIds << userId;
    render();
}

// Only raises the flag. The work notices it when it next asks progress.cancelled, and the screen
// changes back when its answer reaches applyLoad(). Without a load under way nothing happens.
void UserPerformanceScreen::cancelLoading() {
    if (m_load) m_load->cancelled = true;
}

void UserPerformanceScreen::showProgress() {
    if (!m_load) return;
    const int total = m_load->total, done = m_load->done;
    // Until the audit has counted its steps the bar only says it is busy.
    m_progress->setRange(0, total > 0 ? total : 0);
    // The work writes the two counts one after the other and may do so between the two reads
    // above, so the value is capped to stay within the range.
    if (total > 0) m_progress->setValue(std::min(done, total));
}

// Starts reading the period in m_startDate and m_endDate, which callers set beforehand. The
// reports shown so far stay in the members until an answer replaces them.
void UserPerformanceScreen::loadData() {
    // The answer of a period no longer asked for would be dropped: stop its work too.
    if (m_load) m_load->cancelled = true;
    // Each load gets a state of its own. Work that was replaced keeps its old one, so its late
    // counts cannot move the new bar and its raised flag cannot stop the new load.
    const auto state = std::make_shared<LoadState>();
    m_load = state;
    // The work gets copies of the function and the dates and no pointer to the screen, so it reads
    // no member that the screen may change meanwhile.
    const auto load = m_backend.load;
    const QDateTime start = m_startDate, end = m_endDate;
    // A failure is part of the answer: a stopped load goes back to the period shown before, and
    // any other failure is told on the content page.
    struct Attempt {
        UserPerformanceBackend::Loaded loaded;
        std::exception_ptr error;
    };
    m_pages->load(
        [load, start, end, state] {
            UserPerformanceService::Progress progress;
            progress.advanced = [state](int done, int total) {
                state->total = total;
                state->done = done;
            };
            progress.cancelled = [state] { return state->cancelled.load(); };
            Attempt attempt;
            try {
                attempt.loaded = load(start, end, progress);
            } catch (...) {
                // The exception is kept as a value, which lets applyLoad() weigh it together with
                // the cancel flag.
                attempt.error = std::current_exception();
            }
            return attempt;
        },
        [this, state, start, end](Attempt attempt) {
            // The flag is read when the answer arrives, so a cancel pressed at any time up to then
            // counts. The dates are those the load was started with.
            applyLoad(std::move(attempt.loaded), asyncErrorMessage(attempt.error), state->cancelled, start, end);
            return true;
        });
    // Shows the new state at once; otherwise the bar would keep the last load's reading until the
    // first tick of the timer.
    showProgress();
    m_progressTimer->start();
}

// Three outcomes: a failure after a cancel restores the earlier period, any other failure empties
// the screen, and a success replaces the reports. A cancel that came too late, after the work had
// succeeded, counts as a success and its figures are shown.
void UserPerformanceScreen::applyLoad(UserPerformanceBackend::Loaded loaded, const QString& failure, bool cancelled,
                                      const QDateTime& start, const QDateTime& end) {
    m_load.reset();
    m_progressTimer->stop();
    if (!failure.isEmpty() && cancelled) {
        // Stopped on purpose: the period shown before, with its reports, stays.
        m_startDate = m_shownStart;
        m_endDate = m_shownEnd;
        return;
    }
    // The selection belongs to the old reports, so it goes even when the same period is loaded
    // again; the first kPreselected users, in the order the backend returned them, are then chosen
    // anew.
    m_selectedUserIds.clear();
    m_shownStart = start;
    m_shownEnd = end;
    m_failure = failure;
    if (failure.isEmpty()) {
        m_reports = std::move(loaded.reports);
        m_vendor = std::move(loaded.vendor);
        for (std::size_t i = 0; i < m_reports.size() && i < std::size_t(kPreselected); ++i)
            m_selectedUserIds << m_reports[i].user.userId;
    } else {
        // Another period's figures under this period's dates would be untrue: none instead.
        m_reports.clear();
        SnackBar::showError(this, QStringLiteral("Error loading performance data: ") + m_failure);
    }
}

bool UserPerformanceScreen::isLoading() const { return m_pages->state() == LoadingPane::State::busy; }

void UserPerformanceScreen::render() {
    // Until the load ends the dates may already be the new ones while the reports are still the
    // old. The settled signal calls again when both agree.
    if (isLoading()) return;
    // Remembered so that resizeEvent() can tell whether the layout about to be built still suits
    // the width.
    m_builtWidthClass = widthClass(this);
    renderAppBar();
    renderContent();
}

void UserPerformanceScreen::renderAppBar() {
    const bool n = narrow();
    m_title->setText(n ? QStringLiteral("Performance Audit") : QStringLiteral("User Performance Audit"));
    for (QWidget* w : m_wideActions) w->setVisible(!n);
    for (QWidget* w : m_narrowActions) w->setVisible(n);
    // The export functions return early on the same condition, so a disabled action and a direct
    // call behave alike.
    for (QWidget* w : m_exportButtons) w->setEnabled(!m_reports.empty());
    for (QAction* a : m_exportMenuActions) a->setEnabled(!m_reports.empty());
}

void UserPerformanceScreen::renderContent() {
    // Empties the column before it is filled again. takeAt() hands over the layout item but not
    // its widget, so both need removing; the closing stretch is an item without a widget.
    while (QLayoutItem* item = m_content->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // Deletion has to wait for the event loop: this can run inside the clicked signal of a
            // chip that is itself being removed. Hiding it first keeps the old widgets from
            // showing until then.
            w->deleteLater();
        }
        delete item;
    }
    // The chart went with the old content, and comparison() sets the pointer again only when a
    // user is selected.
    m_chart = nullptr;
    QWidget* parent = m_content->parentWidget();
    m_content->addWidget(metricsCard(parent));
    // The failure is tested before the empty list because a failed load also clears the reports,
    // and would otherwise be told as a period without activity.
    if (!m_failure.isEmpty()) {
        QLabel* failure = label(m_failure, tone::danger, 14, true, parent);
        failure->setObjectName(QStringLiteral("failureText"));
        failure->setWordWrap(true);
        m_content->addWidget(failure);
    } else if (m_reports.empty()) {
        QLabel* empty = label(QStringLiteral("No activity found for this period."), tone::inkMuted, 14, false, parent);
        empty->setObjectName(QStringLiteral("emptyText"));
        m_content->addWidget(empty);
    } else {
        // With no user selected the chart and the cards are left out, but the chips remain so that
        // a user can be picked again.
        if (!m_selectedUserIds.isEmpty()) m_content->addWidget(comparison(parent));
        m_content->addWidget(chips(parent));
        for (const UserPerformanceReport& r : selectedReports()) m_content->addWidget(card(r, parent));
    }
    // Takes up the spare height, so that a short page keeps its parts at the top.
    m_content->addStretch(1);
}

QWidget* UserPerformanceScreen::metricsCard(QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("topMetrics"));
    theme::setRole(frame, Role::panel, tone::purple);
    const bool n = narrow();
    const QLocale english(QLocale::English);
    const QString pattern = n ? QStringLiteral("dd MMM yy") : QStringLiteral("MMM dd, yyyy");
    // The team's totals run over all the loaded reports, so toggling a chip does not change them.
    // Totals of 240,000 and 36,000 read "₹2.4L" and "₹36.0K".
    double revenue = 0, profit = 0;
    for (const UserPerformanceReport& r : m_reports) {
        revenue += r.totalRevenue;
        profit += r.totalProfit;
    }
    const auto figure = [frame](const QString& caption, const QString& value, const QString& name) {
        auto* box = new QWidget(frame);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(label(caption, tone::purpleSoft, 11, true, box));
        QLabel* l = label(value, tone::surface, 20, true, box);
        l->setObjectName(name);
        v->addWidget(l);
        return box;
    };
    QWidget* period = figure(QStringLiteral("AUDIT PERIOD"),
                             english.toString(m_startDate, pattern) + QStringLiteral(" – ") +
                                 english.toString(m_endDate, pattern),
                             QStringLiteral("auditPeriod"));
    QWidget* team = figure(QStringLiteral("TEAM REVENUE"), QStringLiteral("₹") + formatNumber(revenue),
                           QStringLiteral("teamRevenue"));
    QWidget* teamProfit = figure(QStringLiteral("TEAM PROFIT"), QStringLiteral("₹") + formatNumber(profit),
                                 QStringLiteral("teamProfit"));
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(16, 12, 16, 12);
    if (n) {
        // On a narrow screen the period spans both columns, with the two totals side by side
        // beneath it.
        grid->addWidget(period, 0, 0, 1, 2);
        grid->addWidget(team, 1, 0);
        grid->addWidget(teamProfit, 1, 1);
    } else {
        grid->addWidget(period, 0, 0);
        grid->addWidget(team, 0, 1);
        grid->addWidget(teamProfit, 0, 2);
    }
    return frame;
}

// Draws the selected users' revenue and profit as paired bars. Names and both value lists are
// filled in the same pass, so one index means the same user in all three.
QWidget* UserPerformanceScreen::comparison(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("comparison"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(label(QStringLiteral("COMPARATIVE ANALYSIS"), tone::inkMuted, 12, true, box));
    const std::vector<UserPerformanceReport> chosen = selectedReports();
    BarChartFigures figures;
    BarChartFigures::Set revenue{QStringLiteral("Revenue"), tone::accent, {}};
    BarChartFigures::Set profit{QStringLiteral("Profit"), tone::success, {}};
    // Starts at 0, so it falls below only when there is a loss and the axis otherwise begins at 0.
    double lowest = 0;
    for (const UserPerformanceReport& r : chosen) {
        revenue.values.push_back(r.totalRevenue);
        profit.values.push_back(r.totalProfit);
        figures.categories << displayName(r);
        lowest = std::min({lowest, r.totalRevenue, r.totalProfit});
    }
    // The sets are copied here, so this has to come after the loop that fills them.
    figures.sets = {revenue, profit};
    // A scale even when every figure is 0, and room below 0 for a loss.
    figures.top = UserPerformanceFigures::maxY(chosen) > 0 ? UserPerformanceFigures::maxY(chosen) : 1.0;
    figures.bottom = lowest < 0 ? lowest * 1.2 : 0.0;
    constexpr int kTicks = 4;
    for (int i = 0; i <= kTicks; ++i) {
        // Five evenly spaced values from bottom to top. Revenue 1,000 with a loss of 200 gives a
        // top of 1,200 and a bottom of -240, hence steps of 360: -240, 120, 480, 840 and "1.2K".
        const double value = figures.bottom + (figures.top - figures.bottom) * i / kTicks;
        const QString text = formatNumber(value);
        // A small scale repeats its labels.
        if (std::none_of(figures.ticks.begin(), figures.ticks.end(),
                         [&](const auto& tick) { return tick.first == text; }))
            figures.ticks.emplace_back(text, value);
    }
    figures.animationMs = 150;
    figures.minimumHeight = 280;
    m_chart = DeviceParts::get().barChart(figures, box);
    m_chart->setObjectName(QStringLiteral("comparisonChart"));
    v->addWidget(m_chart);
    return box;
}

QWidget* UserPerformanceScreen::chips(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(label(QStringLiteral("SELECT USERS FOR COMPARISON"), tone::inkMuted, 12, true, box));
    auto* row = new QHBoxLayout;
    // One chip for each loaded report, selected or not, since this is where a user left out of the
    // comparison is brought back.
    for (const UserPerformanceReport& r : m_reports) {
        auto* chip = new QPushButton(r.user.fullName, box);
        chip->setObjectName(QStringLiteral("chip_") + r.user.userId);
        chip->setCheckable(true);
        // The id list decides the checked state. A click also flips the chip itself, but
        // toggleUser() updates the list and the rebuilt chip takes its state from there.
        chip->setChecked(m_selectedUserIds.contains(r.user.userId));
        theme::setRole(chip, Role::filterChip, tone::purple);
        // Copied for the handler: r refers into m_reports, which a later load replaces.
        const QString id = r.user.userId;
        connect(chip, &QPushButton::clicked, this, [this, id] { toggleUser(id); });
        row->addWidget(chip);
    }
    row->addStretch(1);
    v->addLayout(row);
    return box;
}

QWidget* UserPerformanceScreen::card(const UserPerformanceReport& r, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("card_") + r.user.userId);
    frame->setProperty("userCard", true);
    theme::setRole(frame, Role::card);
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(16, 12, 16, 12);
    auto* header = new QHBoxLayout;
    const QString name = displayName(r);
    // The first letter of the display name in upper case, or of the user id when there is no full
    // name; "?" appears only when both are empty.
    QLabel* avatar = label(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(), tone::surface, 16, true, frame);
    avatar->setFixedSize(36, 36);
    avatar->setAlignment(Qt::AlignCenter);
    theme::setRole(avatar, Role::avatar, tone::purple);
    header->addWidget(avatar);
    header->addWidget(label(r.user.fullName, tone::ink, 15, true, frame), 1);
    header->addWidget(plainLabel(r.user.role.toUpper(), frame, Role::solidBadge, tone::inkMuted));
    QLabel* score = plainLabel(QStringLiteral("INCENTIVE ") + QString::number(r.incentiveScore(), 'f', 1), frame,
                               Role::solidBadge, tone::warning);
    score->setObjectName(QStringLiteral("incentive"));
    header->addWidget(score);
    v->addLayout(header);

    auto* figures = new QGridLayout;
    const bool sideBySide = Responsive::isDesktop(this);
    const std::pair<QString, QString> values[] = {
        {QStringLiteral("Sales Generated"), NumberForms::screenMoney(r.totalRevenue)},
        {QStringLiteral("Gross Profit"), NumberForms::screenMoney(r.totalProfit)},
        {QStringLiteral("Invoices Billed"), QString::number(r.invoicesCreated)},
        {QStringLiteral("New Customers"), QString::number(r.customersCreated)},
    };
    int i = 0;
    for (const auto& [caption, value] : values) {
        auto* cell = new QVBoxLayout;
        cell->addWidget(label(caption, tone::inkMuted, 11, false, frame));
        cell->addWidget(label(value, tone::ink, 16, true, frame));
        // The counter serves as column or as row: on a desktop width the four figures fill row 0,
        // columns 0 to 3, and below it column 0, rows 0 to 3.
        figures->addLayout(cell, sideBySide ? 0 : i, sideBySide ? i : 0);
        ++i;
    }
    v->addLayout(figures);

    const UserPerformanceFigures::Insight insight = UserPerformanceFigures::insightFor(r);
    auto* strip = new QFrame(frame);
    strip->setObjectName(QStringLiteral("insight"));
    // The insight's own colour tints the strip, its icon and its caption, so the kind of advice
    // shows before the text is read.
    theme::setRole(strip, Role::washPanel, insight.colour);
    auto* sh = new QHBoxLayout(strip);
    sh->addWidget(label(insight.icon, insight.colour, 18, false, strip));
    auto* texts = new QVBoxLayout;
    texts->addWidget(label(QStringLiteral("SMART INSIGHT"), insight.colour, 11, true, strip));
    QLabel* text = label(insight.text, tone::ink, 12, false, strip);
    text->setObjectName(QStringLiteral("insightText"));
    text->setWordWrap(true);
    texts->addWidget(text);
    sh->addLayout(texts, 1);
    v->addWidget(strip);
    return frame;
}

// Writes all the loaded users whatever the selection, unlike exportPdf(). With no reports it
// returns without emitting exportFinished().
void UserPerformanceScreen::exportExcel() {
    if (m_reports.empty()) return;
    std::vector<WorkbookRow> rows;
    double revenue = 0;
    for (const UserPerformanceReport& r : m_reports) {
        // The values must stay in the order of the column titles passed to exportExcel() below;
        // the two lists are matched by position only.
        rows.push_back({r.user.fullName, r.user.role, qint64(r.invoicesCreated), r.totalRevenue, r.totalProfit,
                        r.averageInvoiceValue, qint64(r.customersCreated), r.incentiveScore()});
        revenue += r.totalRevenue;
    }
    const QString summary = QStringLiteral("Period: ") + DateForms::day(m_startDate) + QStringLiteral(" – ") +
                            DateForms::day(m_endDate) + QStringLiteral("  |  Staff: ") +
                            QString::number(m_reports.size()) + QStringLiteral("  |  Team Revenue: Rs. ") +
                            QString::number(revenue, 'f', 2);
    QPointer<UserPerformanceScreen> self(this);
    ExportHelper::exportExcel(this, m_context.exportSources(), QStringLiteral("User Performance Audit"),
                              {QStringLiteral("Staff Name"), QStringLiteral("Role"), QStringLiteral("Invoices Billed"),
                               QStringLiteral("Revenue (Rs.)"), QStringLiteral("Gross Profit (Rs.)"),
                               QStringLiteral("Avg Invoice (Rs.)"), QStringLiteral("New Customers"),
                               QStringLiteral("Incentive Score")},
                              rows, summary, [self] {
                                  // The export may finish after the screen is gone, so the signal
                                  // goes out only if the guarded pointer still holds it.
                                  if (self) Q_EMIT self->exportFinished();
                              });
}

void UserPerformanceScreen::exportPdf() {
    if (m_reports.empty()) return;
    std::vector<UserPerformanceReport> chosen = selectedReports();
    // An empty selection means everyone here, so the document is never printed without users.
    if (chosen.empty()) chosen = m_reports;
    // Laid out on a worker; the printing service shows its dialog on the GUI thread.
    const auto print = m_backend.print;
    const QDate first = m_startDate.date(), last = m_endDate.date();
    const std::optional<Vendor> vendor = m_vendor;
    runAsync(
        this, [print, first, last, chosen, vendor] { print(first, last, chosen, vendor); },
        [this](AsyncResult<void> result) {
            // An exception from the print function arrives here as a failed result.
            // exportFinished() follows in both cases, so it reports the end of the attempt, not
            // its success.
            if (!result.ok()) SnackBar::showError(this, QStringLiteral("Error exporting PDF: ") + result.message());
            Q_EMIT exportFinished();
        });
}
