// The product matcher over a keyed database with a small catalogue: the search texts of a scanned
// line, the first that finds a product, and that product's first-expiry batch.

#include <gtest/gtest.h>

#include "database/app_database.h"
#include "database/daos/product_dao.h"
#include "database/mappers/product_mapper.h"
#include "services/ai/product_matcher_service.h"
#include "support/fixtures.h"

namespace {

// The database is opened, the rows are written and the matcher is called under this one id, so the
// three cannot drift apart.
const QString kVendor = QStringLiteral("V1");

// Catalogue rows go in through the product DAO, and match() searches through that same DAO, so
// these tests run the real queries rather than a stub. GoogleTest builds a new instance for each
// TEST_F, so a test has to add the products it needs itself.
class ProductMatcherTest : public ::testing::Test {
protected:
    void product(const QString& id, const QString& name, std::optional<QString> generic = std::nullopt) {
        Product p(clock.now());
        p.productId = id;
        p.vendorId = kVendor;
        p.name = name;
        p.genericName = std::move(generic);
        app.productDao().upsertProduct(ProductMapper::toCompanion(p));
    }
    // The id doubles as the batch number, and the received count equals the available one, so a
    // batch given 0 stands for one without stock.
    void batch(const QString& id, const QString& productId, int available, std::optional<QDate> expiry) {
        ProductBatch b(clock.now());
        b.batchId = id;
        b.batchNumber = id;
        b.vendorId = kVendor;
        b.productId = productId;
        b.quantityReceived = available;
        b.quantityAvailable = available;
        // Without a date the field stays as the constructor left it, which is how a test gets an
        // undated batch.
        if (expiry) b.expiryDate = QDateTime(*expiry, QTime(0, 0));
        app.productDao().upsertBatch(ProductBatchMapper::toCompanion(b));
    }
    AiMatchedItem match(const QString& name, QStringList aliases = {}, double quantity = 1.0) {
        return ProductMatcherService::matchOne({name, quantity, QStringLiteral("pcs"), std::move(aliases)}, kVendor,
                                               app.productDao());
    }
    // Turns a missing product into "-", so a failed match shows up as a plain string difference
    // instead of reading an empty optional.
    static QString productOf(const AiMatchedItem& m) { return m.product ? m.product->productId : QStringLiteral("-"); }

    // The folder and the clock come before the database because it opens inside the one and reads
    // the other. Destruction runs in reverse, so the database goes first.
    TempFolder folder;
    FixedClock clock;
    AppDatabase app{kVendor, folder.path(), [](const QString&) { return kTestPassphrase; },
                    [this] { return clock.now(); }};
};

// Whole lists are compared, so a wrong order, a repeated text or an extra one fails as surely as a
// missing one.
TEST(ProductMatcherCandidates, TheNameAliasesStrippedFormsAndKeyWordsInTheirOrder) {
    struct Case {
        const char* name;
        QStringList aliases;
        QStringList expected;
    };
    // In these lists the longer key words come first: "Drops", "Moxi", "Eye" have 5, 4 and 3
    // letters, while "Amul" and "500g", both 4 long, keep the order of the name. A text already
    // listed is not added again, so "Moxi" stands once for "eyedrops Moxi". In the last case the
    // texts are empty or a single letter once trimmed, and none is searched.
    const Case cases[] = {
        {"Tab. Paracetamol 500mg", {}, {"Tab. Paracetamol 500mg", "Paracetamol 500mg", "Paracetamol", "500mg"}},
        {"Amul Butter 500g", {}, {"Amul Butter 500g", "Butter", "Amul", "500g"}},
        {"Eye Drops Moxi 0.5%", {}, {"Eye Drops Moxi 0.5%", "Moxi 0.5%", "Drops", "Moxi", "Eye"}},
        {"eyedrops Moxi", {}, {"eyedrops Moxi", "Moxi", "eyedrops"}},
        // An alias that differs only in case is searched once, as the name spells it; an alias's
        // stripped form follows the aliases.
        {"Febrinil 650", {"febrinil 650", "Syp. Coldafen"}, {"Febrinil 650", "Syp. Coldafen", "Coldafen", "Febrinil"}},
        // Only the first dosage word goes; digits alone and stop words are no key words.
        {"Tab Tab Para", {}, {"Tab Tab Para", "Tab Para", "Para"}},
        {"650 Tab", {}, {"650 Tab"}},
        {"Tablets", {}, {"Tablets"}},
        {"A", {"", " b "}, {}},
    };
    for (const Case& c : cases) {
        const AiScannedItem item{QString::fromUtf8(c.name), 1.0, QStringLiteral("pcs"), c.aliases};
        EXPECT_EQ(ProductMatcherService::buildCandidates(item), c.expected) << c.name;
    }
}

TEST(ProductMatcherCandidates, QuantitiesAreRoundedUp) {
    // A part of a unit counts as a whole one, so 2.1 gives 3 and 0.4 gives 1, but zero stays 0 and
    // is not lifted to 1.
    const std::pair<double, int> cases[] = {{0.4, 1}, {1.0, 1}, {2.1, 3}, {2.0, 2}, {0.0, 0}};
    for (const auto& [quantity, rounded] : cases)
        EXPECT_EQ(ProductMatcherService::roundedQuantity(quantity), rounded) << quantity;
}

// A quantity listed in the pack's unit is divided by the pack size and rounded up: 15 tablets in
// strips of 10 are 1.5 strips, so 2. Letter case and plural endings make no difference to the
// units.
TEST(ProductMatcherCandidates, AListedQuantityBecomesTheProductsSellingUnits) {
    struct Case {
        double quantity;
        const char* listed;
        const char* unit; // the product's selling unit
        double packSize;
        const char* packSizeUnit;
        int expected;
        // Empty when the listed unit could be settled. Otherwise the number is only rounded up,
        // 2.5 ml to 3, and this text asks for a check, quoting the quantity before rounding.
        const char* check;
    };
    const Case cases[] = {
        {10, "tablets", "strip", 10, "tablet", 1, ""},
        {15, "tablets", "strip", 10, "tablet", 2, ""},
        {10, "TABLET", "strip", 10, "Tablets", 1, ""},
        {20, "capsules", "strip", 15, "capsule", 2, ""},
        {3, "boxes", "strip", 10, "box", 1, ""},
        {2, "strips", "strip", 10, "tablet", 2, ""},     // already in selling units
        {10, "tablets", "tablet", 1, "tablet", 10, ""},  // sold one by one
        {10, "tablets", "piece", 1, "tablet", 10, ""},   // a pack of one
        {4, "pcs", "strip", 10, "tablet", 4, ""},        // no unit read
        {4, "", "strip", 10, "tablet", 4, ""},
        {10, "tablets", "bottle", 100, "ml", 10, "Check the quantity: the list says 10 tablets"},
        {2.5, "ml", "strip", 10, "tablet", 3, "Check the quantity: the list says 2.5 ml"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.quantity) + " " + c.listed + " of a " + c.unit);
        Product p(QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
        p.unit = QString::fromLatin1(c.unit);
        p.packSize = c.packSize;
        p.packSizeUnit = QString::fromLatin1(c.packSizeUnit);
        const auto selling =
            ProductMatcherService::sellingQuantity({QStringLiteral("x"), c.quantity, QString::fromLatin1(c.listed), {}}, p);
        EXPECT_EQ(selling.quantity, c.expected);
        EXPECT_EQ(selling.check, QString::fromLatin1(c.check));
    }
}

TEST_F(ProductMatcherTest, TheFirstSearchTextThatFindsAProductDecides) {
    product(QStringLiteral("P-PARA"), QStringLiteral("Paracetamol 500 mg Tablet"));
    // Spelled "500mg" without a space, unlike the tablet's "500 mg", so a search for the strength
    // alone would lead here.
    product(QStringLiteral("P-AMOX"), QStringLiteral("Amoxicillin 500mg Capsule"));
    // As an SQL LIKE pattern, "A_B" or "A%B" would match "AXB", so this product is the one that
    // unescaped wildcards would find.
    product(QStringLiteral("P-AXB"), QStringLiteral("AXB Syrup"));
    // The name does not contain "Ibuprofen", so only the generic name can lead to this product.
    product(QStringLiteral("P-FEVER"), QStringLiteral("Fever Relief Suspension"), QStringLiteral("Ibuprofen"));

    // "Paracetamol" comes before "500mg", which would have found the capsule.
    EXPECT_EQ(productOf(match(QStringLiteral("Tab. Paracetamol 500mg"))), QStringLiteral("P-PARA"));
    // Found by its generic name.
    EXPECT_EQ(productOf(match(QStringLiteral("Ibuprofen 100mg"))), QStringLiteral("P-FEVER"));
    // A scanned name is no pattern: "_" stands for itself, "%" too.
    EXPECT_EQ(productOf(match(QStringLiteral("A_B"))), QStringLiteral("-"));
    EXPECT_EQ(productOf(match(QStringLiteral("A%B"))), QStringLiteral("-"));
    // Here both characters really are in the name, which shows that they can still be found, and
    // in lower case too.
    product(QStringLiteral("P-UNDER"), QStringLiteral("Vit_C 100%"));
    EXPECT_EQ(productOf(match(QStringLiteral("vit_c 100%"))), QStringLiteral("P-UNDER"));
    // Nothing found: the line stays, with its quantity rounded up.
    const AiMatchedItem none = match(QStringLiteral("Azithromycin 250"), {}, 2.5);
    EXPECT_FALSE(none.product);
    EXPECT_FALSE(none.batch);
    EXPECT_EQ(none.quantity, 3);
    EXPECT_EQ(none.scannedItem.name, QStringLiteral("Azithromycin 250"));
}

TEST_F(ProductMatcherTest, TheProductComesWithItsFirstExpiringBatchThatHasStock) {
    product(QStringLiteral("P1"), QStringLiteral("Cetirizine 10 mg Tablet"));
    // Stored first and without a date: it would win if the order of writing decided, or if a
    // missing expiry sorted before the dated ones.
    batch(QStringLiteral("B-UNDATED"), QStringLiteral("P1"), 5, std::nullopt);
    batch(QStringLiteral("B-LATE"), QStringLiteral("P1"), 5, QDate(2028, 1, 31));
    batch(QStringLiteral("B-SOON"), QStringLiteral("P1"), 5, QDate(2027, 3, 31));
    // It has the earliest expiry of all but no units, so choosing by date alone would pick it over
    // B-SOON.
    batch(QStringLiteral("B-EMPTY"), QStringLiteral("P1"), 0, QDate(2026, 12, 31));
    product(QStringLiteral("P2"), QStringLiteral("Amlodipine 5 mg Tablet"));
    batch(QStringLiteral("B-GONE"), QStringLiteral("P2"), 0, QDate(2027, 1, 31));

    const auto matched =
        ProductMatcherService::matchAll({{QStringLiteral("Cetirizine"), 1.0, QStringLiteral("pcs"), {}},
                                         {QStringLiteral("Amlodipine 5"), 0.4, QStringLiteral("pcs"), {}}},
                                        kVendor, app.productDao());
    // Stops the test here on a wrong size, since the lines below index both elements.
    ASSERT_EQ(matched.size(), 2u);
    ASSERT_TRUE(matched[0].batch);
    EXPECT_EQ(matched[0].batch->batchId, QStringLiteral("B-SOON"));
    // A product without a batch that has stock is still the match.
    EXPECT_EQ(productOf(matched[1]), QStringLiteral("P2"));
    EXPECT_FALSE(matched[1].batch);
    EXPECT_EQ(matched[1].quantity, 1);
}

} // namespace
