#include "models/invoice_line_item.h"

#include <algorithm>
#include <cmath>

#include "utils/round.h"

InvoiceLineItem InvoiceLineItem::create(const CreateArgs& args, const QDateTime& now) {
    InvoiceLineItem line(now);
    line.lineItemId = args.lineItemId;
    line.invoiceId = args.invoiceId;
    line.vendorId = args.vendorId;
    line.productId = args.productId;
    line.productName = args.productName;
    line.genericName = args.genericName;
    line.hsnCode = args.hsnCode;
    line.orderedQuantity = args.orderedQuantity;
    line.unit = args.unit;
    line.mrp = args.mrp;
    line.rate = args.rate;
    line.gstRate = args.gstRate;
    line.unitDiscount = args.unitDiscount;
    line.bulkDiscount = args.bulkDiscount;
    line.returnPeriodDays = args.returnPeriodDays;
    line.refundPercentage = std::clamp(args.refundPercentage, 0.0, 100.0);
    line.warrantyPeriodMonths = args.warrantyPeriodMonths;
    line.warrantyConditions = args.warrantyConditions;
    line.computeAmounts();
    return line;
}

namespace {

qint64 paiseOf(double rupees) { return qint64(std::llround(round2(rupees) * 100)); }

bool inWholePaise(double rupees) {
    const double hundredths = rupees * 100;
    return std::fabs(hundredths - std::round(hundredths)) < 1e-6;
}

// The tax on a taxable value as a line carries it: whole IGST, or CGST and SGST each rounded.
qint64 taxOn(qint64 taxable, double rate, bool interState) {
    const double tax = double(taxable) / 100 * rate / 100;
    return interState ? paiseOf(tax) : 2 * paiseOf(tax / 2);
}

} // namespace

void InvoiceLineItem::fitAmounts(bool interState) {
    const double gst = gstRate.value_or(0);
    qint64 taxable = paiseOf(orderedQuantity * rate);
    qint64 tax = taxOn(taxable, gst, interState);
    // A rate that is a tax-inclusive price backed out (not itself in whole paise, while it is with
    // its tax, as the cart makes it): what the buyer pays for the line is that price times the
    // quantity, to the paisa. A taxable value a paisa or two off quantity x rate usually reaches it
    // with each tax rounded on its own; failing that, the tax is what the price leaves over the
    // taxable value, and CGST and SGST share it, the odd paisa going to CGST. A rate in whole paise
    // is a price before tax and is taxed as it stands.
    const bool inclusive = gst > 0 && !inWholePaise(rate) && inWholePaise(rate * (1 + gst / 100));
    const qint64 total = paiseOf(orderedQuantity * rate * (1 + gst / 100));
    if (inclusive && taxable + tax != total) {
        bool fitted = false;
        for (const qint64 step : {-1, 1, -2, 2, -3, 3}) {
            const qint64 candidate = taxable + step;
            if (candidate + taxOn(candidate, gst, interState) != total) continue;
            taxable = candidate;
            fitted = true;
            break;
        }
        tax = fitted ? taxOn(taxable, gst, interState) : total - taxable;
    }
    amount = double(taxable) / 100;
    if (interState) {
        cgst = 0;
        sgst = 0;
        igst = double(tax) / 100;
    } else {
        const qint64 central = tax - tax / 2;
        cgst = double(central) / 100;
        sgst = double(tax - central) / 100;
        igst = 0;
    }
}

void InvoiceLineItem::computeAmounts() {
    discount = round2(unitDiscount * orderedQuantity + bulkDiscount);
    fitAmounts(false);
}

void InvoiceLineItem::calculateAmounts(const QDateTime& now) {
    computeAmounts();
    lastModifiedAt = now;
}

void InvoiceLineItem::recalculateTaxesByState(bool isInterState, const QDateTime& now) {
    fitAmounts(isInterState);
    lastModifiedAt = now;
}

void InvoiceLineItem::rerate(double newRate, const QDateTime& now) {
    const bool interState = igst != 0 && cgst == 0 && sgst == 0;
    const double withTax = round2(rate * (1 + gstRate.value_or(0) / 100));
    rate = withTax * 100 / (100 + newRate);
    gstRate = newRate;
    fitAmounts(interState);
    lastModifiedAt = now;
}
