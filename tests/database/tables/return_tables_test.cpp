// The sales and purchase return tables as stored: their schema, what a minimal insert holds, the
// header keys, and lines that repeat a product and batch.

#include <gtest/gtest.h>

#include "database/tables/return_tables.h"
#include "support/fixtures.h"
#include "support/table_shape.h"

namespace {

using namespace table_shape;

// The fixture adds no set-up of its own, so a test that inserts directly has to run the create
// statement of each table it uses first.
class ReturnTablesTest : public KeyedDatabaseTest {};

TEST_F(ReturnTablesTest, SchemaOfEachTable) {
    // Each column is listed in declared order with its SQL name first and its field name second.
    // The opt helpers mark columns that may hold NULL, and the quotes inside "'completed'" belong
    // to the SQL literal. The return id is a key in the two header tables but plain text in the
    // two line tables, since several lines share one header's id. The original invoice number is
    // required text on a sales return and optional on a purchase return.
    const std::vector<Table> shapes = {
        {SalesReturnRow::schema(),
         {
             rowId(),
             key("return_id", "returnId"),
             text("original_invoice_id", "originalInvoiceId"),
             text("original_invoice_no", "originalInvoiceNo"),
             text("vendor_id", "vendorId"),
             text("return_no", "returnNo"),
             text("user_id", "userId"),
             date("return_date", "returnDate"),
             text("customer_id", "customerId"),
             text("customer_name", "customerName"),
             real("subtotal", "subtotal"),
             real("cgst", "cgst"),
             real("sgst", "sgst"),
             real("igst", "igst"),
             real("total_amount", "totalAmount"),
             optText("reason", "reason"),
             text("status", "status", "'completed'"),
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
        {SalesReturnLineItemRow::schema(),
         {
             rowId(),
             text("return_id", "returnId"),
             text("vendor_id", "vendorId"),
             text("product_id", "productId"),
             text("product_name", "productName"),
             text("batch_id", "batchId"),
             text("batch_number", "batchNumber"),
             real("quantity", "quantity"),
             text("unit", "unit"),
             real("rate", "rate"),
             real("amount", "amount"),
             real("gst_rate", "gstRate"),
             real("cgst", "cgst"),
             real("sgst", "sgst"),
             real("igst", "igst"),
             date("created_at", "createdAt"),
             text("created_by", "createdBy"),
             date("last_modified_at", "lastModifiedAt"),
             text("last_modified_by", "lastModifiedBy"),
             flag("is_synced", "isSynced"),
         },
         {}},
        {PurchaseReturnRow::schema(),
         {
             rowId(),
             key("return_id", "returnId"),
             text("supplier_id", "supplierId"),
             text("supplier_name", "supplierName"),
             text("vendor_id", "vendorId"),
             text("return_no", "returnNo"),
             text("user_id", "userId"),
             date("return_date", "returnDate"),
             optText("original_invoice_no", "originalInvoiceNo"),
             real("subtotal", "subtotal"),
             real("cgst", "cgst"),
             real("sgst", "sgst"),
             real("igst", "igst"),
             real("total_amount", "totalAmount"),
             optText("reason", "reason"),
             text("status", "status", "'completed'"),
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
        {PurchaseReturnLineItemRow::schema(),
         {
             rowId(),
             text("return_id", "returnId"),
             text("vendor_id", "vendorId"),
             text("product_id", "productId"),
             text("product_name", "productName"),
             text("batch_id", "batchId"),
             text("batch_number", "batchNumber"),
             real("quantity", "quantity"),
             text("unit", "unit"),
             real("cost_rate", "costRate"),
             real("amount", "amount"),
             real("gst_rate", "gstRate"),
             real("cgst", "cgst"),
             real("sgst", "sgst"),
             real("igst", "igst"),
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

// The two header tables need a return id before they accept a row; the two line tables accept an
// entirely blank companion. Each expected row starts from the row type's own initial values, and
// only the fields that must differ from those are assigned, so a wrong column default shows up as
// a mismatch after reading back.
TEST_F(ReturnTablesTest, MinimalInsertTakesEveryDefault) {
    {
        SalesReturnsCompanion c;
        c.returnId = QStringLiteral("R-1");
        SalesReturnRow want;
        want.returnId = QStringLiteral("R-1");
        // The companion never sets a status, so this text can only come from the column's default.
        want.status = QStringLiteral("completed");
        // The chained assignment gives all three required dates the same value: a date left out of
        // the insert reads back as the epoch. deletedAt is left alone because its column is
        // optional and has no value to expect.
        want.returnDate = want.createdAt = want.lastModifiedAt = epoch();
        expectInsertReadsBack(*db, c, want);
    }
    {
        // No key is assigned here, unlike for the headers: return_id on a line is ordinary text
        // with a default, so even the link to the return may be left out.
        SalesReturnLineItemRow want;
        want.createdAt = want.lastModifiedAt = epoch();
        expectInsertReadsBack(*db, SalesReturnLineItemsCompanion(), want);
    }
    {
        PurchaseReturnsCompanion c;
        c.returnId = QStringLiteral("PR-1");
        PurchaseReturnRow want;
        want.returnId = QStringLiteral("PR-1");
        want.status = QStringLiteral("completed");
        want.returnDate = want.createdAt = want.lastModifiedAt = epoch();
        expectInsertReadsBack(*db, c, want);
    }
    {
        PurchaseReturnLineItemRow want;
        want.createdAt = want.lastModifiedAt = epoch();
        expectInsertReadsBack(*db, PurchaseReturnLineItemsCompanion(), want);
    }
}

TEST_F(ReturnTablesTest, HeaderKeysAreRequiredAndUniqueAcrossVendors) {
    // The lambda builds a companion from a vendor and a key, which lets the shared check vary one
    // while holding the other. That is how the same return id can be tried under two vendors. The
    // field name is passed as text because it is the declared field, not the SQL column return_id,
    // that identifies the key.
    expectBusinessKey<SalesReturnsCompanion>(*db, QStringLiteral("returnId"),
                                             [](const QString& vendor, const QString& key) {
                                                 SalesReturnsCompanion c;
                                                 c.vendorId = vendor;
                                                 c.returnId = key;
                                                 return c;
                                             });
    // The purchase header goes through the same check with its own companion type; the lambda has
    // to return exactly the type named in the template argument, so the two factories cannot be
    // shared as written.
    expectBusinessKey<PurchaseReturnsCompanion>(*db, QStringLiteral("returnId"),
                                                [](const QString& vendor, const QString& key) {
                                                    PurchaseReturnsCompanion c;
                                                    c.vendorId = vendor;
                                                    c.returnId = key;
                                                    return c;
                                                });
}

// A purchase return's invoice number and reason tell an empty text from a missing one.
TEST_F(ReturnTablesTest, PurchaseReturnKeepsEmptyAndMissingTextsApart) {
    db->executeScript(PurchaseReturnRow::schema().createStatement());
    PurchaseReturnsCompanion empty;
    empty.returnId = QStringLiteral("PR-1");
    // QString("") is empty but not null, and the explicit optional around it marks the value as
    // present. Writing an empty optional here instead would store a missing value and remove the
    // difference under test.
    empty.originalInvoiceNo = std::optional<QString>(QString(""));
    empty.reason = std::optional<QString>(QString(""));
    sql::insert(*db, empty);
    PurchaseReturnsCompanion missing;
    missing.returnId = QStringLiteral("PR-2");
    // The second record reaches a missing value in two ways: the invoice number is assigned an
    // optional that holds nothing, while the reason is never assigned at all. Both have to read
    // back as absent.
    missing.originalInvoiceNo = std::optional<QString>();
    sql::insert(*db, missing);

    // Ids grow in insertion order, so sorting by them puts PR-1 with the empty texts at index 0
    // and PR-2 with the missing ones at index 1.
    const auto rows = sql::select<PurchaseReturnRow>(*db, QStringLiteral("ORDER BY \"id\""));
    // This has to be an ASSERT, since the checks below index both rows and would read past the end
    // of a shorter result.
    ASSERT_EQ(rows.size(), 2u);
    // An optional that holds an empty text never equals one that holds nothing, so this fails if
    // the empty text came back as missing.
    EXPECT_EQ(rows[0].originalInvoiceNo, std::optional<QString>(QString("")));
    EXPECT_EQ(rows[0].reason, std::optional<QString>(QString("")));
    EXPECT_FALSE(rows[1].originalInvoiceNo.has_value());
    EXPECT_FALSE(rows[1].reason.has_value());
}

// Replacing a return's lines deletes and re-inserts them, so the table must take two lines of the
// same vendor, return, product and batch.
TEST_F(ReturnTablesTest, LinesOfTheSameProductAndBatchAreAllStored) {
    // Only the line tables are created and no header is inserted, so the lines are stored without
    // the return they name.
    db->executeScript(SalesReturnLineItemRow::schema().createStatement());
    db->executeScript(PurchaseReturnLineItemRow::schema().createStatement());
    // The loop counter goes into none of the values, so both passes insert identical companions
    // and the stored rows differ only by their generated id. A unique index over vendor, return,
    // product and batch would make the second pass throw.
    for (int i = 0; i < 2; ++i) {
        SalesReturnLineItemsCompanion sale;
        sale.vendorId = QStringLiteral("V1");
        sale.returnId = QStringLiteral("R-1");
        sale.productId = QStringLiteral("P-1");
        sale.batchId = QStringLiteral("B-1");
        sale.quantity = 1.0;
        sql::insert(*db, sale);

        PurchaseReturnLineItemsCompanion purchase;
        purchase.vendorId = QStringLiteral("V1");
        purchase.returnId = QStringLiteral("PR-1");
        purchase.productId = QStringLiteral("P-1");
        purchase.batchId = QStringLiteral("B-1");
        purchase.quantity = 1.0;
        sql::insert(*db, purchase);
    }
    // A count of 1 would mean that the second insert had replaced or merged with the first instead
    // of adding a line.
    EXPECT_EQ(rowCount(*db, QStringLiteral("sales_return_line_items")), 2);
    EXPECT_EQ(rowCount(*db, QStringLiteral("purchase_return_line_items")), 2);
}

} // namespace
