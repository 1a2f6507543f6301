/*
 * Drives the stock receipt form as a user at the keyboard would: choose a product and a supplier,
 * fill in quantity, prices and dates, save, and look at what reached the database. Saving passes a
 * fixed row of checks before a worker writes the batch, its ledger entry and the supplier's
 * balance, so the tests wait for the form to close with true before they read. That result is kept
 * in popped, which has to be reset before a second save in the same test. The remaining tests
 * follow the form's layout, its search pages, the date picker and the keyboard focus between them.
 */
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>

#include "database/daos/financial_dao.h"
#include "purchasing_screen_fixture.h"
#include "screens/purchasing/product_search_delegate.h"
#include "screens/purchasing/purchase_entry_screen.h"
#include "screens/purchasing/supplier_search_delegate.h"
#include "services/purchasing/supplier_service.h"
#include "widgets/keyboard_list_view.h"
#include "support/named_child.h"
#include "widgets/responsive.h"

using namespace purchasing_screens;

namespace {

using Entry = PurchaseEntryScreen;

// The fixture opens the form through the router, so the search pages it starts and the result it
// closes with go the same way as in the running program.
class PurchaseEntryTest : public PurchasingScreenTest {
protected:
    // Returns once a supplier is set, so a test that picks its own does so after the default has
    // arrived.
    Entry* entry() {
        auto* screen = open<Entry>(kPurchaseEntryRoute);
        EXPECT_TRUE(screen);
        // The walk-in supplier arrives by itself.
        EXPECT_TRUE(processEventsUntil([&] { return screen->supplier().has_value(); }));
        return screen;
    }
    // A supplier in the shop's state, so the GST splits in two halves.
    Supplier supplier(const QString& name) {
        // The supplier goes through the service with a generated id, not straight into the table,
        // so several can be made in one test without choosing ids.
        Supplier s = Supplier::create({QString(), name, kVendor, QStringLiteral("U1"), {}}, ctx().systemTime().now());
        s.supplierId = ctx().purchasing().suppliers().generateSupplierId();
        ctx().purchasing().suppliers().saveSupplier(s);
        return s;
    }
    // All three fields are overwritten. Leaving out the MRP empties that field, including a price
    // filled in from the product.
    void fill(Entry* screen, const QString& quantity, const QString& cost, const QString& mrp = QString()) {
        screen->field(Entry::Quantity)->setText(quantity);
        screen->field(Entry::Cost)->setText(cost);
        screen->field(Entry::Mrp)->setText(mrp);
    }
    // A form that has not closed gives no value, which counts as false, so this can be polled
    // while the save runs.
    bool closedWithTrue() {
        return popped.as<bool>().value_or(false);
    }
    QStringList batchNumbers(const QString& productId) {
        QStringList out;
        for (const ProductBatchRow& row : db().productDao().getBatchesForProduct(kVendor, productId))
            out << row.batchNumber;
        out.sort();
        return out;
    }
};

// The day is kept where the target month has it and cut to that month's last day where it does
// not: 31 January 2024 plus 1 becomes 29 February, and 29 February 2024 plus 12 becomes 28
// February 2025.
TEST(PurchaseEntryDates, MonthsAfterADateKeepTheDayOrTakeTheMonthsLast) {
    struct Case {
        QDate from;
        int months;
        QDate expected;
    };
    for (const Case& c :
         {Case{QDate(2024, 1, 31), 1, QDate(2024, 2, 29)}, Case{QDate(2023, 8, 31), 6, QDate(2024, 2, 29)},
          Case{QDate(2024, 11, 15), 3, QDate(2025, 2, 15)}, Case{QDate(2024, 2, 29), 12, QDate(2025, 2, 28)},
          Case{QDate(2024, 12, 31), 14, QDate(2026, 2, 28)}}) {
        // The time of day is dropped: 15:45 goes in and midnight comes out.
        const QDateTime result = Entry::addMonths(QDateTime(c.from, QTime(15, 45)), c.months);
        EXPECT_EQ(result, QDateTime(c.expected, QTime(0, 0))) << c.from.toString().toStdString() << " + " << c.months;
    }
}

// Blanks count as missing, "." is no number and "1.5" is not whole. An empty optional field
// passes. "0" passes here as well; it is savePurchase() that asks for a quantity of at least 1.
TEST(PurchaseEntryFields, EachFieldGivesTheFirstRuleItBreaks) {
    EXPECT_EQ(Entry::checkField(QStringLiteral("  "), true, true, false), Entry::kRequired);
    EXPECT_EQ(Entry::checkField(QStringLiteral("."), true, false, true), Entry::kInvalidNumber);
    EXPECT_EQ(Entry::checkField(QStringLiteral("1.5"), true, true, false), Entry::kWholeOnly);
    EXPECT_FALSE(Entry::checkField(QString(), false, false, true));
    EXPECT_FALSE(Entry::checkField(QStringLiteral("0"), true, true, false));
}

// Each round mends what the last one complained of, so the next message shows which check follows:
// product, quantity, dates, then cost against MRP. The form stays open throughout.
TEST_F(PurchaseEntryTest, TheSaveStopsAtTheFirstStepThatFails) {
    signIn();
    const Product p = product(QStringLiteral("P1"), 40, 50);
    Entry* screen = entry();
    screen->savePurchase();
    EXPECT_EQ(snack(), QStringLiteral("Please select a product (F1)"));

    screen->selectProduct(p);
    // Choosing a product fills in its own cost and MRP, so the later rounds need to change just
    // the field under test.
    EXPECT_EQ(screen->field(Entry::Cost)->text(), QStringLiteral("40.0"));
    EXPECT_EQ(screen->field(Entry::Mrp)->text(), QStringLiteral("50.0"));
    screen->field(Entry::Quantity)->setText(QStringLiteral("0"));
    screen->savePurchase();
    EXPECT_EQ(snack(), QStringLiteral("Quantity must be at least 1."));

    screen->field(Entry::Quantity)->setText(QStringLiteral("10"));
    screen->setDate(Entry::DateKind::manufacturing, QDateTime(QDate(2025, 3, 1), QTime(0, 0)));
    // 23:00 on the same day is later by the clock but is still refused: the two dates are compared
    // by day.
    screen->setDate(Entry::DateKind::expiry, QDateTime(QDate(2025, 3, 1), QTime(23, 0)));
    screen->savePurchase();
    EXPECT_EQ(snack(), QStringLiteral("Expiry date must be after manufacturing date"));

    screen->setDate(Entry::DateKind::expiry, QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    // 60 against the MRP of 50 from the product. This is a question and not a refusal, as the user
    // may go on.
    screen->field(Entry::Cost)->setText(QStringLiteral("60"));
    screen->savePurchase();
    QMessageBox* box = dialog(QStringLiteral("costAboveMrpDialog"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Cost above MRP?"));
    EXPECT_TRUE(
        box->informativeText().startsWith(QStringLiteral("Unit Cost (₹60.00) is higher than Unit MRP (₹50.00).")));
    click(box, QStringLiteral("Go Back"));
    // Going back must write nothing, and an absence has no event to wait for. The pause and the
    // emptied thread pool give a save that had started by mistake time to reach the table before
    // it is counted.
    QTest::qWait(50);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_FALSE(screen->isSaving());
    EXPECT_EQ(count(QStringLiteral("product_batches")), 0);
    EXPECT_EQ(router->currentScreen(), screen);
}

// Follows one receipt into each place it must reach: the batch, the product's total stock, its
// preferred supplier, the ledger and the supplier's balance.
TEST_F(PurchaseEntryTest, AReceiptStocksTheBatchAndCreditsTheSupplierWithItsGst) {
    signIn();
    const Product p = product(QStringLiteral("P1"), 40, 50, 12);
    const Supplier ramesh = supplier(QStringLiteral("Ramesh Traders"));
    Entry* screen = entry();
    // Before anything is chosen the form stands on the walk-in supplier; selectSupplier() replaces
    // it.
    EXPECT_EQ(screen->supplier()->supplierId, SupplierService::kWalkInId);
    screen->selectProduct(p);
    screen->selectSupplier(ramesh);
    fill(screen, QStringLiteral("10"), QStringLiteral("40"), QStringLiteral("50"));
    // The spaces must not become part of the number, or "B12" and " B12 " would be different
    // batches. The message below shows it trimmed.
    screen->field(Entry::Batch)->setText(QStringLiteral(" B12 "));
    screen->field(Entry::Invoice)->setText(QStringLiteral("INV-9"));
    // Ctrl+S stands in for the save button and must run the same save.
    QTest::keyClick(screen, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] { return closedWithTrue(); }));
    EXPECT_EQ(snack(), QStringLiteral("Stock added to batch \"B12\""));

    const auto batches = db().productDao().getBatchesForProduct(kVendor, QStringLiteral("P1"));
    ASSERT_EQ(batches.size(), 1u);
    const ProductBatchRow& batch = batches[0];
    EXPECT_EQ(batch.quantityAvailable, 10);
    EXPECT_EQ(batch.supplierId, ramesh.supplierId);
    EXPECT_EQ(batch.invoiceNumber, QStringLiteral("INV-9"));
    EXPECT_EQ(db().productDao().getProductById(kVendor, QStringLiteral("P1"))->totalStock, 10);
    EXPECT_EQ(db().productDao().getProductById(kVendor, QStringLiteral("P1"))->preferredSupplierId, ramesh.supplierId);
    // The receipt's ledger entry is found by the batch id behind a prefix, and its change is the
    // quantity received.
    const auto ledger =
        db().financialDao().getLedgerEntry(kVendor, batch.batchId, QStringLiteral("RCV_") + batch.batchId);
    ASSERT_TRUE(ledger);
    EXPECT_EQ(ledger->appliedDelta, 10);
    // 10 × 40 and 12 % of it.
    EXPECT_DOUBLE_EQ(db().supplierDao().getSupplierById(kVendor, ramesh.supplierId)->outstandingBalance, 448);
}

// Without dates and without a typed number, the cost written with two decimals names the batch, so
// equal costs meet in one batch and a different cost must not be mixed into it.
TEST_F(PurchaseEntryTest, DatelessReceiptsAtOneCostShareABatchAndAnotherCostGetsItsOwn) {
    signIn();
    const Product p = product(QStringLiteral("P1"), 45, 60);
    for (const QString& cost : {QStringLiteral("45"), QStringLiteral("45")}) {
        Entry* screen = entry();
        screen->selectProduct(p);
        screen->setHasDates(false);
        fill(screen, QStringLiteral("5"), cost, QStringLiteral("60"));
        // The result of the round before is still held here; without the reset the wait would end
        // at once and the table would be read too early.
        popped.reset();
        screen->savePurchase();
        ASSERT_TRUE(processEventsUntil([&] { return closedWithTrue(); }));
    }
    EXPECT_EQ(batchNumbers(QStringLiteral("P1")), QStringList{QStringLiteral("45.00")});
    // The second receipt of 5 was added to the first: 5 + 5 = 10 in a single batch.
    EXPECT_EQ(db().productDao().getBatchesForProduct(kVendor, QStringLiteral("P1"))[0].quantityAvailable, 10);

    Entry* screen = entry();
    screen->selectProduct(p);
    screen->setHasDates(false);
    fill(screen, QStringLiteral("5"), QStringLiteral("48"), QStringLiteral("60"));
    // The number of the existing batch is typed for goods at 48. That batch holds stock at 45, so
    // the receipt gets the free name "45.00-2" and the old batch keeps its cost.
    screen->field(Entry::Batch)->setText(QStringLiteral("45.00"));
    popped.reset();
    screen->savePurchase();
    ASSERT_TRUE(processEventsUntil([&] { return closedWithTrue(); }));
    EXPECT_EQ(snack(), QStringLiteral("Stock added to batch \"45.00-2\""));
    EXPECT_EQ(batchNumbers(QStringLiteral("P1")), (QStringList{QStringLiteral("45.00"), QStringLiteral("45.00-2")}));
}

// Two further saves are asked for, by key and by call, while the first has not closed the form.
// They must be dropped, not queued.
TEST_F(PurchaseEntryTest, ASecondSaveWhileOneRunsDoesNothing) {
    signIn();
    const Product p = product(QStringLiteral("P1"), 40, 50);
    Entry* screen = entry();
    screen->selectProduct(p);
    fill(screen, QStringLiteral("3"), QStringLiteral("40"), QStringLiteral("50"));
    QTest::keyClick(screen, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(screen, Qt::Key_S, Qt::ControlModifier);
    screen->savePurchase();
    ASSERT_TRUE(processEventsUntil([&] { return closedWithTrue(); }));
    // The form closes with the first save. Emptying the pool lets a second one, had it started,
    // write its stock too, so that the count would show it.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(count(QStringLiteral("product_batches")), 1);
    // 3 and not 6 or 9: the quantity shows repeats that went into the same batch, which the row
    // count cannot.
    EXPECT_EQ(db().productDao().getBatchesForProduct(kVendor, QStringLiteral("P1"))[0].quantityAvailable, 3);
}

// The widths lie on either side of each change of layout: 849 is still mobile and 850 tablet, 1099
// still tablet and 1100 desktop.
TEST_F(PurchaseEntryTest, TheFormFollowsTheWidthClass) {
    signIn();
    const Product p = product(QStringLiteral("P1"), 40, 50);
    Entry* screen = entry();
    screen->selectProduct(p);
    struct Case {
        int width;
        Responsive::Layout layout;
        QStringList cards;
        QString quantityLabel;
    };
    // Tablet and desktop share two cards; mobile has three and names its quantity field
    // differently.
    const QStringList wide{QStringLiteral("Batch & Inventory"), QStringLiteral("Procurement Source")};
    for (const Case& c : {Case{849,
                               Responsive::Layout::mobile,
                               {QStringLiteral("Batch Details"), QStringLiteral("Quantity & Pricing"),
                                QStringLiteral("Procurement Source")},
                               QStringLiteral("Stock Quantity")},
                          Case{850, Responsive::Layout::tablet, wide, QStringLiteral("Received Quantity")},
                          Case{1099, Responsive::Layout::tablet, wide, QStringLiteral("Received Quantity")},
                          Case{1100, Responsive::Layout::desktop, wide, QStringLiteral("Received Quantity")}}) {
        // The form lays itself out again in answer to the resize, so events must run before it is
        // read.
        window->resize(c.width, 800);
        QCoreApplication::processEvents();
        EXPECT_EQ(screen->layoutClass(), c.layout) << c.width;
        EXPECT_EQ(screen->cardTitles(), c.cards) << c.width;
        EXPECT_EQ(screen->label(Entry::Quantity)->text(), c.quantityLabel) << c.width;
        // The line about the shortcut keys is left out on mobile.
        EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("shortcutHint"))->isVisibleTo(window.get()),
                  c.layout != Responsive::Layout::mobile)
            << c.width;
    }
}

// The highlight moves by keys pressed in the search field, so the user never has to leave it. Both
// search pages return to the form that opened them and hand it their choice.
TEST_F(PurchaseEntryTest, ThePickersMoveTheirHighlightRoundAndChooseWithEnter) {
    signIn();
    // P0 to P2 match "Product P"; Q9 is there to be left out.
    for (int i = 0; i < 3; ++i) product(QStringLiteral("P%1").arg(i), 10, 20);
    product(QStringLiteral("Q9"), 10, 20);
    Entry* screen = entry();
    QTest::keyClick(screen, Qt::Key_F1);
    auto* picker = qobject_cast<receipt::ProductSearchDelegate*>(router->currentScreen());
    ASSERT_TRUE(picker);
    // An empty query searches nothing.
    EXPECT_EQ(picker->messageText(),
              QStringLiteral("Search Products\nEnter product name or scan barcode to add stock"));
    QTest::keyClicks(picker->searchField(), QStringLiteral("Product P"));
    ASSERT_TRUE(processEventsUntil([&] { return picker->isListShown() && picker->results().size() == 3; }));
    EXPECT_EQ(picker->list()->currentRow(), 0);
    // Up from the first of three rows goes round to the last, row 2, and Down from there comes
    // back to row 0.
    QTest::keyClick(picker->searchField(), Qt::Key_Up);
    EXPECT_EQ(picker->list()->currentRow(), 2);
    QTest::keyClick(picker->searchField(), Qt::Key_Down);
    EXPECT_EQ(picker->list()->currentRow(), 0);
    QTest::keyClick(picker->searchField(), Qt::Key_Down);
    EXPECT_EQ(picker->list()->currentRow(), 1);
    // A shorter answer starts again from its first row.
    picker->searchField()->setText(QStringLiteral("Product P2"));
    ASSERT_TRUE(processEventsUntil([&] { return picker->isListShown() && picker->results().size() == 1; }));
    EXPECT_EQ(picker->list()->currentRow(), 0);
    picker->searchField()->setText(QStringLiteral("Product P"));
    ASSERT_TRUE(processEventsUntil([&] { return picker->isListShown() && picker->results().size() == 3; }));
    // The new answer begins at row 0, so one Down reaches row 1, and Enter takes P1.
    QTest::keyClick(picker->searchField(), Qt::Key_Down);
    QTest::keyClick(picker->searchField(), Qt::Key_Return);
    ASSERT_EQ(router->currentScreen(), screen);
    ASSERT_TRUE(screen->product());
    EXPECT_EQ(screen->product()->productId, QStringLiteral("P1"));
    // After the product the cursor stands in the batch field, ready for the next entry.
    EXPECT_TRUE(screen->field(Entry::Batch)->hasFocus());

    // The numbers are padded to two digits so that sorting by name is also sorting by number. 55
    // is more than the page lists.
    for (int i = 0; i < 55; ++i) supplier(QStringLiteral("Supplier %1").arg(i, 2, 10, QLatin1Char('0')));
    QTest::keyClick(screen, Qt::Key_F2);
    auto* suppliers = qobject_cast<receipt::SupplierSearchDelegate*>(router->currentScreen());
    ASSERT_TRUE(suppliers);
    ASSERT_TRUE(processEventsUntil([&] { return !suppliers->isSearching(); }));
    // An empty query lists the first 50 by name; the walk-in supplier sorts among them.
    EXPECT_EQ(suppliers->results().size(), 50u);
    EXPECT_EQ(suppliers->results().front().name, QStringLiteral("Supplier 00"));
    suppliers->searchField()->setText(QStringLiteral("nobody"));
    ASSERT_TRUE(processEventsUntil([&] { return !suppliers->isSearching(); }));
    EXPECT_EQ(suppliers->emptyTitle(), QStringLiteral("No suppliers found matching \"nobody\""));
    suppliers->searchField()->setText(QStringLiteral("Supplier 07"));
    ASSERT_TRUE(processEventsUntil([&] { return !suppliers->isSearching() && suppliers->results().size() == 1; }));
    // A list view receives its mouse events through its viewport, so the click is aimed there, at
    // the middle of the first row.
    QTest::mouseClick(suppliers->list()->viewport(), Qt::LeftButton, {},
                      suppliers->list()->visualRect(suppliers->list()->model()->index(0, 0)).center());
    ASSERT_EQ(router->currentScreen(), screen);
    EXPECT_EQ(screen->supplier()->name, QStringLiteral("Supplier 07"));
    EXPECT_EQ(screen->field(Entry::SupplierName)->text(), QStringLiteral("Supplier 07"));
}

// Goes through date, supplier and invoice number without the mouse. Keys are sent to whatever has
// the focus, so a wrong focus makes the test fail.
TEST_F(PurchaseEntryTest, TheDatePickerTakesItsDateOnEnterAndTheSupplierChoiceLeadsToTheInvoiceNumber) {
    signIn();
    supplier(QStringLiteral("Ramesh Traders"));
    Entry* screen = entry();
    const QDate today = ctx().clock().now().date();
    QTest::keyClick(screen, Qt::Key_F5);
    QDialog* picker = nullptr;
    // The dialog is a window of its own and not a child to be looked up on the form, so it is
    // found by name among the visible top-level windows.
    ASSERT_TRUE(processEventsUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("datePicker") && w->isVisible()) picker = qobject_cast<QDialog*>(w);
        return picker != nullptr;
    }));
    auto* calendar = picker->findChild<QCalendarWidget*>();
    ASSERT_TRUE(calendar);
    // Keyboard focus exists only in an active window; the next wait makes sure it has landed
    // inside the calendar before a key is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker));
    ASSERT_TRUE(processEventsUntil([&] { return calendar->isAncestorOf(QApplication::focusWidget()); }));
    // The arrows move the day in the calendar, and Enter there takes it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(calendar->selectedDate(), today.addDays(-1));
    // The dialog may be deleted as it closes, so the wait uses a pointer that turns null and does
    // not touch the old one.
    QPointer<QDialog> alive(picker);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return !alive || !alive->isVisible(); }));
    EXPECT_EQ(screen->date(Entry::DateKind::purchase).date(), today.addDays(-1));

    // The supplier is chosen by keys, and what is typed next is the supplier's invoice number.
    if (QApplication::activeWindow() != screen->window()) {
        screen->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen->window()));
    }
    QTest::keyClick(screen, Qt::Key_F2);
    auto* suppliers = qobject_cast<receipt::SupplierSearchDelegate*>(router->currentScreen());
    ASSERT_TRUE(suppliers);
    QTest::keyClicks(suppliers->searchField(), QStringLiteral("Ramesh"));
    ASSERT_TRUE(processEventsUntil([&] { return !suppliers->isSearching() && suppliers->results().size() == 1; }));
    QTest::keyClick(suppliers->searchField(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return router->currentScreen() == screen; }));
    EXPECT_EQ(screen->supplier()->name, QStringLiteral("Ramesh Traders"));
    // The focus may move after the search page has closed, so pending events are run first.
    QCoreApplication::processEvents();
    ASSERT_TRUE(QApplication::focusWidget());
    // Typed into the focused widget and not into the invoice field by name: the text arriving
    // there is the proof that the focus was set.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("4521"));
    EXPECT_EQ(screen->field(Entry::Invoice)->text(), QStringLiteral("4521"));
}

} // namespace

namespace {

// Without the AI right the scan must be out of reach both by key and by button; with it, a
// finished scan takes the entry form down as well.
TEST_F(PurchaseEntryTest, TheBillScanOpensOnlyWithTheAiRightAndABookedScanClosesTheEntryWithTrue) {
    signIn(QStringLiteral("manager"), {QStringLiteral("procurement_add")});
    Entry* screen = entry();
    QTest::keyClick(screen, Qt::Key_F6);
    EXPECT_EQ(router->currentScreen(), screen);
    // The depth is unchanged: the key opened nothing on top of the entry.
    EXPECT_EQ(router->depth(), 2);
    // The button may carry its name as text or as tooltip, so both are checked on each button of
    // the form.
    for (QPushButton* b : screen->findChildren<QPushButton*>()) {
        EXPECT_NE(b->toolTip(), QStringLiteral("Scan Purchase Bill (AI)"));
        EXPECT_NE(b->text(), QStringLiteral("Scan Purchase Bill (AI)"));
    }

    signIn(QStringLiteral("manager"), {QStringLiteral("procurement_add"), QStringLiteral("ai_assistant")});
    // A new form is opened after the second sign-in, so that it is built with the new rights.
    screen = entry();
    QTest::keyClick(screen, Qt::Key_F6);
    ASSERT_EQ(router->currentScreen()->objectName(), QStringLiteral("AiPurchaseScanScreen"));
    // The scan closes with true once it has booked: the entry closes with it.
    router->pop(kAiPurchaseScanRoute, true);
    // Scan page and entry have both gone, leaving the one screen beneath them, and the entry
    // passed the true on to its own opener.
    EXPECT_EQ(router->depth(), 1);
    EXPECT_TRUE(closedWithTrue());
}

} // namespace
