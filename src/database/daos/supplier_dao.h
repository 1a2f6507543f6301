#pragma once

#include <QStringList>
#include <optional>
#include <vector>

#include "database/core/page_key.h"
#include "database/daos/dao_base.h"

// The shop's suppliers: the supplier screens, the balance moves of purchases and payments, the
// dashboard count and the sync engine's change sets and merges.
class SupplierDao : public DaoBase {
public:
    using DaoBase::DaoBase;

    // Updates the stored supplier of the record's vendor and id, else inserts; gives the row id.
    // Atomic on its own (a savepoint inside the caller's transaction).
    qint64 upsertSupplier(const SuppliersCompanion& record);
    // One upsert per record in list order, all in one transaction of its own (a savepoint inside the
    // caller's): the list is written whole or not at all.
    void upsertSuppliers(const std::vector<SuppliersCompanion>& records);

    std::optional<SupplierRow> getSupplierById(const QString& vendorId, const QString& supplierId);
    std::optional<SupplierRow> getSupplierByRowId(qint64 rowId);
    // Ids are de-duplicated and sent 500 to a query; rows come in slice order.
    std::vector<SupplierRow> getSuppliersByIds(const QString& vendorId, const QStringList& supplierIds);
    // For a caller that read the row itself: the row of this row id rewritten with the record's
    // fields; gives the rows changed.
    qint64 updateSupplierByRowId(qint64 rowId, const SuppliersCompanion& record);
    // The stored row the caller read given the record's fields that differ from it, or without one
    // the record inserted; gives the row id.
    qint64 writeSupplierOver(const SupplierRow* stored, const SuppliersCompanion& record);

    // Each list is by name, ties by row id, a page after `after` (pageAfter of the last one shown)
    // or from the first.
    std::vector<SupplierRow> getAllSuppliers(const QString& vendorId, int limit,
                                             const std::optional<PageKey>& after = std::nullopt);
    // Live suppliers whose name, phone or GST number (not e-mail) contains the text; "%" and "_" in
    // it act as wildcards.
    std::vector<SupplierRow> searchSuppliers(const QString& vendorId, const QString& text, int limit,
                                             const std::optional<PageKey>& after = std::nullopt);
    // Suppliers the shop owes, 50 to a page.
    std::vector<SupplierRow> getOutstandingSuppliers(const QString& vendorId,
                                                     const std::optional<PageKey>& after = std::nullopt);
    // The key of the page that follows the supplier of this name and row id.
    static PageKey pageAfter(const QString& name, qint64 rowId);

    // Deleted suppliers are counted too.
    int getSupplierCount(const QString& vendorId);

    std::vector<SupplierRow> getSuppliersModifiedSince(const QString& vendorId, qint64 sinceMs);
};
