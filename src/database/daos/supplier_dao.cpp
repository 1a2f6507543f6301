#include "database/daos/supplier_dao.h"

namespace {

const QString kByKey = QStringLiteral("\"vendor_id\" = ? AND \"supplier_id\" = ?");
const QString kLive = QStringLiteral("\"vendor_id\" = ? AND \"is_deleted\" = 0");

int countRows(Database& db, const QString& where, const SqlParams& params) {
    return int(db.query(QStringLiteral("SELECT \"id\" FROM \"suppliers\" WHERE ") + where, params).size());
}

} // namespace

qint64 SupplierDao::upsertSupplier(const SuppliersCompanion& record) {
    if (record.supplierId.present() && record.vendorId.present()) {
        const QString& id = record.supplierId.value();
        const QString& vendorId = record.vendorId.value();
        qDebug().noquote() << QStringLiteral("SupplierDao: [LOCAL DB] Upserting supplier ") + id +
                                  QStringLiteral(" (Vendor: ") + vendorId + u')';
        return sql::upsertWhere(conn(), record, kByKey, {vendorId, id});
    }
    return sql::insert(conn(), record);
}

void SupplierDao::upsertSuppliers(const std::vector<SuppliersCompanion>& records) {
    for (const SuppliersCompanion& record : records) upsertSupplier(record);
}

std::optional<SupplierRow> SupplierDao::getSupplierById(const QString& vendorId, const QString& supplierId) {
    return sql::selectSingle<SupplierRow>(conn(), QStringLiteral("WHERE ") + kByKey, {vendorId, supplierId});
}

std::optional<SupplierRow> SupplierDao::getSupplierByRowId(qint64 rowId) {
    return sql::selectSingle<SupplierRow>(conn(), QStringLiteral("WHERE \"id\" = ? LIMIT 1"), {rowId});
}

std::vector<SupplierRow> SupplierDao::getSuppliersByIds(const QString& vendorId, const QStringList& supplierIds) {
    return sql::selectIn<SupplierRow>(conn(), QStringLiteral("supplier_id"), supplierIds,
                                      QStringLiteral("\"vendor_id\" = ?"), {vendorId});
}

std::vector<SupplierRow> SupplierDao::getAllSuppliers(const QString& vendorId, int limit, int offset) {
    return sql::select<SupplierRow>(
        conn(), QStringLiteral("WHERE ") + kLive + QStringLiteral(" ORDER BY \"name\" ASC LIMIT ? OFFSET ?"),
        {vendorId, limit, offset});
}

std::vector<SupplierRow> SupplierDao::searchSuppliers(const QString& vendorId, const QString& text, int limit,
                                                      int offset) {
    const QString pattern = u'%' + text + u'%';
    return sql::select<SupplierRow>(
        conn(),
        QStringLiteral("WHERE \"vendor_id\" = ? AND (\"name\" LIKE ? OR \"phone\" LIKE ? OR \"gst_number\" LIKE ?)"
                       " ORDER BY \"name\" ASC LIMIT ? OFFSET ?"),
        {vendorId, pattern, pattern, pattern, limit, offset});
}

std::vector<SupplierRow> SupplierDao::getOutstandingSuppliers(const QString& vendorId, int offset) {
    return sql::select<SupplierRow>(
        conn(),
        QStringLiteral("WHERE ") + kLive +
            QStringLiteral(" AND \"outstanding_balance\" > 0.0 ORDER BY \"name\" ASC LIMIT 50 OFFSET ?"),
        {vendorId, offset});
}

int SupplierDao::getSupplierCount(const QString& vendorId) {
    return countRows(conn(), QStringLiteral("\"vendor_id\" = ?"), {vendorId});
}

std::vector<SupplierRow> SupplierDao::getSuppliersModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return sql::select<SupplierRow>(
        conn(), QStringLiteral("WHERE \"vendor_id\" = ? AND (\"last_modified_at\" > ? OR \"is_synced\" = 0)"),
        {vendorId, sinceMs});
}
