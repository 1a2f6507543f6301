#include "services/inventory/stock_maintenance_service.h"

#include <QDebug>
#include <vector>

#include "database/app_database.h"
#include "database/daos/kept_totals_dao.h"
#include "database/daos/product_dao.h"

StockMaintenanceService::StockMaintenanceService(BooksSession session,
                                                 std::function<std::optional<QDateTime>()> prunedBefore)
    : m_session(std::move(session)), m_prunedBefore(std::move(prunedBefore)) {}

QString StockMaintenanceService::resultText(const StockHealResult& r) {
    if (r.availabilityCorrected < 1 && r.reservationsCorrected < 1 && r.productTotalsCorrected < 1 &&
        r.availabilityDeferred < 1)
        return QStringLiteral("Stock is already consistent — nothing to correct.");
    QString text = QStringLiteral("Stock recalculated: ") + QString::number(r.availabilityCorrected) +
                   QStringLiteral(" batch availability, ") + QString::number(r.reservationsCorrected) +
                   QStringLiteral(" batch reservation(s), and ") + QString::number(r.productTotalsCorrected) +
                   QStringLiteral(" product total(s) corrected");
    if (r.availabilityDeferred < 1) return text + u'.';
    return text + QStringLiteral(" — ") + QString::number(r.availabilityDeferred) +
           QStringLiteral(" batch(es) deferred (sync this device and retry).");
}

StockHealResult StockMaintenanceService::healStockConsistency() {
    StockHealResult result;
    const QString vendorId = m_session.vendorId();
    if (vendorId.isEmpty()) return result;
    const auto db = m_session.database();
    ProductDao& products = db->productDao();
    const std::optional<QDateTime> cut = m_prunedBefore ? m_prunedBefore() : std::nullopt;
    const auto beforePrune = [&](const BatchStockFigures& b) {
        return cut && b.receivedDateMs < cut->toMSecsSinceEpoch();
    };

    // Derived and corrected in one transaction, all or none: a sale committed while the run reads
    // would otherwise be undone by a figure derived before it.
    db->connection().transaction([&] {
        const std::vector<BatchStockFigures> batches = products.getBatchesOffTheirDocuments(
            vendorId, {InvoiceStatus::completed, InvoiceStatus::delivered, InvoiceStatus::partiallyReturned,
                       InvoiceStatus::returned});
        for (const BatchStockFigures& b : batches) {
            if (b.derived == b.available) continue;
            if (beforePrune(b) || b.derived < 0 || b.derived > b.received) {
                ++result.availabilityDeferred;
                qDebug().noquote() << QStringLiteral("StockMaintenance: availability heal DEFERRED for batch %1 "
                                                     "(stored %2, derived %3, received %4) — source documents "
                                                     "likely not all synced to this device yet.")
                                          .arg(b.batchId)
                                          .arg(b.available)
                                          .arg(b.derived)
                                          .arg(b.received);
                continue;
            }
            products.setBatchAvailable(vendorId, b.batchId, b.derived);
            ++result.availabilityCorrected;
        }
        for (const BatchStockFigures& b : batches) {
            if (b.reserved == 0 || beforePrune(b)) continue;
            products.setBatchReserved(vendorId, b.batchId);
            ++result.reservationsCorrected;
        }
        // Read after the corrections above, which the totals then follow.
        for (const QString& productId : products.getProductsOffTheirBatches(vendorId)) {
            products.updateProductTotalStock(vendorId, productId);
            ++result.productTotalsCorrected;
        }
        // The back office's kept totals are summed again when they no longer agree with their
        // tables (a file written without their triggers), in the same transaction.
        KeptTotalsDao(*db).rebuild();
    });
    return result;
}
