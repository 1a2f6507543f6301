/*
 * Covers how print settings are loaded, cached, saved, turned into a page format and used to send
 * a job. The fixture joins a service to preferences in a temporary folder and to a recording
 * printer, so tests can plant raw text in the store and inspect the jobs that come out. Where the
 * cache would hide a change, a second service is built over the same preferences.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "services/documents/print_settings_service.h"
#include "support/recording_printing_service.h"
#include "utils/app_exception.h"
#include "utils/preferences.h"

namespace {

class PrintSettingsServiceTest : public ::testing::Test {
protected:
    // The order of these members matters: preferences opens the folder's path and the service uses
    // both preferences and the printer, so each must be built before the next and outlive it.
    QTemporaryDir folder;
    Preferences preferences{folder.path()};
    RecordingPrintingService printing;
    PrintSettingsService service{preferences, [this] { return &printing; }};

    // Writes raw text past the service, which is how a damaged or outside change is imitated.
    void store(const char* text) { preferences.setString(PrintSettingsService::kStoreKey, QString::fromUtf8(text)); }
};

} // namespace

TEST_F(PrintSettingsServiceTest, EmptyStoreGivesDefaultsAndIsReadOnce) {
    EXPECT_EQ(service.load(), PrintSettings{});
    // Once read, the record comes from the cache: a change behind the service's back is not seen.
    store("{\"printerType\":0}");
    EXPECT_EQ(service.load().printerType, PrinterType::Laser);

    // A new service has an empty cache and so sees the stored text. Loading needs no printer,
    // hence the empty provider.
    PrintSettingsService fresh(preferences, {});
    EXPECT_EQ(fresh.load().printerType, PrinterType::Thermal);
}

TEST_F(PrintSettingsServiceTest, DamagedStoreFailsEveryLoadUntilASave) {
    // Four kinds of damage: an array in place of an object, a fraction for a whole number, a
    // number that is no accepted paper size, and a string for a yes/no value.
    for (const char* text : {"[1]", "{\"copies\":2.5}", "{\"paperSize\":4}", "{\"showLogo\":\"yes\"}"}) {
        // One service per text, because the save at the end of a round fills the cache and would
        // hide the next damage.
        PrintSettingsService damaged(preferences, {});
        store(text);
        EXPECT_THROW(damaged.load(), PrintSettingsFormatException) << text;
        // Nothing was cached: the store is read again and fails again.
        EXPECT_THROW(damaged.load(), PrintSettingsFormatException) << text;

        PrintSettings saved;
        saved.copies = 4;
        // Saving must work although no load has succeeded, since it is the way out of a damaged
        // store.
        damaged.save(saved);
        EXPECT_EQ(damaged.load(), saved);
        // The check before this one may be answered from the cache; a new service has to read the
        // store.
        EXPECT_EQ(PrintSettingsService(preferences, {}).load(), saved) << "the store itself was mended";
    }
}

TEST_F(PrintSettingsServiceTest, SaveWritesTheOrderedText) {
    PrintSettings s;
    s.marginTop = 12;
    service.save(s);
    const QString text = *preferences.getString(PrintSettingsService::kStoreKey);
    // The text is compared by its start and end, so the order of the keys is part of the format.
    // The default laser printer is stored as 3.
    EXPECT_TRUE(text.startsWith("{\"printerType\":3,\"thermalPaperWidth\":1,")) << text.toStdString();
    // A whole margin is still written with a decimal, 12.0 and not 12.
    EXPECT_TRUE(text.contains("\"marginTop\":12.0,")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("\"selectedPrinterUrl\":null,\"selectedPrinterName\":null}")) << text.toStdString();
}

TEST(PrintSettingsFormat, PageSizesAndMarginsByPrinter) {
    struct Case {
        const char* label;
        PrintSettings settings;
        double width, height, top, right, bottom, left;
    };
    const double mm = PrintSettingsService::kPointsPerMm;
    PrintSettings margins;
    margins.marginTop = 20;
    margins.marginRight = 5;
    margins.marginBottom = 10;
    margins.marginLeft = 8;
    margins.orientation = PageOrientation::Landscape;
    // Every case starts from the same uneven margins and landscape, and changes only what it
    // names. So the thermal cases also show that margins and orientation are ignored there, and
    // the dot matrix ones that landscape does not swap the sides.
    const auto with = [&](PrintSettings::Changes c) { return margins.copyWith(c); };
    const std::vector<Case> cases{
        {"thermal 58", with({.printerType = PrinterType::Thermal, .thermalPaperWidth = ThermalPaperWidth::Mm58}), 164.4,
         5669.3, 0, 0, 0, 0},
        {"thermal 80", with({.printerType = PrinterType::Thermal}), 226.8, 5669.3, 0, 0, 0, 0},
        {"dot matrix 132 landscape",
         with({.printerType = PrinterType::DotMatrix, .dotMatrixColumns = DotMatrixColumns::Col132}), 1020.5, 841.9,
         20 * mm, 5 * mm, 10 * mm, 8 * mm},
        {"dot matrix 80", with({.printerType = PrinterType::DotMatrix}), 595.3, 841.9, 20 * mm, 5 * mm, 10 * mm,
         8 * mm},
        {"letter landscape", with({.paperSize = PaperSize::Letter}), 792, 612, 20 * mm, 5 * mm, 10 * mm, 8 * mm},
        {"a4 landscape", with({.paperSize = PaperSize::A4}), 841.9, 595.3, 20 * mm, 5 * mm, 10 * mm, 8 * mm},
        {"a5 portrait", with({.paperSize = PaperSize::A5, .orientation = PageOrientation::Portrait}), 419.5, 595.3,
         20 * mm, 5 * mm, 10 * mm, 8 * mm},
        {"legal portrait",
         with({.printerType = PrinterType::Inkjet,
               .paperSize = PaperSize::Legal,
               .orientation = PageOrientation::Portrait}),
         612, 1008, 20 * mm, 5 * mm, 10 * mm, 8 * mm},
    };
    for (const Case& c : cases) {
        const PdfPageFormat f = PrintSettingsService::toPdfPageFormat(c.settings);
        // Sizes are given to one decimal, hence the half point of tolerance: 80 mm × 72 / 25.4 is
        // about 226.8. Margins come from the same constant as the expected values and must agree
        // almost exactly.
        EXPECT_NEAR(f.width, c.width, 0.5) << c.label;
        EXPECT_NEAR(f.height, c.height, 0.5) << c.label;
        EXPECT_NEAR(f.marginTop, c.top, 1e-9) << c.label;
        EXPECT_NEAR(f.marginRight, c.right, 1e-9) << c.label;
        EXPECT_NEAR(f.marginBottom, c.bottom, 1e-9) << c.label;
        EXPECT_NEAR(f.marginLeft, c.left, 1e-9) << c.label;
    }
}

// The printer's address decides the route: without one the job goes through the dialog, with one
// it goes straight to that printer with the chosen number of copies.
TEST_F(PrintSettingsServiceTest, PrintGoesToTheDialogOrTheSelectedPrinter) {
    const FakeDocument document;
    service.printPdfWith("Invoice.pdf", document, PrintSettings{});
    ASSERT_EQ(printing.jobs.size(), 1u);
    EXPECT_TRUE(printing.jobs[0].viaDialog);
    EXPECT_EQ(printing.jobs[0].jobName, "Invoice.pdf");
    EXPECT_EQ(printing.jobs[0].copies, 1);

    PrintSettings selected;
    selected.selectedPrinterUrl = QStringLiteral("Counter_TM");
    selected.copies = 3;
    service.printPdfWith("Receipt.pdf", document, selected);
    ASSERT_EQ(printing.jobs.size(), 2u);
    EXPECT_FALSE(printing.jobs[1].viaDialog);
    // No printer name was set, so the description carries an empty one.
    EXPECT_EQ(printing.jobs[1].printer, (PrinterDescription{"Counter_TM", "", false}));
    EXPECT_EQ(printing.jobs[1].copies, 3);
    EXPECT_EQ(printing.jobs[1].pages, 2);
}

TEST_F(PrintSettingsServiceTest, PrintFailuresReachTheCaller) {
    const FakeDocument document;
    PrintSettings selected;
    selected.selectedPrinterUrl = QStringLiteral("Gone");
    // Makes the recording printer refuse direct jobs with this message, which must arrive
    // unchanged.
    printing.failDirect = QStringLiteral("Printer \"Gone\" is not available.");
    try {
        service.printPdfWith("Receipt.pdf", document, selected);
        FAIL() << "a failed print must not pass as done";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), "Printer \"Gone\" is not available.");
    }

    // Here a provider exists but returns no service, which must end in a readable error rather
    // than a null call.
    PrintSettingsService none(preferences, [] { return static_cast<PrintingService*>(nullptr); });
    try {
        none.printPdfWith("Receipt.pdf", document, PrintSettings{});
        FAIL() << "printing without a service must fail";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), "No printing service is available.");
    }
}
