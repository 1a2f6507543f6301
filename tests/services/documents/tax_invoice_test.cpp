#include <gtest/gtest.h>

#include <functional>

#include "services/documents/bill_fixture.h"

using namespace BillFixture;

namespace {

Printed taxInvoice(const Invoice& invoice, const std::vector<InvoiceLineItem>& lines, const PdfService::Shop& shop,
                   const PrintSettings& settings = laser()) {
    return read(PdfService::invoiceDocument(invoice, lines, shop, settings, PdfService::InvoiceLayout::TaxInvoice));
}

void expectAll(const Printed& p, std::initializer_list<const char*> wanted) {
    for (const char* w : wanted) EXPECT_TRUE(p.has(QString::fromUtf8(w))) << w << "\n in: " << p.text.toStdString();
}

} // namespace

TEST(TaxInvoice, ShowsTheShopTheCustomerTheLineAndTheTaxSummary) {
    const Printed p = taxInvoice(invoice(), {line()}, shop());
    ASSERT_EQ(p.sizes.size(), 1u);
    EXPECT_NEAR(p.sizes[0].width(), 595.3, 0.5);
    expectAll(p, {"TAX INVOICE", "Invoice No: INV-1", "Date: 05/03/2026", "GSTIN: 29ABCDE1234F1Z5",
                  "Karnataka - 560001", "Phone: 9876543210", "BILL TO:", "Ravi", "Phone: 9000000001", "12.0%", "100.80",
                  "Subtotal (MRP) 112.00", "Gross Discount -5.00", "Taxable Amount 90.00", "CGST 5.40", "SGST 5.40",
                  "INR 101.00", "Thank you for your business!", "This is a computer generated invoice."});
    EXPECT_EQ(p.rowOf("Grand Total"), "Grand Total INR 101.00");
    EXPECT_EQ(p.rowOf("Payment Mode"), "Payment Mode UPI") << "paid in full: the mode, no balance";
    EXPECT_FALSE(p.has("Balance Due"));
    Invoice owing = invoice();
    owing.balanceAmount = 20;
    const Printed part = taxInvoice(owing, {line()}, shop());
    EXPECT_EQ(part.rowOf("Balance Due"), "Balance Due INR 20.00");
    EXPECT_EQ(part.rowOf("Payment Mode"), "Payment Mode UPI");
    EXPECT_FALSE(p.has("IGST"));
    EXPECT_FALSE(p.has("CANCELLED"));

    // The ten headers stand in one row, in order.
    const QStringList lines = p.document.pages[0].textLines();
    const QStringList headers{"S.No", "Description", "HSN", "Batch", "Qty", "MRP", "Disc", "Rate", "GST%", "Total"};
    const qsizetype first = lines.indexOf("S.No");
    ASSERT_GE(first, 0);
    EXPECT_EQ(lines.mid(first, headers.size()), headers);
    // The row of the line: its cells in the same order (the name, at its own size, stands apart).
    EXPECT_EQ(p.rowOf("45.00"), "1 B12 2 56.00 5.00 45.00 12.0% 100.80") << "a line without a code leaves HSN blank";
    EXPECT_FALSE(p.has("Place of Supply")) << "an intra-state bill";
    // The total was rounded to whole rupees: the difference is shown so that the rows add up.
    expectAll(p, {"Round Off +0.20"});
}

// The text layer holds letters, never a ligature glyph: "Round Off" is found as typed.
TEST(TaxInvoice, TheTextLayerHasNoLigatures) {
    const Printed p = taxInvoice(invoice(), {line()}, shop());
    QTemporaryDir dir;
    const QString file = PdfTools::write(dir.path() + "/bill.pdf", p.document.toPdf());
    const QString raw =
        PdfTools::run(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")});
    EXPECT_TRUE(raw.contains(QStringLiteral("Round Off"))) << raw.toStdString();
    EXPECT_FALSE(raw.contains(QRegularExpression(QStringLiteral("[\\x{FB00}-\\x{FB06}]")))) << raw.toStdString();
}

TEST(TaxInvoice, PrintSettingsAndTheBillChangeTheSummaryAndHeader) {
    struct Case {
        const char* name;
        std::function<void(Invoice&, InvoiceLineItem&, PrintSettings&, PdfService::Shop&)> change;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    const std::vector<Case> cases{
        {"breakdown off, paid",
         [](Invoice&, InvoiceLineItem&, PrintSettings& s, PdfService::Shop&) { s.showTaxBreakdown = false; },
         {"TOTAL AMOUNT :", "₹101.00", "Payment Mode: UPI"},
         {"Balance Due", "Grand Total", "Subtotal (MRP)", "Round Off"}},
        {"breakdown off, balance due",
         [](Invoice& inv, InvoiceLineItem&, PrintSettings& s, PdfService::Shop&) {
             s.showTaxBreakdown = false;
             inv.balanceAmount = 20;
         },
         {"Balance Due :", "₹20.00"},
         {}},
        {"breakdown on, balance due",
         [](Invoice& inv, InvoiceLineItem&, PrintSettings&, PdfService::Shop&) { inv.balanceAmount = 20; },
         {"Balance Due", "INR 20.00", "Payment Mode"},
         {}},
        {"breakdown on, on credit",
         [](Invoice& inv, InvoiceLineItem&, PrintSettings&, PdfService::Shop&) {
             inv.balanceAmount = 101;
             inv.paymentMode.clear();
         },
         {"Balance Due"},
         {"Payment Mode"}},
        {"signature off",
         [](Invoice&, InvoiceLineItem&, PrintSettings& s, PdfService::Shop&) { s.showSignatureLine = false; },
         {"Grand Total"},
         {"Thank you for your business!", "computer generated"}},
        {"no shop profile",
         [](Invoice&, InvoiceLineItem&, PrintSettings&, PdfService::Shop& shop) { shop.reset(); },
         {"OFFICIAL STORE", "Phone: "},
         {"GSTIN:"}},
        {"inter-state",
         [](Invoice& inv, InvoiceLineItem& l, PrintSettings&, PdfService::Shop&) {
             inv.cgst = inv.sgst = 0;
             inv.igst = 10.80;
             l.cgst = l.sgst = 0;
             l.igst = 10.80;
         },
         {"SGST 0.00 IGST 10.80 Round Off +0.20", "100.80"},
         {}},
        {"warranty",
         [](Invoice&, InvoiceLineItem& l, PrintSettings&, PdfService::Shop&) { l.warrantyPeriodMonths = 12; },
         {"Warranty: 12 Months"},
         {}},
        {"no warranty", [](Invoice&, InvoiceLineItem&, PrintSettings&, PdfService::Shop&) {}, {}, {"Warranty"}},
        {"cancelled",
         [](Invoice& inv, InvoiceLineItem&, PrintSettings&, PdfService::Shop&) {
             inv.status = InvoiceStatus::cancelled;
         },
         {"CANCELLED"},
         {}},
        {"fractions",
         [](Invoice&, InvoiceLineItem& l, PrintSettings&, PdfService::Shop&) {
             l.orderedQuantity = 1.5;
             l.gstRate = 18;
             l.batchNumber.reset();
         },
         {"18.0%"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Invoice inv = invoice();
        InvoiceLineItem l = line();
        PrintSettings s = laser();
        PdfService::Shop sh = shop();
        c.change(inv, l, s, sh);
        const Printed p = taxInvoice(inv, {l}, sh, s);
        for (const char* w : c.present)
            EXPECT_TRUE(p.has(QString::fromUtf8(w))) << w << "\n in: " << p.text.toStdString();
        for (const char* w : c.absent) EXPECT_FALSE(p.has(QString::fromUtf8(w))) << w;
        if (std::string(c.name) == "fractions") {
            EXPECT_EQ(p.rowOf("45.00"), "1 - 1.5 56.00 5.00 45.00 18.0% 100.80") << "no batch, 1.5 units as sold";
        }
        if (std::string(c.name) == "no shop profile") {
            const QStringList lines = p.document.pages[0].textLines();
            EXPECT_EQ(lines.front(), "OFFICIAL STORE");
            EXPECT_TRUE(lines.contains(" -")) << lines.join('|').toStdString();
        }
        if (std::string(c.name) == "cancelled") {
            // Right under the title.
            const double y = p.runs("CANCELLED").at(0).origin.y();
            EXPECT_GT(y, p.runs("TAX INVOICE").at(0).origin.y());
            EXPECT_LT(y, p.runs("Invoice No: INV-1").at(0).origin.y());
        }
    }
}

TEST(TaxInvoice, SmallBaseSizeLeavesTheNamedTwelvePointTexts) {
    PrintSettings s = laser();
    s.fontSize = PrintFontSize::Small;
    InvoiceLineItem l = line();
    l.warrantyPeriodMonths = 6;
    const Printed p = taxInvoice(invoice(InvoiceStatus::cancelled), {l}, shop(), s);
    EXPECT_EQ(p.sizeOf("TAX INVOICE"), 18);
    EXPECT_EQ(p.sizeOf("CANCELLED"), 12);
    EXPECT_EQ(p.sizeOf("Shop"), 22);
    EXPECT_EQ(p.sizeOf("S.No"), 8);
    EXPECT_EQ(p.sizeOf("45.00"), 7);
    EXPECT_EQ(p.sizeOf("Paracetamol"), 12);
    EXPECT_EQ(p.sizeOf("Warranty: 6 Months"), 5);
    EXPECT_EQ(p.sizeOf("Ravi"), 12);
    EXPECT_EQ(p.sizeOf("Thank you for your business!"), 12);
    EXPECT_EQ(p.sizeOf("Grand Total"), 12);
    EXPECT_TRUE(p.runs("CANCELLED").front().style.bold);
}

TEST_F(PdfServiceTest, PrintsTheTaxInvoiceUnderItsJobNameWhateverTheStatus) {
    use(laser());
    service.printInvoice(invoice(InvoiceStatus::draft), {line()}, shop());
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(printer.jobs[0].name, "Invoice_Draft.pdf");
    const QStringList lines = printer.jobs[0].document.pages[0].textLines();
    EXPECT_TRUE(lines.contains("TAX INVOICE"));
    EXPECT_FALSE(lines.contains("DELIVERY CHALLAN"));

    // The bytes for sharing are the same tax invoice for a bill that is not a draft.
    const Printed shared = read(service.generateInvoicePdfBytes(invoice(), {line()}, shop()));
    EXPECT_TRUE(shared.has("TAX INVOICE")) << shared.text.toStdString();
    EXPECT_TRUE(shared.has("INR 101.00"));
}

TEST_F(PdfServiceTest, DamagedSettingsFailThePrintAndNothingIsPrinted) {
    preferences.setString(PrintSettingsService::kStoreKey, QStringLiteral("{\"paperSize\":9}"));
    EXPECT_THROW(service.printInvoice(invoice(), {line()}, shop()), PrintSettingsFormatException);
    EXPECT_THROW(service.generateInvoicePdfBytes(invoice(), {line()}, shop()), PrintSettingsFormatException);
    EXPECT_TRUE(printer.jobs.empty());
}

TEST(TaxInvoice, ALongBillContinuesItsTableUnderTheHeaderAndEndsWithOneSummary) {
    std::vector<InvoiceLineItem> lines;
    for (int i = 1; i <= 60; ++i) lines.push_back(line(QStringLiteral("Item %1").arg(i)));
    const Printed p = taxInvoice(invoice(), lines, shop());
    ASSERT_GE(p.document.pages.size(), 2u);
    EXPECT_EQ(p.sizes.size(), p.document.pages.size());
    const int last = int(p.document.pages.size()) - 1;
    for (int page = 1; page <= last; ++page) {
        // Each later page starts with the header row, at the top margin.
        const QStringList texts = p.document.pages[size_t(page)].textLines();
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_EQ(texts.mid(0, 10),
                  (QStringList{"S.No", "Description", "HSN", "Batch", "Qty", "MRP", "Disc", "Rate", "GST%", "Total"}))
            << "page " << page + 1;
    }
    for (int i = 1; i <= 60; ++i) EXPECT_EQ(p.runs(QStringLiteral("Item %1").arg(i)).size(), 1u) << i;
    // The summary and the closing lines come once, whole, after the table.
    EXPECT_EQ(p.runs("Grand Total").size(), 1u);
    EXPECT_EQ(p.pageOf("Grand Total"), last);
    EXPECT_EQ(p.pageOf("Subtotal (MRP)"), last);
    EXPECT_EQ(p.pageOf("Item 60"), last);
    EXPECT_EQ(p.runs("Thank you for your business!").size(), 1u);
    EXPECT_EQ(p.runs("TAX INVOICE").size(), 1u);
    // Nothing runs into the bottom margin.
    const double bottom = 841.89 - 15 * PrintSettingsService::kPointsPerMm;
    for (const doc::Page& page : p.document.pages)
        for (const doc::TextRun& run : page.texts())
            EXPECT_LE(run.box.bottom(), bottom + 0.5) << run.text.toStdString();
}

// A loose 1.5-unit line of an inter-state bill, read back as a buyer's PDF reader reads it: the
// quantity as sold (so quantity × rate is the line's charge), the line's HSN code in its own
// column, and the place of supply of an IGST bill (the delivery state, else the customer's).
TEST(TaxInvoice, PrintsTheQuantitySoldTheHsnCodeAndThePlaceOfSupplyOfAnIgstBill) {
    InvoiceLineItem loose = line(QStringLiteral("Loose Dal"));
    loose.orderedQuantity = 1.5;
    loose.rate = 36;
    loose.amount = 54;
    loose.discount = 0;
    loose.mrp = 40;
    loose.gstRate = 5;
    loose.cgst = loose.sgst = 0;
    loose.igst = 2.70;
    loose.hsnCode = QStringLiteral("07133100");
    Invoice inter = invoice();
    inter.cgst = inter.sgst = 0;
    inter.subtotal = 54;
    inter.igst = 2.70;
    inter.totalAmount = 57;
    const struct {
        const char* name;
        std::optional<QString> deliveryState;
        std::optional<QString> customerState;
        const char* place;
    } cases[] = {
        {"the customer's state", std::nullopt, QStringLiteral("Kerala"), "Place of Supply: Kerala"},
        {"the delivery state first", QStringLiteral("Kerala"), QStringLiteral("Goa"), "Place of Supply: Kerala"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Invoice bill = inter;
        bill.deliveryState = c.deliveryState;
        const Printed p = read(PdfService::invoiceDocument(bill, {loose}, shop(), laser(),
                                                           PdfService::InvoiceLayout::TaxInvoice, c.customerState));
        EXPECT_TRUE(p.has(QString::fromUtf8(c.place))) << p.text.toStdString();
        EXPECT_FALSE(p.has("Place of Supply: Goa"));
        EXPECT_EQ(p.rowOf("36.00"), "1 07133100 B12 1.5 40.00 0.00 36.00 5.0% 56.70");
        EXPECT_TRUE(p.has("IGST 2.70"));
    }
    // The same line on an intra-state bill names no place of supply; a laid-out line keeps its code.
    InvoiceLineItem local = loose;
    local.igst = 0;
    local.cgst = local.sgst = 1.35;
    const Printed p = read(PdfService::invoiceDocument(
        invoice(), {local}, shop(), laser(), PdfService::InvoiceLayout::TaxInvoice, QStringLiteral("Kerala")));
    EXPECT_FALSE(p.has("Place of Supply")) << p.text.toStdString();
    EXPECT_TRUE(p.has("07133100"));
}

// The service looks the customer's state up only for a bill that charges IGST.
TEST_F(PdfServiceTest, AnIgstBillSharedAsPdfNamesTheCustomersStateAsItsPlaceOfSupply) {
    QStringList asked;
    PdfService withCustomers{settings, [&](const QString& customerId) -> std::optional<QString> {
                                 asked << customerId;
                                 return QStringLiteral("Kerala");
                             }};
    Invoice inter = invoice();
    inter.customerId = QStringLiteral("C-KL");
    inter.cgst = inter.sgst = 0;
    inter.igst = 10.80;
    EXPECT_TRUE(read(withCustomers.generateInvoicePdfBytes(inter, {line()}, shop())).has("Place of Supply: Kerala"));
    EXPECT_EQ(asked, QStringList{QStringLiteral("C-KL")});
    Invoice local = invoice();
    local.customerId = QStringLiteral("C-KA");
    EXPECT_FALSE(read(withCustomers.generateInvoicePdfBytes(local, {line()}, shop())).has("Place of Supply"));
    EXPECT_EQ(asked.size(), 1) << "an intra-state bill needs no look-up";
}
