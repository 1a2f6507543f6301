// The procurement challan tables as stored: their schema, what a minimal insert holds, the header
// key, and items that repeat a product.

#include <gtest/gtest.h>

#include "database/tables/challan_tables.h"
#include "support/fixtures.h"
#include "support/table_shape.h"

namespace {

using namespace table_shape;

// Checks the challan header and item tables by handing their schemas, records and expected rows to
// shared table checks. The class creates no table of its own: the last test runs the create
// statement itself, while the others pass db to the checks. The two tables differ in one rule that
// runs through the tests: a header has a unique business key, an item has none.
class ChallanTablesTest : public KeyedDatabaseTest {};

// Lists each column with its SQL name and its field name, so a rename on either side has to be
// repeated here.
TEST_F(ChallanTablesTest, SchemaOfEachTable) {
    // challan_id is a key in the header but plain text in the items, so many items can carry the
    // same challan. Items also lack the soft-delete columns that headers have.
    const std::vector<Table> shapes = {
        {ProcurementChallanRow::schema(),
         {
             rowId(),
             key("challan_id", "challanId"),
             text("challan_no", "challanNo"),
             text("supplier_id", "supplierId"),
             text("supplier_name", "supplierName"),
             text("vendor_id", "vendorId"),
             date("generated_at", "generatedAt"),
             real("total_estimated_value", "totalEstimatedValue"),
             text("status", "status", "'draft'"),
             optText("notes", "notes"),
             date("created_at", "createdAt"),
             text("created_by", "createdBy"),
             date("last_modified_at", "lastModifiedAt"),
             text("last_modified_by", "lastModifiedBy"),
             flag("is_synced", "isSynced"),
             flag("is_deleted", "isDeleted"),
             optDate("deleted_at", "deletedAt"),
             optText("deleted_by", "deletedBy"),
         },
         {}},
        {ChallanItemRow::schema(),
         {
             rowId(),
             text("challan_id", "challanId"),
             text("vendor_id", "vendorId"),
             text("product_id", "productId"),
             text("product_name", "productName"),
             text("generic_name", "genericName"),
             integer("suggested_quantity", "suggestedQuantity"),
             integer("order_quantity", "orderQuantity"),
             text("unit", "unit"),
             real("last_cost_price", "lastCostPrice"),
             date("created_at", "createdAt"),
             text("created_by", "createdBy"),
             date("last_modified_at", "lastModifiedAt"),
             text("last_modified_by", "lastModifiedBy"),
             flag("is_synced", "isSynced"),
         },
         {}},
    };
    for (const Table& shape : shapes) expectShape(*db, shape);
}

TEST_F(ChallanTablesTest, MinimalInsertTakesEveryDefault) {
    {
        // The key is the one field a header must name; the status then starts as draft and the
        // required dates as the epoch.
        ProcurementChallansCompanion c;
        c.challanId = QStringLiteral("CHL-1");
        ProcurementChallanRow want;
        want.challanId = QStringLiteral("CHL-1");
        want.status = QStringLiteral("draft");
        want.generatedAt = want.createdAt = want.lastModifiedAt = epoch();
        expectInsertReadsBack(*db, c, want);
    }
    {
        // An item has no required field, so even a wholly empty record is stored.
        ChallanItemRow want;
        want.createdAt = want.lastModifiedAt = epoch();
        expectInsertReadsBack(*db, ChallanItemsCompanion(), want);
    }
}

// The builder must pass on both arguments, since the check is about the same key under different
// vendors. The field is given by its field name, challanId.
TEST_F(ChallanTablesTest, HeaderKeyIsRequiredAndUniqueAcrossVendors) {
    expectBusinessKey<ProcurementChallansCompanion>(*db, QStringLiteral("challanId"),
                                                    [](const QString& vendor, const QString& key) {
                                                        ProcurementChallansCompanion c;
                                                        c.vendorId = vendor;
                                                        c.challanId = key;
                                                        return c;
                                                    });
}

TEST_F(ChallanTablesTest, ItemsOfTheSameProductAreAllStored) {
    // Nothing has created the item table at this point, so the inserts depend on this statement.
    db->executeScript(ChallanItemRow::schema().createStatement());
    for (int i = 0; i < 2; ++i) {
        ChallanItemsCompanion item;
        item.vendorId = QStringLiteral("V1");
        item.challanId = QStringLiteral("CHL-1");
        item.productId = QStringLiteral("P-1");
        item.orderQuantity = qint64(4);
        sql::insert(*db, item);
    }
    // The repeated lines stay two rows of 4 each; they are neither refused nor merged into one.
    EXPECT_EQ(rowCount(*db, QStringLiteral("challan_items")), 2);
}

} // namespace
