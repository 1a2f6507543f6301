// The shop's own taxonomy: its look-ups, sync reads and lists, and the writes that keep the vendor's
// products attached to the nodes they name.

#include <gtest/gtest.h>

#include <functional>

#include "database/app_database.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "support/fixtures.h"

namespace {

const QString kVendor = QStringLiteral("VEND-1");
const QString kOther = QStringLiteral("VEND-2");

QDateTime at(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms); }

// At namespace scope because Qt's message handler is a plain function pointer and cannot capture a
// test's local list.
QStringList logLines;
void captureLog(QtMsgType, const QMessageLogContext&, const QString& text) { logLines << text; }

// The remote id is made from name and vendor, for example "rc-General-VEND-1". Different names
// therefore do not clash within a vendor, and a test can rebuild the id from the name alone. Two
// rows of one name and vendor need their own remote ids.
VendorCategoryRow category(const QString& name, const QString& vendorId = kVendor) {
    VendorCategoryRow row;
    row.vendorId = vendorId;
    row.name = name;
    row.remoteId = QStringLiteral("rc-") + name + u'-' + vendorId;
    return row;
}
// The parent's id is part of the remote id, so the same name under two categories gives two ids:
// "rs-1-Syrups" and "rs-2-Syrups".
VendorSubcategoryRow subcategory(const QString& name, qint64 categoryId) {
    VendorSubcategoryRow row;
    row.vendorId = kVendor;
    row.categoryId = categoryId;
    row.name = name;
    row.remoteId = QStringLiteral("rs-%1-").arg(categoryId) + name;
    return row;
}
VendorProductTypeRow productType(const QString& name, qint64 subcategoryId) {
    VendorProductTypeRow row;
    row.vendorId = kVendor;
    row.subcategoryId = subcategoryId;
    row.name = name;
    row.remoteId = QStringLiteral("rt-%1-").arg(subcategoryId) + name;
    return row;
}

class VendorTaxonomyDaoTest : public ::testing::Test {
protected:
    Database& db() { return app.connection(); }

    // Inserts the row directly, so any link to a node comes from the test or from the taxonomy
    // calls. The fixed time and the synced flag let a test see whether a taxonomy write marked the
    // product as changed. The fill function runs last and can override any of the defaults.
    void addProduct(const QString& productId, const std::function<void(ProductsCompanion&)>& fill = {},
                    const QString& vendorId = kVendor) {
        ProductsCompanion p;
        p.productId = productId;
        p.vendorId = vendorId;
        p.lastModifiedAt = at(1000);
        p.isSynced = true;
        if (fill) fill(p);
        sql::insert(db(), p);
    }
    // The product must exist, since the result is dereferenced without a check.
    ProductRow product(const QString& productId) {
        return *sql::selectSingle<ProductRow>(db(), QStringLiteral("WHERE \"product_id\" = ?"), {productId});
    }
    // (category text, category link) of a product.
    std::pair<QString, std::optional<qint64>> categoryOf(const QString& productId) {
        const ProductRow p = product(productId);
        return {p.category, p.vendorCategoryId};
    }
    std::pair<QString, std::optional<qint64>> subcategoryOf(const QString& productId) {
        const ProductRow p = product(productId);
        return {p.subCategory, p.vendorSubcategoryId};
    }

    // Declaration order counts: the database takes the folder's path and reads the clock through
    // its callback, and the access object is reached through the database. Destruction runs the
    // other way, so the database goes before its folder.
    TempFolder folder;
    FixedClock clock{at(1000)};
    AppDatabase app{kVendor, folder.path(), [](const QString&) { return kTestPassphrase; },
                    [this] { return clock.now(); }};
    VendorTaxonomyDao& dao = app.vendorTaxonomyDao();
};

using Link = std::pair<QString, std::optional<qint64>>;
// A link holding no value, meaning the product is attached to no node.
const std::optional<qint64> kNone;

// ---- Inserting ---------------------------------------------------------------------------------

TEST_F(VendorTaxonomyDaoTest, InsertingALiveCategoryAttachesUnlinkedProductsOfItsName) {
    addProduct(QStringLiteral("PLAIN")); // category "General" by default
    // Deleted and inactive products are attached like the live one, so their links are right
    // should they come back into use.
    addProduct(QStringLiteral("GONE"), [](ProductsCompanion& p) { p.isDeleted = true; });
    addProduct(QStringLiteral("OFF"), [](ProductsCompanion& p) { p.isActive = false; });
    // An existing link is kept whatever it points to; 77 is simply a value that the insert must
    // not replace.
    addProduct(QStringLiteral("LINKED"), [](ProductsCompanion& p) { p.vendorCategoryId = std::optional<qint64>(77); });
    // The match on the category text is exact, so "general" is not taken for "General".
    addProduct(QStringLiteral("CASE"), [](ProductsCompanion& p) { p.category = QStringLiteral("general"); });
    addProduct(QStringLiteral("ELSEWHERE"), {}, kOther);

    // Installed around this one call, so the list holds just its two messages; passing nullptr
    // afterwards restores Qt's default handler.
    qInstallMessageHandler(captureLog);
    logLines.clear();
    const qint64 id = dao.insertCategory(category(QStringLiteral("General")));
    qInstallMessageHandler(nullptr);

    for (const char* p : {"PLAIN", "GONE", "OFF"}) EXPECT_EQ(product(QString::fromLatin1(p)).vendorCategoryId, id) << p;
    EXPECT_EQ(product(QStringLiteral("LINKED")).vendorCategoryId, 77);
    EXPECT_EQ(product(QStringLiteral("CASE")).vendorCategoryId, kNone);
    EXPECT_EQ(product(QStringLiteral("ELSEWHERE")).vendorCategoryId, kNone);
    // The attachment is this terminal's own: the products do not become changed rows to send.
    EXPECT_EQ(product(QStringLiteral("PLAIN")).lastModifiedAt, at(1000));
    EXPECT_TRUE(product(QStringLiteral("PLAIN")).isSynced);
    EXPECT_EQ(logLines,
              (QStringList{"[VendorTaxonomyDao.insertCategory] Inserting: General (vendorId=VEND-1)",
                           QStringLiteral("[VendorTaxonomyDao.insertCategory] Inserted with id=%1").arg(id)}));

    // A node inserted as deleted attaches nothing.
    addProduct(QStringLiteral("LATE"), [](ProductsCompanion& p) { p.category = QStringLiteral("Old"); });
    // LATE has the matching name and no link, so the deleted flag alone keeps it from being
    // attached.
    VendorCategoryRow deleted = category(QStringLiteral("Old"));
    deleted.isDeleted = true;
    dao.insertCategory(deleted);
    EXPECT_EQ(product(QStringLiteral("LATE")).vendorCategoryId, kNone);
}

TEST_F(VendorTaxonomyDaoTest, ChildNodesAttachOnlyProductsUnderTheirParent) {
    const qint64 medicines = dao.insertCategory(category(QStringLiteral("Medicines")));
    const qint64 grocery = dao.insertCategory(category(QStringLiteral("Grocery")));
    // MED and GRO carry the same subcategory text and differ in their category link. That link
    // decides: the new node sits under medicines, so MED is attached and GRO is not.
    addProduct(QStringLiteral("MED"), [&](ProductsCompanion& p) {
        p.subCategory = QStringLiteral("Syrups");
        p.vendorCategoryId = std::optional<qint64>(medicines);
    });
    addProduct(QStringLiteral("GRO"), [&](ProductsCompanion& p) {
        p.subCategory = QStringLiteral("Syrups");
        p.vendorCategoryId = std::optional<qint64>(grocery);
    });
    const qint64 syrups = dao.insertSubcategory(subcategory(QStringLiteral("Syrups"), medicines));
    EXPECT_EQ(subcategoryOf(QStringLiteral("MED")), Link("Syrups", syrups));
    EXPECT_EQ(subcategoryOf(QStringLiteral("GRO")), Link("Syrups", kNone));

    // Puts both products under the subcategory by hand. GRO still has its grocery category link,
    // so its attachment below shows that a product type looks at the subcategory link and not at
    // the category.
    db().execute(
        QStringLiteral("UPDATE \"products\" SET \"product_type\" = 'Ayurvedic', \"vendor_subcategory_id\" = ?"),
        {syrups});
    const qint64 ayurvedic = dao.insertProductType(productType(QStringLiteral("Ayurvedic"), syrups));
    EXPECT_EQ(product(QStringLiteral("MED")).vendorProductTypeId, ayurvedic);
    EXPECT_EQ(product(QStringLiteral("GRO")).vendorProductTypeId, ayurvedic);
    EXPECT_EQ(dao.countProductsUsingProductType(kVendor, ayurvedic), 2);
}

TEST_F(VendorTaxonomyDaoTest, AFailedInsertLeavesNoRowAndNoProductAttached) {
    dao.insertCategory(category(QStringLiteral("Medicines")));
    addProduct(QStringLiteral("P1"), [](ProductsCompanion& p) { p.category = QStringLiteral("Tonics"); });
    VendorCategoryRow clash = category(QStringLiteral("Tonics"));
    // Both rows now have the remote id "rc-Medicines-VEND-1", which makes the insert fail.
    clash.remoteId = category(QStringLiteral("Medicines")).remoteId; // the vendor already uses it
    EXPECT_ANY_THROW(dao.insertCategory(clash));
    // The one category left is Medicines, and P1 has no link although its text matches the refused
    // node: the row and the attachment succeed or fail together.
    EXPECT_EQ(dao.getCategoriesForVendor(kVendor).size(), 1u);
    EXPECT_EQ(product(QStringLiteral("P1")).vendorCategoryId, kNone);
}

// ---- Updating ----------------------------------------------------------------------------------

TEST_F(VendorTaxonomyDaoTest, RenamesAndDeletionsCarryTheProductsTheNodeHolds) {
    const qint64 id = dao.insertCategory(category(QStringLiteral("Medicine")));
    const qint64 other = dao.insertCategory(category(QStringLiteral("Grocery")));
    // The text and link a product is given before each case, and what it must still have when the
    // case does not concern it.
    struct Product {
        const char* id;
        const char* name;
        std::optional<qint64> link;
    };
    const std::vector<Product> products = {
        {"LINKED", "Medicine", id},      // linked by id and name
        {"BY-ID", "Something else", id}, // linked by id only
        {"BY-NAME", "Medicine", other},  // old name but another link
        {"UNLINKED", "Medicine", kNone}, {"UNRELATED", "Grocery", other},
    };
    // Undoes what the previous case did to the products, so the cases do not depend on one
    // another. A missing link is bound as SQL null.
    const auto reset = [&] {
        for (const Product& p : products)
            db().execute(
                QStringLiteral(
                    "UPDATE \"products\" SET \"category\" = ?, \"vendor_category_id\" = ? WHERE \"product_id\" = ?"),
                {QString::fromLatin1(p.name), p.link ? SqlValue(*p.link) : SqlValue(), QString::fromLatin1(p.id)});
    };
    // Added once with default texts; the reset at the start of each case gives them their real
    // name and link.
    for (const Product& p : products) addProduct(QString::fromLatin1(p.id));

    struct Case {
        const char* what;
        QString name;
        bool deleted;
        // An empty text here means the case leaves the products as they were.
        Link held; // what LINKED, BY-ID, BY-NAME and UNLINKED end with
    };
    // A node holds a product that has its id or its old name. In the rename, BY-ID goes from
    // "Something else" to "Medicines", and BY-NAME is taken over from the other category because
    // its text was "Medicine". Deleting sends all four to "General" without a link.
    const std::vector<Case> cases = {
        {"same name: products untouched", "Medicine", false, {}},
        {"rename", "Medicines", false, {"Medicines", id}},
        {"a change of letter case is a rename", "medicine", false, {"medicine", id}},
        {"deleted through update", "Medicine", true, {"General", kNone}},
    };
    for (const Case& c : cases) {
        reset();
        // The stored node carries the old name each time.
        db().execute(QStringLiteral(
                         "UPDATE \"vendor_categories\" SET \"name\" = 'Medicine', \"is_deleted\" = 0 WHERE \"id\" = ?"),
                     {id});
        // Starts from the stored row, so just the name and the deleted flag differ from what the
        // database holds.
        VendorCategoryRow row = *dao.getCategoryById(id);
        row.name = c.name;
        row.isDeleted = c.deleted;
        dao.updateCategory(row);
        for (const Product& p : products) {
            const Link before(QString::fromLatin1(p.name), p.link);
            // UNRELATED has neither the id nor the old name, so it is expected unchanged in all
            // the cases.
            const bool held = QString::fromLatin1(p.id) != QLatin1String("UNRELATED");
            const Link expected = held && !c.held.first.isEmpty() ? c.held : before;
            EXPECT_EQ(categoryOf(QString::fromLatin1(p.id)), expected) << c.what << ": " << p.id;
        }
        EXPECT_EQ(dao.getCategoryById(id)->name, c.name) << c.what;
    }
    // As with inserting, moving products to a new name does not stamp them as modified.
    EXPECT_EQ(product(QStringLiteral("LINKED")).lastModifiedAt, at(1000));
}

TEST_F(VendorTaxonomyDaoTest, RenamingASubcategoryMovesOnlyProductsUnderTheSameCategory) {
    const qint64 medicines = dao.insertCategory(category(QStringLiteral("Medicines")));
    const qint64 grocery = dao.insertCategory(category(QStringLiteral("Grocery")));
    // Inserted before the products exist, so it attaches none of them. MED is picked up by the
    // rename below through its old text and its category link.
    const qint64 syrups = dao.insertSubcategory(subcategory(QStringLiteral("Syrups"), medicines));
    addProduct(QStringLiteral("MED"), [&](ProductsCompanion& p) {
        p.subCategory = QStringLiteral("Syrups");
        p.vendorCategoryId = std::optional<qint64>(medicines);
    });
    addProduct(QStringLiteral("GRO"), [&](ProductsCompanion& p) {
        p.subCategory = QStringLiteral("Syrups");
        p.vendorCategoryId = std::optional<qint64>(grocery);
    });
    VendorSubcategoryRow row = *dao.getSubcategoryById(syrups);
    row.name = QStringLiteral("Liquids");
    dao.updateSubcategory(row);
    EXPECT_EQ(subcategoryOf(QStringLiteral("MED")), Link("Liquids", syrups));
    EXPECT_EQ(subcategoryOf(QStringLiteral("GRO")), Link("Syrups", kNone));

    // Deleting it resets only what it held as well.
    db().execute(
        QStringLiteral("UPDATE \"products\" SET \"sub_category\" = 'Liquids', \"vendor_subcategory_id\" = NULL "
                       "WHERE \"product_id\" = 'GRO'"));
    // The record still says "Liquids", so this update is a deletion and not a rename as well.
    row.isDeleted = true;
    dao.updateSubcategory(row);
    EXPECT_EQ(subcategoryOf(QStringLiteral("MED")), Link("General", kNone));
    EXPECT_EQ(subcategoryOf(QStringLiteral("GRO")), Link("Liquids", kNone));
}

TEST_F(VendorTaxonomyDaoTest, UpdateKeepsWhatTheRecordLeavesNullAndWritesOnlyItsVendorsNode) {
    VendorCategoryRow stored = category(QStringLiteral("Medicines"));
    stored.description = QStringLiteral("All medicines");
    stored.globalCategoryId = QStringLiteral("g-12");
    stored.syncError = QStringLiteral("timeout");
    const qint64 id = dao.insertCategory(stored);

    VendorCategoryRow change = *dao.getCategoryById(id);
    // Null in the record means "leave as stored", not "clear": the four fields reset here keep
    // their values below. The synced flag is changed alongside to prove that the update did reach
    // the row.
    change.remoteId.reset();
    change.description.reset();
    change.globalCategoryId.reset();
    change.syncError.reset();
    change.isSynced = true;
    dao.updateCategory(change);
    const VendorCategoryRow after = *dao.getCategoryById(id);
    EXPECT_EQ(after.remoteId, stored.remoteId);
    EXPECT_EQ(after.description, QStringLiteral("All medicines"));
    EXPECT_EQ(after.globalCategoryId, QStringLiteral("g-12"));
    EXPECT_EQ(after.syncError, QStringLiteral("timeout"));
    EXPECT_TRUE(after.isSynced);

    // A row id that is missing, or another vendor's, writes nothing and moves no product.
    addProduct(QStringLiteral("P1"), [](ProductsCompanion& p) { p.category = QStringLiteral("Medicines"); });
    VendorCategoryRow ghost = category(QStringLiteral("Ghost"));
    ghost.id = id + 100;
    dao.updateCategory(ghost);
    // The row id is valid and only the vendor differs, so the vendor check alone stops this write.
    VendorCategoryRow foreign = after;
    foreign.vendorId = kOther;
    foreign.name = QStringLiteral("Taken");
    dao.updateCategory(foreign);
    EXPECT_EQ(dao.getCategoryById(id)->name, QStringLiteral("Medicines"));
    EXPECT_EQ(dao.getCategoryById(id)->vendorId, kVendor);
    // Updating a missing id does not insert a row.
    EXPECT_FALSE(dao.getCategoryById(id + 100).has_value());
    EXPECT_EQ(categoryOf(QStringLiteral("P1")), Link("Medicines", kNone));
}

// ---- Soft delete, look-ups and sync reads --------------------------------------------------------

TEST_F(VendorTaxonomyDaoTest, SoftDeleteMarksTheNodeAndLeavesItsProducts) {
    // Added before the category, whose insert then links it; the check after the deletion relies
    // on that link.
    addProduct(QStringLiteral("P1"), [](ProductsCompanion& p) { p.category = QStringLiteral("Medicines"); });
    const qint64 id = dao.insertCategory(category(QStringLiteral("Medicines")));
    // Marked as synced first, so the cleared flag below is the soft delete's doing and not left
    // over from the insert.
    dao.markCategorySynced(*category(QStringLiteral("Medicines")).remoteId);
    clock.set(at(777000));
    dao.softDeleteCategory(id);
    const VendorCategoryRow row = *dao.getCategoryById(id);
    EXPECT_TRUE(row.isDeleted);
    EXPECT_FALSE(row.isSynced);
    EXPECT_EQ(row.updatedAt, at(777000)) << "stamped by the database's clock";
    // Unlike a deletion through updateCategory, which resets products to "General", a soft delete
    // leaves both text and link in place.
    EXPECT_EQ(categoryOf(QStringLiteral("P1")), Link("Medicines", id));
    EXPECT_TRUE(dao.getCategoriesForVendor(kVendor).empty());
    // The look-up by remote id still finds the deleted row, which the vendor's list leaves out,
    // but it stays within the vendor.
    EXPECT_TRUE(dao.getCategoryByRemoteIdAny(kVendor, *row.remoteId).has_value());
    EXPECT_FALSE(dao.getCategoryByRemoteIdAny(kOther, *row.remoteId).has_value());
}

TEST_F(VendorTaxonomyDaoTest, SoftDeletedLookupByExactNameNewestFirst) {
    // Takes the remote id as an argument because the three rows share name and vendor; the one
    // built by category() would be the same for all, and the second insert would be refused.
    const auto addDeleted = [&](const QString& name, qint64 updatedAt, const QString& remote) {
        VendorCategoryRow row = category(name);
        row.remoteId = remote;
        row.isDeleted = true;
        row.updatedAt = at(updatedAt);
        return dao.insertCategory(row);
    };
    addDeleted(QStringLiteral("Tonics"), 1000, QStringLiteral("r1"));
    // The newest is inserted in the middle, so neither the first nor the last row would pass by
    // accident.
    const qint64 newest = addDeleted(QStringLiteral("Tonics"), 3000, QStringLiteral("r2"));
    addDeleted(QStringLiteral("Tonics"), 2000, QStringLiteral("r3"));
    VendorCategoryRow live = category(QStringLiteral("Syrups"));
    dao.insertCategory(live);

    EXPECT_EQ(dao.getSoftDeletedCategoryByName(kVendor, QStringLiteral("Tonics"))->id, newest);
    // Other letter case and a trailing blank do not match, and "Syrups" exists but is live.
    for (const char* name : {"tonics", "Tonics ", "Syrups"})
        EXPECT_FALSE(dao.getSoftDeletedCategoryByName(kVendor, QString::fromLatin1(name)).has_value()) << name;
    EXPECT_FALSE(dao.getSoftDeletedCategoryByName(kOther, QStringLiteral("Tonics")).has_value());

    const qint64 parent = dao.insertCategory(category(QStringLiteral("Medicines")));
    VendorSubcategoryRow sub = subcategory(QStringLiteral("Drops"), parent);
    sub.isDeleted = true;
    const qint64 subId = dao.insertSubcategory(sub);
    EXPECT_EQ(dao.getSoftDeletedSubcategoryByName(kVendor, parent, QStringLiteral("Drops"))->id, subId);
    // The subcategory look-up is bound to its parent: the right name under another category id
    // finds nothing.
    EXPECT_FALSE(dao.getSoftDeletedSubcategoryByName(kVendor, parent + 1, QStringLiteral("Drops")).has_value());
}

TEST_F(VendorTaxonomyDaoTest, ChangeSetsUnsyncedListsAndMarkSynced) {
    // The given times and flags are stored as they are, which lets the rows below sit exactly on
    // and around the limit.
    const auto add = [&](const QString& name, qint64 updatedAt, bool synced, bool deleted, const QString& vendorId) {
        VendorCategoryRow row = category(name, vendorId);
        row.updatedAt = at(updatedAt);
        row.isSynced = synced;
        row.isDeleted = deleted;
        return dao.insertCategory(row);
    };
    add(QStringLiteral("AT-SINCE"), 5000, true, false, kVendor);
    add(QStringLiteral("UNSYNCED"), 100, false, false, kVendor);
    add(QStringLiteral("LATER-DELETED"), 5001, true, true, kVendor);
    add(QStringLiteral("ZERO"), 0, true, false, kVendor);
    add(QStringLiteral("ELSEWHERE"), 9000, false, false, kOther);

    const auto names = [](const std::vector<VendorCategoryRow>& rows) {
        QStringList out;
        for (const auto& r : rows) out << r.name;
        out.sort();
        return out;
    };
    // AT-SINCE is synced and equal to the limit, so it is left out; 5001 is past it and counts
    // even though the row is deleted. UNSYNCED is in despite its time of 100, because unsynced
    // rows are due whatever their age.
    EXPECT_EQ(names(dao.getCategoriesModifiedSince(kVendor, at(5000))), (QStringList{"LATER-DELETED", "UNSYNCED"}));
    // The comparison is strict at zero as well: ZERO is synced and stamped 0, so even a read from
    // the beginning omits it.
    EXPECT_EQ(names(dao.getCategoriesModifiedSince(kVendor, at(0))),
              (QStringList{"AT-SINCE", "LATER-DELETED", "UNSYNCED"}));
    EXPECT_EQ(names(dao.getUnsyncedCategories(kVendor)), QStringList{"UNSYNCED"});

    // Mark synced reaches every row of that remote id, whatever its vendor, and nothing else.
    db().execute(QStringLiteral(
        "UPDATE \"vendor_categories\" SET \"remote_id\" = 'shared' WHERE \"name\" IN ('UNSYNCED', 'ELSEWHERE')"));
    dao.markCategorySynced(QStringLiteral("shared"));
    EXPECT_TRUE(dao.getUnsyncedCategories(kVendor).empty());
    EXPECT_TRUE(dao.getUnsyncedCategories(kOther).empty());
    // Marking as synced clears the pending state without touching the time of the last change.
    EXPECT_EQ(dao.getCategoryByRemoteIdAny(kVendor, QStringLiteral("shared"))->updatedAt, at(100));
}

TEST_F(VendorTaxonomyDaoTest, ListsByParentInNameOrderAndProductTypesInUse) {
    // Written in lower case on purpose: the order is by character code, so "medicines" comes after
    // "Zinc".
    const qint64 medicines = dao.insertCategory(category(QStringLiteral("medicines")));
    dao.insertCategory(category(QStringLiteral("Grocery")));
    dao.insertCategory(category(QStringLiteral("Zinc")));
    const qint64 tablets = dao.insertSubcategory(subcategory(QStringLiteral("Tablets"), medicines));
    dao.insertSubcategory(subcategory(QStringLiteral("Drops"), medicines));
    // Would come first in the list if deleted subcategories were included.
    VendorSubcategoryRow gone = subcategory(QStringLiteral("Ampoules"), medicines);
    gone.isDeleted = true;
    dao.insertSubcategory(gone);
    dao.insertProductType(productType(QStringLiteral("Ayurvedic"), tablets));
    dao.insertProductType(productType(QStringLiteral("Allopathy"), tablets));

    QStringList names;
    for (const auto& r : dao.getCategoriesForVendor(kVendor)) names << r.name;
    EXPECT_EQ(names, (QStringList{"Grocery", "Zinc", "medicines"}));
    names.clear();
    for (const auto& r : dao.getSubcategoriesForCategory(kVendor, medicines)) names << r.name;
    EXPECT_EQ(names, (QStringList{"Drops", "Tablets"}));
    EXPECT_EQ(dao.getAllSubcategoriesForVendor(kVendor).size(), 2u);
    names.clear();
    for (const auto& r : dao.getProductTypesForSubcategory(kVendor, tablets)) names << r.name;
    EXPECT_EQ(names, (QStringList{"Allopathy", "Ayurvedic"}));
    EXPECT_TRUE(dao.getProductTypesForSubcategory(kOther, tablets).empty());

    // Two product types exist by now, yet none is in use: the answer comes from the usage rows and
    // not from the types themselves.
    EXPECT_TRUE(dao.getProductTypeIdsWithProductsForVendor(kVendor).isEmpty());
    // The repeated 4 counts once and the null is dropped, leaving 4 and 9.
    for (const SqlValue& type : {SqlValue(qint64(4)), SqlValue(), SqlValue(qint64(4)), SqlValue(qint64(9))})
        db().execute(QStringLiteral("INSERT INTO \"vendor_taxonomy_usages\" (\"vendor_id\", \"product_type_id\", "
                                    "\"product_id\") VALUES (?, ?, 1)"),
                     {kVendor, type});
    EXPECT_EQ(dao.getProductTypeIdsWithProductsForVendor(kVendor), (QSet<qint64>{4, 9}));
}

TEST_F(VendorTaxonomyDaoTest, ProductTypesInUseAreTheVendorsNonNullTypeIds) {
    EXPECT_TRUE(dao.getProductTypeIdsWithProductsForVendor(QStringLiteral("V1")).isEmpty());
    struct Usage {
        const char* vendor;
        std::optional<qint64> typeId;
        qint64 productId;
    };
    // V1 has type 5 on two products, one usage without a type and type 7, which gives 5 and 7. The
    // 9 belongs to V2 and shows up for that vendor alone.
    for (const Usage& u :
         std::vector<Usage>{{"V1", 5, 1}, {"V1", 5, 2}, {"V1", std::nullopt, 3}, {"V1", 7, 4}, {"V2", 9, 5}}) {
        VendorTaxonomyUsagesCompanion c;
        c.vendorId = QString::fromUtf8(u.vendor);
        c.productTypeId = u.typeId;
        c.productId = u.productId;
        sql::insert(db(), c);
    }
    EXPECT_EQ(dao.getProductTypeIdsWithProductsForVendor(QStringLiteral("V1")), (QSet<qint64>{5, 7}));
    EXPECT_EQ(dao.getProductTypeIdsWithProductsForVendor(QStringLiteral("V2")), (QSet<qint64>{9}));
    EXPECT_TRUE(dao.getProductTypeIdsWithProductsForVendor(QString()).isEmpty());
}

} // namespace
