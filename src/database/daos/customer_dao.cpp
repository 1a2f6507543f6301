#include "database/daos/customer_dao.h"

#include "database/daos/figure_indexes.h"

namespace {

const QString kLive = QStringLiteral("\"vendor_id\" = ? AND \"is_deleted\" = 0");

} // namespace

qint64 CustomerDao::upsertCustomer(const CustomersCompanion& record) {
    if (record.customerId.present() && record.vendorId.present()) {
        const QString& id = record.customerId.value();
        const QString& vendorId = record.vendorId.value();
        qDebug().noquote() << QStringLiteral("CustomerDao: [LOCAL DB] Upserting customer ") + id +
                                  QStringLiteral(" (Vendor: ") + vendorId + u')';
    }
    return upsertByKey(record);
}

void CustomerDao::upsertCustomers(const std::vector<CustomersCompanion>& records) {
    writeAll(records, [this](const CustomersCompanion& record) { upsertCustomer(record); });
}

qint64 CustomerDao::updateCustomerByRowId(qint64 rowId, const CustomersCompanion& record) {
    return sql::update(conn(), record, QStringLiteral("\"id\" = ?"), {rowId});
}

qint64 CustomerDao::writeCustomerOver(const CustomerRow* stored, const CustomersCompanion& record) {
    if (!stored) return sql::insert(conn(), record);
    sql::updateChangedByRowId(conn(), record, *stored, stored->id);
    return stored->id;
}

std::optional<CustomerRow> CustomerDao::getCustomerById(const QString& vendorId, const QString& customerId) {
    return getByKey<CustomerRow>({vendorId, customerId});
}

bool CustomerDao::customerIdExists(const QString& customerId) {
    return countWhere<CustomerRow>(QStringLiteral("\"customer_id\" = ?"), {customerId}) > 0;
}

std::optional<CustomerRow> CustomerDao::getCustomerByRowId(qint64 rowId) {
    return sql::selectSingle<CustomerRow>(conn(), QStringLiteral("WHERE \"id\" = ? LIMIT 1"), {rowId});
}

std::vector<CustomerRow> CustomerDao::getCustomersByIds(const QString& vendorId, const QStringList& customerIds) {
    return sql::selectIn<CustomerRow>(conn(), QStringLiteral("customer_id"), customerIds,
                                      QStringLiteral("\"vendor_id\" = ?"), {vendorId});
}

std::vector<CustomerRow> CustomerDao::getAllCustomers(const QString& vendorId, int limit, int offset) {
    return sql::select<CustomerRow>(
        conn(), QStringLiteral("WHERE ") + kLive + QStringLiteral(" ORDER BY \"name\" ASC LIMIT ? OFFSET ?"),
        {vendorId, limit, offset});
}

std::vector<CustomerRow> CustomerDao::searchCustomers(const QString& vendorId, const QString& text, int limit,
                                                      int offset) {
    const QString pattern = u'%' + text + u'%';
    return sql::select<CustomerRow>(
        conn(),
        QStringLiteral("WHERE ") + kLive +
            QStringLiteral(" AND (\"name\" LIKE ? OR \"phone\" LIKE ? OR \"email\" LIKE ? OR \"gst_number\" LIKE ?)"
                           " ORDER BY \"name\" ASC LIMIT ? OFFSET ?"),
        {vendorId, pattern, pattern, pattern, pattern, limit, offset});
}

std::vector<CustomerRow> CustomerDao::getOutstandingCustomers(const QString& vendorId, int offset) {
    return sql::select<CustomerRow>(
        conn(),
        // The owing parties' name index gives the page in order, reading only its rows.
        QStringLiteral("WHERE ") + figure_indexes::kOwingParty +
            QStringLiteral(" = 1 AND \"vendor_id\" = ? ORDER BY \"name\" ASC LIMIT 50 OFFSET ?"),
        {vendorId, offset});
}

int CustomerDao::getCustomerCount(const QString& vendorId) {
    return int(countWhere<CustomerRow>(QStringLiteral("\"vendor_id\" = ?"), {vendorId}));
}

int CustomerDao::getTotalCustomerCount(const QString& vendorId) { return getCustomerCount(vendorId); }

int CustomerDao::countCustomersInDateRange(const QString& vendorId, const QDateTime& from, const QDateTime& to) {
    return int(countWhere<CustomerRow>(QStringLiteral("\"vendor_id\" = ? AND \"created_at\" BETWEEN ? AND ?"),
                                       {vendorId, from, to}));
}

int CustomerDao::countCustomersCreatedBy(const QString& vendorId, const QString& userId, const QDateTime& from,
                                         const QDateTime& to) {
    return int(countWhere<CustomerRow>(
        QStringLiteral("\"vendor_id\" = ? AND \"created_by\" = ? AND \"created_at\" BETWEEN ? AND ?"),
        {vendorId, userId, from, to}));
}

std::vector<CustomerRow> CustomerDao::getCustomersModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<CustomerRow>(vendorId, sinceMs);
}
