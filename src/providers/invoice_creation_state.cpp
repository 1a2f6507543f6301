/*
 * Builds changed copies of the bill and adds up its totals from the lines, with nothing cached
 * that could go stale.
 */
#include "providers/invoice_creation_state.h"

InvoiceCreationState InvoiceCreationState::copyWith(const Changes& c) const {
    InvoiceCreationState next = *this;
    if (c.items) next.items = *c.items;
    if (c.customerName) next.customerName = *c.customerName;
    if (c.customerId) next.customerId = *c.customerId;
    // The outer optional says whether to change the phone, the inner one is the new value, so an
    // empty inner value clears it. loadError works alike.
    if (c.customerPhone) next.customerPhone = *c.customerPhone;
    if (c.paymentMode) next.paymentMode = *c.paymentMode;
    if (c.isLoading) next.isLoading = *c.isLoading;
    if (c.isInterState) next.isInterState = *c.isInterState;
    if (c.loadError) next.loadError = *c.loadError;
    return next;
}

BillTotals InvoiceCreationState::totals() const {
    BillTotals t;
    for (const InvoiceLineItem& l : items) t.addLine(l.amount, l.cgst, l.sgst, l.igst, l.discount);
    return t;
}

double InvoiceCreationState::subtotalMRP() const {
    Money sum;
    // Each line is turned into Money before it is added, so rounding happens per line.
    for (const InvoiceLineItem& l : items) sum += Money::of(l.mrp * l.orderedQuantity);
    return sum.rupees();
}
