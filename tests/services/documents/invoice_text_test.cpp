/*
 * Checks the plain-text version of a bill, the kind a chat message can carry, with asterisks
 * around its headings and total. One test compares a full bill character by character; the other
 * changes a single part of the shared fixture bill per case and looks for the pieces that must
 * appear or vanish. Both call buildInvoiceText with an invoice, its lines and an optional shop, so
 * nothing is stored between them.
 */
#include <gtest/gtest.h>

#include "services/documents/bill_fixture.h"

using namespace BillFixture;

namespace {

// Ends each line with a newline, the last one too, so an expected text built here ends in
// "business!\n". An empty entry becomes a blank line.
QString joined(const QStringList& lines) {
    QString out;
    for (const QString& line : lines) out += line + u'\n';
    return out;
}

const QString kRule(25, QChar(0x2500));

} // namespace

TEST(InvoiceText, IsTheBillLineByLine) {
    const QString expected = joined({
        "*Shop*",
        "Ph: 9876543210",
        "",
        "*INVOICE*",
        "No: INV-1",
        "Date: 05 Mar 2026",
        "",
        "Bill To: *Ravi*",
        "Ph: 9000000001",
        "",
        kRule,
        "Paracetamol",
        QStringLiteral("  2 strip × ₹45.00  =  ₹100.80"),
        QStringLiteral("  Saved: ₹5.00"),
        kRule,
        QStringLiteral("Gross Discount : -₹5.00"),
        QStringLiteral("Taxable Amount : ₹90.00"),
        QStringLiteral("GST            : ₹10.80"),
        QStringLiteral("*TOTAL : ₹101.00*"),
        "Payment Mode   : UPI",
        "",
        "Thank you for your business!",
    });
    // The row shows the amount with tax: 90.00 taxable plus 10.80 GST gives 100.80, while the
    // total is the rounded 101.00.
    EXPECT_EQ(PdfService::buildInvoiceText(invoice(), {line()}, shop()), expected);
}

TEST(InvoiceText, TheBillDecidesWhichLinesItHas) {
    InvoiceLineItem untaxed = line();
    untaxed.cgst = untaxed.sgst = 0;
    untaxed.discount = 0;
    // The expected row still ends in ₹90.00, not 2.5 × 45.00 = 112.50: the printed amount is not
    // worked out from the ordered quantity.
    untaxed.orderedQuantity = 2.5;
    Invoice noTax = invoice();
    noTax.cgst = noTax.sgst = 0;
    noTax.totalAmount = 90;
    Invoice owingNoMode = invoice();
    owingNoMode.paymentMode.clear();
    owingNoMode.balanceAmount = 20;
    Invoice owing = invoice();
    owing.balanceAmount = 20;
    Invoice noPhone = invoice();
    noPhone.customerPhone.reset();
    Vendor noShopPhone = shop();
    noShopPhone.phone.clear();

    struct Case {
        const char* name;
        Invoice invoice;
        InvoiceLineItem line;
        PdfService::Shop shop;
        std::vector<QString> present;
        // Pieces carry their newlines where it matters, so a match also proves that nothing is
        // printed between two neighbouring lines. "Ph: 98" picks out the shop's number, as the
        // customer's starts with 90.
        std::vector<QString> absent;
    };
    const std::vector<Case> cases{
        {"draft",
         invoice(InvoiceStatus::draft),
         line(),
         shop(),
         {"*DELIVERY CHALLAN*\n", "  Saved: ₹5.00\n", kRule + "\n*TOTAL : ₹101.00*\n\nThank you"},
         {"*INVOICE*", "Gross Discount", "Taxable Amount", "GST ", "Payment Mode", "Balance Due"}},
        {"no tax, 2.5 units",
         noTax,
         untaxed,
         shop(),
         {"  2.5 strip × ₹45.00  =  ₹90.00\n", "Taxable Amount : ₹90.00\n*TOTAL : ₹90.00*\n"},
         {"GST ", "Saved", "Gross Discount"}},
        {"balance without a mode",
         owingNoMode,
         line(),
         shop(),
         {"*TOTAL : ₹101.00*\nBalance Due    : ₹20.00\n\nThank"},
         {"Payment Mode"}},
        {"balance with a mode",
         owing,
         line(),
         shop(),
         {"Payment Mode   : UPI\nBalance Due    : ₹20.00\n\nThank you for your business!\n"},
         {}},
        {"no shop profile", invoice(), line(), std::nullopt, {"*Store*\n\n*INVOICE*\n"}, {"Ph: 98"}},
        {"shop without a phone, customer without one",
         noPhone,
         line(),
         noShopPhone,
         {"*Shop*\n\n*INVOICE*", "Bill To: *Ravi*\n\n"},
         {"Ph: "}},
        {"cancelled", invoice(InvoiceStatus::cancelled), line(), shop(), {"\n*INVOICE (CANCELLED)*\n"}, {}},
    };
    for (const Case& c : cases) {
        // Names the failing case, since the checks below are shared by all of them.
        SCOPED_TRACE(c.name);
        const QString text = PdfService::buildInvoiceText(c.invoice, {c.line}, c.shop);
        EXPECT_TRUE(text.endsWith("Thank you for your business!\n"));
        for (const QString& w : c.present)
            EXPECT_TRUE(text.contains(w)) << w.toStdString() << "\n" << text.toStdString();
        for (const QString& w : c.absent)
            EXPECT_FALSE(text.contains(w)) << w.toStdString() << "\n" << text.toStdString();
    }
}
