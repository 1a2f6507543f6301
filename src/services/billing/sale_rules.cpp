#include "services/billing/sale_rules.h"

#include <QLocale>

#include "models/product.h"
#include "models/product_batch.h"

namespace SaleRules {

double unitPriceFor(const Product& product, const ProductBatch& batch) {
    if (product.sellingPrice > 0 && (batch.mrp <= 0 || batch.mrp >= product.sellingPrice)) return product.sellingPrice;
    return batch.mrp;
}

std::optional<QString> expiredBatchRefusal(const QString& productName, bool prescriptionRequired,
                                           const QString& scheduleType, const ProductBatch& batch,
                                           const QDateTime& now) {
    if (!batch.isExpired(now)) return std::nullopt;
    const bool restricted =
        prescriptionRequired || scheduleType.trimmed().compare(QLatin1String("OTC"), Qt::CaseInsensitive) != 0;
    if (!restricted) return std::nullopt;
    return QStringLiteral("Batch ") + batch.batchNumber + QStringLiteral(" of ") + productName +
           QStringLiteral(" expired on ") +
           QLocale(QLocale::English).toString(batch.expiryDate->toLocalTime().date(), QStringLiteral("dd MMM yyyy")) +
           QStringLiteral(" and cannot be sold.");
}

} // namespace SaleRules
