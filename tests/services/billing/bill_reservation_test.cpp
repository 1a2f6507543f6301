// A bill's reservations on the hub: one request per batch for the whole units of its lines, asked one
// after another, and everything given back unless the bill is stored.

#include "services/billing/bill_reservation.h"
#include "services/billing/billing_fixture.h"
#include "utils/app_exception.h"

namespace billing_test {
namespace {

QStringList asked(const std::vector<StockReservation>& list) {
    QStringList out;
    for (const StockReservation& r : list) out << r.batchId + u':' + QString::number(r.quantity);
    return out;
}

const std::vector<BillReservation::Need> kThree{{QStringLiteral("B1"), QStringLiteral("Product P1"), 2},
                                                {QStringLiteral("B2"), QStringLiteral("Product P2"), 1},
                                                {QStringLiteral("B3"), QStringLiteral("Product P3"), 4}};

TEST(BillReservation, ARefusalGivesBackEverythingAskedAndNamesItsProduct) {
    RecordingHub hub;
    hub.refuse.insert(QStringLiteral("B2"));
    try {
        BillReservation::take(&hub, kThree, QStringLiteral("INV-1"), kVendor);
        ADD_FAILURE() << "the refusal was not reported";
    } catch (const InsufficientStockException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot verify stock for Product P2: hub is unreachable or another "
                                              "terminal just sold the last unit. Please try again or contact your "
                                              "manager."));
    }
    EXPECT_EQ(asked(hub.reserved), (QStringList{QStringLiteral("B1:2"), QStringLiteral("B2:1")}))
        << "the third is never asked";
    // The refused one too: its answer may be what was lost on the way.
    EXPECT_EQ(asked(hub.released), asked(hub.reserved));
    EXPECT_EQ(hub.released[0].requestId, hub.reserved[0].requestId);
    EXPECT_NE(hub.reserved[0].requestId, hub.reserved[1].requestId);
    for (const StockReservation& r : hub.reserved) {
        EXPECT_EQ(r.invoiceId, QStringLiteral("INV-1"));
        EXPECT_EQ(r.vendorId, kVendor);
    }
}

TEST(BillReservation, WhatIsHeldGoesBackUnlessTheBillIsStored) {
    struct Case {
        const char* name;
        bool commit;
        QStringList released;
    };
    const std::vector<Case> cases{{"dropped", false, {"B1:2", "B2:1", "B3:4"}}, {"committed", true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingHub hub;
        {
            BillReservation held = BillReservation::take(&hub, kThree, QStringLiteral("INV-1"), kVendor);
            EXPECT_EQ(held.held().size(), 3u);
            // Moved into the caller's hands, it is still given back once.
            BillReservation moved = std::move(held);
            if (c.commit) moved.commit();
        }
        EXPECT_EQ(asked(hub.released), c.released);
    }
}

TEST(BillReservation, NothingIsAskedOfAHubThatDoesNotCountAndTheHubHoldsItsOwnBills) {
    struct Case {
        const char* name;
        bool running;
        bool leader;
        size_t held;
    };
    // The hub keeps its own bills' units among its open reservations, so a hub elected after it is
    // handed them; nothing goes over the network.
    for (const Case& c : {Case{"the LAN side is down", false, false, 0}, Case{"this counter is the hub", true, true, 3}}) {
        SCOPED_TRACE(c.name);
        RecordingHub hub;
        hub.running = c.running;
        hub.leader = c.leader;
        {
            BillReservation held = BillReservation::take(&hub, kThree, QStringLiteral("INV-1"), kVendor);
            EXPECT_EQ(held.held().size(), c.held);
        }
        EXPECT_TRUE(hub.reserved.empty());
        EXPECT_EQ(hub.heldHere.size(), c.held);
        EXPECT_EQ(hub.released.size(), c.held) << "a bill not stored lets go of what its hub holds";
    }
    EXPECT_TRUE(BillReservation::take(nullptr, kThree, QStringLiteral("INV-1"), kVendor).held().empty());
}

TEST_F(BillingTest, ABatchIsReservedOnceForTheWholeUnitsOfItsLines) {
    c.batch(QStringLiteral("B1"), 10);
    c.batch(QStringLiteral("B2"), 10);
    // 2.5 + 1.5 units take 3 whole units of B1; half a unit of B2 takes none, so B2 is not asked for.
    const Invoice inv = c.invoices->createInvoice(c.bill(
        {c.line(QStringLiteral("B1"), 2.5), c.line(QStringLiteral("B2"), 0.5), c.line(QStringLiteral("B1"), 1.5)},
        InvoiceStatus::completed, 0));
    EXPECT_EQ(asked(c.hub.reserved), QStringList{QStringLiteral("B1:3")});
    EXPECT_EQ(c.hub.reserved[0].invoiceId, inv.invoiceId);
    EXPECT_TRUE(c.hub.released.empty()) << "the bill was stored";
    EXPECT_EQ(c.batchRow(QStringLiteral("B1")).quantityAvailable, 7);
}

} // namespace
} // namespace billing_test
