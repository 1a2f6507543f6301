/*
 * Stores and reads the returns of a vendor, sales and purchase alike, each as a header row with
 * line rows tied to it by vendor id and return id. The public methods mostly pick the row type and
 * hand over to a shared template, so a change in a template reaches both kinds. Deletion of a
 * return is a flag on its header, which the live reads filter on, while lines are removed
 * outright. The returned quantity of a batch is worked out in two steps, from the live purchase
 * headers to their lines.
 */
#include "database/daos/returns_dao.h"
#include "database/core/row_id_delete.h"
#include "database/core/row_view.h"

namespace {

// The placeholders are positional: vendor id, then return id, and for a line also product id and
// batch id. The values passed with these conditions must keep that order, as a swap would still
// run and match the wrong rows or none.
const QString kReturnKey = QStringLiteral("\"vendor_id\" = ? AND \"return_id\" = ?");
const QString kLineKey =
    QStringLiteral("\"vendor_id\" = ? AND \"return_id\" = ? AND \"product_id\" = ? AND \"batch_id\" = ?");
// Takes the vendor id as its one value. It tests a flag that the header rows carry, so it fits the
// return tables; the line queries here do not use it.
const QString kLive = QStringLiteral("\"vendor_id\" = ? AND \"is_deleted\" = 0");

// The sales and purchase twins differ only in their tables and the party column.

template <class Companion>
qint64 upsertLine(Database& db, const Companion& record) {
    // A record that lacks any of the four key values cannot be looked up, so it is inserted as a
    // new line. With vendor, return and product set but no batch, for instance, no existing line
    // is searched for or changed.
    if (!(record.vendorId.present() && record.returnId.present() && record.productId.present() &&
          record.batchId.present()))
        return sql::insert(db, record);
    // The key is not unique: the first matching line is the one rewritten, as its lookup reads.
    return sql::upsertFirst(
        db, record, kLineKey,
        {record.vendorId.value(), record.returnId.value(), record.productId.value(), record.batchId.value()});
}

template <class Row>
qint64 deleteLines(Database& db, const QString& vendorId, const QString& returnId) {
    // Takes out the lines of one return as rows, not by a flag, and leaves the header alone. Gives
    // the number of lines deleted.
    return sql::deleteRows(db, Row::schema(), kReturnKey, {vendorId, returnId});
}

template <class Row>
std::optional<Row> lineByKey(Database& db, const QString& vendorId, const QString& returnId, const QString& productId,
                             const QString& batchId) {
    // The limit matters because the line key is not unique: a single-row select fails when two
    // rows match, and with it the first one found is returned.
    return sql::selectSingle<Row>(db, QStringLiteral("WHERE ") + kLineKey + QStringLiteral(" LIMIT 1"),
                                  {vendorId, returnId, productId, batchId});
}

template <class Row>
std::vector<Row> linesOf(Database& db, const QString& vendorId, const QString& returnId) {
    // No order is asked for, so callers must not count on the lines coming back in the sequence
    // they were entered.
    return sql::select<Row>(db, QStringLiteral("WHERE ") + kReturnKey, {vendorId, returnId});
}

template <class Row>
std::vector<Row> linesOfMany(Database& db, const QString& vendorId, const QStringList& returnIds) {
    return sql::selectIn<Row>(db, QStringLiteral("return_id"), returnIds, QStringLiteral("\"vendor_id\" = ?"),
                              {vendorId});
}

template <class Row>
std::vector<Row> livePage(Database& db, const QString& vendorId, int limit, const std::optional<PageKey>& after) {
    // The return id settles the order among returns of the same date. Without it a page that ended
    // between two such returns could repeat one or skip one on the next page. Built once for each
    // row type and reused by later calls.
    static const sql::KeyOrder order =
        sql::byColumnThenKey(QStringLiteral("\"return_date\""), QStringLiteral("\"return_id\""), false);
    // The values are gathered in the order of the placeholders: the vendor id first, then whatever
    // the page key's condition adds, and the limit last. Moving the limit's push above the
    // building of the text would bind it to the wrong placeholder.
    SqlParams params{vendorId};
    // The shop's column kept off the indexes (every row of the file is the shop's): an index that led
    // with it would draw the page's read off the date's and sort every return for a page.
    const QString tail = QStringLiteral("WHERE +\"vendor_id\" = ? AND \"is_deleted\" = 0") +
                         sql::afterKey(after, order, params) + sql::keyOrder(order) + QStringLiteral(" LIMIT ?");
    params.push_back(limit);
    return sql::select<Row>(db, tail, params);
}

template <class Row>
std::vector<Row> liveInRange(Database& db, const QString& vendorId, const QDateTime& from, const QDateTime& to) {
    // BETWEEN takes in both ends, so a return dated exactly at the end of one range and the start
    // of the next is found by both. A range whose start is later than its end finds nothing.
    return sql::select<Row>(db,
                            QStringLiteral("WHERE ") + kLive + QStringLiteral(" AND \"return_date\" BETWEEN ? AND ?"),
                            {vendorId, from, to});
}

template <class Row>
std::optional<Row> lastForParty(Database& db, const QString& partyColumn, const QString& vendorId,
                                const QString& partyId) {
    // A column name cannot be bound as a value, so it is spliced into the statement; callers pass
    // fixed literals, and it must never come from input. The newest live return wins, and between
    // two of the same date either may be given.
    return sql::selectSingle<Row>(db,
                                  QStringLiteral("WHERE \"vendor_id\" = ? AND \"") + partyColumn +
                                      QStringLiteral("\" = ? AND \"is_deleted\" = 0"
                                                     " ORDER BY \"return_date\" DESC LIMIT 1"),
                                  {vendorId, partyId});
}

} // namespace

qint64 ReturnsDao::upsertSalesReturn(const SalesReturnsCompanion& record) { return upsertByKey(record); }
qint64 ReturnsDao::upsertPurchaseReturn(const PurchaseReturnsCompanion& record) { return upsertByKey(record); }

qint64 ReturnsDao::upsertSalesReturnLineItem(const SalesReturnLineItemsCompanion& record) {
    return upsertLine(conn(), record);
}
qint64 ReturnsDao::upsertPurchaseReturnLineItem(const PurchaseReturnLineItemsCompanion& record) {
    return upsertLine(conn(), record);
}

void ReturnsDao::upsertSalesReturnLineItems(const std::vector<SalesReturnLineItemsCompanion>& records) {
    // Each record goes straight to an insert, without the look-up by line key that the single-line
    // version makes. Two records of the same product and batch are therefore not folded into one,
    // and a caller replacing a return's lines has to delete the old ones first.
    writeAll(records, [this](const SalesReturnLineItemsCompanion& record) { sql::insert(conn(), record); });
}
void ReturnsDao::upsertPurchaseReturnLineItems(const std::vector<PurchaseReturnLineItemsCompanion>& records) {
    writeAll(records, [this](const PurchaseReturnLineItemsCompanion& record) { sql::insert(conn(), record); });
}

qint64 ReturnsDao::deleteSalesReturnItems(const QString& vendorId, const QString& returnId) {
    return deleteLines<SalesReturnLineItemRow>(conn(), vendorId, returnId);
}
qint64 ReturnsDao::deletePurchaseReturnItems(const QString& vendorId, const QString& returnId) {
    return deleteLines<PurchaseReturnLineItemRow>(conn(), vendorId, returnId);
}
qint64 ReturnsDao::deleteSalesReturnItemsByRowIds(const std::vector<qint64>& rowIds) {
    // Row ids alone choose the lines here: neither vendor nor return is checked, so the ids must
    // come from lines already read for the right return.
    return sql::deleteByRowIds(conn(), SalesReturnLineItemRow::schema(), rowIds);
}
qint64 ReturnsDao::deletePurchaseReturnItemsByRowIds(const std::vector<qint64>& rowIds) {
    return sql::deleteByRowIds(conn(), PurchaseReturnLineItemRow::schema(), rowIds);
}

std::optional<SalesReturnRow> ReturnsDao::getSalesReturnById(const QString& vendorId, const QString& returnId) {
    return getByKey<SalesReturnRow>({vendorId, returnId});
}
std::optional<PurchaseReturnRow> ReturnsDao::getPurchaseReturnById(const QString& vendorId, const QString& returnId) {
    return getByKey<PurchaseReturnRow>({vendorId, returnId});
}

std::optional<SalesReturnLineItemRow> ReturnsDao::getSalesReturnLineItemByReturnAndProduct(const QString& vendorId,
                                                                                           const QString& returnId,
                                                                                           const QString& productId,
                                                                                           const QString& batchId) {
    return lineByKey<SalesReturnLineItemRow>(conn(), vendorId, returnId, productId, batchId);
}
std::optional<PurchaseReturnLineItemRow>
ReturnsDao::getPurchaseReturnLineItemByReturnAndProduct(const QString& vendorId, const QString& returnId,
                                                        const QString& productId, const QString& batchId) {
    return lineByKey<PurchaseReturnLineItemRow>(conn(), vendorId, returnId, productId, batchId);
}

std::vector<SalesReturnLineItemRow> ReturnsDao::getSalesReturnItems(const QString& vendorId, const QString& returnId) {
    return linesOf<SalesReturnLineItemRow>(conn(), vendorId, returnId);
}
std::vector<PurchaseReturnLineItemRow> ReturnsDao::getPurchaseReturnItems(const QString& vendorId,
                                                                          const QString& returnId) {
    return linesOf<PurchaseReturnLineItemRow>(conn(), vendorId, returnId);
}

std::vector<SalesReturnRow> ReturnsDao::getLiveSalesReturnsForInvoices(const QString& vendorId,
                                                                       const QStringList& invoiceIds) {
    // With no invoices there is nothing to match, so the answer is empty without a query.
    if (invoiceIds.isEmpty()) return {};
    return sql::selectIn<SalesReturnRow>(conn(), QStringLiteral("original_invoice_id"), invoiceIds,
                                         QStringLiteral("\"vendor_id\" = ? AND \"is_deleted\" = 0"), {vendorId});
}

bool ReturnsDao::hasSalesReturnsForInvoice(const QString& vendorId, const QString& invoiceId) {
    // There is no condition on the deleted flag, so a return marked deleted still counts, unlike
    // in the look-up by invoices above.
    return countWhere<SalesReturnRow>(QStringLiteral("\"vendor_id\" = ? AND \"original_invoice_id\" = ?"),
                                      {vendorId, invoiceId}) > 0;
}

std::vector<SalesReturnLineItemRow> ReturnsDao::getSalesReturnItemsByReturnIds(const QString& vendorId,
                                                                               const QStringList& returnIds) {
    return linesOfMany<SalesReturnLineItemRow>(conn(), vendorId, returnIds);
}
std::vector<PurchaseReturnLineItemRow> ReturnsDao::getPurchaseReturnItemsByReturnIds(const QString& vendorId,
                                                                                     const QStringList& returnIds) {
    return linesOfMany<PurchaseReturnLineItemRow>(conn(), vendorId, returnIds);
}

std::vector<SalesReturnRow> ReturnsDao::getAllSalesReturns(const QString& vendorId, int limit,
                                                           const std::optional<PageKey>& after) {
    return livePage<SalesReturnRow>(conn(), vendorId, limit, after);
}
std::vector<PurchaseReturnRow> ReturnsDao::getAllPurchaseReturns(const QString& vendorId, int limit,
                                                                 const std::optional<PageKey>& after) {
    return livePage<PurchaseReturnRow>(conn(), vendorId, limit, after);
}

std::vector<SalesReturnRow> ReturnsDao::getSalesReturnsInDateRange(const QString& vendorId, const QDateTime& from,
                                                                   const QDateTime& to) {
    return liveInRange<SalesReturnRow>(conn(), vendorId, from, to);
}
std::vector<PurchaseReturnRow> ReturnsDao::getPurchaseReturnsInDateRange(const QString& vendorId, const QDateTime& from,
                                                                         const QDateTime& to) {
    return liveInRange<PurchaseReturnRow>(conn(), vendorId, from, to);
}

std::optional<SalesReturnRow> ReturnsDao::getLastSalesReturnForCustomer(const QString& vendorId,
                                                                        const QString& customerId) {
    return lastForParty<SalesReturnRow>(conn(), QStringLiteral("customer_id"), vendorId, customerId);
}
std::optional<PurchaseReturnRow> ReturnsDao::getLastPurchaseReturnForSupplier(const QString& vendorId,
                                                                              const QString& supplierId) {
    return lastForParty<PurchaseReturnRow>(conn(), QStringLiteral("supplier_id"), vendorId, supplierId);
}

int ReturnsDao::getSalesReturnCount(const QString& vendorId) {
    return int(countWhere<SalesReturnRow>(kLive, {vendorId}));
}
int ReturnsDao::getPurchaseReturnCount(const QString& vendorId) {
    return int(countWhere<PurchaseReturnRow>(kLive, {vendorId}));
}

std::vector<SalesReturnRow> ReturnsDao::getSalesReturnsModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<SalesReturnRow>(vendorId, sinceMs);
}
std::vector<PurchaseReturnRow> ReturnsDao::getPurchaseReturnsModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<PurchaseReturnRow>(vendorId, sinceMs);
}

double ReturnsDao::getReturnedQtyForBatch(const QString& vendorId, const QString& batchId,
                                          const std::optional<QString>& excludeReturnId) {
    // Sums what has gone back to suppliers from one batch, over live purchase returns. The deleted
    // flag is tested on the headers, so their ids are gathered first and the lines are then read
    // by those ids.
    Database& db = conn();
    QStringList returnIds;
    for (const ResultRow& r :
         db.query(QStringLiteral("SELECT \"return_id\" FROM \"purchase_returns\" WHERE ") + kLive, {vendorId})) {
        const QString id = r.at(0).toText();
        // The excluded return is left out before the lines are read: with 5 units in one return
        // and 3 in another, excluding the second gives 5 instead of 8.
        if (excludeReturnId && id == *excludeReturnId) continue;
        returnIds << id;
    }
    if (returnIds.isEmpty()) return 0.0;
    double total = 0.0;
    // Every matching line is added, so a return that holds the batch on two lines counts both.
    // Quantities are summed as stored, with no conversion between units.
    for (const PurchaseReturnLineItemRow& line : sql::selectIn<PurchaseReturnLineItemRow>(
             db, QStringLiteral("return_id"), returnIds, QStringLiteral("\"vendor_id\" = ? AND \"batch_id\" = ?"),
             {vendorId, batchId}))
        total += line.quantity;
    return total;
}
