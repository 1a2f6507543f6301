/*
 * Keeps the supplier rows: upserts by business key or row id, single lookups, and lists read page
 * by page. A page is found by seeking past the last name and row id shown, not by an offset, so
 * the seek condition, the ORDER BY and the key from pageAfter must all follow the one order given
 * by byName. Parameters are pushed in the order their placeholders stand in the statement.
 */
#include "database/daos/supplier_dao.h"

#include "database/daos/figure_indexes.h"

namespace {

// Has no WHERE of its own, unlike a full tail; callers put it first in their condition, so the
// vendor id is the first parameter.
const QString kLive = QStringLiteral("\"vendor_id\" = ? AND \"is_deleted\" = 0");

} // namespace

qint64 SupplierDao::upsertSupplier(const SuppliersCompanion& record) {
    // The presence checks guard the value() reads for the log line; the upsert below runs either
    // way.
    if (record.supplierId.present() && record.vendorId.present()) {
        const QString& id = record.supplierId.value();
        const QString& vendorId = record.vendorId.value();
        qDebug().noquote() << QStringLiteral("SupplierDao: [LOCAL DB] Upserting supplier ") + id +
                                  QStringLiteral(" (Vendor: ") + vendorId + u')';
    }
    return upsertByKey(record);
}

qint64 SupplierDao::updateSupplierByRowId(qint64 rowId, const SuppliersCompanion& record) {
    // The row id alone picks the row, with no vendor condition, so a caller must already know
    // whose row it is; the result is 0 when no row has that id.
    return sql::update(conn(), record, QStringLiteral("\"id\" = ?"), {rowId});
}

// `stored` must still match the table, because fields equal to it are not written: if it says 100
// and the record says 100 while the table has moved to 80, the 80 stays. Reading the row and
// calling this therefore belong in one transaction.
qint64 SupplierDao::writeSupplierOver(const SupplierRow* stored, const SuppliersCompanion& record) {
    if (!stored) return sql::insert(conn(), record);
    sql::updateChangedByRowId(conn(), record, *stored, stored->id);
    return stored->id;
}

void SupplierDao::upsertSuppliers(const std::vector<SuppliersCompanion>& records) {
    writeAll(records, [this](const SuppliersCompanion& record) { upsertSupplier(record); });
}

std::optional<SupplierRow> SupplierDao::getSupplierById(const QString& vendorId, const QString& supplierId) {
    return getByKey<SupplierRow>({vendorId, supplierId});
}

std::optional<SupplierRow> SupplierDao::getSupplierByRowId(qint64 rowId) {
    // Neither vendor nor deleted flag is tested, so a deleted supplier is found as well.
    return sql::selectSingle<SupplierRow>(conn(), QStringLiteral("WHERE \"id\" = ? LIMIT 1"), {rowId});
}

std::vector<SupplierRow> SupplierDao::getSuppliersByIds(const QString& vendorId, const QStringList& supplierIds) {
    // Deleted suppliers are included, since the condition names the vendor alone.
    return sql::selectIn<SupplierRow>(conn(), QStringLiteral("supplier_id"), supplierIds,
                                      QStringLiteral("\"vendor_id\" = ?"), {vendorId});
}

namespace {

// By name, ties by row id: the order of the name indexes, so a page seeks its first row by them.
const sql::KeyOrder& byName() {
    // The row id makes the order total. With two suppliers of one name at row ids 4 and 9, a page
    // ending at 4 resumes at 9; by name alone, the second could be skipped or shown twice.
    static const sql::KeyOrder order = sql::byColumnThenKey(QStringLiteral("\"name\""), QStringLiteral("\"id\""), true);
    return order;
}

} // namespace

std::vector<SupplierRow> SupplierDao::getAllSuppliers(const QString& vendorId, int limit,
                                                      const std::optional<PageKey>& after) {
    SqlParams params{vendorId};
    const QString tail = QStringLiteral("WHERE ") + kLive + sql::afterKey(after, byName(), params) +
                         sql::keyOrder(byName()) + QStringLiteral(" LIMIT ?");
    // Pushed after the tail is built, because afterKey adds its seek values to `params` and the
    // LIMIT placeholder comes last.
    params.push_back(limit);
    return sql::select<SupplierRow>(conn(), tail, params);
}

std::vector<SupplierRow> SupplierDao::searchSuppliers(const QString& vendorId, const QString& text, int limit,
                                                      const std::optional<PageKey>& after) {
    // An empty text gives "%%", which matches any value that is not NULL.
    const QString pattern = u'%' + text + u'%';
    SqlParams params{vendorId, pattern, pattern, pattern};
    // The parentheses are needed: AND binds tighter than OR, so without them a phone match would
    // bring in deleted suppliers and those of other vendors.
    const QString tail = QStringLiteral("WHERE ") + kLive +
                         QStringLiteral(" AND (\"name\" LIKE ? OR \"phone\" LIKE ? OR \"gst_number\" LIKE ?)") +
                         sql::afterKey(after, byName(), params) + sql::keyOrder(byName()) + QStringLiteral(" LIMIT ?");
    params.push_back(limit);
    return sql::select<SupplierRow>(conn(), tail, params);
}

std::vector<SupplierRow> SupplierDao::getOutstandingSuppliers(const QString& vendorId,
                                                              const std::optional<PageKey>& after) {
    // The owing parties' name index gives the page in order, reading only its rows from the seek.
    SqlParams params{vendorId};
    // The owing expression must hold no placeholder, as the vendor id is the first parameter
    // bound. The page size is fixed in the text, so nothing is pushed after the seek values.
    const QString tail = QStringLiteral("WHERE ") + figure_indexes::kOwingParty +
                         QStringLiteral(" = 1 AND \"vendor_id\" = ?") + sql::afterKey(after, byName(), params) +
                         sql::keyOrder(byName()) + QStringLiteral(" LIMIT 50");
    return sql::select<SupplierRow>(conn(), tail, params);
}

// Name first, then row id: the same order as the columns of byName, which the seek compares them
// with.
PageKey SupplierDao::pageAfter(const QString& name, qint64 rowId) { return {{name, rowId}}; }

int SupplierDao::getSupplierCount(const QString& vendorId) {
    return int(countWhere<SupplierRow>(QStringLiteral("\"vendor_id\" = ?"), {vendorId}));
}

std::vector<SupplierRow> SupplierDao::getSuppliersModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<SupplierRow>(vendorId, sinceMs);
}
