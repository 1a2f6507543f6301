// The billing screen worked from the keyboard: which layout a window gets, which key opens which
// step, how the line keys move the selection and change the selected line, and what the summary
// shows.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include "billing_screen_fixture.h"
#include "app/app_routes.h"
#include "support/named_child.h"

namespace billing_screen {
namespace {

// Asks whether the widget would show if its window did, so the answer does not depend on the
// window itself being on screen. A null widget counts as not shown.
bool shown(QWidget* w) { return w && w->isVisibleTo(w->window()); }

// Each breakpoint is tried from both sides: 1100 is the narrowest desktop, 1099 down to 850 is
// tablet, and 849 is mobile. The summary panel belongs to the desktop and the bottom panel to the
// other two, while the floating button appears on the tablet alone.
TEST_F(BillingScreenTest, TheWindowWidthChoosesTheLayout) {
    struct Case {
        int width;
        Responsive::Layout layout;
        bool summary;
        bool floatingAdd;
    };
    const Case cases[] = {
        {1100, Responsive::Layout::desktop, true, false},
        {1099, Responsive::Layout::tablet, false, true},
        {850, Responsive::Layout::tablet, false, true},
        {849, Responsive::Layout::mobile, false, false},
    };
    CreateInvoiceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    for (const Case& c : cases) {
        window->resize(c.width, 800);
        // Both conditions are needed: 1099 and 850 have the same layout class, so the class by
        // itself could not show that the new width has arrived.
        ASSERT_TRUE(processEventsUntil([&] { return window->width() == c.width && screen->layoutClass() == c.layout; }))
            << c.width << " " << window->width();
        EXPECT_EQ(shown(namedChild<QWidget>(screen, QStringLiteral("summaryPanel"))), c.summary) << c.width;
        EXPECT_EQ(shown(namedChild<QWidget>(screen, QStringLiteral("bottomPanel"))), !c.summary) << c.width;
        EXPECT_EQ(shown(namedChild<QPushButton>(screen, QStringLiteral("floatingAdd"))), c.floatingAdd) << c.width;
    }
    EXPECT_EQ(namedChild<QPushButton>(screen, QStringLiteral("floatingAdd"))->text(),
              QStringLiteral("🛒 Add Products"));
}

TEST_F(BillingScreenTest, EachStepKeyOpensItsStepOnlyWithExactlyItsModifiers) {
    CreateInvoiceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* step; // none: the key does nothing
    };
    // A row with a modifier expects an empty list: F1 opens addProduct, but Ctrl+F1 opens nothing.
    const Case cases[] = {
        {Qt::Key_F1, Qt::NoModifier, "addProduct"},
        {Qt::Key_F2, Qt::NoModifier, "selectCustomer"},
        {Qt::Key_F3, Qt::NoModifier, "newCustomer"},
        {Qt::Key_F4, Qt::NoModifier, "editCustomer"},
        {Qt::Key_F5, Qt::NoModifier, "walkIn"},
        {Qt::Key_F6, Qt::NoModifier, "scanBarcode"},
        {Qt::Key_F1, Qt::ControlModifier, nullptr},
        {Qt::Key_F2, Qt::ShiftModifier, nullptr},
        {Qt::Key_F3, Qt::AltModifier, nullptr},
        {Qt::Key_F6, Qt::MetaModifier, nullptr},
        {Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier, nullptr},
    };
    for (const Case& c : cases) {
        // Cleared before each key and compared as a whole list, so a key that opened its step
        // twice, or a second step besides its own, fails too.
        calls.clear();
        press(c.key, c.modifiers);
        EXPECT_EQ(calls, c.step ? QStringList{QString::fromLatin1(c.step)} : QStringList{})
            << "key " << c.key << " modifiers " << int(c.modifiers);
    }
    EXPECT_EQ(screen->cart().state().paymentMode, QStringLiteral("Cash")); // Ctrl+Shift+M cycled nothing
}

TEST_F(BillingScreenTest, WithoutRegisteredStepsTheStepKeysDoNothing) {
    // An empty registration takes the place of the recording steps before the screen opens. The
    // keys must then neither record a call nor push a page over the bill.
    registerBillingFlows({});
    CreateInvoiceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    for (int key : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F5}) press(key);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(router->currentScreen(), screen);
}

TEST_F(BillingScreenTest, TheWalkInStepClearsTheSelection) {
    product(QStringLiteral("P1"), 112, 12);
    CreateInvoiceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    add(screen, QStringLiteral("P1"));
    // The added line starts out selected, so the -1 after F5 is a real change and not the initial
    // value.
    ASSERT_EQ(screen->selectedIndex(), 0);
    press(Qt::Key_F5);
    EXPECT_EQ(screen->selectedIndex(), -1);
    EXPECT_EQ(screen->cart().state().customerId, QStringLiteral("CUST000"));
}

TEST_F(BillingScreenTest, CtrlMCyclesThePaymentModeAndAnUnknownModeGoesToCash) {
    CreateInvoiceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    // Starting from Cash, four presses go once round the cycle and end on Cash again. The chooser
    // has to follow the cart each time, not only the state behind it.
    for (const char* next : {"UPI", "Card", "Credit", "Cash"}) {
        press(Qt::Key_M, Qt::ControlModifier);
        EXPECT_EQ(screen->cart().state().paymentMode, QString::fromLatin1(next));
        EXPECT_EQ(namedChild<QComboBox>(screen, QStringLiteral("paymentModeChooser"))->currentText(),
                  QString::fromLatin1(next));
    }
    // A mode outside the cycle matches no entry of the chooser, hence index -1. The next Ctrl+M
    // then starts over at Cash instead of stepping on to UPI.
    screen->cart().setPaymentMode(QStringLiteral("Cheque"));
    EXPECT_EQ(namedChild<QComboBox>(screen, QStringLiteral("paymentModeChooser"))->currentIndex(), -1);
    press(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(screen->cart().state().paymentMode, QStringLiteral("Cash"));
}

TEST_F(BillingScreenTest, AnEmptyCartClosesAtOnceOnEscape) {
    CreateInvoiceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    press(Qt::Key_Escape);
    // The close has happened by the time the key press returns, so nothing is waited for here; the
    // discard path further down has to poll for it.
    EXPECT_TRUE(closed);
    EXPECT_EQ(openDialogs<ConfirmationDialog>(), 0);
}

// Goes through the question's answers in turn: Enter on the keep button, Escape inside the
// question, and the discard button. The first two leave the bill open, and only the last one
// closes it.
TEST_F(BillingScreenTest, ACartWithLinesIsKeptOnEnterAndDiscardedOnlyByItsButton) {
    product(QStringLiteral("P1"), 112, 12);
    CreateInvoiceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    add(screen, QStringLiteral("P1"), 2);
    // Two Escapes, as when the first one closed the product search: the second reaches the screen.
    press(Qt::Key_Escape);
    ConfirmationDialog* ask = discardQuestion();
    ASSERT_NE(ask, nullptr);
    EXPECT_FALSE(closed);
    EXPECT_EQ(ask->cancelButton()->text(), CreateInvoiceScreen::kKeepBill);
    EXPECT_EQ(ask->confirmButton()->text(), CreateInvoiceScreen::kDiscard);
    // Enter goes to the keep button only as the default answer if that button really has the
    // focus. focusWidget() reports the application's focus, so the question must be the active
    // window before that can be checked.
    ASSERT_TRUE(QTest::qWaitForWindowActive(ask));
    EXPECT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == ask->cancelButton(); }));
    QTest::keyClick(ask->cancelButton(), Qt::Key_Return);
    // The question goes away through the event loop, so its count is polled before the bill is
    // looked at.
    ASSERT_TRUE(processEventsUntil([&] { return openDialogs<ConfirmationDialog>() == 0; }));
    EXPECT_FALSE(closed);
    EXPECT_EQ(router->currentScreen(), screen);
    EXPECT_EQ(screen->cart().state().items.size(), 1u);

    // The back button asks as Escape does.
    auto* back = screen->findChild<QPushButton*>(QStringLiteral("billBack"));
    ASSERT_NE(back, nullptr);
    back->click();
    ask = discardQuestion();
    ASSERT_NE(ask, nullptr);
    // Escape while it asks is the question's own "no", never a close.
    QTest::keyClick(ask->cancelButton(), Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return openDialogs<ConfirmationDialog>() == 0; }));
    EXPECT_FALSE(closed);

    press(Qt::Key_Escape);
    ask = discardQuestion();
    ASSERT_NE(ask, nullptr);
    ask->confirmButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return closed; }));
    // Discarding hands no result back to the opener, writes no invoice row, and leaves nothing
    // behind for the next bill, whose cart starts empty.
    EXPECT_FALSE(popped.has_value());
    EXPECT_EQ(count(QStringLiteral("invoices")), 0);
    CreateInvoiceScreen* next = open();
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->cart().state().items.empty());
}

// Three lines, the cart's order P1, P2, P3.
class ThreeLines : public BillingScreenTest {
protected:
    // Each line is one unit at 112, so this bill comes to 3 × 112 = 336. The products are stored
    // before the screen opens, and the lines are added in the order the tests rely on.
    void SetUp() override {
        BillingScreenTest::SetUp();
        for (const char* id : {"P1", "P2", "P3"}) product(QString::fromLatin1(id), 112, 12);
        screen = open();
        ASSERT_NE(screen, nullptr);
        for (const char* id : {"P1", "P2", "P3"}) add(screen, QString::fromLatin1(id));
    }
    // Gives the id of the line at a cart position. The position must exist: 0 to 2 as long as no
    // line has been removed.
    QString line(int i) const { return screen->cart().state().items[size_t(i)].lineItemId; }
    // Collects product ids in cart order, so one comparison checks both which lines are left and
    // that their order is unchanged.
    QStringList names() const {
        QStringList out;
        for (const InvoiceLineItem& l : screen->cart().state().items) out << l.productId;
        return out;
    }
    // Set by SetUp(), and pointed at a new bill for each case of the removal test.
    CreateInvoiceScreen* screen = nullptr;
};

TEST_F(ThreeLines, AnAddedLineIsSelectedAndTheArrowsStopAtTheEnds) {
    EXPECT_EQ(screen->selectedIndex(), 2);
    struct Step {
        int from;
        int key;
        int to;
    };
    // With nothing selected (-1), Down enters at the first line and Up at the last, index 2. At
    // the ends the arrows stay put instead of wrapping: Down from 2 remains 2 and Up from 0
    // remains 0.
    const Step steps[] = {
        {-1, Qt::Key_Down, 0}, {-1, Qt::Key_Up, 2}, {2, Qt::Key_Down, 2}, {0, Qt::Key_Up, 0}, {0, Qt::Key_Down, 1}};
    for (const Step& s : steps) {
        screen->setSelectedIndex(s.from);
        press(s.key);
        EXPECT_EQ(screen->selectedIndex(), s.to) << "from " << s.from << " key " << s.key;
    }
    // The arrows are the line keys wherever the focus is inside the screen: the payment chooser
    // does not turn them into a change of mode.
    namedChild<QComboBox>(screen, QStringLiteral("paymentModeChooser"))->setFocus();
    // The table ended on index 1, so one Down reaches index 2, which the chip, counting from 1,
    // calls Item 3.
    press(Qt::Key_Down);
    EXPECT_EQ(screen->selectedIndex(), 2);
    EXPECT_EQ(screen->cart().state().paymentMode, QStringLiteral("Cash"));
    auto* chip = screen->findChild<QLabel*>(QStringLiteral("selectedChip"));
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), QStringLiteral("Item 3 selected"));
    EXPECT_TRUE(screen->itemCard(2)->property("selected").toBool());
    EXPECT_FALSE(screen->itemCard(1)->property("selected").toBool());
}

TEST_F(ThreeLines, TheLineKeysAndEscapeComeBeforeTheWindowsOwnShortcuts) {
    // The application window binds Escape (and might bind any key) for every page.
    int windowShortcuts = 0;
    // Both signals are counted because Qt emits activatedAmbiguously, not activated, when two
    // enabled shortcuts claim the same key. Listening to activated alone would miss a clash
    // between the window's shortcut and one of the screen's.
    for (int key : {Qt::Key_Escape, Qt::Key_Delete, Qt::Key_Down}) {
        auto* shortcut = new QShortcut(QKeySequence(key), window.get());
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, [&] { ++windowShortcuts; });
        QObject::connect(shortcut, &QShortcut::activatedAmbiguously, [&] { ++windowShortcuts; });
    }
    // From no selection, Down picks P1, so Delete must take P1 away and leave P2 and P3. Down,
    // Delete and Escape all have to be handled by the screen, which keeps the window's count at 0.
    screen->setSelectedIndex(-1);
    press(Qt::Key_Down);
    EXPECT_EQ(screen->selectedIndex(), 0);
    press(Qt::Key_Delete);
    EXPECT_EQ(names(), (QStringList{QStringLiteral("P2"), QStringLiteral("P3")}));
    press(Qt::Key_Escape);
    ConfirmationDialog* ask = discardQuestion();
    ASSERT_NE(ask, nullptr);
    ask->confirmButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return closed; }));
    EXPECT_EQ(router->depth(), 1); // closed once
    EXPECT_EQ(windowShortcuts, 0);
}

TEST_F(ThreeLines, PlusAndMinusStepTheSelectedLineAndAHeldKeyStepsOncePerRepeat) {
    const auto quantity = [&] { return screen->cart().state().items[0].orderedQuantity; };
    // Pool work is finished first and its queued results are delivered second. In the other order,
    // a result posted after the events were processed would still be waiting when the quantity is
    // checked.
    const auto settle = [] {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    };
    screen->setSelectedIndex(-1);
    press(Qt::Key_Plus);
    settle();
    EXPECT_EQ(quantity(), 1); // nothing selected

    screen->setSelectedIndex(0);
    press(Qt::Key_Minus);
    settle();
    EXPECT_EQ(quantity(), 1); // never below 1
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        int step;
    };
    // The main keys and the keypad count alike, and "=" steps up just as "+" does. From 1 the rows
    // take the quantity to 2, 3, 4, 3 and 2, so neither minus row runs into the floor of 1.
    const Key keys[] = {{Qt::Key_Plus, Qt::NoModifier, +1},
                        {Qt::Key_Equal, Qt::NoModifier, +1},
                        {Qt::Key_Plus, Qt::KeypadModifier, +1},
                        {Qt::Key_Minus, Qt::NoModifier, -1},
                        {Qt::Key_Minus, Qt::KeypadModifier, -1}};
    for (const Key& k : keys) {
        const double before = quantity();
        press(k.key, k.modifiers);
        settle();
        EXPECT_EQ(quantity(), before + k.step) << "key " << k.key;
    }
    // A held "+": the press and four repeats, sent before any product read has come back.
    const double before = quantity();
    // The last flag marks the four later events as auto-repeats. sendEvent() delivers each one
    // directly with no turn of the event loop between them, so the five steps overlap. The
    // quantity stands at 2 here and must reach 7; steps that each started from the 2 they first
    // saw would end at 3.
    for (int i = 0; i < 5; ++i) {
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"), i > 0);
        QCoreApplication::sendEvent(QApplication::focusWidget(), &held);
    }
    ASSERT_TRUE(processEventsUntil([&] { return quantity() == before + 5; }));
    // Settling once more shows that no late result pushes the quantity past the five steps, and
    // the second line must still be at 1.
    settle();
    EXPECT_EQ(quantity(), before + 5);
    EXPECT_EQ(screen->cart().state().items[1].orderedQuantity, 1);
}

TEST_F(ThreeLines, RemovingALineMovesTheSelectionByHowItWasRemoved) {
    struct Case {
        const char* name;
        int selected;
        int bin; // -1: Delete
        QStringList left;
        int selectedAfter;
    };
    // The same cart gives different answers for the two ways of removing: with the third line
    // selected, Delete leaves index 1 selected, while that line's bin leaves index 0. Removing the
    // selected first line leaves nothing selected either way. In the last row the selection stays
    // on P3, which moves from index 2 to 1 because P1 before it went.
    const Case cases[] = {
        {"Delete on the first", 0, -1, {"P2", "P3"}, -1},
        {"Delete on the third", 2, -1, {"P1", "P2"}, 1},
        {"Delete with none selected", -1, -1, {"P1", "P2", "P3"}, -1},
        {"bin of the selected third", 2, 2, {"P1", "P2"}, 0},
        {"bin of the selected first", 0, 0, {"P2", "P3"}, -1},
        {"bin of another card", 1, 2, {"P1", "P2"}, 1},
        {"bin of a card before the selected last", 2, 0, {"P2", "P3"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own bill, since the one before may have lost a line. The products
        // from SetUp() are still there, so only the lines are added again.
        screen = open();
        ASSERT_NE(screen, nullptr);
        for (const char* id : {"P1", "P2", "P3"}) add(screen, QString::fromLatin1(id));
        screen->setSelectedIndex(c.selected);
        if (c.bin < 0) {
            press(Qt::Key_Delete);
        } else {
            auto* bin = screen->itemCard(c.bin)->findChild<QPushButton*>(QStringLiteral("itemRemove"));
            ASSERT_NE(bin, nullptr);
            // With Qt::NoFocus a click on the bin leaves the keyboard focus where it was.
            EXPECT_EQ(bin->focusPolicy(), Qt::NoFocus);
            bin->click();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(names(), c.left);
        EXPECT_EQ(screen->selectedIndex(), c.selectedAfter);
    }
}

TEST_F(ThreeLines, EnterEditsTheSelectedLineAndCtrlEnterFinalizes) {
    // Without a selected line, plain Enter has nothing to edit and records no step.
    screen->setSelectedIndex(-1);
    press(Qt::Key_Return);
    EXPECT_TRUE(calls.isEmpty());
    screen->setSelectedIndex(1);
    press(Qt::Key_Return);
    press(Qt::Key_Enter, Qt::KeypadModifier);
    // The main Enter and the keypad's both open the quantity step, and they pass the line's own id
    // instead of its index.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("qty:") + line(1), QStringLiteral("qty:") + line(1)}));
    calls.clear();
    // With Ctrl held, the same key skips the quantity step, although a line is still selected, and
    // opens the finalize dialog. The amount it offers is the whole bill, 3 × 112.
    press(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(calls.isEmpty());
    FinalizeInvoiceDialog* finalize = dialog<FinalizeInvoiceDialog>();
    ASSERT_NE(finalize, nullptr);
    EXPECT_EQ(finalize->amountField()->text(), QStringLiteral("336.00"));
    finalize->reject();
    // Turning the dialog down must also end the saving state. Only after that are the table and
    // the cart read: no invoice is stored and all three lines are kept.
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isSaving(); }));
    EXPECT_EQ(count(QStringLiteral("invoices")), 0);
    EXPECT_EQ(screen->cart().state().items.size(), 3u);
}

TEST_F(BillingScreenTest, TheSummaryShowsTheStoredFigures) {
    struct Case {
        double sellingPrice;
        const char* roundOff; // none: no row
        const char* total;
    };
    // The total goes to the nearest rupee with the half going up: 100.40 drops 0.40 to 100.00,
    // 100.50 gains 0.50 to 101.00, and 100.00 has no round-off row. The sign in the expected text
    // is a true minus, so a hyphen would not match.
    const Case cases[] = {{100.40, "−₹0.40", "₹100.00"}, {100.50, "₹0.50", "₹101.00"}, {100.00, nullptr, "₹100.00"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sellingPrice);
        // P1 is stored again with this row's price, and a new bill is opened for it, so no line
        // from the row before adds to the total.
        product(QStringLiteral("P1"), c.sellingPrice, 0);
        CreateInvoiceScreen* screen = open();
        ASSERT_NE(screen, nullptr);
        add(screen, QStringLiteral("P1"));
        // A row that is not on display reads as an empty string, which is how a case without
        // round-off is checked.
        EXPECT_EQ(screen->breakdownValue(QStringLiteral("Round-Off")),
                  c.roundOff ? QString::fromUtf8(c.roundOff) : QString());
        // The total stands in the summary and in the bottom panel. Both labels must be filled,
        // whichever of the two the current width shows.
        EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("totalPayable"))->text(), QString::fromUtf8(c.total));
        EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("bottomTotal"))->text(), QString::fromUtf8(c.total));
        // No tax and no discount: the GST the total holds still shows, the discount does not.
        EXPECT_EQ(screen->breakdownValue(QStringLiteral("GST (included)")), QStringLiteral("₹0.00"));
        EXPECT_EQ(screen->breakdownValue(QStringLiteral("Discount")), QString());
        EXPECT_EQ(screen->bottomPanelValue(QStringLiteral("GST")), QString());
        EXPECT_EQ(screen->bottomPanelValue(QStringLiteral("Discount Saved")), QString());
        EXPECT_EQ(screen->itemCard(0)->findChild<QLabel*>(QStringLiteral("itemSaved")), nullptr);
    }
}

TEST_F(BillingScreenTest, ADiscountedTaxedLineShowsItsSavingAndTax) {
    // Two sold at 100 against an MRP of 112, 12 % GST in: net 89.2857 a unit, taxable 178.58 and
    // CGST and SGST 10.71 each, so the line is the ₹200 it was priced at; the customer saved the
    // ₹24.00 between 2 × 112 and 200, which is what the breakdown takes off the subtotal.
    product(QStringLiteral("P1"), 100, 12);
    // The batch is the second half of the stored pair. Its MRP is set before the line is added, so
    // that the line carries 112 against a price of 100.
    products.at(QStringLiteral("P1")).second.mrp = 112;
    CreateInvoiceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    add(screen, QStringLiteral("P1"), 2);
    // The figures can be read two ways to the same total: 224.00 less 24.00 is 200.00, and 178.58
    // plus 21.42 is 200.00. The taxable amount and the GST are therefore parts of the total, not
    // additions to it.
    EXPECT_EQ(screen->breakdownValue(QStringLiteral("Subtotal (MRP)")), QStringLiteral("₹224.00"));
    EXPECT_EQ(screen->breakdownValue(QStringLiteral("Discount")), QStringLiteral("−₹24.00"));
    EXPECT_EQ(screen->breakdownValue(QStringLiteral("Taxable Amount (included)")), QStringLiteral("₹178.58"));
    EXPECT_EQ(screen->breakdownValue(QStringLiteral("GST (included)")), QStringLiteral("₹21.42"));
    EXPECT_EQ(screen->breakdownValue(QStringLiteral("Round-Off")), QString()) << "nothing left to round off";
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("totalPayable"))->text(), QStringLiteral("₹200.00"));
    EXPECT_EQ(screen->bottomPanelValue(QStringLiteral("GST")), QStringLiteral("₹21.42 incl."));
    EXPECT_EQ(screen->bottomPanelValue(QStringLiteral("Discount Saved")), QStringLiteral("−₹24.00"));
    QFrame* card = screen->itemCard(0);
    // The card quotes the price per unit, but its saving is for the whole line: 2 × (112 − 100) =
    // 24.
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("itemQty"))->text(), QStringLiteral("2 strip @ ₹100.00"));
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("itemSaved"))->text(), QStringLiteral("Saved ₹24.00"));
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("itemTotal"))->text(), QStringLiteral("₹200.00"));
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("itemTags"))->text(), QStringLiteral("Batch: NO-P1"));
}

TEST_F(BillingScreenTest, ALineAtARateNoLongerInForceSaysSoAndKeepsTheBillFromBeingFinalized) {
    // A day in March 2026: 12 % has not been a rate since 22 September 2025.
    terminal->clock->set(QDateTime(QDate(2026, 3, 5), QTime(10, 30)));
    product(QStringLiteral("P5"), 105, 5);
    product(QStringLiteral("P12"), 112, 12);
    CreateInvoiceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    add(screen, QStringLiteral("P5"));
    // The 5 % line has no note and leaves the bill ready to finalize, so the block that follows
    // can only come from the P12 line.
    EXPECT_FALSE(screen->itemCard(0)->findChild<QLabel*>(QStringLiteral("itemRateNote")));
    EXPECT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("finalize"))->isEnabled());
    add(screen, QStringLiteral("P12"));
    // The card is looked up by product name, so the test does not depend on where the second line
    // is placed.
    QFrame* stale = nullptr;
    for (int i = 0; i < 2; ++i)
        if (screen->itemCard(i)->findChild<QLabel*>(QStringLiteral("itemName"))->text() == QStringLiteral("Product P12"))
            stale = screen->itemCard(i);
    ASSERT_TRUE(stale);
    const auto* note = stale->findChild<QLabel*>(QStringLiteral("itemRateNote"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), QStringLiteral("GST rate not in force since 22 Sep 2025"));
    // One such line is enough to hold back the whole bill, even though the other line's rate is in
    // force.
    EXPECT_FALSE(namedChild<QPushButton>(screen, QStringLiteral("finalize"))->isEnabled());
    EXPECT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("saveDraft"))->isEnabled())
        << "a draft may wait for the product's new rate";
}

TEST_F(BillingScreenTest, CountsAndTheEmptyCart) {
    product(QStringLiteral("P1"), 105, 5);
    CreateInvoiceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    // The pointers are fetched once and read again after the add, so the screen has to update
    // these widgets in place instead of building new ones.
    auto* emptyState = screen->findChild<QWidget*>(QStringLiteral("emptyCart"));
    auto* summaryCount = screen->findChild<QLabel*>(QStringLiteral("summaryCount"));
    auto* totalCount = screen->findChild<QLabel*>(QStringLiteral("totalCount"));
    auto* bottomCount = screen->findChild<QLabel*>(QStringLiteral("bottomCount"));
    EXPECT_TRUE(shown(emptyState));
    EXPECT_FALSE(shown(summaryCount));
    EXPECT_FALSE(shown(totalCount));
    // The full buttons and the compact pair follow the same rule, whichever layout is showing:
    // disabled while the cart is empty, enabled from the first line on.
    for (QPushButton* b : {namedChild<QPushButton>(screen, QStringLiteral("saveDraft")),
                           namedChild<QPushButton>(screen, QStringLiteral("finalize")),
                           namedChild<QPushButton>(screen, QStringLiteral("compactDraft")),
                           namedChild<QPushButton>(screen, QStringLiteral("compactFinalize"))})
        EXPECT_FALSE(b->isEnabled()) << qPrintable(b->text());
    add(screen, QStringLiteral("P1"));
    EXPECT_FALSE(shown(emptyState));
    EXPECT_EQ(summaryCount->text(), QStringLiteral("1 item"));
    EXPECT_EQ(totalCount->text(), QStringLiteral("1 items"));
    EXPECT_EQ(bottomCount->text(), QStringLiteral("1 item"));
    for (QPushButton* b : {namedChild<QPushButton>(screen, QStringLiteral("saveDraft")),
                           namedChild<QPushButton>(screen, QStringLiteral("finalize")),
                           namedChild<QPushButton>(screen, QStringLiteral("compactDraft")),
                           namedChild<QPushButton>(screen, QStringLiteral("compactFinalize"))})
        EXPECT_TRUE(b->isEnabled()) << qPrintable(b->text());
}

TEST_F(BillingScreenTest, TheAiButtonOpensTheScanPageOnlyWithItsPermission) {
    CreateInvoiceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    auto* ai = screen->findChild<QPushButton*>(QStringLiteral("aiScanButton"));
    ASSERT_NE(ai, nullptr); // the administrator holds every permission
    ai->click();
    EXPECT_EQ(router->location(), CreateInvoiceScreen::kAiScanRoute.path);
    // Leaving the scan page without a result returns to the same bill and adds nothing.
    ASSERT_TRUE(router->maybePop());
    EXPECT_EQ(router->currentScreen(), screen);
    EXPECT_TRUE(screen->cart().state().items.empty());
    // Confirmed lines go into the cart; one without a batch is passed over.
    product(QStringLiteral("P1"), 112, 12);
    const auto& [p, b] = products.at(QStringLiteral("P1"));
    ai->click();
    // The result holds two matches for P1: 3 units with a batch, and 1 unit without. Only the
    // first may count, so the cart has one line of 3; two lines, or a quantity of 4, would mean
    // the other got in.
    ASSERT_TRUE(router->pop(CreateInvoiceScreen::kAiScanRoute,
                            std::vector<AiMatchedItem>{{AiScannedItem{}, p, b, 3, {}}, {AiScannedItem{}, p, std::nullopt, 1, {}}}));
    ASSERT_EQ(screen->cart().state().items.size(), 1u);
    EXPECT_EQ(screen->cart().state().items[0].orderedQuantity, 3);

    // Opened for an AI sale, the scan page follows at once.
    open({}, QStringLiteral("/create-invoice?scan=ai"));
    ASSERT_TRUE(processEventsUntil([&] { return router->location() == CreateInvoiceScreen::kAiScanRoute.path; }));

    // This user may create invoices but lacks the scan permission, so the button is not built at
    // all and the scan request in the location is ignored. The user is switched before the next
    // bill opens, because that bill is the one being checked.
    User cashier = testUser(kVendor, QStringLiteral("cashier"));
    cashier.permissions = {QStringLiteral("sales_add_invoice")};
    ctx().auth().setCurrentUser(cashier);
    CreateInvoiceScreen* plain = open({}, QStringLiteral("/create-invoice?scan=ai"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->findChild<QPushButton*>(QStringLiteral("aiScanButton")), nullptr);
    // One turn of the event loop gives a scan page that was wrongly queued the chance to appear
    // before the current screen is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(router->currentScreen(), plain);
}

TEST_F(BillingScreenTest, TheApplicationsRouteShowsTheBillingScreen) {
    // A local router with no window around it is enough here, as only the type of the page and the
    // stack are looked at.
    AppRouter app(RedirectRule{});
    registerAppRoutes(app, ctx());
    app.push(QStringLiteral("/create-invoice"));
    EXPECT_NE(qobject_cast<CreateInvoiceScreen*>(app.currentScreen()), nullptr);
    app.push(CreateInvoiceScreen::kAiScanRoute);
    // The stack reads from the bottom up, so the scan page lies over the bill and does not replace
    // it.
    EXPECT_EQ(app.stackLocations(),
              (QStringList{QStringLiteral("/create-invoice"), CreateInvoiceScreen::kAiScanRoute.path}));
}

} // namespace
} // namespace billing_screen
