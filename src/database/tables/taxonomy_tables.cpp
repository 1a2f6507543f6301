#include "database/tables/taxonomy_tables.h"

#include "database/core/database.h"
#include "database/core/table_impl.h"
#include "database/core/table_ops.h"

QUARNO_DEFINE_TABLE(CategoriesTable, CategoryRow, CategoriesCompanion, "Categories", "categories",
                    QUARNO_COLUMNS_CATEGORIES)
QUARNO_DEFINE_TABLE(SubCategoriesTable, SubCategoryRow, SubCategoriesCompanion, "SubCategories", "sub_categories",
                    QUARNO_COLUMNS_SUB_CATEGORIES)
QUARNO_DEFINE_TABLE(ProductTypesTable, ProductTypeRow, ProductTypesCompanion, "ProductTypes", "product_types",
                    QUARNO_COLUMNS_PRODUCT_TYPES)
QUARNO_DEFINE_TABLE(AttributeDefinitionsTable, AttributeDefinitionRow, AttributeDefinitionsCompanion,
                    "AttributeDefinitions", "attribute_definitions", QUARNO_COLUMNS_ATTRIBUTE_DEFINITIONS)

QUARNO_DEFINE_TABLE(VendorCategoriesTable, VendorCategoryRow, VendorCategoriesCompanion, "VendorCategories",
                    "vendor_categories", QUARNO_COLUMNS_VENDOR_CATEGORIES,
                    QStringList{QStringLiteral("vendor_id"), QStringLiteral("remote_id")})
QUARNO_DEFINE_TABLE(VendorSubcategoriesTable, VendorSubcategoryRow, VendorSubcategoriesCompanion, "VendorSubcategories",
                    "vendor_subcategories", QUARNO_COLUMNS_VENDOR_SUBCATEGORIES,
                    QStringList{QStringLiteral("vendor_id"), QStringLiteral("remote_id")},
                    QStringList{QStringLiteral("vendor_id"), QStringLiteral("category_id"), QStringLiteral("name")})
QUARNO_DEFINE_TABLE(VendorProductTypesTable, VendorProductTypeRow, VendorProductTypesCompanion, "VendorProductTypes",
                    "vendor_product_types", QUARNO_COLUMNS_VENDOR_PRODUCT_TYPES,
                    QStringList{QStringLiteral("vendor_id"), QStringLiteral("remote_id")},
                    QStringList{QStringLiteral("vendor_id"), QStringLiteral("subcategory_id"), QStringLiteral("name")})
QUARNO_DEFINE_TABLE(VendorTaxonomyUsagesTable, VendorTaxonomyUsageRow, VendorTaxonomyUsagesCompanion,
                    "VendorTaxonomyUsages", "vendor_taxonomy_usages", QUARNO_COLUMNS_VENDOR_TAXONOMY_USAGES,
                    QStringList{QStringLiteral("vendor_id"), QStringLiteral("category_id"),
                                QStringLiteral("subcategory_id"), QStringLiteral("product_type_id"),
                                QStringLiteral("product_id")})

bool incomingTaxonomyVersionWins(bool storedExists, const std::optional<QDateTime>& storedAt,
                                 const std::optional<QDateTime>& incomingAt) {
    if (!storedExists) return true;
    if (!incomingAt) return false;
    if (!storedAt) return true;
    return storedAt->toMSecsSinceEpoch() < incomingAt->toMSecsSinceEpoch();
}

namespace {

// The stored row is looked up whether or not it is marked deleted: a node the cloud deleted and
// later sends again must land on its own row, not beside it as a second copy.
template <class Companion>
std::optional<qint64> writeIfNewer(Database& db, const Companion& node) {
    const QString table = Companion::schema().sqlName;
    return db.transaction([&]() -> std::optional<qint64> {
        const auto found = db.query(QStringLiteral("SELECT \"id\", \"last_modified_at\" FROM \"") + table +
                                        QStringLiteral("\" WHERE \"vendor_id\" = ? AND \"remote_id\" = ? "
                                                       "ORDER BY \"id\" LIMIT 1"),
                                    {node.vendorId.valueOr(QString()), node.remoteId.valueOr(0)});
        std::optional<QDateTime> storedAt;
        if (!found.empty() && !found.front().at(1).isNull())
            storedAt = QDateTime::fromMSecsSinceEpoch(found.front().at(1).integer());
        const std::optional<QDateTime> incomingAt = node.lastModifiedAt.valueOr(std::nullopt);
        if (!incomingTaxonomyVersionWins(!found.empty(), storedAt, incomingAt)) return std::nullopt;
        if (found.empty()) return sql::insert(db, node);
        const qint64 id = found.front().at(0).integer();
        sql::update(db, node, QStringLiteral("\"id\" = ?"), {SqlValue(id)});
        return id;
    });
}

} // namespace

std::optional<qint64> writeTaxonomyNodeIfNewer(Database& db, const CategoriesCompanion& node) {
    return writeIfNewer(db, node);
}
std::optional<qint64> writeTaxonomyNodeIfNewer(Database& db, const SubCategoriesCompanion& node) {
    return writeIfNewer(db, node);
}
std::optional<qint64> writeTaxonomyNodeIfNewer(Database& db, const ProductTypesCompanion& node) {
    return writeIfNewer(db, node);
}
std::optional<qint64> writeTaxonomyNodeIfNewer(Database& db, const AttributeDefinitionsCompanion& node) {
    return writeIfNewer(db, node);
}

QSet<qint64> productTypeIdsInUse(Database& db, const QString& vendorId) {
    QSet<qint64> ids;
    for (const VendorTaxonomyUsageRow& row :
         sql::select<VendorTaxonomyUsageRow>(db, QStringLiteral("WHERE \"vendor_id\" = ?"), {vendorId})) {
        if (row.productTypeId) ids.insert(*row.productTypeId);
    }
    return ids;
}
