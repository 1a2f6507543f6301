/*
 * Describes the columns of the two party tables once each, as a macro list that takes another
 * macro `X` and applies it to every column. The declaration below each list and the table's
 * definition in the source file are both given that same list, so the row's members and the stored
 * columns come from one place. An entry gives the C++ member, the SQL column name, the column
 * type, the default as SQL text and an extra constraint. The default is pasted as SQL, hence the
 * inner quotes in "''" for empty text; `nullptr` means that the entry gives none.
 */
#pragma once

#include "database/core/table.h"

// The shop's trading parties: the customers it sells to and the suppliers it buys from. The two
// tables are twins but for the key and the customer's credit limit. `outstanding_balance` reads
// from the shop's side in both: positive is money to collect from a customer, or to pay a supplier.
//
// `district` stands ninth in a new database; an upgraded one holds it as the last physical column.
// Rows are read and written by column name, so both layouts behave alike.

#define QUARNO_COLUMNS_CUSTOMERS(X)                                                                                    \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(customerId, "customer_id", TextCol, nullptr, "UNIQUE")                                                           \
    X(name, "name", TextCol, "''", nullptr)                                                                            \
    X(phone, "phone", NullableTextCol, nullptr, nullptr)                                                               \
    X(email, "email", NullableTextCol, nullptr, nullptr)                                                               \
    X(gstNumber, "gst_number", NullableTextCol, nullptr, nullptr)                                                      \
    X(address, "address", NullableTextCol, nullptr, nullptr)                                                           \
    X(city, "city", NullableTextCol, nullptr, nullptr)                                                                 \
    X(district, "district", NullableTextCol, nullptr, nullptr)                                                         \
    X(state, "state", NullableTextCol, nullptr, nullptr)                                                               \
    X(pincode, "pincode", NullableTextCol, nullptr, nullptr)                                                           \
    X(creditLimit, "credit_limit", RealCol, "0.0", nullptr)                                                            \
    X(outstandingBalance, "outstanding_balance", RealCol, "0.0", nullptr)                                              \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(isActive, "is_active", BoolCol, "1", nullptr)                                                                    \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(createdBy, "created_by", TextCol, "''", nullptr)                                                                 \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(lastModifiedBy, "last_modified_by", TextCol, "''", nullptr)                                                      \
    X(lastSyncedAt, "last_synced_at", NullableDateTimeCol, nullptr, nullptr)                                           \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)                                                                  \
    X(deletedAt, "deleted_at", NullableDateTimeCol, nullptr, nullptr)                                                  \
    X(deletedBy, "deleted_by", NullableTextCol, nullptr, nullptr)

// A column left out of an insert takes its default: a customer stored with only a `customer_id`
// has empty text for a name, a credit limit and balance of 0.0, is active, not synced and not
// deleted. The id has no default, so the writer must supply it. UNIQUE covers the whole table, not
// one vendor, and takes no notice of `is_deleted`: a row flagged as deleted still holds its id.
// `created_at` falls back to 0 rather than null, whereas `last_synced_at` and `deleted_at` can be
// null, so test those for null and not for 0.
QUARNO_DECLARE_TABLE(CustomersTable, CustomerRow, CustomersCompanion, QUARNO_COLUMNS_CUSTOMERS, (), ())

#define QUARNO_COLUMNS_SUPPLIERS(X)                                                                                    \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(supplierId, "supplier_id", TextCol, nullptr, "UNIQUE")                                                           \
    X(name, "name", TextCol, "''", nullptr)                                                                            \
    X(phone, "phone", NullableTextCol, nullptr, nullptr)                                                               \
    X(email, "email", NullableTextCol, nullptr, nullptr)                                                               \
    X(gstNumber, "gst_number", NullableTextCol, nullptr, nullptr)                                                      \
    X(address, "address", NullableTextCol, nullptr, nullptr)                                                           \
    X(city, "city", NullableTextCol, nullptr, nullptr)                                                                 \
    X(district, "district", NullableTextCol, nullptr, nullptr)                                                         \
    X(state, "state", NullableTextCol, nullptr, nullptr)                                                               \
    X(pincode, "pincode", NullableTextCol, nullptr, nullptr)                                                           \
    X(outstandingBalance, "outstanding_balance", RealCol, "0.0", nullptr)                                              \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(isActive, "is_active", BoolCol, "1", nullptr)                                                                    \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(createdBy, "created_by", TextCol, "''", nullptr)                                                                 \
    X(lastModifiedAt, "last_modified_at", DateTimeCol, "0", nullptr)                                                   \
    X(lastModifiedBy, "last_modified_by", TextCol, "''", nullptr)                                                      \
    X(lastSyncedAt, "last_synced_at", NullableDateTimeCol, nullptr, nullptr)                                           \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(isDeleted, "is_deleted", BoolCol, "0", nullptr)                                                                  \
    X(deletedAt, "deleted_at", NullableDateTimeCol, nullptr, nullptr)                                                  \
    X(deletedBy, "deleted_by", NullableTextCol, nullptr, nullptr)

QUARNO_DECLARE_TABLE(SuppliersTable, SupplierRow, SuppliersCompanion, QUARNO_COLUMNS_SUPPLIERS, (), ())
