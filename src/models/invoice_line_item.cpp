#include "models/invoice_line_item.h"

#include <algorithm>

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

void InvoiceLineItem::computeAmounts() {
    discount = round2(unitDiscount * orderedQuantity + bulkDiscount);
    amount = round2(orderedQuantity * rate);
    const double half = amount * (gstRate.value_or(0) / 100) / 2;
    cgst = round2(half);
    sgst = round2(half);
    igst = 0;
}

void InvoiceLineItem::calculateAmounts(const QDateTime& now) {
    computeAmounts();
    lastModifiedAt = now;
}

void InvoiceLineItem::recalculateTaxesByState(bool isInterState, const QDateTime& now) {
    const double tax = amount * (gstRate.value_or(0) / 100);
    if (isInterState) {
        cgst = 0;
        sgst = 0;
        igst = round2(tax);
    } else {
        cgst = round2(tax / 2);
        sgst = round2(tax / 2);
        igst = 0;
    }
    lastModifiedAt = now;
}
