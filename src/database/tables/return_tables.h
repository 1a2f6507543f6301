/*
 * Lists the columns of the four return tables once each, as X-macros, and expands every list into
 * a row, a companion and a table type. An entry gives the member name, the SQL name, the column
 * type, the default and an extra constraint. Headers can be marked deleted through `is_deleted`,
 * `deleted_at` and `deleted_by`; lines have no such columns, so whether a line still counts has to
 * be read from its header. No column declares a foreign key, so the writers must keep lines and
 * headers in step. All four tables start rows as not synced.
 */
#pragma once

#include "database/core/table.h"

// Goods coming back: sales returns (from customers, against a sales invoice) and purchase returns
// (to suppliers, a debit note), each a header with its lines. Lines name their header by
// `return_id` as plain text. A line's writers identify it by vendor, return, product and batch,
// but the same product and batch may stand on two lines, so the line tables carry no unique key.

#define QUARNO_COLUMNS_SALES_RETURNS(X)                                                                                \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(returnId, "return_id", TextCol, nullptr, "UNIQUE")                                                               \
    X(originalInvoiceId, "original_invoice_id", TextCol, "''", nullptr)                                                \
    X(originalInvoiceNo, "original_invoice_no", TextCol, "''", nullptr)                                                \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(returnNo, "return_no", TextCol, "''", nullptr)                                                                   \
    X(userId, "user_id", TextCol, "''", nullptr)                                                                       \
    X(returnDate, "return_date", DateTimeCol, "0", nullptr)                                                            \
    X(customerId, "customer_id", TextCol, "''", nullptr)                                                               \
    X(customerName, "customer_name", TextCol, "''", nullptr)                                                           \
    X(subtotal, "subtotal", RealCol, "0.0", nullptr)                                                                   \
    X(cgst, "cgst", RealCol, "0.0", nullptr)                                                                           \
    X(sgst, "sgst", RealCol, "0.0", nullptr)                                                                           \
    X(igst, "igst", RealCol, "0.0", nullptr)                                                                           \
    X(totalAmount, "total_amount", RealCol, "0.0", nullptr)                                                            \
    X(reason, "reason", NullableTextCol, nullptr, nullptr)                                                             \
    X(status, "status", TextCol, "'completed'", nullptr)                                                               \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(createdBy, "created_by", TextCol, "''", nullptr)                                                                 \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(lastModifiedBy, "last_modified_by", TextCol, "''", nullptr)                                                      \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)                                                                  \
    X(deletedAt, "deleted_at", NullableDateTimeCol, nullptr, nullptr)                                                  \
    X(deletedBy, "deleted_by", NullableTextCol, nullptr, nullptr)

// `return_id` has no default while the other required text columns fall back to an empty string:
// under UNIQUE, an empty default could serve one row only, and the second row to omit the id would
// collide with it. A row marked deleted still occupies its id, so the same `return_id` cannot be
// inserted again beside it. Customer name and invoice number are stored next to their ids, so a
// return can be shown without a join. The totals are plain columns: nothing in the schema makes
// `total_amount` agree with the subtotal and the three tax amounts.
QUARNO_DECLARE_TABLE(SalesReturnsTable, SalesReturnRow, SalesReturnsCompanion, QUARNO_COLUMNS_SALES_RETURNS, (), ())

#define QUARNO_COLUMNS_SALES_RETURN_LINE_ITEMS(X)                                                                      \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(returnId, "return_id", TextCol, "''", nullptr)                                                                   \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(productId, "product_id", TextCol, "''", nullptr)                                                                 \
    X(productName, "product_name", TextCol, "''", nullptr)                                                             \
    X(batchId, "batch_id", TextCol, "''", nullptr)                                                                     \
    X(batchNumber, "batch_number", TextCol, "''", nullptr)                                                             \
    X(quantity, "quantity", RealCol, "0.0", nullptr)                                                                   \
    X(unit, "unit", TextCol, "''", nullptr)                                                                            \
    X(rate, "rate", RealCol, "0.0", nullptr)                                                                           \
    X(amount, "amount", RealCol, "0.0", nullptr)                                                                       \
    X(gstRate, "gst_rate", RealCol, "0.0", nullptr)                                                                    \
    X(cgst, "cgst", RealCol, "0.0", nullptr)                                                                           \
    X(sgst, "sgst", RealCol, "0.0", nullptr)                                                                           \
    X(igst, "igst", RealCol, "0.0", nullptr)                                                                           \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(createdBy, "created_by", TextCol, "''", nullptr)                                                                 \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(lastModifiedBy, "last_modified_by", TextCol, "''", nullptr)                                                      \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)

QUARNO_DECLARE_TABLE(SalesReturnLineItemsTable, SalesReturnLineItemRow, SalesReturnLineItemsCompanion,
                     QUARNO_COLUMNS_SALES_RETURN_LINE_ITEMS, (), ())

// A purchase return names the supplier's invoice by its number alone, which may be missing.
#define QUARNO_COLUMNS_PURCHASE_RETURNS(X)                                                                             \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(returnId, "return_id", TextCol, nullptr, "UNIQUE")                                                               \
    X(supplierId, "supplier_id", TextCol, "''", nullptr)                                                               \
    X(supplierName, "supplier_name", TextCol, "''", nullptr)                                                           \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(returnNo, "return_no", TextCol, "''", nullptr)                                                                   \
    X(userId, "user_id", TextCol, "''", nullptr)                                                                       \
    X(returnDate, "return_date", DateTimeCol, "0", nullptr)                                                            \
    X(originalInvoiceNo, "original_invoice_no", NullableTextCol, nullptr, nullptr)                                     \
    X(subtotal, "subtotal", RealCol, "0.0", nullptr)                                                                   \
    X(cgst, "cgst", RealCol, "0.0", nullptr)                                                                           \
    X(sgst, "sgst", RealCol, "0.0", nullptr)                                                                           \
    X(igst, "igst", RealCol, "0.0", nullptr)                                                                           \
    X(totalAmount, "total_amount", RealCol, "0.0", nullptr)                                                            \
    X(reason, "reason", NullableTextCol, nullptr, nullptr)                                                             \
    X(status, "status", TextCol, "'completed'", nullptr)                                                               \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(createdBy, "created_by", TextCol, "''", nullptr)                                                                 \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(lastModifiedBy, "last_modified_by", TextCol, "''", nullptr)                                                      \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)                                                                  \
    X(deletedAt, "deleted_at", NullableDateTimeCol, nullptr, nullptr)                                                  \
    X(deletedBy, "deleted_by", NullableTextCol, nullptr, nullptr)

QUARNO_DECLARE_TABLE(PurchaseReturnsTable, PurchaseReturnRow, PurchaseReturnsCompanion, QUARNO_COLUMNS_PURCHASE_RETURNS,
                     (), ())

#define QUARNO_COLUMNS_PURCHASE_RETURN_LINE_ITEMS(X)                                                                   \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(returnId, "return_id", TextCol, "''", nullptr)                                                                   \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(productId, "product_id", TextCol, "''", nullptr)                                                                 \
    X(productName, "product_name", TextCol, "''", nullptr)                                                             \
    X(batchId, "batch_id", TextCol, "''", nullptr)                                                                     \
    X(batchNumber, "batch_number", TextCol, "''", nullptr)                                                             \
    X(quantity, "quantity", RealCol, "0.0", nullptr)                                                                   \
    X(unit, "unit", TextCol, "''", nullptr)                                                                            \
    X(costRate, "cost_rate", RealCol, "0.0", nullptr)                                                                  \
    X(amount, "amount", RealCol, "0.0", nullptr)                                                                       \
    X(gstRate, "gst_rate", RealCol, "0.0", nullptr)                                                                    \
    X(cgst, "cgst", RealCol, "0.0", nullptr)                                                                           \
    X(sgst, "sgst", RealCol, "0.0", nullptr)                                                                           \
    X(igst, "igst", RealCol, "0.0", nullptr)                                                                           \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(createdBy, "created_by", TextCol, "''", nullptr)                                                                 \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(lastModifiedBy, "last_modified_by", TextCol, "''", nullptr)                                                      \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)

QUARNO_DECLARE_TABLE(PurchaseReturnLineItemsTable, PurchaseReturnLineItemRow, PurchaseReturnLineItemsCompanion,
                     QUARNO_COLUMNS_PURCHASE_RETURN_LINE_ITEMS, (), ())
