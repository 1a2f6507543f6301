// The cart of the billing screen: lines priced from GST-inclusive prices to the paisa, the quantity
// discount on a change of quantity, the tax split by the customer's state and the edited bill's load.

#include <QDateTime>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>

#include "providers/invoice_creation_notifier.h"
#include "support/app_context_fixture.h"
#include "support/fixtures.h"

namespace {

// Drives an InvoiceCreationNotifier through a Cart fixture whose dependencies are lambdas over an
// in-memory catalogue and a set of stored lines, then checks the figures in the notifier's state.
// Adding a line takes effect at once, while a quantity change and the load of an edited bill
// finish only as events are processed, so those tests wait. A quantity change reads the product
// again through the catalogue, which is why Cart::add files it there first. The clock stands still
// at kNow, and the line ids and expiry checks depend on that.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1765800000000LL);

// With minQty left at 0 the discount policy does not apply, so tests that leave out the last two
// arguments price without a quantity discount. The stock of 10 matters to addMatchedItems, which
// passes over a product with none.
Product product(const QString& id, double sellingPrice, std::optional<double> gst, int minQty = 0, double pct = 0) {
    Product p(kNow);
    p.productId = id;
    p.name = QStringLiteral("Product ") + id;
    p.sellingPrice = sellingPrice;
    p.gstRate = gst;
    p.discountPolicy = DiscountPolicy{minQty, pct};
    p.totalStock = 10;
    p.unit = QStringLiteral("strip");
    return p;
}

// No expiry date is set here; the test of expired batches adds its own. The number "NO-" plus the
// id is what the refusal message and the line's batchNumber are checked against.
ProductBatch batch(const QString& id, const QString& productId, double mrp) {
    ProductBatch b(kNow);
    b.batchId = id;
    b.productId = productId;
    b.batchNumber = QStringLiteral("NO-") + id;
    b.mrp = mrp;
    b.quantityAvailable = 10;
    return b;
}

// The notifier is declared last on purpose: its lambdas hold this and read the other members, so
// those must be built before it and destroyed after it. For the same reason a Cart must stay where
// it was built and not be copied or moved.
struct Cart {
    explicit Cart(std::optional<Invoice> existing = std::nullopt, QString shopState = QStringLiteral("Karnataka"))
        : notifier(deps(std::move(shopState)), std::move(existing)) {}

    // The lambdas look at the fixture when called, not when made, so a test can empty the
    // catalogue or fill storedLines later and the next read sees it. One test also calls this to
    // feed a second notifier from the same fixture.
    InvoiceCreationNotifier::Dependencies deps(QString shopState) {
        InvoiceCreationNotifier::Dependencies d;
        d.readProduct = [this](const QString& id) -> std::optional<Product> {
            const auto it = catalogue.find(id);
            if (it == catalogue.end()) return std::nullopt;
            return it->second;
        };
        d.readLines = [this](const QString&) {
            // Unset lines stand for a failing read, which differs from a bill stored with an empty
            // list. A Cart given an existing invoice therefore fails its load unless storedLines
            // is filled first.
            if (!storedLines) throw std::runtime_error("database is closed");
            return *storedLines;
        };
        d.vendorId = [] { return QStringLiteral("V1"); };
        d.now = [] { return kNow; };
        d.shopState = std::move(shopState);
        return d;
    }

    // Files the product before adding it, so that a later quantity change finds the same price and
    // discount policy. The ASSERT leaves only this helper, not the calling test.
    void add(const Product& p, const ProductBatch& b, int qty) {
        catalogue.insert_or_assign(p.productId, p);
        ASSERT_TRUE(notifier.addItem(p, b, qty).isEmpty());
    }
    const InvoiceCreationState& s() const { return notifier.state(); }
    // Changes a quantity and waits for the product read to come back.
    void changeBy(int change) {
        // The wait ends when the first line's quantity differs from this value. A step that must
        // leave the quantity alone cannot go through changeBy, as the wait would time out and
        // fail.
        const double before = s().items.front().orderedQuantity;
        notifier.updateItemQuantity(s().items.front().lineItemId, change);
        ASSERT_TRUE(processEventsUntil([&] { return s().items.front().orderedQuantity != before; }));
    }

    std::map<QString, Product> catalogue;
    std::optional<std::vector<InvoiceLineItem>> storedLines;
    InvoiceCreationNotifier notifier;
};

TEST(InvoiceCreationNotifier, PricesOneLineFromTheInclusivePrice) {
    // The rate is per unit, without GST and after the quantity discount. The amount, cgst and
    // discount are for the whole line in rupees and paise, and the total is the bill rounded to
    // whole rupees.
    struct Case {
        const char* name;
        double sellingPrice;
        double mrp;
        std::optional<double> gst;
        int quantity;
        int minQty;
        double pct;
        double rate, amount, cgst, discount, total;
    };
    // In example B, 112 / 1.12 = 100, and 10% off at 5 units gives a rate of 90. The amount is 5 x
    // 90 = 450 with 27 + 27 tax, so 504. The discount is measured from the MRP without GST: 120 /
    // 1.12 = 107.142857, less 90, times 5 = 85.71. One unit fewer loses the 10% and leaves
    // 7.142857 x 4 = 28.57.
    const std::vector<Case> cases{
        {"worked example A", 100, 100, 12.0, 1, 0, 0, 100 / 1.12, 89.28, 5.36, 0.00, 100},
        {"worked example B", 112, 120, 12.0, 5, 5, 10, 90, 450.00, 27.00, 85.71, 504},
        {"below the policy's quantity", 112, 120, 12.0, 4, 5, 10, 100, 400.00, 24.00, 28.57, 448},
        {"a policy of 0 units never applies", 112, 120, 12.0, 9, 0, 10, 100, 900.00, 54.00, 64.29, 1008},
        {"no selling price: the MRP", 0, 52.50, 5.0, 3, 0, 0, 50, 150.00, 3.75, 0.00, 158},
        {"no GST rate", 50, 60, std::nullopt, 2, 0, 0, 50, 100.00, 0.00, 20.00, 100},
        {"above the MRP: the MRP", 120, 110, 12.0, 1, 0, 0, 110 / 1.12, 98.22, 5.89, 0.00, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cart cart;
        cart.add(product(QStringLiteral("P1"), c.sellingPrice, c.gst, c.minQty, c.pct),
                 batch(QStringLiteral("B1"), QStringLiteral("P1"), c.mrp), c.quantity);
        ASSERT_EQ(cart.s().items.size(), 1u);
        const InvoiceLineItem& l = cart.s().items.front();
        // The rate is an unrounded quotient such as 100 / 1.12, hence the tolerance; the amounts
        // below are already rounded to the paisa and are compared as doubles.
        EXPECT_NEAR(l.rate, c.rate, 1e-9);
        EXPECT_DOUBLE_EQ(l.amount, c.amount);
        EXPECT_DOUBLE_EQ(l.cgst, c.cgst);
        EXPECT_DOUBLE_EQ(l.sgst, c.cgst);
        EXPECT_DOUBLE_EQ(l.igst, 0);
        EXPECT_DOUBLE_EQ(l.discount, c.discount);
        EXPECT_DOUBLE_EQ(l.mrp, c.mrp); // the batch's, whatever the price charged
        EXPECT_DOUBLE_EQ(cart.s().roundedTotal(), c.total);
        EXPECT_EQ(l.vendorId, QStringLiteral("V1"));
        EXPECT_EQ(l.batchNumber, QStringLiteral("NO-B1"));
    }
}

// 100 / 1.12 is 89.2857, which alone would round to 89.29 and, with 5.36 + 5.36 tax, come to
// 100.01. The taxable value gives way instead: 100 - 10.72 = 89.28.
TEST(InvoiceCreationNotifier, WorkedExampleATotalsAndRoundOff) {
    Cart cart;
    cart.add(product(QStringLiteral("P1"), 100, 12), batch(QStringLiteral("B1"), QStringLiteral("P1"), 100), 1);
    // The ₹100 price is what the line comes to: no paisa over for the round-off to take back.
    EXPECT_DOUBLE_EQ(cart.s().subtotal(), 89.28);
    EXPECT_DOUBLE_EQ(cart.s().gstTotal(), 10.72);
    EXPECT_DOUBLE_EQ(cart.s().rawTotal(), 100.00);
    EXPECT_DOUBLE_EQ(cart.s().roundedTotal(), 100);
    EXPECT_DOUBLE_EQ(cart.s().roundOff(), 0);
}

// A tax-inclusive price times the quantity is the line's total to the paisa, at every rate and for
// a buyer of this state or another; each tax stays within a paisa of its rate on the taxable value.
TEST(InvoiceCreationNotifier, ATaxInclusivePriceTimesTheQuantityIsTheLinesTotal) {
    struct Case {
        double price;
        double gst;
        int quantity;
    };
    const std::vector<Case> cases{
        {20, 5, 1},     {26, 12, 2},    {38, 5, 1},   {52.50, 5, 3}, {99.44, 18, 1}, {100, 12, 1},
        {100.50, 12, 1}, {45, 18, 3},   {250, 28, 2}, {12.50, 5, 4}, {9.99, 28, 7},  {30, 0, 3},
        {1499, 18, 1},  {0.99, 12, 11}, {68.07, 5, 1}, {355, 28, 3}, {26, 5, 2},     {20, 12, 5},
    };
    // The shop is in Karnataka by default, so a customer in Kerala turns the whole tax into igst.
    Customer elsewhere(kNow);
    elsewhere.customerId = QStringLiteral("C1");
    elsewhere.name = QStringLiteral("Meera");
    elsewhere.state = QStringLiteral("Kerala");
    for (const bool interState : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1 x ₹%2 at %3 %%%4")
                             .arg(c.quantity)
                             .arg(c.price)
                             .arg(c.gst)
                             .arg(interState ? QStringLiteral(", inter-state") : QString())
                             .toStdString());
            Cart cart;
            // The customer is chosen before the line is added, so the line is split as inter-state
            // from the start. Re-splitting lines already in the cart has its own test below.
            if (interState) cart.notifier.setCustomer(elsewhere);
            cart.add(product(QStringLiteral("P1"), c.price, c.gst), batch(QStringLiteral("B1"), QStringLiteral("P1"), c.price),
                     c.quantity);
            const InvoiceLineItem& l = cart.s().items.front();
            // The comparison is made in whole paise because a price such as 99.44 has no exact
            // double; rounding the unit price first and then multiplying keeps the expected value
            // exact.
            const qint64 paid = std::llround(c.price * 100) * c.quantity;
            EXPECT_EQ(std::llround((l.amount + l.cgst + l.sgst + l.igst) * 100), paid);
            EXPECT_EQ(std::llround(cart.s().rawTotal() * 100), paid);
            // The tax is measured on the line's own rounded amount, not on the unrounded rate
            // times the quantity. The extra 1e-9 in the checks below absorbs floating-point noise
            // when the gap is exactly one paisa.
            const double tax = l.amount * c.gst / 100;
            if (interState) {
                EXPECT_EQ(l.cgst + l.sgst, 0);
                EXPECT_LE(std::fabs(l.igst - tax), 0.01 + 1e-9);
            } else {
                EXPECT_EQ(l.igst, 0);
                EXPECT_LE(std::fabs(l.cgst - tax / 2), 0.01 + 1e-9);
                EXPECT_LE(std::fabs(l.sgst - tax / 2), 0.01 + 1e-9);
                // The two halves may differ by a paisa when the tax is an odd number of paise:
                // 99.44 at 18% holds 15.17 of tax, which splits into 7.59 and 7.58.
                EXPECT_LE(std::fabs(l.cgst - l.sgst), 0.01 + 1e-9);
            }
        }
    }
}

// The policy takes 10% off from 5 units, so going 5, 4, 5 crosses its threshold both ways: 5 x 90
// = 450, then 4 x 100 = 400, then 450 again.
TEST(InvoiceCreationNotifier, AQuantityChangeTakesTheDiscountAwayAndGivesItBack) {
    Cart cart;
    cart.add(product(QStringLiteral("P1"), 112, 12, 5, 10), batch(QStringLiteral("B1"), QStringLiteral("P1"), 120), 5);
    ASSERT_DOUBLE_EQ(cart.s().roundedTotal(), 504);
    cart.changeBy(-1);
    // This refers to a line inside the state's list, so after the next change the test fetches the
    // line again instead of using it.
    const InvoiceLineItem& four = cart.s().items.front();
    EXPECT_DOUBLE_EQ(four.orderedQuantity, 4);
    EXPECT_DOUBLE_EQ(four.discount, 28.57);
    EXPECT_DOUBLE_EQ(four.amount, 400.00);
    EXPECT_NEAR(four.bulkDiscount, 0, 1e-9);
    EXPECT_DOUBLE_EQ(cart.s().roundedTotal(), 448);
    cart.changeBy(+1);
    EXPECT_DOUBLE_EQ(cart.s().items.front().amount, 450.00);
    EXPECT_DOUBLE_EQ(cart.s().roundedTotal(), 504);

    // A line never drops below 1 from the keyboard.
    Cart one;
    // changeBy would wait for a change that must not come, so the step is sent directly and the
    // event loop is run once before the quantity is checked.
    one.add(product(QStringLiteral("P2"), 10, 0.0), batch(QStringLiteral("B2"), QStringLiteral("P2"), 10), 1);
    one.notifier.updateItemQuantity(one.s().items.front().lineItemId, -1);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(one.s().items.front().orderedQuantity, 1);
}

TEST(InvoiceCreationNotifier, AProductNoLongerReadKeepsTheLinesOwnDiscount) {
    Cart cart;
    cart.add(product(QStringLiteral("P1"), 112, 12, 5, 10), batch(QStringLiteral("B1"), QStringLiteral("P1"), 120), 6);
    // From here readProduct finds nothing and the discount policy is out of reach. The line was
    // priced at 6 units with 10 off a list rate of 100, and that 10 a unit is carried over: 5 x 10
    // = 50.
    cart.catalogue.clear();
    cart.changeBy(-1); // 5 units at the line's own 10 off a unit
    EXPECT_NEAR(cart.s().items.front().rate, 90, 1e-9);
    EXPECT_NEAR(cart.s().items.front().bulkDiscount, 50, 1e-9);
}

TEST(InvoiceCreationNotifier, BillsAddUpInPaise) {
    {
        Cart cart;
        // The first line is 3 x 52.50 = 157.50, priced from the MRP as there is no selling price;
        // the second is 2 x 59 = 118. Their 275.50 rounds up to 276, a round-off of 0.50. Only the
        // second line has a discount: (65 / 1.18 - 50) x 2 = 10.17.
        cart.add(product(QStringLiteral("P1"), 0, 5), batch(QStringLiteral("B1"), QStringLiteral("P1"), 52.50), 3);
        cart.add(product(QStringLiteral("P2"), 59, 18), batch(QStringLiteral("B2"), QStringLiteral("P2"), 65), 2);
        EXPECT_DOUBLE_EQ(cart.s().roundedTotal(), 276);
        EXPECT_DOUBLE_EQ(cart.s().roundOff(), 0.50);
        EXPECT_DOUBLE_EQ(cart.s().subtotalMRP(), 287.50);
        EXPECT_DOUBLE_EQ(cart.s().totalDiscount(), 10.17);
    }
    {
        // 84.27 + 7.59 + 7.58 and 64.83 + 1.62 + 1.62: the prices' 167.51 exactly, not a hair off.
        Cart cart;
        cart.add(product(QStringLiteral("P1"), 99.44, 18), batch(QStringLiteral("B1"), QStringLiteral("P1"), 99.44), 1);
        cart.add(product(QStringLiteral("P2"), 68.07, 5), batch(QStringLiteral("B2"), QStringLiteral("P2"), 68.07), 1);
        EXPECT_DOUBLE_EQ(cart.s().rawTotal(), 167.51);
        EXPECT_DOUBLE_EQ(cart.s().roundedTotal(), 168);
        EXPECT_DOUBLE_EQ(cart.s().roundOff(), 0.49);
    }
}

// Adding the same product and batch again raises the existing line and prices it anew: 3 + 2 = 5
// units reaches the policy's quantity, so the rate falls from 100 to 90. Another batch of the same
// product gets a line of its own.
TEST(InvoiceCreationNotifier, OneLinePerProductAndBatch) {
    Cart cart;
    const Product p = product(QStringLiteral("P1"), 112, 12, 5, 10);
    cart.add(p, batch(QStringLiteral("B1"), QStringLiteral("P1"), 120), 3);
    cart.add(p, batch(QStringLiteral("B1"), QStringLiteral("P1"), 120), 2); // raises the line to 5, discount on
    ASSERT_EQ(cart.s().items.size(), 1u);
    EXPECT_DOUBLE_EQ(cart.s().items.front().orderedQuantity, 5);
    EXPECT_NEAR(cart.s().items.front().rate, 90, 1e-9);
    cart.add(p, batch(QStringLiteral("B9"), QStringLiteral("P1"), 120), 1);
    ASSERT_EQ(cart.s().items.size(), 2u);
    // Both lines are made at the same frozen millisecond, so the time in the id cannot tell them
    // apart; the part after the underscore has to.
    EXPECT_NE(cart.s().items[0].lineItemId, cart.s().items[1].lineItemId);
    EXPECT_TRUE(cart.s().items[1].lineItemId.startsWith(QStringLiteral("LI1765800000000_")));

    cart.notifier.removeItem(cart.s().items[0].lineItemId);
    ASSERT_EQ(cart.s().items.size(), 1u);
    EXPECT_EQ(cart.s().items[0].batchId, QStringLiteral("B9"));
}

TEST(InvoiceCreationNotifier, MatchedScanLinesWithoutStockOrBatchArePassedOver) {
    Cart cart;
    Product empty = product(QStringLiteral("P2"), 10, 0.0);
    empty.totalStock = 0;
    const Product stocked = product(QStringLiteral("P1"), 10, 0.0);
    const ProductBatch b1 = batch(QStringLiteral("B1"), QStringLiteral("P1"), 10);
    const AiScannedItem line;
    // Of the five entries, the second has no stock, the third no batch and the fourth no product.
    // The last one shows that the entries after a skipped one are still taken, and that it joins
    // the first line: 2 + 3 = 5.
    cart.notifier.addMatchedItems({{line, stocked, b1, 2, {}},
                                   {line, empty, batch(QStringLiteral("B2"), QStringLiteral("P2"), 10), 1, {}},
                                   {line, stocked, std::nullopt, 1, {}},
                                   {line, std::nullopt, b1, 1, {}},
                                   {line, stocked, b1, 3, {}}});
    ASSERT_EQ(cart.s().items.size(), 1u);
    EXPECT_DOUBLE_EQ(cart.s().items.front().orderedQuantity, 5);
}

TEST(InvoiceCreationNotifier, TheCustomersStateDecidesTheTaxSplitOnEveryLine) {
    Cart cart;
    // Of 100.50 at 12%, 89.73 is taxable and 10.77 is tax, which the customer's state moves
    // between igst and the two halves. The total ends on half a rupee and rounds up to 101 under
    // either split.
    cart.add(product(QStringLiteral("P1"), 100.50, 12), batch(QStringLiteral("B1"), QStringLiteral("P1"), 100.50), 1);
    Customer kerala(kNow);
    kerala.customerId = QStringLiteral("C1");
    kerala.name = QStringLiteral("Meera");
    kerala.phone = QStringLiteral("9800000000");
    kerala.state = QStringLiteral(" kerala ");
    cart.notifier.setCustomer(kerala);
    EXPECT_TRUE(cart.s().isInterState);
    EXPECT_DOUBLE_EQ(cart.s().items.front().igst, 10.77);
    EXPECT_DOUBLE_EQ(cart.s().items.front().cgst, 0);
    EXPECT_DOUBLE_EQ(cart.s().roundedTotal(), 101);
    // A line added now is split the same way.
    cart.add(product(QStringLiteral("P2"), 11.20, 12), batch(QStringLiteral("B2"), QStringLiteral("P2"), 11.20), 1);
    EXPECT_DOUBLE_EQ(cart.s().items.back().igst, 1.20);

    // Going back to the walk-in customer must undo everything the chosen one brought: the id, the
    // phone and the tax split of the lines already in the cart.
    cart.notifier.resetCustomer(QStringLiteral("Walk-in Customer"));
    EXPECT_FALSE(cart.s().isInterState);
    EXPECT_EQ(cart.s().customerId, QStringLiteral("CUST000"));
    EXPECT_FALSE(cart.s().customerPhone.has_value());
    EXPECT_DOUBLE_EQ(cart.s().items.front().cgst, 5.38);
    EXPECT_DOUBLE_EQ(cart.s().items.front().igst, 0);
    // With the second line gone, the first must still come to its price after being split as
    // inter-state and back, with no paisa lost on the way.
    cart.notifier.removeItem(cart.s().items.back().lineItemId);
    EXPECT_DOUBLE_EQ(cart.s().rawTotal(), 100.50);
    EXPECT_DOUBLE_EQ(cart.s().roundedTotal(), 101);

    // The state differs from the shop's only in letter case, which must not make the sale
    // inter-state.
    Customer sameState = kerala;
    sameState.state = QStringLiteral("KARNATAKA");
    sameState.phone.reset();
    cart.notifier.setCustomer(sameState);
    EXPECT_FALSE(cart.s().isInterState);
    EXPECT_FALSE(cart.s().customerPhone.has_value());
}

TEST(InvoiceCreationNotifier, AnExpiredPrescriptionBatchIsNotAdded) {
    ProductBatch expired = batch(QStringLiteral("B1"), QStringLiteral("P1"), 10);
    expired.expiryDate = kNow.addDays(-3);
    struct Case {
        bool prescription;
        QString schedule;
        bool refused;
    };
    // Either the prescription flag or a schedule such as H1 is enough to refuse the expired batch.
    // With neither, it is added, and " otc " counts as OTC despite its case and spaces.
    const std::vector<Case> cases{{true, QStringLiteral("OTC"), true},
                                  {false, QStringLiteral("H1"), true},
                                  {false, QStringLiteral(" otc "), false}};
    for (const Case& c : cases) {
        Cart cart;
        Product p = product(QStringLiteral("P1"), 10, 0.0);
        p.isPrescriptionRequired = c.prescription;
        p.scheduleType = c.schedule;
        // Called directly because Cart::add asserts that there is no refusal. An empty string
        // means the line was added; otherwise it is the message for the user and the cart stays
        // empty.
        const QString refusal = cart.notifier.addItem(p, expired, 1);
        EXPECT_EQ(cart.s().items.empty(), c.refused) << c.schedule.toStdString();
        if (c.refused)
            EXPECT_EQ(refusal, QStringLiteral("Batch NO-B1 of Product P1 expired on ") +
                                   QLocale(QLocale::English).toString(kNow.addDays(-3).date(), u"dd MMM yyyy") +
                                   QStringLiteral(" and cannot be sold."));
        else
            EXPECT_TRUE(refusal.isEmpty());
    }
}

TEST(InvoiceCreationNotifier, AnEditedBillWhoseLinesFailToLoadCannotBeSaved) {
    Invoice stored(kNow);
    stored.invoiceId = QStringLiteral("V1-INV-K7Q-1-001");
    stored.customerId = QStringLiteral("C1");
    stored.customerName = QStringLiteral("Meera");
    stored.paymentMode = QStringLiteral("UPI");

    // storedLines is unset here, so the read of the lines throws. Saving is barred both while the
    // load runs and after it has failed, as a save then would write the bill without its lines.
    Cart failing(stored);
    EXPECT_TRUE(failing.s().isLoading);
    EXPECT_FALSE(failing.s().canSave());
    ASSERT_TRUE(processEventsUntil([&] { return !failing.s().isLoading; }));
    EXPECT_EQ(failing.s().loadError, InvoiceCreationNotifier::kLoadFailedMessage);
    EXPECT_FALSE(failing.s().canSave());

    InvoiceLineItem line(kNow);
    line.lineItemId = QStringLiteral("LI1");
    line.amount = 89.73;
    line.igst = 10.77;
    // The stored lines must be in place before the editing notifier is made, since its load starts
    // on construction. This Cart therefore only supplies the dependencies, and it is declared
    // first so that it outlives the notifier using them.
    Cart loading(std::nullopt);
    loading.storedLines = std::vector<InvoiceLineItem>{line};
    InvoiceCreationNotifier edited(loading.deps(QStringLiteral("Karnataka")), stored);
    ASSERT_TRUE(processEventsUntil([&] { return !edited.state().isLoading; }));
    EXPECT_TRUE(edited.state().canSave());
    ASSERT_EQ(edited.state().items.size(), 1u);
    // The stored invoice above sets no state, so in this test it is the line's igst that points to
    // an inter-state bill. 89.73 + 10.77 = 100.50 then rounds to 101.
    EXPECT_TRUE(edited.state().isInterState); // kept as the bill was saved
    EXPECT_EQ(edited.state().paymentMode, QStringLiteral("UPI"));
    EXPECT_DOUBLE_EQ(edited.state().roundedTotal(), 101);
}

} // namespace
