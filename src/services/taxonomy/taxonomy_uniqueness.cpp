// TaxonomyService's check of a proposed product-type name: the cached tree and the shop's own types
// first, then the cloud; a cloud that cannot answer never blocks the name.
#include <QDebug>
#include <QJsonObject>

#include "database/app_database.h"
#include "database/daos/misc_dao.h"
#include "database/daos/vendor_taxonomy_dao.h"
#include "services/taxonomy/taxonomy_cloud_client.h"
#include "services/taxonomy/taxonomy_service.h"
#include "utils/app_exception.h"
#include "utils/error_text.h"

namespace {

void log(const QString& line) { qDebug().noquote() << line; }

QString quoted(const QString& text) { return u'"' + text + u'"'; }

} // namespace

// Returns true when the name may be used. `exceptShopTypeId` leaves out one shop type, so that a
// type's own row does not clash with its own name; the cached global types are compared without
// that exception.
bool TaxonomyService::checkProductTypeUniqueness(qint64 subCategoryId, const QString& name,
                                                 std::optional<qint64> exceptShopTypeId) {
    const QString key = name.trimmed().toLower();
    try {
        // With no database open, both local checks are skipped and the name goes straight to the
        // online step.
        if (const auto db = openDatabase()) {
            for (const ProductTypeRow& t : db->miscDao().findLiveProductTypesOfSubCategories({subCategoryId})) {
                if (t.name.trimmed().toLower() != key) continue;
                log(QStringLiteral("Local taxonomy uniqueness check: ") + quoted(name) +
                    QStringLiteral(" clashes under global subcategory ") + QString::number(subCategoryId));
                return false;
            }
            const QString vendor = vendorId();
            const QString global = QString::number(subCategoryId);
            std::optional<VendorSubcategoryRow> linked;
            // The loop goes on after a match because a second live link would leave it unclear
            // whose product types to compare. The throw ends in the catch below, so the shop's
            // types stay unchecked and the online step decides.
            for (const VendorSubcategoryRow& s : db->vendorTaxonomyDao().getAllSubcategoriesForVendor(vendor)) {
                // The link is stored as text, hence the comparison with `global`: subcategory 12
                // matches "12", and a row without a link does not match.
                if (s.isDeleted || s.globalSubcategoryId != global) continue;
                if (linked) throw AppException(QStringLiteral("more than one shop subcategory links to ") + global);
                linked = s;
            }
            if (linked) {
                for (const VendorProductTypeRow& t :
                     db->vendorTaxonomyDao().getProductTypesForSubcategory(vendor, linked->id)) {
                    if (t.isDeleted || (exceptShopTypeId && t.id == *exceptShopTypeId)) continue;
                    if (t.name.trimmed().toLower() != key) continue;
                    log(QStringLiteral("Local shop taxonomy uniqueness check: ") + quoted(name) +
                        QStringLiteral(" clashes under vendor subcategory ") + QString::number(linked->id));
                    return false;
                }
            }
        }
    } catch (const std::exception& e) {
        log(QStringLiteral("Error validating product type uniqueness locally: ") + errorText(e));
    }
    // Offline, getting past the local checks is enough.
    if (!online()) return true;
    try {
        const auto token = m_deps.accessToken ? m_deps.accessToken() : std::nullopt;
        // The name goes out as given, not as the trimmed lower-case key.
        const HttpResponse response = m_deps.cloud->get(
            QStringLiteral("validate-product-type"),
            {{QStringLiteral("subCategoryId"), QString::number(subCategoryId)}, {QStringLiteral("name"), name}}, token);
        if (!response.body.isObject()) throw AppException(QStringLiteral("the answer is not an object"));
        const QJsonValue unique = response.body.toObject().value(QStringLiteral("unique"));
        if (unique.isBool()) return unique.toBool();
        // A missing or null answer counts as taken, while a value of another type throws and ends
        // as accepted in the catch: {} gives false, {"unique": 1} gives true.
        if (unique.isNull() || unique.isUndefined()) return false;
        throw AppException(QStringLiteral("\"unique\" is neither true, false nor null"));
    } catch (const std::exception& e) {
        log(QStringLiteral("Error validating product type uniqueness: ") + errorText(e));
        return true;
    }
}
