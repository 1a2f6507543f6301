/*
 * Builds a one-page test print that reports the active print settings, and sends it to the print
 * service. The entry point lays the page out with the same settings it then prints with, so the
 * sheet describes the job that produced it. Thermal printers get a centred receipt on a page as
 * high as its content, and the other printer types get a page with a banner and a settings table.
 * Both layouts take their printer and paper wording from the same two label functions.
 */
#include "services/documents/engine/test_print.h"

#include <QDebug>

#include "services/documents/engine/layout.h"
#include "services/documents/print_settings_service.h"
#include "utils/number_forms.h"

namespace TestPrint {

namespace {

const QColor kBlue(0x0D, 0x47, 0xA1);
// Nearly white, so it is legible only on a dark fill such as the kBlue banner behind the time
// stamp.
const QColor kGreyText(0xEE, 0xEE, 0xEE);
const QColor kBorder(0xE0, 0xE0, 0xE0);
const QColor kGreen(0x38, 0x8E, 0x3C);
const QColor kDarkGreen(0x2E, 0x7D, 0x32);
const QColor kPaleGreen(0xE8, 0xF5, 0xE9);

// Any width other than Mm58 counts as 80 mm. The answer matters only when the printer type is
// Thermal.
bool narrow(const PrintSettings& s) { return s.thermalPaperWidth == ThermalPaperWidth::Mm58; }
QString yesNo(bool value) { return value ? QStringLiteral("Yes") : QStringLiteral("No"); }

// The order is top, right, bottom, left, to match the "Margins (T/R/B/L)" row label; QMarginsF
// takes its values in another order.
QString margins(const PrintSettings& s) {
    using NumberForms::shortestDecimal;
    return shortestDecimal(s.marginTop) + u'/' + shortestDecimal(s.marginRight) + u'/' +
           shortestDecimal(s.marginBottom) + u'/' + shortestDecimal(s.marginLeft) + QStringLiteral(" mm");
}

doc::NodePtr pageContent(const PrintSettings& s, const QString& stamp) {
    using namespace doc;
    // This local hides the function of the same name, hence the qualified doc::table call further
    // down.
    Table table;
    // No fixed widths: both columns are flexible, weighted 1.5 to 2 in favour of the values.
    table.columns = {{0, 1.5, Align::Left}, {0, 2, Align::Left}};
    table.header = {QStringLiteral("Setting"), QStringLiteral("Value")};
    table.headerStyle = {10, true, false, Qt::white};
    table.headerFill = kBlue;
    table.headerCentred = true;
    table.bodyStyle = {9};
    table.borderWidth = 1;
    table.borderColor = kBorder;
    table.cellPadding = 5;
    // Each row needs two cells, in the order of the columns above.
    table.rows = {
        {QStringLiteral("Printer Type"), printerLabel(s)},
        {QStringLiteral("Paper Size"), paperLabel(s)},
        {QStringLiteral("Orientation"),
         s.orientation == PageOrientation::Landscape ? QStringLiteral("Landscape") : QStringLiteral("Portrait")},
        {QStringLiteral("Margins (T/R/B/L)"), margins(s)},
        {QStringLiteral("Print Quality"), printEnumName(s.quality)},
        {QStringLiteral("Color Mode"), printEnumName(s.colorMode)},
        {QStringLiteral("Font Size"), printEnumName(s.fontSize)},
        {QStringLiteral("Copies"), QString::number(s.copies)},
        {QStringLiteral("Show Logo"), yesNo(s.showLogo)},
        {QStringLiteral("Show QR/UPI"), yesNo(s.showQrCode)},
        {QStringLiteral("Show Tax Breakdown"), yesNo(s.showTaxBreakdown)},
    };
    // The flexible gap takes the banner's spare width and so pushes the stamp to the right edge.
    // Sides runs top, right, bottom, left, so only the left edge of the closing box gets the
    // 3-point green bar.
    return column({
        box(row({text(QStringLiteral("TEST PRINT — Quarno"), {18, true, false, Qt::white}), flexGap(),
                 text(stamp, {9, false, false, kGreyText})}),
            kBlue, {}, QMarginsF(16, 16, 16, 16)),
        gap(20),
        text(QStringLiteral("Configuration Summary"), {14, true, false, kBlue}),
        gap(12),
        doc::table(std::move(table)),
        gap(24),
        box(text(QStringLiteral("✓  If you can read this clearly, your printer is configured correctly."),
                 {11, true, false, kDarkGreen}),
            kPaleGreen, Sides{{}, {}, {}, {3, kGreen}}, QMarginsF(12, 12, 12, 12)),
    });
}

doc::NodePtr receiptContent(const PrintSettings& s, const QString& stamp) {
    using namespace doc;
    // 32 or 48 box-drawing dashes. The "chars/line" text below repeats these two numbers, so
    // change them together.
    const QString ruleLine(narrow(s) ? 32 : 48, QChar(0x2500));
    const auto line = [](const QString& t, TextStyle style = {8}) { return text(t, style, Align::Center); };
    const auto ruler = [&] { return line(ruleLine, {7}); };
    // The amounts are fixed sample text, not computed: 100 + 250 = 350, so a changed item needs a
    // new total.
    return column({
        line(QStringLiteral("TEST PRINT"), {14, true}),
        ruler(),
        gap(4),
        line(QStringLiteral("Printer: ") + printerLabel(s)),
        line(QStringLiteral("Paper: ") + paperLabel(s)),
        line(QStringLiteral("Width: %1mm · %2 chars/line").arg(narrow(s) ? 58 : 80).arg(narrow(s) ? 32 : 48)),
        line(QStringLiteral("Date: ") + stamp),
        gap(4),
        ruler(),
        line(QStringLiteral("Item 1 ......... ₹100.00")),
        line(QStringLiteral("Item 2 ......... ₹250.00")),
        ruler(),
        line(QStringLiteral("TOTAL:  ₹350.00"), {10, true}),
        ruler(),
        gap(4),
        line(QStringLiteral("✓ Printer configured correctly"), {8, false, false, kGreen}),
        gap(8),
    });
}

} // namespace

// Laser leaves the switch for the final return, which also catches a value outside the enum. Dot
// matrix reads "80 col" for anything but Col132.
QString printerLabel(const PrintSettings& s) {
    switch (s.printerType) {
    case PrinterType::Thermal: return QStringLiteral("Thermal Receipt (%1mm)").arg(narrow(s) ? 58 : 80);
    case PrinterType::DotMatrix:
        return QStringLiteral("Dot Matrix (%1 col)").arg(s.dotMatrixColumns == DotMatrixColumns::Col132 ? 132 : 80);
    case PrinterType::Inkjet: return QStringLiteral("Inkjet Printer");
    case PrinterType::Laser: break;
    }
    return QStringLiteral("Laser Printer");
}

// Thermal is tested first because a roll ignores the sheet size: with Mm58 and A4 both set, the
// label is "58mm Thermal Roll". A4 doubles as the fallback.
QString paperLabel(const PrintSettings& s) {
    if (s.printerType == PrinterType::Thermal) return QStringLiteral("%1mm Thermal Roll").arg(narrow(s) ? 58 : 80);
    switch (s.paperSize) {
    case PaperSize::A5: return QStringLiteral("A5 (148 × 210 mm)");
    case PaperSize::Letter: return QStringLiteral("Letter (8.5 × 11 in)");
    case PaperSize::Legal: return QStringLiteral("Legal (8.5 × 14 in)");
    case PaperSize::A4: break;
    }
    return QStringLiteral("A4 (210 × 297 mm)");
}

doc::LaidOutDocument build(const PrintSettings& s, const QDateTime& now) {
    const PdfPageFormat format = PrintSettingsService::toPdfPageFormat(s);
    const QString stamp = now.toString(QStringLiteral("dd MMM yyyy, HH:mm"));
    doc::DocumentBuilder builder;
    doc::PageSetup setup;
    // For a roll only the width holds, as fitHeightToContent below replaces the height.
    setup.size = {format.width, format.height};
    if (s.printerType == PrinterType::Thermal) {
        const double mm = PrintSettingsService::kPointsPerMm;
        // Fixed roll margins, 2 mm at the sides and 4 mm at top and bottom, converted to points;
        // the margins in the format are not used here.
        setup.margins = QMarginsF(2 * mm, 4 * mm, 2 * mm, 4 * mm);
        // The roll feeds only as much paper as the test needs.
        setup.fitHeightToContent = true;
        builder.addPage(setup, receiptContent(s, stamp));
    } else {
        // QMarginsF takes left, top, right, bottom.
        setup.margins = QMarginsF(format.marginLeft, format.marginTop, format.marginRight, format.marginBottom);
        builder.addPage(setup, pageContent(s, stamp));
    }
    // kJobName is read as Latin-1, so a character outside that set would come out garbled in the
    // title and in the job name.
    return builder.finish(QString::fromLatin1(kJobName));
}

void run(PrintSettingsService& service, const PrintSettings& settings, const QDateTime& now) {
    const doc::LaidOutDocument document = build(settings, now);
    service.printPdfWith(QString::fromLatin1(kJobName), document, settings);
    qDebug("PrintSettingsService: test print dispatched");
}

} // namespace TestPrint
