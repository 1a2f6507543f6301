/*
 * Lays out one stored pay slip as cards and saves it as a PDF. The constructor works out a
 * PaySlipStatement from the slip once and hands its lines and totals to the card builders, while
 * the header reads the slip itself. The builders format and place figures but add nothing up, so
 * the sums are those of the statement. Nothing is refreshed after construction. exportPdf() starts
 * again from a copy of the slip, builds the document in the asynchronous work and shares it when
 * that ends.
 */
#include "screens/staff/pay_slip_screen.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "providers/app_context.h"
#include "screens/staff/staff_texts.h"
#include "services/documents/export_letterhead.h"
#include "services/documents/pay_slip_document.h"
#include "services/session/vendor_service.h"
#include "services/staff/pay_slip_statement.h"
#include "utils/app_exception.h"
#include "utils/clock.h"
#include "utils/error_text.h"
#include "utils/file_services.h"
#include "utils/number_forms.h"
#include "utils/round.h"
#include "widgets/app_theme.h"
#include "widgets/page_bar.h"
#include "widgets/run_async.h"
#include "widgets/scroll_page.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

using staff_texts::label;

namespace {

// Turns the statement's lines into pairs of label and finished text, in the same order, so the
// card builders deal only with strings.
std::vector<PaySlipScreen::Line> shown(const std::vector<PaySlipStatement::Line>& lines) {
    std::vector<PaySlipScreen::Line> out;
    for (const PaySlipStatement::Line& l : lines) out.emplace_back(l.label, PaySlipScreen::amount(l.amount));
    return out;
}

QFrame* card(QWidget* parent, const char* name) {
    auto* f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    theme::setRole(f, Role::card);
    return f;
}

} // namespace

// Rounds before making the Money, so that every amount passes through the same formatting below:
// 1294.226 becomes 1294.23 and shows as "1,294.23".
QString PaySlipScreen::amount(double value) { return amount(Money::of(round2(value))); }

// Takes the screen's usual money form and removes the rupee sign (U+20B9), leaving grouping and
// minus sign as they are. The net pay and the month's cost skip this step and keep the sign.
QString PaySlipScreen::amount(Money value) { return NumberForms::screenMoney(value).remove(QChar(0x20B9)); }

PaySlipScreen::PaySlipScreen(AppContext& context, PaySlip slip, QWidget* parent)
    : QWidget(parent), m_context(context), m_slip(std::move(slip)) {
    setObjectName(QStringLiteral("PaySlipScreen"));
    // Must read m_slip, because the parameter was moved from in the initialiser list.
    const PaySlipStatement statement = PaySlipStatement::of(m_slip);
    auto* outer = new QVBoxLayout(this);
    QHBoxLayout* bar = pageBar(this, pageTitle(QStringLiteral("Pay Slip — ") + m_slip.payMonth, this));
    m_pdf = new QPushButton(QStringLiteral("PDF"), this);
    m_pdf->setObjectName(QStringLiteral("pdf"));
    m_pdf->setToolTip(QStringLiteral("Save the pay slip as a PDF"));
    connect(m_pdf, &QPushButton::clicked, this, &PaySlipScreen::exportPdf);
    bar->addWidget(m_pdf);
    outer->addLayout(bar);

    QScrollArea* scroll = scrollPage(nullptr, this);
    QWidget* content = scroll->widget();
    auto* column = new QVBoxLayout(content);
    // The builders create their cards as children of the screen; adding them to this layout moves
    // them under the scrolled content.
    column->addWidget(buildHeader());
    // Equal stretch gives the earnings and deductions the same width side by side.
    auto* pair = new QHBoxLayout;
    pair->addWidget(buildCard(QStringLiteral("earnings"), QStringLiteral("Earnings"), tone::success,
                              shown(statement.earnings), statement.gross),
                    1);
    pair->addWidget(buildCard(QStringLiteral("deductions"), QStringLiteral("Deductions"), tone::danger,
                              shown(statement.deductions), statement.totalDeductions),
                    1);
    column->addLayout(pair);
    column->addWidget(buildNet(statement.netPay));
    // Without the employer block buildEmployer() is never called and m_employer stays null, which
    // is what hasEmployerCard() reports.
    if (statement.hasEmployerBlock)
        column->addWidget(buildEmployer(shown(statement.employer), statement.employerTotal, statement.gross,
                                        statement.costToCompany));
    // Which tables worked the slip out, and what they could not.
    QLabel* notes = label(statement.notes.join(u'\n'), content, "slipNotes");
    notes->setWordWrap(true);
    notes->setProperty("role", "caption");
    column->addWidget(notes);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
}

QWidget* PaySlipScreen::buildHeader() {
    QFrame* header = card(this, "headerCard");
    auto* column = new QVBoxLayout(header);
    auto* top = new QHBoxLayout;
    auto* who = new QVBoxLayout;
    auto* name = label(m_slip.staffName, header, "headerLine");
    theme::setRole(name, Role::sectionTitle);
    who->addWidget(name);
    who->addWidget(label(m_slip.employeeCode, header, "headerLine"));
    who->addWidget(label(m_slip.designation, header, "headerLine"));
    // The department is optional, and its line is left out rather than shown blank.
    if (m_slip.department) who->addWidget(label(*m_slip.department, header, "headerLine"));
    top->addLayout(who, 1);
    // Compared in the stored lower-case form, before the capitals made for the badge. Any status
    // other than "paid" gets the warning tone.
    const bool paid = m_slip.paymentStatus == QLatin1String("paid");
    top->addWidget(
        staff_texts::badge(m_slip.paymentStatus.toUpper(), paid ? tone::success : tone::warning, header, "status"), 0,
        Qt::AlignTop);
    column->addLayout(top);
    auto* rule = new QFrame(header);
    rule->setFrameShape(QFrame::HLine);
    column->addWidget(rule);
    auto* figures = new QHBoxLayout;
    // Present and LOP days keep one decimal so that half days show: 21.5 reads "21.5" and 22 reads
    // "22.0".
    const std::pair<QString, QString> values[] = {
        {QStringLiteral("Pay Month"), m_slip.payMonth},
        {QStringLiteral("Working Days"), QString::number(m_slip.workingDays)},
        {QStringLiteral("Present Days"), QString::number(m_slip.presentDays, 'f', 1)},
        {QStringLiteral("LOP Days"), QString::number(m_slip.lopDays, 'f', 1)},
    };
    for (const auto& [caption, value] : values) {
        auto* cell = new QVBoxLayout;
        QLabel* v = label(value, header);
        // The object name is made from the visible caption, as in "figure:LOP Days", so rewording
        // a caption also changes the name its figure is found by.
        v->setObjectName(QStringLiteral("figure:") + caption);
        theme::setRole(v, Role::strong);
        cell->addWidget(v, 0, Qt::AlignHCenter);
        QLabel* c = label(caption, header);
        theme::setRole(c, Role::caption);
        cell->addWidget(c, 0, Qt::AlignHCenter);
        figures->addLayout(cell, 1);
    }
    column->addLayout(figures);
    return header;
}

// Builds the earnings and the deductions card alike. The total is passed in and not summed from
// the rows, which are already text. With no rows the card still shows its band and its total.
QWidget* PaySlipScreen::buildCard(const QString& key, const QString& title, const QColor& colour,
                                  const std::vector<Line>& rows, Money total) {
    QFrame* box = card(this, "amountCard");
    // Both cards share the object name "amountCard"; this property and the key in the total's name
    // tell them apart.
    box->setProperty("card", key);
    auto* column = new QVBoxLayout(box);
    // No margins, so that the coloured band and foot reach the card's edges. The rows bring their
    // own 8 pixels at the sides, in line with the band's padding.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QLabel* band = label(title, box);
    // The card's band and foot are a light wash of its tone, which no tone of the theme holds.
    band->setStyleSheet(QStringLiteral("background: %1; color: %2; font-weight: 800; padding: 8px;")
                            .arg(colour.lighter(185).name(), colour.name()));
    column->addWidget(band);
    for (const Line& line : rows) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(8, 4, 8, 4);
        row->addWidget(label(line.first, box, "lineLabel"), 1);
        row->addWidget(label(line.second, box, "lineAmount"));
        column->addLayout(row);
    }
    // Takes up the spare height above the foot, so that the totals of the two neighbouring cards
    // stay level when one has fewer rows.
    column->addStretch(1);
    auto* footer = new QFrame(box);
    // The foot in the band's light wash, which no tone holds either.
    footer->setStyleSheet(QStringLiteral("background: %1;").arg(colour.lighter(185).name()));
    auto* foot = new QHBoxLayout(footer);
    QLabel* caption = label(QStringLiteral("Total"), footer);
    theme::setRole(caption, Role::strong);
    foot->addWidget(caption, 1);
    QLabel* sum = label(amount(total), footer);
    sum->setObjectName(QStringLiteral("total:") + key);
    theme::setRole(sum, Role::strong, colour);
    foot->addWidget(sum);
    column->addWidget(footer);
    return box;
}

// Shows the net pay as the statement gives it; the words about gross and deductions only explain
// the figure, and no subtraction is done here.
QWidget* PaySlipScreen::buildNet(Money net) {
    QFrame* box = card(this, "netCard");
    auto* row = new QHBoxLayout(box);
    row->addWidget(label(QStringLiteral("👛"), box));
    auto* words = new QVBoxLayout;
    QLabel* head = label(QStringLiteral("Net Pay"), box);
    theme::setRole(head, Role::strong);
    words->addWidget(head);
    words->addWidget(label(QStringLiteral("(Gross - Deductions)"), box));
    row->addLayout(words, 1);
    QLabel* shownNet = label(NumberForms::screenMoney(net), box, "total:net");
    theme::setRole(shownNet, Role::headline, tone::indigo);
    row->addWidget(shownNet);
    return box;
}

// The contributions come first, one row each, followed by three closing rows: their total, the
// gross and the month's cost. All these sums are handed in by the constructor.
QWidget* PaySlipScreen::buildEmployer(const std::vector<Line>& rows, Money total, Money gross, Money ctc) {
    QFrame* box = card(this, "employerCard");
    box->setProperty("card", QStringLiteral("employer"));
    auto* column = new QVBoxLayout(box);
    QLabel* head = label(QStringLiteral("Employer Contributions (CTC)"), box);
    theme::setRole(head, Role::strong);
    column->addWidget(head);
    auto* rule = new QFrame(box);
    rule->setFrameShape(QFrame::HLine);
    column->addWidget(rule);
    for (const Line& line : rows) {
        auto* row = new QHBoxLayout;
        row->addWidget(label(line.first, box, "lineLabel"), 1);
        row->addWidget(label(line.second, box, "lineAmount"));
        column->addLayout(row);
    }
    // The contributions' total, then the month's cost as the gross plus that total.
    const auto closingRow = [&](const QString& caption, const QString& value, const char* name, bool shaded) {
        auto* frame = new QFrame(box);
        if (shaded) theme::setRole(frame, Role::skeleton);
        auto* row = new QHBoxLayout(frame);
        QLabel* c = label(caption, frame);
        theme::setRole(c, Role::strong);
        row->addWidget(c, 1);
        QLabel* v = label(value, frame, name);
        theme::setRole(v, Role::strong);
        row->addWidget(v);
        column->addWidget(frame);
    };
    closingRow(QStringLiteral("Total Employer Contributions"), amount(total), "total:employer", false);
    closingRow(QStringLiteral("Gross Earnings"), amount(gross), "total:gross", false);
    closingRow(QStringLiteral("Total CTC This Month"), NumberForms::screenMoney(ctc), "total:ctc", true);
    // Setting this pointer is what makes hasEmployerCard() true.
    m_employer = box;
    return box;
}

// Runs in two steps: the work makes the PDF's bytes, and the second function hands them to the
// file services. The button stays disabled in between, so a second click cannot start another
// export.
void PaySlipScreen::exportPdf() {
    AppContext* context = &m_context;
    // A copy for both steps, so that the document and its file name come from the same slip and
    // the work does not reach into the widget.
    const PaySlip slip = m_slip;
    m_pdf->setEnabled(false);
    runAsync(
        this,
        [context, slip] {
            std::optional<Vendor> shop;
            // A failed shop lookup is swallowed here on its own, so it only costs the letterhead's
            // details; a failure in building the document is not caught and ends the export.
            try {
                shop = context->vendors().getCurrentVendor();
            } catch (...) {
                shop.reset(); // a slip prints without the shop's details rather than not at all
            }
            const QByteArray bytes =
                PaySlipDocument::build(slip, ExportLetterhead::from(shop), context->clock().now()).toPdf();
            // Empty bytes are turned into an error, so that an empty file is never shared as if
            // the export had worked.
            if (bytes.isEmpty()) throw AppException(QStringLiteral("The PDF came out empty"));
            return bytes;
        },
        [this, context, slip](AsyncResult<QByteArray> result) {
            // Comes before anything that can throw, so the button is usable again after a failure
            // too.
            m_pdf->setEnabled(true);
            try {
                // A failed result is thrown again on purpose: errors from the work, missing file
                // services and a failure while sharing all reach the one catch below and show in
                // the same form.
                if (!result.ok()) throw AppException(result.message());
                FileServices* files = context->fileServices();
                if (!files) throw AppException(QStringLiteral("No file services are available on this terminal"));
                files->sharePdf(*result.value, PaySlipDocument::fileName(slip));
            } catch (...) {
                SnackBar::showError(this, QStringLiteral("PDF export failed: ") + errorText(std::current_exception()));
            }
            // Emitted after success and failure alike, since the catch above lets the function go
            // on to here.
            Q_EMIT pdfEnded();
        });
}
