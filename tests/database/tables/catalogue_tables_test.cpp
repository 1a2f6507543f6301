// The products and product batches tables: their stored shape, what an insert of the key alone
// stores, their unique business keys, and the batch's status life cycle.

#include <gtest/gtest.h>

#include "database/core/table_ops.h"
#include "database/tables/catalogue_tables.h"
#include "support/fixtures.h"
#include "support/table_shape.h"

using namespace table_shape::by_sql_name;

namespace {

// Exercises the product and batch tables on a live database. Each test stores a companion with
// just the fields it cares about, reads the row back by its typed row class and compares it with
// an expectation. The life-cycle tests share one path: insertBatch stores a batch, batch reads it,
// a rule function turns that row and a fixed time into a change, sql::update applies the change,
// and batch reads the result. The rule functions get no database handle, so their decision reaches
// the table only through that update.
class CatalogueTables : public KeyedDatabaseTest {
protected:
    // The base SetUp has to run first, because the statements after it already use the inherited
    // db. Both tables exist before a test body starts, so tests can insert straight away.
    void SetUp() override {
        KeyedDatabaseTest::SetUp();
        db->executeScript(ProductRow::schema().createStatement());
        db->executeScript(ProductBatchRow::schema().createStatement());
    }

    // Stores a batch of product P1 under vendor V1 and returns the row id that batch takes. fill
    // runs after the three fields are set, so it can add to them or override them, and what nobody
    // sets falls to the schema default. batch_id is unique, so calls within one test need
    // different batchId values.
    qint64 insertBatch(const QString& batchId, const std::function<void(ProductBatchesCompanion&)>& fill = {}) {
        ProductBatchesCompanion c;
        c.batchId = batchId;
        c.vendorId = QStringLiteral("V1");
        c.productId = QStringLiteral("P1");
        // An empty std::function throws when called, so the default argument has to be skipped
        // here.
        if (fill) fill(c);
        return sql::insert(*db, c);
    }
    // Selects by row id alone, so a soft-deleted batch is still found, which the cancellation and
    // return tests depend on. The result is dereferenced without a check: pass only an id that an
    // insert in the same test returned.
    ProductBatchRow batch(qint64 id) {
        return *sql::selectSingle<ProductBatchRow>(*db, QStringLiteral("WHERE \"id\" = ?"), {SqlValue(id)});
    }
};

// A fixed instant instead of the clock, so cases at exactly now or one millisecond before it give
// the same answer on every run.
const QDateTime kNow = at(1765800000000LL);
// One day in milliseconds, 86,400,000, the unit that addMSecs takes.
const qint64 kDay = 24LL * 3600 * 1000;

// Spells out both schemas column by column, so a column added to or changed in a row's schema has
// to be changed here as well.
TEST_F(CatalogueTables, FreshTablesHaveTheirColumnsAndOnlyTheBusinessKeyIndex) {
    // Defaults are written as SQL literals: a text default carries its own single quotes, as in
    // 'General' or '[]', while numbers stand bare.
    expectShape(*db, {ProductRow::schema(),
                      {rowId(),
                       key("product_id"),
                       text("name"),
                       text("generic_name"),
                       optText("short_name"),
                       text("sku"),
                       text("barcode"),
                       text("hsn_code"),
                       real("gst_rate"),
                       flag("hsn_applicable", "1"),
                       text("category", "'General'"),
                       text("sub_category", "'General'"),
                       text("product_type", "'General'"),
                       optInteger("vendor_category_id"),
                       optInteger("vendor_subcategory_id"),
                       optInteger("vendor_product_type_id"),
                       text("brand"),
                       text("custom_attributes_json", "'[]'"),
                       text("manufacturer"),
                       text("composition"),
                       text("formulation"),
                       text("strength"),
                       real("pack_size", "1.0"),
                       text("pack_size_unit", "'piece'"),
                       real("mrp"),
                       real("selling_price"),
                       real("cost_price"),
                       real("margin"),
                       text("schedule_type", "'OTC'"),
                       flag("is_prescription_required"),
                       text("storage_conditions"),
                       text("rack_location"),
                       text("unit"),
                       real("default_dosage_per_day", "1.0"),
                       integer("default_refill_days"),
                       text("vendor_id"),
                       integer("total_stock"),
                       integer("reorder_trigger_qty", "10"),
                       integer("reorder_qty"),
                       integer("discount_min_qty"),
                       real("discount_pct"),
                       integer("warranty_period_months"),
                       optText("warranty_conditions"),
                       optText("preferred_supplier_id"),
                       integer("return_period_days", "7"),
                       real("refund_percentage", "100.0"),
                       integer("return_to_supplier_before_expiry_days"),
                       text("search_terms"),
                       optText("image_url"),
                       optText("description"),
                       date("last_modified_at"),
                       text("last_modified_by"),
                       date("last_synced_at"),
                       flag("is_synced"),
                       flag("is_deleted"),
                       optDate("deleted_at"),
                       optText("deleted_by"),
                       flag("is_active", "1"),
                       date("created_at"),
                       text("created_by")},
                      {}});
    // expiry_date is nullable while received_date is not: NULL is how a batch without an expiry
    // date is stored, and the expiry, return and ordering tests below build on it. gst_rate is
    // nullable here too, unlike the product column of the same name, which falls back to 0.0.
    expectShape(*db, {ProductBatchRow::schema(),
                      {rowId(),
                       key("batch_id"),
                       text("product_id"),
                       text("batch_number"),
                       optDate("expiry_date"),
                       optDate("manufacturing_date"),
                       date("received_date"),
                       integer("quantity_received"),
                       integer("quantity_available"),
                       integer("quantity_reserved"),
                       integer("quantity_sold"),
                       real("cost_price"),
                       real("mrp"),
                       text("supplier_id"),
                       optText("supplier_state"),
                       optReal("gst_rate"),
                       real("cgst"),
                       real("sgst"),
                       real("igst"),
                       optText("purchase_order_id"),
                       optText("invoice_number"),
                       text("vendor_id"),
                       text("status", "'active'"),
                       date("created_at"),
                       text("created_by"),
                       date("last_modified_at"),
                       text("last_modified_by"),
                       flag("is_synced"),
                       flag("is_deleted"),
                       optDate("deleted_at"),
                       optText("deleted_by")},
                      {}});
    // An empty record is checked as if for an insert, and the business key alone comes back as
    // missing because the other columns have a default or accept NULL. The row id is not reported
    // either, as SQLite assigns it. Names here are field names, productId, not column names,
    // product_id.
    EXPECT_EQ(missingOnInsert<ProductsTable>(), QStringList{QStringLiteral("productId")});
    EXPECT_EQ(missingOnInsert<ProductBatchesTable>(), QStringList{QStringLiteral("batchId")});
}

// Starts from a default-constructed row and sets just the fields whose stored default differs from
// it. Because whole rows are compared, a changed default in any column fails the test, even one
// not named here.
TEST_F(CatalogueTables, KeyOnlyInsertsTakeTheSchemaDefaults) {
    ProductsCompanion product;
    product.productId = QStringLiteral("P1");
    product.vendorId = QStringLiteral("V1");
    ProductRow expectedProduct;
    // The id is assigned during the insert, so the expectation takes it from the return value.
    expectedProduct.id = sql::insert(*db, product);
    expectedProduct.productId = QStringLiteral("P1");
    expectedProduct.vendorId = QStringLiteral("V1");
    expectedProduct.hsnApplicable = true;
    expectedProduct.category = expectedProduct.subCategory = expectedProduct.productType = QStringLiteral("General");
    expectedProduct.customAttributesJson = QStringLiteral("[]");
    expectedProduct.packSize = 1.0;
    expectedProduct.packSizeUnit = QStringLiteral("piece");
    expectedProduct.scheduleType = QStringLiteral("OTC");
    expectedProduct.defaultDosagePerDay = 1.0;
    expectedProduct.reorderTriggerQty = 10;
    expectedProduct.returnPeriodDays = 7;
    expectedProduct.refundPercentage = 100.0;
    expectedProduct.isActive = true;
    // Required dates default to 0 and read back as the epoch, whereas a default-constructed
    // QDateTime is null, so they must be set by hand. Optional dates such as deletedAt stay empty.
    expectedProduct.lastModifiedAt = expectedProduct.lastSyncedAt = expectedProduct.createdAt = epoch();
    // The empty clause filters nothing, which works because this product is the only row in the
    // table.
    const auto storedProduct = sql::selectSingle<ProductRow>(*db, QString());
    ASSERT_TRUE(storedProduct);
    EXPECT_EQ(*storedProduct, expectedProduct) << storedProduct->toString().toStdString();

    ProductBatchRow expectedBatch;
    // insertBatch would also set the vendor and product ids, so the record is built in place by a
    // lambda called at once, with nothing but its key.
    expectedBatch.id = sql::insert(*db, [] {
        ProductBatchesCompanion c;
        c.batchId = QStringLiteral("B1");
        return c;
    }());
    expectedBatch.batchId = QStringLiteral("B1");
    expectedBatch.status = QStringLiteral("active");
    expectedBatch.receivedDate = expectedBatch.createdAt = expectedBatch.lastModifiedAt = epoch();
    EXPECT_EQ(batch(expectedBatch.id), expectedBatch) << batch(expectedBatch.id).toString().toStdString();
}

// The key is unique by itself, not per vendor: once V1 holds SAME, neither V1 nor V2 can store it
// again.
TEST_F(CatalogueTables, BusinessKeysAreUniqueAcrossVendors) {
    struct Case {
        const char* table;
        std::function<void(const QString& vendor)> insert;
    };
    // The lambdas capture the fixture by reference and run within this test, so both tables go
    // through the same steps and differ just in the record they build.
    const std::vector<Case> cases{
        {"products",
         [&](const QString& vendor) {
             ProductsCompanion c;
             c.productId = QStringLiteral("SAME");
             c.vendorId = vendor;
             sql::insert(*db, c);
         }},
        {"product_batches",
         [&](const QString& vendor) {
             ProductBatchesCompanion c;
             c.batchId = QStringLiteral("SAME");
             c.vendorId = vendor;
             sql::insert(*db, c);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        c.insert(QStringLiteral("V1"));
        EXPECT_THROW(c.insert(QStringLiteral("V1")), DatabaseException);
        // This is the telling insert: a key made of vendor and id together would refuse the repeat
        // under V1 but accept this one.
        EXPECT_THROW(c.insert(QStringLiteral("V2")), DatabaseException);
        // Counts the rows to show that the two refused inserts left nothing behind.
        EXPECT_EQ(rowCount(*db, QString::fromUtf8(c.table)), 1);
    }
}

// A batch expires when it is active, not soft-deleted and its date lies strictly before now.
// Remaining stock plays no part in the decision.
TEST_F(CatalogueTables, ExpiryCheckExpiresOnlyActiveLiveBatchesPastTheirDate) {
    struct Case {
        const char* what;
        // No value means the batch gets no expiry date at all, which differs from an offset of 0,
        // a batch expiring exactly now.
        std::optional<qint64> expiryOffset; // from now, in ms
        qint64 available;
        QString status;
        bool deleted;
        bool changes;
    };
    // The offsets pin the boundary: at -1 ms the batch expires, at 0 it does not. The second case
    // also has no stock left, so an empty batch must still change its status.
    const std::vector<Case> cases{
        {"past, with stock", -kDay, 5, batch_status::kActive, false, true},
        {"past, empty", -1, 0, batch_status::kActive, false, true},
        {"expiring this very moment", 0, 5, batch_status::kActive, false, false},
        {"not yet", kDay, 5, batch_status::kActive, false, false},
        {"no expiry date", std::nullopt, 5, batch_status::kActive, false, false},
        {"already expired", -kDay, 0, batch_status::kExpired, false, false},
        {"cancelled", -kDay, 0, batch_status::kCancelled, false, false},
        {"soft-deleted", -kDay, 5, batch_status::kActive, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The counter gives each case its own key, B1, B2 and so on, since rows of earlier cases
        // stay in the table and batch_id is unique.
        const qint64 id = insertBatch(QStringLiteral("B%1").arg(++n), [&](ProductBatchesCompanion& b) {
            // The field is nullable, so the date is wrapped in an optional; leaving it unset
            // stores NULL.
            if (c.expiryOffset) b.expiryDate = std::optional<QDateTime>(kNow.addMSecs(*c.expiryOffset));
            b.quantityReceived = qint64(5);
            b.quantityAvailable = c.available;
            b.status = c.status;
            b.isDeleted = c.deleted;
            // The schema default is already unsynced, so the batch starts as synced; otherwise the
            // reset to false could not be seen.
            b.isSynced = true;
        });
        const ProductBatchRow before = batch(id);
        // An empty result means the row must be left alone, so there is nothing to write.
        const auto change = batchExpiryChange(before, kNow);
        ASSERT_EQ(change.has_value(), c.changes);
        if (!change) continue;
        sql::update(*db, *change, QStringLiteral("\"id\" = ?"), {SqlValue(id)});
        // Starting from the stored row also proves that the update touches nothing else. In the
        // first case quantityAvailable goes from 5 to 0 while quantityReceived stays 5.
        ProductBatchRow expected = before;
        expected.status = batch_status::kExpired;
        expected.quantityAvailable = 0;
        expected.lastModifiedAt = kNow;
        expected.isSynced = false;
        EXPECT_EQ(batch(id), expected) << batch(id).toString().toStdString();
    }
}

// A purchase can be cancelled only while the whole received quantity is still available and none
// of it is reserved or sold.
TEST_F(CatalogueTables, PurchaseCancellationNeedsAnUntouchedBatch) {
    struct Case {
        const char* what;
        qint64 received, available, reserved, sold;
        bool allowed;
    };
    // The refusals cover separate conditions. With one reserved, available still equals received
    // at 10, so comparing those two is not enough; with stock written off, sold and reserved are
    // both 0 and only 8 against 10 gives it away.
    const std::vector<Case> cases{
        {"untouched", 10, 10, 0, 0, true},
        {"one sold", 10, 9, 0, 1, false},
        {"one reserved", 10, 10, 1, 0, false},
        {"stock written off", 10, 8, 0, 0, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = insertBatch(QStringLiteral("C%1").arg(++n), [&](ProductBatchesCompanion& b) {
            b.quantityReceived = c.received;
            b.quantityAvailable = c.available;
            b.quantityReserved = c.reserved;
            b.quantitySold = c.sold;
            b.isSynced = true;
        });
        const ProductBatchRow before = batch(id);
        // The user id ends up in deletedBy. lastModifiedBy is not part of the change, so the
        // expected row keeps its earlier value.
        const auto change = batchPurchaseCancellation(before, kNow, QStringLiteral("U7"));
        ASSERT_EQ(change.has_value(), c.allowed);
        if (!change) continue;
        sql::update(*db, *change, QStringLiteral("\"id\" = ?"), {SqlValue(id)});
        // Cancelling is a soft delete: the row stays readable with its received quantity intact,
        // but is marked deleted and holds no available stock.
        ProductBatchRow expected = before;
        expected.quantityAvailable = 0;
        expected.status = batch_status::kCancelled;
        expected.isDeleted = true;
        expected.deletedAt = kNow;
        expected.deletedBy = QStringLiteral("U7");
        expected.lastModifiedAt = kNow;
        expected.isSynced = false;
        EXPECT_EQ(batch(id), expected) << batch(id).toString().toStdString();
    }
}

// Returned units always go back into the batch, whatever its state. Status and deletion mark
// change only for a deleted batch with no expiry date or one still ahead.
TEST_F(CatalogueTables, SalesReturnRevivesADeletedBatchOnlyWhileItsDateHasNotPassed) {
    struct Case {
        const char* what;
        QString status;
        bool deleted;
        std::optional<qint64> expiryOffset;
        QString statusAfter;
        bool deletedAfter;
    };
    // A revived batch becomes active and loses its deletion mark together. When the date has
    // passed both stay as they were, and a live expired batch is not made active by a return.
    const std::vector<Case> cases{
        {"cancelled, no expiry", batch_status::kCancelled, true, std::nullopt, batch_status::kActive, false},
        {"cancelled, date ahead", batch_status::kCancelled, true, kDay, batch_status::kActive, false},
        {"cancelled, date passed", batch_status::kCancelled, true, -kDay, batch_status::kCancelled, true},
        {"expired and deleted, date passed", batch_status::kExpired, true, -kDay, batch_status::kExpired, true},
        {"live but expired", batch_status::kExpired, false, -kDay, batch_status::kExpired, false},
        {"live and active", batch_status::kActive, false, kDay, batch_status::kActive, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = insertBatch(QStringLiteral("R%1").arg(++n), [&](ProductBatchesCompanion& b) {
            if (c.expiryOffset) b.expiryDate = std::optional<QDateTime>(kNow.addMSecs(*c.expiryOffset));
            b.quantityReceived = qint64(10);
            b.quantityAvailable = qint64(2);
            b.quantitySold = qint64(8);
            b.status = c.status;
            b.isDeleted = c.deleted;
            b.isSynced = true;
        });
        // Unlike the expiry and cancellation rules, this one gives a change for each case, so it
        // is applied without a check.
        sql::update(*db, batchSalesReturn(batch(id), 3, kNow), QStringLiteral("\"id\" = ?"), {SqlValue(id)});
        const ProductBatchRow after = batch(id);
        // Three units move from sold to available: 2 + 3 = 5 and 8 - 3 = 5, which still adds up to
        // the 10 received.
        EXPECT_EQ(after.quantityAvailable, 5);
        EXPECT_EQ(after.quantitySold, 5);
        EXPECT_EQ(after.status, c.statusAfter);
        EXPECT_EQ(after.isDeleted, c.deletedAfter);
        EXPECT_FALSE(after.isSynced);
        EXPECT_EQ(after.lastModifiedAt, kNow);
    }
}

// SQLite sorts NULL first in ascending order, so a plain sort by expiry date would put the undated
// batch at the front. The batches are inserted in the reverse of the expected order, so insertion
// order cannot pass by chance.
TEST_F(CatalogueTables, FirstExpiryFirstOutPutsUndatedBatchesLast) {
    insertBatch(QStringLiteral("undated"));
    insertBatch(QStringLiteral("later"), [](auto& b) { b.expiryDate = std::optional<QDateTime>(kNow.addDays(60)); });
    insertBatch(QStringLiteral("sooner"), [](auto& b) { b.expiryDate = std::optional<QDateTime>(kNow.addDays(5)); });
    QStringList order;
    for (const auto& b : sql::select<ProductBatchRow>(*db, kBatchesFirstExpiryFirstOut)) order << b.batchId;
    EXPECT_EQ(order, (QStringList{QStringLiteral("sooner"), QStringLiteral("later"), QStringLiteral("undated")}));
}

} // namespace
