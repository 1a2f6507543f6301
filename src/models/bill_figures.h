#pragma once

#include <vector>

#include "models/invoice_line_item.h"
#include "utils/money.h"

// A bill as its customer reads it, every figure with its tax: the lines at their MRPs, what the
// customer saves against them, and what the lines come to, so the printed subtotal less the
// discount is what the lines charge. The taxable value and the tax are parts of that total, shown
// beside it, never taken from it.
namespace BillFigures {

struct Line {
    Money atMrp; // the MRP times the quantity; the line's own total where it has no MRP above it
    Money total; // what the line charges, its tax included
    Money saving() const { return atMrp - total; }
};

// One line's figures. A line sold at or above its MRP (or without one) saves nothing.
Line of(const InvoiceLineItem& line);

// The price of one unit with its tax: the line's total over its quantity (zero for no quantity).
Money unitPrice(const InvoiceLineItem& line);

struct Bill {
    Money atMrp;
    Money saving;
    Money lines; // atMrp − saving, to the paisa
};
Bill of(const std::vector<InvoiceLineItem>& lines);

} // namespace BillFigures
