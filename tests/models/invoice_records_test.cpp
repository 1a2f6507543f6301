/*
 * Checks the arithmetic of invoice lines and the values that new invoices, status changes and
 * payments start with. A line is created with its amount, discount and taxes already worked out,
 * the tax as CGST and SGST halves. recalculateTaxesByState then moves the tax to IGST or back, and
 * calculateAmounts redoes the figures after a change. Times are passed in, so the tests can tell a
 * creation stamp from a later change.
 */
#include <gtest/gtest.h>

#include "models/invoice.h"
#include "models/invoice_line_item.h"

namespace {

const QDateTime kBuilt = QDateTime::fromMSecsSinceEpoch(1765800000000LL);
// Ninety seconds apart from kBuilt, so a stamp that was not renewed cannot pass for a new one.
const QDateTime kLater = kBuilt.addSecs(90);

// The MRP is set equal to the rate, and an empty gstRate stands for a line without a rate, which
// is a different input from a rate of 0.
InvoiceLineItem line(double quantity, double rate, std::optional<double> gstRate, double unitDiscount = 0,
                     double bulkDiscount = 0) {
    return InvoiceLineItem::create({.lineItemId = "L1",
                                    .invoiceId = "INV1",
                                    .orderedQuantity = quantity,
                                    .mrp = rate,
                                    .rate = rate,
                                    .gstRate = gstRate,
                                    .unitDiscount = unitDiscount,
                                    .bulkDiscount = bulkDiscount},
                                   kBuilt);
}

} // namespace

TEST(InvoiceLineArithmetic, AmountsAndBothTaxSplits) {
    struct Case {
        const char* what;
        double quantity, rate;
        std::optional<double> gstRate;
        double unitDiscount, bulkDiscount;
        double discount, amount, halfTax; // halfTax: CGST = SGST on create and intra-state
        double igst;                      // inter-state
    };
    // The amount is rounded to two decimals first and the tax is taken from that: 7 × 12.345 =
    // 86.415 becomes 86.42, and 6% of it is 5.1852, so 5.19, where 6% of 86.415 would give 5.18.
    // Each half is rounded by itself: 2.5% of 10.25 is 0.25625, so 0.26 twice, while the full 5%
    // is 0.5125, so 0.51. The halves may thus add up to a paisa more than the IGST.
    const std::vector<Case> cases{
        {"rounded amount carries the tax", 3, 33.333, 12.0, 0, 0, 0, 100.00, 6.00, 12.00},
        {"halves rounded up separately", 1, 10.25, 5.0, 0, 0, 0, 10.25, 0.26, 0.51},
        {"fractional quantity", 2.5, 19.99, 18.0, 0, 0, 0, 49.97, 4.50, 8.99},
        {"tax is on the rounded amount (IGST)", 7, 12.345, 18.0, 0, 0, 0, 86.42, 7.78, 15.56},
        {"tax is on the rounded amount (halves)", 7, 12.345, 12.0, 0, 0, 0, 86.42, 5.19, 10.37},
        {"no rate means no tax", 2, 50, std::nullopt, 0, 0, 0, 100.00, 0, 0},
        {"unit and bulk discount", 4, 10, 0.0, 1.5, 2, 8.00, 40.00, 0, 0},
        {"discount is rounded", 3, 9, 5.0, 0.333, 0, 1.00, 27.00, 0.68, 1.35},
        {"refund line below zero rounds away from zero", -1, 10.25, 5.0, 0, 0, 0, -10.25, -0.26, -0.51},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The discount is quantity × unit discount + bulk discount, so 4 × 1.5 + 2 = 8. It is kept
        // beside the amount and not taken off it: the amount of that line stays 4 × 10 = 40. A
        // fractional line, 2.5 × 19.99, expects 49.97, as 49.975 has no exact form in a double.
        InvoiceLineItem item = line(c.quantity, c.rate, c.gstRate, c.unitDiscount, c.bulkDiscount);
        EXPECT_EQ(item.discount, c.discount);
        EXPECT_EQ(item.amount, c.amount);
        EXPECT_EQ(item.cgst, c.halfTax);
        EXPECT_EQ(item.sgst, c.halfTax);
        EXPECT_EQ(item.igst, 0);

        // Inter-state puts the whole tax into IGST and clears both halves, so the tax is never
        // counted twice. Amount and discount must not move.
        item.recalculateTaxesByState(true, kLater);
        EXPECT_EQ(item.cgst, 0);
        EXPECT_EQ(item.sgst, 0);
        EXPECT_EQ(item.igst, c.igst);
        EXPECT_EQ(item.amount, c.amount);
        EXPECT_EQ(item.discount, c.discount);
        EXPECT_EQ(item.lastModifiedAt, kLater);

        // Switching back gives the same halves as on creation: they are worked out anew from
        // amount and rate, not by halving the IGST, which would turn 0.51 into 0.255.
        item.recalculateTaxesByState(false, kLater);
        EXPECT_EQ(item.cgst, c.halfTax);
        EXPECT_EQ(item.sgst, c.halfTax);
        EXPECT_EQ(item.igst, 0);
    }
}

TEST(InvoiceLineArithmetic, RecalculatingAfterAChangeStampsTheLine) {
    InvoiceLineItem item = line(1, 10.25, 5.0);
    EXPECT_EQ(item.lastModifiedAt, kBuilt); // creating computes without a further stamp
    // Puts tax into IGST first, so that the zero expected after calculateAmounts shows it was
    // cleared and was not just zero from the start.
    item.recalculateTaxesByState(true, kBuilt);
    item.orderedQuantity = 3;
    item.rate = 33.333;
    item.gstRate = 12.0;
    // 3 × 33.333 = 99.999 gives 100.00, and 6% of that is 6.00 for each half. Only the
    // last-modified stamp moves; createdAt keeps the time of creation.
    item.calculateAmounts(kLater);
    EXPECT_EQ(item.amount, 100.00);
    EXPECT_EQ(item.cgst, 6.00);
    EXPECT_EQ(item.sgst, 6.00);
    EXPECT_EQ(item.igst, 0); // the state split is redone when the bill is saved
    EXPECT_EQ(item.lastModifiedAt, kLater);
    EXPECT_EQ(item.createdAt, kBuilt);
}

TEST(InvoiceLineArithmetic, RefundShareIsHeldWithinAHundredPercent) {
    struct Case {
        double given, stored;
    };
    // A share outside the range is pulled to the nearer end and not refused: 150 is stored as 100
    // and -5 as 0. The ends themselves are kept.
    for (const Case& c : std::vector<Case>{{150, 100}, {-5, 0}, {40, 40}, {100, 100}, {0, 0}}) {
        const InvoiceLineItem item = InvoiceLineItem::create({.refundPercentage = c.given}, kBuilt);
        EXPECT_EQ(item.refundPercentage, c.stored) << "given " << c.given;
    }
}

TEST(InvoiceLineArithmetic, NewLineIsPendingWithDefaultTerms) {
    const InvoiceLineItem item = InvoiceLineItem::create({.lineItemId = "L9",
                                                          .orderedQuantity = 2,
                                                          .rate = 5,
                                                          .returnPeriodDays = 10,
                                                          .warrantyPeriodMonths = 6,
                                                          .warrantyConditions = QString("Manufacturing faults")},
                                                         kBuilt);
    EXPECT_EQ(item.itemStatus, "pending");
    EXPECT_EQ(item.pickedQuantity + item.deliveredQuantity + item.acceptedQuantity + item.rejectedQuantity +
                  item.returnedQuantity,
              0);
    EXPECT_EQ(item.packSize, 1);
    EXPECT_EQ(item.packSizeUnit, "piece");
    EXPECT_EQ(item.dosagePerDay, 1);
    // The batch and the picking time start as no value at all, so they can be told from an empty
    // text or a zero time.
    EXPECT_FALSE(item.batchId.has_value());
    EXPECT_FALSE(item.pickedAt.has_value());
    EXPECT_EQ(item.returnPeriodDays, 10);
    EXPECT_EQ(item.warrantyConditions, QString("Manufacturing faults"));
    EXPECT_FALSE(item.isSynced);
    EXPECT_EQ(item.createdAt, kBuilt);
}

TEST(InvoiceLineArithmetic, InterStateMeansTwoKnownDifferentStates) {
    struct Case {
        QString shop;
        std::optional<QString> customer;
        bool interState;
    };
    // The names are compared without regard to letter case or surrounding spaces, so " karnataka "
    // is the shop's own state. If either state is missing or blank, the sale counts as intra-state
    // and takes the CGST and SGST split.
    const std::vector<Case> cases{
        {"Karnataka", QString("Kerala"), true}, {"Karnataka", QString(" karnataka "), false},
        {"Karnataka", std::nullopt, false},     {"Karnataka", QString("  "), false},
        {"", QString("Kerala"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InvoiceLineItem::isInterStateSale(c.shop, c.customer), c.interState)
            << c.shop.toStdString() << " / " << c.customer.value_or("<none>").toStdString();
}

TEST(InvoiceRecords, NewInvoiceIsAnUnpaidDraftWithNothingDue) {
    const Invoice inv = Invoice::create({.invoiceId = "INV-1",
                                         .invoiceNo = "B-0001",
                                         .vendorId = "V1",
                                         .userId = "U7",
                                         .invoiceType = InvoiceType::homeDelivery,
                                         .customerName = "Asha"},
                                        kBuilt);
    EXPECT_EQ(inv.status, InvoiceStatus::draft);
    EXPECT_EQ(inv.paymentStatus, PaymentStatus::unpaid);
    EXPECT_EQ(inv.invoiceType, InvoiceType::homeDelivery);
    for (double money : {inv.subtotal, inv.cgst, inv.sgst, inv.igst, inv.discount, inv.deliveryCharges, inv.roundOff,
                         inv.totalAmount, inv.paidAmount, inv.balanceAmount})
        EXPECT_EQ(money, 0);
    // No payment mode is chosen for a draft, unlike a Payment record, which starts as cash.
    EXPECT_TRUE(inv.paymentMode.isEmpty());
    EXPECT_EQ(inv.syncVersion, 1);
    // The one userId given fills both the creator and the last modifier.
    EXPECT_EQ(inv.createdBy, "U7");
    EXPECT_EQ(inv.lastModifiedBy, "U7");
    EXPECT_EQ(inv.invoiceDate, kBuilt);
    EXPECT_EQ(inv.lastModifiedAt, kBuilt);
    // Values that were not given stay without a value, so a phone nobody entered is not an empty
    // text.
    EXPECT_FALSE(inv.customerPhone.has_value());
    EXPECT_FALSE(inv.lastSyncedAt.has_value());
    EXPECT_FALSE(inv.confirmedAt.has_value());
    EXPECT_FALSE(inv.isSynced);
    EXPECT_FALSE(inv.isDeleted);
}

TEST(InvoiceRecords, SideRecordDefaults) {
    // Both statuses start as draft, so whoever records a change has to set them.
    const InvoiceStatusHistory change(kBuilt);
    EXPECT_EQ(change.fromStatus, InvoiceStatus::draft);
    EXPECT_EQ(change.toStatus, InvoiceStatus::draft);
    EXPECT_EQ(change.changedAt, kBuilt);
    EXPECT_FALSE(change.reason.has_value());

    const Payment payment(kBuilt);
    EXPECT_EQ(payment.paymentMode, "cash");
    EXPECT_EQ(payment.receivedAt, kBuilt);
    EXPECT_FALSE(payment.transactionId.has_value());
}
