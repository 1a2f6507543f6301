// The return-out entry: the supplier's batches, the quantities each may send back, the tax split by
// the shop's and the supplier's states, and what a confirmation stores or refuses.

#include <QLineEdit>

#include "database/daos/returns_dao.h"
#include "database/daos/vendor_dao.h"
#include "database/mappers/party_mapper.h"
#include "database/mappers/returns_mapper.h"
#include "database/mappers/vendor_mapper.h"
#include "purchasing_screen_fixture.h"
#include "screens/purchasing/create_purchase_return_screen.h"
#include "screens/purchasing/supplier_return_search_delegate.h"
#include "services/purchasing/purchase_return_service.h"
#include "widgets/keyboard_list_view.h"
#include "screens/purchasing/purchasing_routes.h"

using namespace purchasing_screens;

namespace {

// Rows are seeded through the DAOs for one shop, kVendor, and the tests then drive the real screen
// and read the database back. The helpers that write use upserts, so calling one again with the
// same id replaces the row; the refusal test relies on that to change the shop's state halfway.
class CreatePurchaseReturnScreenTest : public PurchasingScreenTest {
protected:
    // The state given here is one side of the tax comparison. An empty QString leaves the profile
    // without a state, which the screen refuses at confirmation.
    void shop(const QString& state) {
        Vendor v(ctx().systemTime().now());
        v.vendorId = kVendor;
        v.businessName = QStringLiteral("Sri Medicals");
        v.state = state;
        db().vendorDao().upsertVendor(VendorMapper::toCompanion(v));
    }
    // Registered for GST (its credit taken on receipt) unless given no GSTIN.
    Supplier supplier(const QString& id, std::optional<QString> state = std::nullopt,
                      std::optional<QString> phone = std::nullopt,
                      std::optional<QString> gstin = QStringLiteral("29ABCDE1234F1ZW")) {
        Supplier s(ctx().systemTime().now());
        s.supplierId = id;
        s.vendorId = kVendor;
        s.name = QStringLiteral("Supplier ") + id;
        s.state = std::move(state);
        s.phone = std::move(phone);
        s.gstNumber = std::move(gstin);
        // A known opening balance lets a test tell whether a refused return moved any money.
        s.outstandingBalance = 1000;
        db().supplierDao().upsertSupplier(SupplierMapper::toCompanion(s));
        return s;
    }
    // Received and available start equal, so nothing of the batch counts as used. Without gstRate
    // the batch carries no rate of its own and the screen shows the product's; with one, the
    // batch's rate wins.
    ProductBatch batch(const QString& id, const QString& supplierId, int available, double cost,
                       const QString& productId = QStringLiteral("P1"), std::optional<double> gstRate = std::nullopt) {
        ProductBatch b(ctx().systemTime().now());
        b.gstRate = gstRate;
        b.batchId = id;
        b.batchNumber = QStringLiteral("BN-") + id;
        b.productId = productId;
        b.vendorId = kVendor;
        b.supplierId = supplierId;
        b.quantityReceived = available;
        b.quantityAvailable = available;
        b.costPrice = cost;
        b.mrp = cost * 2;
        db().productDao().upsertBatch(ProductBatchMapper::toCompanion(b));
        return b;
    }
    // Reads the stored stock, not what the screen holds. The batch must exist, as the result is
    // dereferenced unchecked.
    int available(const QString& batchId) {
        return db().productDao().getBatchById(kVendor, batchId)->quantityAvailable;
    }
    double balance(const QString& supplierId) {
        return db().supplierDao().getSupplierById(kVendor, supplierId)->outstandingBalance;
    }
    // Opens a new return, or an existing one when an edit is given, and waits for the first load.
    // The checks are EXPECT because ASSERT works only in functions that return void.
    CreatePurchaseReturnScreen* entry(std::optional<PurchaseReturnEdit> edit = std::nullopt) {
        auto* screen = edit ? open<CreatePurchaseReturnScreen>(kCreatePurchaseReturnRoute, *edit)
                            : open<CreatePurchaseReturnScreen>(kCreatePurchaseReturnRoute);
        EXPECT_TRUE(screen);
        EXPECT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
        return screen;
    }
    // The batches are loaded after the supplier is set, so the helper waits for the view to
    // change. A supplier without stock reaches the same view, with an empty text in place of rows.
    void choose(CreatePurchaseReturnScreen* screen, const Supplier& s) {
        screen->selectSupplier(s);
        ASSERT_TRUE(processEventsUntil([&] { return screen->view() == CreatePurchaseReturnScreen::View::batches; }));
    }
    // click() does nothing on a disabled button, so a test may press more often than the limit
    // allows and then check where the quantity stopped.
    void press(QPushButton* button, int times = 1) {
        ASSERT_TRUE(button);
        for (int i = 0; i < times; ++i) button->click();
    }
    void confirm(CreatePurchaseReturnScreen* screen) {
        ASSERT_TRUE(screen->confirmButton()->isEnabled());
        // A stored return closes the screen, which may delete it while events run. The guarded
        // pointer turns null then, and it is tested before isLoading() is asked, so the wait also
        // ends when the screen is gone.
        QPointer<CreatePurchaseReturnScreen> alive(screen);
        screen->confirmButton()->click();
        processEventsUntil([&] { return !alive || !alive->isLoading(); });
    }
};

// Both states are compared without outer spaces or case, and a supplier whose state is missing or
// blank counts as being in the shop's own state.
TEST_F(CreatePurchaseReturnScreenTest, TheTaxSplitFollowsTheTrimmedCaseFreeStates) {
    struct Case {
        const char* shop;
        std::optional<QString> supplier;
        bool interState;
    };
    // "Kerala " and "kerala" become the same word, so the tax is in-state. "  " trims to nothing
    // and is treated like the nullopt above it, not as a state that differs from Karnataka.
    const std::vector<Case> cases{
        {"Karnataka", QStringLiteral("Kerala"), true},
        {"Kerala ", QStringLiteral("kerala"), false},
        {"Karnataka", std::nullopt, false},
        {"Karnataka", QStringLiteral("  "), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shop);
        EXPECT_EQ(CreatePurchaseReturnScreen::isInterState(QString::fromUtf8(c.shop), c.supplier), c.interState);
    }
}

// The same return is made twice, once to a supplier without a state and once to one in Kerala.
// Amount and total tax must agree; what differs is whether the 12 rupees are stored as two halves
// or as one IGST figure.
TEST_F(CreatePurchaseReturnScreenTest, TwoUnitsAtTwelvePercentAreStoredSplitAndLeaveTheirBatch) {
    signIn();
    shop(QStringLiteral("Karnataka"));
    product(QStringLiteral("P1"), 50, 80, 12);
    for (const bool inter : {false, true}) {
        SCOPED_TRACE(inter ? "inter-state" : "in-state");
        // Each pass has its own supplier and batch, so the last return looked up below and the
        // remaining stock cannot come from the pass before.
        const QString id = inter ? QStringLiteral("S2") : QStringLiteral("S1");
        const Supplier s = supplier(id, inter ? std::optional<QString>(QStringLiteral("Kerala")) : std::nullopt);
        batch(QStringLiteral("B") + id, id, 5, 50);
        CreatePurchaseReturnScreen* screen = entry();
        EXPECT_EQ(screen->view(), CreatePurchaseReturnScreen::View::lookup);
        choose(screen, s);
        ASSERT_EQ(screen->batches().size(), 1u);
        // The batch was seeded without a rate, so the 12.0% comes from the product.
        EXPECT_EQ(screen->batchLine(0),
                  QStringLiteral("Batch: BN-B") + id + QStringLiteral(" • Cost: ₹50.00 • GST: 12.0%"));
        // With all quantities at zero there is nothing to return, and confirming is not offered.
        EXPECT_FALSE(screen->confirmButton()->isEnabled());
        press(screen->plusButton(0), 2);
        // 2 × 50 = 100, 12 % of it is 12, together 112. The summary shows the tax as one sum, so
        // it reads alike for both suppliers.
        EXPECT_EQ(screen->summaryTexts(),
                  (QStringList{QStringLiteral("₹100.00"), QStringLiteral("₹12.00"), QStringLiteral("₹112.00")}));
        // The outer spaces are deliberate: both texts must be stored trimmed.
        screen->referenceField()->setText(QStringLiteral("  SUP-INV-9 "));
        screen->reasonField()->setText(QStringLiteral(" Near Expiry "));
        confirm(screen);
        EXPECT_EQ(snack(), QStringLiteral("Purchase return processed. Stock decreased successfully."));
        // The screen closes with true, the result its opener receives after a stored return.
        EXPECT_EQ(popped.as<bool>(), std::optional<bool>(true));

        const auto stored = onWorker([&] { return ctx().purchasing().purchaseReturns().getLastReturnForSupplier(id); });
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->originalInvoiceNo.value_or(QString()), QStringLiteral("SUP-INV-9"));
        EXPECT_EQ(stored->reason.value_or(QString()), QStringLiteral("Near Expiry"));
        const auto lines = db().returnsDao().getPurchaseReturnItems(kVendor, stored->returnId);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_DOUBLE_EQ(lines[0].amount, 100);
        // In-state the 12 splits into 6 CGST and 6 SGST with no IGST; inter-state the whole 12 is
        // IGST and both halves are zero.
        EXPECT_DOUBLE_EQ(lines[0].cgst, inter ? 0 : 6);
        EXPECT_DOUBLE_EQ(lines[0].sgst, inter ? 0 : 6);
        EXPECT_DOUBLE_EQ(lines[0].igst, inter ? 12 : 0);
        // Of 5 in stock, 2 went back.
        EXPECT_EQ(available(QStringLiteral("B") + id), 3);
    }
}

// The rate stored on the batch goes before the product's present one, so goods go back with the
// tax they came in with.
TEST_F(CreatePurchaseReturnScreenTest, AReturnIsTaxedAtTheRateItsBatchWasReceivedAt) {
    signIn();
    shop(QStringLiteral("Karnataka"));
    // Received at 12 %; the product's rate has since gone up to 18 %.
    product(QStringLiteral("P1"), 50, 80, 18);
    const Supplier s = supplier(QStringLiteral("S1"));
    batch(QStringLiteral("B1"), QStringLiteral("S1"), 5, 50, QStringLiteral("P1"), 12.0);
    CreatePurchaseReturnScreen* screen = entry();
    choose(screen, s);
    EXPECT_EQ(screen->batchLine(0), QStringLiteral("Batch: BN-B1 • Cost: ₹50.00 • GST: 12.0%"));
    press(screen->plusButton(0), 2);
    // 12 % of 100 is 12. Had the product's 18 % been used, the tax would read 18 and the total
    // 118.
    EXPECT_EQ(screen->summaryTexts(),
              (QStringList{QStringLiteral("₹100.00"), QStringLiteral("₹12.00"), QStringLiteral("₹112.00")}));
    // With false the tax comes out in the two halves, so CGST and SGST together must give the
    // whole 12.
    const auto lines = screen->linesFor(false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0].gstRate, 12);
    EXPECT_DOUBLE_EQ(lines[0].cgst + lines[0].sgst, 12);
}

// For a supplier without a GSTIN the batch's own 12 % is passed over: the return is worth its cost
// and carries no tax in any of the three columns.
TEST_F(CreatePurchaseReturnScreenTest, ASupplierWithoutAGstinTakesItsGoodsBackAtTheirCostWithNoTax) {
    signIn();
    shop(QStringLiteral("Karnataka"));
    product(QStringLiteral("P1"), 50, 80, 12);
    // 50 + 12 % that no credit came back for: the batch holds 56 a unit.
    const Supplier s = supplier(QStringLiteral("S1"), std::nullopt, std::nullopt, std::nullopt);
    batch(QStringLiteral("B1"), QStringLiteral("S1"), 5, 56, QStringLiteral("P1"), 12.0);
    CreatePurchaseReturnScreen* screen = entry();
    choose(screen, s);
    press(screen->plusButton(0), 2);
    // 2 × 56 = 112 and no tax. Adding 12 % again would give 125.44 and charge the supplier twice
    // for the same tax.
    EXPECT_EQ(screen->summaryTexts(),
              (QStringList{QStringLiteral("₹112.00"), QStringLiteral("₹0.00"), QStringLiteral("₹112.00")}));
    const auto lines = screen->linesFor(false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0].amount, 112);
    // All three taxes are summed so that none can hide in the column the split does not use.
    EXPECT_DOUBLE_EQ(lines[0].cgst + lines[0].sgst + lines[0].igst, 0);
}

// The plus and minus buttons carry the limits: each is disabled once its end of the range is
// reached, and a quantity back at zero also takes away the confirmation.
TEST_F(CreatePurchaseReturnScreenTest, QuantitiesStayBetweenNothingAndTheBatchsStock) {
    signIn();
    shop(QStringLiteral("Karnataka"));
    const Supplier s = supplier(QStringLiteral("S1"));
    // A product not in the catalogue: its id stands for its name, with no tax.
    batch(QStringLiteral("B1"), QStringLiteral("S1"), 3, 20, QStringLiteral("GONE"));
    CreatePurchaseReturnScreen* screen = entry();
    choose(screen, s);
    EXPECT_FALSE(screen->minusButton(0)->isEnabled());
    // Five presses on a stock of 3: the first three count, the other two change nothing.
    press(screen->plusButton(0), 5);
    EXPECT_EQ(screen->quantity(QStringLiteral("B1")), 3);
    EXPECT_FALSE(screen->plusButton(0)->isEnabled());
    EXPECT_EQ(screen->batchLine(0), QStringLiteral("Batch: BN-B1 • Cost: ₹20.00 • GST: 0.0%"));
    const auto lines = screen->linesFor(false);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].productName, QStringLiteral("GONE"));
    // The unit comes from the product too; with none to ask it stays empty, while the batch can
    // still be returned.
    EXPECT_EQ(lines[0].unit, QString());
    EXPECT_EQ(lines[0].cgst + lines[0].sgst + lines[0].igst, 0);
    // Four presses from 3 stop at 0 and do not go negative.
    press(screen->minusButton(0), 4);
    EXPECT_EQ(screen->quantity(QStringLiteral("B1")), 0);
    EXPECT_FALSE(screen->confirmButton()->isEnabled());

    // "Change Supplier" brings back the lookup; a supplier without stock shows so.
    ASSERT_TRUE(screen->changeSupplierButton()->isVisible());
    screen->changeSupplierButton()->click();
    EXPECT_EQ(screen->view(), CreatePurchaseReturnScreen::View::lookup);
    // S9 exists but has no batches, so the batch view opens on its empty text with nothing to
    // confirm.
    choose(screen, supplier(QStringLiteral("S9")));
    EXPECT_EQ(screen->emptyText(), QStringLiteral("No active stock found for this supplier"));
    EXPECT_FALSE(screen->confirmButton()->isEnabled());
}

// Two refusals run on one open screen. The first comes from the missing state, the second from
// stock that changed after the batches were loaded; neither may leave a row behind.
TEST_F(CreatePurchaseReturnScreenTest, RefusalsKeepEverythingAndStoreNothing) {
    signIn();
    product(QStringLiteral("P1"), 50, 80, 12);
    const Supplier s = supplier(QStringLiteral("S1"));
    batch(QStringLiteral("B1"), QStringLiteral("S1"), 5, 50);

    // No state on the shop's profile: the tax cannot be told.
    shop(QString());
    CreatePurchaseReturnScreen* screen = entry();
    choose(screen, s);
    press(screen->plusButton(0), 2);
    confirm(screen);
    EXPECT_EQ(snack(), QStringLiteral("Error: Vendor state not configured. Cannot determine tax treatment."));
    EXPECT_EQ(count(QStringLiteral("purchase_returns")), 0);

    // The batch sold out meanwhile: the service refuses and the screen keeps what was typed.
    shop(QStringLiteral("Karnataka"));
    // The stock is lowered behind the screen's back: it still holds a quantity of 2 while the
    // batch has 1 left. The refusal must therefore come when storing, not from the numbers on the
    // screen.
    db().connection().execute(
        QStringLiteral("UPDATE product_batches SET quantity_available = 1 WHERE batch_id = 'B1'"));
    screen->reasonField()->setText(QStringLiteral("Damaged"));
    confirm(screen);
    // The service's refusal reaches the user as the general message, not in its own words.
    EXPECT_EQ(snack(), QStringLiteral("An unexpected error occurred. Please try again."));
    EXPECT_EQ(screen->view(), CreatePurchaseReturnScreen::View::batches);
    EXPECT_EQ(screen->quantity(QStringLiteral("B1")), 2);
    EXPECT_EQ(screen->reasonField()->text(), QStringLiteral("Damaged"));
    EXPECT_EQ(count(QStringLiteral("purchase_returns")), 0);
    // The balance is still the opening 1000, so the refused return took nothing off what the shop
    // owes.
    EXPECT_EQ(balance(QStringLiteral("S1")), 1000);
}

// A return of 5 out of 5 leaves its batch at zero. Opening it for editing must still list that
// batch and its quantity, and saving with the quantity unchanged must leave stock and balance
// alone.
TEST_F(CreatePurchaseReturnScreenTest, AReasonOnlyEditOfAReturnThatEmptiedItsBatchMovesNothing) {
    signIn();
    shop(QStringLiteral("Karnataka"));
    product(QStringLiteral("P1"), 50, 80, 12);
    const Supplier s = supplier(QStringLiteral("S1"));
    batch(QStringLiteral("B1"), QStringLiteral("S1"), 5, 50);
    // The line is worked out by hand for an in-state return: 5 × 50 = 250, 12 % of it is 30, so 15
    // in each half.
    PurchaseReturnLineItem line(ctx().systemTime().now());
    line.productId = QStringLiteral("P1");
    line.productName = QStringLiteral("Product P1");
    line.batchId = QStringLiteral("B1");
    line.batchNumber = QStringLiteral("BN-B1");
    line.quantity = 5;
    line.costRate = 50;
    line.amount = 250;
    line.gstRate = 12;
    line.cgst = line.sgst = 15;
    PurchaseReturnService& returns = ctx().purchasing().purchaseReturns();
    // The return is booked through the service so that the stock really falls to zero before the
    // edit begins.
    const PurchaseReturn stored = onWorker([&] {
        return returns.processPurchaseReturn({line}, QStringLiteral("SUP-1"), QStringLiteral("Expiry"), s.supplierId,
                                             s.name);
    });
    ASSERT_EQ(available(QStringLiteral("B1")), 0);
    // Taken after the return was booked, so the comparison at the end measures the edit alone.
    const double owed = balance(QStringLiteral("S1"));
    const auto held = onWorker([&] { return returns.getReturnItems(stored.returnId); });

    CreatePurchaseReturnScreen* screen = entry(PurchaseReturnEdit{stored, held});
    ASSERT_EQ(screen->view(), CreatePurchaseReturnScreen::View::batches);
    // An existing return belongs to its supplier, so the edit does not offer another one.
    EXPECT_FALSE(screen->changeSupplierButton()->isVisible());
    ASSERT_EQ(screen->batches().size(), 1u);
    EXPECT_EQ(screen->quantity(QStringLiteral("B1")), 5);
    // The limit in an edit is what the batch has left plus what this return already holds: 0 + 5 =
    // 5. The quantity stands there already, so plus is off although the batch itself is empty.
    EXPECT_FALSE(screen->plusButton(0)->isEnabled());
    EXPECT_EQ(screen->referenceField()->text(), QStringLiteral("SUP-1"));
    // A different reference is put in the field on purpose. The check on the stored row shows that
    // saving an edit takes the new reason and keeps the old reference.
    screen->referenceField()->setText(QStringLiteral("OTHER"));
    screen->reasonField()->setText(QStringLiteral("Expired on arrival"));
    confirm(screen);
    EXPECT_EQ(snack(), QStringLiteral("Purchase return updated successfully"));
    EXPECT_EQ(available(QStringLiteral("B1")), 0);
    EXPECT_EQ(balance(QStringLiteral("S1")), owed);
    const auto row = db().returnsDao().getPurchaseReturnById(kVendor, stored.returnId);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->reason.value_or(QString()), QStringLiteral("Expired on arrival"));
    EXPECT_EQ(row->originalInvoiceNo.value_or(QString()), QStringLiteral("SUP-1"));
}

// The search page opens on top of the entry, and choosing a supplier there returns to the same
// entry with that supplier's batches loaded.
TEST_F(CreatePurchaseReturnScreenTest, TheSupplierPageListsMatchesAndEnterTakesTheHighlightedOne) {
    signIn();
    shop(QStringLiteral("Karnataka"));
    supplier(QStringLiteral("S1"), std::nullopt, QStringLiteral("9876543210"));
    // S1 has no batch and S2 has one, yet the page lists both before anything is typed: stock is
    // no condition for being found.
    supplier(QStringLiteral("S2"));
    batch(QStringLiteral("B2"), QStringLiteral("S2"), 4, 10);
    CreatePurchaseReturnScreen* screen = entry();
    screen->searchButton()->click();
    auto* page = qobject_cast<SupplierReturnSearchDelegate*>(router->currentScreen());
    ASSERT_TRUE(page);
    ASSERT_TRUE(processEventsUntil([&] { return !page->isSearching(); }));
    EXPECT_EQ(page->results().size(), 2u);
    page->searchField()->setText(QStringLiteral("zzz"));
    // Waiting on isSearching() alone works as long as a change of text marks the page as searching
    // at once; otherwise the wait would end on the previous answer.
    ASSERT_TRUE(processEventsUntil([&] { return !page->isSearching(); }));
    EXPECT_TRUE(page->showsNoMatch());
    page->searchField()->setText(QStringLiteral("Supplier S2"));
    ASSERT_TRUE(processEventsUntil([&] { return !page->isSearching() && page->results().size() == 1; }));
    // The key goes to the search field, which keeps the focus while typing, and takes the
    // highlighted result without a step into the list.
    QTest::keyClick(page->searchField(), Qt::Key_Return);
    // Both conditions are needed: the page must have closed, and the entry must have finished
    // loading the batches of the supplier it was given.
    ASSERT_TRUE(processEventsUntil([&] { return router->currentScreen() == screen && !screen->isLoading(); }));
    ASSERT_TRUE(screen->supplier());
    EXPECT_EQ(screen->supplier()->supplierId, QStringLiteral("S2"));
    EXPECT_EQ(screen->batches().size(), 1u);
}

} // namespace
