/*
 * Covers sales returns, purchase returns, their line items, and procurement challans with their
 * items, from model to table and back. Builders supply the two return headers, and the line and
 * challan tests fill their records in place. Companions are inserted, some rows are then updated
 * with an optional text removed, and the result is checked in the raw column, the row struct or
 * the rebuilt model. The tests expect the row id to be the one column left out, so empty optionals
 * have to travel as nulls.
 */
#include "database/mappers/challan_mapper.h"
#include "database/mappers/returns_mapper.h"

#include "support/mapper_test_support.h"

namespace {

using namespace mapper_tests;

// Leaves reason unset, because the reason test starts from a return without one.
SalesReturn salesReturn() {
    SalesReturn s(at(1765800000000));
    s.returnId = QStringLiteral("SR-1");
    s.originalInvoiceId = QStringLiteral("INV-1");
    s.originalInvoiceNo = QStringLiteral("INV-0001");
    s.vendorId = kVendor;
    s.returnNo = QStringLiteral("CN-0001");
    s.userId = QStringLiteral("u1");
    s.returnDate = at(1765800000111);
    s.customerId = QStringLiteral("C-1");
    s.customerName = QStringLiteral("Asha");
    s.subtotal = 56;
    // 6 percent of 56 is 3.36, taken once for cgst and once for sgst, so the total is 56 + 3.36 +
    // 3.36 = 62.72.
    s.cgst = 3.36;
    s.sgst = 3.36;
    s.totalAmount = 62.72;
    s.status = QStringLiteral("processed");
    s.createdBy = QStringLiteral("u1");
    s.lastModifiedAt = at(1765800000222);
    s.lastModifiedBy = QStringLiteral("u2");
    s.isSynced = true;
    return s;
}

// Describes a deleted return, so the full round trip covers the deletion columns as well as the
// invoice number.
PurchaseReturn purchaseReturn() {
    PurchaseReturn p(at(1765800000000));
    p.returnId = QStringLiteral("PR-1");
    p.supplierId = QStringLiteral("S-1");
    p.supplierName = QStringLiteral("Pharma Traders");
    p.vendorId = kVendor;
    p.returnNo = QStringLiteral("DN-0001");
    p.userId = QStringLiteral("u1");
    p.returnDate = at(1765800000111);
    p.originalInvoiceNo = QStringLiteral("SUP-INV-88");
    p.subtotal = 40;
    // 12 percent of 40 is 4.8, all in igst, which gives the total of 44.8.
    p.igst = 4.8;
    p.totalAmount = 44.8;
    p.reason = QStringLiteral("damaged in transit");
    p.createdBy = QStringLiteral("u1");
    p.lastModifiedBy = QStringLiteral("u1");
    p.isDeleted = true;
    p.deletedAt = at(1765800000999);
    p.deletedBy = QStringLiteral("u4");
    return p;
}

class ReturnsMapperTest : public MapperTest {};

// Takes one row through three states: no reason, a reason, and no reason again.
TEST_F(ReturnsMapperTest, SalesReturnReasonIsStoredAndClearedAgain) {
    SalesReturn s = salesReturn();
    const SalesReturnsCompanion first = SalesReturnMapper::toCompanion(s);
    // The reason is empty at this point and yet not listed as absent, so the companion holds it as
    // a null.
    EXPECT_EQ(absentColumns(first), QStringList{QStringLiteral("id")});
    const qint64 rowId = insert(first);
    EXPECT_TRUE(stored(QStringLiteral("sales_returns"), QStringLiteral("reason"), rowId).isNull());

    s.reason = QStringLiteral("expired on arrival");
    updateRow(rowId, SalesReturnMapper::toCompanion(s));
    EXPECT_EQ(SalesReturnRowMapper::toModel(read<SalesReturnRow>(rowId)).reason, QStringLiteral("expired on arrival"));

    s.reason.reset();
    // This is the step that needs the present null. With the column left out, the text from the
    // previous update would remain.
    updateRow(rowId, SalesReturnMapper::toCompanion(s));
    const SalesReturn back = SalesReturnRowMapper::toModel(read<SalesReturnRow>(rowId));
    EXPECT_EQ(back.reason, std::nullopt);
    EXPECT_EQ(SalesReturnMapper::toCompanion(back), SalesReturnMapper::toCompanion(s));
}

TEST_F(ReturnsMapperTest, PurchaseReturnRoundTripsWithAndWithoutItsInvoiceNumber) {
    const PurchaseReturnsCompanion full = PurchaseReturnMapper::toCompanion(purchaseReturn());
    EXPECT_EQ(absentColumns(full), QStringList{QStringLiteral("id")});
    EXPECT_EQ(
        PurchaseReturnMapper::toCompanion(PurchaseReturnRowMapper::toModel(read<PurchaseReturnRow>(insert(full)))),
        full);

    PurchaseReturn p = purchaseReturn();
    // The first return is still stored, so the second one gets its own id.
    p.returnId = QStringLiteral("PR-2");
    p.originalInvoiceNo.reset();
    p.isDeleted = false;
    p.deletedAt.reset();
    p.deletedBy.reset();
    const qint64 rowId = insert(PurchaseReturnMapper::toCompanion(p));
    // Reads the column directly, so the null is seen in the table itself and not just in what the
    // row mapper makes of it.
    EXPECT_TRUE(stored(QStringLiteral("purchase_returns"), QStringLiteral("original_invoice_no"), rowId).isNull());
    const PurchaseReturn back = PurchaseReturnRowMapper::toModel(read<PurchaseReturnRow>(rowId));
    EXPECT_EQ(back.originalInvoiceNo, std::nullopt);
    EXPECT_EQ(back.deletedAt, std::nullopt);
}

// The same idea has two names: a sales line keeps its price in rate, a purchase line in cost_rate.
TEST_F(ReturnsMapperTest, LineRatesGoToTheirOwnColumns) {
    SalesReturnLineItem s(at(1765800000000));
    s.returnId = QStringLiteral("SR-1");
    s.vendorId = kVendor;
    s.productId = QStringLiteral("P-1");
    s.productName = QStringLiteral("Paracetamol");
    s.batchId = QStringLiteral("B-1");
    s.batchNumber = QStringLiteral("77");
    // A fraction, to show that sales return quantities are not cut to whole numbers. 1.5 times
    // 28.25 is 42.375, rounded to the amount of 42.38.
    s.quantity = 1.5;
    s.unit = QStringLiteral("strip");
    s.rate = 28.25;
    s.amount = 42.38;
    s.gstRate = 12;
    // 12 percent of 42.38 is 5.0856, and half of that rounds to 2.54 for each of cgst and sgst.
    s.cgst = 2.54;
    s.sgst = 2.54;
    s.createdBy = QStringLiteral("u1");
    s.lastModifiedBy = QStringLiteral("u1");
    s.isSynced = true;
    const SalesReturnLineItemsCompanion sc = SalesReturnLineItemMapper::toCompanion(s);
    EXPECT_EQ(absentColumns(sc), QStringList{QStringLiteral("id")});
    const qint64 salesRow = insert(sc);
    // Looks at the named column itself. Two mappers that agreed on a wrong column would still pass
    // the round trip further down.
    EXPECT_EQ(stored(QStringLiteral("sales_return_line_items"), QStringLiteral("rate"), salesRow).real(), 28.25);
    EXPECT_EQ(stored(QStringLiteral("sales_return_line_items"), QStringLiteral("quantity"), salesRow).real(), 1.5);
    const SalesReturnLineItem sBack = SalesReturnLineItemRowMapper::toModel(read<SalesReturnLineItemRow>(salesRow));
    EXPECT_EQ(SalesReturnLineItemMapper::toCompanion(sBack), sc);

    PurchaseReturnLineItem p(at(1765800000000));
    p.returnId = QStringLiteral("PR-1");
    p.vendorId = kVendor;
    p.productId = QStringLiteral("P-1");
    p.productName = QStringLiteral("Paracetamol");
    p.batchId = QStringLiteral("B-1");
    p.batchNumber = QStringLiteral("77");
    p.quantity = 2;
    p.unit = QStringLiteral("strip");
    // Two strips at 19.75 make 39.5, and 12 percent of that is the igst of 4.74.
    p.costRate = 19.75;
    p.amount = 39.5;
    p.gstRate = 12;
    p.igst = 4.74;
    p.createdBy = QStringLiteral("u1");
    p.lastModifiedBy = QStringLiteral("u1");
    const PurchaseReturnLineItemsCompanion pc = PurchaseReturnLineItemMapper::toCompanion(p);
    EXPECT_EQ(absentColumns(pc), QStringList{QStringLiteral("id")});
    const qint64 purchaseRow = insert(pc);
    EXPECT_EQ(stored(QStringLiteral("purchase_return_line_items"), QStringLiteral("cost_rate"), purchaseRow).real(),
              19.75);
    const PurchaseReturnLineItem pBack =
        PurchaseReturnLineItemRowMapper::toModel(read<PurchaseReturnLineItemRow>(purchaseRow));
    EXPECT_EQ(pBack.costRate, 19.75);
    EXPECT_EQ(PurchaseReturnLineItemMapper::toCompanion(pBack), pc);
}

TEST_F(ReturnsMapperTest, ChallanHeaderClearsItsNotesAndItemsKeepWholeQuantities) {
    ProcurementChallan h(at(1765800000000));
    h.challanId = QStringLiteral("CH-1");
    h.challanNo = QStringLiteral("PC-0001");
    h.supplierId = QStringLiteral("S-1");
    h.supplierName = QStringLiteral("Pharma Traders");
    h.vendorId = kVendor;
    h.generatedAt = at(1765800000123);
    h.totalEstimatedValue = 1450.5;
    h.status = QStringLiteral("sent");
    h.notes = QStringLiteral("urgent");
    h.createdBy = QStringLiteral("u1");
    h.lastModifiedBy = QStringLiteral("u1");
    const ProcurementChallansCompanion hc = ProcurementChallanMapper::toCompanion(h);
    EXPECT_EQ(absentColumns(hc), QStringList{QStringLiteral("id")});
    const qint64 headerRow = insert(hc);
    // The header is reused with its id unchanged, so the update differs from the insert only in
    // the missing notes.
    h.notes.reset();
    updateRow(headerRow, ProcurementChallanMapper::toCompanion(h));
    const ProcurementChallanRow storedHeader = read<ProcurementChallanRow>(headerRow);
    EXPECT_EQ(storedHeader.notes, std::nullopt);
    // The status and time show that clearing the notes left the rest of the header in place.
    EXPECT_EQ(storedHeader.status, QStringLiteral("sent"));
    EXPECT_EQ(storedHeader.generatedAt, at(1765800000123));

    ChallanItem i(at(1765800000000));
    i.challanId = QStringLiteral("CH-1");
    i.vendorId = kVendor;
    i.productId = QStringLiteral("P-1");
    i.productName = QStringLiteral("Paracetamol");
    i.genericName = QStringLiteral("Acetaminophen");
    // Far from the ordered 250, so exchanging the suggested and the ordered quantity would be
    // noticed.
    i.suggestedQuantity = 10;
    i.orderQuantity = 250;
    i.unit = QStringLiteral("strip");
    i.lastCostPrice = 19.75;
    i.createdBy = QStringLiteral("u1");
    i.lastModifiedBy = QStringLiteral("u1");
    i.isSynced = true;
    const ChallanItemsCompanion ic = ChallanItemMapper::toCompanion(i);
    EXPECT_EQ(absentColumns(ic), QStringList{QStringLiteral("id")});
    const qint64 itemRow = insert(ic);
    const SqlValue ordered = stored(QStringLiteral("challan_items"), QStringLiteral("order_quantity"), itemRow);
    // Checks the storage type as well as the number: order quantities are stored as integers,
    // while the sales return quantity above is read as a real.
    EXPECT_EQ(ordered.type(), SqlValue::Type::Integer);
    EXPECT_EQ(ordered.integer(), 250);
    const ChallanItem back = ChallanItemRowMapper::toModel(read<ChallanItemRow>(itemRow));
    EXPECT_EQ(back.suggestedQuantity, 10);
    EXPECT_EQ(ChallanItemMapper::toCompanion(back), ic);
}

} // namespace
