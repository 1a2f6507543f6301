/*
 * Checks the JSON form of the catalogue records: categories, subcategories and attribute
 * definitions. They are written through an ordered JSON type, so the tests can compare exact text
 * and key order, and are read back from ordinary Qt objects. Optional fields are written as null
 * and read back as empty.
 */
#include "models/taxonomy_models.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {
QJsonObject parse(const QByteArray& text) { return QJsonDocument::fromJson(text).object(); }
} // namespace

TEST(TaxonomyModels, CategoryDefaults) {
    const Category c;
    EXPECT_EQ(c.remoteId, 0);
    EXPECT_TRUE(c.name.isEmpty());
    EXPECT_FALSE(c.description.has_value());
    EXPECT_FALSE(c.lastModifiedAt.has_value());
    EXPECT_FALSE(c.isDeleted);
    const AttributeDefinition a;
    EXPECT_FALSE(a.options.has_value());
    EXPECT_FALSE(a.isRequired);
}

// The time is written without a zone or offset, so it gives back the same instant only when read
// in the same local zone. The exact text also pins the order of the keys.
TEST(TaxonomyModels, ModificationTimeTravelsAsLocalWallClockTime) {
    Category c;
    c.remoteId = 12;
    c.name = "Medicines";
    c.lastModifiedAt = QDateTime(QDate(2024, 4, 1), QTime(11, 0), Qt::LocalTime);
    EXPECT_EQ(c.toJson().toJson(), R"({"remoteId":12,"vendorId":"","name":"Medicines","description":null,)"
                                   R"("lastModifiedAt":"2024-04-01T11:00:00.000","isDeleted":false})");
    const Category back = Category::fromJson(QJsonDocument::fromJson(c.toJson().toJson()).object());
    EXPECT_EQ(back.lastModifiedAt, c.lastModifiedAt);
    EXPECT_EQ(Category().toJson().find("lastModifiedAt")->kind(), OrderedJson::Kind::Null);
}

// The object's own vendor wins. A null counts as missing and takes the fallback, which may itself
// be empty.
TEST(TaxonomyModels, VendorComesFromTheObjectElseTheFallback) {
    struct Case {
        QByteArray json;
        QString fallback;
        QString vendor;
    };
    const std::vector<Case> cases{
        {R"({"vendorId":"V2","remoteId":3,"categoryId":1})", "V1", "V2"},
        {R"({"remoteId":3,"categoryId":1})", "V1", "V1"},
        {R"({"vendorId":null,"remoteId":3,"categoryId":1})", "V1", "V1"},
        {R"({"remoteId":3,"categoryId":1})", "", ""},
    };
    for (const Case& c : cases) {
        const SubCategory s = SubCategory::fromJson(parse(c.json), c.fallback);
        EXPECT_EQ(s.vendorId, c.vendor) << c.json.constData();
        EXPECT_EQ(s.remoteId, 3);
        EXPECT_EQ(s.categoryId, 1);
    }
}

// No options and an empty list are different states: the first is written as null, the second as
// [].
TEST(TaxonomyModels, AttributeOptionsNullOrList) {
    AttributeDefinition a;
    a.remoteId = 5;
    a.productTypeId = 2;
    a.attrKey = "size";
    EXPECT_TRUE(a.toJson().find("options")->isNull());
    a.options = QStringList{};
    EXPECT_EQ(a.toJson().find("options")->toJson(), "[]");
    a.options = QStringList{"S", "M"};
    EXPECT_EQ(a.toJson().members().back().first, "lastModifiedAt");

    const AttributeDefinition back = AttributeDefinition::fromJson(parse(a.toJson().toJson()));
    EXPECT_EQ(back.options, (QStringList{"S", "M"}));
    EXPECT_EQ(back.productTypeId, 2);
    EXPECT_EQ(back.attrKey, "size");
    EXPECT_FALSE(AttributeDefinition::fromJson(parse(R"({"options":null})")).options.has_value());
}
