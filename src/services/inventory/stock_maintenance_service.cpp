#include "services/inventory/stock_maintenance_service.h"

#include <QDebug>
#include <QHash>
#include <QSet>
#include <vector>

#include "database/app_database.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/misc_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/returns_dao.h"

namespace {

// A key that borrows the row's bytes for one look-up.
QByteArray borrowed(QByteArrayView bytes) { return QByteArray::fromRawData(bytes.data(), bytes.size()); }

// Stock moves in whole units: a line's quantity counts truncated towards zero.
qint64 wholeUnits(double quantity) { return qint64(quantity); }

// Each batch's available units as its documents held here give them: received, less counted
// sales, purchase returns and damage, plus sales returns.
std::vector<qint64> derivedAvailability(AppDatabase& db, const QString& vendorId,
                                        const std::vector<BatchStockFigures>& batches) {
    QHash<QByteArray, std::size_t> indexOf;
    indexOf.reserve(qsizetype(batches.size()));
    std::vector<qint64> derived(batches.size());
    for (std::size_t i = 0; i < batches.size(); ++i) {
        indexOf.insert(batches[i].batchId.toUtf8(), i);
        derived[i] = batches[i].received;
    }
    // Each document table is read once and its lines matched here: the lines have no index on
    // their parent, so asking for them by parent id would scan the table once per 500 ids.
    const auto apply = [&](const QSet<QByteArray>& counted, int sign) {
        return [&counted, &indexOf, &derived, sign](QByteArrayView parent, QByteArrayView batch, double quantity) {
            if (batch.isEmpty() || !counted.contains(borrowed(parent))) return;
            const auto it = indexOf.constFind(borrowed(batch));
            if (it != indexOf.constEnd()) derived[*it] += sign * wholeUnits(quantity);
        };
    };
    const QSet<QByteArray> sales = db.invoiceDao().getLiveInvoiceIdsInStatuses(
        vendorId, {InvoiceStatus::completed, InvoiceStatus::delivered, InvoiceStatus::partiallyReturned,
                   InvoiceStatus::returned});
    db.invoiceDao().forEachLineQuantity(vendorId, apply(sales, -1));
    ReturnsDao& returns = db.returnsDao();
    const QSet<QByteArray> salesReturns = returns.getLiveSalesReturnIds(vendorId);
    returns.forEachSalesReturnLineQuantity(vendorId, apply(salesReturns, +1));
    const QSet<QByteArray> purchaseReturns = returns.getLivePurchaseReturnIds(vendorId);
    returns.forEachPurchaseReturnLineQuantity(vendorId, apply(purchaseReturns, -1));
    db.miscDao().forEachLiveDamageQuantity(vendorId, [&](QByteArrayView, QByteArrayView batch, double quantity) {
        const auto it = indexOf.constFind(borrowed(batch));
        if (it != indexOf.constEnd()) derived[*it] -= wholeUnits(quantity);
    });
    return derived;
}

} // namespace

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
        std::vector<BatchStockFigures> batches = products.getNonDeletedBatchFigures(vendorId);
        const std::vector<qint64> derived = derivedAvailability(*db, vendorId, batches);
        for (std::size_t i = 0; i < batches.size(); ++i) {
            BatchStockFigures& b = batches[i];
            if (derived[i] == b.available) continue;
            if (beforePrune(b) || derived[i] < 0 || derived[i] > b.received) {
                ++result.availabilityDeferred;
                qDebug().noquote() << QStringLiteral("StockMaintenance: availability heal DEFERRED for batch %1 "
                                                     "(stored %2, derived %3, received %4) — source documents "
                                                     "likely not all synced to this device yet.")
                                          .arg(b.batchId)
                                          .arg(b.available)
                                          .arg(derived[i])
                                          .arg(b.received);
                continue;
            }
            products.setBatchAvailable(vendorId, b.batchId, derived[i]);
            b.available = derived[i];
            ++result.availabilityCorrected;
        }
        for (const BatchStockFigures& b : batches) {
            if (b.reserved == 0 || beforePrune(b)) continue;
            products.setBatchReserved(vendorId, b.batchId);
            ++result.reservationsCorrected;
        }
        QHash<QString, qint64> sums;
        QStringList order;
        for (const BatchStockFigures& b : batches) {
            if (!sums.contains(b.productId)) order << b.productId;
            qint64& sum = sums[b.productId];
            if (b.status == QLatin1String("active")) sum += b.available;
        }
        const QHash<QString, qint64> stored = products.getProductTotals(vendorId);
        for (const QString& productId : order) {
            const auto it = stored.constFind(productId);
            if (it == stored.constEnd() || *it == sums.value(productId)) continue;
            products.updateProductTotalStock(vendorId, productId);
            ++result.productTotalsCorrected;
        }
    });
    return result;
}
