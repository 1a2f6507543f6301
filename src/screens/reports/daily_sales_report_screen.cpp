/*
 * Shows one day's sales per staff member and exports them. Choosing a day or refreshing leads to
 * loadReport, which empties m_rows and hands the day to the LoadingPane; once the pane settles,
 * render reads its state and m_rows to set the date bar, the tiles, the buttons and the table. The
 * exports are built from the same m_rows and m_selectedDate, so they match what is shown. The rows
 * and the current time both come through DailySalesBackend.
 */
#include "screens/reports/daily_sales_report_screen.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "providers/app_context.h"
#include "providers/report_services.h"
#include "screens/reports/daily_sales_exports.h"
#include "screens/reports/report_widgets.h"
#include "utils/clock.h"
#include "utils/date_forms.h"
#include "utils/number_forms.h"
#include "widgets/loading_pane.h"
#include "widgets/day_picker.h"
#include "widgets/export_helper.h"
#include "widgets/snack_bar.h"
#include "widgets/app_theme.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

namespace {
using report_widgets::label;

// The round avatar of a staff cell: the name's first character in upper case, "?" for none.
QIcon avatar(const QString& name) {
    QPixmap pixmap(28, 28);
    // A new QPixmap holds undefined pixels, so without this fill the corners around the circle
    // could show noise.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(tone::accentSoft);
    // The circle is drawn without an outline; the pen comes back below because drawText needs it
    // for the letter.
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(0, 0, 28, 28);
    painter.setPen(tone::accent);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(13);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 28, 28), Qt::AlignCenter, name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper());
    return QIcon(pixmap);
}

} // namespace

DailySalesBackend DailySalesBackend::of(AppContext& context) {
    // The service and the clock are looked up once here, so load touches only the service when it
    // runs off the GUI thread. The lambdas hold plain pointers, so both objects must outlive every
    // copy of the backend.
    DailySalesService* service = &context.reports().dailySales();
    const Clock* clock = &context.clock();
    DailySalesBackend b;
    b.load = [service](const QDate& day) { return service->report(day); };
    b.now = [clock] { return clock->now(); };
    return b;
}

DailySalesReportScreen::DailySalesReportScreen(AppContext& context, QWidget* parent)
    : DailySalesReportScreen(context, DailySalesBackend::of(context), parent) {}

DailySalesReportScreen::DailySalesReportScreen(AppContext& context, DailySalesBackend backend, QWidget* parent)
    : QWidget(parent), m_context(context), m_backend(std::move(backend)) {
    setObjectName(QStringLiteral("DailySalesReportScreen"));
    setAutoFillBackground(true);
    // Set before any widget is built, because loadReport and render at the end of the constructor
    // already read it.
    m_selectedDate = m_backend.now().date();
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The three bars create the buttons, labels and tiles that render writes to, so they must
    // exist before loadReport is called below.
    root->addWidget(buildAppBar());
    root->addWidget(buildDateBar());
    root->addWidget(buildSummary());

    m_body = new LoadingPane(this);
    m_body->setBusySpinner(tone::accent, 32);
    auto* emptyPage = new QWidget;
    emptyPage->setObjectName(QStringLiteral("emptyState"));
    auto* ev = new QVBoxLayout(emptyPage);
    ev->addStretch(1);
    // Left blank here; render writes the selected day into it, such as "No sales on" and the date.
    m_emptyText = label(QString(), tone::inkMuted, 16, true);
    m_emptyText->setObjectName(QStringLiteral("emptyText"));
    for (QLabel* line : {label(QStringLiteral("📊"), tone::inkFaint, 56), m_emptyText,
                         label(QStringLiteral("Only finalized invoices are counted here."), tone::inkMuted, 12)}) {
        line->setAlignment(Qt::AlignCenter);
        ev->addWidget(line);
    }
    ev->addStretch(1);
    m_body->setEmptyPage(emptyPage);
    QLabel* failed = m_body->failureLabel();
    failed->setObjectName(QStringLiteral("failureText"));
    theme::setRole(failed, report_widgets::sizedRole(14, true), tone::danger);

    m_table = new QTableWidget;
    m_table->setObjectName(QStringLiteral("salesTable"));
    // fillTable addresses these columns by number, 0 for the staff name to 7 for the bills, so the
    // order of the headers and its calls must change together.
    m_table->setColumnCount(8);
    m_table->setHorizontalHeaderLabels({QStringLiteral("Staff"), QStringLiteral("Cash"), QStringLiteral("UPI"),
                                        QStringLiteral("Card"), QStringLiteral("Credit"), QStringLiteral("Other"),
                                        QStringLiteral("Total"), QStringLiteral("Bills")});
    m_table->verticalHeader()->setVisible(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Every column, the staff names among them, takes its contents' width: a stretched name column
    // stood a thousand pixels wide on a desktop window and pressed the money into its corner.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(false);
    m_table->setIconSize(QSize(28, 28));

    m_body->setContent(m_table);
    // Connected before the first loadReport so that its end is not missed. The error is read from
    // the pane, and loaded() goes out after render so that a listener finds the widgets already up
    // to date.
    connect(m_body, &LoadingPane::settled, this, [this] {
        if (m_body->state() == LoadingPane::State::failed) SnackBar::showError(this, failure());
        render();
        Q_EMIT loaded();
    });
    root->addWidget(m_body, 1);
    // Must stay last: it starts the first load and calls render, which uses the pane, the table
    // and the widgets of all three bars.
    loadReport();
}

QWidget* DailySalesReportScreen::buildAppBar() {
    // appBar fills this in with the bar's layout, to which the title and buttons are then added.
    QHBoxLayout* h = nullptr;
    QFrame* bar = report_widgets::appBar(this, this, h);
    // The stretch of 1 gives the title the spare width and pushes the buttons to the right edge.
    h->addWidget(label(QStringLiteral("Daily Sales Report"), tone::ink, 18, true, bar), 1);
    m_exportExcel = new QPushButton(QStringLiteral("Export Excel"), bar);
    m_exportExcel->setObjectName(QStringLiteral("exportExcel"));
    connect(m_exportExcel, &QPushButton::clicked, this, &DailySalesReportScreen::exportExcel);
    m_exportPdf = new QPushButton(QStringLiteral("Export PDF"), bar);
    m_exportPdf->setObjectName(QStringLiteral("exportPdf"));
    connect(m_exportPdf, &QPushButton::clicked, this, &DailySalesReportScreen::exportPdf);
    auto* refresh = new QPushButton(QStringLiteral("Refresh"), bar);
    refresh->setObjectName(QStringLiteral("refresh"));
    connect(refresh, &QPushButton::clicked, this, &DailySalesReportScreen::refresh);
    h->addWidget(m_exportExcel);
    h->addWidget(m_exportPdf);
    h->addWidget(refresh);
    return bar;
}

QWidget* DailySalesReportScreen::buildDateBar() {
    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("dateBar"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(12, 8, 12, 8);
    auto* previous = new QPushButton(QStringLiteral("◀"), bar);
    previous->setObjectName(QStringLiteral("previousDay"));
    previous->setToolTip(QStringLiteral("Previous day"));
    connect(previous, &QPushButton::clicked, this, &DailySalesReportScreen::previousDay);
    m_dateField = new QPushButton(bar);
    m_dateField->setObjectName(QStringLiteral("dateField"));
    connect(m_dateField, &QPushButton::clicked, this, &DailySalesReportScreen::pickDate);
    m_todayBadge = label(QStringLiteral("TODAY"), tone::surface, 11, true, bar);
    m_todayBadge->setObjectName(QStringLiteral("todayBadge"));
    theme::setRole(m_todayBadge, Role::solidBadge, tone::accent);
    m_next = new QPushButton(QStringLiteral("▶"), bar);
    m_next->setObjectName(QStringLiteral("nextDay"));
    m_next->setToolTip(QStringLiteral("Next day"));
    connect(m_next, &QPushButton::clicked, this, &DailySalesReportScreen::nextDay);
    // Equal stretches on both sides keep the day controls centred, also when the TODAY badge comes
    // or goes.
    h->addStretch(1);
    h->addWidget(previous);
    h->addWidget(m_dateField);
    h->addWidget(m_todayBadge);
    h->addWidget(m_next);
    h->addStretch(1);
    return bar;
}

QWidget* DailySalesReportScreen::buildSummary() {
    m_summary = new QFrame(this);
    m_summary->setObjectName(QStringLiteral("summaryStrip"));
    auto* h = new QHBoxLayout(m_summary);
    h->setContentsMargins(12, 4, 12, 8);
    // Builds one captioned tile and returns its value label, which stays blank until render writes
    // a figure into it. The three tiles have equal stretch, so they share the strip's width
    // evenly.
    const auto tile = [this, h](const QString& caption, const QString& name) {
        auto* frame = new QFrame(m_summary);
        theme::setRole(frame, Role::panel, tone::accentTint);
        auto* v = new QVBoxLayout(frame);
        v->addWidget(label(caption, tone::inkMuted, 12, false, frame));
        QLabel* value = label(QString(), tone::accent, 18, true, frame);
        value->setObjectName(name);
        v->addWidget(value);
        h->addWidget(frame, 1);
        return value;
    };
    m_grandTotal = tile(QStringLiteral("Grand Total"), QStringLiteral("grandTotal"));
    m_invoices = tile(QStringLiteral("Invoices"), QStringLiteral("invoiceCount"));
    m_staff = tile(QStringLiteral("Staff"), QStringLiteral("staffCount"));
    return m_summary;
}

// Asks the clock at each call instead of keeping the opening day, so a screen left open past
// midnight no longer counts yesterday as today.
bool DailySalesReportScreen::isToday() const { return m_selectedDate == m_backend.now().date(); }

void DailySalesReportScreen::selectDate(const QDate& day) {
    // An invalid date changes nothing: the current day and its rows stay.
    if (!day.isValid()) return;
    m_selectedDate = day;
    // There is no check for an unchanged day, so choosing the same one again loads it afresh.
    loadReport();
}

void DailySalesReportScreen::previousDay() { selectDate(m_selectedDate.addDays(-1)); }

void DailySalesReportScreen::nextDay() {
    // The check is repeated here because the button's state dates from the last render and the
    // method can also be called directly.
    if (isToday()) return;
    selectDate(m_selectedDate.addDays(1));
}

void DailySalesReportScreen::refresh() { loadReport(); }

void DailySalesReportScreen::pickDate() {
    const QDate today = m_backend.now().date();
    // Brings the selected day into the picker's range, as previousDay can step below kFirstDay.
    // With 30 December 2023 selected the picker opens on 1 January 2024. Today is applied last, so
    // it wins if the two limits ever conflict.
    const QDate shown = std::min(std::max(m_selectedDate, kFirstDay), today);
    const DayPick pick{QStringLiteral("Select date"), kFirstDay, today, shown, false, tone::accent};
    // The screen may be destroyed while the picker is open; the QPointer then turns the answer
    // into nothing.
    pickDay(this, pick, [self = QPointer<DailySalesReportScreen>(this)](const QDate& day) {
        if (self) self->selectDate(day);
    });
}

void DailySalesReportScreen::loadReport() {
    // The rows of the day before are not this day's: none stand while it loads or if it fails.
    m_rows.clear();
    // The day and the load function are copied so that the work off the GUI thread never reads
    // this screen's members, which the user may change meanwhile by stepping to another day.
    const QDate day = m_selectedDate;
    const auto load = m_backend.load;
    m_body->load([load, day] { return load(day); },
                 [this](std::vector<UserSalesRow> rows) {
                     m_rows = std::move(rows);
                     // The result tells the pane whether there is something to show: a day without
                     // rows gets the empty page instead of a table holding only a TOTAL of zeros.
                     return !m_rows.empty();
                 });
    // Called at once, without waiting for the load, so the date, badge and next button follow the
    // new day immediately, while the exports and summary are off until rows arrive.
    render();
}

// Loading state and failure text live in the pane alone; no copy is kept here that could drift
// from it.
bool DailySalesReportScreen::isLoading() const { return m_body->state() == LoadingPane::State::busy; }

QString DailySalesReportScreen::failure() const { return m_body->failureText(); }

// Brings every widget into line with the selected day, the pane's state and m_rows. It runs when a
// load starts and again when it settles, so it must cope with having no rows.
void DailySalesReportScreen::render() {
    m_dateField->setText(QStringLiteral("📅  ") + DateForms::day(m_selectedDate));
    m_todayBadge->setVisible(isToday());
    m_next->setEnabled(!isToday());
    // True only for a load that ended with rows; busy, failed and empty all switch the exports and
    // the summary off.
    const bool any = m_body->state() == LoadingPane::State::content;
    m_exportExcel->setEnabled(any);
    m_exportPdf->setEnabled(any);
    m_summary->setVisible(any);
    m_emptyText->setText(QStringLiteral("No sales on ") + DateForms::day(m_selectedDate));
    // The tiles and the table keep their old figures here, but the summary is hidden and the pane
    // is not showing its content. They are rewritten before they are next seen.
    if (!any) return;
    const DailySalesTotals t = DailySalesTotals::of(m_rows);
    m_grandTotal->setText(NumberForms::screenMoney(t.grandTotal));
    m_invoices->setText(QString::number(t.count));
    // One row stands for one staff member, so the row count is the staff count.
    m_staff->setText(QString::number(m_rows.size()));
    fillTable();
}

void DailySalesReportScreen::fillTable() {
    const DailySalesTotals t = DailySalesTotals::of(m_rows);
    m_table->clearContents();
    // One extra row is for TOTAL: three staff give four rows, with the totals at index 3.
    m_table->setRowCount(int(m_rows.size()) + 1);
    const auto amount = [this](int row, int column, double value, const QColor& colour, bool bold,
                               const QColor& background) {
        // An exact zero becomes a dash in a faint colour, so the modes a staff member really used
        // stand out. The colour passed in applies only to other values.
        auto* item = new QTableWidgetItem(value == 0.0 ? QStringLiteral("—") : NumberForms::screenMoney(value));
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        item->setForeground(value == 0.0 ? tone::inkFaint : colour);
        QFont font = item->font();
        font.setBold(bold);
        item->setFont(font);
        item->setBackground(background);
        // The table takes ownership of the item and deletes it when it is cleared or replaced.
        m_table->setItem(row, column, item);
    };
    // Writes one complete row, for a staff member or for the totals. The totals flag changes the
    // background and makes the name and the amounts bold.
    const auto line = [&](int row, const QString& name, const QIcon& icon, double cash, double upi, double card,
                          double credit, double other, double total, int count, bool totals) {
        // Staff rows alternate, with rows 0 and 2 faint and row 1 in the surface colour. The
        // totals row has its own tint wherever it falls.
        const QColor background = totals ? tone::accentTint : (row % 2 == 0 ? tone::fillFaint : tone::surface);
        auto* staff = new QTableWidgetItem(icon, name);
        staff->setBackground(background);
        if (totals) {
            QFont font = staff->font();
            font.setBold(true);
            staff->setFont(font);
        }
        m_table->setItem(row, 0, staff);
        amount(row, 1, cash, tone::ink, totals, background);
        amount(row, 2, upi, tone::teal, totals, background);
        amount(row, 3, card, tone::accent, totals, background);
        amount(row, 4, credit, tone::danger, totals, background);
        amount(row, 5, other, tone::inkMuted, totals, background);
        // The Total column is bold in every row, not just in the totals row.
        amount(row, 6, total, tone::ink, true, background);
        // The bill count skips the amount helper: it is no money value, and a zero is shown as
        // "0", not as a dash.
        auto* bills = new QTableWidgetItem(QString::number(count));
        bills->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        bills->setBackground(background);
        m_table->setItem(row, 7, bills);
    };
    int row = 0;
    for (const UserSalesRow& r : m_rows) {
        line(row, r.name, avatar(r.name), r.cash, r.upi, r.card, r.credit, r.other, r.total(), r.count, false);
        ++row;
    }
    // After the loop row equals m_rows.size(), the extra row reserved above. The empty QIcon
    // leaves TOTAL without an avatar.
    line(row, QStringLiteral("TOTAL"), QIcon(), t.cash, t.upi, t.card, t.credit, t.other, t.grandTotal, t.count, true);
}

void DailySalesReportScreen::exportPdf() {
    // The rows are also empty during a load and after a failed one, so a direct call then exports
    // nothing and exportFinished is not emitted.
    if (m_rows.empty()) return;
    const DailySalesExports::PdfTable table = DailySalesExports::pdf(m_rows, m_selectedDate);
    // The export may end after the screen is gone; the signal is then skipped.
    QPointer<DailySalesReportScreen> self(this);
    ExportHelper::exportPdf(this, m_context.exportSources(), table.title, table.headers, table.rows, table.columnWidths,
                            table.subtitle, table.footer, [self] {
                                if (self) Q_EMIT self->exportFinished();
                            });
}

void DailySalesReportScreen::exportExcel() {
    // As for the PDF, nothing is exported without rows. The sheet has a summary line where the PDF
    // has a subtitle, a footer and column widths.
    if (m_rows.empty()) return;
    const DailySalesExports::SheetTable table = DailySalesExports::sheet(m_rows, m_selectedDate);
    QPointer<DailySalesReportScreen> self(this);
    ExportHelper::exportExcel(this, m_context.exportSources(), table.title, table.headers, table.rows, table.summary,
                              [self] {
                                  if (self) Q_EMIT self->exportFinished();
                              });
}
