// The customer and supplier tables as stored: their schema, what a minimal insert holds and the
// business keys.

#include <gtest/gtest.h>

#include "database/tables/party_tables.h"
#include "support/fixtures.h"
#include "support/table_shape.h"

namespace {

using namespace table_shape;

// Takes `db` from its base and adds no state of its own, so the tests do not depend on the order
// they run in.
class PartyTablesTest : public KeyedDatabaseTest {};

// The twins differ in the key and in the customer's `credit_limit`, which moves every later
// supplier column one place up.
TEST_F(PartyTablesTest, SchemaOfEachTable) {
    // The customer list has 24 columns and the supplier list 23, so `outstanding_balance` is
    // thirteenth in the first and twelfth in the second. A column added to both tables has to be
    // entered in both lists. `is_active` is the one column with its default spelled out, as `1`.
    const std::vector<Table> shapes = {
        {CustomerRow::schema(),
         {
             rowId(),
             key("customer_id", "customerId"),
             text("name", "name"),
             optText("phone", "phone"),
             optText("email", "email"),
             optText("gst_number", "gstNumber"),
             optText("address", "address"),
             optText("city", "city"),
             optText("district", "district"),
             optText("state", "state"),
             optText("pincode", "pincode"),
             real("credit_limit", "creditLimit"),
             real("outstanding_balance", "outstandingBalance"),
             text("vendor_id", "vendorId"),
             flag("is_active", "isActive", "1"),
             date("created_at", "createdAt"),
             text("created_by", "createdBy"),
             date("last_modified_at", "lastModifiedAt"),
             text("last_modified_by", "lastModifiedBy"),
             optDate("last_synced_at", "lastSyncedAt"),
             flag("is_synced", "isSynced"),
             flag("is_deleted", "isDeleted"),
             optDate("deleted_at", "deletedAt"),
             optText("deleted_by", "deletedBy"),
         },
         {}},
        {SupplierRow::schema(),
         {
             rowId(),
             key("supplier_id", "supplierId"),
             text("name", "name"),
             optText("phone", "phone"),
             optText("email", "email"),
             optText("gst_number", "gstNumber"),
             optText("address", "address"),
             optText("city", "city"),
             optText("district", "district"),
             optText("state", "state"),
             optText("pincode", "pincode"),
             real("outstanding_balance", "outstandingBalance"),
             text("vendor_id", "vendorId"),
             flag("is_active", "isActive", "1"),
             date("created_at", "createdAt"),
             text("created_by", "createdBy"),
             date("last_modified_at", "lastModifiedAt"),
             text("last_modified_by", "lastModifiedBy"),
             optDate("last_synced_at", "lastSyncedAt"),
             flag("is_synced", "isSynced"),
             flag("is_deleted", "isDeleted"),
             optDate("deleted_at", "deletedAt"),
             optText("deleted_by", "deletedBy"),
         },
         {}},
    };
    for (const Table& shape : shapes) expectShape(*db, shape);
}

// Gives each table nothing but its key and compares the stored row with one built by hand. Names,
// balances and optional fields are not set in `want`, so they are expected at the initial values
// of the row type.
TEST_F(PartyTablesTest, KeyOnlyInsertIsAnActiveEmptyParty) {
    {
        CustomersCompanion c;
        c.customerId = QStringLiteral("CUST001");
        CustomerRow want;
        want.customerId = QStringLiteral("CUST001");
        // Comes from the column default `1`; the other two flags, `isSynced` and `isDeleted`, stay
        // false.
        want.isActive = true;
        // Required dates fall back to the epoch, while `lastSyncedAt` and `deletedAt` stay null.
        want.createdAt = want.lastModifiedAt = epoch();
        expectInsertReadsBack(*db, c, want);
    }
    {
        SuppliersCompanion c;
        c.supplierId = QStringLiteral("SUP001");
        SupplierRow want;
        want.supplierId = QStringLiteral("SUP001");
        // Has to be set here as well, because the supplier table declares the same default on its
        // own.
        want.isActive = true;
        want.createdAt = want.lastModifiedAt = epoch();
        expectInsertReadsBack(*db, c, want);
    }
}

// Runs the shared key check once per table. Uniqueness is over the whole table and not per vendor,
// so two vendors cannot both use `CUST001`.
TEST_F(PartyTablesTest, BusinessKeysAreRequiredAndUniqueAcrossVendors) {
    // The check makes its rows through this factory, which must store the key in the very field
    // named by the string, or the check would be looking at another column.
    expectBusinessKey<CustomersCompanion>(*db, QStringLiteral("customerId"),
                                          [](const QString& vendor, const QString& key) {
                                              CustomersCompanion c;
                                              c.vendorId = vendor;
                                              c.customerId = key;
                                              return c;
                                          });
    // Same check for suppliers; the type argument, the field name and the assignment in the
    // factory have to change together.
    expectBusinessKey<SuppliersCompanion>(*db, QStringLiteral("supplierId"),
                                          [](const QString& vendor, const QString& key) {
                                              SuppliersCompanion c;
                                              c.vendorId = vendor;
                                              c.supplierId = key;
                                              return c;
                                          });
}

} // namespace
