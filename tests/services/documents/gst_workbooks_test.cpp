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

// Runs the exports on the report fixture with a temporary folder as the documents folder. A test
// can change the outcome through the fixture's fields: an entry in the refused keys takes a
// permission away, and another folder in the file services redirects the output.
class GstWorkbooksTest : public GstTest {
protected:
    void SetUp() override {
        // The base has to be set up first, because the workbooks take a reference to the service
        // it provides. Both callbacks look at the fixture when they are called, so a test may
        // change the files or the refused keys after this point.
        GstTest::SetUp();
        books = std::make_unique<GstWorkbooks>(
            *gst, [this] { return &files; }, [this](const QString& key) { return !refused.contains(key); });
    }
    // One bill to a registered buyer with two rates, and two consumer bills at 12 %. The first is
    // worth 1000 × 1.12 + 500 × 1.05 = 1645 with tax, the others 224 and 336.
    void marchOfThreeBills() {
        addProduct(QStringLiteral("P1"), 12);
        store(bill(QStringLiteral("INV1"), at(2025, 3, 1), {{1000, 12}, {500, 5}}, QStringLiteral("29AAACQ1234K1ZF")));
        store(bill(QStringLiteral("INV2"), at(2025, 3, 15), {{200, 12}}));
        store(bill(QStringLiteral("INV3"), at(2025, 3, 20), {{300, 12}}));
    }
    // Checks the cell type before converting, so a number written as text fails even when its
    // digits are right. The check does not stop the test; the converted value is still returned
    // and compared.
    static double number(const XlsxReader::Book& sheet, const QString& ref) {
        EXPECT_EQ(sheet.cells.value(ref).type, QStringLiteral("n")) << ref.toStdString();
        return sheet.text(ref).toDouble();
    }
    // Turns an expected failure into its message, so that a test can compare the exact wording.
    // Only AppException is caught; another exception leaves this function and fails the test. The
    // fixed text at the end stands for work that went through.
    QString failureOf(const std::function<void()>& work) {
        try {
            work();
        } catch (const AppException& e) {
            return e.message();
        }
        return QStringLiteral("(no failure)");
    }

    // The order of these three fields matters: the file services are built from the path of the
    // folder, and the workbooks, whose callbacks reach the file services, are destroyed first.
    TempFolder documents;
    RecordingFileServices files{documents.path()};
    std::unique_ptr<GstWorkbooks> books;
};

TEST_F(GstWorkbooksTest, Gstr1WritesTheMonthsBillsByRateWithTheirPlaceAndTheHsnTotals) {
    marchOfThreeBills();
    const QString path = books->exportGstr1(3, 2025);
    EXPECT_EQ(path, QDir(documents.path()).filePath(QStringLiteral("GSTR1_2025_03.xlsx")));

    const XlsxReader::Book b2b = XlsxReader::read(path, 1);
    EXPECT_EQ(b2b.sheets, (QStringList{"b2b", "b2cl", "b2cs", "cdnr", "cdnur", "exemp", "hsn"}));
    EXPECT_EQ(b2b.lastRow, 3);
    EXPECT_EQ(b2b.text("A2"), QStringLiteral("29AAACQ1234K1ZF"));
    EXPECT_EQ(b2b.text("C2"), QStringLiteral("INV1"));
    EXPECT_EQ(b2b.text("D2"), QStringLiteral("01-Mar-2025"));
    EXPECT_EQ(b2b.text("F2"), QStringLiteral("29-Karnataka"));
    EXPECT_EQ(b2b.text("G2"), QStringLiteral("N"));
    EXPECT_EQ(b2b.text("I2"), QStringLiteral("Regular B2B"));
    // A bill with two rates takes two rows. Rate and taxable value are those of the row, while the
    // invoice value is repeated in full, so column E must not be added up.
    for (const auto& [row, rate, taxable] : {std::tuple{2, 12.0, 1000.0}, std::tuple{3, 5.0, 500.0}}) {
        EXPECT_DOUBLE_EQ(number(b2b, QStringLiteral("K%1").arg(row)), rate);
        EXPECT_DOUBLE_EQ(number(b2b, QStringLiteral("L%1").arg(row)), taxable);
        EXPECT_DOUBLE_EQ(number(b2b, QStringLiteral("E%1").arg(row)), 1645);
    }
    // The two consumer bills of one place and rate are one row.
    const XlsxReader::Book b2cs = XlsxReader::read(path, 3);
    EXPECT_EQ(b2cs.lastRow, 2);
    EXPECT_EQ(b2cs.text("A2"), QStringLiteral("OE"));
    EXPECT_EQ(b2cs.text("B2"), QStringLiteral("29-Karnataka"));
    EXPECT_DOUBLE_EQ(number(b2cs, "D2"), 12);
    // 200 from INV2 and 300 from INV3.
    EXPECT_DOUBLE_EQ(number(b2cs, "E2"), 500);
    const XlsxReader::Book hsn = XlsxReader::read(path, 7);
    EXPECT_EQ(hsn.lastRow, 3);
    EXPECT_EQ(hsn.text("A2"), QStringLiteral("3004"));
    EXPECT_EQ(hsn.text("C2"), QStringLiteral("NOS-NUMBERS"));
    // The summary spans registered and consumer bills: the 12 % row has three lines, 1000 + 200 +
    // 300 = 1500 taxable and 1680 with tax. The 5 % line of the same code keeps a row of its own.
    EXPECT_DOUBLE_EQ(number(hsn, "D2"), 3);
    EXPECT_DOUBLE_EQ(number(hsn, "E2"), 1680);
    EXPECT_DOUBLE_EQ(number(hsn, "F2"), 12);
    EXPECT_DOUBLE_EQ(number(hsn, "G2"), 1500);
    EXPECT_DOUBLE_EQ(number(hsn, "E3"), 525);
    EXPECT_DOUBLE_EQ(number(hsn, "F3"), 5);
    // A last row of 1 means headings only: this month has nothing for b2cl, cdnr or cdnur.
    for (int sheet : {2, 4, 5}) EXPECT_EQ(XlsxReader::read(path, sheet).lastRow, 1) << sheet;

    // The same day again: a new file beside the first, which stays as it was.
    QFile first(path);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    // The bytes are kept and compared after the second export, which proves that the first file
    // was not rewritten, even with equal content.
    const QByteArray before = first.readAll();
    first.close();
    EXPECT_EQ(books->exportGstr1(3, 2025), QDir(documents.path()).filePath(QStringLiteral("GSTR1_2025_03_2.xlsx")));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), before);

    // A month without documents: the heading rows alone, and the four rows of nil-rated supplies at 0.
    const QString empty = books->exportGstr1(12, 2025);
    EXPECT_TRUE(empty.endsWith(QStringLiteral("/GSTR1_2025_12.xlsx")));
    // December 2025 has nine sheets where March had seven, because the HSN summary is split in two
    // and the document list is added from May 2025 on.
    EXPECT_EQ(XlsxReader::read(empty, 1).sheets.size(), 9);
    for (int sheet = 1; sheet <= 9; ++sheet) {
        const XlsxReader::Book book = XlsxReader::read(empty, sheet);
        EXPECT_EQ(book.lastRow, sheet == 6 ? 5 : 1) << sheet;
        EXPECT_FALSE(book.text("A1").isEmpty()) << sheet;
    }
    const XlsxReader::Book none = XlsxReader::read(empty, 6);
    for (int row = 2; row <= 5; ++row) EXPECT_DOUBLE_EQ(number(none, QStringLiteral("B%1").arg(row)), 0) << row;
}

TEST_F(GstWorkbooksTest, Gstr1SheetsCarryTheHeadingsOfTheReturnsOfflineTool) {
    const QString path = books->exportGstr1(3, 2025);
    // The order of this list is also the expected order of the sheets; the position in it, plus
    // one, is the sheet number given to the reader.
    const std::vector<std::pair<QString, QStringList>> expected = {
        {"b2b",
         {"GSTIN/UIN of Recipient", "Receiver Name", "Invoice Number", "Invoice date", "Invoice Value",
          "Place Of Supply", "Reverse Charge", "Applicable % of Tax Rate", "Invoice Type", "E-Commerce GSTIN", "Rate",
          "Taxable Value", "Cess Amount"}},
        {"b2cl",
         {"Invoice Number", "Invoice date", "Invoice Value", "Place Of Supply", "Applicable % of Tax Rate", "Rate",
          "Taxable Value", "Cess Amount", "E-Commerce GSTIN"}},
        {"b2cs",
         {"Type", "Place Of Supply", "Applicable % of Tax Rate", "Rate", "Taxable Value", "Cess Amount",
          "E-Commerce GSTIN"}},
        {"cdnr",
         {"GSTIN/UIN of Recipient", "Receiver Name", "Note Number", "Note Date", "Note Type", "Place Of Supply",
          "Reverse Charge", "Note Supply Type", "Note Value", "Applicable % of Tax Rate", "Rate", "Taxable Value",
          "Cess Amount"}},
        {"cdnur",
         {"UR Type", "Note Number", "Note Date", "Note Type", "Place Of Supply", "Note Value",
          "Applicable % of Tax Rate", "Rate", "Taxable Value", "Cess Amount"}},
        {"exemp",
         {"Description", "Nil Rated Supplies", "Exempted(other than nil rated/non GST supply)", "Non-GST Supplies"}},
        {"hsn",
         {"HSN", "Description", "UQC", "Total Quantity", "Total Value", "Rate", "Taxable Value",
          "Integrated Tax Amount", "Central Tax Amount", "State/UT Tax Amount", "Cess Amount"}},
    };
    QStringList sheets;
    for (const auto& [sheet, heads] : expected) sheets << sheet;
    for (int i = 0; i < int(expected.size()); ++i) {
        const XlsxReader::Book book = XlsxReader::read(path, i + 1);
        EXPECT_EQ(book.sheets, sheets);
        QStringList read;
        // Reads up to the first missing cell and not up to the expected count, so a surplus
        // heading fails as well as a missing one. The column is a single letter, which is enough
        // for up to 26 headings.
        for (int c = 0; book.has(QString(QChar(u'A' + c)) + u'1'); ++c) read << book.text(QString(QChar(u'A' + c)) + u'1');
        EXPECT_EQ(read, expected[size_t(i)].second) << expected[size_t(i)].first.toStdString();
    }
    const XlsxReader::Book exemp = XlsxReader::read(path, 6);
    EXPECT_EQ((QStringList{exemp.text("A2"), exemp.text("A3"), exemp.text("A4"), exemp.text("A5")}),
              (QStringList{"Inter-State supplies to registered persons", "Intra-State supplies to registered persons",
                           "Inter-State supplies to unregistered persons",
                           "Intra-State supplies to unregistered persons"}));
}

TEST_F(GstWorkbooksTest, FromMay2025TheHsnSummaryIsSplitByBuyerAndTheMonthsDocumentsAreListed) {
    // April and May lie on either side of the change, so both layouts are exported from one set of
    // stored documents.
    addProduct(QStringLiteral("P1"), 12);
    const QString registered = QStringLiteral("29AAACQ1234K1ZF");
    // April: the one summary of before.
    store(bill(QStringLiteral("QT/2504/0001"), at(2025, 4, 10), {{400, 12}}, registered));
    // May: a registered buyer's bill and a note against it, consumer bills in two series with a
    // cancelled one among them, a nil-rated line, and a counter return.
    store(bill(QStringLiteral("QT/2505/0001"), at(2025, 5, 2), {{1000, 12}, {500, 5}}, registered));
    store(bill(QStringLiteral("QT/2505/0002"), at(2025, 5, 3), {{200, 12}, {80, 0}}));
    // The odd amount of 999 would stand out in the sums if the cancelled bill were counted. Its
    // number still belongs to the series and is expected in the document list.
    Invoice cancelled = bill(QStringLiteral("QT/2505/0003"), at(2025, 5, 4), {{999, 12}});
    cancelled.status = InvoiceStatus::cancelled;
    store(cancelled);
    store(bill(QStringLiteral("QT/2505/0004"), at(2025, 5, 5), {{300, 18}}));
    store(bill(QStringLiteral("QX/2505/0001"), at(2025, 5, 6), {{100, 12}}));
    // The first note goes against the registered buyer's bill and the second against a consumer
    // bill, so each part of the HSN summary has one return to subtract.
    storeReturn(QStringLiteral("CN-17"), QStringLiteral("ID-QT/2505/0001"), at(2025, 5, 20), {{100, 12}});
    storeReturn(QStringLiteral("CN-9"), QStringLiteral("ID-QT/2505/0002"), at(2025, 5, 21), {{50, 12}});

    // Adds a column below the heading. A sheet with headings alone gives 0, so empty tables can
    // stay in the reconciliation further down.
    const auto sum = [](const XlsxReader::Book& book, char column) {
        double total = 0;
        for (int row = 2; row <= book.lastRow; ++row) total += number(book, QStringLiteral("%1%2").arg(column).arg(row));
        return total;
    };
    const QString april = books->exportGstr1(4, 2025);
    const XlsxReader::Book aprilHsn = XlsxReader::read(april, 7);
    EXPECT_EQ(aprilHsn.sheets, (QStringList{"b2b", "b2cl", "b2cs", "cdnr", "cdnur", "exemp", "hsn"}));
    EXPECT_DOUBLE_EQ(sum(aprilHsn, 'G'), 400);

    const QString may = books->exportGstr1(5, 2025);
    const XlsxReader::Book b2bHsn = XlsxReader::read(may, 7);
    EXPECT_EQ(b2bHsn.sheets, (QStringList{"b2b", "b2cl", "b2cs", "cdnr", "cdnur", "exemp", "hsn(b2b)", "hsn(b2c)",
                                          "docs"}));
    const XlsxReader::Book b2cHsn = XlsxReader::read(may, 8);
    const QStringList hsnHeads{"HSN", "Description", "UQC", "Total Quantity", "Total Value", "Rate", "Taxable Value",
                               "Integrated Tax Amount", "Central Tax Amount", "State/UT Tax Amount", "Cess Amount"};
    for (const XlsxReader::Book* book : {&b2bHsn, &b2cHsn}) {
        QStringList heads;
        for (int c = 0; c < int(hsnHeads.size()); ++c) heads << book->text(QString(QChar(u'A' + c)) + u'1');
        EXPECT_EQ(heads, hsnHeads);
    }
    // The registered buyer's lines, net of the note: 12 % and 5 %.
    ASSERT_EQ(b2bHsn.lastRow, 3);
    EXPECT_DOUBLE_EQ(number(b2bHsn, "F2"), 12);
    EXPECT_DOUBLE_EQ(number(b2bHsn, "G2"), 900);
    EXPECT_DOUBLE_EQ(number(b2bHsn, "I2"), 54);
    EXPECT_DOUBLE_EQ(number(b2bHsn, "F3"), 5);
    EXPECT_DOUBLE_EQ(number(b2bHsn, "G3"), 500);
    // Everything else: 12 % net of the counter return, the nil-rated line and 18 %; nothing cancelled.
    ASSERT_EQ(b2cHsn.lastRow, 4);
    EXPECT_DOUBLE_EQ(number(b2cHsn, "F2"), 12);
    // 200 from the second bill and 100 from the QX bill, less the counter return of 50.
    EXPECT_DOUBLE_EQ(number(b2cHsn, "G2"), 250);
    EXPECT_DOUBLE_EQ(number(b2cHsn, "F3"), 0);
    EXPECT_DOUBLE_EQ(number(b2cHsn, "G3"), 80);
    EXPECT_DOUBLE_EQ(number(b2cHsn, "F4"), 18);
    EXPECT_DOUBLE_EQ(number(b2cHsn, "G4"), 300);
    // The two parts sum to the month: the supply tables, less the notes, plus the nil-rated supplies.
    const double supplied = sum(XlsxReader::read(may, 1), 'L') + sum(XlsxReader::read(may, 2), 'G') +
                            sum(XlsxReader::read(may, 3), 'E') - sum(XlsxReader::read(may, 4), 'L') -
                            sum(XlsxReader::read(may, 5), 'I') + sum(XlsxReader::read(may, 6), 'B');
    EXPECT_DOUBLE_EQ(sum(b2bHsn, 'G') + sum(b2cHsn, 'G'), supplied);
    // The result is 2030: 1400 from the registered part and 630 from the rest. Checking against
    // the bills themselves catches a document that is missing from both sides of the comparison
    // above.
    EXPECT_DOUBLE_EQ(supplied, 1000 + 500 + 200 + 80 + 300 + 100 - 100 - 50);

    const XlsxReader::Book docs = XlsxReader::read(may, 9);
    EXPECT_EQ((QStringList{docs.text("A1"), docs.text("B1"), docs.text("C1"), docs.text("D1"), docs.text("E1")}),
              (QStringList{"Nature of Document", "Sr. No. From", "Sr. No. To", "Total Number", "Cancelled"}));
    ASSERT_EQ(docs.lastRow, 4);
    struct Row {
        const char *nature, *from, *to;
        double total, cancelledCount;
    };
    // Each series has its own row with its first and last number. The total of 4 includes the
    // cancelled bill, which is counted again in the last column. CN-9 comes before CN-17 because
    // the numbers are compared as numbers; as text, CN-17 would be first.
    const Row rows[] = {{"Invoices for outward supply", "QT/2505/0001", "QT/2505/0004", 4, 1},
                        {"Invoices for outward supply", "QX/2505/0001", "QX/2505/0001", 1, 0},
                        {"Credit Note", "CN-9", "CN-17", 2, 0}};
    for (int i = 0; i < 3; ++i) {
        const int row = i + 2;
        EXPECT_EQ(docs.text(QStringLiteral("A%1").arg(row)), QLatin1String(rows[i].nature)) << i;
        EXPECT_EQ(docs.text(QStringLiteral("B%1").arg(row)), QLatin1String(rows[i].from)) << i;
        EXPECT_EQ(docs.text(QStringLiteral("C%1").arg(row)), QLatin1String(rows[i].to)) << i;
        EXPECT_DOUBLE_EQ(number(docs, QStringLiteral("D%1").arg(row)), rows[i].total) << i;
        EXPECT_DOUBLE_EQ(number(docs, QStringLiteral("E%1").arg(row)), rows[i].cancelledCount) << i;
    }

    // A month with only consumer sales still has the registered part, with its headings alone.
    store(bill(QStringLiteral("QT/2506/0001"), at(2025, 6, 2), {{70, 12}}));
    const QString june = books->exportGstr1(6, 2025);
    const XlsxReader::Book juneB2b = XlsxReader::read(june, 7);
    // The sheet is kept even when it has no rows, so the sheets after it keep their positions and
    // the consumer part is still number 8.
    EXPECT_EQ(juneB2b.lastRow, 1);
    EXPECT_EQ(juneB2b.text("A1"), QStringLiteral("HSN"));
    EXPECT_DOUBLE_EQ(sum(XlsxReader::read(june, 8), 'G'), 70);
}

TEST(GstDocumentSeries, ANumberIsCutIntoItsSeriesAndItsPlace) {
    // The trailing digits are the place and all before them is the series, so the 2505 before the
    // slash stays in the series. Leading zeros are lost in the place, and a number without digits
    // at its end has place 0. At most 18 digits are taken, which always fit in 64 bits: of the 22
    // digits in the last case, the first four stay in the series.
    const std::tuple<const char*, const char*, qint64> cases[] = {
        {"V1-T2#2505/0012", "V1-T2#2505/", 12},
        {"CN-9", "CN-", 9},
        {"INV", "INV", 0},
        {"", "", 0},
        {"1234567890123456789012", "1234", 567890123456789012},
    };
    for (const auto& [number, series, place] : cases) {
        const auto [gotSeries, gotPlace] = GstComputation::seriesOf(QString::fromLatin1(number));
        EXPECT_EQ(gotSeries, QLatin1String(series)) << number;
        EXPECT_EQ(gotPlace, place) << number;
    }
}

TEST_F(GstWorkbooksTest, ATaxedLineWithoutAnHsnCodeStopsTheExportByNamingItsBillAndProduct) {
    addProduct(QStringLiteral("P1"), 18);
    // The empty last value is the HSN code. At rate 0 the line passes, which shows that the
    // missing code alone does not stop the export.
    store(bill(QStringLiteral("NIL-1"), at(2025, 3, 2), {{80, 0, QStringLiteral("P1"), QString()}}));
    const QString path = books->exportGstr1(3, 2025);
    const XlsxReader::Book hsn = XlsxReader::read(path, 7);
    EXPECT_EQ(hsn.lastRow, 2) << "a nil-rated line without a code is still listed";
    EXPECT_DOUBLE_EQ(number(hsn, "G2"), 80);

    store(bill(QStringLiteral("INV-77"), at(2025, 3, 3), {{100, 18, QStringLiteral("P9"), QString()}}));
    // Counted after the first, successful export, so the later comparison shows that the refused
    // one added no file, not even a partial one.
    const int before = int(QDir(documents.path()).entryList(QDir::Files).size());
    EXPECT_EQ(failureOf([&] { books->exportGstr1(3, 2025); }),
              QStringLiteral("GSTR-1 cannot be exported: Product P9 on bill INV-77 is taxed but has no HSN code."));
    EXPECT_EQ(int(QDir(documents.path()).entryList(QDir::Files).size()), before);
}

TEST_F(GstWorkbooksTest, Gstr1PlacesEachBillAndRefusesAnInterStateBillWithoutOne) {
    addProduct(QStringLiteral("P1"), 18);
    addCustomer(QStringLiteral("KER"), QStringLiteral("Kerala"));
    addCustomer(QStringLiteral("NOWHERE"), std::nullopt);
    // The final true makes this an inter-state line, taxed as IGST; such a line needs a known
    // state for its place of supply.
    const Line igst{100, 18, QStringLiteral("P1"), QStringLiteral("3004"), true};
    store(bill(QStringLiteral("TO-KERALA"), at(2025, 3, 2), {igst}, std::nullopt, QStringLiteral("KER")));
    Invoice local = bill(QStringLiteral("AT-COUNTER"), at(2025, 3, 3), {{50, 18}});
    // The blanks and the small letter are deliberate: the state has to be matched without regard
    // to either to come out as 29-Karnataka.
    local.deliveryState = QStringLiteral(" karnataka ");
    store(local);
    const XlsxReader::Book b2cs = XlsxReader::read(books->exportGstr1(3, 2025), 3);
    EXPECT_EQ(b2cs.text("B2"), QStringLiteral("32-Kerala"));
    EXPECT_EQ(b2cs.text("B3"), QStringLiteral("29-Karnataka"));

    // This customer has no state, and an inter-state bill cannot fall back to the shop's own
    // state, so the whole export stops and names the bill.
    store(bill(QStringLiteral("INV-9"), at(2025, 3, 4), {igst}, std::nullopt, QStringLiteral("NOWHERE")));
    const int before = int(QDir(documents.path()).entryList(QDir::Files).size());
    EXPECT_EQ(failureOf([&] { books->exportGstr1(3, 2025); }),
              QStringLiteral("Place of supply unknown for invoice INV-9."));
    EXPECT_EQ(int(QDir(documents.path()).entryList(QDir::Files).size()), before);

    // INV-9 is still stored and would fail the export by itself. Getting the permission message
    // instead shows that the permission is checked before the bills are placed.
    refused.insert(QStringLiteral("financials_export_gst"));
    EXPECT_EQ(failureOf([&] { books->exportGstr1(3, 2025); }), AppErrorHandler::kForbidden);
    EXPECT_EQ(failureOf([&] { books->exportGstr3B(GstReportData(3, 2025), 0, 0); }), AppErrorHandler::kForbidden);
}

TEST_F(GstWorkbooksTest, Gstr1OfAnOldMonthComesFromTheCloudAndNeedsTheNetwork) {
    // Like the screen, the export runs off the GUI thread (which refuses network calls).
    addProduct(QStringLiteral("P1"), 12);
    const Invoice old = bill(QStringLiteral("OLD-1"), at(2024, 3, 6), {{100, 12}});
    onWorker([&] { storeInCloud(old); });
    // The local bill of the same month has another amount, so the 100 expected below can only come
    // from the cloud copy.
    store(bill(QStringLiteral("LOCAL-1"), at(2024, 3, 7), {{999, 12}}));
    // Moves the clock 541 days past the start of March 2024, far enough for the month to count as
    // old. It has to happen before the export, which picks its source by age.
    clock.set(GstPeriodDocuments::monthStart(3, 2024).addDays(541));
    const QString path = onWorker([&] { return books->exportGstr1(3, 2024); });
    const XlsxReader::Book b2cs = XlsxReader::read(path, 3);
    EXPECT_EQ(b2cs.lastRow, 2);
    EXPECT_DOUBLE_EQ(number(b2cs, "E2"), 100);

    online = false;
    const int before = int(QDir(documents.path()).entryList(QDir::Files).size());
    // The failure is caught inside the worker, so only its message has to cross back to the test's
    // thread.
    EXPECT_EQ(onWorker([&] { return failureOf([&] { books->exportGstr1(3, 2024); }); }), GstService::kOffline);
    EXPECT_EQ(int(QDir(documents.path()).entryList(QDir::Files).size()), before);
}

TEST_F(GstWorkbooksTest, Gstr3BRoundsEachCellAndAddsTheRoundedCellsInItsTotal) {
    GstReportData report(3, 2025);
    // Each of the two amounts rounds to 0.00, but their plain sum of 0.008 would round to 0.01.
    // The total in B6 must be 0, so that it agrees with the cells above it.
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
    // 1500.456 is rounded to two decimals in the cell itself, not merely shown that way.
    EXPECT_DOUBLE_EQ(number(exempt, "B2"), 1500.46);
    EXPECT_DOUBLE_EQ(number(exempt, "B3"), 0.0);
    EXPECT_DOUBLE_EQ(number(exempt, "B4"), 100);
    const XlsxReader::Book payable = XlsxReader::read(path, 5);
    EXPECT_EQ(payable.text("A5"), QStringLiteral("Cess"));
    EXPECT_EQ(payable.text("A6"), QStringLiteral("TOTAL"));
    EXPECT_EQ(payable.text("C1"), QStringLiteral("Credit Carried In"));
    EXPECT_EQ(payable.text("I1"), QStringLiteral("Tax Paid in Cash"));
    EXPECT_EQ(payable.text("J1"), QStringLiteral("Credit Carried Forward"));
    EXPECT_DOUBLE_EQ(number(payable, "B3"), 0.0);
    EXPECT_DOUBLE_EQ(number(payable, "B4"), 0.0);
    EXPECT_DOUBLE_EQ(number(payable, "B6"), 0.0);
    EXPECT_DOUBLE_EQ(number(payable, "I6"), 0.0);

    // The set-off by head: last month's CGST credit pays this month's CGST, then its IGST; SGST is
    // paid in cash as no CGST credit may pay it.
    GstReportData carried(4, 2025);
    carried.outputIgst = 100;
    carried.outputCgst = 50;
    carried.outputSgst = 50;
    GstHeads in;
    // The heads are in hundredths of a rupee, so 20000 is the credit of 200 read back from C3,
    // while the report's own amounts are in rupees.
    in[GstHeads::cgst] = 20000;
    // The outputs have to be set before this line, as the set-off is worked out from them here and
    // not again by the export. Of the 200, CGST takes 50 and IGST 100, which leaves 50 to carry
    // forward.
    carried.setOff = GstSetOff::work(in, carried.creditHeads(), carried.outputHeads());
    const XlsxReader::Book setOff = XlsxReader::read(books->exportGstr3B(carried, 0, 0), 5);
    EXPECT_EQ(setOff.text("A2"), QStringLiteral("IGST"));
    EXPECT_DOUBLE_EQ(number(setOff, "F2"), 100) << "IGST paid by CGST credit";
    EXPECT_DOUBLE_EQ(number(setOff, "C3"), 200) << "CGST credit carried in";
    EXPECT_DOUBLE_EQ(number(setOff, "F3"), 50) << "CGST paid by its own credit";
    EXPECT_DOUBLE_EQ(number(setOff, "I4"), 50) << "SGST paid in cash";
    EXPECT_DOUBLE_EQ(number(setOff, "J3"), 50) << "CGST credit carried forward";
    EXPECT_DOUBLE_EQ(number(setOff, "I6"), 50);
    EXPECT_DOUBLE_EQ(number(setOff, "J6"), 50);

    // Month 0 stands for a whole financial year, and a third argument narrows it to a quarter; the
    // file name follows the period.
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
    // The folder is read when the export runs, so changing it here is enough and the workbooks
    // need not be built again.
    files.folder = blocker + QStringLiteral("/Documents");
    EXPECT_NE(failureOf([&] { books->exportGstr3B(GstReportData(3, 2025), 0, 0); }), QStringLiteral("(no failure)"));
    // Hidden entries are listed too, so a temporary file left under a dotted name would be
    // noticed.
    EXPECT_EQ(QDir(documents.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("not-a-folder")});
    EXPECT_TRUE(files.written.empty());
}

} // namespace
} // namespace gst_test
