/*
 * Guards the writing of bill lines: each incoming line id is looked up, and one stored under
 * another invoice is refused.
 */
#include "services/billing/line_ownership.h"

#include "database/app_database.h"
#include "database/daos/invoice_dao.h"
#include "utils/app_exception.h"

void LineOwnership::requireOwnLines(AppDatabase& db, const QString& invoiceId,
                                    const std::vector<InvoiceLineItem>& items) {
    for (const InvoiceLineItem& line : items) {
        // A line without an id has no stored line to compare with, so it passes.
        if (line.lineItemId.isEmpty()) continue;
        const auto stored = db.invoiceDao().getLineItemByLineItemId(line.lineItemId);
        if (stored && stored->invoiceId != invoiceId)
            throw ValidationException(QStringLiteral("Line ") + line.lineItemId +
                                      QStringLiteral(" belongs to another invoice."));
    }
}
