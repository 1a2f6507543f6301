#pragma once

// Bills as the counter makes them, from tax-inclusive shop prices below (or at, or without) the
// MRP, a quantity discount now and then, at several rates: the table the bill's printed figures
// are checked against, on the screen and on paper.

#include <QDateTime>
#include <QStringList>
#include <cmath>
#include <limits>
#include <vector>

#include "models/invoice.h"
#include "models/invoice_line_item.h"
#include "utils/money.h"

namespace bill_cases {

struct LineCase {
    const char* name;
    double mrp;       // 0: none printed
    double price;     // the shop's price of a unit, with its tax
    double quantity;
    double gst;       // percent
    double quantityDiscount = 0; // percent off the price without tax
};

struct BillCase {
    const char* name;
    std::vector<LineCase> lines;
};

inline const std::vector<BillCase>& bills() {
    static const std::vector<BillCase> all = {
        {"one line below its MRP", {{"Digital Thermometer", 250, 230, 1, 5}}},
        {"several rates",
         {{"Paracetamol 500 mg Tablet", 30, 28, 5, 5},
          {"Multivitamin Capsule", 125, 120, 1, 18},
          {"Cough Syrup 100 ml", 95, 90, 2, 5}}},
        {"a line at its MRP and one without", {{"Toothpaste 150 g", 95, 95, 2, 18}, {"Loose cotton", 0, 45, 1, 12}}},
        {"prices in odd paise", {{"Syrup", 36, 33.33, 3, 12}, {"Balm", 75.5, 69.99, 7, 12}}},
        {"a quantity discount", {{"Metformin 500 mg Tablet", 40, 38, 12, 5, 10}, {"Glucose Powder", 150, 145, 1, 18}}},
        {"no tax", {{"Rice 1 kg", 60, 55, 3, 0}}},
    };
    return all;
}

// The line the cart makes of a case: the price backed out of its tax, the discounts against the
// MRP without tax.
inline InvoiceLineItem lineOf(const LineCase& c, int index, const QDateTime& now) {
    const double g = c.gst / 100;
    const double net = c.price / (1 + g);
    const double q = c.quantityDiscount * net / 100;
    InvoiceLineItem::CreateArgs a;
    a.lineItemId = QStringLiteral("L%1").arg(index);
    a.productId = QStringLiteral("P%1").arg(index);
    a.productName = QString::fromUtf8(c.name);
    a.hsnCode = index % 2 ? QStringLiteral("30049099") : QStringLiteral("21069099");
    a.unit = QStringLiteral("piece");
    a.gstRate = c.gst;
    a.mrp = c.mrp;
    a.orderedQuantity = c.quantity;
    a.rate = net - q;
    a.unitDiscount = c.mrp > 0 ? c.mrp / (1 + g) - net : 0;
    a.bulkDiscount = q * c.quantity;
    InvoiceLineItem line = InvoiceLineItem::create(a, now);
    line.batchNumber = QStringLiteral("BT%1").arg(index + 1);
    return line;
}

inline std::vector<InvoiceLineItem> linesOf(const BillCase& b, const QDateTime& now) {
    std::vector<InvoiceLineItem> out;
    for (std::size_t i = 0; i < b.lines.size(); ++i) out.push_back(lineOf(b.lines[i], int(i), now));
    return out;
}

// The bill the service stores for those lines: their sums, the total rounded to the rupee.
inline Invoice invoiceOf(const std::vector<InvoiceLineItem>& lines, const QDateTime& now) {
    BillTotals t;
    for (const InvoiceLineItem& l : lines) t.addLine(l.amount, l.cgst, l.sgst, l.igst, l.discount);
    Invoice inv(now);
    inv.invoiceId = QStringLiteral("I1");
    inv.invoiceNo = QStringLiteral("INV-1");
    inv.status = InvoiceStatus::completed;
    inv.customerName = QStringLiteral("Ravi");
    inv.subtotal = t.subtotal.rupees();
    inv.cgst = t.cgst.rupees();
    inv.sgst = t.sgst.rupees();
    inv.igst = t.igst.rupees();
    inv.discount = t.discount.rupees();
    inv.totalAmount = t.total().rupees();
    inv.roundOff = t.roundOff().rupees();
    inv.paidAmount = inv.totalAmount;
    inv.paymentMode = QStringLiteral("cash");
    return inv;
}

// The paise of a printed figure: "₹1,234.50", "−₹0.40", "-18.62", "+0.20", "INR 364.00".
inline qint64 paiseOf(QString text) {
    text.remove(QStringLiteral("INR")).remove(QChar(0x20B9)).remove(u',').remove(u' ').remove(u'+');
    text.replace(QChar(0x2212), u'-');
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? qint64(std::llround(v * 100)) : std::numeric_limits<qint64>::min();
}

} // namespace bill_cases
