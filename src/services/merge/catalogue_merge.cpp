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
#include "services/change_sets/change_set_decoders.h"
#include "services/change_sets/change_set_encoders.h"
#include "services/change_sets/change_set_reader.h"
#include "services/merge/latest_versions.h"
#include "services/merge/version_order.h"

namespace {
const auto S = [](const char* key) { return QLatin1StringView(key); };

VersionOrder::Version versionOf(const Product& p) {
    return VersionOrder::Version{p.lastModifiedAt, p.isDeleted, [&p] { return CatalogueMerge::canonicalText(p); }};
}

VersionOrder::Version versionOf(const ProductBatch& b) {
    return VersionOrder::Version{b.lastModifiedAt, b.isDeleted, [&b] { return CatalogueMerge::canonicalText(b); }};
}

} // namespace

// ---- Readers -----------------------------------------------------------------------------------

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
            [](const QJsonObject& json, const auto& now) { return ChangeSetDecoders::jsonToProduct(json, now); },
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
            app, list, S("batchId"),
            [](const QJsonObject& json, const auto& now) { return ChangeSetDecoders::jsonToBatch(json, now); },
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
