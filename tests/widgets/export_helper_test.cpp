/*
 * Runs PDF and Excel exports through ExportHelper with a fixed clock and file services that record
 * their calls, then reads the resulting files back. An export ends asynchronously, so a test
 * passes a Done callback and processes events until it is called. PDFs show up in files.shared and
 * workbooks in files.opened, while messages to the user are read from the snack bar on the screen
 * widget. The tests also cover refused dialogs, name clashes, failing folders, a screen closed
 * midway and the source of the letterhead.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <unistd.h>

#include "services/session/auth_service.h"
#include "services/session/vendor_service.h"
#include "support/app_context_fixture.h"
#include "support/pdf_tools.h"
#include "support/recording_file_services.h"
#include "support/xlsx_reader.h"
#include "widgets/export_helper.h"
#include "widgets/snack_bar.h"

namespace {

// Gives each test its own context, documents folder and visible screen. The clock stands at 14 Dec
// 2026, 15:30, which file names carry as 20261214_1530.
class ExportHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.clock->set(QDateTime(QDate(2026, 12, 14), QTime(15, 30)));
        app->setFileServices(&files);
        screen = std::make_unique<QWidget>();
        screen->resize(800, 600);
        screen->show();
    }
    // app is declared before files and so outlives it; the pointer has to be cleared while files
    // still exists.
    void TearDown() override { app->setFileServices(nullptr); }

    // Runs an export and waits for it to end.
    template <class Start>
    void run(Start start) {
        bool ended = false;
        start([&ended] { ended = true; });
        // On a timeout the fatal assertion leaves only run(), so the calling test still goes on to
        // its own checks.
        ASSERT_TRUE(processEventsUntil([&] { return ended; }, 20000)) << "the export never ended";
    }
    void pdf(const QString& title, std::optional<QString> footer = std::nullopt) {
        run([&](ExportHelper::Done done) {
            ExportHelper::exportPdf(screen.get(), app->exportSources(), title, {"Item", "Qty"},
                                    {{"Rice", "3"}, {"Dal", "5"}}, {3, 1}, "December", footer, std::move(done));
        });
    }
    // The quantities are passed as an integer and a double, not as text, so that a test can check
    // they reach the sheet as numbers.
    void excel(const QString& title) {
        run([&](ExportHelper::Done done) {
            ExportHelper::exportExcel(screen.get(), app->exportSources(), title, {"Item", "Qty"},
                                      {{QString("Rice"), qint64(3)}, {QString("Dal"), 5.5}}, QString("Total: 8.5"),
                                      std::move(done));
        });
    }
    // Without a bar the result is empty, so comparing with "" checks that the user was told
    // nothing.
    QString message() const {
        const SnackBar* bar = SnackBar::current(screen.get());
        return bar ? bar->text() : QString();
    }

    TestAppContext app;
    // Must be declared before files, which is constructed from its path.
    QTemporaryDir documents;
    RecordingFileServices files{documents.path()};
    std::unique_ptr<QWidget> screen;
};

} // namespace

TEST_F(ExportHelperTest, PdfIsHandedToTheUserUnderTheTitleAndTheMinute) {
    pdf("Profit & Loss Statement", "Total: 8");
    ASSERT_EQ(files.shared.size(), 1u);
    // The space, the ampersand and the next space each become an underscore, hence three in a row.
    EXPECT_EQ(files.shared[0].fileName, "Profit___Loss_Statement_20261214_1530.pdf");
    const QString text = PdfTools::text(documents.filePath(files.shared[0].fileName));
    for (const char* expected : {"quarno Business Suite", "Generated: 14 Dec 2026", "Profit & Loss Statement",
                                 "December", "Item Qty", "Rice 3", "Dal 5", "Total: 8", "Page 1 of 1"})
        EXPECT_TRUE(text.contains(expected)) << expected << " in " << text.toStdString();
    EXPECT_EQ(message(), "");
}

TEST_F(ExportHelperTest, ACancelledSaveDialogWritesNothingAndSaysNothing) {
    files.shareAccepted = false;
    pdf("Sales");
    // The offer is recorded even when refused, which shows that the user was asked before nothing
    // was kept.
    EXPECT_EQ(files.shared.size(), 1u);
    EXPECT_TRUE(QDir(documents.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(message(), "");
}

TEST_F(ExportHelperTest, WorkbookIsSavedInTheDocumentsFolderAndOpened) {
    excel("Stock: A/B [old]");
    ASSERT_EQ(files.opened.size(), 1u);
    EXPECT_EQ(files.opened[0], documents.filePath("Stock__A_B__old__20261214_1530.xlsx"));
    const XlsxReader::Book book = XlsxReader::read(files.opened[0]);
    // Excel forbids the characters : / [ ] in sheet names, so each becomes a space here, while the
    // title in A3 keeps them. The file name uses underscores instead.
    EXPECT_EQ(book.sheets, QStringList{"Stock  A B  old "});
    EXPECT_EQ(book.text("A1"), "quarno Business Suite");
    EXPECT_EQ(book.text("A3"), "Stock: A/B [old]");
    EXPECT_EQ(book.text("A7"), "Rice");
    // B8 is the quantity of the second data row; type n marks a numeric cell.
    EXPECT_EQ(book.cells.value("B8").type, "n");
    EXPECT_EQ(book.text("B8"), "5.5");
    EXPECT_EQ(book.text("A10"), "Total: 8.5");
    EXPECT_EQ(message(), "");
}

TEST_F(ExportHelperTest, TwoWorkbooksInOneMinuteKeepBothFiles) {
    excel("Stock");
    QFile first(documents.filePath("Stock_20261214_1530.xlsx"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray before = first.readAll();
    first.close();
    // Twenty seconds later it is still 15:30, so both exports want the same name and the second
    // gets the suffix _2.
    app.clock->advanceMs(20000);
    excel("Stock");
    ASSERT_EQ(files.opened.size(), 2u);
    EXPECT_EQ(files.opened[1], documents.filePath("Stock_20261214_1530_2.xlsx"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), before) << "the first file is left as it was";
}

TEST_F(ExportHelperTest, AWorkbookNoProgramOpensSaysWhereItWent) {
    files.opens = false;
    excel("Stock");
    ASSERT_EQ(files.opened.size(), 1u);
    // The attempt to open is recorded although it failed, and the path in the message is how the
    // user finds the file.
    EXPECT_EQ(message(), QStringLiteral("Saved to ") + documents.filePath("Stock_20261214_1530.xlsx"));
}

TEST_F(ExportHelperTest, AFolderThatCannotBeWrittenIsReportedAndLeavesNoFile) {
    QTemporaryDir locked;
    QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::ExeOwner);
    // The superuser writes anywhere; a folder of the kernel's takes no file even from it.
    files.folder =
        ::access(locked.path().toLocal8Bit().constData(), W_OK) == 0 ? QStringLiteral("/proc") : locked.path();
    excel("Stock");
    EXPECT_TRUE(message().startsWith("Excel export failed: ")) << message().toStdString();
    EXPECT_TRUE(files.opened.empty());
    EXPECT_TRUE(QDir(locked.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // Gives back write permission before locked goes out of scope and removes its folder.
    QFile::setPermissions(locked.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(ExportHelperTest, FailuresAreShownInRedOnlyWhileTheScreenLives) {
    files.failFolder = "The documents folder is not available";
    excel("Stock");
    EXPECT_EQ(message(), "Excel export failed: The documents folder is not available");
    ASSERT_NE(SnackBar::current(screen.get()), nullptr);
    EXPECT_EQ(SnackBar::current(screen.get())->kind(), SnackBar::Kind::error);

    // The screen is closed while the export runs.
    bool ended = false;
    // run() would wait for the end, but here the screen has to be destroyed between start and end.
    // Done must be called even so, or the wait below times out.
    ExportHelper::exportExcel(screen.get(), app->exportSources(), "Stock", {"h"}, {}, std::nullopt,
                              [&ended] { ended = true; });
    screen.reset();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }, 20000));
    // The earlier export in this test failed before writing, so the list being empty speaks for
    // both.
    EXPECT_TRUE(files.written.empty());

    // And a PDF whose screen is gone is not offered to the user at all.
    screen = std::make_unique<QWidget>();
    ended = false;
    ExportHelper::exportPdf(screen.get(), app->exportSources(), "Sales", {"h"}, {}, {}, {}, std::nullopt,
                            [&ended] { ended = true; });
    screen.reset();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }, 20000));
    EXPECT_TRUE(files.shared.empty());
}

TEST_F(ExportHelperTest, WithoutFileServicesTheExportSaysSo) {
    app->setFileServices(nullptr);
    excel("Stock");
    EXPECT_TRUE(message().startsWith("Excel export failed: No file services")) << message().toStdString();
}

TEST_F(ExportHelperTest, VoucherBytesAreStampedWithTheDeviceClock) {
    // The transaction is dated 10 Dec and the clock says 14 Dec, so the stamp checked below can
    // only have come from the clock.
    FinancialTransaction tx(QDateTime(QDate(2026, 12, 10), QTime(9, 5)));
    tx.transactionId = "TX-1";
    tx.type = FinancialTransactionType::refundGiven;
    tx.creditAmount = 500;
    Vendor shop(tx.date);
    shop.businessName = "  Asha Stores ";
    const QString file =
        PdfTools::write(documents.filePath("v.pdf"), ExportHelper::transactionVoucherBytes(app->clock(), tx, shop));
    EXPECT_EQ(PdfTools::pageSizes(file).size(), 1u);
    const QString text = PdfTools::text(file);
    EXPECT_TRUE(text.contains("Asha Stores REFUND GIVEN")) << text.toStdString();
    EXPECT_TRUE(text.contains("Generated by quarno • 14 Dec 2026, 03:30 PM")) << text.toStdString();
    EXPECT_EQ(ExportHelper::txLabel(FinancialTransactionType::paymentMade), "PAYMENT MADE");
}

TEST_F(ExportHelperTest, AShopLookupThatFailsCountsAsNoShop) {
    // Signed in, but the shop's database is not open: the lookup throws.
    app->auth().setCurrentUser(testUser());
    // Confirms the premise: if the lookup succeeded, the rest would pass without testing a
    // failure.
    EXPECT_ANY_THROW(app->vendors().getCurrentVendor());
    excel("Stock");
    ASSERT_EQ(files.opened.size(), 1u) << message().toStdString();
    EXPECT_EQ(XlsxReader::read(files.opened[0]).text("A1"), "quarno Business Suite");
    EXPECT_EQ(message(), "");
}

TEST_F(ExportHelperTest, TheLetterheadIsTheShopTheScreenHandsOverReadOnTheWorker) {
    Vendor shop(app.clock->now());
    shop.businessName = QStringLiteral("Asha Stores");
    const QThread* gui = QThread::currentThread();
    // Starts as the GUI thread, so the last check also fails if the lookup is never called.
    const QThread* readOn = gui;
    // Built by hand instead of with app->exportSources() so that the lookup can note its thread.
    // It captures shop and readOn by reference, so the export has to end before this test returns.
    const ExportSources sources{app.clock.get(),
                                [&] {
                                    readOn = QThread::currentThread();
                                    return std::optional<Vendor>(shop);
                                },
                                &files};
    run([&](ExportHelper::Done done) {
        ExportHelper::exportPdf(screen.get(), sources, "Sales", {"Item"}, {{"Rice"}}, {1}, {}, std::nullopt,
                                std::move(done));
    });
    ASSERT_EQ(files.shared.size(), 1u) << message().toStdString();
    const QString text = PdfTools::text(documents.filePath(files.shared[0].fileName));
    EXPECT_TRUE(text.contains("Asha Stores")) << text.toStdString();
    EXPECT_FALSE(text.contains("quarno Business Suite")) << text.toStdString();
    EXPECT_NE(readOn, gui) << "the profile is read off the GUI thread";
}
