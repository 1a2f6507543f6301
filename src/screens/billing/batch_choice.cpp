/*
 * Holds the rules for selling from batches: which are offered and in what order, how an expiry is
 * labelled, and how long a unit lasts. The functions keep no state, and the current time is passed
 * in.
 */
#include "screens/billing/batch_choice.h"

#include <algorithm>
#include <cmath>

#include "widgets/theme_tones.h"

namespace billing {

std::vector<ProductBatch> batchesToOffer(std::vector<ProductBatch> batches) {
    std::erase_if(batches, [](const ProductBatch& b) { return b.quantityAvailable <= 0; });
    std::sort(batches.begin(), batches.end(), [](const ProductBatch& a, const ProductBatch& b) {
        // Past this line both batches are dated or both undated, so testing one date is enough
        // below.
        if (a.expiryDate.has_value() != b.expiryDate.has_value()) return a.expiryDate.has_value();
        if (a.expiryDate && *a.expiryDate != *b.expiryDate) return *a.expiryDate < *b.expiryDate;
        if (a.receivedDate != b.receivedDate) return a.receivedDate < b.receivedDate;
        // std::sort does not keep equal elements in order, so the id settles the last ties.
        return a.batchId < b.batchId;
    });
    return batches;
}

ExpiryStatus expiryStatus(const ProductBatch& batch, const QDateTime& deviceNow) {
    if (!batch.expiryDate) return {QStringLiteral("Non-Perishable"), tone::inkMuted};
    const int days = batch.daysToExpiry(deviceNow);
    if (days < 0) return {QStringLiteral("EXPIRED"), tone::danger};
    // 89 days still warns; 90 does not.
    if (days < 90) return {QStringLiteral("Expiring Soon"), tone::warning};
    return {QStringLiteral("Safe"), tone::success};
}

int refillDaysPerUnit(const Product& product) {
    if (product.defaultRefillDays != 0) return product.defaultRefillDays;
    if (product.defaultDosagePerDay > 0) {
        // Rounded to a millionth first: 1.1 / 0.1 is 11.000000000000002 in doubles, and 11 days are meant.
        const double days = std::round(product.packSize / product.defaultDosagePerDay * 1e6) / 1e6;
        // A started day counts as whole: 10 / 3 gives 3.333333, so 4 days.
        return int(std::ceil(days));
    }
    return 0;
}

} // namespace billing
