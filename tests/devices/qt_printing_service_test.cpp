/*
 * Exercises QtPrintingService through its printer list, direct printing, job-name cleaning and
 * print dialog. twoPages builds the document that both printing tests send, and HomeFolder points
 * HOME and the working folder at a temporary folder, so a file written to either can be found and
 * checked. The dialog test has a timer press accept, then reads the PDF back for its page sizes
 * and text. The tests expect a machine where no printers are found, and a running QApplication,
 * since none is created here.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtConcurrent>

#include "services/documents/engine/layout.h"
#include "support/pdf_tools.h"
#include "utils/app_exception.h"
#include "devices/qt_printing_service.h"

namespace {

// Two pages of other sizes than the dialog's Letter: a thermal-roll width and A5 landscape.
doc::LaidOutDocument twoPages() {
    doc::DocumentBuilder builder;
    doc::PageSetup roll;
    // Sizes are width and height in points, 72 to the inch: 226.77 / 72 × 25.4 gives a roll 80 mm
    // wide.
    roll.size = {226.77, 400};
    roll.margins = QMarginsF(6, 11, 6, 11);
    builder.addPage(roll, doc::text(QStringLiteral("Receipt page ₹19.00"), {10}));
    doc::PageSetup a5;
    a5.size = {595.28, 419.53};
    a5.margins = QMarginsF(30, 30, 30, 30);
    builder.addPage(a5, doc::text(QStringLiteral("Second page"), {10}));
    return builder.finish(QStringLiteral("Two pages"));
}

// Keeps HOME and the working folder inside a temporary folder, where the dialog proposes its file.
class HomeFolder {
public:
    HomeFolder() : m_home(qgetenv("HOME")), m_cwd(QDir::currentPath()) {
        qputenv("HOME", dir.path().toUtf8());
        QDir::setCurrent(dir.path());
    }
    ~HomeFolder() {
        qputenv("HOME", m_home);
        QDir::setCurrent(m_cwd);
    }
    // Declared before the saved values, so the folder exists when the constructor body uses it and
    // is removed after the destructor body has moved the working folder back out.
    QTemporaryDir dir;

private:
    QByteArray m_home;
    QString m_cwd;
};

} // namespace

TEST(QtPrintingService, WithoutAPrintServerThereAreNoPrintersAtOnce) {
    QtPrintingService printing;
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(printing.listPrinters().empty());
    // Checked after listPrinters returns: a lookup of six seconds fails here, but one that hangs
    // is not interrupted.
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(QtPrintingService, DirectPrintToAVanishedPrinterFailsAndWritesNothing) {
    HomeFolder home;
    QtPrintingService printing;
    const doc::LaidOutDocument document = twoPages();
    try {
        printing.printDirect({QStringLiteral("Counter_TM"), QStringLiteral("Counter receipt printer"), false},
                             QStringLiteral("Receipt.pdf"), document, 1);
        FAIL() << "a print to a printer that is gone must not pass as done";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), "Printer \"Counter receipt printer\" is not available.");
    }
    try {
        // With no display name the message falls back to the printer's first field, Counter_TM.
        printing.printDirect({QStringLiteral("Counter_TM"), QString(), false}, QStringLiteral("Receipt.pdf"), document,
                             1);
        FAIL();
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), "Printer \"Counter_TM\" is not available.");
    }
    // Covers both attempts above: a PDF written to HOME or the working folder in place of the
    // print would be listed here.
    EXPECT_TRUE(QDir(home.dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(QtPrintingService, JobNamesBecomeSafeDocumentNames) {
    // Hyphens and slashes both become underscores, while the dot before the extension stays. A
    // slash left in would turn part of the job name into a folder.
    EXPECT_EQ(QtPrintingService::documentName("Invoice_V1-ABC-PH/2412/0007.pdf"), "Invoice_V1_ABC_PH_2412_0007.pdf");
    EXPECT_EQ(QtPrintingService::documentName("User_Performance_Report_01/11/2026_to_30/11/2026.pdf"),
              "User_Performance_Report_01_11_2026_to_30_11_2026.pdf");
    EXPECT_EQ(QtPrintingService::documentName("Quarno_Test_Print.pdf"), "Quarno_Test_Print.pdf");
}

TEST(QtPrintingService, DialogAcceptedPrintsToTheProposedFileWithTheDocumentsPages) {
    HomeFolder home;
    QtPrintingService printing;
    const doc::LaidOutDocument document = twoPages();
    bool sawDialog = false;
    QTimer accept;
    // The timer repeats because the dialog may not be up at the first tick; ticks without a modal
    // dialog do nothing.
    QObject::connect(&accept, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            sawDialog = true;
            dialog->accept();
        }
    });
    accept.start(50);
    // Asked from a worker, as screens do: the dialog still runs here, on the GUI thread.
    QFuture<bool> job = QtConcurrent::run(
        [&] { return printing.printWithDialog(QStringLiteral("Invoice_V1-ABC/0007.pdf"), document, 1); });
    // The loop below must keep handling events, because the worker's call needs this thread to
    // show the dialog. Waiting on job.result() here instead would block both threads.
    QElapsedTimer waited;
    waited.start();
    while (!job.isFinished() && waited.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(job.isFinished()) << "the dialog was never accepted";
    EXPECT_TRUE(sawDialog);
    EXPECT_TRUE(job.result());

    // The file takes the cleaned job name: V1-ABC/0007 becomes V1_ABC_0007.
    const QString file = home.dir.filePath(QStringLiteral("Invoice_V1_ABC_0007.pdf"));
    ASSERT_TRUE(QFile::exists(file)) << QDir(home.dir.path()).entryList().join(", ").toStdString();
    const std::vector<QSizeF> sizes = PdfTools::pageSizes(file);
    ASSERT_EQ(sizes.size(), 2u);
    // Each page keeps its own size in document order, within one point to allow for rounding.
    EXPECT_NEAR(sizes[0].width(), 226.77, 1.0);
    EXPECT_NEAR(sizes[0].height(), 400, 1.0);
    EXPECT_NEAR(sizes[1].width(), 595.28, 1.0);
    EXPECT_NEAR(sizes[1].height(), 419.53, 1.0);
    const QString text = PdfTools::text(file);
    EXPECT_TRUE(text.contains(QStringLiteral("Receipt page ₹19.00"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Second page"))) << text.toStdString();
}
