#pragma once

#include <QString>
#include <vector>

#include "models/invoice_line_item.h"

class AppDatabase;

// A line id names one line of one bill. A line is written by its id alone, so a line whose id is
// stored under another bill would move that line between bills; such a line is refused instead.
class LineOwnership {
public:
    // Throws "Line <id> belongs to another invoice." for the first line of `items` whose id a stored
    // line of another invoice (or another shop) holds. Runs inside the caller's transaction.
    static void requireOwnLines(AppDatabase& db, const QString& invoiceId, const std::vector<InvoiceLineItem>& items);
};
