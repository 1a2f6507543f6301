/*
 * Supplies the conditions and parameters for challans and their items, and leaves running them to
 * DaoBase and the sql helpers. A challan is written by its key, while an item's vendor, challan
 * and product need not be unique. So a caller replacing a challan's items deletes the old ones
 * first and then inserts the new list, ideally inside one transaction, as the two calls are
 * separate ones here.
 */
#include "database/daos/challan_dao.h"

#include "database/core/row_id_delete.h"

namespace {

// The placeholders take the vendor id, then the challan id; text appended after this one binds its
// values after those two.
const QString kChallanKey = QStringLiteral("\"vendor_id\" = ? AND \"challan_id\" = ?");

} // namespace

qint64 ChallanDao::upsertChallan(const ProcurementChallansCompanion& record) { return upsertByKey(record); }

qint64 ChallanDao::upsertChallanItem(const ChallanItemsCompanion& record) {
    // Without all three parts there is nothing to look a stored item up by, so the record goes in
    // as a new row.
    if (!(record.vendorId.present() && record.challanId.present() && record.productId.present()))
        return sql::insert(conn(), record);
    // The key is not unique: the first matching item is the one rewritten, as its lookup reads.
    return sql::upsertFirst(conn(), record, kChallanKey + QStringLiteral(" AND \"product_id\" = ?"),
                            {record.vendorId.value(), record.challanId.value(), record.productId.value()});
}

void ChallanDao::upsertChallanItems(const std::vector<ChallanItemsCompanion>& records) {
    // Not upsertChallanItem(): for two records of one product, the second would find the first
    // one's row and rewrite it, leaving one item instead of two.
    writeAll(records, [this](const ChallanItemsCompanion& record) { sql::insert(conn(), record); });
}

qint64 ChallanDao::deleteChallanItems(const QString& vendorId, const QString& challanId) {
    return sql::deleteRows(conn(), ChallanItemRow::schema(), kChallanKey, {vendorId, challanId});
}

qint64 ChallanDao::deleteChallanItemsByRowIds(const std::vector<qint64>& rowIds) {
    return sql::deleteByRowIds(conn(), ChallanItemRow::schema(), rowIds);
}

std::optional<ProcurementChallanRow> ChallanDao::getChallanById(const QString& vendorId, const QString& challanId) {
    return getByKey<ProcurementChallanRow>({vendorId, challanId});
}

std::optional<ChallanItemRow> ChallanDao::getChallanItemByChallanAndProduct(const QString& vendorId,
                                                                            const QString& challanId,
                                                                            const QString& productId) {
    // The limit gives one row even when the product stands on two items of the challan.
    return sql::selectSingle<ChallanItemRow>(
        conn(), QStringLiteral("WHERE ") + kChallanKey + QStringLiteral(" AND \"product_id\" = ? LIMIT 1"),
        {vendorId, challanId, productId});
}

std::vector<ChallanItemRow> ChallanDao::getChallanItems(const QString& vendorId, const QString& challanId) {
    return sql::select<ChallanItemRow>(conn(), QStringLiteral("WHERE ") + kChallanKey, {vendorId, challanId});
}

std::vector<ChallanItemRow> ChallanDao::getChallanItemsByChallanIds(const QString& vendorId,
                                                                    const QStringList& challanIds) {
    return sql::selectIn<ChallanItemRow>(conn(), QStringLiteral("challan_id"), challanIds,
                                         QStringLiteral("\"vendor_id\" = ?"), {vendorId});
}

int ChallanDao::getChallanCount(const QString& vendorId) {
    return int(countWhere<ProcurementChallanRow>(QStringLiteral("\"vendor_id\" = ?"), {vendorId}));
}

std::vector<ProcurementChallanRow> ChallanDao::getChallansModifiedSince(const QString& vendorId, qint64 sinceMs) {
    return changedSince<ProcurementChallanRow>(vendorId, sinceMs);
}
