/*
 * Lays out a purchase challan as two tables, a header row with supplier, estimated total and
 * status, and an item row for each product ordered. Each column list feeds QUARNO_DECLARE_TABLE,
 * which takes the row and companion types from it. The column lists declare no foreign key, so
 * writers must keep header and items in step themselves. Supplier and product names are stored
 * beside their ids, which lets a challan be shown without looking either up. An item holds the
 * suggested and the ordered quantity separately, so an order can depart from the suggestion
 * without losing it.
 */
#pragma once

#include "database/core/table.h"

// Purchase challans raised to suppliers from the reorder suggestions, one per supplier group, and
// the products ordered on each. Items name their challan by `challan_id` as plain text; the
// writers identify an item by vendor, challan and product, but the table does not enforce it.

#define QUARNO_COLUMNS_PROCUREMENT_CHALLANS(X)                                                                         \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(challanId, "challan_id", TextCol, nullptr, "UNIQUE")                                                             \
    X(challanNo, "challan_no", TextCol, "''", nullptr)                                                                 \
    X(supplierId, "supplier_id", TextCol, "''", nullptr)                                                               \
    X(supplierName, "supplier_name", TextCol, "''", nullptr)                                                           \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(generatedAt, "generated_at", DateTimeCol, "0", nullptr)                                                          \
    X(totalEstimatedValue, "total_estimated_value", RealCol, "0.0", nullptr)                                           \
    X(status, "status", TextCol, "'draft'", nullptr)                                                                   \
    X(notes, "notes", NullableTextCol, nullptr, nullptr)                                                               \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(createdBy, "created_by", TextCol, "''", nullptr)                                                                 \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(lastModifiedBy, "last_modified_by", TextCol, "''", nullptr)                                                      \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)                                                                  \
    X(deletedAt, "deleted_at", NullableDateTimeCol, nullptr, nullptr)                                                  \
    X(deletedBy, "deleted_by", NullableTextCol, nullptr, nullptr)

// `challan_id` has no default and is unique, so an insert must supply one that is not yet in use;
// `challan_no` is not constrained, and two challans may share a number. `total_estimated_value` is
// a plain stored figure that no column definition derives from the items, so a change to an item's
// quantity or cost does not reach it unless the writer updates it as well. The soft-delete columns
// exist on the header alone, so a reader of items has to consult the header to leave out those of
// a deleted challan. Header and items each carry their own `is_synced`, starting at 0.
QUARNO_DECLARE_TABLE(ProcurementChallansTable, ProcurementChallanRow, ProcurementChallansCompanion,
                     QUARNO_COLUMNS_PROCUREMENT_CHALLANS, (), ())

#define QUARNO_COLUMNS_CHALLAN_ITEMS(X)                                                                                \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(challanId, "challan_id", TextCol, "''", nullptr)                                                                 \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(productId, "product_id", TextCol, "''", nullptr)                                                                 \
    X(productName, "product_name", TextCol, "''", nullptr)                                                             \
    X(genericName, "generic_name", TextCol, "''", nullptr)                                                             \
    X(suggestedQuantity, "suggested_quantity", IntCol, "0", nullptr)                                                   \
    X(orderQuantity, "order_quantity", IntCol, "0", nullptr)                                                           \
    X(unit, "unit", TextCol, "''", nullptr)                                                                            \
    X(lastCostPrice, "last_cost_price", RealCol, "0.0", nullptr)                                                       \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(createdBy, "created_by", TextCol, "''", nullptr)                                                                 \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(lastModifiedBy, "last_modified_by", TextCol, "''", nullptr)                                                      \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)

QUARNO_DECLARE_TABLE(ChallanItemsTable, ChallanItemRow, ChallanItemsCompanion, QUARNO_COLUMNS_CHALLAN_ITEMS, (), ())
