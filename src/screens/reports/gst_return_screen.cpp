/*
 * Runs the GST return screen: it keeps the selected period, loads that period's figures and
 * redraws from them. A change of period goes to loadReport(), which reads through the backend's
 * functions inside a LoadingPane; when the pane settles, settleLoad() calls render(), which fills
 * the header, checklist, tabs and export bar. The report, its months and the GSTR-1 tables
 * describe one period and are replaced or dropped together. Each load has its own shared
 * LoadState, which carries the wish to stop one way and the progress the other. Without the
 * viewing permission none of this is built and m_body stays null.
 */
#include "screens/reports/gst_return_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "screens/reports/report_widgets.h"
#include "providers/app_context.h"
#include "providers/report_services.h"
#include "screens/reports/gst_period_pickers.h"
#include "screens/reports/gst_return_blocks.h"
#include "services/documents/gst_workbooks.h"
#include "services/session/auth_service.h"
#include "utils/app_exception.h"
#include "utils/clock.h"
#include "utils/file_services.h"
#include "utils/preferences.h"
#include "widgets/access_denied_page.h"
#include "widgets/loading_pane.h"
#include "widgets/responsive.h"
#include "widgets/snack_bar.h"
#include "widgets/app_theme.h"
#include "widgets/theme_roles.h"

using namespace GstReturnPeriod;
using GstBlocks::text;

namespace {
const QString kDefaultPortalHost = QStringLiteral("www.gst.gov.in");

} // namespace

// Wraps the application's services in plain functions, so the screen itself needs no AppContext.
// The functions hold raw pointers: the context and its services must outlive every copy of the
// backend, including those taken by a running load or export.
GstReturnBackend GstReturnBackend::of(AppContext& context) {
    GstService* gst = &context.reports().gst();
    GstWorkbooks* workbooks = &context.gstWorkbooks();
    AuthService* auth = &context.auth();
    const Clock* clock = &context.clock();
    AppContext* ctx = &context;
    GstReturnBackend b;
    b.monthly = [gst](int m, int y) { return gst->generateMonthlyReport(m, y); };
    b.quarterly = [gst](int q, int y) { return gst->generateQuarterlyReport(q, y); };
    b.annual = [gst](int y, const GstService::CancelToken* cancel, const GstService::Progress& progress) {
        return gst->generateAnnualReport(y, cancel, progress);
    };
    b.gstr1 = [gst](int m, int y) { return gst->gstr1Tables(m, y); };
    b.exportGstr1 = [workbooks](int m, int y) { return workbooks->exportGstr1(m, y); };
    b.exportGstr3B = [workbooks](const GstReportData& r, double c, double e) {
        return workbooks->exportGstr3B(r, c, e);
    };
    // The file services are looked up at each call and may be absent; the answer is then false.
    b.openFile = [ctx](const QString& path) {
        FileServices* files = ctx->fileServices();
        return files && files->openFile(path);
    };
    b.hasPermission = [auth](const QString& key) { return auth->hasPermission(key); };
    b.now = [clock] { return clock->now(); };
    // A missing preference and a blank one both fall back to the default host, and spaces around a
    // stored one are cut.
    const QString host = context.preferences().getString(QStringLiteral("gst_portal_host")).value_or(QString());
    b.portalHost = host.trimmed().isEmpty() ? kDefaultPortalHost : host.trimmed();
    return b;
}

GstReturnScreen::GstReturnScreen(AppContext& context, QWidget* parent)
    : GstReturnScreen(GstReturnBackend::of(context), parent) {}

// Calls now and hasPermission straight away, so both must be set in the backend passed in.
GstReturnScreen::GstReturnScreen(GstReturnBackend backend, QWidget* parent)
    : QWidget(parent), m_backend(std::move(backend)) {
    setObjectName(QStringLiteral("GstReturnScreen"));
    setAutoFillBackground(true);
    m_sel = opening(m_backend.now().date());
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // Leaves before build(), so m_body stays null. The checks for it in render(), resizeEvent()
    // and switchPeriodType() rely on that.
    if (!m_backend.hasPermission(QStringLiteral("financials_gst_return"))) {
        buildDenied();
        return;
    }
    // Has to come before loadReport(), which uses the progress bar, the cancel button and the pane
    // made here.
    build();
    loadReport();
}

// The reader holds its own share of the LoadState, so the flag set here stays valid for it after
// the screen is gone.
GstReturnScreen::~GstReturnScreen() {
    // A year still being read is not wanted any more.
    if (m_load) m_load->cancel = true;
}

void GstReturnScreen::buildDenied() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("accessDenied"));
    layOutAccessDenied(page, QStringLiteral("You do not have permission to view GST reports."));
    m_root->addWidget(page);
}

bool GstReturnScreen::narrow() const { return Responsive::isMobile(this); }

// Creates the fixed frame of the screen once. The parts that depend on the period are left empty
// for the render methods, which find them again through the members set here.
void GstReturnScreen::build() {
    // Kept so that resizeEvent() can tell when the width has crossed the limit.
    m_builtNarrow = narrow();
    m_root->addWidget(buildHeader());

    m_checklist = new QFrame(this);
    m_checklist->setObjectName(QStringLiteral("filingChecklist"));
    // Passing the frame installs the layout in it. renderChecklist() fetches it with layout() and
    // casts it, so the kind must stay the same in both places.
    new QHBoxLayout(m_checklist);
    m_root->addWidget(m_checklist);

    m_body = new LoadingPane(this);
    // A year reads up to twelve months: how far it is, and a way out.
    const report_widgets::ProgressPage busy = report_widgets::progressPage(tone::accent, 260);
    m_loadProgress = busy.bar;
    m_loadProgress->setObjectName(QStringLiteral("loadProgress"));
    // QProgressBar fills in its value for %v and its maximum for %m, as in "5 of 12 months".
    m_loadProgress->setFormat(QStringLiteral("%v of %m months"));
    m_cancelLoad = busy.cancel;
    m_cancelLoad->setObjectName(QStringLiteral("cancelLoad"));
    connect(m_cancelLoad, &QPushButton::clicked, this, &GstReturnScreen::cancelLoad);
    m_body->setBusyPage(busy.page);
    m_progressTimer = new QTimer(this);
    // The reader only writes numbers into the LoadState and touches no widget, so the bar is
    // brought up to date by looking at them ten times a second.
    m_progressTimer->setInterval(100);
    connect(m_progressTimer, &QTimer::timeout, this, &GstReturnScreen::showLoadProgress);
    auto* emptyPage = new QWidget;
    emptyPage->setObjectName(QStringLiteral("emptyState"));
    auto* ev = new QVBoxLayout(emptyPage);
    ev->addStretch(1);
    auto* empty = text(QStringLiteral("No report loaded"), tone::inkMuted, 15, true);
    empty->setAlignment(Qt::AlignCenter);
    ev->addWidget(empty);
    auto* emptyLine = text(QStringLiteral("Pick a period to see its GST figures."), tone::inkFaint, 12);
    emptyLine->setAlignment(Qt::AlignCenter);
    ev->addWidget(emptyLine);
    ev->addStretch(1);
    m_body->setEmptyPage(emptyPage);
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("gstTabs"));
    m_body->setContent(m_tabs);
    // A period that cannot be read says why in place of the figures, and can be read again.
    m_body->setFailurePrefix(QStringLiteral("Error loading report: "));
    QLabel* failed = m_body->failureLabel();
    failed->setObjectName(QStringLiteral("loadFailure"));
    theme::setRole(failed, report_widgets::sizedRole(14, true), tone::danger);
    m_body->setRetryable(true);
    // A retry reads whatever period is selected at that moment.
    connect(m_body, &LoadingPane::retryRequested, this, &GstReturnScreen::loadReport);
    // The one way out of a load: the timer is stopped and the screen redrawn there.
    connect(m_body, &LoadingPane::settled, this, &GstReturnScreen::settleLoad);
    m_root->addWidget(m_body, 1);

    m_exportBar = new QFrame(this);
    m_exportBar->setObjectName(QStringLiteral("exportBar"));
    theme::setRole(m_exportBar, Role::footerBar);
    // renderExportBar() relies on this being a QHBoxLayout.
    new QHBoxLayout(m_exportBar);
    m_root->addWidget(m_exportBar);
}

// Lays out the header with its texts still blank or dashed; renderHeader() writes the period and
// the due dates into the members set here.
QWidget* GstReturnScreen::buildHeader() {
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("gstHeader"));
    theme::setRole(header, Role::appBar);
    auto* v = new QVBoxLayout(header);
    v->setContentsMargins(12, 8, 12, 8);

    auto* top = new QHBoxLayout;
    top->addWidget(report_widgets::backButton(this, header));
    top->addWidget(GstBlocks::tag(QStringLiteral("INDIA GST"), tone::warning, header));
    top->addWidget(text(QStringLiteral("GST Return Dashboard"), tone::ink, 18, true, header), 1);
    m_periodButton = new QPushButton(header);
    m_periodButton->setObjectName(QStringLiteral("periodButton"));
    connect(m_periodButton, &QPushButton::clicked, this, &GstReturnScreen::pickPeriod);
    top->addWidget(m_periodButton);
    v->addLayout(top);

    auto* chips = new QHBoxLayout;
    // The order must be that of GstPeriodType, since a chip's place in m_chips is compared with
    // the number of the selected type.
    const std::pair<GstPeriodType, QString> kinds[] = {{GstPeriodType::monthly, QStringLiteral("📅 Monthly")},
                                                       {GstPeriodType::quarterly, QStringLiteral("🗓 Quarterly")},
                                                       {GstPeriodType::annual, QStringLiteral("📆 Annual")}};
    for (const auto& [kind, label] : kinds) {
        auto* chip = new QPushButton(label, header);
        chip->setObjectName(QStringLiteral("chip%1").arg(int(kind)));
        chip->setCheckable(true);
        theme::setRole(chip, Role::filterChip, tone::accent);
        // The loop variable is a structured binding, so it is captured by way of a copy with its
        // own initialiser.
        connect(chip, &QPushButton::clicked, this, [this, kind = kind] {
            switchPeriodType(kind);
            // A tap on the type in force changes nothing: it stays the one filled.
            for (int i = 0; i < m_chips.size(); ++i) m_chips[i]->setChecked(i == int(m_sel.type));
        });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch(1);
    m_periodBadge = text(QStringLiteral("—"), tone::accent, 12, true, header);
    m_periodBadge->setObjectName(QStringLiteral("periodBadge"));
    m_periodBadge->setWordWrap(false);
    chips->addWidget(m_periodBadge);
    m_dueBadge = new QFrame(header);
    m_dueBadge->setObjectName(QStringLiteral("dueBadge"));
    auto* due = new QHBoxLayout(m_dueBadge);
    due->setContentsMargins(8, 2, 8, 2);
    due->addWidget(text(QStringLiteral("⏰"), tone::inkMuted, 14, false, m_dueBadge));
    auto* lines = new QVBoxLayout;
    m_dueGstr1 = text(QString(), tone::success, 11, true, m_dueBadge);
    m_dueGstr1->setObjectName(QStringLiteral("dueGstr1"));
    m_dueGstr3B = text(QString(), tone::success, 11, true, m_dueBadge);
    m_dueGstr3B->setObjectName(QStringLiteral("dueGstr3B"));
    lines->addWidget(m_dueGstr1);
    lines->addWidget(m_dueGstr3B);
    due->addLayout(lines);
    chips->addWidget(m_dueBadge);
    v->addLayout(chips);
    return header;
}

// Redraws only when the width crosses between narrow and wide, not at each step of a resize. The
// event can also come to a screen without a body, which has nothing to redraw.
void GstReturnScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!m_body || narrow() == m_builtNarrow) return;
    m_builtNarrow = narrow();
    render();
}

// The type is set first and the figures go before the load begins, because renderTabs() chooses
// tabs by the type: a month's report would otherwise be at hand under the tabs of a year.
void GstReturnScreen::switchPeriodType(GstPeriodType type) {
    if (!m_body || type == m_sel.type) return;
    m_sel.type = type;
    dropFigures();
    dropTabs(); // the new kind starts again on its first tab
    loadReport();
}

void GstReturnScreen::selectMonth(const QDate& anyDayOfMonth) {
    // Brings the day back to the 1st, as the selection requires.
    m_sel.month = QDate(anyDayOfMonth.year(), anyDayOfMonth.month(), 1);
    loadReport();
}

// The year is shared with the annual view, so choosing Q4 of 2023 here also moves that view to
// 2023.
void GstReturnScreen::selectQuarter(int quarter, int year) {
    m_sel.quarter = quarter;
    m_sel.year = year;
    loadReport();
}

void GstReturnScreen::selectYear(int year) {
    m_sel.year = year;
    loadReport();
}

// Opens the picker that fits the period kind. open() returns at once and the choice arrives later
// through the callback, so the dialog lives on the heap and deletes itself on closing.
void GstReturnScreen::pickPeriod() {
    const QDate today = m_backend.now().date();
    QDialog* dialog = nullptr;
    // The callbacks check this pointer, which turns null if the screen is destroyed before they
    // run.
    QPointer<GstReturnScreen> self(this);
    switch (m_sel.type) {
    case GstPeriodType::monthly:
        dialog = new GstMonthPickerDialog(m_sel.month, today, [self](QDate m) {
            if (self) self->selectMonth(m);
        }, this);
        break;
    case GstPeriodType::quarterly:
        dialog = new QuarterPickerDialog(m_sel.quarter, m_sel.year, today.year(), [self](int q, int y) {
            if (self) self->selectQuarter(q, y);
        }, this);
        break;
    case GstPeriodType::annual:
        dialog = new YearPickerDialog(m_sel.year, today.year(), [self](int y) {
            if (self) self->selectYear(y);
        }, this);
        break;
    }
    dialog->setObjectName(QStringLiteral("periodPicker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

// Only asks for the stop. The load goes on until the reader notices the flag, so the button is
// disabled and says so meanwhile; the next loadReport() puts it back.
void GstReturnScreen::cancelLoad() {
    if (!isLoading() || !m_load) return;
    m_load->cancel = true;
    m_cancelLoad->setEnabled(false);
    m_cancelLoad->setText(QStringLiteral("Cancelling…"));
}

void GstReturnScreen::showLoadProgress() {
    if (!m_load) return;
    const int total = m_load->total.load();
    // The total is 0 until the reader first reports. Twelve stands in for it, because a range of 0
    // to 0 would turn the bar into an endless busy indicator.
    m_loadProgress->setRange(0, total > 0 ? total : 12);
    m_loadProgress->setValue(m_load->done.load());
}

// Starts reading the selected period. It stops the load before, resets the progress page, copies
// what the reader needs and gives the pane two functions: one that reads and one that takes over
// the result.
void GstReturnScreen::loadReport() {
    // A period picked while another loads: the earlier one stops at its next month.
    if (m_load) m_load->cancel = true;
    // A fresh state for each load: the flag just set on the old one cannot stop this one, and late
    // progress from the old reader does not reach the bar.
    m_load = std::make_shared<LoadState>();
    const std::shared_ptr<LoadState> load = m_load;
    const bool year = m_sel.type == GstPeriodType::annual;
    // A month or a quarter is read in one call with no progress or stop, so the bar and the button
    // show for a year only.
    m_loadProgress->setVisible(year);
    m_cancelLoad->setVisible(year);
    m_cancelLoad->setEnabled(true);
    m_cancelLoad->setText(QStringLiteral("Cancel"));
    showLoadProgress();
    if (year) m_progressTimer->start();
    // Copies, so that a period picked during the load does not change what this reader asks for.
    const GstSelection sel = m_sel;
    const GstReturnBackend backend = m_backend;
    // The months are filled for a year only and the GSTR-1 tables for a month only.
    struct Loaded {
        GstReportData report;
        std::optional<std::vector<GstReportData>> months;
        std::optional<Gstr1Data> gstr1;
        QString gstr1Problem;
    };
    // A stop asked for is part of the answer: the screen then shows no report, not the failed page.
    struct Attempt {
        Loaded loaded;
        // Set only when the load was asked to stop; it stays null on success.
        std::exception_ptr error;
    };
    const auto read = [sel, backend, load]() -> Loaded {
        switch (sel.type) {
        case GstPeriodType::monthly: {
            Loaded loaded{backend.monthly(sel.month.month(), sel.month.year()), std::nullopt, std::nullopt, {}};
            // The tables are an extra to the month's report. If the function is not set they are
            // skipped, and an AppException from it is kept as text while the report is still
            // shown. Another kind of exception fails the whole load.
            if (backend.gstr1) {
                try {
                    loaded.gstr1 = backend.gstr1(sel.month.month(), sel.month.year());
                } catch (const AppException& e) {
                    loaded.gstr1Problem = e.message();
                }
            }
            return loaded;
        }
        case GstPeriodType::quarterly:
            return {backend.quarterly(sel.quarter, sel.year), std::nullopt, std::nullopt, {}};
        case GstPeriodType::annual: break;
        }
        // The flag is passed by address and the progress goes through a captured share of the
        // state, which keeps both alive for the length of the call.
        GstService::AnnualReport annual = backend.annual(sel.year, &load->cancel, [load](int done, int total) {
            load->total = total;
            load->done = done;
        });
        return {std::move(annual.total), std::move(annual.months), std::nullopt, {}};
    };
    m_body->load(
        [read, load] {
            Attempt attempt;
            try {
                attempt.loaded = read();
            } catch (...) {
                // Any failure but a stop asked for fails the pane, which then shows why (settleLoad).
                if (!load->cancel) throw;
                attempt.error = std::current_exception();
            }
            return attempt;
        },
        [this](Attempt attempt) {
            if (attempt.error) {
                // Stopped on purpose: no figures of the period are shown rather than another's.
                dropFigures();
                snack(asyncErrorMessage(attempt.error));
                return false;
            }
            // All four are replaced together. Empty optionals overwrite too, so going from one
            // period to the next leaves no tables or months of the former behind.
            m_report = std::move(attempt.loaded.report);
            m_monthlyReports = std::move(attempt.loaded.months);
            m_gstr1 = std::move(attempt.loaded.gstr1);
            m_gstr1Problem = attempt.loaded.gstr1Problem;
            return true;
        });
    // While the pane is busy this refreshes the header and hides the checklist and export bar;
    // settleLoad() brings them back.
    render();
}

void GstReturnScreen::settleLoad() {
    m_progressTimer->stop();
    if (m_body->state() == LoadingPane::State::failed) {
        // What is held is the period shown before: under this period's header it would be read
        // as this period's tax.
        dropFigures();
        snack(m_body->failureText(), true);
    }
    render();
}

// Clears the four members that describe one period, so none is left beside a report it does not
// belong to. It does not redraw: the callers load or render afterwards.
void GstReturnScreen::dropFigures() {
    m_report.reset();
    m_monthlyReports.reset();
    m_gstr1.reset();
    m_gstr1Problem.clear();
}

bool GstReturnScreen::isLoading() const { return m_body && m_body->state() == LoadingPane::State::busy; }

// 0 on a screen without permission, which has no pane.
int GstReturnScreen::loadsStarted() const { return m_body ? m_body->generation() : 0; }

// Redraws the whole screen from the current state. The header can be drawn at any time, but the
// other parts read m_report directly, so they are reached only when a report is held and no load
// is running.
void GstReturnScreen::render() {
    if (!m_body) return;
    renderHeader();
    const bool shown = !isLoading() && m_report.has_value();
    m_checklist->setVisible(shown);
    m_exportBar->setVisible(shown);
    if (!shown) return;
    renderChecklist();
    renderTabs();
    renderExportBar();
}

// Works with or without a report, since the due dates follow from the selection alone.
void GstReturnScreen::renderHeader() {
    m_periodButton->setText(QStringLiteral("✎ ") + buttonLabel(m_sel));
    for (int i = 0; i < m_chips.size(); ++i) m_chips[i]->setChecked(i == int(m_sel.type));
    const bool wide = !narrow();
    m_periodBadge->setVisible(wide);
    m_dueBadge->setVisible(wide);
    m_periodBadge->setText(m_report ? m_report->periodLabel() : QStringLiteral("—"));
    // Read once, so both due lines count from the same moment.
    const QDateTime now = m_backend.now();
    const auto line = [&now](QLabel* label, const QString& head, const QDate& due) {
        const QColor colour = dueDaysColor(due, now);
        label->setText(head + dueDaysLabel(due, now));
        label->setProperty("tone", colour.name());
        theme::setRole(label, Role::overline, colour);
    };
    line(m_dueGstr1, QStringLiteral("GSTR-1: "), gstr1DueDate(m_sel));
    line(m_dueGstr3B, QStringLiteral("GSTR-3B: "), gstr3bDueDate(m_sel));
}

// removeTab() only takes a page out of the tab widget and does not delete it, so the pages are
// deleted here; otherwise each render would leave a set behind.
void GstReturnScreen::dropTabs() {
    while (m_tabs->count() > 0) {
        QWidget* page = m_tabs->widget(0);
        m_tabs->removeTab(0);
        // Hidden before it loses its parent, because a widget without one is a window of its own.
        page->hide();
        page->setParent(nullptr);
        // Deleted later and not at once, as a redraw may be running inside an event of something
        // on the page.
        page->deleteLater();
    }
}

void GstReturnScreen::renderTabs() {
    // Must be read before dropTabs(), after which there is no current tab. Someone on the third
    // tab of a month, index 2, thus stays there when the next month loads.
    const int current = m_tabs->currentIndex();
    dropTabs();
    const bool n = narrow();
    m_tabs->addTab(overviewTab(n), QStringLiteral("OVERVIEW"));
    switch (m_sel.type) {
    case GstPeriodType::monthly:
        m_tabs->addTab(gstr3BTab(n), QStringLiteral("GSTR-3B"));
        m_tabs->addTab(gstr1Tab(n), QStringLiteral("GSTR-1 / HSN"));
        break;
    case GstPeriodType::quarterly:
        m_tabs->addTab(gstr3BTab(n), QStringLiteral("GSTR-3B"));
        break;
    case GstPeriodType::annual:
        m_tabs->addTab(gstr9Tab(n), QStringLiteral("GSTR-9"));
        m_tabs->addTab(monthTrendTab(n), QStringLiteral("MONTH-WISE"));
        break;
    }
    // After a change of period kind the tabs were already dropped, so the index read above is -1
    // and the first tab is chosen.
    m_tabs->setCurrentIndex(current >= 0 && current < m_tabs->count() ? current : 0);
}

void GstReturnScreen::snack(const QString& message, bool error, const QString& actionLabel,
                            std::function<void()> action) {
    const SnackBar::Kind kind = error ? SnackBar::Kind::error : SnackBar::Kind::success;
    // Without an action the label is ignored and the bar is an ordinary one.
    if (action)
        // An action's bar stays until it is used or dismissed.
        SnackBar::showWithAction(this, message, actionLabel, std::move(action), kind, 24 * 3600 * 1000);
    else
        SnackBar::show(this, message, kind);
}
