#include "services/merge/catalogue_merge.h"

#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QStringList>
#include <algorithm>
#include <climits>

#include "database/app_database.h"
#include "database/daos/financial_dao.h"
#include "database/daos/product_dao.h"
#include "database/mappers/product_mapper.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/merge/latest_versions.h"
#include "services/merge/merge_reader.h"
#include "services/merge/version_order.h"

namespace {
const auto S = [](const char* key) { return QLatin1StringView(key); };

[[noreturn]] void refuse(const QString& key, const char* what) {
    throw RecordRefused(QStringLiteral("\"%1\" %2").arg(key, QString::fromLatin1(what)));
}

// The object under `key`, or none when it is missing or null; any other kind refuses the record.
std::optional<QJsonObject> objectOrNull(const MergeReader& r, const QString& key) {
    const QJsonValue v = r.value(key);
    if (v.isUndefined() || v.isNull()) return std::nullopt;
    if (!v.isObject()) refuse(key, "is not an object");
    return v.toObject();
}

int whole(const MergeReader& r, const char* key, int fallback) {
    const qint64 v = r.integer(S(key), fallback);
    if (v < INT_MIN || v > INT_MAX) refuse(S(key), "is out of range");
    return int(v);
}

VersionOrder::Version versionOf(const Product& p) {
    return VersionOrder::Version{p.lastModifiedAt, p.isDeleted, [&p] { return CatalogueMerge::canonicalText(p); }};
}

VersionOrder::Version versionOf(const ProductBatch& b) {
    return VersionOrder::Version{b.lastModifiedAt, b.isDeleted, [&b] { return CatalogueMerge::canonicalText(b); }};
}

} // namespace

// ---- Readers -----------------------------------------------------------------------------------

ReorderPolicy CatalogueMerge::jsonToReorderPolicy(const QJsonObject& json, const Now& now) {
    const MergeReader r(json, now);
    ReorderPolicy p;
    p.triggerQuantity = whole(r, "triggerQuantity", 10);
    p.reorderQuantity = whole(r, "reorderQuantity", 0);
    return p;
}

DiscountPolicy CatalogueMerge::jsonToDiscountPolicy(const QJsonObject& json, const Now& now) {
    const MergeReader r(json, now);
    DiscountPolicy p;
    p.minQuantity = whole(r, "minQuantity", 0);
    p.discountPercentage = r.number(S("discountPercentage"));
    return p;
}

WarrantyPolicy CatalogueMerge::jsonToWarrantyPolicy(const QJsonObject& json, const Now& now) {
    const MergeReader r(json, now);
    WarrantyPolicy p;
    p.warrantyPeriodMonths = whole(r, "warrantyPeriodMonths", 0);
    p.warrantyConditions = r.textOrNull(S("warrantyConditions"));
    return p;
}

ProductAttribute CatalogueMerge::jsonToProductAttribute(const QJsonObject& json, const Now& now) {
    const MergeReader r(json, now);
    ProductAttribute a;
    a.key = r.requiredText(S("key"));
    a.value = r.requiredText(S("value"));
    a.label = r.textOrNull(S("label"));
    return a;
}

Product CatalogueMerge::jsonToProduct(const QJsonObject& json, const Now& now) {
    const MergeReader r(json, now);
    Product p(now());
    p.productId = r.requiredText(S("productId"));
    p.name = r.requiredText(S("name"));
    p.genericName = r.textOrNull(S("genericName"));
    p.shortName = r.textOrNull(S("shortName"));
    p.sku = r.requiredText(S("sku"));
    p.barcode = r.text(S("barcode"));
    p.hsnCode = r.textOrNull(S("hsnCode"));
    p.gstRate = r.number(S("gstRate"));
    p.hsnApplicable = r.boolean(S("hsnApplicable"), true);
    p.category = r.text(S("category"), S("General"));
    p.subCategory = r.text(S("subCategory"), S("General"));
    p.productType = r.text(S("productType"), S("General"));
    p.brand = r.text(S("brand"));
    const QJsonValue attributes = r.value(S("customAttributes"));
    if (!attributes.isUndefined() && !attributes.isNull()) {
        if (!attributes.isArray()) refuse(S("customAttributes"), "is not a list");
        const QJsonArray attributesList = attributes.toArray();
        for (const QJsonValue& a : attributesList) {
            if (!a.isObject()) refuse(S("customAttributes"), "holds an element that is not an object");
            p.customAttributes.push_back(jsonToProductAttribute(a.toObject(), now));
        }
    }
    p.manufacturer = r.text(S("manufacturer"));
    p.composition = r.text(S("composition"));
    p.formulation = r.text(S("formulation"));
    p.strength = r.text(S("strength"));
    p.packSize = r.number(S("packSize"), 1.0);
    p.packSizeUnit = r.text(S("packSizeUnit"), S("piece"));
    p.mrp = r.number(S("mrp"));
    p.sellingPrice = r.number(S("sellingPrice"));
    p.costPrice = r.number(S("costPrice"));
    p.margin = r.number(S("margin"));
    p.scheduleType = r.text(S("scheduleType"), S("OTC"));
    p.isPrescriptionRequired = r.boolean(S("isPrescriptionRequired"), false);
    p.storageConditions = r.text(S("storageConditions"));
    p.rackLocation = r.text(S("rackLocation"));
    p.unit = r.text(S("unit"));
    p.defaultDosagePerDay = r.number(S("defaultDosagePerDay"), 1.0);
    p.defaultRefillDays = whole(r, "defaultRefillDays", 0);
    p.vendorId = r.requiredText(S("vendorId"));
    p.totalStock = whole(r, "totalStock", 0);
    if (const auto o = objectOrNull(r, S("reorderPolicy"))) p.reorderPolicy = jsonToReorderPolicy(*o, now);
    if (const auto o = objectOrNull(r, S("discountPolicy"))) p.discountPolicy = jsonToDiscountPolicy(*o, now);
    if (const auto o = objectOrNull(r, S("warrantyPolicy"))) p.warrantyPolicy = jsonToWarrantyPolicy(*o, now);
    p.preferredSupplierId = r.textOrNull(S("preferredSupplierId"));
    p.returnPeriodDays = whole(r, "returnPeriodDays", 7);
    p.refundPercentage = r.number(S("refundPercentage"), 100.0);
    p.returnToSupplierBeforeExpiryDays = whole(r, "returnToSupplierBeforeExpiryDays", 0);
    p.searchTerms = r.text(S("searchTerms"));
    p.imageUrl = r.textOrNull(S("imageUrl"));
    p.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    p.lastModifiedBy = r.text(S("lastModifiedBy"));
    p.lastSyncedAt = r.dateOrNow(S("lastSyncedAt"));
    p.isSynced = r.boolean(S("isSynced"), false);
    p.isDeleted = r.boolean(S("isDeleted"), false);
    p.deletedAt = r.dateOrNull(S("deletedAt"));
    p.deletedBy = r.textOrNull(S("deletedBy"));
    p.isActive = r.boolean(S("isActive"), true);
    p.createdAt = r.dateOrNow(S("createdAt"));
    p.createdBy = r.text(S("createdBy"));
    // The search text is always this terminal's own, built from the fields it was made of.
    p.updateSearchTerms();
    return p;
}

ProductBatch CatalogueMerge::jsonToBatch(const QJsonObject& json, const Now& now) {
    const MergeReader r(json, now);
    ProductBatch b(now());
    b.batchId = r.requiredText(S("batchId"));
    b.productId = r.requiredText(S("productId"));
    b.batchNumber = r.requiredText(S("batchNumber"));
    b.expiryDate = r.dateOrNull(S("expiryDate"));
    b.manufacturingDate = r.dateOrNull(S("manufacturingDate"));
    b.receivedDate = r.dateOrNow(S("receivedDate"));
    b.quantityReceived = whole(r, "quantityReceived", 0);
    b.quantityAvailable = whole(r, "quantityAvailable", 0);
    b.quantityReserved = whole(r, "quantityReserved", 0);
    b.quantitySold = whole(r, "quantitySold", 0);
    b.costPrice = r.numberEither(S("costPrice"), S("purchasePrice"));
    b.mrp = r.number(S("mrp"));
    b.supplierId = r.text(S("supplierId"));
    b.supplierState = r.textOrNull(S("supplierState"));
    const QJsonValue gst = r.value(S("gstRate"));
    if (!gst.isUndefined() && !gst.isNull()) b.gstRate = MergeReader::d(gst, 0.0);
    b.cgst = r.number(S("cgst"));
    b.sgst = r.number(S("sgst"));
    b.igst = r.number(S("igst"));
    b.purchaseOrderId = r.textOrNull(S("purchaseOrderId"));
    b.invoiceNumber = r.textOrNull(S("invoiceNumber"));
    b.vendorId = r.requiredText(S("vendorId"));
    b.status = r.text(S("status"), S("active"));
    b.createdAt = r.dateOrNow(S("createdAt"));
    b.createdBy = r.text(S("createdBy"));
    b.lastModifiedAt = r.requiredDate(S("lastModifiedAt"));
    b.lastModifiedBy = r.text(S("lastModifiedBy"));
    b.isSynced = r.boolean(S("isSynced"), false);
    b.isDeleted = r.boolean(S("isDeleted"), false);
    b.deletedAt = r.dateOrNull(S("deletedAt"));
    b.deletedBy = r.textOrNull(S("deletedBy"));
    return b;
}

QByteArray CatalogueMerge::canonicalText(const Product& product) {
    // These texts are stored as empty text for none, so a copy read back from its row and one read
    // from a change set name "none" alike.
    Product p = product;
    for (std::optional<QString>* text : {&p.genericName, &p.hsnCode, &p.brand, &p.storageConditions, &p.rackLocation})
        if (*text && text->value().isEmpty()) text->reset();
    // The taxonomy names are this terminal's too: a shop category renamed here re-points its products
    // without a new version of them, so a copy that another terminal sent before it knew of the
    // rename is the same version, not one that puts the old name back.
    return VersionOrder::canonicalText(ChangeSetEncoders::productToJson(p),
                                       {S("totalStock"), S("category"), S("subCategory"), S("productType")});
}

QByteArray CatalogueMerge::canonicalText(const ProductBatch& batch) {
    return VersionOrder::canonicalText(ChangeSetEncoders::batchToJson(batch),
                                       {S("quantityAvailable"), S("quantitySold"), S("quantityReserved")});
}

// ---- Products ----------------------------------------------------------------------------------

ChangeApplication::Applier CatalogueMerge::productApplier() {
    return [](CategoryApplication& app, const QJsonArray& list) {
        std::vector<Product> records = latestVersions<Product>(
            app, list, S("productId"),
            [](const QJsonObject& json, const auto& now) { return jsonToProduct(json, now); },
            [](const Product& p) { return p.productId; }, [](const Product& p) { return versionOf(p); });
        qDebug().noquote()
            << QStringLiteral("SyncService: [CLOUD SYNC] Applying %1 product changes").arg(records.size());
        if (records.empty()) return;

        AppDatabase& db = app.db();
        QHash<QString, ProductRow> stored;
        QStringList touched;
        // Into a file without the shop's products none is looked up, and without its batches every
        // new product's total is the nothing it starts at.
        const bool intoEmpty = app.wholeIntoEmpty(S("products"));
        const bool totalsStayNone = intoEmpty && app.wholeIntoEmpty(S("product_batches"));
        app.inGroups(
            int(records.size()),
            [&](int from, int to) {
                stored.clear();
                touched.clear();
                if (intoEmpty) return;
                QStringList ids;
                for (int i = from; i < to; ++i) ids << records[std::size_t(i)].productId;
                for (ProductRow& row : db.productDao().getProductsByIds(app.vendorId(), ids))
                    stored.insert(row.productId, std::move(row));
            },
            [&](int i) {
                const Product& p = records[std::size_t(i)];
                const auto row = stored.constFind(p.productId);
                VersionOrder::Action action = VersionOrder::Action::Write;
                if (row != stored.constEnd()) {
                    const Product local = ProductRowMapper::toModel(*row);
                    action = VersionOrder::decide(VersionOrder::compare(versionOf(p), versionOf(local)), local.isSynced,
                                                  app.fromCloud());
                }
                if (action == VersionOrder::Action::Skip) return;
                ProductsCompanion write;
                if (action == VersionOrder::Action::MarkSynced) {
                    write.productId = p.productId;
                    write.vendorId = p.vendorId;
                    write.isSynced = true;
                } else {
                    write = ProductMapper::toCompanion(p);
                    // The total is derived here from the batches, at the end of the group.
                    write.totalStock = Value<qint64>::absent();
                    write.isSynced = app.fromCloud();
                    touched << p.productId;
                }
                // The stored row was read with the group and nothing else of the group writes it.
                db.productDao().upsertProductOver(row != stored.constEnd() ? &*row : nullptr, write);
            },
            [&](int i) { return records[std::size_t(i)].productId; },
            [&](int, int) {
                if (!totalsStayNone) db.productDao().updateProductTotalStocks(app.vendorId(), touched);
            });
    };
}

// ---- Batches -----------------------------------------------------------------------------------

namespace {

// The stock counts a winning batch version leaves on this terminal.
struct BatchCounts {
    qint64 available = 0;
    qint64 sold = 0;
    qint64 reserved = 0;
};

BatchCounts countsAfter(const ProductBatch& incoming, const ProductBatchRow* stored) {
    if (!stored) return BatchCounts{incoming.quantityReceived, 0, 0};
    // What this terminal's documents did to the batch stays; a corrected receipt moves it by the
    // correction.
    return BatchCounts{stored->quantityAvailable + (incoming.quantityReceived - stored->quantityReceived),
                       stored->quantitySold, stored->quantityReserved};
}

// Keeps the available count within 0 and the received quantity (when one is known), as every
// writer of stock does; logs what it had to cut.
qint64 bounded(const ProductBatch& batch, qint64 available) {
    qint64 out = std::max<qint64>(available, 0);
    if (batch.quantityReceived > 0) out = std::min<qint64>(out, batch.quantityReceived);
    if (out != available)
        qDebug().noquote() << QStringLiteral("SyncService: [MERGE] Batch %1: available %2 kept within 0 and %3")
                                  .arg(batch.batchId)
                                  .arg(available)
                                  .arg(batch.quantityReceived);
    return out;
}

} // namespace

ChangeApplication::Applier CatalogueMerge::batchApplier() {
    return [](CategoryApplication& app, const QJsonArray& list) {
        std::vector<ProductBatch> records = latestVersions<ProductBatch>(
            app, list, S("batchId"), [](const QJsonObject& json, const auto& now) { return jsonToBatch(json, now); },
            [](const ProductBatch& b) { return b.batchId; }, [](const ProductBatch& b) { return versionOf(b); });
        qDebug().noquote() << QStringLiteral("SyncService: [CLOUD SYNC] Applying %1 batch changes").arg(records.size());
        if (records.empty()) return;

        AppDatabase& db = app.db();
        QHash<QString, ProductBatchRow> stored;
        QStringList touched;
        const bool intoEmpty = app.wholeIntoEmpty(S("product_batches"));
        app.inGroups(
            int(records.size()),
            [&](int from, int to) {
                stored.clear();
                touched.clear();
                if (intoEmpty) return;
                QStringList ids;
                for (int i = from; i < to; ++i) ids << records[std::size_t(i)].batchId;
                for (ProductBatchRow& row : db.productDao().getBatchesByIds(app.vendorId(), ids))
                    stored.insert(row.batchId, std::move(row));
            },
            [&](int i) {
                const ProductBatch& b = records[std::size_t(i)];
                const auto found = stored.constFind(b.batchId);
                const ProductBatchRow* row = found == stored.constEnd() ? nullptr : &*found;
                VersionOrder::Action action = VersionOrder::Action::Write;
                if (row) {
                    const ProductBatch local = ProductBatchRowMapper::toModel(*row);
                    action = VersionOrder::decide(VersionOrder::compare(versionOf(b), versionOf(local)), local.isSynced,
                                                  app.fromCloud());
                }
                if (action == VersionOrder::Action::Skip) return;
                if (action == VersionOrder::Action::MarkSynced) {
                    ProductBatchesCompanion synced;
                    synced.batchId = b.batchId;
                    synced.vendorId = b.vendorId;
                    synced.isSynced = true;
                    db.productDao().upsertBatchWithoutTotal(synced);
                    return;
                }

                BatchCounts counts = countsAfter(b, row);
                if (b.status == batch_status::kCancelled) {
                    // The cancelling terminal took the receipt off under this key; here it goes once.
                    FinancialDao& ledger = db.financialDao();
                    const QString key = cancellationKey(b.batchId);
                    if (!ledger.getLedgerEntry(b.vendorId, b.batchId, key)) {
                        const qint64 taken =
                            std::min<qint64>(std::max<qint64>(counts.available, 0), std::max(b.quantityReceived, 0));
                        counts.available -= taken;
                        ledger.upsertLedgerEntry(StockLedgerMapper::toCompanion(
                            StockLedger::entry(b.batchId, b.lastModifiedAt, key, b.vendorId, app.now(), -int(taken))));
                    }
                }

                ProductBatchesCompanion write = ProductBatchMapper::toCompanion(b);
                write.quantityAvailable = bounded(b, counts.available);
                write.quantitySold = std::max<qint64>(counts.sold, 0);
                write.quantityReserved = std::max<qint64>(counts.reserved, 0);
                write.isSynced = app.fromCloud();
                if (row) write.id = row->id;
                // The stored row was read with the group and nothing else of the group writes it.
                db.productDao().writeBatchOver(row, write);
                touched << b.productId;
                if (row && row->productId != b.productId) touched << row->productId;
            },
            [&](int i) { return records[std::size_t(i)].batchId; },
            [&](int, int) { db.productDao().updateProductTotalStocks(app.vendorId(), touched); });
    };
}
