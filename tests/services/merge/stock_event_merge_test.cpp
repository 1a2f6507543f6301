/*
 * Checks that write-offs of damaged stock move their batch once per version, and that a batch
 * keeps a single expiry alert. Most damage tests start from a Shop, send records through damages
 * and compare available with the 20 units it began with. A write-off whose batch is not stored yet
 * leaves a marker, which goes once the batch arrives and the stock is moved. The alert test works
 * on a plain Terminal and compares versions only.
 */
#include <gtest/gtest.h>

#include "database/mappers/product_mapper.h"
#include "services/inventory/stock_reconciler.h"
#include "services/merge/catalogue_fixture.h"
#include "services/merge/stock_event_merge.h"

using namespace merge_test;

namespace {

// A terminal holding product P1 with batch B1 of 20 units.
struct Shop : Terminal {
    Shop() {
        fromCloud(
            changeSet({{"products", QJsonArray{product("P1", 1)}}, {"batches", QJsonArray{batch("B1", "P1", 1, 20)}}}));
    }
    // Dereferences the batch unchecked, which holds because the constructor has stored B1.
    int available() { return int(storedBatch(*this, "B1")->quantityAvailable); }
    std::vector<DamageRecordRow> damages() { return app.miscDao().getDamagesByProductIds(kVendor, {"P1"}); }
    // Sends the records as a peer's set from U2, whereas the overload without arguments reads the
    // stored write-offs of P1.
    void damages(const QJsonArray& records, bool skipDelta = false) {
        fromPeer(changeSet({{"damages", records}}), QStringLiteral("U2"), skipDelta);
    }
};

// A newer version moves the batch by its difference from the last one: 20 - 3 = 17, nothing for
// the repeat, 2 more for the change from 3 to 5, and all 5 back on deletion. Taking the full 5 at
// version 7 would leave 12.
TEST(DamageMerge, EachVersionOfAWriteOffMovesItsBatchOnce) {
    Shop t;
    t.damages({damage("D1", "B1", 3, 5)});
    EXPECT_EQ(t.available(), 17);
    t.damages({damage("D1", "B1", 3, 5)});
    EXPECT_EQ(t.available(), 17);
    t.damages({damage("D1", "B1", 5, 7)});
    EXPECT_EQ(t.available(), 15);
    t.damages({damage("D1", "B1", 5, 9, {{"isDeleted", true}})});
    EXPECT_EQ(t.available(), 20);
    // The deleted version is kept, and an older live copy does not bring the write-off back.
    t.damages({damage("D1", "B1", 5, 7)});
    EXPECT_EQ(t.available(), 20);
    ASSERT_EQ(t.damages().size(), 1u);
    EXPECT_TRUE(t.damages().front().isDeleted);
    EXPECT_TRUE(t.markers().isEmpty());
}

TEST(DamageMerge, TheEchoOfTheDailyWriteOffMovesNothing) {
    Shop t;
    // The daily check wrote the batch off here.
    DamageRecord writeOff(t.clock.now());
    // The id is derived from the batch, so the cloud's EXP_B1 meets this row instead of adding a
    // second write-off.
    writeOff.damageId = DamageRecord::expiryWriteOffId("B1");
    writeOff.productId = "P1";
    writeOff.productName = "Product P1";
    writeOff.batchId = "B1";
    writeOff.vendorId = kVendor;
    writeOff.quantity = 20;
    writeOff.reason = "Expired";
    writeOff.recordedBy = "U1";
    writeOff.recordedAt = QDateTime::fromString(at(1), Qt::ISODateWithMs);
    writeOff.lastModifiedAt = QDateTime::fromString(at(2), Qt::ISODateWithMs);
    // The record, the emptied batch and the seed for the reconciler go into one transaction, so
    // none is stored without the others. The seed marks these 20 units as already taken off.
    t.conn().transaction([&] {
        t.app.miscDao().upsertDamageRecord(DamageRecordMapper::toCompanion(writeOff));
        t.app.productDao().setBatchAvailable(kVendor, "B1", 0);
        t.stock.seedLocalDamageInTxn(t.app, writeOff);
    });
    // The cloud sends it back, stamped later.
    t.fromCloud(changeSet(
        {{"damages", QJsonArray{damage("EXP_B1", "B1", 20, 3, {{"reason", "Expired"}, {"recordedBy", "U1"}})}}}));
    // The echo is newer, at 3 against 2, but its quantity is still 20, so the difference is 0.
    EXPECT_EQ(t.available(), 0);
    EXPECT_TRUE(t.markers().isEmpty());
}

TEST(DamageMerge, ACopyWithoutAnIdIsTheStoredWriteOffOfItsProductAndMillisecond) {
    Shop t;
    t.damages({damage("D1", "B1", 3, 5)});
    // With no id, the record is matched by product and recorded time. It therefore counts as
    // version 7 of D1 and takes 2 more units, from 17 to 15, under the stored id.
    t.damages({damage("", "B1", 5, 7)});
    ASSERT_EQ(t.damages().size(), 1u);
    EXPECT_EQ(t.damages().front().damageId, "D1");
    EXPECT_EQ(t.damages().front().quantity, 5);
    EXPECT_EQ(t.available(), 15);
    // Another millisecond is another write-off.
    t.damages({damage("", "B1", 2, 7, {{"recordedAt", "2026-12-15T10:01:00.001Z"}})});
    EXPECT_EQ(t.damages().size(), 2u);
    // The new write-off takes its full quantity: 15 - 2 = 13.
    EXPECT_EQ(t.available(), 13);
}

TEST(DamageMerge, AFirstDownloadMovesStockAsAnyOtherSetDoes) {
    // The batch started here from what it received, so its write-offs must come off it.
    Shop t;
    // The skip flag does not hold back the stock: 20 - 3 = 17. The repeat without the flag finds
    // this version already counted.
    t.damages({damage("D1", "B1", 3, 5)}, true);
    EXPECT_EQ(t.available(), 17);
    t.damages({damage("D1", "B1", 3, 5)});
    EXPECT_EQ(t.available(), 17);
}

TEST(DamageMerge, AWriteOffOfABatchNotHereWaitsForIt) {
    Terminal t;
    t.fromPeer(changeSet({{"damages", QJsonArray{damage("D1", "B1", 3, 5)}}}));
    // The marker keeps the write-off pending. When B1 comes with 20 units, its 3 are taken off and
    // the marker is removed; without it the batch would stay at 20.
    EXPECT_EQ(t.markers(), QStringList{"D1/damage"});
    t.fromPeer(changeSet({{"batches", QJsonArray{batch("B1", "P1", 1, 20)}}}));
    EXPECT_EQ(storedBatch(t, "B1")->quantityAvailable, 17);
    EXPECT_TRUE(t.markers().isEmpty());
}

// ---- expiry alerts ----

TEST(ExpiryAlertMerge, OneAlertPerBatchReplacedOnlyByANewerVersion) {
    Terminal t;
    QJsonObject bare = expiryAlert("B1", 5);
    // With both keys gone, the level and the creator asserted below are the defaults.
    bare.remove("alertLevel");
    bare.remove("createdBy");
    t.fromPeer(changeSet({{"expiryAlerts", QJsonArray{bare}}}));
    auto row = t.app.miscDao().getExpiryAlertByBatchId(kVendor, "B1");
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->alertLevel, "info");
    EXPECT_EQ(row->createdBy, "system");
    const qint64 rowId = row->id;

    t.fromPeer(changeSet({{"expiryAlerts", QJsonArray{expiryAlert("B1", 3, {{"daysToExpiry", 2}})}}}));
    // Version 3 is older than the stored 5, so its 2 days are ignored and the 20 stays.
    EXPECT_EQ(t.app.miscDao().getExpiryAlertByBatchId(kVendor, "B1")->daysToExpiry, 20);

    t.fromCloud(changeSet({{"expiryAlerts", QJsonArray{expiryAlert("B1", 9, {{"daysToExpiry", 12}})}}}));
    row = t.app.miscDao().getExpiryAlertByBatchId(kVendor, "B1");
    // The same row id shows that the newer version updates the alert in place and adds no second
    // row.
    EXPECT_EQ(row->id, rowId);
    EXPECT_EQ(row->daysToExpiry, 12);
    EXPECT_EQ(row->alertLevel, "critical");
    EXPECT_TRUE(row->isSynced);
    EXPECT_EQ(t.app.miscDao().getExpiryAlertsByBatchIds(kVendor, {"B1"}).size(), 1u);
}

} // namespace
