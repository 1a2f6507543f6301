/*
 * Carries the shared life of a statement screen: its bars and tabs, the load of the main figures,
 * the load of the periodic views, and the exports. The add functions append to one column, so
 * their call order is the order on screen; start() comes after them. load() and loadSubPeriods()
 * set the state, draw it and hand the reading to startLoad() and startSubLoad(); endLoad() and
 * endSubLoad() record the result and draw again. m_mode is the view chosen, with 0 for the main
 * one, and m_loadedMode the periodic view whose figures are held.
 */
#include "screens/accounting/statement_frame.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/app_router.h"
#include "providers/app_context.h"
#include "screens/accounting/journal_widgets.h"
#include "screens/accounting/statement_exporting.h"
#include "providers/books_services.h"
#include "services/books/accounting_service.h"
#include "services/session/auth_service.h"
#include "utils/clock.h"
#include "services/statements/financial_year.h"
#include "widgets/access_denied_page.h"
#include "widgets/empty_page.h"
#include "screens/accounting/accounting_period_bar.h"
#include "widgets/clear_layout.h"
#include "widgets/glyph_icon.h"
#include "widgets/loading_pane.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

using JournalWidgets::label;

StatementFrame::StatementFrame(AppContext& context, QWidget* parent, const QString& name, Periodic periodic,
                               const QColor& accent)
    : QWidget(parent), m_context(context), m_accent(accent), m_periodic(periodic) {
    setObjectName(name);
    m_permitted = m_context.auth().hasPermission(QStringLiteral("accounting_view"));
    m_searchPause = new QTimer(this);
    m_searchPause->setSingleShot(true);
    m_searchPause->setInterval(kSearchPauseMs);
    // Runs once after the typing pauses and redraws the body alone, leaving the bars and tabs as
    // they are.
    connect(m_searchPause, &QTimer::timeout, this, [this] { renderBody(); });
    if (!m_permitted) {
        m_loading = false;
        layOutAccessDenied(this, QStringLiteral("You do not have permission to view accounting records."));
        // Returning here leaves out the column layout, so the add functions, which use it
        // unchecked, are for permitted screens.
        return;
    }
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

// ---- building ----

StatementBars::AppBar& StatementFrame::addAppBar(const QString& title, bool withRefresh, QWidget* extra) {
    // The bar's parts are kept because renderAppBar() later updates the subtitle, the export
    // buttons and the back arrow.
    m_bar = StatementBars::appBar(
        this, title, [this] { exportExcel(); }, [this] { exportPdf(); }, extra);
    if (withRefresh) StatementBars::addRefresh(m_bar, [this] { refresh(); });
    m_layout->addWidget(m_bar.bar);
    return m_bar;
}

void StatementFrame::addPeriodBar(const QDateTime& from, const QDateTime& to) {
    m_from = from;
    m_to = to;
    m_periodBar = new AccountingPeriodBar(
        m_from, m_to, m_accent, m_context.clock(),
        [this](const QDateTime& start, const QDateTime& end) { setPeriod(start, end); }, this);
    m_layout->addWidget(m_periodBar);
}

// Fills in just the readers the caller left empty. The lambdas hold the accounting service and not
// the frame, so the service must outlive them.
StatementFrame::BooksSource StatementFrame::fromBooks(BooksSource given) const {
    AccountingService* accounting = &m_context.books().accounting();
    if (!given.accounts) given.accounts = [accounting] { return accounting->getAllAccounts(); };
    if (!given.totals)
        given.totals = [accounting](const QDateTime& a, const QDateTime& b) {
            return accounting->getLedgerTotals(a, b);
        };
    return given;
}

void StatementFrame::addYearToDateBar() {
    const QDateTime now = m_context.clock().now();
    // The period opens on 1 April of the year fyYear() gives and ends at the present moment, not
    // at the end of the day.
    addPeriodBar(FinancialYear::startOfDay(QDate(FinancialYear::fyYear(now.date()), 4, 1)), now);
}

void StatementFrame::addPeriodTabs(const QString& first, const QString& firstIcon, const QString& yearIcon) {
    // The keys must run 0, 1, 2, 3 in this order, because render() compares m_mode with a tab's
    // position and cutOf() reads the same numbers.
    addModeTabs<int>({{0, first, firstIcon},
                      {1, QStringLiteral("Monthly"), QStringLiteral("📅")},
                      {2, QStringLiteral("Quarterly"), QStringLiteral("📊")},
                      {3, QStringLiteral("Fin. Year"), yearIcon}});
}

// Modes without a case of their own, 0 among them, count as monthly.
SubPeriodMode StatementFrame::cutOf(int mode) {
    switch (mode) {
    case 2: return SubPeriodMode::Quarterly;
    case 3: return SubPeriodMode::FinancialYear;
    default: return SubPeriodMode::Monthly;
    }
}

void StatementFrame::addPart(QWidget* part) { m_layout->addWidget(part); }

QWidget* StatementFrame::addHolder(const char* name, int top) {
    auto* holder = new QWidget(this);
    holder->setObjectName(QString::fromLatin1(name));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(12, top, 12, 0);
    m_layout->addWidget(holder);
    return holder;
}

void StatementFrame::addBody() {
    m_pane = new LoadingPane(this);
    m_pane->setRetryable(true);
    theme::setRole(m_pane->failureLabel(), Role::errorText);
    // After a whole failure the periodic view shown is read again with the main figures, as a
    // refresh does.
    connect(m_pane, &LoadingPane::retryRequested, this, [this] { m_loadError.isEmpty() ? retryPeriods() : refresh(); });
    m_bodyArea = new QScrollArea(m_pane);
    m_bodyArea->setObjectName(QStringLiteral("body"));
    m_bodyArea->setWidgetResizable(true);
    m_bodyArea->setFrameShape(QFrame::NoFrame);
    m_pane->setContent(m_bodyArea);
    // The stretch gives the pane the height the bars leave over.
    m_layout->addWidget(m_pane, 1);
}

void StatementFrame::start() {
    if (!m_permitted) return;
    // Drawn before the first load, so the bars and tabs are in place when the reading begins.
    render();
    load();
}

// ---- loading ----

void StatementFrame::load() {
    if (!m_permitted) return;
    // Each load has its own number, by which a late answer to a replaced load can be told apart.
    const quint64 generation = ++m_generation;
    // A periodic load still running belongs to the period (or figures) this load replaces.
    ++m_subGeneration;
    m_loading = true;
    m_loadError.clear();
    m_subError.clear();
    clearSubFigures();
    // With no mode marked as loaded, selectView() cannot take figures of the old load for current
    // ones.
    m_loadedMode.reset();
    render();
    // Comes last, so that an answer arriving at once finds the loading state already set.
    startLoad(generation);
}

// While the main load runs, m_subLoading is a request for the periodic figures, not a running
// read. For example, refresh() in mode 2 sets it, load() leaves it alone, and a successful end
// here starts the quarterly load. After a failure the request is dropped; the pane's retry goes
// through refresh(), which makes it again.
void StatementFrame::endLoad(const QString& failure) {
    m_loading = false;
    if (!failure.isEmpty())
        qDebug().noquote() << objectName() + QStringLiteral(": ✗ load failed: ") + failure;
    m_loadError = failure;
    // A periodic view chosen while the main figures loaded is loaded now, over them.
    const bool subAsked = m_subLoading && m_mode != 0 && failure.isEmpty();
    m_subLoading = false;
    render();
    if (subAsked) loadSubPeriods();
    // May be emitted while a periodic load just started is still running; endSubLoad() emits it
    // again when that one ends.
    Q_EMIT loaded();
}

void StatementFrame::loadSubPeriods() {
    // Mode 0 shows the main figures, and derived views are redrawn without a read of their own.
    if (!m_permitted || m_periodic != Periodic::loaded || m_mode == 0) return;
    const quint64 generation = ++m_subGeneration;
    ++m_subLoadsStarted;
    m_subLoading = true;
    m_subError.clear();
    renderBody();
    startSubLoad(generation, m_mode);
}

void StatementFrame::endSubLoad(int mode, const QString& failure) {
    m_subLoading = false;
    if (!failure.isEmpty())
        qDebug().noquote() << objectName() + QStringLiteral(": ✗ periods failed: ") + failure;
    m_subError = failure;
    // Records the mode that was read rather than m_mode, since another tab may have been chosen
    // meanwhile. A failed load marks nothing as loaded.
    if (failure.isEmpty()) m_loadedMode = mode;
    render();
    Q_EMIT loaded();
}

void StatementFrame::refresh() {
    // Set before load(), which does not touch the flag, so endLoad() goes on to the periodic
    // figures.
    if (m_periodic == Periodic::loaded && m_mode != 0) m_subLoading = true;
    load();
}

void StatementFrame::setPeriod(const QDateTime& from, const QDateTime& to) {
    if (!m_permitted) return;
    m_from = from;
    m_to = to;
    m_periodBar->setPeriod(from, to);
    // Withdraws the request for periodic figures, so endLoad() does not start a periodic load
    // after a change of period as it does after refresh().
    m_subLoading = false;
    load();
}

// Reads only when the chosen view needs figures that are not held. Going from 1 to 0 and back to 1
// draws the monthly figures again without a read, if they had finished loading; going from 1 to 2
// clears them and reads the quarterly ones.
void StatementFrame::selectView(int mode) {
    if (!m_permitted) return;
    m_mode = mode;
    if (m_periodic == Periodic::derived) {
        render();
        return;
    }
    if (mode == 0) {
        // Whatever periodic load is still running no longer belongs to the view shown.
        if (m_subLoading && !m_loading) ++m_subGeneration;
        // During the main load the flag is merely a request and may stay set: endLoad() acts on it
        // only when m_mode is not 0.
        if (!m_loading) m_subLoading = false;
        render();
        return;
    }
    if (m_loadedMode == mode && !m_subLoading) {
        render();
        return;
    }
    if (m_loading) {
        // Loaded once the main figures are in.
        m_subLoading = true;
        render();
        return;
    }
    clearSubFigures();
    m_loadedMode.reset();
    render();
    loadSubPeriods();
}

// ---- drawing ----

bool StatementFrame::bodyPending() const { return m_searchPause->isActive(); }

QLineEdit* StatementFrame::searchField(QWidget* parent, const QString& hint,
                                       std::function<void(const QString&)> edited) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("searchField"));
    field->setPlaceholderText(hint);
    field->setClearButtonEnabled(true);
    field->addAction(glyphIcon(QStringLiteral("🔍"), tone::inkMuted), QLineEdit::LeadingPosition);
    // textChanged also fires when the text is set from code, which searchShows() relies on.
    connect(field, &QLineEdit::textChanged, this, std::move(edited));
    m_searchField = field;
    return field;
}

QHBoxLayout* StatementFrame::searchRow(const char* name, const QString& hint,
                                       std::function<void(const QString&)> edited) {
    m_searchBar = new QWidget(this);
    m_searchBar->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout(m_searchBar);
    row->setContentsMargins(12, 6, 12, 6);
    searchField(m_searchBar, hint, std::move(edited))->setFixedHeight(38);
    row->addWidget(m_searchField, 1);
    return row;
}

// True when the field already holds `text`. Otherwise setText() has run the field's edit handler
// before this returns false, so the caller need not apply the text a second time.
bool StatementFrame::searchShows(const QString& text) {
    if (m_searchField->text() == text) return true;
    m_searchField->setText(text);
    return false;
}

void StatementFrame::renderBodyAfterPause() {
    // start() on a running timer begins the wait anew, so several keys typed in quick succession
    // lead to one redraw.
    if (m_permitted) m_searchPause->start();
}

void StatementFrame::render() {
    if (!m_permitted) return;
    // The whole screen is drawn now, the list with it.
    m_searchPause->stop();
    // Remembered so that resizeEvent() lays out again on a change of width class and not at every
    // pixel.
    m_renderedClass = widthClass();
    renderAppBar();
    for (int i = 0; i < int(m_tabs.size()); ++i) {
        const bool on = m_mode == i;
        m_tabs[size_t(i)]->setChecked(on);
        theme::setRole(m_tabs[size_t(i)], Role::filterChip, m_accent);
    }
    renderParts();
    renderBody();
    // Placed after the body, so that raise() puts the action button above whatever was just drawn.
    placeOverlay();
}

QPushButton* StatementFrame::addActionButton(const QString& text, const char* name, const QColor& colour,
                                             std::function<bool()> allowed, std::function<void()> pressed) {
    m_actionButton = new QPushButton(text, this);
    m_actionButton->setObjectName(QString::fromLatin1(name));
    theme::setRole(m_actionButton, Role::pillAction, colour);
    // Asked again at every placement and called without a check, so it must hold a function.
    m_actionAllowed = std::move(allowed);
    connect(m_actionButton, &QPushButton::clicked, this, std::move(pressed));
    return m_actionButton;
}

void StatementFrame::placeOverlay() {
    if (!m_actionButton) return;
    m_actionButton->setVisible(m_actionAllowed());
    // The button takes its final size first, since its position is worked out from that size. In a
    // frame 800 by 600, a button 120 by 40 lands at x = 800 - 120 - 24 = 656 and y = 600 - 40 - 24
    // = 536.
    m_actionButton->adjustSize();
    m_actionButton->move(width() - m_actionButton->width() - 24, height() - m_actionButton->height() - 24);
    m_actionButton->raise();
}

void StatementFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_permitted && widthClass() != m_renderedClass) {
        // Updated before relayout(), so a resize caused by the new layout does not set off another
        // one.
        m_renderedClass = widthClass();
        relayout();
    }
    if (m_permitted) placeOverlay();
}

void StatementFrame::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_permitted) return;
    // Whether the back arrow shows depends on the router's current screen, which can have changed
    // since the last render().
    renderAppBar();
    placeOverlay();
}

QString StatementFrame::subtitle() const {
    return FinancialYear::longDay(m_from.date()) + QStringLiteral(" — ") + FinancialYear::longDay(m_to.date());
}

void StatementFrame::renderAppBar() {
    if (!m_permitted) return;
    m_bar.subtitle->setText(subtitle());
    styleAppBar();
    m_bar.exportExcel->setEnabled(canExport());
    m_bar.exportPdf->setEnabled(canExport());
    const AppRouter* router = AppRouter::of(this);
    // Shown only when a router is found, it has a screen to go back to, and this frame is its
    // current screen.
    m_bar.back->setVisible(router && router->canPop() && router->currentScreen() == this);
}

void StatementFrame::setAppBarTone(const QColor& colour) { theme::setRole(m_bar.bar, Role::toneBar, colour); }

void StatementFrame::clearHolder(QWidget* holder) { clearLayout(holder->layout()); }

// Picks one body in a fixed order: loading, failure of the main load, the main view, then the
// periodic load, its failure, the empty view and the figures. The views come as functions, so just
// the one shown is built.
void StatementFrame::showBodies(const Bodies& b) {
    // Without a text of its own, the periodic load shares the main loading text, and one check
    // covers both loads.
    const bool ownPeriodsLoading = !b.periodsLoading.isEmpty();
    if (m_mode != 0 && m_subLoading && !ownPeriodsLoading) {
        showLoading(b.loading);
        return;
    }
    if (showsLoadState(b.loading)) return;
    if (m_mode == 0) {
        showBody(b.main());
        return;
    }
    if (m_subLoading) {
        showLoading(b.periodsLoading);
        return;
    }
    if (!m_subError.isEmpty()) {
        showFailure(m_subError);
        return;
    }
    // An empty m_loadedMode differs from every mode, so figures count as held only after a
    // successful load of this very mode.
    if (!b.periodsHeld || m_loadedMode != m_mode) {
        showBody(b.emptyView ? b.emptyView() : emptyPeriodsView(b.empty, b.emptyIcon));
        return;
    }
    showBody(b.periodic());
}

// True means the loading text or the failure has been drawn, and the caller must not draw a body
// over it.
bool StatementFrame::showsLoadState(const QString& loading) {
    if (isLoading())
        showLoading(loading);
    else if (!m_loadError.isEmpty())
        showFailure(m_loadError);
    else
        return false;
    return true;
}

void StatementFrame::showLoading(const QString& text) {
    dropBody();
    m_pane->setBusyText(text);
    m_pane->showBusy();
}

void StatementFrame::showBody(QWidget* body) {
    // The scroll area takes ownership of the body and deletes the one before it, so no pointer
    // into an old body may be used after this.
    m_bodyArea->setWidget(body);
    m_pane->showContent();
}

void StatementFrame::showFailure(const QString& message) {
    dropBody();
    m_pane->showFailed(message);
}

// takeWidget() hands ownership back, so the old body has to be deleted here.
void StatementFrame::dropBody() {
    // The figures shown belong to a read now replaced; the button that asked for it may be among
    // them, still inside its own signal.
    if (QWidget* old = m_bodyArea->takeWidget()) old->deleteLater();
}

QWidget* StatementFrame::emptyPeriodsView(const QString& message, const QString& icon) {
    const EmptyLine text{message, {}, QStringLiteral("failedText"), true};
    // Made without a parent; the scroll area takes it over once showBody() is given it.
    QWidget* w = icon.isEmpty() ? emptyPage(new QWidget, {text})
                                : emptyPage(new QWidget, {{icon, {}, QStringLiteral("emptyIcon")}, text});
    w->setObjectName(QStringLiteral("emptyState"));
    connect(addEmptyPageButton(w, QStringLiteral("Retry"), QStringLiteral("retryButton")), &QPushButton::clicked,
            this, &StatementFrame::retryPeriods);
    return w;
}

void StatementFrame::retryPeriods() {
    // Forgets the mode held, so the view does not pass for loaded while it is read again. The main
    // figures stay.
    m_loadedMode.reset();
    loadSubPeriods();
}

// ---- exports ----

void StatementFrame::exportPdf() {
    if (!m_permitted || !canExport()) return;
    // The export may finish after the screen has closed; the guarded pointer is then null and
    // nothing is emitted.
    QPointer<StatementFrame> self(this);
    writePdf([self] {
        if (self) Q_EMIT self->exportFinished();
    });
}

void StatementFrame::exportExcel() {
    if (!m_permitted || !canExport()) return;
    QPointer<StatementFrame> self(this);
    writeExcel([self] {
        if (self) Q_EMIT self->exportFinished();
    });
}

// Both default writers draw on exportTables(), so the PDF and the workbook come from the same
// source; writeTable() takes a ready-made table instead.
void StatementFrame::writePdf(ExportHelper::Done done) {
    StatementExporting::pdf(this, m_context.exportSources(), exportTables(), std::move(done));
}

void StatementFrame::writeExcel(ExportHelper::Done done) {
    StatementExporting::excel(this, m_context.exportSources(), exportTables(), std::move(done));
}

void StatementFrame::writeTable(const JournalFigures::PdfTable& t, ExportHelper::Done done) {
    ExportHelper::exportPdf(this, m_context.exportSources(), t.title, t.headers, t.rows, t.widths, t.subtitle, t.footer,
                            std::move(done));
}

// The workbook form has no column widths or subtitle, and a summary stands where the PDF has its
// footer.
void StatementFrame::writeTable(const JournalFigures::ExcelTable& t, ExportHelper::Done done) {
    ExportHelper::exportExcel(this, m_context.exportSources(), t.title, t.headers, t.rows, t.summary, std::move(done));
}
