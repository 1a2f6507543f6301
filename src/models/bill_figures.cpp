/*
 * Works out what each line charges and saves, then adds the lines up into the bill.
 */
#include "models/bill_figures.h"

#include <algorithm>

namespace BillFigures {

Line of(const InvoiceLineItem& line) {
    const Money total = Money::of(line.amount) + Money::of(line.cgst) + Money::of(line.sgst) + Money::of(line.igst);
    const Money atMrp = Money::of(line.mrp * line.orderedQuantity);
    // With an MRP value of 30 and a total of 33.60, atMrp becomes 33.60, so the saving is zero,
    // never negative.
    return {std::max(atMrp, total), total};
}

Money unitPrice(const InvoiceLineItem& line) {
    // Keeps the division below from a zero quantity.
    if (line.orderedQuantity <= 0) return {};
    return Money::of(of(line).total.rupees() / line.orderedQuantity);
}

Bill of(const std::vector<InvoiceLineItem>& lines) {
    Bill b;
    for (const InvoiceLineItem& l : lines) {
        const Line f = of(l);
        b.atMrp += f.atMrp;
        b.saving += f.saving();
        b.lines += f.total;
    }
    return b;
}

} // namespace BillFigures
