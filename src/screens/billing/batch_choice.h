#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <vector>

#include "models/product.h"
#include "models/product_batch.h"

namespace billing {

// The batches a cashier may sell from, in the order they are offered: only those with stock,
// the earliest expiry first and the undated ones last; batches expiring on the same day (or both
// undated) by received date, then by batch id, so the sheet reads the same every time.
std::vector<ProductBatch> batchesToOffer(std::vector<ProductBatch> batches);

// How a batch's expiry reads on its row, by whole days from `deviceNow` to the expiry (cut toward
// zero, so a batch a few hours past its expiry still reads "Expiring Soon").
struct ExpiryStatus {
    QString label;
    QColor colour;
};
ExpiryStatus expiryStatus(const ProductBatch& batch, const QDateTime& deviceNow);

// The days one unit of the product lasts: its own refill period, else the pack divided by the
// daily dosage, rounded up; 0 when neither is known.
int refillDaysPerUnit(const Product& product);

} // namespace billing
