/*
 * Writes invoices, their lines, status changes and payments through the mappers into a test
 * database and reads them back as models. A test builds a model, turns it into a companion (the
 * set of columns to write), inserts or updates a row with it, and then maps the stored row back or
 * looks at single columns. The companion tells a column that is absent, which a write leaves
 * alone, from one that is present but null, which a write clears. Much of what is checked here
 * rests on that difference.
 */
#include "database/mappers/invoice_mapper.h"

#include "support/mapper_test_support.h"

namespace {

using namespace mapper_tests;

// Builds an invoice with every optional field filled, so that a column the mapper forgets shows
// up. It is not a realistic state, being completed, cancelled and deleted at once. Tests change
// single fields of a fresh copy.
Invoice fullInvoice() {
    Invoice i(at(1765800000000));
    i.invoiceId = QStringLiteral("VEND-M-INV-1");
    i.vendorId = kVendor;
    i.invoiceNo = QStringLiteral("INV-0001");
    i.userId = QStringLiteral("u1");
    // Ends in 111 milliseconds, so storing the time in whole seconds would lose part of it and
    // break the round trip.
    i.invoiceDate = at(1765800000111);
    i.invoiceType = InvoiceType::homeDelivery;
    i.status = InvoiceStatus::partiallyReturned;
    i.paymentStatus = PaymentStatus::partiallyRefunded;
    i.customerId = QStringLiteral("C-1");
    i.customerName = QStringLiteral("Asha");
    i.customerPhone = QStringLiteral("9000000001");
    i.customerEmail = QStringLiteral("asha@example.in");
    i.customerGst = QStringLiteral("32ABCDE1234F1Z5");
    i.deliveryAddress = QStringLiteral("12 Lake Road");
    i.deliveryCity = QStringLiteral("Kochi");
    i.deliveryState = QStringLiteral("Kerala");
    i.deliveryPincode = QStringLiteral("682001");
    i.deliveryLatitude = 9.9312;
    i.deliveryLongitude = 76.2673;
    // The amounts add up: 100.5 + 6.03 + 6.03 + 0 - 2.5 + 20 - 0.06 = 130, of which 100 is paid
    // and 30 is the balance. Keep them in step when changing one.
    i.subtotal = 100.5;
    i.cgst = 6.03;
    i.sgst = 6.03;
    i.igst = 0;
    i.discount = 2.5;
    i.deliveryCharges = 20;
    i.roundOff = -0.06;
    i.totalAmount = 130;
    i.paymentMode = QStringLiteral("upi");
    i.paidAmount = 100;
    i.balanceAmount = 30;
    i.bankAccountId = QStringLiteral("ACC-1");
    i.bankAccountName = QStringLiteral("Current");
    i.deliveryPersonId = QStringLiteral("u7");
    i.deliveryPersonName = QStringLiteral("Ravi");
    i.estimatedDeliveryTime = at(1765803600000);
    i.actualDeliveryTime = at(1765803000000);
    i.pickerUserId = QStringLiteral("u8");
    i.pickerUserName = QStringLiteral("Meena");
    i.customerNotes = QStringLiteral("Ring twice");
    i.internalNotes = QStringLiteral("Regular");
    i.deliveryNotes = QStringLiteral("Gate 2");
    i.rejectionReason = QStringLiteral("none");
    // From here the stage times lie one second apart, from 1000 to 7000 milliseconds past the base
    // time. As no two are equal, reading one stage from another's column changes the result.
    i.confirmedAt = at(1765800001000);
    i.pickingStartedAt = at(1765800002000);
    i.pickedAt = at(1765800003000);
    i.dispatchedAt = at(1765800004000);
    i.deliveredAt = at(1765800005000);
    i.completedAt = at(1765800006000);
    i.cancelledAt = at(1765800007000);
    i.lastModifiedAt = at(1765800008000);
    i.lastModifiedBy = QStringLiteral("u2");
    i.lastSyncedAt = at(1765800009000);
    i.isSynced = true;
    i.isDeleted = true;
    i.deletedAt = at(1765800010000);
    i.deletedBy = QStringLiteral("u3");
    i.syncVersion = 4;
    i.createdBy = QStringLiteral("u1");
    return i;
}

class InvoiceMapperTest : public MapperTest {};

TEST_F(InvoiceMapperTest, FullInvoiceRoundTrips) {
    const InvoicesCompanion c = InvoiceMapper::toCompanion(fullInvoice());
    // Only the row id may be left out, since the database hands it out on insert. Any other name
    // in this list would be a column the mapper does not write.
    EXPECT_EQ(absentColumns(c), QStringList{QStringLiteral("id")});
    const Invoice back = InvoiceRowMapper::toModel(read<InvoiceRow>(insert(c)));
    // Comparing companions instead of models covers every written column with one equality. The
    // checks after it look at the model directly, for an enum, a fraction and a whole number.
    EXPECT_EQ(InvoiceMapper::toCompanion(back), c);
    EXPECT_EQ(back.status, InvoiceStatus::partiallyReturned);
    EXPECT_EQ(back.deliveryLatitude, 9.9312);
    EXPECT_EQ(back.syncVersion, 4);
}

TEST_F(InvoiceMapperTest, EnumerationsAreStoredByPosition) {
    struct Case {
        InvoiceType type;
        InvoiceStatus status;
        PaymentStatus payment;
        qint64 typeAt, statusAt, paymentAt;
    };
    // The expected positions are plain numbers, so reordering an enum fails here before it can
    // change the meaning of stored rows. The type enum does not follow the order of the cases:
    // homeDelivery is 1 and pickup is 2.
    const std::vector<Case> cases = {
        {InvoiceType::retail, InvoiceStatus::draft, PaymentStatus::unpaid, 0, 0, 0},
        {InvoiceType::pickup, InvoiceStatus::completed, PaymentStatus::partiallyPaid, 2, 9, 1},
        {InvoiceType::homeDelivery, InvoiceStatus::partiallyReturned, PaymentStatus::partiallyRefunded, 1, 12, 4},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Traced before n is raised below, so the number in a failure message equals the suffix of
        // the invoice id, as in INV-E-0.
        SCOPED_TRACE(n);
        Invoice i = fullInvoice();
        i.invoiceId = QStringLiteral("INV-E-%1").arg(n++);
        i.invoiceType = c.type;
        i.status = c.status;
        i.paymentStatus = c.payment;
        const qint64 rowId = insert(InvoiceMapper::toCompanion(i));
        // Looks at the stored number itself, since a round trip alone would also pass if writing
        // and reading were wrong in the same way.
        EXPECT_EQ(stored(QStringLiteral("invoices"), QStringLiteral("invoice_type"), rowId).integer(), c.typeAt);
        EXPECT_EQ(stored(QStringLiteral("invoices"), QStringLiteral("status"), rowId).integer(), c.statusAt);
        EXPECT_EQ(stored(QStringLiteral("invoices"), QStringLiteral("payment_status"), rowId).integer(), c.paymentAt);
        const Invoice back = InvoiceRowMapper::toModel(read<InvoiceRow>(rowId));
        EXPECT_EQ(back.invoiceType, c.type);
        EXPECT_EQ(back.status, c.status);
        EXPECT_EQ(back.paymentStatus, c.payment);
    }
}

// Updates a completely filled row with an invoice whose optional fields are all empty, and expects
// each old value to be gone.
TEST_F(InvoiceMapperTest, EmptyOptionalFieldsClearTheStoredRow) {
    const qint64 rowId = insert(InvoiceMapper::toCompanion(fullInvoice()));
    Invoice plain = fullInvoice();
    // These resets must cover every nullable column of the table, 31 in all. A nullable field left
    // out here keeps its value from fullInvoice and fails the loop below.
    plain.customerPhone.reset();
    plain.customerEmail.reset();
    plain.customerGst.reset();
    plain.deliveryAddress.reset();
    plain.deliveryCity.reset();
    plain.deliveryState.reset();
    plain.deliveryPincode.reset();
    plain.deliveryLatitude.reset();
    plain.deliveryLongitude.reset();
    plain.bankAccountId.reset();
    plain.bankAccountName.reset();
    plain.deliveryPersonId.reset();
    plain.deliveryPersonName.reset();
    plain.estimatedDeliveryTime.reset();
    plain.actualDeliveryTime.reset();
    plain.pickerUserId.reset();
    plain.pickerUserName.reset();
    plain.customerNotes.reset();
    plain.internalNotes.reset();
    plain.deliveryNotes.reset();
    plain.rejectionReason.reset();
    plain.confirmedAt.reset();
    plain.pickingStartedAt.reset();
    plain.pickedAt.reset();
    plain.dispatchedAt.reset();
    plain.deliveredAt.reset();
    plain.completedAt.reset();
    plain.cancelledAt.reset();
    plain.lastSyncedAt.reset();
    plain.deletedAt.reset();
    plain.deletedBy.reset();
    const InvoicesCompanion c = InvoiceMapper::toCompanion(plain);
    // The emptied fields must still be present in the companion, as nulls. If the mapper left them
    // out, the update would skip those columns and the old phone number, notes and times would
    // stay in the row.
    EXPECT_EQ(absentColumns(c), QStringList{QStringLiteral("id")});
    updateRow(rowId, c);

    const InvoiceRow row = read<InvoiceRow>(rowId);
    int nullable = 0;
    row.forEachField([&](int i, const auto& field, auto kind) {
        // The choice must be made at compile time, because fields that are not nullable have no
        // has_value() and the call would not compile for them. Only the type of kind is used, not
        // its value.
        if constexpr (decltype(kind)::nullable) {
            ++nullable;
            // The field's index also finds its column in the schema, so a failure names the column
            // that kept its value.
            EXPECT_FALSE(field.has_value()) << InvoiceRow::schema().columns[std::size_t(i)].sqlName.toStdString();
        }
    });
    // Proves that the loop really visited the nullable columns. When a nullable column is added,
    // this number changes, which is the reminder to add a reset above and a value in fullInvoice.
    EXPECT_EQ(nullable, 31);
    // Checks one number and one text column for a real SQL null, without relying on how the row
    // reader turns stored values into optionals.
    EXPECT_TRUE(stored(QStringLiteral("invoices"), QStringLiteral("delivery_latitude"), rowId).isNull());
    EXPECT_TRUE(stored(QStringLiteral("invoices"), QStringLiteral("bank_account_name"), rowId).isNull());
}

// Builds a line with all nullable fields filled. The id is a parameter so that a test can store
// more than one line.
InvoiceLineItem fullLine(const QString& id) {
    InvoiceLineItem l(at(1765800000000));
    l.lineItemId = id;
    l.invoiceId = QStringLiteral("VEND-M-INV-1");
    l.vendorId = kVendor;
    l.productId = QStringLiteral("P-1");
    l.productName = QStringLiteral("Paracetamol");
    l.genericName = QStringLiteral("Acetaminophen");
    l.hsnCode = QStringLiteral("3004");
    l.batchId = QStringLiteral("B-1");
    l.batchNumber = QStringLiteral("77");
    l.expiryDate = at(1798000000000);
    // The quantities agree with each other: 2 accepted and 0.5 rejected make up the 2.5 delivered.
    l.orderedQuantity = 3;
    l.pickedQuantity = 3;
    l.deliveredQuantity = 2.5;
    l.acceptedQuantity = 2;
    l.rejectedQuantity = 0.5;
    l.returnedQuantity = 1;
    l.unit = QStringLiteral("strip");
    l.mrp = 32.5;
    l.rate = 28;
    // The money agrees too. The discount of 6.5 is 1.5 on each of 3 units plus 2 in bulk, the
    // amount of 84 is 3 times 28, and 12 percent of 84 is 10.08, split into two halves of 5.04.
    l.unitDiscount = 1.5;
    l.bulkDiscount = 2;
    l.discount = 6.5;
    l.amount = 84;
    l.gstRate = 12.0;
    l.cgst = 5.04;
    l.sgst = 5.04;
    l.itemStatus = QStringLiteral("delivered");
    l.rejectionReason = QStringLiteral("torn");
    l.returnReason = QStringLiteral("wrong");
    l.packSize = 10;
    l.packSizeUnit = QStringLiteral("tablet");
    l.dosagePerDay = 2;
    l.durationDays = 5;
    l.refillAlertDismissed = true;
    l.refillAlertFollowUpAt = at(1766000000000);
    l.refillAlertNotes = QStringLiteral("call");
    l.returnPeriodDays = 7;
    l.refundPercentage = 90;
    l.warrantyPeriodMonths = 1;
    l.warrantyConditions = QStringLiteral("sealed");
    l.pickedBy = QStringLiteral("u8");
    l.pickedAt = at(1765800003000);
    l.lastModifiedAt = at(1765800004000);
    l.isSynced = true;
    return l;
}

TEST_F(InvoiceMapperTest, LineRoundTripsWithEveryNullableField) {
    const InvoiceLineItemsCompanion c = InvoiceLineItemMapper::toCompanion(fullLine(QStringLiteral("L-1")));
    EXPECT_EQ(absentColumns(c), QStringList{QStringLiteral("id")});
    const InvoiceLineItem back = InvoiceLineItemRowMapper::toModel(read<InvoiceLineItemRow>(insert(c)));
    EXPECT_EQ(InvoiceLineItemMapper::toCompanion(back), c);
    EXPECT_EQ(back.expiryDate, at(1798000000000));
}

// The GST rate is the exception among the optional fields: when empty, its column is left out of
// the companion instead of being set to null. What that means depends on the write, so both an
// insert and an update are tried.
TEST_F(InvoiceMapperTest, LineWithoutGstRateKeepsTheStoredRate) {
    InvoiceLineItem noRate = fullLine(QStringLiteral("L-new"));
    noRate.gstRate.reset();
    const InvoiceLineItemsCompanion c = InvoiceLineItemMapper::toCompanion(noRate);
    EXPECT_EQ(absentColumns(c), (QStringList{QStringLiteral("id"), QStringLiteral("gst_rate")}));

    const qint64 newRow = insert(c);
    // With no rate given, a new row reads back as 0.0 and not as a missing value.
    EXPECT_EQ(InvoiceLineItemRowMapper::toModel(read<InvoiceLineItemRow>(newRow)).gstRate, 0.0);

    const qint64 storedRow = insert(InvoiceLineItemMapper::toCompanion(fullLine(QStringLiteral("L-stored"))));
    // The line takes over the stored line's id, so the update changes the amount and not the
    // identity of the row.
    noRate.lineItemId = QStringLiteral("L-stored");
    // A changed amount proves that the update reached the row. Without it, the rate of 12.0 would
    // also survive an update that did nothing.
    noRate.amount = 99;
    updateRow(storedRow, InvoiceLineItemMapper::toCompanion(noRate));
    const InvoiceLineItem back = InvoiceLineItemRowMapper::toModel(read<InvoiceLineItemRow>(storedRow));
    // The rate comes from the line first stored, since the update carried no value for it.
    EXPECT_EQ(back.gstRate, 12.0);
    EXPECT_EQ(back.amount, 99);
}

TEST_F(InvoiceMapperTest, StatusHistoryStoresBothStatusesByPosition) {
    InvoiceStatusHistory h(at(1765800000000));
    h.invoiceId = QStringLiteral("VEND-M-INV-1");
    h.vendorId = kVendor;
    h.fromStatus = InvoiceStatus::draft;
    h.toStatus = InvoiceStatus::confirmed;
    h.changedBy = QStringLiteral("u1");
    h.changedByName = QStringLiteral("Asha");
    // Differs from lastModifiedAt by 111 milliseconds, so confusing the two times breaks the
    // comparison below.
    h.changedAt = at(1765800000555);
    h.notes = QStringLiteral("by phone");
    h.isSynced = true;
    h.createdBy = QStringLiteral("u1");
    h.lastModifiedAt = at(1765800000666);
    const InvoiceStatusHistoriesCompanion c = InvoiceStatusHistoryMapper::toCompanion(h);
    EXPECT_EQ(absentColumns(c), QStringList{QStringLiteral("id")});
    const qint64 rowId = insert(c);
    // Draft is stored as 0 and confirmed as 1. Two different statuses are needed here, as equal
    // ones would hide an exchange of the two columns.
    EXPECT_EQ(stored(QStringLiteral("invoice_status_histories"), QStringLiteral("from_status"), rowId).integer(), 0);
    EXPECT_EQ(stored(QStringLiteral("invoice_status_histories"), QStringLiteral("to_status"), rowId).integer(), 1);
    // The reason was never set. It is still among the written columns, as only id is absent, and
    // so it is stored as null.
    EXPECT_TRUE(stored(QStringLiteral("invoice_status_histories"), QStringLiteral("reason"), rowId).isNull());
    const InvoiceStatusHistory back = InvoiceStatusHistoryRowMapper::toModel(read<InvoiceStatusHistoryRow>(rowId));
    EXPECT_EQ(InvoiceStatusHistoryMapper::toCompanion(back), c);
    EXPECT_EQ(back.toStatus, InvoiceStatus::confirmed);
}

TEST_F(InvoiceMapperTest, PaymentRoundTripsAndClearsCardDetails) {
    Payment p(at(1765800000000));
    p.paymentId = QStringLiteral("PAY-1");
    p.invoiceId = QStringLiteral("VEND-M-INV-1");
    p.vendorId = kVendor;
    p.amount = 100.25;
    p.paymentMode = QStringLiteral("card");
    p.transactionId = QStringLiteral("TX-9");
    p.upiId = QStringLiteral("asha@bank");
    p.cardLast4 = QStringLiteral("4242");
    p.receivedBy = QStringLiteral("u1");
    p.receivedAt = at(1765800000777);
    p.notes = QStringLiteral("first part");
    p.createdBy = QStringLiteral("u1");
    p.lastModifiedBy = QStringLiteral("u1");
    const PaymentsCompanion c = PaymentMapper::toCompanion(p);
    EXPECT_EQ(absentColumns(c), QStringList{QStringLiteral("id")});
    const qint64 rowId = insert(c);
    EXPECT_EQ(PaymentMapper::toCompanion(PaymentRowMapper::toModel(read<PaymentRow>(rowId))), c);

    // The same payment is changed from card to cash. The details that belonged to the card payment
    // are emptied and must not outlive the update.
    p.paymentMode = QStringLiteral("cash");
    p.transactionId.reset();
    p.upiId.reset();
    p.cardLast4.reset();
    updateRow(rowId, PaymentMapper::toCompanion(p));
    const Payment back = PaymentRowMapper::toModel(read<PaymentRow>(rowId));
    EXPECT_EQ(back.paymentMode, QStringLiteral("cash"));
    EXPECT_EQ(back.transactionId, std::nullopt);
    EXPECT_EQ(back.upiId, std::nullopt);
    EXPECT_EQ(back.cardLast4, std::nullopt);
    // The update writes the whole payment, so the notes stay only because p still holds them.
    EXPECT_EQ(back.notes, QStringLiteral("first part"));
}

} // namespace
