/*
 * Reads and writes customers, building each statement's text here and running it through DaoBase
 * and the sql helpers. The lists page by key rather than by offset: the caller turns the last
 * customer shown into a PageKey with pageAfter() and passes it back as `after`. Values are bound
 * by position, so each list adds its parameters in the order in which their placeholders stand in
 * the text.
 */
#include "database/daos/customer_dao.h"

#include "database/daos/figure_indexes.h"

namespace {

const QString kLive = QStringLiteral("\"vendor_id\" = ? AND \"is_deleted\" = 0");

} // namespace

qint64 CustomerDao::upsertCustomer(const CustomersCompanion& record) {
    // Only the log line needs both ids; a record lacking one skips it and still goes on to the
    // upsert.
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

// `stored` must be the row as it stands now, so read and write belong in one transaction. Fields
// are compared with the copy, not with the table: if the copy says "A", the table has since become
// "B" and the record says "A", no difference is seen and "B" stays.
qint64 CustomerDao::writeCustomerOver(const CustomerRow* stored, const CustomersCompanion& record) {
    if (!stored) return sql::insert(conn(), record);
    sql::updateChangedByRowId(conn(), record, *stored, stored->id);
    return stored->id;
}

std::optional<CustomerRow> CustomerDao::getCustomerById(const QString& vendorId, const QString& customerId) {
    return getByKey<CustomerRow>({vendorId, customerId});
}

std::optional<CustomerRow> CustomerDao::getNewestCustomerWithinCredit(const QString& vendorId) {
    // The unary plus keeps SQLite from using an index on those columns, so it walks the row ids
    // downwards and stops at the first match. A limit of 0 or less counts as no limit: dues of 900
    // pass with limit 0, dues of 500 pass with limit 500, and 501 do not.
    return sql::selectSingle<CustomerRow>(
        conn(),
        QStringLiteral("WHERE +\"vendor_id\" = ? AND +\"is_deleted\" = 0 AND (+\"credit_limit\" <= 0 OR "
                       "+\"outstanding_balance\" <= +\"credit_limit\") ORDER BY \"id\" DESC LIMIT 1"),
        {vendorId});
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

namespace {

// By name, ties by row id: the order of the name indexes, so a page seeks its first row by them.
const sql::KeyOrder& byName() {
    // Both the page condition and the ORDER BY are made from this one order; if they differed,
    // pages would skip or repeat customers. The row id settles equal names: after a page ending
    // with "Ravi" of row 4, the next one can start with "Ravi" of row 9.
    static const sql::KeyOrder order = sql::byColumnThenKey(QStringLiteral("\"name\""), QStringLiteral("\"id\""), true);
    return order;
}

} // namespace

std::vector<CustomerRow> CustomerDao::getAllCustomers(const QString& vendorId, int limit,
                                                      const std::optional<PageKey>& after) {
    SqlParams params{vendorId};
    const QString tail = QStringLiteral("WHERE ") + kLive + sql::afterKey(after, byName(), params) +
                         sql::keyOrder(byName()) + QStringLiteral(" LIMIT ?");
    // Added last because LIMIT is the last placeholder, after the vendor and whatever afterKey()
    // bound for the page.
    params.push_back(limit);
    return sql::select<CustomerRow>(conn(), tail, params);
}

std::vector<CustomerRow> CustomerDao::searchCustomers(const QString& vendorId, const QString& text, int limit,
                                                      const std::optional<PageKey>& after) {
    const QString pattern = u'%' + text + u'%';
    // One pattern for each of the four LIKE tests, between the vendor and the page key. A column
    // that is NULL simply fails its own test, and the customer can still match by another.
    SqlParams params{vendorId, pattern, pattern, pattern, pattern};
    const QString tail =
        QStringLiteral("WHERE ") + kLive +
        QStringLiteral(" AND (\"name\" LIKE ? OR \"phone\" LIKE ? OR \"email\" LIKE ? OR \"gst_number\" LIKE ?)") +
        sql::afterKey(after, byName(), params) + sql::keyOrder(byName()) + QStringLiteral(" LIMIT ?");
    params.push_back(limit);
    return sql::select<CustomerRow>(conn(), tail, params);
}

std::vector<CustomerRow> CustomerDao::getOutstandingCustomers(const QString& vendorId,
                                                              const std::optional<PageKey>& after) {
    // The owing parties' name index gives the page in order, reading only its rows from the seek.
    SqlParams params{vendorId};
    // The owing test is shared with figure_indexes instead of being written out again, since
    // SQLite matches an indexed expression only when the query repeats it.
    const QString tail = QStringLiteral("WHERE ") + figure_indexes::kOwingParty +
                         QStringLiteral(" = 1 AND \"vendor_id\" = ?") + sql::afterKey(after, byName(), params) +
                         sql::keyOrder(byName()) + QStringLiteral(" LIMIT 50");
    return sql::select<CustomerRow>(conn(), tail, params);
}

// The values must stand in byName()'s order, the name and then the row id.
PageKey CustomerDao::pageAfter(const QString& name, qint64 rowId) { return {{name, rowId}}; }

int CustomerDao::getCustomerCount(const QString& vendorId) {
    return int(countWhere<CustomerRow>(QStringLiteral("\"vendor_id\" = ?"), {vendorId}));
}

int CustomerDao::getTotalCustomerCount(const QString& vendorId) { return getCustomerCount(vendorId); }

int CustomerDao::countCustomersInDateRange(const QString& vendorId, const QDateTime& from, const QDateTime& to) {
    // BETWEEN takes both ends, so two ranges sharing an end both count a customer created at that
    // very instant; a `from` later than `to` counts none. Deleted customers are counted as well.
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
