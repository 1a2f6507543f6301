/*
 * Checks the delivery challan, the goods-only paper for a bill, on page and roll printers. The
 * tests build a bill with BillFixture, let PdfService produce the document, and read it back as
 * PDF text and, where the laid-out form is at hand, as rows. The bytes from the service carry no
 * laid-out pages, so row checks need a document from invoiceDocument or from the keeping printer.
 */
#include <gtest/gtest.h>

#include "services/documents/bill_fixture.h"

using namespace BillFixture;

namespace {

// The second line has neither batch nor expiry, so both of its columns must print "-" and not
// close up.
std::vector<InvoiceLineItem> challanLines() {
    InvoiceLineItem dated = line();
    dated.expiryDate = QDateTime(QDate(2027, 3, 31), QTime(0, 0));
    dated.orderedQuantity = 2.5;
    InvoiceLineItem bare = line(QStringLiteral("Cough Syrup"));
    bare.batchNumber.reset();
    bare.unit = QStringLiteral("bottle");
    bare.orderedQuantity = 1;
    return {dated, bare};
}

// A draft holds no number: its challan says so.
void expectChallan(const Printed& p, const char* number = "Challan No: Draft") {
    for (const char* w : {"DELIVERY CHALLAN", number, "Date: 05/03/2026", "(DRAFT INVOICE)", "BILL TO:", "Ravi",
                          "Customer Signature", "Authorized Signatory", "Karnataka - 560001"})
        EXPECT_TRUE(p.has(QString::fromUtf8(w))) << w << "\n in: " << p.text.toStdString();
    // The goods only: no prices, no totals, no tax and no GSTIN.
    for (const char* w : {"₹", "INR", "100.80", "45.00", "Total", "GSTIN", "TAX INVOICE"})
        EXPECT_FALSE(p.has(QString::fromUtf8(w))) << w;
    if (p.document.pages.empty()) return; // bytes only: no rows to read
    // An expiry of 31 March 2027 prints as month and year, 03/27, and the half strip is kept.
    EXPECT_EQ(p.rowOf("B12"), "1 Paracetamol B12 03/27 2.5 PCS") << "2.5 strips go out as sold";
    EXPECT_EQ(p.rowOf("Cough Syrup"), "2 Cough Syrup - - 1 PCS");
    EXPECT_EQ(p.rowOf("S.No"), "S.No Product Description Batch Expiry Quantity Unit");
}

} // namespace

TEST_F(PdfServiceTest, ADraftSharedFromAPagePrinterIsItsChallan) {
    use(laser());
    expectChallan(read(service.generateInvoicePdfBytes(invoice(InvoiceStatus::draft), challanLines(), shop())));
    // The laid-out form, for the rows.
    expectChallan(read(PdfService::invoiceDocument(invoice(InvoiceStatus::draft), challanLines(), shop(), laser(),
                                                   PdfService::InvoiceLayout::Challan)));
}

// The number replaces "Draft" in the heading, but "(DRAFT INVOICE)" is still expected on a
// completed bill.
TEST_F(PdfServiceTest, PrintChallanOfACompletedBillStillPrintsTheChallan) {
    use(laser());
    service.printChallan(invoice(InvoiceStatus::completed), challanLines(), shop());
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(printer.jobs[0].name, "Challan_INV-1.pdf");
    expectChallan(read(printer.jobs[0].document), "Challan No: INV-1");
}

TEST_F(PdfServiceTest, OnARollPrinterTheChallanIsTheReceiptTitledAsOne) {
    use(thermal());
    service.printChallan(invoice(InvoiceStatus::draft), challanLines(), shop());
    ASSERT_EQ(printer.jobs.size(), 1u);
    // The fixture's draft does carry INV-1, and the job name must not use it.
    EXPECT_EQ(printer.jobs[0].name, "Challan_Draft.pdf");
    const Printed p = read(printer.jobs[0].document);
    ASSERT_EQ(p.sizes.size(), 1u);
    // 80 mm is 80 / 25.4 * 72 = 226.77 pt.
    EXPECT_NEAR(p.sizes[0].width(), 226.77, 0.5);
    EXPECT_TRUE(p.has("DELIVERY CHALLAN")) << p.text.toStdString();
    EXPECT_FALSE(p.has("Challan No:"));
}

TEST(Challan, SizesFollowTheBaseAndTheShopFallsBack) {
    PrintSettings s = laser();
    s.fontSize = PrintFontSize::Large;
    const Printed p = read(PdfService::invoiceDocument(invoice(InvoiceStatus::draft), challanLines(), std::nullopt, s,
                                                       PdfService::InvoiceLayout::Challan));
    EXPECT_EQ(p.sizeOf("DELIVERY CHALLAN"), 22);
    EXPECT_EQ(p.sizeOf("(DRAFT INVOICE)"), 10);
    EXPECT_EQ(p.sizeOf("Cough Syrup"), 12);
    EXPECT_EQ(p.sizeOf("Challan No: Draft"), 12);
    EXPECT_EQ(p.sizeOf("OFFICIAL STORE"), 26);
    EXPECT_EQ(p.sizeOf("Customer Signature"), 11);
    // The list matches whole lines only, so these labels stand with no value after them when there
    // is no shop.
    const QStringList lines = p.document.pages[0].textLines();
    EXPECT_TRUE(lines.contains(" -"));
    EXPECT_TRUE(lines.contains("Phone:"));
}
