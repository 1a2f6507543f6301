/*
 * Fixes the stored JSON form of the print settings and how strictly it is read back. Reading
 * starts from the defaults: absent keys keep them and unknown keys are ignored, but a value of the
 * wrong kind throws instead of falling back. Enums are stored as their numbers, so renumbering one
 * would change the meaning of settings already saved.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "models/print_settings.h"

namespace {
PrintSettings fromText(const char* text) { return PrintSettings::fromJsonText(QByteArray(text)); }
} // namespace

TEST(PrintSettings, DefaultsWriteTwentyTwoKeysInOrder) {
    const QByteArray json = PrintSettings{}.toJson().toJson();
    // The bytes are compared whole, which also fixes the key order, the decimal point on whole
    // margins and the explicit null when no printer is chosen.
    EXPECT_EQ(json, QByteArray("{\"printerType\":3,\"thermalPaperWidth\":1,\"dotMatrixColumns\":0,\"paperSize\":0,"
                               "\"orientation\":0,\"marginTop\":15.0,\"marginRight\":15.0,\"marginBottom\":15.0,"
                               "\"marginLeft\":15.0,\"quality\":1,\"colorMode\":0,\"fontSize\":1,\"showLogo\":true,"
                               "\"showSignatureLine\":true,\"showQrCode\":true,\"showTaxBreakdown\":true,"
                               "\"showBankDetails\":false,\"autoCut\":true,\"openCashDrawer\":false,\"copies\":1,"
                               "\"selectedPrinterUrl\":null,\"selectedPrinterName\":null}"));
    EXPECT_EQ(PrintSettings::fromJsonText(json), PrintSettings{});
}

TEST(PrintSettings, ReadsMissingKeysAsDefaultsAndAnyNumberAsAMargin) {
    PrintSettings thermal;
    thermal.printerType = PrinterType::Thermal;
    // Thermal is stored as 0 while the default type is 3, so a reader that took zero for a missing
    // value would fail here.
    EXPECT_EQ(fromText("{\"printerType\":0}"), thermal);

    // A whole number is accepted as a margin and written back as 12.0. Null counts as missing, so
    // the left margin stays at 15.
    const PrintSettings margins = fromText("{\"marginTop\":12,\"marginLeft\":null,\"unknown\":\"x\"}");
    EXPECT_DOUBLE_EQ(margins.marginTop, 12.0);
    EXPECT_DOUBLE_EQ(margins.marginLeft, 15.0);
    EXPECT_TRUE(margins.toJson().toJson().contains("\"marginTop\":12.0"));
}

TEST(PrintSettings, RoundTripsEveryFieldAndThePrinter) {
    // The margins, switches and copies all differ from their defaults, so one that is not written
    // or not read falls back and breaks the equality. The zero margin must survive as a real
    // value, and the long dash checks text outside ASCII.
    PrintSettings s;
    s.printerType = PrinterType::DotMatrix;
    s.thermalPaperWidth = ThermalPaperWidth::Mm58;
    s.dotMatrixColumns = DotMatrixColumns::Col132;
    s.paperSize = PaperSize::Legal;
    s.orientation = PageOrientation::Landscape;
    s.marginTop = 12.5;
    s.marginRight = 10;
    s.marginBottom = 0;
    s.marginLeft = 8;
    s.quality = PrintQuality::High;
    s.colorMode = ColorMode::Monochrome;
    s.fontSize = PrintFontSize::Large;
    s.showLogo = false;
    s.showSignatureLine = false;
    s.showQrCode = false;
    s.showTaxBreakdown = false;
    s.showBankDetails = true;
    s.autoCut = false;
    s.openCashDrawer = true;
    s.copies = 3;
    s.selectedPrinterUrl = QStringLiteral("Office_Laser");
    s.selectedPrinterName = QStringLiteral("Office Laser — back room");
    EXPECT_EQ(PrintSettings::fromJsonText(s.toJson().toJson()), s);
}

TEST(PrintSettings, RefusesValuesOfTheWrongKind) {
    // These cover a top level that is no object, text that is no JSON, a fraction for a count,
    // enum numbers outside the range at both ends, and quoted values, which are not converted.
    const std::vector<const char*> damaged{
        "[1]",
        "not json",
        "{\"copies\":2.5}",
        "{\"paperSize\":4}",
        "{\"printerType\":-1}",
        "{\"showLogo\":\"yes\"}",
        "{\"marginTop\":\"15\"}",
        "{\"orientation\":\"0\"}",
        "{\"selectedPrinterUrl\":5}",
    };
    for (const char* text : damaged) EXPECT_THROW(fromText(text), PrintSettingsFormatException) << text;
}

TEST(PrintSettings, CopyWithKeepsOrClearsThePrinterPair) {
    PrintSettings selected;
    selected.selectedPrinterUrl = QStringLiteral("ipp://counter");
    selected.selectedPrinterName = QStringLiteral("Counter");

    const PrintSettings moreCopies = selected.copyWith({.copies = 2});
    EXPECT_EQ(moreCopies.copies, 2);
    EXPECT_EQ(moreCopies.selectedPrinterUrl, selected.selectedPrinterUrl);
    EXPECT_EQ(moreCopies.selectedPrinterName, selected.selectedPrinterName);

    // Each change is an optional around an optional: the outer one says whether to change the
    // field, the inner one is the new value. An empty inner optional therefore clears the printer,
    // while assigning std::nullopt would empty the outer one and keep it.
    PrintSettings::Changes clear;
    clear.selectedPrinterUrl = std::optional<QString>();
    clear.selectedPrinterName = std::optional<QString>();
    const PrintSettings dialog = selected.copyWith(clear);
    EXPECT_FALSE(dialog.selectedPrinterUrl);
    EXPECT_FALSE(dialog.selectedPrinterName);
    EXPECT_EQ(dialog.copies, 1);
}
