/*
 * Lays out invoices for thermal paper rolls and checks what lands on the paper: page sizes, the
 * text of each line and where it sits. Most checks go through receipt(), which has PdfService
 * build the document and the fixture's read() turn it into a Printed that can be searched by run,
 * row or line. Each case starts from the fixture's invoice(), line() and shop() and changes a
 * copy, so an expected figure follows from that base bill plus the change. The printer case goes
 * through the service instead, where the settings come from use() and not from an argument.
 */
#include <gtest/gtest.h>

#include "services/documents/bill_fixture.h"

using namespace BillFixture;

namespace {

const QString kRupee = QStringLiteral("₹");

Printed receipt(const Invoice& invoice, const std::vector<InvoiceLineItem>& lines, const PdfService::Shop& shop,
                const PrintSettings& settings = thermal()) {
    return read(PdfService::invoiceDocument(invoice, lines, shop, settings, PdfService::InvoiceLayout::TaxInvoice));
}

} // namespace

TEST(ThermalReceipt, ARollOfEachWidthGetsOnePageAsLongAsTheBill) {
    // Widths are in points, 72 to the inch: 80 mm / 25.4 x 72 = 226.77 and 58 mm gives 164.41. The
    // last value is how many characters fill one row of that roll, 48 or 32.
    for (const auto& [width, points, chars] :
         {std::tuple{ThermalPaperWidth::Mm80, 226.77, 48}, std::tuple{ThermalPaperWidth::Mm58, 164.41, 32}}) {
        SCOPED_TRACE(chars);
        const Printed p = receipt(invoice(), {line()}, shop(), thermal(width));
        // Stops the test here on a wrong page count, since the checks below index sizes[0] and
        // pages[0].
        ASSERT_EQ(p.sizes.size(), 1u);
        EXPECT_NEAR(p.sizes[0].width(), points, 0.5);
        EXPECT_LT(p.sizes[0].height(), 600) << "no 2 m of blank paper";
        // A rule is a full row of box-drawing characters, so a rule one character short or long,
        // or one that wrapped, would not be found at this length.
        const auto rules = p.runs(QString(chars, QChar(0x2500)));
        ASSERT_EQ(rules.size(), 4u) << p.text.toStdString();
        // Each rule is one line that fits inside the 2 mm side margins.
        for (const doc::TextRun& rule : rules) {
            // 2 mm is about 5.67 points, so on the 80 mm roll a rule must lie between about 5.2
            // and 221.6 once the half point of tolerance is given.
            EXPECT_GE(rule.box.left(), 2 * PrintSettingsService::kPointsPerMm - 0.5);
            EXPECT_LE(rule.box.right(), points - 2 * PrintSettingsService::kPointsPerMm + 0.5);
        }
        // The content ends within the page.
        for (const doc::TextRun& run : p.document.pages[0].texts())
            EXPECT_LE(run.box.bottom(), p.sizes[0].height()) << run.text.toStdString();
    }
}

TEST(ThermalReceipt, ShowsTheBillLineByLine) {
    const Printed p = receipt(invoice(), {line()}, shop());
    const QStringList lines = p.document.pages[0].textLines();
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines.mid(0, 3), (QStringList{"Shop", "12 MG Road", "Ph: 9876543210"}));
    for (const QString& wanted :
         {QStringLiteral("INVOICE"), QStringLiteral("No : INV-1"), QStringLiteral("Date: 05/03/26 14:30"),
          QStringLiteral("To  : Ravi"), QStringLiteral("Ph  : 9000000001"), QStringLiteral("  2 strip x ₹45.0  -₹5.00"),
          QStringLiteral("Mode: UPI"), QStringLiteral("Thank you for your business!"),
          QStringLiteral("This is a computer generated receipt.")})
        EXPECT_EQ(p.runs(wanted).size(), 1u) << wanted.toStdString() << "\n" << lines.join('|').toStdString();
    // The amounts tie together: 90.00 + 5.40 + 5.40 = 100.80, and a round off of +0.20 brings the
    // total to 101.00.
    EXPECT_EQ(p.rowOf("Paracetamol"), "Paracetamol " + kRupee + "100.80");
    EXPECT_EQ(p.rowOf("Subtotal"), "Subtotal " + kRupee + "90.00");
    EXPECT_EQ(p.rowOf("CGST"), "CGST " + kRupee + "5.40");
    EXPECT_EQ(p.rowOf("SGST"), "SGST " + kRupee + "5.40");
    EXPECT_EQ(p.rowOf("Round Off"), "Round Off +" + kRupee + "0.20");
    EXPECT_EQ(p.rowOf("TOTAL"), "TOTAL " + kRupee + "101.00");
    // Rows that do not apply are left out altogether, not printed with a zero: this bill carries
    // CGST and SGST, so there is no IGST row.
    EXPECT_TRUE(p.runs("IGST").empty());
    EXPECT_TRUE(p.runs("Balance Due").empty()) << "paid in full";
    EXPECT_EQ(p.runs("DELIVERY CHALLAN").size(), 0u);
    EXPECT_TRUE(p.has("Date: 05/03/26 14:30")) << p.text.toStdString();
}

TEST(ThermalReceipt, SettingsAndTheBillDecideItsBlocks) {
    {
        PrintSettings s = thermal();
        // Turning the logo off drops the whole shop heading, name included, so the receipt opens
        // with its first rule.
        s.showLogo = false;
        const Printed p = receipt(invoice(), {line()}, shop(), s);
        EXPECT_EQ(p.document.pages[0].textLines().front(), QString(48, QChar(0x2500)));
        EXPECT_TRUE(p.runs("Shop").empty());
    }
    {
        // Without a shop the heading falls back to a default name, and the rule follows at once
        // because there is no address or phone to print.
        const Printed p = receipt(invoice(), {line()}, std::nullopt);
        const QStringList lines = p.document.pages[0].textLines();
        EXPECT_EQ(lines.front(), "Quarno Store");
        EXPECT_EQ(lines.at(1), QString(48, QChar(0x2500))) << "no address or phone";
    }
    {
        Invoice inter = invoice();
        // Moves the same tax, 5.40 + 5.40 = 10.80, from the two halves to IGST, which swaps two
        // rows for one and leaves the bill's sum unchanged.
        inter.cgst = inter.sgst = 0;
        inter.igst = 10.80;
        const Printed p = receipt(inter, {line()}, shop());
        EXPECT_EQ(p.rowOf("IGST"), "IGST " + kRupee + "10.80");
        EXPECT_TRUE(p.runs("CGST").empty());
        EXPECT_TRUE(p.runs("SGST").empty());
        EXPECT_EQ(p.runs("Subtotal").size(), 1u);
    }
    {
        // A draft prints as a delivery challan: the subtotal and tax rows go, but the total stays.
        const Printed p = receipt(invoice(InvoiceStatus::draft), {line()}, shop());
        EXPECT_EQ(p.runs("DELIVERY CHALLAN").size(), 1u);
        EXPECT_TRUE(p.runs("Subtotal").empty());
        EXPECT_TRUE(p.runs("CGST").empty());
        EXPECT_EQ(p.rowOf("TOTAL"), "TOTAL " + kRupee + "101.00");
    }
    {
        Invoice owing = invoice();
        owing.balanceAmount = 20;
        // An empty payment mode must drop the whole line and not leave a bare "Mode:" label.
        owing.paymentMode.clear();
        const Printed p = receipt(owing, {line()}, shop());
        EXPECT_EQ(p.rowOf("Balance Due"), "Balance Due " + kRupee + "20.00");
        EXPECT_FALSE(p.has("Mode:"));
    }
    {
        const Printed p = receipt(invoice(InvoiceStatus::cancelled), {line()}, shop());
        const QStringList lines = p.document.pages[0].textLines();
        // indexOf gives -1 for a missing line, so if neither heading were printed this would
        // compare -1 with 0 and still fail.
        EXPECT_EQ(lines.indexOf("CANCELLED"), lines.indexOf("INVOICE") + 1) << lines.join('|').toStdString();
    }
}

TEST(ThermalReceipt, QuantitiesNamesAndSizes) {
    // Fractional quantities print without padding zeros, 1.5 and 0.25, and the discount part
    // appears just on lines that have one.
    InvoiceLineItem half = line(QStringLiteral("Half"));
    half.orderedQuantity = 1.5;
    half.discount = 0;
    InvoiceLineItem quarter = line(QStringLiteral("Quarter"));
    quarter.orderedQuantity = 0.25;
    InvoiceLineItem longName = line(QStringLiteral("Very long product name that goes on and on across many lines "
                                                   "of the narrow roll until it is cut somewhere after two"));
    PrintSettings s = thermal(ThermalPaperWidth::Mm58);
    s.fontSize = PrintFontSize::Large;
    const Printed p = receipt(invoice(), {half, quarter, longName}, shop(), s);
    EXPECT_EQ(p.runs("  1.5 strip x ₹45.0").size(), 1u) << "no discount, no discount part";
    EXPECT_EQ(p.runs("  0.25 strip x ₹45.0  -₹5.00").size(), 1u);
    EXPECT_FALSE(p.has("somewhere after two")) << "cut after two lines";
    EXPECT_TRUE(p.has("Very long")) << p.text.toStdString();
    // At the large size the receipt uses two type sizes: 15 for the shop name and the total, 11
    // for item details and the payment mode.
    EXPECT_EQ(p.sizeOf("TOTAL"), 15);
    EXPECT_EQ(p.sizeOf("  1.5 strip x ₹45.0"), 11);
    EXPECT_EQ(p.sizeOf("Shop"), 15);
    EXPECT_EQ(p.sizeOf("Mode: UPI"), 11);
}

TEST(ThermalReceipt, AVeryLongBillPrintsToItsLastLine) {
    std::vector<InvoiceLineItem> lines;
    // Numbered names make the last item findable, which shows that nothing was cut off at the end
    // of a long roll.
    for (int i = 1; i <= 300; ++i) lines.push_back(line(QStringLiteral("Item %1").arg(i)));
    const Printed p = receipt(invoice(), lines, shop());
    EXPECT_EQ(p.runs("Item 300").size(), 1u);
    EXPECT_EQ(p.runs("Thank you for your business!").size(), 1u);
    // The number of pages is left open; what must hold is that each page keeps the roll's width
    // and no text runs below its edge.
    for (size_t page = 0; page < p.document.pages.size(); ++page) {
        EXPECT_NEAR(p.sizes.at(page).width(), 226.77, 0.5);
        for (const doc::TextRun& run : p.document.pages[page].texts())
            EXPECT_LE(run.box.bottom(), p.sizes.at(page).height()) << run.text.toStdString();
    }
}

TEST_F(PdfServiceTest, ARollPrinterPrintsTheReceiptUnderTheInvoiceJobName) {
    // Has to come before the calls below, as neither printInvoice nor generateInvoicePdfBytes is
    // handed any print settings.
    use(thermal());
    service.printInvoice(invoice(), {line()}, shop());
    ASSERT_EQ(printer.jobs.size(), 1u);
    EXPECT_EQ(printer.jobs[0].name, "Invoice_INV-1.pdf");
    EXPECT_EQ(printer.jobs[0].document.pages.size(), 1u);
    EXPECT_NEAR(printer.jobs[0].document.pages[0].size.width(), 226.77, 0.5);
    // The bytes made for sharing follow the same settings as the print job, so they come out as a
    // roll receipt too.
    const Printed shared = read(service.generateInvoicePdfBytes(invoice(), {line()}, shop()));
    ASSERT_EQ(shared.sizes.size(), 1u);
    EXPECT_NEAR(shared.sizes[0].width(), 226.77, 0.5);
    EXPECT_TRUE(shared.has("TOTAL ₹101.00")) << shared.text.toStdString();
}

TEST(ThermalReceipt, PrintsEachLinesHsnCodeAndThePlaceOfSupplyOfAnIgstBill) {
    InvoiceLineItem coded = line(QStringLiteral("Loose Dal"));
    coded.orderedQuantity = 1.5;
    coded.hsnCode = QStringLiteral("07133100");
    Invoice inter = invoice();
    inter.cgst = inter.sgst = 0;
    inter.igst = 10.80;
    // Calls invoiceDocument directly because receipt() has no way to pass the place of supply, the
    // last argument here.
    const Printed p = read(PdfService::invoiceDocument(
        inter, {coded, line()}, shop(), thermal(), PdfService::InvoiceLayout::TaxInvoice, QStringLiteral("Kerala")));
    const QStringList lines = p.document.pages[0].textLines();
    EXPECT_EQ(p.runs("  HSN 07133100").size(), 1u) << "the line without a code prints none";
    // The code belongs directly under its own item's quantity line, and the place of supply
    // directly under the customer's phone.
    EXPECT_EQ(lines.indexOf("  HSN 07133100"), lines.indexOf("  1.5 strip x ₹45.0  -₹5.00") + 1)
        << lines.join('|').toStdString();
    EXPECT_EQ(lines.indexOf("Place of Supply: Kerala"), lines.indexOf("Ph  : 9000000001") + 1)
        << lines.join('|').toStdString();
    EXPECT_TRUE(p.has("HSN 07133100")) << p.text.toStdString();
    EXPECT_TRUE(p.has("Place of Supply: Kerala"));
    // Same place of supply, but on a bill with CGST and SGST: the line depends on IGST being
    // charged, not on the place being given.
    const Printed local = read(PdfService::invoiceDocument(
        invoice(), {coded}, shop(), thermal(), PdfService::InvoiceLayout::TaxInvoice, QStringLiteral("Kerala")));
    EXPECT_FALSE(local.has("Place of Supply"));
}
