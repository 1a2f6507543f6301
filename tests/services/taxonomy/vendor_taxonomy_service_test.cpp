/*
 * Runs the shop's taxonomy writer on a real database and checks who may write, which rows a write
 * leaves and which changes it announces. The fixture gives the service two callbacks: one reads
 * the administrator flag, the other records each change in heard. Tests write through the service,
 * look at the stored rows through the data-access object and compare announcements through
 * operations(). Announcements are held until the outermost transaction commits, so a rolled-back
 * write must leave both the tables and heard as they were. Where set-up writes would blur the
 * list, heard is cleared first.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "database/app_database.h"
#include "database/core/database.h"
#include "database/daos/misc_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "providers/app_context.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/taxonomy/taxonomy_exceptions.h"
#include "services/taxonomy/vendor_taxonomy_service.h"
#include "support/app_context_fixture.h"
#include "utils/error_handler.h"

namespace {

// The shop writer of vendor V1 with an administrator (or a cashier) signed in and a sync hook that
// records what it hears, and whether a transaction was still open when it heard it.
class ShopTaxonomyWriter : public ::testing::Test {
protected:
    void SetUp() override {
        ctx->auth().setCurrentUser(testUser(QStringLiteral("V1")));
        ctx->database().initialize(QStringLiteral("V1"));
        db = ctx->database().db();
        // The service is built here and not taken from the context, so that its callbacks are the
        // test's own.
        VendorTaxonomyService::Dependencies d;
        d.database = db;
        d.vendorId = QStringLiteral("V1");
        d.deviceClock = ctx.clock.get();
        // Asked again for each write, so a test can take the right away halfway through by
        // changing the flag.
        d.isActiveAdministrator = [this] { return administrator; };
        d.onSyncRequired = [this](const TaxonomyChange& change) {
            std::lock_guard lock(mutex);
            heard.push_back(change);
            // Or-ed together, so a single announcement inside an open transaction stays on record
            // even when later ones come after the commit.
            heardInsideTransaction = heardInsideTransaction || db->connection().inTransaction();
        };
        service = std::make_unique<VendorTaxonomyService>(std::move(d));
    }

    std::vector<QString> operations() {
        std::lock_guard lock(mutex);
        std::vector<QString> out;
        // Gives entries such as "CREATE vendor_categories" in the order heard, so one comparison
        // covers the number, the kind and the order of the changes.
        for (const auto& c : heard) out.push_back(c.operation + u' ' + c.table);
        return out;
    }

    template <class Exception, class Work>
    QString refusal(Work work) {
        // Only the named exception type is caught, with those derived from it; another type
        // escapes and fails the test. When nothing is thrown, the marker text below differs from
        // the expected message, so the comparison fails.
        try {
            work();
        } catch (const Exception& e) {
            return e.message();
        }
        return QStringLiteral("(nothing thrown)");
    }

    qint64 product(const QString& id, qint64 typeId, bool active, bool deleted) {
        ProductsCompanion p;
        p.productId = id;
        p.vendorId = QStringLiteral("V1");
        p.name = id;
        // The link to the shop's product type is what the delete check and the used set are tested
        // on.
        p.vendorProductTypeId = std::optional<qint64>(typeId);
        p.isActive = active;
        p.isDeleted = deleted;
        return db->productDao().upsertProduct(p);
    }

    TestAppContext ctx;
    std::shared_ptr<AppDatabase> db;
    std::unique_ptr<VendorTaxonomyService> service;
    bool administrator = true;
    std::mutex mutex;
    std::vector<TaxonomyChange> heard;
    bool heardInsideTransaction = false;
};

TEST_F(ShopTaxonomyWriter, ANameClashingWithALiveSiblingIsRefusedUnderItsParentOnly) {
    const qint64 grocery = service->createCategory(QStringLiteral("Grocery")).id;
    const qint64 other = service->createCategory(QStringLiteral("Other")).id;
    service->createSubcategory(grocery, QStringLiteral("Rice"));
    // Siblings are compared without regard to case, so "rice" clashes with "Rice"; the message
    // quotes the name as it was typed.
    EXPECT_EQ(refusal<taxonomy::DuplicateNameException>([&] { service->createSubcategory(grocery, QStringLiteral("rice")); }),
              QStringLiteral("Subcategory \"rice\" already exists"));
    // Outer blanks are ignored in the comparison too, yet the message still shows them.
    EXPECT_EQ(refusal<taxonomy::DuplicateNameException>([&] { service->createCategory(QStringLiteral(" GROCERY ")); }),
              QStringLiteral("Category \" GROCERY \" already exists"));
    // The same name is free under another category, because only children of one parent are
    // compared.
    EXPECT_NO_THROW(service->createSubcategory(other, QStringLiteral("rice")));
    // Three blanks count as an empty name, so trimming comes before the check for emptiness.
    EXPECT_EQ(refusal<taxonomy::ValidationException>([&] { service->createSubcategory(grocery, QStringLiteral("   ")); }),
              QStringLiteral("Subcategory name cannot be empty"));
    // The row is still in the table after a soft delete, but a deleted parent must be treated as
    // not found.
    db->vendorTaxonomyDao().softDeleteCategory(other);
    EXPECT_EQ(refusal<taxonomy::NotFoundExc>([&] { service->createSubcategory(other, QStringLiteral("Wheat")); }),
              QStringLiteral("Category not found"));
    // Only "Rice" is left, so the refused attempts wrote nothing under this category.
    EXPECT_EQ(service->getSubcategories(grocery).size(), 1u);
}

TEST_F(ShopTaxonomyWriter, ASoftDeletedNodeOfTheExactNameIsRestoredOnItsOwnRow) {
    const qint64 grocery = service->createCategory(QStringLiteral("Grocery")).id;
    const VendorSubcategoryRow rice = service->createSubcategory(grocery, QStringLiteral("Rice"));
    db->vendorTaxonomyDao().softDeleteSubcategory(rice.id);
    // Drops the announcements of the set-up, so the list below holds only what the restore causes.
    heard.clear();

    const VendorSubcategoryRow restored = service->createSubcategory(grocery, QStringLiteral("Rice"));
    // The old row comes back with its id and its remote id, so whatever refers to either still
    // finds it.
    EXPECT_EQ(restored.id, rice.id);
    EXPECT_EQ(restored.remoteId, rice.remoteId);
    const auto stored = db->vendorTaxonomyDao().getSubcategoryById(rice.id);
    EXPECT_FALSE(stored->isDeleted);
    // A restored row is marked unsynced again, since its return is a change that has yet to be
    // sent.
    EXPECT_FALSE(stored->isSynced);
    // A restore is announced as CREATE, although no new row was inserted.
    EXPECT_EQ(operations(), std::vector<QString>{QStringLiteral("CREATE vendor_subcategories")});

    // The look-up is by exact name: another case makes a new row.
    db->vendorTaxonomyDao().softDeleteSubcategory(rice.id);
    // This differs from the clash check among live siblings, which ignores case: the deleted
    // "Rice" is not brought back for "rice".
    EXPECT_NE(service->createSubcategory(grocery, QStringLiteral("rice")).id, rice.id);
}

TEST_F(ShopTaxonomyWriter, ACustomTypeNamedLikeACachedCloudTypeOfTheLinkedSubCategoryIsRefused) {
    ProductTypesCompanion cloudType;
    cloudType.vendorId = QStringLiteral("V1");
    cloudType.remoteId = qint64(111);
    // The cached cloud type holds its sub-category as the number 11, while the shop's sub-category
    // below is linked by the text "11"; the check has to match the two.
    cloudType.subCategoryId = qint64(11);
    cloudType.name = QStringLiteral("Basmati Rice");
    db->miscDao().upsertProductTypes({cloudType});
    const qint64 grocery = service->createCategory(QStringLiteral("Grocery")).id;
    const qint64 linked = service->createSubcategory(grocery, QStringLiteral("Rice"), std::nullopt, QStringLiteral("11")).id;
    // Has no cloud link, so there are no cloud types whose names it could clash with.
    const qint64 custom = service->createSubcategory(grocery, QStringLiteral("Mine")).id;

    // No shop type of that name exists yet, so the refusal can only come from the cached cloud
    // type; case and outer blanks are ignored here as well.
    EXPECT_EQ(refusal<taxonomy::DuplicateNameException>(
                  [&] { service->createProductType(QStringLiteral(" basmati RICE "), linked); }),
              QStringLiteral("Product type \" basmati RICE \" already exists in global taxonomy"));
    EXPECT_TRUE(service->getProductTypes(linked).empty());
    // Linked to that very cloud type, or under a custom sub-category, it is the shop's to make.
    EXPECT_NO_THROW(service->createProductType(QStringLiteral("Basmati Rice"), linked, std::nullopt, QStringLiteral("111")));
    EXPECT_NO_THROW(service->createProductType(QStringLiteral("Basmati Rice"), custom));
}

TEST_F(ShopTaxonomyWriter, ATypeThatActiveProductsUseIsKeptAndTheUsedSetIsTheProductsLinks) {
    const qint64 grocery = service->createCategory(QStringLiteral("Grocery")).id;
    const qint64 rice = service->createSubcategory(grocery, QStringLiteral("Rice")).id;
    const qint64 basmati = service->createProductType(QStringLiteral("Basmati"), rice).id;
    const qint64 sona = service->createProductType(QStringLiteral("Sona"), rice).id;
    const qint64 unused = service->createProductType(QStringLiteral("Red"), rice).id;
    // Creates P0, P1 and P2, which give the count of 3 in the message below.
    for (int i = 0; i < 3; ++i) product(QStringLiteral("P%1").arg(i), basmati, true, false);
    // Sona gets one product that is only inactive and one that is only deleted, so each flag is
    // tried by itself.
    product(QStringLiteral("P-off"), sona, false, false);
    product(QStringLiteral("P-gone"), sona, true, true);

    EXPECT_EQ(refusal<taxonomy::ConstraintViolationException>([&] { service->deleteProductType(basmati); }),
              QStringLiteral("Cannot delete product type with 3 products. Delete products first."));
    // The refusal must come before any change: the type is still live in its row.
    EXPECT_FALSE(db->vendorTaxonomyDao().getProductTypeById(basmati)->isDeleted);
    // Sona is missing from the set because neither of its products is both active and undeleted.
    EXPECT_EQ(service->getProductTypeIdsWithProducts(), QSet<qint64>{basmati});
    // Products that are inactive or deleted do not hold a type.
    EXPECT_NO_THROW(service->deleteProductType(sona));
    EXPECT_NO_THROW(service->deleteProductType(unused));
}

TEST_F(ShopTaxonomyWriter, DeletingTheLastTypeDeletesItsEmptyParentsAndAnnouncesEachAfterTheCommit) {
    const qint64 grocery = service->createCategory(QStringLiteral("Grocery")).id;
    const qint64 rice = service->createSubcategory(grocery, QStringLiteral("Rice")).id;
    const qint64 basmati = service->createProductType(QStringLiteral("Basmati"), rice).id;
    // Forgets the CREATE entries of the three nodes, so that only the deletes are compared.
    heard.clear();
    // Each parent has a single child here, so removing the type empties Rice, and removing Rice
    // empties Grocery.
    service->deleteProductType(basmati);
    // The order runs from the child upwards: type, sub-category, category.
    EXPECT_EQ(operations(), (std::vector<QString>{QStringLiteral("DELETE vendor_product_types"),
                                                  QStringLiteral("DELETE vendor_subcategories"),
                                                  QStringLiteral("DELETE vendor_categories")}));
    EXPECT_TRUE(db->vendorTaxonomyDao().getSubcategoryById(rice)->isDeleted);
    EXPECT_TRUE(db->vendorTaxonomyDao().getCategoryById(grocery)->isDeleted);
    // Had an announcement gone out between the deletes, the transaction would still have been open
    // and this flag would be set.
    EXPECT_FALSE(heardInsideTransaction);
}

TEST_F(ShopTaxonomyWriter, OnlyAnActiveAdministratorChangesTheTree) {
    const qint64 grocery = service->createCategory(QStringLiteral("Grocery")).id;
    const qint64 rice = service->createSubcategory(grocery, QStringLiteral("Rice")).id;
    const qint64 basmati = service->createProductType(QStringLiteral("Basmati"), rice).id;
    // Taken away only after the tree is built, so the calls below use ids that exist and fail for
    // want of the right alone.
    administrator = false;
    heard.clear();
    // Each lambda has a type of its own; std::function lets them share one array and one loop.
    const std::function<void()> writes[] = {
        [&] { service->createCategory(QStringLiteral("Pharmacy")); },
        [&] { service->createSubcategory(grocery, QStringLiteral("Wheat")); },
        [&] { service->createProductType(QStringLiteral("Sona"), rice); },
        [&] { service->copyFromGlobalCategory(QStringLiteral("2"), QStringLiteral("Pharmacy")); },
        [&] { service->updateProductType(basmati, QStringLiteral("Basmati Gold"), std::nullopt); },
        [&] { service->deleteProductType(basmati); },
    };
    // A refused call must throw an AppException, or a type derived from it, with the forbidden
    // message.
    for (const auto& write : writes)
        EXPECT_EQ(refusal<AppException>(write), AppErrorHandler::kForbidden);
    // The tree is as it was: one category, one type and the old name, so neither the creates nor
    // the rename left a trace.
    EXPECT_EQ(service->getCategories().size(), 1u);
    EXPECT_EQ(service->getProductTypes(rice).size(), 1u);
    EXPECT_EQ(service->getProductTypes(rice).front().name, QStringLiteral("Basmati"));
    EXPECT_TRUE(operations().empty());
}

TEST_F(ShopTaxonomyWriter, AChangeInsideACallersTransactionIsAnnouncedOnlyWhenThatCommits) {
    try {
        db->connection().transaction([&] {
            service->createCategory(QStringLiteral("Grocery"));
            // The service call has returned, but the caller's transaction is still open, so
            // nothing may be heard yet.
            EXPECT_TRUE(operations().empty());
            // Makes the outer transaction roll back, which must take the new category and its
            // waiting announcement with it.
            throw AppException(QStringLiteral("the booking failed"));
        });
    } catch (const AppException&) {
    }
    EXPECT_TRUE(operations().empty());
    EXPECT_TRUE(service->getCategories().empty());

    // The same write again, this time with a commit: the announcement must come once, and only
    // after the transaction has closed.
    db->connection().transaction([&] { service->createCategory(QStringLiteral("Grocery")); });
    EXPECT_EQ(operations(), std::vector<QString>{QStringLiteral("CREATE vendor_categories")});
    EXPECT_FALSE(heardInsideTransaction);
}

TEST_F(ShopTaxonomyWriter, CopyingACloudCategoryLinksReusesOrRelinksByName) {
    const VendorCategoryRow copied = service->copyFromGlobalCategory(QStringLiteral("2"), QStringLiteral("Pharmacy"));
    EXPECT_EQ(copied.globalCategoryId, QStringLiteral("2"));
    EXPECT_FALSE(copied.isCustom);
    // Reads the stored row too, because the returned record alone would not show that the flag was
    // saved.
    EXPECT_FALSE(db->vendorTaxonomyDao().getCategoryById(copied.id)->isCustom);
    heard.clear();
    // Same cloud id, and a name that differs only in case: the existing row is returned untouched,
    // so there is nothing to announce.
    EXPECT_EQ(service->copyFromGlobalCategory(QStringLiteral("2"), QStringLiteral("pharmacy")).id, copied.id);
    EXPECT_TRUE(operations().empty());
    // Same name but another cloud id: the row keeps its local id and its link moves from "2" to
    // "7", which is announced as an UPDATE.
    EXPECT_EQ(service->copyFromGlobalCategory(QStringLiteral("7"), QStringLiteral("Pharmacy")).id, copied.id);
    EXPECT_EQ(db->vendorTaxonomyDao().getCategoryById(copied.id)->globalCategoryId, QStringLiteral("7"));
    EXPECT_EQ(operations(), std::vector<QString>{QStringLiteral("UPDATE vendor_categories")});
    EXPECT_EQ(service->getCategories().size(), 1u);
}

VendorTaxonomyService::CloudBranch basmatiBranch() {
    // One full path from category to type. Designated initializers have to follow the order in
    // which CloudBranch declares its fields.
    return {.categoryId = QStringLiteral("2"),
            .categoryName = QStringLiteral("Grocery"),
            .subcategoryId = QStringLiteral("20"),
            .subcategoryName = QStringLiteral("Rice"),
            .subcategoryDescription = QStringLiteral("Grains"),
            .productTypeId = QStringLiteral("200"),
            .productTypeName = QStringLiteral("Basmati"),
            .productTypeDescription = std::nullopt};
}

TEST_F(ShopTaxonomyWriter, ACloudTypeComesWithItsLinkedParentsAndReusesThoseAlreadyThere) {
    const VendorProductTypeRow basmati = service->addCloudProductType(basmatiBranch());
    EXPECT_EQ(basmati.globalProductTypeId, QStringLiteral("200"));
    // Only the type is returned, so its parents are found by climbing the stored ids, first to the
    // sub-category and then to the category.
    const auto sub = db->vendorTaxonomyDao().getSubcategoryById(basmati.subcategoryId);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->globalSubcategoryId, QStringLiteral("20"));
    EXPECT_EQ(sub->description, QStringLiteral("Grains"));
    const auto category = db->vendorTaxonomyDao().getCategoryById(sub->categoryId);
    ASSERT_TRUE(category);
    EXPECT_EQ(category->globalCategoryId, QStringLiteral("2"));
    EXPECT_FALSE(heardInsideTransaction);

    // A second type of the same sub-category hangs under the same nodes.
    VendorTaxonomyService::CloudBranch sona = basmatiBranch();
    // Only the type's fields change; cloud ids "2" and "20" stay, so the parents made by the first
    // call have to be used again.
    sona.productTypeId = QStringLiteral("201");
    sona.productTypeName = QStringLiteral("Sona Masoori");
    const VendorProductTypeRow second = service->addCloudProductType(sona);
    EXPECT_EQ(second.subcategoryId, basmati.subcategoryId);
    EXPECT_EQ(service->getCategories().size(), 1u);
    EXPECT_EQ(service->getAllSubcategories().size(), 1u);
    EXPECT_EQ(service->getProductTypes(basmati.subcategoryId).size(), 2u);

    administrator = false;
    VendorTaxonomyService::CloudBranch other = basmatiBranch();
    // A category the shop does not have yet, so a write that slipped through would show up as a
    // second category.
    other.categoryId = QStringLiteral("3");
    other.categoryName = QStringLiteral("Pharmacy");
    EXPECT_EQ(refusal<AppException>([&] { service->addCloudProductType(other); }), AppErrorHandler::kForbidden);
    EXPECT_EQ(service->getCategories().size(), 1u);
}

TEST_F(ShopTaxonomyWriter, ACloudTypeFailingOnTheWayLeavesNoHalfBranch) {
    // Makes the insert of the type fail, by which time its parents have been written. In SQLite,
    // RAISE(ABORT) undoes only the failing statement, so the parents disappear only if the service
    // wraps the whole branch in one transaction.
    db->connection().execute(QStringLiteral("CREATE TRIGGER \"types_full\" BEFORE INSERT ON \"vendor_product_types\" "
                                            "BEGIN SELECT RAISE(ABORT, 'disk full'); END"),
                             {});
    EXPECT_ANY_THROW(service->addCloudProductType(basmatiBranch()));
    EXPECT_TRUE(service->getCategories().empty());
    EXPECT_TRUE(service->getAllSubcategories().empty());
    EXPECT_TRUE(service->getAllProductTypes().empty());
    // The parents' announcements must be dropped together with their rows.
    EXPECT_TRUE(operations().empty());

    db->connection().execute(QStringLiteral("DROP TRIGGER \"types_full\""), {});
    // The same branch goes in once the trigger is gone, so the failed attempt left nothing behind
    // that stands in its way.
    service->addCloudProductType(basmatiBranch());
    EXPECT_EQ(service->getAllProductTypes().size(), 1u);
}

} // namespace

namespace {

// A node of the tree as the screens get it, beside its stored row: the fields each shows.
template <class Node, class Row>
void expectSameNode(const Node& node, const std::optional<Row>& row, qint64 parent, qint64 rowParent,
                    const std::optional<QString>& link, const std::optional<QString>& rowLink) {
    // Stops here when there is no row, because the lines below dereference it. The fatal assertion
    // leaves only this helper, so the caller's loop goes on to the next node.
    ASSERT_TRUE(row) << node.name.toStdString();
    // Adds the node's name to each failure below, which would otherwise not tell which node of the
    // loop was wrong.
    SCOPED_TRACE(node.name.toStdString());
    EXPECT_EQ(node.name, row->name);
    EXPECT_EQ(node.description, row->description);
    EXPECT_EQ(node.isCustom, row->isCustom);
    EXPECT_EQ(node.isSynced, row->isSynced);
    // Checked against a fixed value and not against the row, as only live nodes belong in the
    // tree.
    EXPECT_FALSE(node.isDeleted);
    EXPECT_EQ(parent, rowParent);
    EXPECT_EQ(link, rowLink);
}

} // namespace

TEST_F(ShopTaxonomyWriter, TheShopTreeHoldsEveryLiveNodeAsItsRecordWithItsLinksAndTheTypesInUse) {
    // The tree mixes the cases: a linked branch Grocery, Rice, Basmati, a type of the shop's own
    // under Rice, a deleted type, and an unlinked branch Atta, Wheat that has no types.
    const VendorProductTypeRow basmati = service->addCloudProductType(basmatiBranch());
    const qint64 rice = basmati.subcategoryId;
    const qint64 own = service->createProductType(QStringLiteral("Ambemohar"), rice, QStringLiteral("Fragrant")).id;
    const qint64 gone = service->createProductType(QStringLiteral("Kolam"), rice).id;
    // Rice still has two other types, so this delete does not take its parents along.
    service->deleteProductType(gone);
    const qint64 other = service->createCategory(QStringLiteral("Atta")).id;
    const qint64 wheat = service->createSubcategory(other, QStringLiteral("Wheat")).id;
    // The only product, so the set of types in use must hold this type and not Basmati.
    product(QStringLiteral("P1"), own, true, false);

    const ShopTree tree = service->getShopTree();
    VendorTaxonomyDao& dao = db->vendorTaxonomyDao();

    QStringList categories, subcategories, types;
    for (const ShopCategory& c : tree.categories) {
        categories << c.name;
        const auto row = dao.getCategoryById(c.id);
        // A category has no parent, so the same 0 is passed on both sides and that comparison
        // always holds.
        expectSameNode(c, row, 0, 0, c.globalCategoryId, row ? row->globalCategoryId : std::nullopt);
    }
    for (const ShopSubcategory& s : tree.subcategories) {
        subcategories << s.name;
        const auto row = dao.getSubcategoryById(s.id);
        // The arguments are worked out before the helper can check the row, so a missing row needs
        // a stand-by value here; -1 matches no real parent id.
        expectSameNode(s, row, s.categoryId, row ? row->categoryId : -1, s.globalSubcategoryId,
                       row ? row->globalSubcategoryId : std::nullopt);
    }
    for (const ShopProductType& t : tree.productTypes) {
        types << t.name;
        const auto row = dao.getProductTypeById(t.id);
        expectSameNode(t, row, t.subcategoryId, row ? row->subcategoryId : -1, t.globalProductTypeId,
                       row ? row->globalProductTypeId : std::nullopt);
    }
    // Compared in the order delivered: Atta was created after Grocery, so this also checks the
    // order by name.
    EXPECT_EQ(categories, (QStringList{"Atta", "Grocery"}));
    // Sorted first, so the test does not depend on the order in which the tree lists these two
    // levels.
    subcategories.sort();
    types.sort();
    EXPECT_EQ(subcategories, (QStringList{"Rice", "Wheat"}));
    EXPECT_EQ(types, (QStringList{"Ambemohar", "Basmati"})) << "a deleted type is not in the tree";

    const auto subcategory = [&](qint64 id) {
        for (const ShopSubcategory& s : tree.subcategories)
            if (s.id == id) return s;
        // A missing id is recorded as a failure and an empty node is returned, so the remaining
        // checks still run.
        ADD_FAILURE() << "no sub-category " << id;
        return ShopSubcategory{};
    };
    const auto type = [&](qint64 id) {
        for (const ShopProductType& t : tree.productTypes)
            if (t.id == id) return t;
        ADD_FAILURE() << "no product type " << id;
        return ShopProductType{};
    };
    EXPECT_EQ(subcategory(rice).globalSubcategoryId, QStringLiteral("20"));
    EXPECT_EQ(subcategory(wheat).categoryId, other);
    // A sub-category the shop made itself carries no link at all, as opposed to an empty one.
    EXPECT_EQ(subcategory(wheat).globalSubcategoryId, std::nullopt);
    EXPECT_EQ(type(own).subcategoryId, rice);
    EXPECT_EQ(type(own).description, QStringLiteral("Fragrant"));
    EXPECT_EQ(type(own).globalProductTypeId, std::nullopt);
    // The shop's own type stays custom although its parent, Rice, is linked to the cloud.
    EXPECT_TRUE(type(own).isCustom);
    EXPECT_EQ(type(basmati.id).globalProductTypeId, QStringLiteral("200"));
    EXPECT_EQ(tree.productTypesInUse, QSet<qint64>{own});
}
