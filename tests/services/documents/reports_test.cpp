/*
 * Checks two reports, the audit of one stock batch and the performance of users over a period, by
 * building them, writing real PDFs and reading the text back. Small builders supply a batch or a
 * user with known figures, and each test alters what it needs. Colours are checked on the laid-out
 * document, because the extracted text has lost them. The print tests use a recording printer and
 * compare the job name with the proposed file name.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "services/documents/procurement_audit_report.h"
#include "services/documents/user_performance_report.h"
#include "support/pdf_tools.h"
#include "support/recording_printing_service.h"

namespace {

const QDateTime kNow(QDate(2026, 12, 14), QTime(15, 30));

struct Read {
    doc::LaidOutDocument document;
    QString text;
    QString file;
    std::vector<QSizeF> sizes;
    // Owns the folder that holds the PDF. Sharing it lets a Read be copied while the file stays on
    // disk until the last copy is gone, which the page-by-page reading below depends on.
    std::shared_ptr<QTemporaryDir> dir = std::make_shared<QTemporaryDir>();
};

Read read(doc::LaidOutDocument document) {
    Read r;
    // The PDF must be written before the document is moved into the result on the next line.
    r.file = PdfTools::write(r.dir->filePath("r.pdf"), document.toPdf());
    r.document = std::move(document);
    r.text = PdfTools::text(r.file);
    r.sizes = PdfTools::pageSizes(r.file);
    return r;
}

// Reports each missing part separately along with the whole text, so one run shows everything that
// is absent.
void expectAll(const QString& text, std::initializer_list<const char*> parts) {
    for (const char* part : parts)
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n in: " << text.toStdString();
}

// The quantities agree with each other: 6 available, 1 reserved and 3 sold make the 10 received,
// so availability is 6 / 10 = 60.0%. The cost of zero is deliberate, and product, supplier and
// shop are left out.
ProcurementAuditReport::Input batchInput() {
    ProductBatch batch(QDateTime(QDate(2026, 11, 2), QTime(10, 0)));
    batch.batchNumber = "B/12 A";
    batch.supplierId = "S-9";
    batch.costPrice = 0;
    batch.mrp = 50;
    batch.quantityReceived = 10;
    batch.quantityAvailable = 6;
    batch.quantityReserved = 1;
    batch.quantitySold = 3;
    batch.status = "active";
    ProcurementAuditReport::Input input{batch, std::nullopt, std::nullopt, std::nullopt};
    return input;
}

// Looks at the first page and needs the whole text of a run to match. If none does, it returns an
// invalid colour, which equals none of the expected ones.
QColor colourOf(const doc::LaidOutDocument& document, const QString& text) {
    for (const doc::TextRun& run : document.pages.front().texts())
        if (run.text == text) return run.style.color;
    return {};
}

} // namespace

TEST(ProcurementAuditReport, FreeStockHasNoMarginAndMissingRecordsSaySo) {
    const Read r = read(ProcurementAuditReport::build(batchInput(), kNow));
    ASSERT_EQ(r.sizes.size(), 1u);
    EXPECT_NEAR(r.sizes[0].width(), 595.28, 0.5);
    expectAll(r.text, {"OFFICIAL STORE",
                       "Phone:",
                       "PROCUREMENT AUDIT REPORT",
                       "Date: 14/12/2026 15:30",
                       "UNKNOWN PRODUCT",
                       "Batch: B/12 A",
                       "ACTIVE",
                       "SUPPLY SOURCE",
                       "Supplier: Unknown",
                       "Supplier ID: S-9",
                       "Vendor Invoice: N/A",
                       "Purchase Order: N/A",
                       "MRP: INR 50.00",
                       "Cost Price: INR 0.00",
                       "Expiry Date: No expiry",
                       "Days to Expiry: N/A (non-perishable)",
                       "Initial Received",
                       "Availability %",
                       "10 6 1 3 60.0%",
                       "FINANCIAL ANALYSIS",
                       "Total Procurement Cost",
                       "INR 0.00",
                       "INR 500.00",
                       "BATCH TIMELINE",
                       "Manufactured",
                       "Received Date",
                       "02 Nov 2026",
                       "Thank you for your business!"});
    // With 10 received at an MRP of 50 the value is 500, and with a cost of 0 the profit is 500
    // too, so the amount must appear twice.
    EXPECT_EQ(r.text.count("INR 500.00"), 2) << "MRP value and profit";
    // A cost of nothing gives no margin rather than 50000.0%.
    EXPECT_TRUE(r.text.contains("Profit Margin INR 0.00 INR 500.00 INR 500.00 N/A")) << r.text.toStdString();
    EXPECT_FALSE(r.text.contains("50000"));
    EXPECT_EQ(colourOf(r.document, "ACTIVE"), QColor(0x2E, 0x7D, 0x32));
}

TEST(ProcurementAuditReport, ExpiryStatusRecordsAndRatios) {
    ProcurementAuditReport::Input input = batchInput();
    // Three days before 14 December is the 11th, shown both as a date and as -3 days: a passed
    // expiry is counted as negative, not cut off at zero.
    input.batch.expiryDate = kNow.addDays(-3);
    // Prints as ACTIVE just like the lower-case status, so only the colour tells the two apart.
    input.batch.status = "Active";
    input.batch.costPrice = 40;
    // Nothing received but 5 available would make availability a division by zero; N/A is
    // expected.
    input.batch.quantityReceived = 0;
    input.batch.quantityAvailable = 5;
    input.batch.invoiceNumber = "PI-7";
    Product product(kNow);
    product.name = "Basmati Rice";
    input.product = product;
    Supplier supplier(kNow);
    supplier.name = "Kaveri Traders";
    input.supplier = supplier;
    Vendor shop(kNow);
    shop.businessName = "Asha Stores ";
    input.shop = shop;
    const Read r = read(ProcurementAuditReport::build(input, kNow));
    expectAll(r.text, {"Asha Stores", "BASMATI RICE", "Supplier: Kaveri Traders", "Vendor Invoice: PI-7",
                       "Days to Expiry: -3 days", "Expiry Date: 11 Dec 2026", "0 5 1 3 N/A"});
    EXPECT_FALSE(r.text.contains("500.0%")) << "no received quantity, no availability";
    EXPECT_EQ(colourOf(r.document, "ACTIVE"), QColor(0xC6, 0x28, 0x28)) << "only exactly \"active\" is green";

    // Now the ratios can be worked out: cost 10 × 40 = 400, value 10 × 50 = 500, profit 100,
    // margin 100 / 400 = 25.0% and availability 5 / 10 = 50.0%. The margin is taken on cost, not
    // on the selling value, which would give 20.0%.
    input.batch.quantityReceived = 10;
    const Read costed = read(ProcurementAuditReport::build(input, kNow));
    expectAll(costed.text,
              {"INR 400.00", "INR 100.00", "Profit Margin INR 400.00 INR 500.00 INR 100.00 25.0%", "50.0%"});
}

TEST(ProcurementAuditReport, PrintsThroughTheDialogUnderTheBatchNumberAsStored) {
    RecordingPrintingService printing;
    ProcurementAuditReport::print(printing, batchInput(), kNow);
    ASSERT_EQ(printing.jobs.size(), 1u);
    EXPECT_TRUE(printing.jobs[0].viaDialog);
    EXPECT_EQ(printing.jobs[0].jobName, "Procurement_Detail_B/12 A.pdf");
    EXPECT_EQ(printing.jobs[0].copies, 1);
    // The two names differ on purpose: the job keeps the batch number as it is, while the file
    // name has its slash and space replaced by underscores.
    EXPECT_EQ(ProcurementAuditReport::proposedFileName(batchInput().batch), "Procurement_Detail_B_12_A.pdf");
}

namespace {

// Only invoices and revenue grow with the number; user 2 has 1000.5 × 2 = 2001.00. The other
// counts stay equal, which keeps rows easy to predict.
UserPerformanceReport userReport(int i, const QString& role = "cashier") {
    User user(kNow);
    user.fullName = QString("User %1").arg(i);
    user.role = role;
    UserPerformanceReport report(user);
    report.invoicesCreated = i;
    report.totalRevenue = 1000.5 * i;
    report.totalProfit = 1000;
    report.customersCreated = 2;
    report.invoicesDelivered = 3;
    report.invoicesPicked = 4;
    return report;
}

} // namespace

TEST(UserPerformanceDocument, ThePeriodTheRowsAndTheScore) {
    Vendor shop(kNow);
    shop.businessName = "Asha Stores";
    shop.address = "12 Main Rd";
    shop.gstNumber = "29ABCDE1234F1Z5";
    const UserPerformanceDocument::Input input{
        QDate(2026, 11, 1), QDate(2026, 11, 30), {userReport(1, "delivery_person"), userReport(2)}, shop};
    const Read r = read(UserPerformanceDocument::build(input, kNow));
    ASSERT_EQ(r.sizes.size(), 1u);
    // A row is matched as one string, so the order of its columns is checked too. Both users score
    // 93.0 although their invoices and revenue differ.
    expectAll(r.text,
              {"Asha Stores", "12 Main Rd", "GSTIN: 29ABCDE1234F1Z5", "USER PERFORMANCE & AUDIT",
               "Period: 01 Nov 2026 - 30 Nov 2026", "Generated: 14 Dec 2026", "PERFORMANCE METRICS SUMMARY",
               "User Role Invoices Revenue Profit Customers Score", "User 1 DELIVERY_PERSON 1 1000.50 1000.00 2 93.0",
               "User 2 CASHIER 2 2001.00 1000.00 2 93.0", "Corvanta - Confidential Business Report", "Page 1 of 1"});
    // Rows keep the order of the input: user 2 has the higher revenue and still comes second.
    EXPECT_LT(r.text.indexOf("User 1 "), r.text.indexOf("User 2 "));
}

TEST(UserPerformanceDocument, ManyUsersRunOverPagesUnderTheLetterheadAndWithoutAShop) {
    UserPerformanceDocument::Input input{QDate(2026, 11, 1), QDate(2026, 11, 30), {}, std::nullopt};
    for (int i = 1; i <= 60; ++i) input.reports.push_back(userReport(i));
    const Read r = read(UserPerformanceDocument::build(input, kNow));
    const int pages = int(r.sizes.size());
    // The exact number of pages is left open, as it depends on row height; the footer is checked
    // against whatever number was found.
    ASSERT_GE(pages, 2);
    for (int k = 1; k <= pages; ++k) {
        // Page numbers start at 1 here, and giving the same first and last page extracts just that
        // one. The simplified text has single spaces, so table cells can be matched as a plain
        // row.
        const QString text = PdfTools::run("pdftotext", {"-enc", "UTF-8", "-f", QString::number(k), "-l",
                                                         QString::number(k), r.file, "-"})
                                 .simplified();
        // Letterhead, period and column headings must be on every page, here with the fallback
        // heading because no shop is given.
        expectAll(text, {"OFFICIAL STORE", "GSTIN: N/A", "Period: 01 Nov 2026 - 30 Nov 2026", "User Role Invoices"});
        EXPECT_TRUE(text.contains(QString("Page %1 of %2").arg(k).arg(pages))) << k;
    }
    EXPECT_TRUE(r.text.contains("User 60 CASHIER"));

    // With no users there must still be one page with the column headings and no rows.
    input.reports.clear();
    const Read empty = read(UserPerformanceDocument::build(input, kNow));
    EXPECT_EQ(empty.sizes.size(), 1u);
    const QStringList lines = empty.document.pages[0].textLines();
    for (const char* header : {"User", "Role", "Invoices", "Revenue", "Profit", "Customers", "Score"})
        EXPECT_TRUE(lines.contains(header)) << header;
    EXPECT_FALSE(empty.text.contains("CASHIER"));
}

TEST(UserPerformanceDocument, PrintsThroughTheDialogUnderThePeriod) {
    RecordingPrintingService printing;
    const UserPerformanceDocument::Input input{QDate(2026, 11, 1), QDate(2026, 11, 30), {userReport(1)}, std::nullopt};
    UserPerformanceDocument::print(printing, input, kNow);
    ASSERT_EQ(printing.jobs.size(), 1u);
    EXPECT_TRUE(printing.jobs[0].viaDialog);
    // The job name shows the dates with slashes; the proposed file name uses underscores instead,
    // since a slash would be read as a folder.
    EXPECT_EQ(printing.jobs[0].jobName, "User_Performance_Report_01/11/2026_to_30/11/2026.pdf");
    EXPECT_EQ(UserPerformanceDocument::proposedFileName(input.firstDay, input.lastDay),
              "User_Performance_Report_01_11_2026_to_30_11_2026.pdf");
}
