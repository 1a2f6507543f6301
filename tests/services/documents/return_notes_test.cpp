/*
 * Builds sales and purchase return notes from fixed figures and checks the printed pages through
 * Printed, which read() makes from a laid-out document. The first four tests call the static
 * document builders directly; the last sends both kinds through the service and inspects the jobs
 * its printer received. The builder functions return fresh values, so a test can alter its copy
 * without touching the others. Header and line records hold their own stored amounts, which lets a
 * test set them at odds and see which one a printed figure came from.
 */
#include <gtest/gtest.h>

#include "services/documents/bill_fixture.h"

using namespace BillFixture;

namespace {

// The stored figures agree with each other: 12% of 45 is 5.40, split as 2.70 and 2.70, and 45 +
// 5.40 is 50.40.
SalesReturn salesReturn() {
    SalesReturn r(kBillTime);
    r.returnNo = QStringLiteral("R-1");
    r.originalInvoiceNo = QStringLiteral("INV-1");
    r.customerName = QStringLiteral("Ravi");
    r.reason = QStringLiteral("Damaged");
    r.subtotal = 45;
    r.cgst = 2.70;
    r.sgst = 2.70;
    r.totalAmount = 50.40;
    return r;
}

SalesReturnLineItem salesLine(double quantity = 1, double gstRate = 12) {
    SalesReturnLineItem l(kBillTime);
    l.productName = QStringLiteral("Paracetamol");
    l.batchNumber = QStringLiteral("B12");
    l.quantity = quantity;
    l.unit = QStringLiteral("strip");
    l.rate = 45;
    l.amount = 45;
    l.gstRate = gstRate;
    l.cgst = 2.70;
    l.sgst = 2.70;
    return l;
}

PurchaseReturn purchaseReturn() {
    PurchaseReturn r(kBillTime);
    r.returnNo = QStringLiteral("PR-1");
    r.supplierName = QStringLiteral("Medico Distributors");
    r.subtotal = 300;
    r.igst = 15;
    r.totalAmount = 315;
    return r;
}

PurchaseReturnLineItem purchaseLine() {
    PurchaseReturnLineItem l(kBillTime);
    l.productName = QStringLiteral("Cough Syrup");
    l.batchNumber = QStringLiteral("CS9");
    // 2.75 at 150 would be 412.50, not the stored 300, so a total recomputed from the quantity
    // would show up in the printed row.
    l.quantity = 2.75;
    l.unit = QStringLiteral("bottle");
    l.costRate = 150;
    l.amount = 300;
    l.gstRate = 5;
    l.igst = 15;
    return l;
}

void expectAll(const Printed& p, std::initializer_list<const char*> wanted) {
    for (const char* w : wanted) EXPECT_TRUE(p.has(QString::fromUtf8(w))) << w << "\n in: " << p.text.toStdString();
}

} // namespace

TEST(ReturnNotes, CreditNoteOfASalesReturn) {
    const Printed p = read(PdfService::salesReturnDocument({salesLine()}, salesReturn(), shop(), laser()));
    ASSERT_EQ(p.sizes.size(), 1u);
    EXPECT_NEAR(p.sizes[0].width(), 595.28, 0.5);
    EXPECT_NEAR(p.sizes[0].height(), 841.89, 0.5);
    expectAll(p, {"SALES RETURN / CREDIT NOTE", "Return No: R-1", "Date: 05/03/2026", "Ref Invoice: INV-1",
                  "CUSTOMER:", "Ravi", "Reason: Damaged", "Karnataka - 560001", "Thank you for your business!"});
    // Rows are compared whole, so a column added, dropped or moved fails here even if its text is
    // still on the page.
    EXPECT_EQ(p.rowOf("S.No"), "S.No Description Batch Qty Unit Rate GST% Total");
    EXPECT_EQ(p.rowOf("B12"), "1 Paracetamol B12 1 strip 45.00 12.0% 50.40");
    EXPECT_EQ(p.rowOf("Subtotal"), "Subtotal 45.00");
    EXPECT_EQ(p.rowOf("CGST"), "CGST 2.70");
    EXPECT_EQ(p.rowOf("SGST"), "SGST 2.70");
    EXPECT_EQ(p.rowOf("Refund Amount"), "Refund Amount INR 50.40");
    EXPECT_FALSE(p.has("IGST"));
    // The same shop gives a GSTIN line on a tax invoice, but a return note prints none.
    EXPECT_FALSE(p.has("GSTIN"));
    // The letterhead, the party box and the table keep their 32 pt margins.
    for (const doc::TextRun& run : p.document.pages[0].texts()) {
        EXPECT_GE(run.box.left(), 32 - 0.5) << run.text.toStdString();
        // The right limit works out at 563.78 pt, half a point of tolerance included.
        EXPECT_LE(run.box.right(), 595.28 - 32 + 0.5) << run.text.toStdString();
    }
}

TEST(ReturnNotes, DebitNoteOfAPurchaseReturn) {
    const Printed p = read(PdfService::purchaseReturnDocument({purchaseLine()}, purchaseReturn(), shop(), laser()));
    expectAll(p, {"PURCHASE RETURN / DEBIT NOTE", "Return No: PR-1", "SUPPLIER:", "Medico Distributors"});
    EXPECT_EQ(p.rowOf("S.No"), "S.No Description Batch Qty Unit Cost GST% Total");
    // 315.00 is the line's amount plus its IGST, 300 + 15.
    EXPECT_EQ(p.rowOf("CS9").toStdString(), "1 Cough Syrup CS9 2.75 bottle 150.00 5.0% 315.00") << "2.75 as returned";
    EXPECT_EQ(p.rowOf("Total Amount"), "Total Amount INR 315.00");
    // IGST only: no CGST or SGST rows.
    EXPECT_EQ(p.rowOf("IGST"), "IGST 15.00");
    for (const char* w : {"Ref Invoice", "CGST", "SGST", "Reason:", "Refund Amount"}) EXPECT_FALSE(p.has(w)) << w;
}

TEST(ReturnNotes, TotalsGstRatesSizesAndTheShopFallback) {
    SalesReturn untaxed = salesReturn();
    // Only the note's own taxes are cleared; the line still carries 2.70 + 2.70, which the 50.40
    // in its row shows.
    untaxed.cgst = untaxed.sgst = 0;
    untaxed.totalAmount = 999; // stored totals are printed as stored
    untaxed.reason = QString();
    PrintSettings small = laser();
    small.fontSize = PrintFontSize::Small;
    const Printed p = read(PdfService::salesReturnDocument({salesLine(1, 12.5)}, untaxed, std::nullopt, small));
    // No tax: Subtotal, the rule and the total.
    const QStringList lines = p.document.pages[0].textLines();
    const qsizetype subtotal = lines.indexOf("Subtotal");
    // Without this stop a missing label would give index -1, and the slice below would compare
    // unrelated texts.
    ASSERT_GE(subtotal, 0);
    // A label and its figure are separate texts, so four neighbours make two rows, with no tax row
    // between them.
    EXPECT_EQ(lines.mid(subtotal, 4), (QStringList{"Subtotal", "45.00", "Refund Amount", "INR 999.00"}));
    // The line's own total comes from the line.
    EXPECT_EQ(p.rowOf("B12"), "1 Paracetamol B12 1 strip 45.00 12.5% 50.40");
    EXPECT_FALSE(p.has("Reason:")) << "an empty reason prints no line";
    EXPECT_TRUE(lines.contains("OFFICIAL STORE"));
    // With a shop this line reads "Karnataka - 560001"; without one only the separator is left.
    EXPECT_TRUE(lines.contains(" -"));
    EXPECT_TRUE(lines.contains("Phone:"));
    EXPECT_EQ(p.sizeOf("SALES RETURN / CREDIT NOTE"), 16);
    EXPECT_EQ(p.sizeOf("OFFICIAL STORE"), 22);
    EXPECT_EQ(p.sizeOf("Description"), 8);
    EXPECT_EQ(p.sizeOf("Paracetamol"), 7);
    EXPECT_EQ(p.sizeOf("Refund Amount"), 10);
    EXPECT_EQ(p.sizeOf("INR 999.00"), 10);
    EXPECT_EQ(p.sizeOf("Ref Invoice: INV-1"), 7);
}

TEST(ReturnNotes, ManyLinesContinueUnderTheHeaderAndTheSummaryFollowsOnTheLastPage) {
    std::vector<SalesReturnLineItem> lines;
    for (int i = 1; i <= 60; ++i) {
        SalesReturnLineItem l = salesLine();
        // Distinct names let each row be counted; the batch is B12 on all sixty.
        l.productName = QStringLiteral("Item %1").arg(i);
        lines.push_back(l);
    }
    const Printed p = read(PdfService::salesReturnDocument(lines, salesReturn(), shop(), laser()));
    ASSERT_GE(p.document.pages.size(), 2u);
    const int last = int(p.document.pages.size()) - 1;
    // Page 0 is left out because it opens with the letterhead, not the table header.
    for (int page = 1; page <= last; ++page)
        EXPECT_EQ(p.document.pages[size_t(page)].textLines().mid(0, 8),
                  (QStringList{"S.No", "Description", "Batch", "Qty", "Unit", "Rate", "GST%", "Total"}));
    // A count of one for "Item 1" also relies on whole-text matching, since "Item 10" to "Item 19"
    // are in the document too.
    for (int i = 1; i <= 60; ++i) EXPECT_EQ(p.runs(QStringLiteral("Item %1").arg(i)).size(), 1u) << i;
    EXPECT_EQ(p.pageOf("Refund Amount"), last);
    EXPECT_EQ(p.pageOf("Thank you for your business!"), last);
}

TEST_F(PdfServiceTest, NotesPrintUnderTheirJobNamesOnA4WhateverThePrinter) {
    // A thermal printer is set up on purpose: both notes must still come out at A4 width.
    use(thermal());
    service.printSalesReturn({salesLine()}, salesReturn(), shop());
    service.printPurchaseReturn({purchaseLine()}, purchaseReturn(), std::nullopt);
    ASSERT_EQ(printer.jobs.size(), 2u);
    EXPECT_EQ(printer.jobs[0].name, "SalesReturn_R-1.pdf");
    EXPECT_EQ(printer.jobs[1].name, "PurchaseReturn_PR-1.pdf");
    for (const auto& job : printer.jobs) EXPECT_NEAR(job.document.pages.at(0).size.width(), 595.28, 0.5);
    EXPECT_TRUE(printer.jobs[1].document.pages[0].textLines().contains("PURCHASE RETURN / DEBIT NOTE"));
}
