// The products at a GST rate no longer in force, and the one action that gives them a rate in force.

#include "database/app_database.h"
#include "database/daos/product_dao.h"
#include "database/mappers/product_mapper.h"
#include "services/inventory/gst_rate_rules.h"
#include "services/inventory/product_service.h"
#include "services/statutory/statutory_tables.h"
#include "utils/app_exception.h"
#include "utils/money.h"

namespace {

// The price goes through Money on its way in and out, so the result is a whole number of paisa. A
// price of 118.00 taken from 18 to 5 becomes 118 × 105 / 118 = 105.00: the amount before tax stays
// the same and only the tax in it changes.
double carried(double price, double oldRate, double newRate) {
    return GstRateRules::repriced(Money::of(price), oldRate, newRate).rupees();
}

// A percentage of the cost, not of the sale price: selling at 100 what cost 80 gives 25. A cost of
// zero or less gives 0, which also keeps the division from running on zero.
double marginOf(double sellingPrice, double costPrice) {
    return costPrice > 0 ? (sellingPrice - costPrice) / costPrice * 100 : 0;
}

} // namespace

QDate ProductService::today() const { return m_session.now().date(); }

qint64 ProductService::countProductsAtRatesNotInForce() {
    const auto db = openDatabase();
    if (!db) return 0;
    return db->productDao().countProductsWithRateOutside(m_session.vendorId(),
                                                         statutory::gstRatesBillable(m_session.now().date()));
}

std::vector<Product> ProductService::getProductsAtRatesNotInForce() {
    const auto db = openDatabase();
    if (!db) return {};
    std::vector<Product> out;
    for (const ProductRow& row : db->productDao().getProductsWithRateOutside(
             m_session.vendorId(), statutory::gstRatesBillable(m_session.now().date())))
        out.push_back(toProduct(row));
    return out;
}

int ProductService::rerateProducts(const QStringList& productIds, double newRate, bool reprice) {
    requirePermission(QStringLiteral("inventory_edit"));
    // One reading of the clock serves the rate check and the stamps on products, batches and
    // drafts, so a run that crosses midnight cannot check one day and stamp another.
    const QDateTime now = m_session.now();
    // Refused before the transaction opens, so a rate that is not in force leaves nothing written.
    if (!statutory::isGstRateInForce(newRate, now.date()))
        throw ValidationException(QStringLiteral("Choose a GST rate in force today."));
    const auto db = m_session.database();
    const QString vendorId = m_session.vendorId();
    const QString userId = m_session.userId();
    int changed = 0;
    Database& conn = db->connection();
    conn.transaction([&] {
        if (productIds.isEmpty()) return;
        QHash<QString, double> rerated;
        for (const ProductRow& row : db->productDao().getProductsByIds(vendorId, productIds)) {
            // A product without HSN/GST keeps its stored rate of 0 and is neither changed nor
            // counted.
            if (row.isDeleted || !row.hsnApplicable) continue;
            const double oldRate = row.gstRate;
            // A product already at the new rate is left unstamped, and its prices are not carried
            // again. Repeating the same call therefore changes nothing and returns 0.
            if (oldRate == newRate) continue;
            ProductsCompanion change;
            change.vendorId = vendorId;
            change.gstRate = newRate;
            if (reprice) {
                change.mrp = carried(row.mrp, oldRate, newRate);
                const double selling = carried(row.sellingPrice, oldRate, newRate);
                change.sellingPrice = selling;
                // Worked out from the carried sale price and the unchanged cost, so the stored
                // margin agrees with the prices written beside it.
                change.margin = marginOf(selling, row.costPrice);
                // Batches hold an MRP of their own. It is carried from the product's old rate,
                // taken from the row as read before its update below.
                for (const ProductBatchRow& batch : db->productDao().getBatchesForProduct(vendorId, row.productId)) {
                    ProductBatchesCompanion price;
                    price.mrp = carried(batch.mrp, oldRate, newRate);
                    price.lastModifiedAt = now;
                    price.lastModifiedBy = userId;
                    price.isSynced = false;
                    db->productDao().updateBatchByRowId(batch.id, price);
                }
            }
            change.lastModifiedAt = now;
            change.lastModifiedBy = userId;
            change.isSynced = false;
            db->productDao().updateProductById(row.productId, change);
            // Holds just the products whose rate moved, so the draft callback is given no product
            // that was skipped above.
            rerated.insert(row.productId, newRate);
            ++changed;
        }
        // A draft is billed at its products' rates when it is completed: its lines follow them now,
        // so that it shows what it will charge.
        if (m_rerateDrafts && !rerated.isEmpty()) m_rerateDrafts(*db, vendorId, rerated, now, userId);
        // Registered inside the transaction but run after its commit, so peers are told only of
        // stored changes. The session is captured by value because the callback outlives this
        // block.
        if (changed > 0) conn.afterCommit([session = m_session] { session.nudgePeers(); });
    });
    return changed;
}
