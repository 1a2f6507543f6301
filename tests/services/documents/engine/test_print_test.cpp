/*
 * The page tests build a test print at a fixed moment, turn it into a PDF and check the text and
 * page sizes read back from it. The laid-out document is kept beside them, because positions of
 * single text runs are checked there and not in the PDF. The last test sends a print through the
 * settings service to a recording printer instead, and checks the job, the log and the stored
 * settings, once for a success and once for a failure.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "services/documents/engine/test_print.h"
#include "services/documents/print_settings_service.h"
#include "support/log_capture.h"
#include "support/pdf_tools.h"
#include "support/recording_printing_service.h"
#include "utils/preferences.h"

namespace {

// The moment is passed in and not read from the clock, so the printed date and time can be
// compared word for word.
const QDateTime kNow(QDate(2026, 12, 15), QTime(9, 5));

struct Printed {
    doc::LaidOutDocument document;
    QString text; // pdftotext, blanks collapsed
    std::vector<QSizeF> sizes;
};

Printed print(const PrintSettings& settings) {
    Printed p{TestPrint::build(settings, kNow), {}, {}};
    // The folder and the PDF in it are deleted on return, so the text and the sizes have to be
    // read into the result before that.
    QTemporaryDir dir;
    const QString file = PdfTools::write(dir.path() + "/test.pdf", p.document.toPdf());
    p.text = PdfTools::text(file);
    p.sizes = PdfTools::pageSizes(file);
    return p;
}

} // namespace

TEST(TestPrint, DefaultSettingsPrintTheSummaryOnA4) {
    const Printed p = print(PrintSettings{});
    ASSERT_EQ(p.sizes.size(), 1u);
    // A4 in points: 210 mm × 72 / 25.4 is 595.28 and 297 mm gives 841.89.
    EXPECT_NEAR(p.sizes[0].width(), 595.3, 0.5);
    EXPECT_NEAR(p.sizes[0].height(), 841.9, 0.5);
    for (const char* expected :
         {"TEST PRINT — Quarno 15 Dec 2026, 09:05", "Configuration Summary", "Setting Value",
          "Printer Type Laser Printer", "Paper Size A4 (210 × 297 mm)", "Orientation Portrait",
          "Margins (T/R/B/L) 15.0/15.0/15.0/15.0 mm", "Print Quality normal", "Color Mode fullColor",
          "Font Size medium", "Copies 1", "Show Logo Yes", "Show QR/UPI Yes", "Show Tax Breakdown Yes",
          "If you can read this clearly, your printer is configured"})
        EXPECT_TRUE(p.text.contains(QString::fromUtf8(expected))) << expected << "\n in: " << p.text.toStdString();
    // The page keeps its 15 mm margins: the band starts there.
    const auto texts = p.document.pages[0].texts();
    ASSERT_FALSE(texts.empty());
    // 15 mm is about 42.5 points and the first text sits 16 points further in, so its left edge is
    // expected near 58.5.
    EXPECT_NEAR(texts.front().box.left(), 15 * PrintSettingsService::kPointsPerMm + 16, 0.5);
}

TEST(TestPrint, ThermalRollShowsItsWidthBetweenRulesOfItsCharacters) {
    PrintSettings s;
    s.printerType = PrinterType::Thermal;
    s.thermalPaperWidth = ThermalPaperWidth::Mm58;
    const Printed p = print(s);
    ASSERT_EQ(p.sizes.size(), 1u);
    EXPECT_NEAR(p.sizes[0].width(), 164.4, 0.5);
    EXPECT_LT(p.sizes[0].height(), 400) << "the roll feeds only what the test needs";
    // The rule is as long as a line of the 58 mm roll, 32 characters, the same number the page
    // prints as its line width.
    const QString rule(32, QChar(0x2500));
    // One unbroken string checks the order of the parts as well as their wording; blanks and line
    // ends count as single spaces here.
    const QString expected = QStringLiteral("TEST PRINT ") + rule +
                             QStringLiteral(" Printer: Thermal Receipt (58mm) Paper: 58mm Thermal Roll Width: 58mm · "
                                            "32 chars/line Date: 15 Dec 2026, 09:05 ") +
                             rule + QStringLiteral(" Item 1 ......... ₹100.00 Item 2 ......... ₹250.00 ") + rule +
                             QStringLiteral(" TOTAL: ₹350.00 ") + rule;
    EXPECT_TRUE(p.text.contains(expected)) << p.text.toStdString();
    // The rule fits the roll: centred inside the 2 mm margins.
    for (const doc::TextRun& run : p.document.pages[0].texts()) {
        EXPECT_GE(run.box.left(), 2 * PrintSettingsService::kPointsPerMm - 0.5) << run.text.toStdString();
        // 164.41 points are the 58 mm of the roll; half a point is allowed on both sides for
        // rounding.
        EXPECT_LE(run.box.right(), 164.41 - 2 * PrintSettingsService::kPointsPerMm + 0.5) << run.text.toStdString();
    }
}

TEST(TestPrint, ReportsMarginsAndTheDotMatrixPaper) {
    PrintSettings margins;
    margins.marginTop = 12.5;
    margins.marginRight = 10;
    margins.marginBottom = 10;
    margins.marginLeft = 8;
    EXPECT_TRUE(print(margins).text.contains(QStringLiteral("12.5/10.0/10.0/8.0 mm")));

    PrintSettings dotMatrix;
    dotMatrix.printerType = PrinterType::DotMatrix;
    dotMatrix.dotMatrixColumns = DotMatrixColumns::Col132;
    dotMatrix.paperSize = PaperSize::Legal;
    const Printed p = print(dotMatrix);
    EXPECT_TRUE(p.text.contains(QStringLiteral("Printer Type Dot Matrix (132 col)"))) << p.text.toStdString();
    EXPECT_TRUE(p.text.contains(QStringLiteral("Paper Size Legal (8.5 × 14 in)"))) << p.text.toStdString();
    ASSERT_EQ(p.sizes.size(), 1u);
    // The text names Legal, but the sheet follows the 132 columns: about 360 × 297 mm, which is
    // 1020.5 × 841.9 points.
    EXPECT_NEAR(p.sizes[0].width(), 1020.5, 0.5);
    EXPECT_NEAR(p.sizes[0].height(), 841.9, 0.5);
}

TEST(TestPrint, PrintsWithTheGivenSettingsAndLeavesTheStoreAlone) {
    QTemporaryDir folder;
    Preferences preferences(folder.path());
    RecordingPrintingService printing;
    PrintSettingsService service(preferences, [&] { return &printing; });
    service.save(PrintSettings{});
    // Taken before the run, so that a write of the on-screen settings would show up as a
    // difference afterwards.
    const QString stored = *preferences.getString(PrintSettingsService::kStoreKey);

    PrintSettings onScreen;
    onScreen.selectedPrinterUrl = QStringLiteral("Counter");
    onScreen.copies = 2;
    LogCapture log;
    TestPrint::run(service, onScreen, kNow);
    ASSERT_EQ(printing.jobs.size(), 1u);
    EXPECT_EQ(printing.jobs[0].jobName, "Quarno_Test_Print.pdf");
    EXPECT_EQ(printing.jobs[0].printer.url, "Counter");
    EXPECT_EQ(printing.jobs[0].copies, 2);
    EXPECT_EQ(printing.jobs[0].pages, 1);
    EXPECT_TRUE(log.contains(QStringLiteral("test print dispatched")));
    EXPECT_EQ(*preferences.getString(PrintSettingsService::kStoreKey), stored);
    EXPECT_EQ(service.load(), PrintSettings{});

    printing.failDirect = QStringLiteral("Printer \"Counter\" is not available.");
    // A fresh capture is needed, as the first one already holds the "dispatched" line of the
    // successful run.
    LogCapture failed;
    EXPECT_THROW(TestPrint::run(service, onScreen, kNow), AppException);
    EXPECT_FALSE(failed.contains(QStringLiteral("dispatched")));
}
