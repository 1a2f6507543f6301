/*
 * Declares two sample tables, with their row and partial-write records, for the tests of table
 * declarations. Each column list is a macro with one entry per column: field name, SQL name,
 * column kind, default as SQL text and extra constraint, nullptr standing for none. The same list
 * goes to the declaring macro here and to the defining one in the source file, so both agree on
 * the columns and their order. The tests compare whole CREATE, text and JSON forms, so a change to
 * a list changes what they must expect.
 */
#pragma once

#include "database/core/table.h"

// Stored by position: draft is 0, active 1, retired 2, and a stored 3 or -1 fails to read. Moving
// a value would change the meaning of rows already written.
enum class GadgetStatus { draft, active, retired };
template <>
struct StoredEnum<GadgetStatus> {
    static constexpr const char* typeName = "GadgetStatus";
    // In the order of the enumeration, since the position links the two: 2 gives "retired".
    static constexpr std::array<const char*, 3> names{"draft", "active", "retired"};
};

// A small table with one column of every kind.
#define TEST_COLUMNS_GADGETS(X)                                                                                        \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(gadgetId, "gadget_id", TextCol, nullptr, "UNIQUE")                                                               \
    X(vendorId, "vendor_id", TextCol, "''", nullptr)                                                                   \
    X(name, "name", NullableTextCol, nullptr, nullptr)                                                                 \
    X(quantity, "quantity", IntCol, "0", nullptr)                                                                      \
    X(price, "price", RealCol, "0.0", nullptr)                                                                         \
    X(weight, "weight", NullableRealCol, nullptr, nullptr)                                                             \
    X(isSynced, "is_synced", BoolCol, "0", nullptr)                                                                    \
    X(createdAt, "created_at", DateTimeCol, "0", nullptr)                                                              \
    X(deletedAt, "deleted_at", NullableDateTimeCol, nullptr, nullptr)                                                  \
    X(status, "status", EnumCol<GadgetStatus>, "0", nullptr)                                                           \
    X(passwordHash, "password_hash", NullableTextCol, nullptr, nullptr)

// An insert must give gadgetId: it is NOT NULL without a default, while the others have a default,
// may be null or, like id, are numbered by the database.
QUARNO_DECLARE_TABLE(GadgetsTable, GadgetRow, GadgetsCompanion, TEST_COLUMNS_GADGETS, (), ())

// A table with a table-level unique key and no required column.
#define TEST_COLUMNS_GADGET_PARTS(X)                                                                                   \
    X(id, "id", RowIdCol, nullptr, nullptr)                                                                            \
    X(gadgetId, "gadget_id", TextCol, "''", nullptr)                                                                   \
    X(partNo, "part_no", IntCol, "0", nullptr)                                                                         \
    X(label, "label", TextCol, "'it''s'", nullptr)                                                                     \
    X(scannedAt, "scanned_at", SecondsDateCol, "0", nullptr)

QUARNO_DECLARE_TABLE(GadgetPartsTable, GadgetPartRow, GadgetPartsCompanion, TEST_COLUMNS_GADGET_PARTS, (), ())
