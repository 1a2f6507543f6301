/*
 * Builds newly received batches and their ids, and answers expiry questions. `create` stores the
 * batchId it is handed, so a caller needs an id beforehand, as `makeId` builds one. The expiry
 * queries compare epoch milliseconds, so the time zones of the two dates do not matter.
 */
#include "models/product_batch.h"

#include "models/record_ids.h"
#include "utils/unique_time.h"

ProductBatch ProductBatch::create(const CreateArgs& args, const QDateTime& now) {
    // The constructor puts `now` into receivedDate, createdAt and lastModifiedAt, so the three
    // start equal.
    ProductBatch b(now);
    b.batchId = args.batchId;
    b.productId = args.productId;
    b.batchNumber = args.batchNumber;
    b.expiryDate = args.expiryDate;
    b.manufacturingDate = args.manufacturingDate;
    b.quantityReceived = args.quantityReceived;
    b.costPrice = args.costPrice;
    b.mrp = args.mrp;
    b.supplierId = args.supplierId;
    b.supplierState = args.supplierState;
    b.vendorId = args.vendorId;
    b.createdBy = args.createdBy;
    b.gstRate = args.gstRate;
    b.cgst = args.cgst;
    b.sgst = args.sgst;
    b.igst = args.igst;
    b.invoiceNumber = args.invoiceNumber;

    // The three counts start out adding up to quantityReceived: 50 received gives 50 available, 0
    // reserved, 0 sold.
    b.quantityAvailable = args.quantityReceived;
    b.quantityReserved = 0;
    b.quantitySold = 0;
    b.status = QStringLiteral("active");
    b.lastModifiedBy = args.createdBy;
    b.isSynced = false;
    b.isDeleted = false;
    return b;
}

QString ProductBatch::makeId(const QString& vendorId, const QString& terminalKey, const QString& userId,
                             const QDateTime& now) {
    return vendorId + QStringLiteral("-BATCH-") + record_ids::terminalPiece(terminalKey) + u'-' + userId + u'-' +
           QString::number(UniqueMillis::process().next(now));
}

bool ProductBatch::isExpired(const QDateTime& now) const {
    // The comparison is strict: a batch expiring exactly at `now` is not yet expired.
    return expiryDate && expiryDate->toMSecsSinceEpoch() < now.toMSecsSinceEpoch();
}

int ProductBatch::daysToExpiry(const QDateTime& now) const {
    if (!expiryDate) return noExpiryDays;
    constexpr qint64 msPerDay = 86400000;
    // Integer division truncates toward zero, as the count of whole days wants.
    return int((expiryDate->toMSecsSinceEpoch() - now.toMSecsSinceEpoch()) / msPerDay);
}
