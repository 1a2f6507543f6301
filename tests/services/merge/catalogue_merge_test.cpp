/*
 * Checks how product and batch records are merged into a terminal's database, how a product record
 * is decoded, and which change-set values count as data. The merge tests send records built by the
 * fixture through fromPeer or fromCloud and then read the stored rows; the order of the sends is
 * the scenario, and the minute given to each record decides which version is newer. Their common
 * rule is that available units and stock totals are worked out from this terminal's own rows and
 * movements, so a sender's figures for them must not show up in the results.
 */
#include <gtest/gtest.h>

#include "services/change_sets/change_set_decoders.h"
#include "services/change_sets/change_set_reader.h"
#include "services/merge/catalogue_fixture.h"
#include "services/merge/catalogue_merge.h"
#include "support/log_capture.h"

using namespace merge_test;

namespace {

// A fixed instant for the decoder, so its results cannot depend on when the tests run.
const CatalogueMerge::Now kClock = [] { return QDateTime::fromMSecsSinceEpoch(1765800000000LL); };

// ---- products ----

TEST(ProductMerge, TheSameVersionIsMarkedSyncedOnlyByTheCloud) {
    Terminal t;
    const QJsonObject set = changeSet({{"products", QJsonArray{product("P1", 5)}}});
    t.fromPeer(set);
    // The record itself says isSynced true, so this also shows that the flag is not copied from a
    // peer's record. The rest of the test needs this unsynced start.
    ASSERT_FALSE(storedProduct(t, "P1")->isSynced);
    // Created after the first send, so the insert is not counted and any write seen below comes
    // from the repeat.
    WriteCount writes(t, "products");
    t.fromPeer(set);
    EXPECT_EQ(writes.take(), 0);
    EXPECT_FALSE(storedProduct(t, "P1")->isSynced);
    // The same set again, now by the cloud route: the version is equal, so the flag is all that
    // has to change.
    t.fromCloud(set);
    EXPECT_TRUE(storedProduct(t, "P1")->isSynced);
}

TEST(ProductMerge, StockTotalsAreDerivedHereWithoutMovingTheProductsVersion) {
    Terminal t;
    // A product new here with no batches: 0, whatever the copy says.
    t.fromPeer(changeSet({{"products", QJsonArray{product("P1", 5, {{"totalStock", 99}})}}}));
    EXPECT_EQ(storedProduct(t, "P1")->totalStock, 0);

    // Batches that came before their product count once it arrives.
    t.fromPeer(changeSet({{"batches", QJsonArray{batch("B1", "P2", 5, 10), batch("B2", "P2", 5, 4)}}}));
    t.fromPeer(changeSet({{"products", QJsonArray{product("P2", 5, {{"totalStock", 3}})}}}));
    // 10 from B1 and 4 from B2 make 14; the 3 in the product's own record is ignored.
    EXPECT_EQ(storedProduct(t, "P2")->totalStock, 14);

    // A newer version with another total replaces every field but the figure of this terminal.
    t.fromPeer(changeSet({{"products", QJsonArray{product("P2", 9, {{"totalStock", 500}, {"mrp", 60}})}}}));
    EXPECT_EQ(storedProduct(t, "P2")->totalStock, 14);
    EXPECT_EQ(storedProduct(t, "P2")->mrp, 60);

    // A batch moving the total leaves the product's time as its version set it.
    t.fromPeer(changeSet({{"batches", QJsonArray{batch("B3", "P2", 10, 6)}}}));
    // The stored 14 plus the 6 of B3. The batch is of minute 10 and the product of minute 9, so a
    // total written as if it were an edit of the product would show in the time checked next.
    EXPECT_EQ(storedProduct(t, "P2")->totalStock, 20);
    EXPECT_EQ(storedProduct(t, "P2")->lastModifiedAt, QDateTime::fromString(at(9), Qt::ISODateWithMs));
}

TEST(ProductMerge, ANullGenericNameKeepsTheStoredOneAndTheSearchTextIsRebuilt) {
    Terminal t;
    t.fromPeer(changeSet({{"products", QJsonArray{product("P1", 5, {{"genericName", "Paracetamol"}})}}}));
    t.fromPeer(changeSet({{"products", QJsonArray{product("P1", 9,
                                                          {{"genericName", QJsonValue()},
                                                           {"name", "Crocin"},
                                                           {"searchTerms", "nothing to do with it"}})}}}));
    const auto row = storedProduct(t, "P1");
    EXPECT_EQ(row->genericName, "Paracetamol");
    // The text starts with the new name in lower case and holds nothing of the sent searchTerms,
    // so it has to come from the merged fields.
    EXPECT_TRUE(row->searchTerms.startsWith(QStringLiteral("crocin"))) << row->searchTerms.toStdString();
    EXPECT_FALSE(row->searchTerms.contains(QStringLiteral("nothing")));
}

TEST(ProductReader, FillsTheDefaultsOfMissingKeysAndReadsNumbersLeniently) {
    // Covers two kinds of absence: returnPeriodDays is null and refundPercentage is removed, and
    // both must give their defaults, 7 and 100. packSize is sent as text to show that "10" is read
    // as the number 10.
    QJsonObject json = product("P1", 5, {{"packSize", "10"}, {"returnPeriodDays", QJsonValue()}});
    json.remove("refundPercentage");
    const Product p = ChangeSetDecoders::jsonToProduct(json, kClock);
    EXPECT_EQ(p.returnPeriodDays, 7);
    EXPECT_EQ(p.refundPercentage, 100.0);
    EXPECT_EQ(p.packSize, 10.0);
    // The fixture sends neither reorderPolicy nor productType, so this 10 and the "General" below
    // are the decoder's defaults.
    EXPECT_EQ(p.reorderPolicy.triggerQuantity, 10);
    EXPECT_EQ(p.category, "Medicines");
    EXPECT_EQ(p.productType, "General");
    EXPECT_EQ(p.createdAt, QDateTime::fromString(at(0), Qt::ISODateWithMs));

    struct Bad {
        const char* key;
        QJsonValue value;
        const char* reason;
    };
    // One field is spoiled at a time in a record that decodes well, so the message can come from
    // that field alone. A null sku counts as missing because it has no default, and a fault inside
    // a list element is reported under the element's own key, "value".
    const Bad bad[] = {
        {"sku", QJsonValue(), "\"sku\" is missing"},
        {"defaultRefillDays", 2.5, "\"defaultRefillDays\" is not a whole number"},
        {"reorderPolicy", "weekly", "\"reorderPolicy\" is not an object"},
        {"customAttributes", QJsonArray{QJsonObject{{"key", "colour"}}}, "\"value\" is missing"},
        {"lastModifiedAt", "yesterday", "\"lastModifiedAt\" is not an ISO-8601 date-time"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.key);
        try {
            ChangeSetDecoders::jsonToProduct(with(json, {{b.key, b.value}}), kClock);
            // Reached when the decoder returns instead of throwing; without it a bad value that
            // was accepted would pass unnoticed.
            ADD_FAILURE() << "read";
        } catch (const RecordRefused& e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(b.reason));
        }
    }
}

// ---- batches ----

TEST(BatchMerge, ABatchNewHereStartsFromWhatItReceived) {
    Terminal t;
    t.fromPeer(changeSet({{"products", QJsonArray{product("P1", 5)}}}));
    // The sender has already sold 6 of 10. Those figures must not be taken over: the row starts
    // with all 10 available, and movements then reduce it here.
    const QJsonObject copy = batch("B1", "P1", 5, 10, {{"quantityAvailable", 4}, {"quantitySold", 6}});
    t.fromPeer(changeSet({{"batches", QJsonArray{copy}}}));
    auto row = storedBatch(t, "B1");
    EXPECT_EQ((std::tuple{row->quantityReceived, row->quantityAvailable, row->quantitySold, row->quantityReserved}),
              (std::tuple{10, 10, 0, 0}));

    // With a write-off of it in the same set, the write-off moves it once.
    Terminal u;
    u.fromPeer(changeSet({{"products", QJsonArray{product("P1", 5)}},
                          {"batches", QJsonArray{copy}},
                          {"damages", QJsonArray{damage("D1", "B1", 3, 5)}}}));
    // 10 received less 3 written off is 7. Starting from the sender's 4 would give 1, and counting
    // the write-off twice would give 4.
    EXPECT_EQ(storedBatch(u, "B1")->quantityAvailable, 7);
    EXPECT_EQ(storedProduct(u, "P1")->totalStock, 7);
}

TEST(BatchMerge, ANewerReceiptMovesAvailableByItsCorrection) {
    // The correction must come out the same whether or not the held row is marked synced.
    for (const bool synced : {true, false}) {
        SCOPED_TRACE(synced ? "over a synced batch" : "over a batch changed here");
        Terminal t;
        // No product P1 is stored in this test; a batch is kept without its product.
        t.fromCloud(changeSet({{"batches", QJsonArray{batch("B1", "P1", 5, 10)}}}));
        // Four sold here.
        ProductBatchesCompanion sold;
        // Written through the DAO, past the merge. quantityReceived is not set, and the sum below
        // relies on it still being 10.
        sold.vendorId = kVendor;
        sold.batchId = QStringLiteral("B1");
        sold.quantityAvailable = qint64(6);
        sold.quantitySold = qint64(4);
        sold.isSynced = synced;
        t.app.productDao().upsertBatch(sold);

        t.fromPeer(changeSet({{"batches", QJsonArray{batch("B1", "P1", 9, 15, {{"quantityAvailable", 15}})}}}));
        const auto row = storedBatch(t, "B1");
        // Received rises from 10 to 15, so available moves by 5, from 6 to 11, and the 4 sold
        // stay. Copying the sent 15 would bring the sold units back into stock.
        EXPECT_EQ((std::tuple{row->quantityReceived, row->quantityAvailable, row->quantitySold}),
                  (std::tuple{15, 11, 4}));
    }
}

TEST(BatchMerge, ACancelledVersionTakesItsUnitsOffOnce) {
    Terminal t;
    t.fromPeer(
        changeSet({{"products", QJsonArray{product("P1", 5)}}, {"batches", QJsonArray{batch("B1", "P1", 5, 10)}}}));
    ASSERT_EQ(storedProduct(t, "P1")->totalStock, 10);
    t.fromPeer(changeSet(
        {{"batches", QJsonArray{batch("B1", "P1", 9, 10,
                                      {{"status", "cancelled"}, {"isDeleted", true}, {"quantityAvailable", 0}})}}}));
    EXPECT_EQ(storedBatch(t, "B1")->quantityAvailable, 0);
    // The units taken off are kept as a ledger entry under the batch's id and its cancellation
    // key. This record is how a later version can tell that the cancellation has already been
    // applied.
    const auto mark = t.app.financialDao().getLedgerEntry(kVendor, "B1", CatalogueMerge::cancellationKey("B1"));
    ASSERT_TRUE(mark.has_value());
    EXPECT_EQ(mark->appliedDelta, -10);
    EXPECT_EQ(storedProduct(t, "P1")->totalStock, 0);

    // A later version of the cancelled batch does not take them again.
    t.fromPeer(changeSet(
        {{"batches", QJsonArray{batch("B1", "P1", 12, 10,
                                      {{"status", "cancelled"}, {"isDeleted", true}, {"quantityAvailable", 0}})}}}));
    EXPECT_EQ(storedBatch(t, "B1")->quantityAvailable, 0);
    // The available count would read 0 either way, so the unchanged -10 is what shows that the
    // second cancelled version left the first entry as it was.
    EXPECT_EQ(t.app.financialDao().getLedgerEntry(kVendor, "B1", CatalogueMerge::cancellationKey("B1"))->appliedDelta,
              -10);
}

TEST(BatchMerge, StoresTheCostUnderEitherNameAndThePurchaseTax) {
    Terminal t;
    // costPrice is null, so the cost has to come from purchasePrice. The tax fits the figures: 10
    // units at 12.5 cost 125, 12 percent of that is 15, and each half is 7.5.
    t.fromPeer(changeSet({{"batches", QJsonArray{batch("B1", "P1", 5, 10,
                                                       {{"costPrice", QJsonValue()},
                                                        {"purchasePrice", 12.5},
                                                        {"gstRate", 12},
                                                        {"cgst", 7.5},
                                                        {"sgst", 7.5},
                                                        {"supplierState", "Kerala"}})}}}));
    const auto row = storedBatch(t, "B1");
    EXPECT_EQ(row->costPrice, 12.5);
    EXPECT_EQ(row->gstRate, std::optional<double>(12.0));
    EXPECT_EQ(row->cgst, 7.5);
    EXPECT_EQ(row->supplierState, "Kerala");
}

TEST(BatchMerge, AProductWhoseOnlyBatchArrivesDeletedHoldsNothing) {
    Terminal t;
    t.fromPeer(
        changeSet({{"products", QJsonArray{product("P1", 5)}}, {"batches", QJsonArray{batch("B1", "P1", 5, 10)}}}));
    ASSERT_EQ(storedProduct(t, "P1")->totalStock, 10);
    // The status is still active and the copy still claims 10 available, so isDeleted alone must
    // take the batch out of the total. With no live batch left, the total has to be written as 0
    // and not left at 10.
    t.fromPeer(changeSet({{"batches", QJsonArray{batch("B1", "P1", 9, 10, {{"isDeleted", true}})}}}));
    EXPECT_EQ(storedProduct(t, "P1")->totalStock, 0);
    EXPECT_TRUE(storedBatch(t, "B1")->isDeleted);
}

TEST(BatchMerge, TheTotalsOfAGroupAreWrittenOncePerProduct) {
    Terminal t;
    t.fromPeer(changeSet({{"products", QJsonArray{product("P1", 5), product("P2", 5)}}}));
    QJsonArray batches;
    // Odd i belong to P1 and even i to P2, so the products alternate through the list. A merge
    // that refreshed the total after each batch would touch the product rows up to 40 times.
    for (int i = 0; i < 40; ++i) batches.append(batch(QStringLiteral("B%1").arg(i), i % 2 ? "P1" : "P2", 5, 1 + i));
    struct ProductRows : RowChangeObserver {
        // Counts row changes of the products table; the other callbacks are empty because the
        // count does not need them.
        int changes = 0;
        void rowChanged(const char* table, qint64) override { changes += QLatin1String(table) == "products"; }
        void unreportedChanges(const QString&) override {}
        void rolledBack() override {}
        void committed() override {}
    } rows;
    // Registered after both products are stored, so their inserts do not count. It is removed
    // again before rows goes out of scope, because the connection holds just a pointer to it.
    t.conn().addRowChangeObserver(&rows);
    t.fromPeer(changeSet({{"batches", batches}}));
    t.conn().removeRowChangeObserver(&rows);
    EXPECT_EQ(rows.changes, 2);
    EXPECT_EQ(storedProduct(t, "P1")->totalStock, 420); // 2 + 4 + ... + 40
    EXPECT_EQ(storedProduct(t, "P2")->totalStock, 400); // 1 + 3 + ... + 39
}

} // namespace

namespace {

TEST(ChangeSetHasData, OnlyAListWithAnElementCarriesData) {
    // What counts is that the value is a list with at least one element; the element may be an
    // empty object. An object with keys, a text, a null or a number carries no data.
    const std::pair<QJsonValue, bool> cases[] = {
        {QJsonArray{}, false},          {QJsonArray{QJsonObject{}}, true},
        {QJsonObject{{"a", 1}}, false}, {QStringLiteral("list"), false},
        {QJsonValue(), false},          {42, false},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(ChangeApplication::hasData(value), expected);

    Terminal t;
    LogCapture log;
    QJsonObject nothing = changeSet({{"products", QJsonArray{}}, {"batches", QJsonArray{}}});
    nothing.insert("vendors", QJsonObject{{"vendorId", kVendor}});
    t.fromPeer(nothing);
    // The set has three keys, but two lists are empty and vendors is an object, so nothing counts
    // as applied: no signal is raised and the opening log line is not written.
    EXPECT_EQ(t.syncedDataSignals.load(), 0);
    EXPECT_FALSE(log.contains(QStringLiteral("DOWNLOAD: Applying Changes")));
}

} // namespace
