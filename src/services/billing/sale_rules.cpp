/*
 * Holds the pricing, expiry and amount rules of a sale as stateless functions. The two that give a
 * bare answer leave the decision to the caller, expiredBatchRefusal hands back the message, and
 * the two require functions throw, so they belong before the first write.
 */
#include "services/billing/sale_rules.h"

#include <QLocale>

#include "models/invoice_line_item.h"
#include "models/product.h"
#include "models/product_batch.h"
#include "services/inventory/gst_rate_rules.h"
#include "utils/app_exception.h"
#include "utils/money.h"

namespace SaleRules {

bool holdsStock(InvoiceStatus status) {
    return status == InvoiceStatus::completed || status == InvoiceStatus::delivered ||
           status == InvoiceStatus::partiallyReturned || status == InvoiceStatus::returned;
}

double unitPriceFor(const Product& product, const ProductBatch& batch) {
    // A selling price of 90 under an MRP of 100 gives 90, and 120 gives 100. A batch without an
    // MRP does not cap the price.
    if (product.sellingPrice > 0 && (batch.mrp <= 0 || batch.mrp >= product.sellingPrice)) return product.sellingPrice;
    return batch.mrp;
}

std::optional<QString> expiredBatchRefusal(const QString& productName, bool prescriptionRequired,
                                           const QString& scheduleType, const ProductBatch& batch,
                                           const QDateTime& now) {
    if (!batch.isExpired(now)) return std::nullopt;
    // An empty schedule type is not "OTC", so a product without one counts as restricted.
    const bool restricted =
        prescriptionRequired || scheduleType.trimmed().compare(QLatin1String("OTC"), Qt::CaseInsensitive) != 0;
    if (!restricted) return std::nullopt;
    return QStringLiteral("Batch ") + batch.batchNumber + QStringLiteral(" of ") + productName +
           QStringLiteral(" expired on ") +
           QLocale(QLocale::English).toString(batch.expiryDate->toLocalTime().date(), QStringLiteral("dd MMM yyyy")) +
           QStringLiteral(" and cannot be sold.");
}

void requireRecordable(const std::vector<InvoiceLineItem>& lines, double deliveryCharges, double discount) {
    Money sum;
    // Besides each line's own figures, the running sum is tested, since many acceptable lines can
    // still add up to too much.
    for (const InvoiceLineItem& l : lines) {
        ::requireRecordable({l.mrp, l.rate, l.unitDiscount, l.bulkDiscount, l.discount, l.mrp * l.orderedQuantity,
                             l.rate * l.orderedQuantity});
        sum += Money::of(l.amount) + Money::of(l.cgst) + Money::of(l.sgst) + Money::of(l.igst);
        (void)Money::of(sum.rupees()); // the running total stays within what the books hold
    }
    sum += Money::of(deliveryCharges);
    (void)Money::of(sum.rupees() - Money::of(discount).rupees());
}

void requireRatesInForce(const std::vector<InvoiceLineItem>& lines, const QDate& day) {
    // The first offending line in bill order is the one named.
    for (const InvoiceLineItem& l : lines)
        if (!GstRateRules::inForce(l.gstRate, day))
            throw ValidationException(GstRateRules::billRefusal(l.productName, l.gstRate, day));
}

} // namespace SaleRules
