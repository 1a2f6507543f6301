/*
 * Tests how a shop's categories choose the wording shown on its screens. The first tests call the
 * static functions directly, from category names to a domain and from a term and a domain to a
 * text. The fixture tests go the whole way through the database: a selected sub-category leads by
 * its global id to a cached sub-category, that one to its category, and the category's name to the
 * domain. The domain is worked out only when updateDomain() is called, so each test calls it again
 * after changing the user or the selections.
 */
#include <gtest/gtest.h>

#include "database/daos/misc_dao.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "support/app_context_fixture.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "services/shell/terminology_service.h"

namespace {

// Only the name is filled in, as the domain is decided from names alone.
std::vector<Category> named(const QStringList& names) {
    std::vector<Category> categories;
    for (const QString& name : names) {
        Category c;
        c.name = name;
        categories.push_back(c);
    }
    return categories;
}

TEST(Terminology, TheDomainIsTheFirstKeywordGroupFoundInTheJoinedCategoryNames) {
    struct Case {
        QStringList names;
        DomainType domain;
    };
    // The order of the keyword groups decides, not the order of the names. "Blood" and "Bank
    // Loans" are joined as "Blood Bank Loans", so a keyword may be found that neither name holds
    // by itself.
    const std::vector<Case> cases{
        {{"Health Care", "Food and Beverages"}, DomainType::healthcare}, // healthcare is tested first
        {{"Consumer Electronics"}, DomainType::technical},
        {{"Digital Electronics"}, DomainType::technical}, // ELECTRONIC before DIGITAL
        {{"SaaS Tools"}, DomainType::services},
        {{"Frozen Foods"}, DomainType::retail},            // inside a longer word
        {{"blood bank supplies"}, DomainType::healthcare}, // upper-cased before matching
        {{"Farm Equipment", "Toys"}, DomainType::industrial},
        {{"Dairy", "Tea"}, DomainType::universal},
        {{"Blood", "Bank Loans"}, DomainType::healthcare}, // across the blank joining two names
        {{}, DomainType::universal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TerminologyService::determineDomain(named(c.names)), c.domain) << qPrintable(c.names.join('|'));
}

TEST(Terminology, WordingsFollowTheDomain) {
    struct Case {
        TermKey key;
        DomainType domain;
        const char* text;
    };
    // A sample of terms and domains, not the whole table; it includes terms whose wording differs
    // widely from the name of the key, such as managePharmacy giving "Subscriptions".
    const std::vector<Case> cases{
        {TermKey::product, DomainType::universal, "Product"},
        {TermKey::product, DomainType::healthcare, "Medicine"},
        {TermKey::customer, DomainType::retail, "Customer"},
        {TermKey::customer, DomainType::industrial, "Contractor"},
        {TermKey::managePharmacy, DomainType::services, "Subscriptions"},
        {TermKey::pharmacyManagement, DomainType::technical, "Quarno Terminal"},
        {TermKey::refillAnalytics, DomainType::retail, "Loyalty Insights"},
        {TermKey::noProductsFound, DomainType::technical, "No components found"},
    };
    for (const Case& c : cases) EXPECT_EQ(TerminologyService::wording(c.key, c.domain), QString::fromUtf8(c.text));
}

// A shop with selected sub-categories copied from the cached global tree.
class TerminologyOfAShop : public ::testing::Test {
protected:
    // Opens shop V1, the id that every helper below writes into its rows. No user is set here, so
    // a test must call signIn() before updateDomain() will look at the selections.
    void SetUp() override {
        ctx->database().initialize(QStringLiteral("V1"));
        db = ctx->database().db();
    }

    // The remoteId given here is what cacheSubCategory takes as its categoryId; the two must match
    // for the chain to hold.
    void cacheCategory(qint64 remoteId, const QString& name, bool deleted = false) {
        CategoriesCompanion c;
        c.vendorId = QStringLiteral("V1");
        c.remoteId = remoteId;
        c.name = name;
        c.isDeleted = deleted;
        db->miscDao().upsertCategories({c});
    }
    void cacheSubCategory(qint64 remoteId, qint64 categoryId) {
        SubCategoriesCompanion s;
        s.vendorId = QStringLiteral("V1");
        s.remoteId = remoteId;
        s.categoryId = categoryId;
        s.name = QStringLiteral("Sub %1").arg(remoteId);
        db->miscDao().upsertSubCategories({s});
    }
    // The global id is text here but a whole number in the cache, so it has to be converted on the
    // way. No id at all marks the row as the shop's own.
    void select(const std::optional<QString>& globalSubcategoryId) {
        VendorSubcategoryRow row;
        row.vendorId = QStringLiteral("V1");
        // Fixed at 1, which no test caches as a category, so the wording can only come by way of
        // globalSubcategoryId.
        row.categoryId = 1;
        // The counter keeps name and remoteId distinct from row to row.
        row.name = QStringLiteral("Selected %1").arg(++selected);
        row.remoteId = row.name;
        row.isCustom = !globalSubcategoryId;
        row.globalSubcategoryId = globalSubcategoryId;
        db->vendorTaxonomyDao().insertSubcategory(row);
    }
    void signIn() { ctx->auth().setCurrentUser(testUser(QStringLiteral("V1"))); }

    TestAppContext ctx;
    std::shared_ptr<AppDatabase> db;
    int selected = 0;
};

TEST_F(TerminologyOfAShop, TheSelectedSubCategoriesCategoriesDecideTheWording) {
    cacheCategory(10, QStringLiteral("Health Care"));
    cacheCategory(20, QStringLiteral("Fashion"));
    cacheSubCategory(101, 10);
    cacheSubCategory(201, 20);
    select(QStringLiteral("101"));
    select(QStringLiteral("201"));
    signIn();

    // 101 leads to Health Care and 201 to Fashion; with both names in play, healthcare wins
    // because its keywords are tried first.
    ctx->terminology().updateDomain();
    EXPECT_EQ(ctx->terminology().currentDomain(), DomainType::healthcare);
    EXPECT_EQ(ctx->terminology().getString(TermKey::product), QStringLiteral("Medicine"));

    // Signing out and opening the sign-in screen again brings the neutral words back.
    ctx->auth().setCurrentUser(std::nullopt);
    // Clearing the user is followed by this call because the domain is worked out here; with
    // nobody signed in it falls back to the universal one, though the selections are still stored.
    ctx->terminology().updateDomain();
    EXPECT_EQ(ctx->terminology().getString(TermKey::product), QStringLiteral("Product"));
}

TEST_F(TerminologyOfAShop, SelectionsThatDoNotLeadToALiveCachedCategoryAreUniversal) {
    cacheCategory(10, QStringLiteral("Grocery"), /*deleted=*/true);
    cacheSubCategory(101, 10);
    select(QStringLiteral("101")); // its category is deleted
    select(QStringLiteral("999")); // not in the cache
    select(QStringLiteral("abc")); // not a whole number
    select(std::nullopt);          // the shop's own
    signIn();
    // Each of the four selections drops out quietly; none of them, not even "abc", may make the
    // update throw.
    ctx->terminology().updateDomain();
    EXPECT_EQ(ctx->terminology().currentDomain(), DomainType::universal);

    // One usable selection among them is enough.
    cacheCategory(30, QStringLiteral("Drone Parts"));
    cacheSubCategory(301, 30);
    // 301 leads to category 30, "Drone Parts", while the four unusable selections remain in the
    // table.
    select(QStringLiteral("301"));
    ctx->terminology().updateDomain();
    EXPECT_EQ(ctx->terminology().currentDomain(), DomainType::technical);
}

TEST(TerminologyWithoutADatabase, ASignedInUpdateFailsWithTheDatabasesMessage) {
    TestAppContext ctx;
    // A user is signed in but no shop's database was opened, so the update gets as far as needing
    // the database and fails there.
    ctx->auth().setCurrentUser(testUser(QStringLiteral("V1")));
    try {
        ctx->terminology().updateDomain();
        ADD_FAILURE() << "no failure";
    } catch (const AppException& e) {
        EXPECT_EQ(e.message(), DatabaseService::kNotInitialized);
    }
}

} // namespace
