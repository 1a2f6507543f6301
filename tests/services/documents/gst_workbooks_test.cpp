// The GSTR-1 and GSTR-3B workbooks as a spreadsheet program reads them back: the sheets in order,
// their heading rows, numbers as numbers, and file names that never replace another file.

#include <QDir>
#include <QFile>

#include "services/documents/gst_workbooks.h"
#include "services/reports/gst_fixture.h"
#include "support/app_context_fixture.h"
#include "support/recording_file_services.h"
#include "support/xlsx_reader.h"
#include "utils/error_handler.h"

namespace gst_test {
namespace {

class GstWorkbooksTest : public GstTest {
protected:
    void SetUp() override {
        GstTest::SetUp();
        books = std::make_unique<GstWorkbooks>(
            *gst, [this] { return &files; }, [this](const QString& key) { return !refused.contains(key); });
    }
    void marchOfThreeBills() {
        addProduct(QStringLiteral("P1"), 12);
        store(bill(QStringLiteral("INV1"), at(2025, 3, 1), {{1000, 12}, {500, 5}}, QStringLiteral("29AAACQ1234K1ZF")));
        store(bill(QStringLiteral("INV2"), at(2025, 3, 15), {{200, 12}}));
        store(bill(QStringLiteral("INV3"), at(2025, 3, 20), {{300, 12}}));
    }
    static double number(const XlsxReader::Book& sheet, const QString& ref) {
        EXPECT_EQ(sheet.cells.value(ref).type, QStringLiteral("n")) << ref.toStdString();
        return sheet.text(ref).toDouble();
    }
    QString failureOf(const std::function<void()>& work) {
        try {
            work();
        } catch (const AppException& e) {
            return e.message();
        }
        return QStringLiteral("(no failure)");
    }

    TempFolder documents;
    RecordingFileServices files{documents.path()};
    std::unique_ptr<GstWorkbooks> books;
};

TEST_F(GstWorkbooksTest, Gstr1WritesTheMonthsBillsByRateWithTheirPlaceAndTheHsnTotals) {
    marchOfThreeBills();
    const QString path = books->exportGstr1(3, 2025);
    EXPECT_EQ(path, QDir(documents.path()).filePath(QStringLiteral("GSTR1_2025_03.xlsx")));

    const XlsxReader::Book b2b = XlsxReader::read(path, 1);
    EXPECT_EQ(b2b.sheets, (QStringList{"B2B", "B2CS", "CDNR", "CDNUR", "HSN"}));
    EXPECT_EQ(b2b.text("A1"), QStringLiteral("Receiver GSTIN/UIN"));
    EXPECT_EQ(b2b.text("M1"), QStringLiteral("Cess Amount"));
    EXPECT_EQ(b2b.lastRow, 3);
    EXPECT_EQ(b2b.text("A2"), QStringLiteral("29AAACQ1234K1ZF"));
    EXPECT_EQ(b2b.text("C2"), QStringLiteral("INV1"));
    EXPECT_EQ(b2b.text("D2"), QStringLiteral("01-Mar-2025"));
    EXPECT_EQ(b2b.text("F2"), QStringLiteral("29-Karnataka"));
    EXPECT_EQ(b2b.text("I2"), QStringLiteral("Regular"));
    for (const auto& [row, rate, taxable] : {std::tuple{2, 12.0, 1000.0}, std::tuple{3, 5.0, 500.0}}) {
        EXPECT_DOUBLE_EQ(number(b2b, QStringLiteral("K%1").arg(row)), rate);
        EXPECT_DOUBLE_EQ(number(b2b, QStringLiteral("L%1").arg(row)), taxable);
        EXPECT_DOUBLE_EQ(number(b2b, QStringLiteral("E%1").arg(row)), 1645);
    }
    const XlsxReader::Book b2cs = XlsxReader::read(path, 2);
    EXPECT_EQ(b2cs.lastRow, 3);
    EXPECT_EQ(b2cs.text("A2"), QStringLiteral("OE"));
    EXPECT_DOUBLE_EQ(number(b2cs, "D2"), 12);
    EXPECT_DOUBLE_EQ(number(b2cs, "E2"), 200);
    EXPECT_DOUBLE_EQ(number(b2cs, "E3"), 300);
    const XlsxReader::Book hsn = XlsxReader::read(path, 5);
    EXPECT_EQ(hsn.lastRow, 3);
    EXPECT_EQ(hsn.text("A2"), QStringLiteral("3004"));
    EXPECT_EQ(hsn.text("C2"), QStringLiteral("NOS"));
    EXPECT_DOUBLE_EQ(number(hsn, "E2"), 1680);
    EXPECT_DOUBLE_EQ(number(hsn, "F2"), 1500);
    EXPECT_DOUBLE_EQ(number(hsn, "E3"), 525);
    EXPECT_EQ(XlsxReader::read(path, 3).lastRow, 1);
    EXPECT_EQ(XlsxReader::read(path, 4).lastRow, 1);

    // The same day again: a new file beside the first, which stays as it was.
    QFile first(path);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray before = first.readAll();
    first.close();
    EXPECT_EQ(books->exportGstr1(3, 2025), QDir(documents.path()).filePath(QStringLiteral("GSTR1_2025_03_2.xlsx")));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), before);

    // A month without documents: the five heading rows alone.
    const QString empty = books->exportGstr1(12, 2025);
    EXPECT_TRUE(empty.endsWith(QStringLiteral("/GSTR1_2025_12.xlsx")));
    for (int sheet = 1; sheet <= 5; ++sheet) {
        const XlsxReader::Book book = XlsxReader::read(empty, sheet);
        EXPECT_EQ(book.lastRow, 1) << sheet;
        EXPECT_FALSE(book.text("A1").isEmpty()) << sheet;
    }
}

TEST_F(GstWorkbooksTest, Gstr1PlacesEachBillAndRefusesAnInterStateBillWithoutOne) {
    addProduct(QStringLiteral("P1"), 18);
    addCustomer(QStringLiteral("KER"), QStringLiteral("Kerala"));
    addCustomer(QStringLiteral("NOWHERE"), std::nullopt);
    const Line igst{100, 18, QStringLiteral("P1"), QStringLiteral("3004"), true};
    store(bill(QStringLiteral("TO-KERALA"), at(2025, 3, 2), {igst}, std::nullopt, QStringLiteral("KER")));
    Invoice local = bill(QStringLiteral("AT-COUNTER"), at(2025, 3, 3), {{50, 18}});
    local.deliveryState = QStringLiteral(" karnataka ");
    store(local);
    const XlsxReader::Book b2cs = XlsxReader::read(books->exportGstr1(3, 2025), 2);
    EXPECT_EQ(b2cs.text("B2"), QStringLiteral("32-Kerala"));
    EXPECT_EQ(b2cs.text("B3"), QStringLiteral("29-Karnataka"));

    store(bill(QStringLiteral("INV-9"), at(2025, 3, 4), {igst}, std::nullopt, QStringLiteral("NOWHERE")));
    const int before = int(QDir(documents.path()).entryList(QDir::Files).size());
    EXPECT_EQ(failureOf([&] { books->exportGstr1(3, 2025); }),
              QStringLiteral("Place of supply unknown for invoice INV-9."));
    EXPECT_EQ(int(QDir(documents.path()).entryList(QDir::Files).size()), before);

    refused.insert(QStringLiteral("financials_export_gst"));
    EXPECT_EQ(failureOf([&] { books->exportGstr1(3, 2025); }), AppErrorHandler::kForbidden);
    EXPECT_EQ(failureOf([&] { books->exportGstr3B(GstReportData(3, 2025), 0, 0); }), AppErrorHandler::kForbidden);
}

TEST_F(GstWorkbooksTest, Gstr1OfAnOldMonthComesFromTheCloudAndNeedsTheNetwork) {
    // Like the screen, the export runs off the GUI thread (which refuses network calls).
    addProduct(QStringLiteral("P1"), 12);
    const Invoice old = bill(QStringLiteral("OLD-1"), at(2024, 3, 6), {{100, 12}});
    onWorker([&] { storeInCloud(old); });
    store(bill(QStringLiteral("LOCAL-1"), at(2024, 3, 7), {{999, 12}}));
    clock.set(GstPeriodDocuments::monthStart(3, 2024).addDays(541));
    const QString path = onWorker([&] { return books->exportGstr1(3, 2024); });
    const XlsxReader::Book b2cs = XlsxReader::read(path, 2);
    EXPECT_EQ(b2cs.lastRow, 2);
    EXPECT_DOUBLE_EQ(number(b2cs, "E2"), 100);

    online = false;
    const int before = int(QDir(documents.path()).entryList(QDir::Files).size());
    EXPECT_EQ(onWorker([&] { return failureOf([&] { books->exportGstr1(3, 2024); }); }), GstService::kOffline);
    EXPECT_EQ(int(QDir(documents.path()).entryList(QDir::Files).size()), before);
}

TEST_F(GstWorkbooksTest, Gstr3BRoundsEachCellAndAddsTheRoundedCellsInItsTotal) {
    GstReportData report(3, 2025);
    report.outputCgst = 0.004;
    report.outputSgst = 0.004;
    report.unregisteredItcCgstOrIgst = 18;
    report.unregisteredPurchaseValue = 100;
    const QString path = books->exportGstr3B(report, 1500.456, 0);
    EXPECT_EQ(path, QDir(documents.path()).filePath(QStringLiteral("GSTR3B_March_2025.xlsx")));

    const XlsxReader::Book outward = XlsxReader::read(path, 1);
    EXPECT_EQ(outward.sheets, (QStringList{"3.1 Outward Supplies", "3.2 State-wise Split", "4 Eligible ITC",
                                           "5 Exempt Inward Supplies", "6.1 Tax Payable"}));
    EXPECT_DOUBLE_EQ(number(outward, "E2"), 0.0);
    EXPECT_DOUBLE_EQ(number(outward, "F2"), 0.0);
    EXPECT_EQ(outward.text("D4"), QStringLiteral("-"));
    const XlsxReader::Book itc = XlsxReader::read(path, 3);
    EXPECT_DOUBLE_EQ(number(itc, "C5"), 18);
    const XlsxReader::Book exempt = XlsxReader::read(path, 4);
    EXPECT_EQ(exempt.text("B1"), QString::fromUtf8("Value (₹)"));
    EXPECT_DOUBLE_EQ(number(exempt, "B2"), 1500.46);
    EXPECT_DOUBLE_EQ(number(exempt, "B3"), 0.0);
    EXPECT_DOUBLE_EQ(number(exempt, "B4"), 100);
    const XlsxReader::Book payable = XlsxReader::read(path, 5);
    EXPECT_EQ(payable.text("A5"), QStringLiteral("TOTAL"));
    EXPECT_DOUBLE_EQ(number(payable, "B3"), 0.0);
    EXPECT_DOUBLE_EQ(number(payable, "B4"), 0.0);
    EXPECT_DOUBLE_EQ(number(payable, "B5"), 0.0);
    EXPECT_DOUBLE_EQ(number(payable, "D5"), 0.0);

    GstReportData year(0, 2024);
    GstReportData quarter(0, 2024, 1);
    EXPECT_EQ(GstWorkbooks::gstr3BFileName(year), QStringLiteral("GSTR3B_FY_2024.xlsx"));
    EXPECT_EQ(GstWorkbooks::gstr3BFileName(quarter), QStringLiteral("GSTR3B_Q1_2024___Apr_Jun_.xlsx"));
}

TEST_F(GstWorkbooksTest, AFolderThatCannotBeWrittenFailsAndLeavesNothingBehind) {
    // A "folder" inside a plain file: no user, not even the administrator, can write there.
    const QString blocker = QDir(documents.path()).filePath(QStringLiteral("not-a-folder"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    files.folder = blocker + QStringLiteral("/Documents");
    EXPECT_NE(failureOf([&] { books->exportGstr3B(GstReportData(3, 2025), 0, 0); }), QStringLiteral("(no failure)"));
    EXPECT_EQ(QDir(documents.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("not-a-folder")});
    EXPECT_TRUE(files.written.empty());
}

} // namespace
} // namespace gst_test
