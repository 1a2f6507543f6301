// The cart's part of a save: the check that re-splits the tax before the customer is asked to pay,
// what it hands the invoice service for a new bill and for an edited draft, and the quantity steps
// of a held key.

#include <QThreadPool>
#include <gtest/gtest.h>
#include <stdexcept>

#include "providers/invoice_creation_notifier.h"
#include "support/app_context_fixture.h"

namespace {

const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1765800000000LL);

// Each list keeps its calls in order. An update stores the number of lines rather than the lines,
// which is as much as the tests compare.
struct Recorded {
    std::vector<InvoiceService::NewInvoice> created;
    std::vector<std::pair<Invoice, size_t>> updated; // the invoice and its number of lines
    std::vector<std::pair<QString, FinalizeInvoiceResult>> finalized;
};

// An edited bill is loading as soon as its notifier exists, so the constructor waits for that to
// end and tests start with a cart that is ready. The notifier comes last among the members because
// its lambdas read the others.
struct Cart {
    explicit Cart(std::optional<Invoice> existing = std::nullopt) : notifier(deps(), std::move(existing)) {
        if (notifier.state().isLoading) {
            EXPECT_TRUE(processEventsUntil([&] { return !notifier.state().isLoading; }));
        }
    }

    InvoiceCreationNotifier::Dependencies deps() {
        InvoiceCreationNotifier::Dependencies d;
        // Any id gives the one product of the fixture, so every line in these tests is the same
        // item.
        d.readProduct = [this](const QString&) -> std::optional<Product> { return item; };
        d.readLines = [this](const QString&) { return storedLines; };
        d.vendorId = [] { return QStringLiteral("V1"); };
        d.now = [] { return kNow; };
        // This is the shop's state used when a customer is chosen. The check before saving reads
        // the shop again through readShop, which returns the fixture's shopState, so the two can
        // be made to differ.
        d.shopState = QStringLiteral("Karnataka");
        d.readCustomer = [this](const QString&) -> std::optional<Customer> {
            if (failReads) throw std::runtime_error("database is closed");
            return customer;
        };
        d.readShop = [this]() -> std::optional<Vendor> {
            Vendor v(kNow);
            v.state = shopState;
            return v;
        };
        // The id is numbered after the bill is recorded, so the first one is INV-1.
        d.createInvoice = [this](const InvoiceService::NewInvoice& bill) {
            recorded.created.push_back(bill);
            return QStringLiteral("INV-%1").arg(recorded.created.size());
        };
        d.updateInvoice = [this](const Invoice& invoice, const std::vector<InvoiceLineItem>& items) {
            recorded.updated.emplace_back(invoice, items.size());
        };
        d.finalizeInvoice = [this](const QString& id, const FinalizeInvoiceResult& payment) {
            // Throws before recording, so a refused payment leaves no entry in finalized.
            if (refuseFinalize) throw AppException(QStringLiteral("refused"));
            recorded.finalized.emplace_back(id, payment);
        };
        return d;
    }

    // The MRP equals the selling price, so the line has no discount. Repeated calls use the same
    // batch.
    void add(int quantity = 1) {
        ProductBatch b(kNow);
        b.batchId = QStringLiteral("B1");
        b.productId = item.productId;
        b.mrp = item.sellingPrice;
        ASSERT_TRUE(notifier.addItem(item, b, quantity).isEmpty());
    }
    // Returns the error handed to the callback, or null when the save succeeded. The callback
    // writes to locals of this function, so it has to run before the function returns. isLoading
    // must be set as soon as the call is accepted and cleared again by the time the save reports
    // back.
    std::exception_ptr save(bool draft, std::optional<FinalizeInvoiceResult> payment) {
        bool done = false;
        std::exception_ptr error;
        EXPECT_TRUE(notifier.saveInvoice(draft, payment, [&](std::exception_ptr e) {
            error = e;
            done = true;
        }));
        EXPECT_TRUE(notifier.state().isLoading);
        EXPECT_TRUE(processEventsUntil([&] { return done; }));
        EXPECT_FALSE(notifier.state().isLoading);
        return error;
    }
    InvoiceCreationNotifier::SaveCheck check() {
        // The optional tells an answer that has not come from one with default values; a default
        // is returned only after the wait has already failed the test.
        std::optional<InvoiceCreationNotifier::SaveCheck> result;
        notifier.checkBeforeSave([&](const InvoiceCreationNotifier::SaveCheck& c) { result = c; });
        EXPECT_TRUE(processEventsUntil([&] { return result.has_value(); }));
        return result.value_or(InvoiceCreationNotifier::SaveCheck{});
    }
    const InvoiceCreationState& s() const { return notifier.state(); }

    Product item = [] {
        Product p(kNow);
        p.productId = QStringLiteral("P1");
        p.name = QStringLiteral("Product P1");
        // At 100.50 one unit ends on half a rupee and rounds to 101, while two units come to
        // exactly 201. The totals and the payment below rely on this price.
        p.sellingPrice = 100.50;
        p.gstRate = 12;
        p.totalStock = 10;
        return p;
    }();
    std::optional<Customer> customer;
    QString shopState = QStringLiteral("Karnataka");
    bool failReads = false;
    bool refuseFinalize = false;
    std::vector<InvoiceLineItem> storedLines;
    Recorded recorded;
    InvoiceCreationNotifier notifier;
};

Customer customerIn(std::optional<QString> state) {
    Customer c(kNow);
    c.customerId = QStringLiteral("C1");
    c.name = QStringLiteral("Customer C1");
    c.state = std::move(state);
    return c;
}

TEST(InvoiceCreationSave, TheCheckReSplitsOnlyWhenTheDecisionChanged) {
    struct Case {
        const char* name;
        std::optional<QString> chosenState; // the customer's state when chosen
        std::optional<QString> storedState; // and when the save reads it
        QString shopState;
        bool failReads;
        bool interStateAfter;
        double total;
    };
    // The total stays at 101 in each case because the split only divides the tax inside an
    // inclusive price. A shop without a state counts as a sale within the state. In the unreadable
    // case the stored state would switch the split if it were read, so an unchanged split shows
    // that the failed read decided nothing.
    const Case cases[] = {
        {"moved to another state", QStringLiteral("Karnataka"), QStringLiteral("Kerala"), QStringLiteral("Karnataka"),
         false, true, 101},
        {"moved into the shop's state", QStringLiteral("Kerala"), QStringLiteral(" KARNATAKA "),
         QStringLiteral("Karnataka"), false, false, 101},
        {"the shop lost its state", QStringLiteral("Kerala"), QStringLiteral("Kerala"), QString(), false, false, 101},
        {"unchanged", QStringLiteral("Kerala"), QStringLiteral("Kerala"), QStringLiteral("Karnataka"), false, true,
         101},
        {"unreadable: left as it was", QStringLiteral("Kerala"), QStringLiteral("Karnataka"),
         QStringLiteral("Karnataka"), true, true, 101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cart cart;
        cart.add();
        cart.notifier.setCustomer(customerIn(c.chosenState));
        // Set after setCustomer, so the notifier first splits by the chosen state and meets this
        // one only when the check reads the customer again.
        cart.customer = customerIn(c.storedState);
        cart.shopState = c.shopState;
        cart.failReads = c.failReads;
        const InvoiceCreationNotifier::SaveCheck check = cart.check();
        EXPECT_EQ(check.readFailed, c.failReads);
        EXPECT_EQ(cart.s().isInterState, c.interStateAfter);
        // The flag alone is not enough: the line itself must have been split again to match it.
        EXPECT_EQ(cart.s().items[0].igst > 0, c.interStateAfter);
        EXPECT_EQ(cart.s().roundedTotal(), c.total);
    }
}

TEST(InvoiceCreationSave, ANewBillCarriesTheDialogsPaymentAndADraftTheCartsMode) {
    Cart cart;
    cart.add(2);
    cart.notifier.setPaymentMode(QStringLiteral("UPI"));
    // The refusal comes as the return value, and no bill may be recorded for it; the count of two
    // created bills below includes only the saves that follow.
    EXPECT_FALSE(cart.notifier.saveInvoice(false, std::nullopt, {})); // never finished without a payment
    ASSERT_EQ(cart.save(true, std::nullopt), nullptr);
    FinalizeInvoiceResult paid{true, QStringLiteral("Card"), 201, QStringLiteral("A2"), QStringLiteral("SBI")};
    // The cart is still usable after the draft save and has not turned into an edit of that draft:
    // this save creates a second bill instead of updating the first.
    ASSERT_EQ(cart.save(false, paid), nullptr);
    ASSERT_EQ(cart.recorded.created.size(), 2u);
    const InvoiceService::NewInvoice& draft = cart.recorded.created[0];
    EXPECT_EQ(draft.status, InvoiceStatus::draft);
    EXPECT_EQ(draft.paymentMode, QStringLiteral("UPI"));
    EXPECT_EQ(draft.paidAmount, 0);
    EXPECT_EQ(draft.bankAccountId, std::nullopt);
    EXPECT_EQ(draft.items.size(), 1u);
    const InvoiceService::NewInvoice& bill = cart.recorded.created[1];
    EXPECT_EQ(bill.status, InvoiceStatus::completed);
    EXPECT_EQ(bill.customerId, QStringLiteral("CUST000"));
    EXPECT_EQ(bill.paymentMode, QStringLiteral("Card"));
    EXPECT_EQ(bill.paidAmount, 201);
    EXPECT_EQ(bill.bankAccountId, QStringLiteral("A2"));
    EXPECT_EQ(bill.bankAccountName, QStringLiteral("SBI"));
}

TEST(InvoiceCreationSave, AnEditedDraftIsRewrittenThenFinalizedAndAFailureIsHandedBack) {
    Invoice stored(kNow);
    stored.invoiceId = QStringLiteral("INV-1");
    stored.customerId = QStringLiteral("CUST000");
    stored.customerName = QStringLiteral("Walk-in Customer");
    stored.paymentMode = QStringLiteral("Cash");
    // The stored bill loads with an empty list of lines, so the single line counted in the updates
    // below is the one added next.
    Cart cart(stored);
    cart.add();
    cart.notifier.setCustomer(customerIn(QStringLiteral("Karnataka")));
    cart.notifier.setPaymentMode(QStringLiteral("Credit"));
    // A draft save only rewrites the bill, with the customer and payment mode now in the cart;
    // nothing is finalized.
    ASSERT_EQ(cart.save(true, std::nullopt), nullptr);
    ASSERT_EQ(cart.recorded.updated.size(), 1u);
    EXPECT_EQ(cart.recorded.updated[0].first.customerId, QStringLiteral("C1"));
    EXPECT_EQ(cart.recorded.updated[0].first.customerName, QStringLiteral("Customer C1"));
    EXPECT_EQ(cart.recorded.updated[0].first.paymentMode, QStringLiteral("Credit"));
    EXPECT_EQ(cart.recorded.updated[0].second, 1u);
    EXPECT_TRUE(cart.recorded.finalized.empty());

    const FinalizeInvoiceResult payment{true, QStringLiteral("Cash"), 50, std::nullopt, std::nullopt};
    // Finishing an edited draft takes two calls: the rewrite with the current lines, then the
    // finalize with the dialog's payment. The cart's mode is still Credit here, yet the rewrite
    // carries Cash.
    ASSERT_EQ(cart.save(false, payment), nullptr);
    ASSERT_EQ(cart.recorded.updated.size(), 2u);
    EXPECT_EQ(cart.recorded.updated[1].first.paymentMode, QStringLiteral("Cash")); // the stored draft's own
    ASSERT_EQ(cart.recorded.finalized.size(), 1u);
    EXPECT_EQ(cart.recorded.finalized[0].first, QStringLiteral("INV-1"));
    EXPECT_EQ(cart.recorded.finalized[0].second.paidAmount, 50);

    cart.refuseFinalize = true;
    const std::exception_ptr error = cart.save(false, payment);
    // Checked with ASSERT because rethrowing a null exception_ptr is undefined behaviour. The
    // refusal reaches the callback as an exception_ptr instead of being thrown out of saveInvoice.
    ASSERT_NE(error, nullptr);
    EXPECT_THROW(std::rethrow_exception(error), AppException);
    EXPECT_EQ(cart.s().items.size(), 1u); // the cart is kept for another try
}

TEST(InvoiceCreationSave, StepsOfAHeldKeyAreAddedInOrderOnceTheProductIsRead) {
    struct Case {
        const char* name;
        int start;
        std::vector<int> steps;
        double end;
    };
    // The floor of 1 applies at each step, not to the sum. For the last case the sum would give 1
    // - 1 + 1 = 1, but the minus is dropped first and the plus then gives 2. Likewise 3 with four
    // minuses stays at 1 instead of reaching -1.
    const Case cases[] = {
        {"five pluses", 1, {+1, +1, +1, +1, +1}, 6},
        {"plus then minus", 1, {+1, -1}, 1},
        {"minuses stop at one", 3, {-1, -1, -1, -1}, 1},
        {"a minus at one first is dropped", 1, {-1, +1}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cart cart;
        cart.add(c.start);
        const QString id = cart.s().items[0].lineItemId;
        // The steps are sent with no events processed in between, so the later ones are asked for
        // before the first has been applied.
        for (int step : c.steps) cart.notifier.updateItemQuantity(id, step);
        QThreadPool::globalInstance()->waitForDone();
        ASSERT_TRUE(processEventsUntil([&] {
            QCoreApplication::processEvents();
            return cart.s().items[0].orderedQuantity == c.end;
        }));
        // The expected quantity can show before all steps have been applied; "plus then minus"
        // even ends where it began. Draining the pool and the events once more lets a late step
        // show itself before the final check.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        EXPECT_EQ(cart.s().items[0].orderedQuantity, c.end);
    }
}

} // namespace
