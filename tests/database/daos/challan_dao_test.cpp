// The challan access object: header and item upserts, the replacement of a challan's items (two
// items of one product stay two), vendor scoping of the delete, counts and the change set.

#include "database/daos/challan_dao.h"
#include "support/document_dao_fixture.h"

namespace {

using namespace document_daos;

// Drives the challan access object by writing headers and items through it and reading them back
// through the same object. The builder functions set only the fields a test cares about, so a test
// can tell an absent field from a written one. Most checks pair the row id or count a write
// returns with a later read, which separates an update in place from an insert. A second vendor
// with the same challan ids shows where one vendor's data ends.
ProcurementChallansCompanion challan(const QString& id, bool deleted = false, const QString& vendor = kVendor) {
    ProcurementChallansCompanion c;
    c.challanId = id;
    c.vendorId = vendor;
    c.supplierId = QStringLiteral("SUP-1");
    c.isDeleted = deleted;
    return c;
}

// Items need no stored header: several tests save items for challans that have no header row.
ChallanItemsCompanion item(const QString& challanId, const QString& product, int quantity,
                           const QString& vendor = kVendor) {
    ChallanItemsCompanion c;
    c.challanId = challanId;
    c.vendorId = vendor;
    c.productId = product;
    c.orderQuantity = quantity;
    return c;
}

// Sorting lets the tests compare contents without relying on read order, and it keeps repeats, so
// 10 and 5 compare as {5, 10}.
std::vector<qint64> orderQuantities(const std::vector<ChallanItemRow>& rows) {
    std::vector<qint64> out;
    for (const ChallanItemRow& r : rows) out.push_back(r.orderQuantity);
    std::sort(out.begin(), out.end());
    return out;
}

class ChallanDaoTest : public DocumentDaoTest {
protected:
    ChallanDao& dao() { return db.challanDao(); }
};

TEST_F(ChallanDaoTest, SavingItemsKeepsTwoItemsOfOneProduct) {
    dao().upsertChallan(challan("CH1"));
    dao().upsertChallanItems({item("CH1", "P1", 10), item("CH1", "P1", 5)});
    EXPECT_EQ(orderQuantities(dao().getChallanItems(kVendor, "CH1")), (std::vector<qint64>{5, 10}));

    // Replacing a challan's items takes two calls in this order. The count of 2 shows that both
    // rows of the one product went, so the next read holds only 1, 3 and 4.
    EXPECT_EQ(dao().deleteChallanItems(kVendor, "CH1"), 2);
    dao().upsertChallanItems({item("CH1", "P1", 3), item("CH1", "P1", 4), item("CH1", "P2", 1)});
    EXPECT_EQ(orderQuantities(dao().getChallanItems(kVendor, "CH1")), (std::vector<qint64>{1, 3, 4}));
}

TEST_F(ChallanDaoTest, SingleItemUpsertRewritesTheItemOfItsChallanAndProduct) {
    const qint64 rowId = dao().upsertChallanItem(item("CH1", "P1", 10));
    ChallanItemsCompanion edit = item("CH1", "P1", 12);
    edit.unit = QStringLiteral("box");
    EXPECT_EQ(dao().upsertChallanItem(edit), rowId);
    const auto stored = dao().getChallanItemByChallanAndProduct(kVendor, "CH1", "P1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->orderQuantity, 12);
    EXPECT_EQ(stored->unit, QStringLiteral("box"));

    // Each of the next three items differs from the first in one respect: another product, another
    // vendor, no product. None may land on the first row.
    EXPECT_NE(dao().upsertChallanItem(item("CH1", "P2", 1)), rowId);
    EXPECT_NE(dao().upsertChallanItem(item("CH1", "P1", 1, kOtherVendor)), rowId);
    ChallanItemsCompanion noProduct = item("CH1", "P1", 1);
    // An empty Value leaves the item without a product to match on, so it is inserted as a row of
    // its own.
    noProduct.productId = Value<QString>();
    EXPECT_NE(dao().upsertChallanItem(noProduct), rowId);
    // The three are P1, P2 and the item without a product; the other vendor's item is left out.
    EXPECT_EQ(dao().getChallanItems(kVendor, "CH1").size(), 3u);
}

TEST_F(ChallanDaoTest, HeaderUpsertUpdatesItsVendorsRowAndRefusesAClashingId) {
    const qint64 rowId = dao().upsertChallan(challan("CH1"));
    // The supplier is left absent here, so SUP-1 must survive the update.
    ProcurementChallansCompanion sent;
    sent.challanId = QStringLiteral("CH1");
    sent.vendorId = kVendor;
    sent.status = QStringLiteral("sent");
    EXPECT_EQ(dao().upsertChallan(sent), rowId);
    EXPECT_EQ(dao().getChallanById(kVendor, "CH1")->status, QStringLiteral("sent"));
    EXPECT_EQ(dao().getChallanById(kVendor, "CH1")->supplierId, QStringLiteral("SUP-1"));
    EXPECT_THROW(dao().upsertChallan(challan("CH1", false, kOtherVendor)), std::exception);
    EXPECT_FALSE(dao().getChallanById(kOtherVendor, "CH1"));
}

TEST_F(ChallanDaoTest, DeletesAndListsAreScopedByVendor) {
    QStringList ids;
    conn().transaction([&] {
        for (int i = 0; i < 1100; ++i) {
            ids << numbered("CH", i);
            dao().upsertChallanItems({item(numbered("CH", i), "P1", 1)});
        }
        // This shares a challan id with the first vendor, so the list below must hold 1100 rows,
        // not 1101, and deleting the first vendor's item must leave this one.
        dao().upsertChallanItems({item(numbered("CH", 1), "P1", 1, kOtherVendor)});
    });
    EXPECT_EQ(dao().getChallanItemsByChallanIds(kVendor, ids).size(), 1100u);
    EXPECT_TRUE(dao().getChallanItemsByChallanIds(kVendor, {}).empty());
    EXPECT_EQ(dao().deleteChallanItems(kOtherVendor, numbered("CH", 2)), 0);
    EXPECT_EQ(dao().deleteChallanItems(kVendor, numbered("CH", 1)), 1);
    EXPECT_EQ(dao().getChallanItems(kOtherVendor, numbered("CH", 1)).size(), 1u);
}

TEST_F(ChallanDaoTest, CountIncludesDeletedChallansAndTheChangeSetUnsyncedOnes) {
    const qint64 since = local(2025, 9, 1).toMSecsSinceEpoch();
    struct Row {
        const char* id;
        qint64 modifiedAt;
        bool synced;
        bool deleted;
        bool expected;
    };
    // A row belongs to the change set when it was modified strictly after the given time or is
    // unsynced. A sits exactly on the boundary and is synced, so it stays out; D is older but
    // unsynced, so it is in. Deletion plays no part.
    const std::vector<Row> rows = {
        {"A", since, true, false, false},    {"B", since, false, false, true},    {"C", since + 1, true, false, true},
        {"D", since - 9, false, true, true}, {"E", since - 9, true, true, false},
    };
    QStringList expected;
    for (const Row& r : rows) {
        ProcurementChallansCompanion c = challan(r.id, r.deleted);
        c.lastModifiedAt = QDateTime::fromMSecsSinceEpoch(r.modifiedAt);
        c.isSynced = r.synced;
        dao().upsertChallan(c);
        if (r.expected) expected << QString::fromLatin1(r.id);
    }
    dao().upsertChallan(challan("X", false, kOtherVendor));
    QStringList got;
    for (const ProcurementChallanRow& r : dao().getChallansModifiedSince(kVendor, since)) got << r.challanId;
    // The expected ids, B, C and D, were collected in alphabetical order, so sorting makes the two
    // lists comparable.
    got.sort();
    EXPECT_EQ(got, expected);
    // All five times lie after zero, so even the synced, older E is returned.
    EXPECT_EQ(dao().getChallansModifiedSince(kVendor, 0).size(), rows.size());
    EXPECT_EQ(dao().getChallanCount(kVendor), 5);
    EXPECT_EQ(dao().getChallanCount(kOtherVendor), 1);
    EXPECT_TRUE(dao().getChallanById(kVendor, "D")); // deleted challans are still found
}

} // namespace
