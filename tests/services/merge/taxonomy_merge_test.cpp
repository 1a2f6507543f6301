/*
 * Checks how category trees merge and what that does to the products naming their nodes. Two trees
 * are covered: the cloud's, with numeric remote ids, and the shop's own, with text ids and a link
 * from the product to the category row. The tests put products and nodes in place, send a newer,
 * older or broken node, and then read the products and nodes back. Products may come before their
 * category, but a subcategory needs its parent stored first.
 */
#include <QJsonArray>
#include <gtest/gtest.h>

#include "database/daos/misc_dao.h"
#include "database/daos/vendor_dao.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "support/log_capture.h"
#include "services/merge/catalogue_fixture.h"
#include "services/merge/family_records.h"

using namespace merge_test;

namespace {

// Holds the product columns the tests compare. link is vendor_category_id, the local row id of the
// shop's category, and is empty when the product is tied to none. The time and the sync mark are
// there to show that a rename leaves them alone.
struct Product {
    QString category, subCategory;
    std::optional<qint64> link;
    qint64 modifiedMs;
    bool synced;
};

// Writes straight to the table, past the merge, so the product starts with no link and with a
// known time and sync mark. A later change to either can then come only from the set under test.
void addProduct(Terminal& t, const QString& id, const QString& category, const QString& subCategory) {
    ProductsCompanion p;
    p.productId = id;
    p.vendorId = kVendor;
    p.name = "Product " + id;
    p.category = category;
    p.subCategory = subCategory;
    p.lastModifiedAt = QDateTime::fromMSecsSinceEpoch(1700000000000);
    p.isSynced = true;
    sql::insert(t.conn(), p);
}

// Reads the columns by their position in the SELECT, so the query and the indexes have to change
// together. front() needs the product to be stored, as an unknown id gives no row.
Product product(Terminal& t, const QString& id) {
    const auto row = t.conn()
                         .query("SELECT category, sub_category, vendor_category_id, last_modified_at, is_synced "
                                "FROM products WHERE product_id = ?",
                                {id})
                         .front();
    return Product{row.at(0).toText(), row.at(1).toText(),
                   row.at(2).isNull() ? std::nullopt : std::optional<qint64>(row.at(2).integer()), row.at(3).integer(),
                   row.at(4).integer() == 1};
}

// Joins all columns of the row into one text, so comparing two snapshots also catches a change in
// a column that no test names. The table name is put into the SQL because a name can't be a bound
// parameter, while the id is bound.
QString stored(Terminal& t, const char* table, qint64 remoteId) {
    const auto rows = t.conn().query(QStringLiteral("SELECT * FROM \"%1\" WHERE remote_id = ?").arg(table), {remoteId});
    // A missing row gets a word of its own, so two snapshots of nothing can be told from two equal
    // rows by checking for it first.
    if (rows.empty()) return QStringLiteral("none");
    QStringList parts;
    for (int i = 0; i < rows.front().size(); ++i)
        parts << (rows.front().at(i).isNull() ? QStringLiteral("NULL") : rows.front().at(i).toText());
    return parts.join(u';');
}

// With nullopt the lastModifiedAt key is left out altogether, which is how a node without a
// version is sent.
QJsonObject category(qint64 id, const QString& name, std::optional<QString> time) {
    QJsonObject o{{"remoteId", id}, {"vendorId", kVendor}, {"name", name}, {"description", QJsonValue()}};
    if (time) o.insert("lastModifiedAt", *time);
    return o;
}

// parent is the remote id of the category, not its local row id.
QJsonObject subCategory(qint64 id, qint64 parent, const QString& name, const QString& time) {
    return QJsonObject{
        {"remoteId", id}, {"vendorId", kVendor}, {"categoryId", parent}, {"name", name}, {"lastModifiedAt", time}};
}

// ---- the cloud's tree ----

TEST(GlobalTaxonomyMerge, ANodeWithoutATimeIsOlderThanAnyTimedOne) {
    Counter t;
    t.fromPeer({{"categories", QJsonArray{category(7, "Grocery", std::nullopt)}}});
    const QString first = stored(t, "categories", 7);
    EXPECT_NE(first, "none");
    EXPECT_TRUE(first.contains("NULL")) << first.toStdString();
    // The same untimed copy again is the same version.
    t.fromCloud({{"categories", QJsonArray{category(7, "Grocery", std::nullopt)}}});
    EXPECT_EQ(stored(t, "categories", 7), first);
    // Any time beats none, even an old one; an equal time with the same content writes nothing.
    t.fromPeer({{"categories", QJsonArray{category(7, "Groceries", at(-600))}}});
    EXPECT_EQ(t.app.miscDao().getCategoryByRemoteId(kVendor, 7)->name, "Groceries");
    const QString timed = stored(t, "categories", 7);
    t.fromPeer({{"categories", QJsonArray{category(7, "Groceries", at(-600))}}});
    EXPECT_EQ(stored(t, "categories", 7), timed);
    // And an untimed copy never beats a timed one.
    t.fromPeer({{"categories", QJsonArray{category(7, "Grocery", std::nullopt)}}});
    EXPECT_EQ(t.app.miscDao().getCategoryByRemoteId(kVendor, 7)->name, "Groceries");
}

TEST(GlobalTaxonomyMerge, ARenamedSubCategoryRenamesOnlyTheProductsOfItsOwnCategory) {
    Counter t;
    t.fromCloud(
        {{"categories", QJsonArray{category(1, "A", at(1)), category(2, "B", at(1))}},
         {"subCategories", QJsonArray{subCategory(11, 1, "Others", at(1)), subCategory(21, 2, "Others", at(1))}}});
    addProduct(t, "P1", "A", "Others");
    addProduct(t, "P2", "B", "Others");
    addProduct(t, "P3", "A", "Fresh");
    // Both categories have a subcategory called Others, so the rename has to match on category and
    // old name together; by name alone P2 would change too. P3 shows that the other products of A
    // keep theirs.
    t.fromPeer({{"subCategories", QJsonArray{subCategory(11, 1, "Misc", at(2))}}});
    EXPECT_EQ(product(t, "P1").subCategory, "Misc");
    EXPECT_EQ(product(t, "P2").subCategory, "Others");
    EXPECT_EQ(product(t, "P3").subCategory, "Fresh");
    // The rename is this terminal's own: the product's version and sync state stay.
    EXPECT_EQ(product(t, "P1").modifiedMs, 1700000000000);
    EXPECT_TRUE(product(t, "P1").synced);

    // A category rename follows its own rule: every product of the old name.
    t.fromPeer({{"categories", QJsonArray{category(2, "Bakery", at(3))}}});
    EXPECT_EQ(product(t, "P2").category, "Bakery");
    EXPECT_EQ(product(t, "P1").category, "A");
}

TEST(GlobalTaxonomyMerge, AttributeOptionsAreStoredAsTheirJsonText) {
    Counter t;
    const auto attribute = [](qint64 id, const QJsonValue& options) {
        QJsonObject o{{"remoteId", id},  {"vendorId", kVendor}, {"productTypeId", 5},     {"attrKey", "size"},
                      {"label", "Size"}, {"type", "select"},    {"lastModifiedAt", at(1)}};
        // Undefined leaves the key out, so the second attribute has no options at all, which is
        // not the same as an empty list. It ends up as NULL in the column, while the list is
        // stored as compact JSON without spaces.
        if (!options.isUndefined()) o.insert("options", options);
        return o;
    };
    t.fromPeer({{"attributes", QJsonArray{attribute(1, QJsonArray{"a", "b"}), attribute(2, QJsonValue::Undefined)}}});
    EXPECT_EQ(t.conn().queryScalar("SELECT options_json FROM attribute_definitions WHERE remote_id = 1").toText(),
              R"(["a","b"])");
    EXPECT_TRUE(t.conn().queryScalar("SELECT options_json FROM attribute_definitions WHERE remote_id = 2").isNull());
}

// ---- the shop's own tree ----

QJsonObject shopCategory(const QString& id, const QString& name, const QJsonValue& updatedAt, bool deleted = false) {
    // updatedAt is a QJsonValue and not text, so that a test can send a number, an ISO time or
    // something unreadable through the same helper.
    return QJsonObject{{"remoteId", id},       {"vendorId", kVendor},        {"name", name},
                       {"isCustom", true},     {"createdAt", at(0)},         {"updatedAt", updatedAt},
                       {"isDeleted", deleted}, {"description", QJsonValue()}};
}

QJsonObject shopSub(const QString& id, const QString& parent, const QString& name, const QJsonValue& updatedAt) {
    // A subcategory is sent as the same record with the remote id of its parent added.
    QJsonObject o = shopCategory(id, name, updatedAt);
    o.insert("categoryRemoteId", parent);
    return o;
}

// Takes one node through arrival, rename and deletion. On arrival it is tied to P1 by the name
// Snacks, and P2 under Drinks stays free. The rename at 2 changes the product's category but keeps
// the link, and the deletion at 3 moves the product to General and clears the link.
TEST(ShopTaxonomyMerge, ANodeLinksRenamesAndReleasesTheShopsProducts) {
    Counter t;
    addProduct(t, "P1", "Snacks", "General");
    addProduct(t, "P2", "Drinks", "General");
    t.fromPeer({{"vendorCategories", QJsonArray{shopCategory("U-1", "Snacks", at(1))}}});
    const auto row = t.app.vendorTaxonomyDao().getCategoryByRemoteIdAny(kVendor, "U-1");
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->isSynced) << "a peer's copy is held as not synced";
    // The link is the id of the local row, not the remote id U-1, which is why it survives the
    // rename.
    EXPECT_EQ(product(t, "P1").link, row->id);
    EXPECT_FALSE(product(t, "P2").link);

    t.fromPeer({{"vendorCategories", QJsonArray{shopCategory("U-1", "Savouries", at(2))}}});
    EXPECT_EQ(product(t, "P1").category, "Savouries");
    EXPECT_EQ(product(t, "P1").link, row->id);

    t.fromPeer({{"vendorCategories", QJsonArray{shopCategory("U-1", "Savouries", at(3), true)}}});
    EXPECT_EQ(product(t, "P1").category, "General");
    EXPECT_FALSE(product(t, "P1").link);
    // The row stays in the table marked as deleted, so this lookup still finds it.
    EXPECT_TRUE(t.app.vendorTaxonomyDao().getCategoryByRemoteIdAny(kVendor, "U-1")->isDeleted);
}

// A counter that has not heard of a rename yet echoes the products under the old name at the same
// version: the renamed products keep the new name, while a real move (a newer version) still lands.
TEST(ShopTaxonomyMerge, AnEchoOfProductsUnderTheOldNameDoesNotUndoARename) {
    Counter t;
    QJsonArray echoes;
    // The namespace has to be written out, because the product function of this file hides the one
    // from the fixture.
    for (int i = 1; i <= 8; ++i) echoes.append(merge_test::product("P" + QString::number(i), 5));
    t.fromPeer({{"products", echoes}, {"vendorCategories", QJsonArray{shopCategory("U-1", "Medicines", at(1))}}});
    t.fromPeer({{"vendorCategories", QJsonArray{shopCategory("U-1", "Prescription Medicines", at(2))}}});
    const qint64 linked = t.app.vendorTaxonomyDao().getCategoryByRemoteIdAny(kVendor, "U-1")->id;

    // The echoes still carry version 5, equal to what is stored, so their old category must not be
    // written back. All eight products are checked for both the name and the link.
    t.fromPeer({{"products", echoes}});
    for (int i = 1; i <= 8; ++i) {
        const Product p = product(t, "P" + QString::number(i));
        EXPECT_EQ(p.category, "Prescription Medicines") << i;
        EXPECT_EQ(p.link, linked) << i;
    }

    // Version 9 beats the stored 5, so the move to Syrups lands. No shop category of that name is
    // stored, so the product loses its link.
    t.fromPeer({{"products", QJsonArray{merge_test::product("P1", 9, {{"category", "Syrups"}})}}});
    EXPECT_EQ(product(t, "P1").category, "Syrups");
    EXPECT_FALSE(product(t, "P1").link);
}

TEST(ShopTaxonomyMerge, TimesAreReadAsTheyComeAndAnUnreadableOneRefusesItsNodeAlone) {
    Counter t;
    LogCapture log;
    // U-1 gives its time as a number of milliseconds and U-3 as ISO text, while U-2 can't be read
    // as either. The good nodes stand on both sides of the bad one, so a refusal that stopped the
    // set or undid it would show.
    t.fromPeer({{"vendorCategories",
                 QJsonArray{shopCategory("U-1", "Snacks", 1711929600000.0), shopCategory("U-2", "Drinks", "not a date"),
                            shopCategory("U-3", "Dairy", at(1))}}});
    EXPECT_EQ(t.app.vendorTaxonomyDao().getCategoryByRemoteIdAny(kVendor, "U-1")->updatedAt.toMSecsSinceEpoch(),
              1711929600000);
    EXPECT_FALSE(t.app.vendorTaxonomyDao().getCategoryByRemoteIdAny(kVendor, "U-2"));
    EXPECT_TRUE(t.app.vendorTaxonomyDao().getCategoryByRemoteIdAny(kVendor, "U-3"));
    EXPECT_TRUE(log.contains("SyncService: [MERGE] Refused vendorCategories record U-2: "))
        << log.joined().toStdString();
}

TEST(ShopTaxonomyMerge, ASecondSubcategoryOfOneNameUnderOneParentIsRefusedAlone) {
    Counter t;
    t.fromPeer({{"vendorCategories", QJsonArray{shopCategory("C-1", "Snacks", at(1))}}});
    LogCapture log;
    // S-2 repeats the name Chips under C-1 and is refused, S-4 names a parent that is not stored.
    // S-1 before and S-3 after the duplicate must both be kept, so one failed record may not take
    // the rest of the set with it.
    t.fromPeer({{"vendorSubcategories",
                 QJsonArray{shopSub("S-1", "C-1", "Chips", at(1)), shopSub("S-2", "C-1", "Chips", at(1)),
                            shopSub("S-3", "C-1", "Nuts", at(1)), shopSub("S-4", "C-404", "Orphan", at(1))}}});
    EXPECT_TRUE(log.contains("SyncService: Error applying vendor subcategory: ")) << log.joined().toStdString();
    EXPECT_TRUE(log.contains("Refused vendorSubcategories record S-2"));
    EXPECT_TRUE(log.contains("vendorSubcategories record S-4: its parent C-404 is not held here"));
    EXPECT_TRUE(t.app.vendorTaxonomyDao().getSubcategoryByRemoteIdAny(kVendor, "S-1"));
    EXPECT_FALSE(t.app.vendorTaxonomyDao().getSubcategoryByRemoteIdAny(kVendor, "S-2"));
    EXPECT_TRUE(t.app.vendorTaxonomyDao().getSubcategoryByRemoteIdAny(kVendor, "S-3"));
    EXPECT_FALSE(t.app.vendorTaxonomyDao().getSubcategoryByRemoteIdAny(kVendor, "S-4"));
}

TEST(ShopTaxonomyMerge, AWinnerClearsTheNotedSyncErrorAndQueuesTheHydration) {
    struct Taxonomy : TaxonomyHydration {
        int calls = 0;
        void hydrateSelectedTaxonomy(const Vendor&) override { ++calls; }
    } taxonomy;
    Counter t;
    t.merge->setTaxonomy(&taxonomy);
    // The profile is stored first, since a hydration is handed a Vendor. It accounts for the first
    // call.
    t.fromCloud({{"vendors",
                  QJsonArray{QJsonObject{{"vendorId", kVendor}, {"businessName", "Demo"}, {"lastModifiedAt", at(1)}}}}});
    t.fromPeer({{"vendorCategories", QJsonArray{shopCategory("C-1", "Snacks", at(1))}}});
    // By now the peer's category has been stored as well, and it has not added a call.
    EXPECT_EQ(taxonomy.calls, 1) << "the profile's own hydration";
    // The error is written straight into the row, so that the cloud's newer copy at 2 has
    // something to clear.
    t.conn().execute("UPDATE vendor_categories SET sync_error = 'rejected' WHERE remote_id = 'C-1'");
    t.fromCloud({{"vendorCategories", QJsonArray{shopCategory("C-1", "Snacks", at(2))}},
                 {"vendorSubcategories", QJsonArray{shopSub("S-1", "C-1", "Chips", at(1))}}});
    EXPECT_FALSE(t.app.vendorTaxonomyDao().getCategoryByRemoteIdAny(kVendor, "C-1")->syncError);
    EXPECT_TRUE(t.app.vendorTaxonomyDao().getCategoryByRemoteIdAny(kVendor, "C-1")->isSynced);
    // Two nodes win in that set, C-1 with its newer version and S-1 as a new one, yet the count
    // goes from 1 to 2: one hydration for the set, not one per node.
    EXPECT_EQ(taxonomy.calls, 2);
}

} // namespace
