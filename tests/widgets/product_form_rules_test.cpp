/*
 * Checks the product form's rules as plain functions, mostly through tables of input and expected
 * result. The first tests cover text: numbers, tax rates, codes and units. The later ones build
 * small lists of shop categories and product types and check which entry a reading's names select,
 * or what stands in when nothing fits. Matches come back as positions in the list, with an empty
 * optional for no match.
 */
#include <gtest/gtest.h>

#include "widgets/product_form_rules.h"

namespace {

using namespace ProductFormRules;

TEST(ProductFormRules, NumbersAreWrittenInTheirPlainFormAndReadBackStrictly) {
    // A whole number keeps one decimal, so 120 is written as 120.0.
    EXPECT_EQ(numberText(120), QStringLiteral("120.0"));
    EXPECT_EQ(numberText(99.5), QStringLiteral("99.5"));
    EXPECT_EQ(numberText(0), QStringLiteral("0.0"));
    EXPECT_EQ(numberText(100.5), QStringLiteral("100.5"));

    // An empty optional means the text is refused by that reader. Each text goes through both, as
    // they accept different forms.
    struct Case {
        const char* text;
        std::optional<double> decimal;
        std::optional<int> whole;
    };
    // The readers differ on sign and point: -3 is refused as a decimal but read as a whole number,
    // and .5 the other way round. 4294967306 is 2^32 + 10, so cutting it to 32 bits would give a
    // plausible 10; 2147483647 is the largest value a 32-bit `int` holds and must still pass.
    const Case cases[] = {
        {"12", 12.0, 12},
        {" 12.5 ", 12.5, std::nullopt},
        {".5", 0.5, std::nullopt},
        {".", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"-3", std::nullopt, -3},
        {"1e3", std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt},
        // Too large for the product's whole-number fields: the default applies, never a cut value.
        {"123456789012345678901234567890", 1.2345678901234568e29, std::nullopt},
        {"4294967306", 4294967306.0, std::nullopt},
        {"2147483647", 2147483647.0, 2147483647},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(readDecimal(text), c.decimal) << c.text;
        EXPECT_EQ(readWhole(text), c.whole) << c.text;
    }
}

TEST(ProductFormRules, GstRateTextsMapToTheDropdownsChoices) {
    // Surrounding spaces and a zero fraction are dropped, a real fraction stays, and text that is
    // not a number comes back as it was.
    const std::pair<const char*, const char*> cases[] = {{"18.0", "18"}, {"18", "18"}, {" 5 ", "5"},  {"12.5", "12.5"},
                                                         {"3", "3"},     {"", ""},     {"abc", "abc"}};
    for (const auto& [text, normalized] : cases)
        EXPECT_EQ(normalizeGstRate(QString::fromLatin1(text)), QString::fromLatin1(normalized)) << text;
    // The rates of the day: 12 and 28 % until 21 September 2025, 40 % from the day after; 3 % (gold,
    // silver) and 0.25 % (precious stones) throughout.
    EXPECT_EQ(gstRateChoices(QDate(2025, 9, 21)), (std::vector<QString>{"0", "0.25", "3", "5", "12", "18", "28"}));
    // The two dates on either side of the change pin the boundary: 12 and 28 leave the list and 40
    // joins it on the 22nd itself.
    EXPECT_EQ(gstRateChoices(QDate(2025, 9, 22)), (std::vector<QString>{"0", "0.25", "3", "5", "18", "40"}));
    EXPECT_EQ(gstRateChoices(QDate(2026, 12, 19)), (std::vector<QString>{"0", "0.25", "3", "5", "18", "40"}));
}

TEST(ProductFormRules, HsnCodesAndPackSizeUnits) {
    // Lengths 4, 6 and 8 pass, the odd ones between them do not. The trailing newline is listed
    // because a pattern ending in `$` can match just before it.
    for (const char* good : {"1234", "123456", "12345678"}) EXPECT_TRUE(isHsnCode(QString::fromLatin1(good))) << good;
    for (const char* bad : {"", "123", "12345", "1234567", "123456789", "12a4", "1234\n"})
        EXPECT_FALSE(isHsnCode(QString::fromLatin1(bad))) << bad;
    for (const char* unit : {"ml", "tablet", "sqft", "gauge", "capsule", "piece"})
        EXPECT_TRUE(isPackSizeUnit(QString::fromLatin1(unit))) << unit;
    // Units are compared exactly, without trimming or folding case, so "ML" and " ml" fail
    // although "ml" passes.
    for (const char* unit : {"box", "ML", " ml", "strip", ""})
        EXPECT_FALSE(isPackSizeUnit(QString::fromLatin1(unit))) << unit;
}

// Fills just the fields the matching tests depend on; the rest keep their defaults.
SubCategory subCategory(qint64 id, qint64 categoryId, const char* name) {
    SubCategory s;
    s.remoteId = id;
    s.categoryId = categoryId;
    s.name = QString::fromUtf8(name);
    return s;
}

ProductType productType(qint64 id, const char* name) {
    ProductType t;
    t.remoteId = id;
    t.name = QString::fromUtf8(name);
    return t;
}

TEST(ProductFormRules, AReadingFindsItsShopCategoryInThreePasses) {
    // Category 99 has no entry in `categories`, which gives the last item no known category name.
    const std::vector<SubCategory> subs{subCategory(1, 10, "Pain Relief Tablets"), subCategory(2, 20, "Shirts"),
                                        subCategory(3, 30, "Cough Syrup"), subCategory(4, 99, "Footwear")};
    const std::map<qint64, QString> categories{
        {10, QStringLiteral("Pharmacy")}, {20, QStringLiteral("Apparel")}, {30, QStringLiteral("Pharmacy")}};
    struct Case {
        const char* category;
        const char* subCategory;
        // A position in `subs`, not a `remoteId`: 0 is the item with id 1.
        std::optional<std::size_t> found;
    };
    // In the first row both item 0 and item 2 belong to Pharmacy, yet the trimmed, case-blind name
    // picks 2. In the fourth, no category is called Clothing, but "Formal Shirts for men" contains
    // "Shirts", giving 1.
    const Case cases[] = {
        // The name wins over an earlier category match.
        {"Pharmacy", " cough syrup ", 2},
        // No name: the first of the category.
        {" PHARMACY ", "Ointments", 0},
        // Neither: a name that contains the reading's, or is contained in it.
        {"Health", "tablets", 0},
        {"Clothing", "Formal Shirts for men", 1},
        // A shop category without a category counts as having an empty category name.
        {"Stationery", "Pens", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            matchSubCategory(subs, categories, QString::fromLatin1(c.category), QString::fromLatin1(c.subCategory)),
            c.found)
            << c.subCategory;
    // The display name falls back to General for the unknown category 99, although matching does
    // not treat that item as being in General.
    EXPECT_EQ(categoryNameOf(subs[3], categories), QStringLiteral("General"));
    EXPECT_EQ(categoryNameOf(subs[1], categories), QStringLiteral("Apparel"));
}

TEST(ProductFormRules, ProductTypesAreMatchedByNameThenByContainment) {
    // "Syrup" is contained in the longer third name, so both passes matter: the full name must
    // reach 2 past the partial match at 1, while "sugar free" finds 2 by containment alone.
    const std::vector<ProductType> types{productType(5, "Capsule"), productType(6, "Syrup"),
                                         productType(7, "Syrup Sugar Free")};
    EXPECT_EQ(matchProductType(types, QStringLiteral(" SYRUP SUGAR FREE")), std::optional<std::size_t>(2));
    EXPECT_EQ(matchProductType(types, QStringLiteral("sugar free")), std::optional<std::size_t>(2));
    EXPECT_EQ(matchProductType(types, QStringLiteral("Syrup")), std::optional<std::size_t>(1));
    EXPECT_EQ(matchProductType(types, QStringLiteral("Injection")), std::nullopt);
}

TEST(ProductFormRules, TheProductTypeChoiceKeepsOnlyAListedSelection) {
    const std::vector<ProductType> types{productType(5, "Capsule"), productType(6, "Syrup")};
    struct Case {
        std::optional<qint64> keep;
        bool keepSelection;
        qint64 id;
        const char* name;
    };
    // Id 6 is kept when listed and asked for. With the flag off, an unlisted 9 or no id at all,
    // the first type is chosen.
    const Case cases[] = {
        {6, true, 6, "Syrup"}, {6, false, 5, "Capsule"}, {9, true, 5, "Capsule"}, {std::nullopt, true, 5, "Capsule"}};
    for (const Case& c : cases) {
        const TypeChoice choice = chooseProductType(types, c.keep, c.keepSelection);
        EXPECT_EQ(choice.id, c.id);
        EXPECT_EQ(choice.name, QString::fromLatin1(c.name));
    }
    // With no types there is no first one to fall back to, so the id is 0 even though 6 was to be
    // kept.
    const TypeChoice none = chooseProductType({}, 6, true);
    EXPECT_EQ(none.id, 0);
    EXPECT_EQ(none.name, QStringLiteral("General"));
}

} // namespace
