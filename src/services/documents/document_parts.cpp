/*
 * Builds the node trees that printed bills share and turns print settings into page geometry. The
 * functions keep no state and paint nothing: they return nodes that the layout engine later
 * measures and places. Text sizes follow the theme's base size, except where a line is fixed at 12
 * points.
 */
#include "services/documents/document_parts.h"

#include <cmath>

#include "services/documents/print_settings_service.h"
#include "utils/number_forms.h"
#include "utils/round.h"

namespace DocumentParts {

using namespace doc;

Theme buildTheme(const PrintSettings& settings) { return Theme{settings.baseFontSize()}; }

PageSetup pageSetup(const PrintSettings& settings) {
    const PdfPageFormat format = PrintSettingsService::toPdfPageFormat(settings);
    PageSetup setup;
    setup.size = {format.width, format.height};
    setup.margins = QMarginsF(format.marginLeft, format.marginTop, format.marginRight, format.marginBottom);
    return setup;
}

// The format's own margins are replaced by narrow ones in millimetres. Its height is only a
// starting value, because the flow sets each fitted page's height when that page ends.
PageSetup thermalSetup(const PrintSettings& settings) {
    const PdfPageFormat format = PrintSettingsService::toPdfPageFormat(settings);
    const double mm = PrintSettingsService::kPointsPerMm;
    PageSetup setup;
    setup.size = {format.width, format.height};
    setup.margins = QMarginsF(2 * mm, 4 * mm, 2 * mm, 4 * mm);
    // The roll feeds only as much paper as the bill needs.
    setup.fitHeightToContent = true;
    return setup;
}

QString localDate(const QDateTime& at, const QString& format) { return at.toLocalTime().toString(format); }

NodePtr letterhead(const Theme& theme, const Vendor* shop, bool withGstin) {
    std::vector<NodePtr> lines{
        text(shop ? shop->businessName : QStringLiteral("OFFICIAL STORE"), theme.bold(14)),
        text(shop ? shop->address : QString()),
        text((shop ? shop->state : QString()) + QStringLiteral(" - ") + (shop ? shop->pincode : QString())),
        text(QStringLiteral("Phone: ") + (shop ? shop->phone : QString())),
    };
    if (withGstin && shop && !shop->gstNumber.isEmpty())
        lines.push_back(text(QStringLiteral("GSTIN: ") + shop->gstNumber, Theme::fixed(Theme::kDefaultSize, true)));
    return column(std::move(lines));
}

// The gap takes the width both texts leave, which pushes the value to the right edge. The label is
// measured first, so a long label leaves the value less room.
NodePtr labelRow(const QString& label, const TextStyle& labelStyle, const QString& value, const TextStyle& valueStyle) {
    return row({text(label, labelStyle), flexGap(), text(value, valueStyle, Align::Right)});
}

NodePtr buildSummaryRow(const Theme& theme, const QString& label, double amount) {
    return box(labelRow(label, theme.plain(0, Colors::kDarkGrey), NumberForms::twoDecimals(amount), theme.plain()), {},
               {}, QMarginsF(0, 2, 0, 2));
}

NodePtr buildFooter(const Theme& theme) {
    return column({
        rule(1, Colors::kLightGrey),
        text(QStringLiteral("Thank you for your business!"), {Theme::kDefaultSize, false, true}, Align::Center),
        gap(5),
        text(QStringLiteral("This is a computer generated invoice."), theme.plain(-2, Colors::kMidGrey), Align::Center),
    });
}

// A difference under half a paisa gives exactly 0, a negative zero included. A total of 100 over
// parts of 99.80 gives 0.20; 50 over 50.30 gives -0.30.
double roundOff(double total, double parts) {
    const double difference = round2(total - parts);
    return std::fabs(difference) < 0.005 ? 0.0 : difference;
}

// Negative digits bring their own minus, and 0 stays without a sign.
QString signedAmount(double value) {
    const QString digits = NumberForms::twoDecimals(value);
    return value > 0 ? QStringLiteral("+") + digits : digits;
}

} // namespace DocumentParts
