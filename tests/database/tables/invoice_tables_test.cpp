// The invoice tables as stored: their schema, what a minimal insert holds, the stored
// enumerations and the keys.

#include <gtest/gtest.h>

#include "database/tables/invoice_tables.h"
#include "support/fixtures.h"
#include "support/table_shape.h"

namespace {

using namespace table_shape;

// Adds nothing to its base, which supplies the `db` that the tests dereference. GoogleTest builds
// a new fixture object for every test, so a test must not count on rows left behind by another
// one.
class InvoiceTablesTest : public KeyedDatabaseTest {};

// Compares the declared schema of the four tables with lists written out by hand. The lists stand
// apart from the declarations, so a column that is renamed, moved or given another default has to
// be changed here too.
TEST_F(InvoiceTablesTest, SchemaOfEachTable) {
    // Each entry pairs a row type's schema with its columns, stored name first and field name
    // second, as in `invoice_no` and `invoiceNo`. A third argument is the default as SQL text, so
    // a string carries its own quotes: `'pending'` inside the C++ literal, but a bare `1.0` for a
    // number. The `opt` forms are the columns that may be null. Apart from the row id and the key,
    // the others have a default even where none is written, which is what lets the key-only insert
    // below succeed.
    const std::vector<Table> shapes = {
        {InvoiceRow::schema(),
         {
             rowId(),
             key("invoice_id", "invoiceId"),
             text("vendor_id", "vendorId"),
             text("invoice_no", "invoiceNo"),
             text("user_id", "userId"),
             date("invoice_date", "invoiceDate"),
             integer("invoice_type", "invoiceType"),
             integer("status", "status"),
             integer("payment_status", "paymentStatus"),
             text("customer_id", "customerId"),
             text("customer_name", "customerName"),
             optText("customer_phone", "customerPhone"),
             optText("customer_email", "customerEmail"),
             optText("customer_gst", "customerGst"),
             optText("delivery_address", "deliveryAddress"),
             optText("delivery_city", "deliveryCity"),
             optText("delivery_state", "deliveryState"),
             optText("delivery_pincode", "deliveryPincode"),
             optReal("delivery_latitude", "deliveryLatitude"),
             optReal("delivery_longitude", "deliveryLongitude"),
             real("subtotal", "subtotal"),
             real("cgst", "cgst"),
             real("sgst", "sgst"),
             real("igst", "igst"),
             real("discount", "discount"),
             real("delivery_charges", "deliveryCharges"),
             real("round_off", "roundOff"),
             real("total_amount", "totalAmount"),
             text("payment_mode", "paymentMode"),
             real("paid_amount", "paidAmount"),
             real("balance_amount", "balanceAmount"),
             optText("bank_account_id", "bankAccountId"),
             optText("bank_account_name", "bankAccountName"),
             optText("delivery_person_id", "deliveryPersonId"),
             optText("delivery_person_name", "deliveryPersonName"),
             optDate("estimated_delivery_time", "estimatedDeliveryTime"),
             optDate("actual_delivery_time", "actualDeliveryTime"),
             optText("picker_user_id", "pickerUserId"),
             optText("picker_user_name", "pickerUserName"),
             optText("customer_notes", "customerNotes"),
             optText("internal_notes", "internalNotes"),
             optText("delivery_notes", "deliveryNotes"),
             optText("rejection_reason", "rejectionReason"),
             date("created_at", "createdAt"),
             optDate("confirmed_at", "confirmedAt"),
             optDate("picking_started_at", "pickingStartedAt"),
             optDate("picked_at", "pickedAt"),
             optDate("dispatched_at", "dispatchedAt"),
             optDate("delivered_at", "deliveredAt"),
             optDate("completed_at", "completedAt"),
             optDate("cancelled_at", "cancelledAt"),
             date("last_modified_at", "lastModifiedAt"),
             text("last_modified_by", "lastModifiedBy"),
             optDate("last_synced_at", "lastSyncedAt"),
             flag("is_synced", "isSynced"),
             flag("is_deleted", "isDeleted"),
             optDate("deleted_at", "deletedAt"),
             optText("deleted_by", "deletedBy"),
             integer("sync_version", "syncVersion", "1"),
             text("created_by", "createdBy"),
         },
         {}},
        {InvoiceLineItemRow::schema(),
         {
             rowId(),
             key("line_item_id", "lineItemId"),
             text("invoice_id", "invoiceId"),
             text("vendor_id", "vendorId"),
             text("product_id", "productId"),
             text("product_name", "productName"),
             text("generic_name", "genericName"),
             text("hsn_code", "hsnCode"),
             optText("batch_id", "batchId"),
             optText("batch_number", "batchNumber"),
             optDate("expiry_date", "expiryDate"),
             real("ordered_quantity", "orderedQuantity"),
             real("picked_quantity", "pickedQuantity"),
             real("delivered_quantity", "deliveredQuantity"),
             real("accepted_quantity", "acceptedQuantity"),
             real("rejected_quantity", "rejectedQuantity"),
             real("returned_quantity", "returnedQuantity"),
             text("unit", "unit"),
             real("mrp", "mrp"),
             real("rate", "rate"),
             real("unit_discount", "unitDiscount"),
             real("bulk_discount", "bulkDiscount"),
             real("discount", "discount"),
             real("amount", "amount"),
             real("gst_rate", "gstRate"),
             real("cgst", "cgst"),
             real("sgst", "sgst"),
             real("igst", "igst"),
             text("item_status", "itemStatus", "'pending'"),
             optText("rejection_reason", "rejectionReason"),
             optText("return_reason", "returnReason"),
             real("pack_size", "packSize", "1.0"),
             text("pack_size_unit", "packSizeUnit", "'piece'"),
             real("dosage_per_day", "dosagePerDay", "1.0"),
             integer("duration_days", "durationDays"),
             flag("refill_alert_dismissed", "refillAlertDismissed"),
             optDate("refill_alert_follow_up_at", "refillAlertFollowUpAt"),
             optText("refill_alert_notes", "refillAlertNotes"),
             integer("return_period_days", "returnPeriodDays"),
             real("refund_percentage", "refundPercentage"),
             integer("warranty_period_months", "warrantyPeriodMonths"),
             optText("warranty_conditions", "warrantyConditions"),
             optText("picked_by", "pickedBy"),
             optDate("picked_at", "pickedAt"),
             date("created_at", "createdAt"),
             date("last_modified_at", "lastModifiedAt"),
             flag("is_synced", "isSynced"),
         },
         {}},
        {PaymentRow::schema(),
         {
             rowId(),
             key("payment_id", "paymentId"),
             text("invoice_id", "invoiceId"),
             text("vendor_id", "vendorId"),
             real("amount", "amount"),
             text("payment_mode", "paymentMode", "'cash'"),
             optText("transaction_id", "transactionId"),
             optText("upi_id", "upiId"),
             optText("card_last4", "cardLast4"),
             text("received_by", "receivedBy"),
             date("received_at", "receivedAt"),
             optText("notes", "notes"),
             flag("is_synced", "isSynced"),
             date("created_at", "createdAt"),
             text("created_by", "createdBy"),
             date("last_modified_at", "lastModifiedAt"),
             text("last_modified_by", "lastModifiedBy"),
             flag("is_deleted", "isDeleted"),
             optDate("deleted_at", "deletedAt"),
             optText("deleted_by", "deletedBy"),
         },
         {}},
        {InvoiceStatusHistoryRow::schema(),
         {
             rowId(),
             text("invoice_id", "invoiceId"),
             text("vendor_id", "vendorId"),
             integer("from_status", "fromStatus"),
             integer("to_status", "toStatus"),
             text("changed_by", "changedBy"),
             text("changed_by_name", "changedByName"),
             date("changed_at", "changedAt"),
             optText("notes", "notes"),
             optText("reason", "reason"),
             flag("is_synced", "isSynced"),
             date("created_at", "createdAt"),
             text("created_by", "createdBy"),
             date("last_modified_at", "lastModifiedAt"),
             flag("is_deleted", "isDeleted"),
         },
         {}},
    };
    // A fatal GoogleTest assertion leaves only the function it stands in, so one inside
    // `expectShape` would not keep the later tables from being checked.
    for (const Table& shape : shapes) expectShape(*db, shape);
}

// Each block fills a companion with the business key alone and describes the row that should come
// back. Fields not set in `want` keep the initial value of the row type, so the test also ties
// those C++ initial values to the SQL defaults: an unset amount has to match what the database
// puts in by itself.
TEST_F(InvoiceTablesTest, KeyOnlyInsertTakesEveryDefault) {
    {
        InvoicesCompanion c;
        c.invoiceId = QStringLiteral("INV-1");
        InvoiceRow want;
        want.invoiceId = QStringLiteral("INV-1");
        // The required dates come back as the epoch rather than as null. The optional ones, such
        // as `confirmedAt`, are left out of `want` because they stay empty.
        want.invoiceDate = want.createdAt = want.lastModifiedAt = epoch();
        // These three are the values at index 0 of their enumerations, which is what a column left
        // to its default holds.
        want.invoiceType = InvoiceType::retail;
        want.status = InvoiceStatus::draft;
        want.paymentStatus = PaymentStatus::unpaid;
        // `sync_version` is the one column of this table whose default is spelled out in the
        // schema list, as `1`.
        want.syncVersion = 1;
        expectInsertReadsBack(*db, c, want);
    }
    {
        InvoiceLineItemsCompanion c;
        c.lineItemId = QStringLiteral("L-1");
        InvoiceLineItemRow want;
        want.lineItemId = QStringLiteral("L-1");
        // This and the next three assignments mirror the four defaults spelled out for the line
        // item table: `'pending'`, `1.0`, `'piece'` and `1.0`. The SQL quotes are gone here, since
        // they belong to the literal and not to the stored text.
        want.itemStatus = QStringLiteral("pending");
        want.packSize = 1.0;
        want.packSizeUnit = QStringLiteral("piece");
        want.dosagePerDay = 1.0;
        want.createdAt = want.lastModifiedAt = epoch();
        expectInsertReadsBack(*db, c, want);
    }
    {
        PaymentsCompanion c;
        c.paymentId = QStringLiteral("PAY-1");
        PaymentRow want;
        want.paymentId = QStringLiteral("PAY-1");
        want.paymentMode = QStringLiteral("cash");
        // A payment has a third required date, `receivedAt`, which falls back to the epoch like
        // the two bookkeeping dates.
        want.receivedAt = want.createdAt = want.lastModifiedAt = epoch();
        expectInsertReadsBack(*db, c, want);
    }
    {
        // No column is required: a change stored with nothing given is a draft-to-draft change.
        InvoiceStatusHistoryRow want;
        want.fromStatus = want.toStatus = InvoiceStatus::draft;
        want.changedAt = want.createdAt = want.lastModifiedAt = epoch();
        // The companion is passed with nothing set because this table has no business key; the row
        // id is all that tells two changes apart.
        expectInsertReadsBack(*db, InvoiceStatusHistoriesCompanion(), want);
    }
}

// Writes through the typed companion, looks at the raw integers, then reads back through the typed
// row. A round trip alone would still pass if an enumeration were reordered, because writing and
// reading would shift together; the literal numbers in the middle catch that, and with it the
// change of meaning for rows already stored.
TEST_F(InvoiceTablesTest, EnumerationsAreStoredByIndex) {
    // The test issues its own queries, so both tables have to exist before the first insert.
    db->executeScript(InvoiceRow::schema().createStatement());
    db->executeScript(InvoiceStatusHistoryRow::schema().createStatement());

    InvoicesCompanion invoice;
    invoice.invoiceId = QStringLiteral("INV-1");
    // The three values have different indexes, 2, 9 and 4, so a mix-up between the columns shows
    // as a wrong number.
    invoice.invoiceType = InvoiceType::pickup;
    invoice.status = InvoiceStatus::completed;
    invoice.paymentStatus = PaymentStatus::partiallyRefunded;
    sql::insert(*db, invoice);
    const auto stored = db->query(QStringLiteral("SELECT invoice_type, status, payment_status FROM invoices"));
    // Fatal on purpose of the indexing below: `stored[0]` on an empty result would be undefined
    // behaviour.
    ASSERT_EQ(stored.size(), 1u);
    // The positions follow the SELECT list: 0 is `invoice_type`, 1 is `status` and 2 is
    // `payment_status`.
    EXPECT_EQ(stored[0].at(0).integer(), 2);
    EXPECT_EQ(stored[0].at(1).integer(), 9);
    EXPECT_EQ(stored[0].at(2).integer(), 4);
    // The typed read turns the same integers back into enumerators, for instance 9 into
    // `completed`.
    const InvoiceRow row = sql::select<InvoiceRow>(*db).at(0);
    EXPECT_EQ(row.invoiceType, InvoiceType::pickup);
    EXPECT_EQ(row.status, InvoiceStatus::completed);
    EXPECT_EQ(row.paymentStatus, PaymentStatus::partiallyRefunded);

    InvoiceStatusHistoriesCompanion change;
    // `confirmed` is index 1 and `cancelled` is index 10; as they differ, a swap of the from and
    // to columns cannot go unnoticed.
    change.fromStatus = InvoiceStatus::confirmed;
    change.toStatus = InvoiceStatus::cancelled;
    sql::insert(*db, change);
    const auto statuses = db->query(QStringLiteral("SELECT from_status, to_status FROM invoice_status_histories"));
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_EQ(statuses[0].at(0).integer(), 1);
    EXPECT_EQ(statuses[0].at(1).integer(), 10);
    const InvoiceStatusHistoryRow back = sql::select<InvoiceStatusHistoryRow>(*db).at(0);
    EXPECT_EQ(back.fromStatus, InvoiceStatus::confirmed);
    EXPECT_EQ(back.toStatus, InvoiceStatus::cancelled);
}

// Each enumeration column reads its first and last index and refuses one past either end; no
// fallback value is put in for a bad index.
TEST_F(InvoiceTablesTest, StoredIndexOutsideItsEnumerationFailsTheRead) {
    // Both tables get exactly one row, and every case below rewrites a column of that row in
    // place.
    db->executeScript(InvoiceRow::schema().createStatement());
    db->executeScript(InvoiceStatusHistoryRow::schema().createStatement());
    InvoicesCompanion invoice;
    invoice.invoiceId = QStringLiteral("INV-1");
    // The key is enough, since the other columns have defaults that can be read back.
    sql::insert(*db, invoice);
    sql::insert(*db, InvoiceStatusHistoriesCompanion());

    // One enumeration column to probe: where it is stored, how many values its enumeration has,
    // the qualified names expected at both ends, and a way to read it through the typed row.
    struct Case {
        const char* table;
        const char* column;
        // Number of enumerators, so the valid indexes run from 0 to `count - 1`.
        int count;
        const char* first;
        const char* last;
        // Selects the row afresh on each call and returns the qualified name of the decoded value.
        // Giving back a string lets columns of different enumeration types share one list.
        std::function<QString(Database&)> read;
    };
    // Decodes the whole row, not just the column under test, so a bad index left in any
    // enumeration column would make the reads for the other columns throw as well.
    const auto invoiceRow = [](Database& d) { return sql::select<InvoiceRow>(d).at(0); };
    const auto historyRow = [](Database& d) { return sql::select<InvoiceStatusHistoryRow>(d).at(0); };
    // For `payment_status` the count of 5 means that 0 must read as `unpaid`, 4 as
    // `partiallyRefunded`, and both 5 and -1 must throw. The lambdas capture the two readers by
    // reference, so the list must not outlive them.
    const std::vector<Case> cases = {
        {"invoices", "invoice_type", 3, "InvoiceType.retail", "InvoiceType.pickup",
         [&](Database& d) { return storedEnumQualifiedName(invoiceRow(d).invoiceType); }},
        {"invoices", "status", 13, "InvoiceStatus.draft", "InvoiceStatus.partiallyReturned",
         [&](Database& d) { return storedEnumQualifiedName(invoiceRow(d).status); }},
        {"invoices", "payment_status", 5, "PaymentStatus.unpaid", "PaymentStatus.partiallyRefunded",
         [&](Database& d) { return storedEnumQualifiedName(invoiceRow(d).paymentStatus); }},
        {"invoice_status_histories", "from_status", 13, "InvoiceStatus.draft", "InvoiceStatus.partiallyReturned",
         [&](Database& d) { return storedEnumQualifiedName(historyRow(d).fromStatus); }},
        {"invoice_status_histories", "to_status", 13, "InvoiceStatus.draft", "InvoiceStatus.partiallyReturned",
         [&](Database& d) { return storedEnumQualifiedName(historyRow(d).toStatus); }},
    };
    for (const Case& c : cases) {
        // Puts the column, for example `invoices.status`, into every failure message of this pass;
        // without it the five cases would report from the same lines.
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        // Identifiers cannot be bound as SQL parameters, so the names are put into the text inside
        // double quotes while the index stays a `?`. There is no WHERE clause, which is fine only
        // because each table holds a single row.
        const QString set =
            QStringLiteral("UPDATE \"%1\" SET \"%2\" = ?").arg(QLatin1String(c.table), QLatin1String(c.column));
        db->execute(set, {SqlValue(0)});
        EXPECT_EQ(c.read(*db), QLatin1String(c.first));
        db->execute(set, {SqlValue(c.count - 1)});
        EXPECT_EQ(c.read(*db), QLatin1String(c.last));
        // The update itself has to go through: the column takes any integer, and it is the read
        // that refuses it. The two values sit directly beside the valid range, so an off-by-one in
        // either bound is caught.
        for (const int bad : {c.count, -1}) {
            db->execute(set, {SqlValue(bad)});
            EXPECT_THROW(c.read(*db), RowReadException) << "index " << bad;
        }
        db->execute(set, {SqlValue(0)}); // leave the row readable for the next column
    }
}

// Hands the shared check a factory for each table that has a business key. The factory receives a
// vendor and a key and must put both into the companion, since the check covers the same key under
// different vendors. The key is named by its field, `invoiceId`, not by its column.
TEST_F(InvoiceTablesTest, BusinessKeysAreRequiredAndUniqueAcrossVendors) {
    expectBusinessKey<InvoicesCompanion>(*db, QStringLiteral("invoiceId"),
                                         [](const QString& vendor, const QString& key) {
                                             InvoicesCompanion c;
                                             c.vendorId = vendor;
                                             c.invoiceId = key;
                                             return c;
                                         });
    expectBusinessKey<InvoiceLineItemsCompanion>(*db, QStringLiteral("lineItemId"),
                                                 [](const QString& vendor, const QString& key) {
                                                     InvoiceLineItemsCompanion c;
                                                     c.vendorId = vendor;
                                                     // The invoice id is derived from the vendor, so
                                                     // vendor `V1` would give `INV-V1`. Lines of two
                                                     // vendors thus differ in invoice as well, and a
                                                     // repeated line key has to be refused all the same.
                                                     c.invoiceId = QStringLiteral("INV-") + vendor;
                                                     c.lineItemId = key;
                                                     return c;
                                                 });
    expectBusinessKey<PaymentsCompanion>(*db, QStringLiteral("paymentId"),
                                         [](const QString& vendor, const QString& key) {
                                             PaymentsCompanion c;
                                             c.vendorId = vendor;
                                             c.paymentId = key;
                                             return c;
                                         });
}

// Only the line's own key is unique: one invoice may carry the same product and batch twice, and
// one invoice may have several status changes at the same instant.
TEST_F(InvoiceTablesTest, RepeatedLinesAndChangesAreAllStored) {
    db->executeScript(InvoiceLineItemRow::schema().createStatement());
    db->executeScript(InvoiceStatusHistoryRow::schema().createStatement());
    // Only the line key changes between the two passes; the history row is the same both times.
    for (const char* key : {"L-1", "L-2"}) {
        InvoiceLineItemsCompanion line;
        line.lineItemId = QString::fromLatin1(key);
        line.vendorId = QStringLiteral("V1");
        line.invoiceId = QStringLiteral("INV-1");
        line.productId = QStringLiteral("P-1");
        // `batch_id` may be null, so its value is handed over as an optional.
        line.batchId = std::optional<QString>(QStringLiteral("B-1"));
        sql::insert(*db, line);

        InvoiceStatusHistoriesCompanion change;
        change.vendorId = QStringLiteral("V1");
        change.invoiceId = QStringLiteral("INV-1");
        // A fixed instant, the same in both passes, so the two changes cannot be told apart by
        // time. `Qt::LocalTime` affects how the instant is shown, not which one it is.
        change.changedAt = QDateTime::fromMSecsSinceEpoch(1765800000123LL, Qt::LocalTime);
        // `fromStatus` is not given and so is stored as `draft`.
        change.toStatus = InvoiceStatus::completed;
        sql::insert(*db, change);
    }
    // A unique constraint on invoice, product and batch would have made the second insert fail;
    // two rows show that there is none.
    EXPECT_EQ(rowCount(*db, QStringLiteral("invoice_line_items")), 2);
    EXPECT_EQ(rowCount(*db, QStringLiteral("invoice_status_histories")), 2);
}

} // namespace
