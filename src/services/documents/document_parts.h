#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <optional>

#include "models/print_settings.h"
#include "models/vendor.h"
#include "services/documents/engine/layout.h"

// The pieces every bill-type document is made of: its theme (sizes relative to the settings' base
// size, the colours), the letterhead, the summary rows and the closing lines.
namespace DocumentParts {

namespace Colors {
inline const QColor kBlue{0x0D, 0x47, 0xA1};
inline const QColor kRed{0xD3, 0x2F, 0x2F};
inline const QColor kDarkGrey{0x61, 0x61, 0x61};
inline const QColor kMidGrey{0x75, 0x75, 0x75};
inline const QColor kGrey{0x9E, 0x9E, 0x9E};
inline const QColor kLightGrey{0xE0, 0xE0, 0xE0};
inline const QColor kPaleGrey{0xF5, 0xF5, 0xF5};
inline const QColor kDeepOrange{0xBF, 0x36, 0x0C};
inline const QColor kBlueGreyDark{0x26, 0x32, 0x38};
inline const QColor kReasonGrey{0x42, 0x42, 0x42};
} // namespace Colors

// Text styles of a document at its base size (8, 10 or 12 pt). A text whose size the layout does
// not name prints at 12 pt, whatever the base.
struct Theme {
    double base = 10;

    static constexpr double kDefaultSize = 12;

    TextStyle plain(double delta = 0, QColor color = Qt::black) const { return {base + delta, false, false, color}; }
    TextStyle bold(double delta = 0, QColor color = Qt::black) const { return {base + delta, true, false, color}; }
    static TextStyle fixed(double size, bool bold = false, QColor color = Qt::black) {
        return {size, bold, false, color};
    }
};

// The theme of these settings. The faces are the installed ones (DocumentFonts), never downloaded.
Theme buildTheme(const PrintSettings& settings);

// A page format of the settings as the engine's page setup, with the format's own margins.
doc::PageSetup pageSetup(const PrintSettings& settings);
// The roll's page: its width, 2 mm side and 4 mm top and bottom margins, as high as its content.
doc::PageSetup thermalSetup(const PrintSettings& settings);

// "dd/MM/yyyy" and friends, always of the local time.
QString localDate(const QDateTime& at, const QString& format);

// The shop's name (untrimmed, or "OFFICIAL STORE" without a profile), address, "state - pincode" and
// phone, left-aligned; `withGstin` adds the GSTIN line when the shop has one.
doc::NodePtr letterhead(const Theme& theme, const Vendor* shop, bool withGstin);

// A label at the left in dark grey and an amount (two decimals) at the right, both at the base size.
doc::NodePtr buildSummaryRow(const Theme& theme, const QString& label, double amount);
// A label and a text at the left and right edges.
doc::NodePtr labelRow(const QString& label, const TextStyle& labelStyle, const QString& value,
                      const TextStyle& valueStyle);

// The closing lines: a rule, "Thank you for your business!", "This is a computer generated invoice.".
doc::NodePtr buildFooter(const Theme& theme);

// The signed difference between a total and the amounts printed above it, to the paisa; 0 when none.
double roundOff(double total, double parts);
// "+0.20" / "-0.30".
QString signedAmount(double value);

} // namespace DocumentParts
