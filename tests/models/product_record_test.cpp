/*
 * Covers what Product derives for itself: search terms, margin, ids, default policies and the text
 * form of custom attributes. Product::create works out the search terms from its arguments, so
 * code that later changes a field in place has to call updateSearchTerms. Attributes are stored as
 * JSON text; reading fills absent or null members but throws AppException for any other shape. Ids
 * are checked by pattern, because part of each is random.
 */
#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "models/product.h"
#include "utils/app_exception.h"

namespace {

const QDateTime kBuilt = QDateTime::fromMSecsSinceEpoch(1765800000000LL);

} // namespace

TEST(ProductRecord, SearchTermsJoinTheNineLowerCasedParts) {
    struct Case {
        const char* what;
        Product::CreateArgs args;
        QString expected;
    };
    // The parts are name, generic name, short name, barcode, category, sub-category, product type,
    // brand and attribute values, joined by one blank each. For "Zinc" the three empty parts
    // before the category leave four blanks in a row, while the empty brand and attributes at the
    // end are trimmed off.
    const std::vector<Case> cases{
        {"empty parts leave their blanks inside", {.name = "Zinc"}, "zinc    general general general"},
        {"attribute values come last, in order",
         {.name = "Shirt",
          .barcode = "890123",
          .brand = QString("Acme"),
          .category = "Apparel",
          .subCategory = "Men",
          .productType = "Shirt",
          .customAttributes = {{"colour", "Red", QString("Colour")}, {"size", "XL", std::nullopt}}},
         "shirt   890123 apparel men shirt acme red xl"},
        {"generic and short names, Unicode lower case, no sku or maker",
         {.name = "ÄPFEL Tabs",
          .genericName = QString("Paracetamol"),
          .shortName = QString("PCM"),
          .sku = "SKU-UPPER",
          .barcode = "",
          .brand = std::nullopt,
          .category = "Pharma",
          .subCategory = "Fever",
          .productType = "Tablet",
          .manufacturer = "MakerCo",
          .composition = "Salt"},
         "äpfel tabs paracetamol pcm  pharma fever tablet"},
        {"trailing empty parts are trimmed", {.name = " ", .category = "", .subCategory = "", .productType = ""}, ""},
    };
    for (const Case& c : cases) {
        const Product p = Product::create(c.args, kBuilt);
        EXPECT_EQ(p.searchTerms, c.expected) << c.what;
    }
}

TEST(ProductRecord, SearchTermsFollowInPlaceChanges) {
    Product p = Product::create({.name = "Zinc"}, kBuilt);
    p.brand = QString("HealthCo");
    p.customAttributes.push_back({"pack", "Strip", std::nullopt});
    // Brand and attributes are plain fields, so assigning them does not touch the stored terms;
    // this call rebuilds them.
    p.updateSearchTerms();
    EXPECT_EQ(p.searchTerms, "zinc    general general general healthco strip");
}

TEST(ProductRecord, MarginIsMarkUpOnCost) {
    struct Case {
        double cost, selling, margin;
    };
    // The margin is (selling - cost) / cost * 100: a cost of 80 sold at 100 gives 25, and 200 sold
    // at 150 gives -25. A cost of zero or less gives 0 instead of a division. NaN must give 0 too,
    // and a test for cost <= 0 would miss it because NaN compares false.
    const std::vector<Case> cases{
        {80, 100, 25}, {200, 150, -25}, {0, 100, 0}, {-5, 100, 0}, {std::numeric_limits<double>::quiet_NaN(), 100, 0},
    };
    for (const Case& c : cases) {
        const Product p = Product::create({.sellingPrice = c.selling, .costPrice = c.cost}, kBuilt);
        EXPECT_DOUBLE_EQ(p.margin, c.margin) << "cost " << c.cost;
    }
    // No rounding of the margin.
    EXPECT_DOUBLE_EQ(Product::create({.sellingPrice = 100, .costPrice = 30}, kBuilt).margin, 70.0 / 30.0 * 100);
}

TEST(ProductRecord, CreateGivesANewUnsyncedProductWithDefaultPolicies) {
    const Product p = Product::create({.productId = "V1-PRD-AB3-1-ZZZZ",
                                       .name = "Zinc",
                                       .vendorId = "V1",
                                       .createdBy = "U7",
                                       .description = QString("shown on the form only")},
                                      kBuilt);
    // No policy was passed, so the default ones apply: reorder at 10, with the other quantities,
    // the discount and the warranty at zero.
    EXPECT_EQ(p.reorderPolicy.triggerQuantity, 10);
    EXPECT_EQ(p.reorderPolicy.reorderQuantity, 0);
    EXPECT_EQ(p.discountPolicy.minQuantity, 0);
    EXPECT_EQ(p.discountPolicy.discountPercentage, 0);
    EXPECT_EQ(p.warrantyPolicy.warrantyPeriodMonths, 0);
    EXPECT_FALSE(p.warrantyPolicy.warrantyConditions.has_value());
    EXPECT_EQ(p.totalStock, 0);
    EXPECT_TRUE(p.isActive);
    EXPECT_FALSE(p.isSynced);
    EXPECT_FALSE(p.isDeleted);
    // The creator is also recorded as the first modifier.
    EXPECT_EQ(p.lastModifiedBy, "U7");
    EXPECT_EQ(p.createdAt, kBuilt);
    EXPECT_EQ(p.lastModifiedAt, kBuilt);
    EXPECT_EQ(p.lastSyncedAt, kBuilt);
    EXPECT_FALSE(p.preferredSupplierId.has_value());
    EXPECT_FALSE(p.imageUrl.has_value());
    EXPECT_FALSE(p.deletedAt.has_value());
    EXPECT_EQ(p.description, QString("shown on the form only"));
    EXPECT_EQ(p.returnPeriodDays, 7);
    EXPECT_EQ(p.refundPercentage, 100);
    EXPECT_EQ(p.scheduleType, "OTC");
    EXPECT_EQ(p.packSizeUnit, "piece");

    // A policy that is passed replaces the default one whole. The braces fill its members in
    // order, so 3 is the trigger and 20 the quantity to reorder.
    const Product given = Product::create({.reorderPolicy = ReorderPolicy{3, 20},
                                           .discountPolicy = DiscountPolicy{5, 7.5},
                                           .warrantyPolicy = WarrantyPolicy{12, QString("Parts only")}},
                                          kBuilt);
    EXPECT_EQ(given.reorderPolicy.triggerQuantity, 3);
    EXPECT_EQ(given.reorderPolicy.reorderQuantity, 20);
    EXPECT_EQ(given.discountPolicy.minQuantity, 5);
    EXPECT_EQ(given.discountPolicy.discountPercentage, 7.5);
    EXPECT_EQ(given.warrantyPolicy.warrantyPeriodMonths, 12);
    EXPECT_EQ(given.warrantyPolicy.warrantyConditions, QString("Parts only"));
}

TEST(ProductRecord, PlainRecordHasNoDescriptionAndNullableDefaults) {
    // Uses the constructor directly, so these are the record's own defaults and not those of
    // CreateArgs.
    const Product p(kBuilt);
    EXPECT_FALSE(p.description.has_value());
    EXPECT_FALSE(p.genericName.has_value());
    EXPECT_FALSE(p.gstRate.has_value());
    EXPECT_EQ(p.brand, QString()); // empty text, not none
    // An optional without a value is unequal to any string, so this also shows that the field
    // holds one.
    EXPECT_EQ(p.storageConditions, QString());
    EXPECT_TRUE(p.hsnApplicable);
    EXPECT_EQ(p.category, "General");
    EXPECT_TRUE(p.customAttributes.empty());
}

TEST(ProductRecord, IdCarriesVendorTerminalTimeAndFourRandomCharacters) {
    // The groups capture the terminal part, where UNK stands in for an empty terminal key, and the
    // number that follows it.
    const QRegularExpression form(QStringLiteral("^V1-PRD-(AB3|UNK)-(\\d+)-[A-Z0-9]{4}$"));
    const QString withKey = Product::makeId("V1", "AB3", kBuilt);
    const QString withoutKey = Product::makeId("V1", QString(), kBuilt);
    const auto a = form.match(withKey);
    const auto b = form.match(withoutKey);
    ASSERT_TRUE(a.hasMatch()) << withKey.toStdString();
    ASSERT_TRUE(b.hasMatch()) << withoutKey.toStdString();
    EXPECT_EQ(a.captured(1), "AB3");
    EXPECT_EQ(b.captured(1), "UNK");
    // At least, not equal: the number may run ahead of the time passed in, as the next check
    // relies on.
    EXPECT_GE(a.captured(2).toLongLong(), kBuilt.toMSecsSinceEpoch());
    EXPECT_GT(b.captured(2).toLongLong(), a.captured(2).toLongLong()); // same clock reading, later id
    // An empty vendor is not replaced as an empty terminal key is, so the id simply starts with
    // the dash.
    EXPECT_TRUE(Product::makeId(QString(), "AB3", kBuilt).startsWith("-PRD-AB3-"));
}

TEST(ProductAttributes, EncodeCompactlyInKeyValueLabelOrder) {
    // Quotes, a backslash and a line break must be escaped, while the currency sign stays as it
    // is. A label without a value is written as null and not left out.
    const std::vector<ProductAttribute> list{{"colour", "Red \"dark\"\\", std::nullopt},
                                             {"size", "XL ₹\n", QString("Size")}};
    EXPECT_EQ(Product::attributesToJson(list),
              QString::fromUtf8(R"([{"key":"colour","value":"Red \"dark\"\\","label":null},)"
                                R"({"key":"size","value":"XL ₹\n","label":"Size"}])"));
    EXPECT_EQ(Product::attributesToJson({}), "[]");

    const std::vector<ProductAttribute> back = Product::attributesFromJson(Product::attributesToJson(list));
    // Guards the loop below, which indexes both lists by the same position.
    ASSERT_EQ(back.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(back[i].key, list[i].key);
        EXPECT_EQ(back[i].value, list[i].value);
        EXPECT_EQ(back[i].label, list[i].label);
    }
}

TEST(ProductAttributes, DecodeFillsMissingMembers) {
    // Empty text is accepted as an empty list although it is not valid JSON.
    EXPECT_TRUE(Product::attributesFromJson("").empty());
    EXPECT_TRUE(Product::attributesFromJson("[]").empty());

    const auto onlyValue = Product::attributesFromJson(R"([{"value":"Red"}])");
    ASSERT_EQ(onlyValue.size(), 1u);
    EXPECT_EQ(onlyValue[0].key, "");
    EXPECT_EQ(onlyValue[0].value, "Red");
    EXPECT_FALSE(onlyValue[0].label.has_value());

    // Null is treated like a missing member: key and value become empty text and the label stays
    // without a value.
    const auto nulls = Product::attributesFromJson(R"([{"key":null,"value":null,"label":null},{"key":"k"}])");
    ASSERT_EQ(nulls.size(), 2u);
    EXPECT_EQ(nulls[0].key, "");
    EXPECT_EQ(nulls[0].value, "");
    EXPECT_FALSE(nulls[0].label.has_value());
    EXPECT_EQ(nulls[1].key, "k");
}

TEST(ProductAttributes, DecodeRefusesWhatIsNotAnAttributeList) {
    // One wrong element refuses the whole list: in the fifth text the first attribute is fine, but
    // the bare string after it makes the call throw. Numbers, arrays and booleans are not turned
    // into text.
    for (const char* text : {"not json", "{}", R"({"key":"k"})", "[1]", R"([{"key":"a"},"b"])", R"([{"key":5}])",
                             R"([{"value":[]}])", R"([{"label":true}])"})
        EXPECT_THROW(Product::attributesFromJson(QString::fromUtf8(text)), AppException) << text;
}
