#pragma once

#include <QStringList>
#include <optional>
#include <vector>

#include "database/daos/dao_base.h"

// Purchase challans drawn up for suppliers, with the products ordered on each.
class ChallanDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // By vendor and challan id when the record carries both, else an insert; atomic on its own,
    // it gives the row id.
    qint64 upsertChallan(const ProcurementChallansCompanion& record);
    // Finds an item by vendor, challan and product.
    qint64 upsertChallanItem(const ChallanItemsCompanion& record);
    // Writes a challan's items after their delete: a challan may order one product on two items,
    // so each record is inserted as a row of its own, in list order, all in one transaction of its
    // own (a savepoint inside the caller's).
    void upsertChallanItems(const std::vector<ChallanItemsCompanion>& records);
    qint64 deleteChallanItems(const QString& vendorId, const QString& challanId);
    // The items of these row ids, 500 to a statement.
    qint64 deleteChallanItemsByRowIds(const std::vector<qint64>& rowIds);

    // Deleted challans are returned too.
    std::optional<ProcurementChallanRow> getChallanById(const QString& vendorId, const QString& challanId);
    std::optional<ChallanItemRow> getChallanItemByChallanAndProduct(const QString& vendorId, const QString& challanId,
                                                                    const QString& productId);
    std::vector<ChallanItemRow> getChallanItems(const QString& vendorId, const QString& challanId);
    // Ids are de-duplicated and sent 500 to a query.
    std::vector<ChallanItemRow> getChallanItemsByChallanIds(const QString& vendorId, const QStringList& challanIds);
    // Deleted challans are counted too: new challan numbers follow the count.
    int getChallanCount(const QString& vendorId);
    std::vector<ProcurementChallanRow> getChallansModifiedSince(const QString& vendorId, qint64 sinceMs);
};
