#include <gtest/gtest.h>

#include <functional>

#include "services/documents/bill_fixture.h"
#include "support/bill_cases.h"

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
                  "Subtotal (MRP) 112.00", "Discount -11.20", "Taxable Amount (included) 90.00", "CGST (included) 5.40",
                  "SGST (included) 5.40",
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
    // Every figure with its tax: two at 56.00 less 11.20 is the line's 100.80, 50.40 a strip.
    EXPECT_EQ(p.rowOf("50.40"), "1 B12 2 56.00 11.20 50.40 12.0% 100.80") << "a line without a code leaves HSN blank";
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
         {"Round Off +0.20", "IGST (included) 10.80", "100.80"},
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
            // 1.5 at 56.00 is 84.00, below the line's 100.80 charged: nothing saved; 67.20 a unit.
            EXPECT_EQ(p.rowOf("67.20"), "1 - 1.5 56.00 0.00 67.20 18.0% 100.80") << "no batch, 1.5 units as sold";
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
    EXPECT_EQ(p.sizeOf("50.40"), 7);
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
        // 1.5 at 40.00 is 60.00, less 3.30 saved, is the 56.70 charged, 37.80 a unit with its tax.
        EXPECT_EQ(p.rowOf("37.80"), "1 07133100 B12 1.5 40.00 3.30 37.80 5.0% 56.70");
        EXPECT_TRUE(p.has("IGST (included) 2.70"));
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

// The service looks the customer's state up only for a bill that charges IGST or goes to a business.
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
    EXPECT_EQ(asked.size(), 1) << "an intra-state bill to a consumer needs no look-up";
    // A business buyer's bill names its place of supply within the state too.
    Invoice business = local;
    business.customerGst = QStringLiteral("29AAKFA1234C1ZW");
    EXPECT_TRUE(read(withCustomers.generateInvoicePdfBytes(business, {line()}, shop())).has("Place of Supply: Kerala"));
    EXPECT_EQ(asked.size(), 2);
}

// Whatever the bill, its summary subtracts as printed: the subtotal at the MRPs less the discount,
// with the round-off, is the grand total; and each line's quantity at the MRP less its discount is
// its total. A business buyer's bill names its place of supply and sums its tax by HSN code.
TEST(TaxInvoice, ThePrintedFiguresSubtractAsPrinted) {
    for (const bill_cases::BillCase& b : bill_cases::bills()) {
        SCOPED_TRACE(b.name);
        const std::vector<InvoiceLineItem> lines = bill_cases::linesOf(b, kBillTime);
        Invoice inv = bill_cases::invoiceOf(lines, kBillTime);
        inv.customerGst = QStringLiteral("32AAHFM7315P1ZZ");
        const Printed p = read(PdfService::invoiceDocument(inv, lines, shop(), laser(),
                                                           PdfService::InvoiceLayout::TaxInvoice, QStringLiteral("Kerala")));
        const auto figure = [&p](const QString& label) {
            const QString row = p.rowOf(label);
            return row.isEmpty() ? qint64(0) : bill_cases::paiseOf(row.mid(label.size()));
        };
        const qint64 subtotal = figure(QStringLiteral("Subtotal (MRP)"));
        const qint64 discount = figure(QStringLiteral("Discount"));
        const qint64 off = figure(QStringLiteral("Round Off"));
        const qint64 total = figure(QStringLiteral("Grand Total"));
        EXPECT_GT(subtotal, 0);
        EXPECT_LE(discount, 0);
        EXPECT_EQ(subtotal + discount + off, total)
            << p.rowOf("Subtotal (MRP)").toStdString() << " | " << p.rowOf("Discount").toStdString() << " | "
            << p.rowOf("Round Off").toStdString() << " | " << p.rowOf("Grand Total").toStdString();
        EXPECT_EQ(total, qint64(std::llround(inv.totalAmount * 100)));
        EXPECT_LT(std::llabs(off), 100) << "a round-off is under a rupee";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(i);
            // S.No, batch, HSN, quantity, MRP, discount, rate, GST%, total
            const QStringList cells = p.rowOf(*lines[i].batchNumber).split(u' ');
            ASSERT_EQ(cells.size(), 9) << p.rowOf(*lines[i].batchNumber).toStdString();
            const double quantity = cells[3].toDouble();
            const qint64 mrp = bill_cases::paiseOf(cells[4]);
            const qint64 saved = bill_cases::paiseOf(cells[5]);
            const qint64 rate = bill_cases::paiseOf(cells[6]);
            const qint64 lineTotal = bill_cases::paiseOf(cells[8]);
            if (mrp > 0) {
                EXPECT_EQ(qint64(std::llround(quantity * double(mrp))) - saved, lineTotal);
            } else {
                EXPECT_EQ(saved, 0);
            }
            // The rate is the unit's price with its tax, to the paisa.
            EXPECT_LE(std::llabs(qint64(std::llround(quantity * double(rate))) - lineTotal), qint64(std::ceil(quantity / 2)));
        }
        // To a business, even within the state: where the supply goes and the tax by HSN code.
        EXPECT_TRUE(p.has(QStringLiteral("Place of Supply: Kerala"))) << p.text.toStdString();
        EXPECT_TRUE(p.has(QStringLiteral("HSN-wise Tax Summary")));
        const QStringList totalRow = p.rowOf(QStringLiteral("TOTAL")).split(u' ');
        // TOTAL, the taxable value, CGST, SGST, IGST, the whole tax (no rate of its own).
        ASSERT_EQ(totalRow.size(), 6) << p.rowOf(QStringLiteral("TOTAL")).toStdString();
        EXPECT_EQ(bill_cases::paiseOf(totalRow[1]), qint64(std::llround(inv.subtotal * 100)));
        EXPECT_EQ(bill_cases::paiseOf(totalRow[5]), qint64(std::llround((inv.cgst + inv.sgst + inv.igst) * 100)));
    }
    // A walk-in's bill, within the state, carries neither.
    const std::vector<InvoiceLineItem> lines = bill_cases::linesOf(bill_cases::bills()[1], kBillTime);
    const Printed retail = taxInvoice(bill_cases::invoiceOf(lines, kBillTime), lines, shop());
    EXPECT_FALSE(retail.has(QStringLiteral("Place of Supply")));
    EXPECT_FALSE(retail.has(QStringLiteral("HSN-wise")));
}
