// The parts of the GST return screen that every period kind shows: the filing checklist, the
// overview tab with its banner, and the export bar with its two exports.

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <cmath>

#include "screens/reports/gst_return_blocks.h"
#include "screens/reports/gst_return_figures.h"
#include "screens/reports/gst_return_screen.h"
#include "services/gst/gst_rules.h"
#include "widgets/busy_spinner.h"
#include "widgets/run_async.h"
#include "widgets/app_theme.h"
#include "widgets/theme_tones.h"
#include "widgets/clear_layout.h"
#include "widgets/theme_roles.h"
#include "widgets/scroll_page.h"

using namespace GstReturnPeriod;
using GstBlocks::text;

namespace {

// Stacks its contents on the narrow layout and sets them side by side otherwise. Both kinds come
// back as a QBoxLayout, so overviewTab fills either with the same calls. The layout has no parent
// yet: the caller has to add it to another one, or nothing places the widgets put in it.
QBoxLayout* pair(bool narrow) {
    if (narrow) return new QVBoxLayout;
    return new QHBoxLayout;
}

// The amount goes through money(), which keeps the sign, so a net of -1200 shows its minus here.
// The cards of detailCard drop it.
QWidget* statCard(const QString& title, const QString& icon, double amount, const QString& subtitle,
                  const QColor& colour) {
    // GstBlocks::card sets this pointer to the layout inside the frame it returns, so it is null
    // only until the next line.
    QVBoxLayout* v = nullptr;
    QFrame* f = GstBlocks::card(v, colour);
    auto* head = new QHBoxLayout;
    head->addWidget(text(icon, colour, 16));
    head->addWidget(text(title.toUpper(), colour, 11, true), 1);
    v->addLayout(head);
    v->addWidget(text(money(amount), colour, 22, true));
    v->addWidget(text(subtitle, tone::inkMuted, 11));
    return f;
}

// One line of a detailCard. overviewTab fills it by position, so the order of the fields is part
// of its use: moving one of the three flags would still compile and silently change how the rows
// look.
struct DetailRow {
    QString label;
    double value = 0;
    // Also raises the text from 12 to 14 px.
    bool bold = false;
    // Colours the value only; the label stays in the normal ink.
    bool red = false;
    // A rule in place of a text row. The other fields are then ignored, which is why such rows are
    // written with an empty label and 0.
    bool divider = false;
};

// Draws the rows from top to bottom in the order given and adds nothing up: totals are rows like
// the others, worked out by the caller.
QWidget* detailCard(const QString& title, const QString& subtitle, const std::vector<DetailRow>& rows) {
    QVBoxLayout* v = nullptr;
    QFrame* f = GstBlocks::card(v);
    v->addWidget(text(title, tone::ink, 13, true));
    v->addWidget(text(subtitle, tone::inkMuted, 11));
    for (const DetailRow& r : rows) {
        if (r.divider) {
            auto* line = new QFrame;
            line->setFrameShape(QFrame::HLine);
            line->setFixedHeight(1);
            theme::setRole(line, Role::rule);
            v->addWidget(line);
            continue;
        }
        auto* row = new QHBoxLayout;
        const int px = r.bold ? 14 : 12;
        row->addWidget(text(r.label, tone::ink, px, r.bold), 1);
        // Only the size is printed, so -250 and 250 look alike. The direction has to be in the
        // label, as in "(−) Return Tax CGST".
        auto* value = text(magnitude(r.value), r.red ? tone::danger : tone::ink, px, r.bold);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(value);
        v->addLayout(row);
    }
    return f;
}
} // namespace

// Rebuilds the checklist strip from the held report, so m_report must have a value; render() sees
// to that before calling. Each failed check adds one line to a list, and an empty list means
// ready. The strip fades in when that answer differs from the one of the run before.
void GstReturnScreen::renderChecklist() {
    const GstReportData& r = *m_report;
    QStringList failed;
    if (!r.hasGstin) failed << QStringLiteral("Shop GSTIN not set in Settings");
    if (!r.hasState) failed << QStringLiteral("State/Place of Supply not configured");
    if (r.invoicesMissingHsn != 0)
        failed << QString::number(r.invoicesMissingHsn) + QStringLiteral(" invoice(s) have missing HSN codes");
    if (r.b2bMissingGstin != 0)
        failed << QString::number(r.b2bMissingGstin) + QStringLiteral(" B2B customer(s) missing GSTIN");
    // Must equal the number of tests above. Each adds at most one line however many invoices it
    // counts, so a missing GSTIN and 3 invoices without HSN codes read "2/4 checks", not fewer.
    constexpr int kChecks = 4;
    const bool ready = failed.isEmpty();
    const QColor colour = ready ? tone::success : tone::warningDeep;
    // Has to be read before the next line overwrites the property. On the first run the property
    // does not exist yet, so isValid() is false and the strip appears without a fade.
    const bool changed = m_checklist->property("ready").isValid() && m_checklist->property("ready").toBool() != ready;
    m_checklist->setProperty("ready", ready);
    m_checklist->setProperty("tone", colour.name());
    theme::setRole(m_checklist, Role::washPanel, colour);
    QLayout* layout = m_checklist->layout();
    // The frame keeps its one layout for life and only the contents are replaced; without this
    // each render would add another set of labels.
    clearLayout(layout);
    // The cast holds because build() gives the checklist a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(layout);
    row->setContentsMargins(12, 6, 12, 6);
    row->addWidget(text(ready ? QStringLiteral("✔") : QStringLiteral("⚠"), colour, 14, true));
    if (ready) {
        row->addWidget(text(QStringLiteral("Filing ready · %1 invoices · %2 B2B · %3 B2CS")
                                .arg(r.totalInvoices)
                                .arg(r.b2bInvoices)
                                .arg(GstFigures::b2csInvoices(r)),
                            colour, 12, true),
                       1);
    } else {
        // The failed checks sit in a widget of their own, so the grid can wrap them while the icon
        // and the count stay at the two ends of the row.
        auto* items = new QWidget;
        auto* flow = new QGridLayout(items);
        flow->setContentsMargins(0, 0, 0, 0);
        // Side by side, two to a line on the narrow layout and four otherwise.
        const int perLine = narrow() ? 2 : 4;
        for (int i = 0; i < failed.size(); ++i)
            flow->addWidget(text(QStringLiteral("⚠ ") + failed[i], colour, 12, true), i / perLine, i % perLine);
        row->addWidget(items, 1);
    }
    auto* count = text(QStringLiteral("%1/%2 checks").arg(kChecks - failed.size()).arg(kChecks), colour, 12, true);
    count->setObjectName(QStringLiteral("checklistCount"));
    row->addWidget(count);
    if (changed) {
        // setGraphicsEffect hands the effect to the widget, which also deletes an effect set
        // earlier.
        auto* effect = new QGraphicsOpacityEffect(m_checklist);
        m_checklist->setGraphicsEffect(effect);
        auto* fade = new QPropertyAnimation(effect, "opacity", m_checklist);
        fade->setDuration(300);
        fade->setStartValue(0.3);
        fade->setEndValue(1.0);
        // Setting no effect deletes the one used for the fade, so the strip is painted directly
        // again.
        connect(fade, &QPropertyAnimation::finished, m_checklist, [this] { m_checklist->setGraphicsEffect(nullptr); });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

// Builds the tab afresh from m_report, which must have a value. The parameter hides the narrow()
// method in here, so the tab follows the width its caller read once for the whole set of tabs.
QWidget* GstReturnScreen::overviewTab(bool narrow) {
    const GstReportData& r = *m_report;
    QWidget* content = nullptr;
    QVBoxLayout* v = GstBlocks::tabColumn(content);

    // These two are used again as the closing "Net" rows of the detail cards, so the cards above
    // and the tables below show the same figures.
    const double out = GstFigures::netOutputTax(r);
    const double itc = GstFigures::netItc(r);
    // With the credit carried in, set off head by head: what cash must pay, else what credit is left.
    const GstPaymentRow settled = r.paymentRows().back();
    // It counts as a credit only when no cash is due and some credit is left. Cash 0 with 1200
    // left is a credit. Cash 300 with 500 left is not, since that credit did not cover the 300,
    // and the screen asks for 300. With both at zero it is not a credit either.
    const bool credit = GstRules::sign2(settled.cash) <= 0 && GstRules::sign2(settled.creditOut) > 0;
    // A credit is held as a negative number from here on: 1200 left gives a net of -1200.
    const double net = credit ? -settled.creditOut : settled.cash;
    QBoxLayout* stats = pair(narrow);
    stats->addWidget(statCard(QStringLiteral("Output Tax (Liability)"), QStringLiteral("↑"), out,
                              QStringLiteral("Tax collected on sales (net of returns)"), tone::danger));
    stats->addWidget(statCard(QStringLiteral("Input Tax Credit (ITC)"), QStringLiteral("↓"), itc,
                              QStringLiteral("Tax paid on purchases (net of returns)"), tone::success));
    // The subtitle goes by the sign of net, so a net of zero is worded as an amount due, in step
    // with the banner, which then says PAYABLE.
    stats->addWidget(statCard(QStringLiteral("Net GST Payable"), QStringLiteral("🏦"), net,
                              GstRules::sign2(net) >= 0 ? QStringLiteral("Amount due to government")
                                                        : QStringLiteral("Credit to carry forward"),
                              tone::accent));
    v->addLayout(stats);

    QBoxLayout* details = pair(narrow);
    // The values after each label are the amount, then bold, red and divider. The return rows are
    // red and carry their minus in the label.
    details->addWidget(detailCard(QStringLiteral("OUTWARD SUPPLIES"), QStringLiteral("Tax collected on sales"),
                                  {{QStringLiteral("Gross Taxable (Sales)"), r.totalTaxableValue, true},
                                   {QStringLiteral("CGST Collected"), r.outputCgst},
                                   {QStringLiteral("SGST Collected"), r.outputSgst},
                                   {QStringLiteral("IGST Collected"), r.outputIgst},
                                   {{}, 0, false, false, true},
                                   {QStringLiteral("(−) Sales Return Taxable"), r.salesReturnTaxable, false, true},
                                   {QStringLiteral("(−) Return Tax CGST"), r.salesReturnCgst, false, true},
                                   {QStringLiteral("(−) Return Tax SGST"), r.salesReturnSgst, false, true},
                                   {QStringLiteral("(−) Return Tax IGST"), r.salesReturnIgst, false, true},
                                   {{}, 0, false, false, true},
                                   {QStringLiteral("Net Output Tax"), out, true}}));
    // The net ITC row is the period's own credit. The three rows after it come from the
    // settlement, which also takes in the credit carried from before, so they need not follow from
    // the rows above them.
    details->addWidget(
        detailCard(QStringLiteral("INWARD SUPPLIES"), QStringLiteral("ITC from purchases"),
                   {{QStringLiteral("Gross Taxable (Purchases)"), r.purchaseTaxableValue, true},
                    {QStringLiteral("CGST Paid"), r.itcCgst},
                    {QStringLiteral("SGST Paid"), r.itcSgst},
                    {QStringLiteral("IGST Paid"), r.itcIgst},
                    {{}, 0, false, false, true},
                    {QStringLiteral("(−) Purchase Return Taxable"), r.purchaseReturnTaxable, false, true},
                    {QStringLiteral("(−) Return ITC CGST"), r.purchaseReturnCgst, false, true},
                    {QStringLiteral("(−) Return ITC SGST"), r.purchaseReturnSgst, false, true},
                    {QStringLiteral("(−) Return ITC IGST"), r.purchaseReturnIgst, false, true},
                    {{}, 0, false, false, true},
                    {QStringLiteral("Net ITC Available"), itc, true},
                    {QStringLiteral("(+) Credit Carried In"), settled.creditIn},
                    {QStringLiteral("Credit Set Off"), settled.setOff},
                    {QStringLiteral("Credit Carried Forward"), settled.creditOut, true}}));
    v->addLayout(details);

    // The banner: a credit to carry forward, or what is to be paid.
    const QColor colour = credit ? tone::success : tone::danger;
    QVBoxLayout* b = nullptr;
    QFrame* banner = GstBlocks::card(b, colour);
    banner->setObjectName(QStringLiteral("netPayableBanner"));
    banner->setProperty("tone", colour.name());
    auto* row = new QHBoxLayout;
    row->addWidget(text(credit ? QStringLiteral("💰") : QStringLiteral("🧾"), colour, 22));
    auto* words = new QVBoxLayout;
    words->addWidget(
        text(credit ? QStringLiteral("TAX CREDIT POSITION") : QStringLiteral("TOTAL GST LIABILITY"), colour, 12, true));
    // The credit sentence already says which way the money goes, so the minus is taken off first:
    // -1200 is formatted as 1200.
    const QString size = plain(std::fabs(net));
    words->addWidget(text(credit ? QStringLiteral("Your ITC exceeds output tax — carry forward ₹") + size +
                                       QStringLiteral(" to next period.")
                                 : QStringLiteral("Pay ₹") + plain(net) +
                                       QStringLiteral(" via Challan PMT-06 on the GST portal before the due date."),
                          tone::ink, 12));
    // The stretch gives the words the spare width and keeps the figure at the right edge.
    row->addLayout(words, 1);
    auto* figure = new QVBoxLayout;
    // The sign is dropped here too; the colour and the tag below tell a credit from a payment.
    auto* big = text(magnitude(net), colour, 22, true);
    big->setAlignment(Qt::AlignRight);
    figure->addWidget(big);
    figure->addWidget(GstBlocks::tag(credit ? QStringLiteral("CARRY FORWARD") : QStringLiteral("PAYABLE"), colour), 0,
                      Qt::AlignRight);
    row->addLayout(figure);
    b->addLayout(row);
    v->addWidget(banner);
    // Takes up spare height, so the cards stay together at the top of a tall window.
    v->addStretch(1);
    return scrollPage(content);
}

// Rebuilds the bar from the selected period kind and the two exporting flags. The buttons are
// thrown away each time, so whether an export is running must live in those flags and not in a
// button. It runs on every full render and again at the start and end of each export.
void GstReturnScreen::renderExportBar() {
    QLayout* layout = m_exportBar->layout();
    clearLayout(layout);
    auto* row = static_cast<QHBoxLayout*>(layout);
    row->setContentsMargins(12, 8, 12, 8);
    // Makes one export button. While its export runs it is disabled, turns grey and has a spinner
    // in place of the icon.
    const auto button = [this](const QString& name, const QString& subtitle, const QString& icon, const QColor& colour,
                               void (GstReturnScreen::*onTap)(), bool busy) {
        auto* b = new QPushButton(m_exportBar);
        // The name is copied because remove() changes the string it is called on: "GSTR-3B" gives
        // the object name "exportGSTR3B".
        b->setObjectName(QStringLiteral("export") + QString(name).remove(QLatin1Char('-')));
        b->setProperty("exportName", name);
        b->setEnabled(!busy);
        const QColor tint = busy ? tone::inkFaint : colour;
        theme::setRole(b, Role::pickedButton, tint);
        auto* h = new QHBoxLayout(b);
        h->setContentsMargins(10, 4, 10, 4);
        if (busy)
            h->addWidget(new BusySpinner(tint, 16, b));
        else
            h->addWidget(text(icon, tint, 16, false, b));
        auto* words = new QVBoxLayout;
        words->addWidget(text(QStringLiteral("Export ") + name, tint, 13, true, b));
        words->addWidget(text(subtitle, tone::inkMuted, 11, false, b));
        h->addLayout(words, 1);
        h->addWidget(text(QStringLiteral("⬇"), tint, 14, false, b));
        // A push button takes its size hint from its own text and icon, not from a layout put
        // inside it, so room for the two lines has to be set by hand.
        b->setMinimumHeight(52);
        // The labels cover the face of the button. Being transparent to the mouse, they let
        // hovering and clicks go to the button itself.
        for (QLabel* l : b->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(b, &QPushButton::clicked, this, onTap);
        return b;
    };
    // GSTR-1 is offered for a single month and with the export permission only. GSTR-3B is there
    // for each kind of period, so it can have the bar to itself.
    if (m_sel.type == GstPeriodType::monthly && m_backend.hasPermission(QStringLiteral("financials_export_gst")))
        row->addWidget(button(QStringLiteral("GSTR-1"), QStringLiteral("Outward supplies Excel"), QStringLiteral("▦"),
                              tone::success, &GstReturnScreen::exportGstr1, m_exportingGstr1),
                       1);
    row->addWidget(button(QStringLiteral("GSTR-3B"), QStringLiteral("Summary return Excel"), QStringLiteral("≣"), tone::accent,
                          &GstReturnScreen::exportGstr3B, m_exportingGstr3B),
                   1);
}

// Raises the flag and redraws the bar, hands the work to runAsync, then lowers the flag and
// redraws when the result arrives. The flag also turns away a second call while the first is
// running.
void GstReturnScreen::exportGstr1() {
    if (m_sel.type != GstPeriodType::monthly || m_exportingGstr1) return;
    m_exportingGstr1 = true;
    renderExportBar();
    // Month, year and the export function are copied before the work starts, so picking another
    // period meanwhile does not change what is exported, and the work does not reach into the
    // screen.
    const int month = m_sel.month.month();
    const int year = m_sel.month.year();
    const auto work = m_backend.exportGstr1;
    runAsync(
        this, [work, month, year] { return work(month, year); },
        [this](AsyncResult<QString> result) {
            m_exportingGstr1 = false;
            // There are three endings: an error is reported, a path is announced with an OPEN
            // action, and an empty path passes without a message.
            if (!result.ok())
                snack(QStringLiteral("Export failed: ") + result.message(), true);
            else if (!result.value->isEmpty()) {
                const QString path = *result.value;
                // Copied with the path, so the OPEN action does not need the screen to run.
                const auto open = m_backend.openFile;
                snack(QStringLiteral("GSTR-1 saved: ") + path, false, QStringLiteral("OPEN"),
                      [open, path] { open(path); });
            }
            renderExportBar();
        });
}

// Follows the same steps as exportGstr1, but works from the figures on screen instead of a month
// number, so it needs a loaded report and takes any kind of period.
void GstReturnScreen::exportGstr3B() {
    if (!m_report || m_exportingGstr3B) return;
    m_exportingGstr3B = true;
    renderExportBar();
    // A copy, because a new load may replace or drop m_report while the export is still running.
    const GstReportData report = *m_report;
    // The two typed values are read at the moment of the tap; an empty or unreadable one is
    // exported as 0.
    const double composition = typedAmount(m_composition);
    const double exempt = typedAmount(m_exempt);
    const auto work = m_backend.exportGstr3B;
    runAsync(
        this, [work, report, composition, exempt] { return work(report, composition, exempt); },
        [this](AsyncResult<QString> result) {
            m_exportingGstr3B = false;
            if (!result.ok())
                snack(QStringLiteral("Export failed: ") + result.message(), true);
            else if (!result.value->isEmpty()) {
                const QString path = *result.value;
                const auto open = m_backend.openFile;
                snack(QStringLiteral("GSTR-3B saved: ") + path, false, QStringLiteral("OPEN"),
                      [open, path] { open(path); });
            }
            renderExportBar();
        });
}
