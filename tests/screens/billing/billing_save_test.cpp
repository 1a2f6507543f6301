// Saving from the billing screen: a draft, a finished bill through the finalize dialog, the question
// for a business customer without states, the tax split checked again before the customer pays,
// the service's refusals, and the edited draft.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "billing_screen_fixture.h"
#include "database/core/database.h"
#include "providers/billing_services.h"
#include "services/billing/hub_reservation.h"
#include "utils/security_utils.h"
#include "services/billing/invoice_service.h"
#include "services/documents/print_settings_service.h"
#include "support/named_child.h"

namespace billing_screen {
namespace {

// Works the billing screen by keys and then checks the stored invoices, the stock, the snack bar
// and the way the screen closed. The usual path is to store a product and a customer, open the
// screen, put lines straight on its cart and press Ctrl+S for a draft or Ctrl+Enter for a finished
// bill. A finished bill stops at the finalize dialog, which confirmPayment answers; settle then
// waits until the save has ended, and the bills are read back after that. Opening a screen resets
// the shared closed flag and popped result, so they tell about the screen opened last. EditedDraft
// adds a stored draft to this setup, and HubBeingChosen holds a save up halfway.
class BillingSaveTest : public BillingScreenTest {
protected:
    // Reads through the invoice service on a worker. Drafts and completed bills come back
    // together, so a test that has stored both must pick by status.
    std::vector<Invoice> invoices() {
        return onWorker([&] { return ctx().billing().invoices().getAllInvoices(); });
    }
    // Waits for the finalize dialog and confirms it from the keyboard.
    void confirmPayment(const std::function<void(FinalizeInvoiceDialog&)>& change = {}) {
        FinalizeInvoiceDialog* finalize = dialog<FinalizeInvoiceDialog>();
        // A failed assertion here leaves this helper but not the calling test, which goes on to
        // its own checks.
        ASSERT_NE(finalize, nullptr);
        // The dialog can be on the screen while its bank accounts are still being read, so it is
        // changed and confirmed after that has ended.
        ASSERT_TRUE(processEventsUntil([&] { return !finalize->isLoadingBanks(); }));
        // Runs before Return, so what is confirmed is the changed amount or switch. An empty
        // function is skipped and the dialog is confirmed as it opened.
        if (change) change(*finalize);
        // Sent straight to the amount field and not through press(), which would first make the
        // main window active again and send the key to whatever holds the focus.
        QTest::keyClick(finalize->amountField(), Qt::Key_Return);
    }
    // Waits until the screen's save has ended (closed, or back to idle).
    void settle(CreateInvoiceScreen* screen) {
        // The screen may already be gone: it is watched through the guard taken when it opened.
        const QPointer<CreateInvoiceScreen> alive = opened.data() == screen ? opened : QPointer<CreateInvoiceScreen>();
        // Ends in any of three ways: the route reported its close, the screen was deleted, or the
        // save went back to idle. If the screen is already deleted, the guard in opened is null
        // and does not match the pointer passed in, so alive stays empty and the raw pointer is
        // compared but not followed.
        ASSERT_TRUE(processEventsUntil([&] { return closed || !alive || !alive->isSaving(); }));
        // The order matters: first the workers finish, then the event loop delivers what they
        // queued for the screen. The other way round, a late result could still be undelivered
        // when the test reads its values.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
};

TEST_F(BillingSaveTest, CtrlSSavesADraftThatTakesNoStockAndClosesWithTrue) {
    product(QStringLiteral("P1"), 112, 12, 20);
    CreateInvoiceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    press(Qt::Key_S, Qt::ControlModifier); // an empty cart saves nothing
    // There is nothing to wait for when nothing should happen. Draining the pool and the events
    // gives a wrongly started save the time to show itself before the checks.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(closed);
    EXPECT_FALSE(screen->isSaving());
    EXPECT_EQ(count(QStringLiteral("invoices")), 0);

    add(screen, QStringLiteral("P1"), 2);
    screen->cart().setPaymentMode(QStringLiteral("UPI"));
    press(Qt::Key_S, Qt::ControlModifier);
    settle(screen);
    ASSERT_TRUE(closed);
    // closed tells that the route ended; popped tells with what. open() empties it, and a screen
    // that closes without a result leaves it empty too.
    ASSERT_TRUE(popped.has_value());
    EXPECT_EQ(popped, std::optional<bool>(true));
    EXPECT_EQ(snack(), CreateInvoiceScreen::kDraftSaved);
    EXPECT_EQ(SnackBar::current(window.get())->kind(), SnackBar::Kind::success);
    const std::vector<Invoice> stored = invoices();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].status, InvoiceStatus::draft);
    EXPECT_EQ(stored[0].paymentMode, QStringLiteral("UPI"));
    // The chosen mode is kept with the draft, but no money counts as received yet.
    EXPECT_EQ(stored[0].paidAmount, 0);
    // 2 × 112 = 224: the selling price already contains the 12 % GST, so nothing is added on top.
    EXPECT_EQ(stored[0].totalAmount, 224);
    EXPECT_EQ(stockOf(QStringLiteral("P1")), 20);
}

TEST_F(BillingSaveTest, CtrlEnterPressedTwiceOpensOneDialogAndMakesOneBill) {
    product(QStringLiteral("P1"), 112, 12, 20);
    CreateInvoiceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    add(screen, QStringLiteral("P1"), 2);
    // Both presses and a click arrive before the first save has read anything.
    QWidget* focus = QApplication::focusWidget();
    // The keys below go to this widget directly, so it has to be the screen or lie inside it for
    // the shortcut to be the screen's.
    ASSERT_TRUE(screen->isAncestorOf(focus) || focus == screen);
    // Sent with keyClick because press() processes events after the key, which would let the first
    // save move on before the second press.
    QTest::keyClick(focus, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(focus, Qt::Key_Return, Qt::ControlModifier);
    namedChild<QPushButton>(screen, QStringLiteral("finalize"))->click(); // disabled from the first press
    // Calls the save without the button, so that its disabled state cannot be what stops a second
    // dialog.
    screen->saveInvoice(false);
    FinalizeInvoiceDialog* finalize = dialog<FinalizeInvoiceDialog>();
    ASSERT_NE(finalize, nullptr);
    EXPECT_EQ(openDialogs<FinalizeInvoiceDialog>(), 1);
    EXPECT_EQ(finalize->amountField()->text(), QStringLiteral("224.00"));
    confirmPayment();
    // While the bill is being written the body shows the progress indicator, and neither a key nor
    // Escape does anything.
    ASSERT_FALSE(closed);
    EXPECT_TRUE(screen->showsBusy());
    press(Qt::Key_Return, Qt::ControlModifier);
    press(Qt::Key_Escape);
    EXPECT_EQ(openDialogs<FinalizeInvoiceDialog>(), 0);
    settle(screen);
    ASSERT_TRUE(closed);
    EXPECT_EQ(popped, std::optional<bool>(true));
    EXPECT_EQ(snack(), CreateInvoiceScreen::kFinalized);
    EXPECT_EQ(openDialogs<FinalizeInvoiceDialog>(), 0);
    const std::vector<Invoice> stored = invoices();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].status, InvoiceStatus::completed);
    EXPECT_EQ(stored[0].paidAmount, 224);
    EXPECT_EQ(stored[0].paymentStatus, PaymentStatus::paid);
    // 20 - 2 = 18 shows that the stock was taken once; a second bill would have left 16.
    EXPECT_EQ(stockOf(QStringLiteral("P1")), 18);
}

TEST_F(BillingSaveTest, ACreditBillIsMadeByKeysAlone) {
    product(QStringLiteral("P1"), 112, 12, 20);
    CreateInvoiceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    add(screen, QStringLiteral("P1"), 2);
    // A named customer is needed, as a walk-in bill must be paid in full. The credit limit is left
    // at 0 and the unpaid 224 is still accepted, so 0 does not work as a limit here.
    screen->cart().setCustomer(customer(QStringLiteral("C1"), QStringLiteral("Karnataka")));
    press(Qt::Key_Return, Qt::ControlModifier);
    FinalizeInvoiceDialog* finalize = dialog<FinalizeInvoiceDialog>();
    ASSERT_NE(finalize, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return !finalize->isLoadingBanks(); }));
    // The key is written beside the switch; it turns the switch whatever holds the focus.
    EXPECT_EQ(finalize->paidKeyHint()->text(), FinalizeInvoiceDialog::kPaidKey.toString(QKeySequence::NativeText));
    ASSERT_TRUE(finalize->isPaid());
    // The keys below go to the focus widget of the application, so the dialog must be active and
    // its amount field focused first, or they would land elsewhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(finalize));
    ASSERT_TRUE(processEventsUntil([&] { return QApplication::focusWidget() == finalize->amountField(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
    EXPECT_FALSE(finalize->isPaid());
    EXPECT_FALSE(finalize->paidSwitch()->isChecked());
    EXPECT_EQ(finalize->amountField()->text(), QStringLiteral("224.00")); // a typed "p" would be in the field
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
    EXPECT_TRUE(finalize->isPaid());
    // The third press leaves the switch off (paid, unpaid, paid, unpaid), so the Return that
    // follows makes the credit bill.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
    ASSERT_FALSE(finalize->isPaid());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle(screen);
    ASSERT_TRUE(closed);
    const std::vector<Invoice> stored = invoices();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].status, InvoiceStatus::completed);
    EXPECT_EQ(stored[0].customerId, QStringLiteral("C1"));
    // No mode was set on the cart: confirming with the switch off is what stores Credit, with 0
    // paid and the whole 224 as the balance.
    EXPECT_EQ(stored[0].paymentMode, QStringLiteral("Credit"));
    EXPECT_EQ(stored[0].paidAmount, 0);
    EXPECT_EQ(stored[0].balanceAmount, 224);
}

TEST_F(BillingSaveTest, ABusinessCustomerWithoutStatesIsConfirmedFirstUnlessItsGstinNamesOne) {
    struct Case {
        const char* name;
        std::optional<QString> gst;
        std::optional<QString> customerState;
        QString shopState;
        // Whether the missing-state question must appear before the draft is saved.
        bool asks;
        bool igst; // the saved bill's tax is inter-state
    };
    // The last case fixes which source wins: the GSTIN begins with 29, as for the Karnataka shop,
    // but the record says Kerala and the bill is inter-state, so a state on the record goes before
    // the GSTIN. A blank state counts as none. Without a GSTIN nothing is asked, even when the
    // state is missing, and the tax stays intra-state.
    const Case cases[] = {
        // The GSTIN's first two digits name the buyer's state when its record names none.
        {"GSTIN of the shop's state, no customer state", QStringLiteral("29ABCDE1234F1Z5"), std::nullopt,
         QStringLiteral("Karnataka"), false, false},
        {"GSTIN of another state, blank customer state", QStringLiteral("32ABCDE1234F1Z5"), QStringLiteral("  "),
         QStringLiteral("Karnataka"), false, true},
        {"GSTIN of no known state, no customer state", QStringLiteral("99ABCDE1234F1Z5"), std::nullopt,
         QStringLiteral("Karnataka"), true, false},
        {"GSTIN, shop without a state", QStringLiteral("29ABCDE1234F1Z5"), QStringLiteral("Kerala"), QString(), true,
         false},
        {"no GSTIN, no state", std::nullopt, std::nullopt, QStringLiteral("Karnataka"), false, false},
        {"GSTIN and both states", QStringLiteral("29ABCDE1234F1Z5"), QStringLiteral("Kerala"),
         QStringLiteral("Karnataka"), false, true},
    };
    product(QStringLiteral("P1"), 112, 12, 20);
    // Drafts from earlier cases stay in the database, so both expected counts grow from case to
    // case and are not reset.
    int drafts = 0;
    long interStateBills = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written over the same shop record, and before open(), because the screen reads the
        // shop's state in the background once it is opened.
        shop(c.shopState);
        const Customer buyer = customer(QStringLiteral("C1"), c.customerState, c.gst);
        CreateInvoiceScreen* screen = open();
        ASSERT_NE(screen, nullptr);
        add(screen, QStringLiteral("P1"));
        screen->cart().setCustomer(buyer);
        press(Qt::Key_S, Qt::ControlModifier);
        if (c.asks) {
            ConfirmationDialog* question = dialog<ConfirmationDialog>();
            ASSERT_NE(question, nullptr);
            EXPECT_EQ(question->findChild<QLabel*>(QStringLiteral("confirmationTitle"))->text(),
                      CreateInvoiceScreen::kMissingStateTitle);
            EXPECT_EQ(question->findChild<QLabel*>(QStringLiteral("confirmationMessage"))->text(),
                      QStringLiteral("Customer or vendor state is not set. Tax calculation will default to "
                                     "intra-state (CGST + SGST 50-50). Proceed?"));
            EXPECT_EQ(question->confirmButton()->text(), QStringLiteral("Proceed"));
            // Cancelling must bring the screen back to idle with its cart kept and no draft
            // written, so that the same Ctrl+S can ask again.
            question->cancelButton()->click();
            settle(screen);
            EXPECT_FALSE(closed);
            EXPECT_EQ(invoices().size(), size_t(drafts));
            // Asked again, the cashier proceeds.
            press(Qt::Key_S, Qt::ControlModifier);
            question = dialog<ConfirmationDialog>();
            ASSERT_NE(question, nullptr);
            question->confirmButton()->click();
        }
        settle(screen);
        EXPECT_TRUE(closed);
        ++drafts;
        const std::vector<Invoice> stored = invoices();
        ASSERT_EQ(stored.size(), size_t(drafts));
        // Adds 1 for an inter-state case and 0 for the others, so the expected count runs 0, 1, 1,
        // 1, 1, 2. Counting the stored bills with IGST needs no assumption about the order in
        // which they are returned.
        interStateBills += c.igst;
        EXPECT_EQ(std::count_if(stored.begin(), stored.end(), [](const Invoice& i) { return i.igst > 0; }),
                  interStateBills);
    }
}

TEST_F(BillingSaveTest, TheSplitIsCheckedAgainBeforeTheCustomerIsAskedToPay) {
    // 100.50 with 12 % GST in, ₹101 to pay either way: in the shop's state 89.74 taxed 5.38 + 5.38,
    // to another state 89.73 taxed 10.77 IGST.
    product(QStringLiteral("P1"), 100.50, 12, 20);
    // The spaces and the small letters are deliberate input: the state must still match the shop's
    // Karnataka, which the CGST below shows.
    const Customer local = customer(QStringLiteral("C1"), QStringLiteral(" karnataka "));
    CreateInvoiceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    QThreadPool::globalInstance()->waitForDone(); // the shop's state has been read
    QCoreApplication::processEvents();
    add(screen, QStringLiteral("P1"));
    screen->cart().setCustomer(local);
    // 100.50 is rounded to whole rupees for the bill, while the line keeps its own 100.50.
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("totalPayable"))->text(), QStringLiteral("₹101.00"));
    // 100.50 / 1.12 is about 89.73, and 6 % of that rounds to 5.38. Two such halves taken from
    // 100.50 leave 89.74, one paisa more than the single 10.77 of IGST leaves.
    EXPECT_EQ(screen->cart().state().items.front().cgst, 5.38);
    EXPECT_EQ(screen->cart().state().items.front().igst, 0);
    // The customer has moved to Kerala since being chosen (an edit on another counter).
    customer(QStringLiteral("C1"), QStringLiteral("Kerala"));
    // The cart was given the earlier customer, and only the stored record has changed. The IGST
    // found below can therefore come only from the record being read again during the save.
    press(Qt::Key_Return, Qt::ControlModifier);
    FinalizeInvoiceDialog* finalize = dialog<FinalizeInvoiceDialog>();
    ASSERT_NE(finalize, nullptr);
    EXPECT_EQ(finalize->amountField()->text(), QStringLiteral("101.00"));
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("totalPayable"))->text(), QStringLiteral("₹101.00"));
    EXPECT_EQ(screen->itemCard(0)->findChild<QLabel*>(QStringLiteral("itemTotal"))->text(),
              QStringLiteral("₹100.50")); // 89.73 and 10.77 IGST
    confirmPayment();
    settle(screen);
    ASSERT_TRUE(closed);
    const std::vector<Invoice> stored = invoices();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].totalAmount, 101);
    EXPECT_EQ(stored[0].igst, 10.77);
    EXPECT_EQ(stored[0].cgst, 0);
    EXPECT_EQ(stored[0].paidAmount, 101);
    EXPECT_EQ(stored[0].paymentStatus, PaymentStatus::paid);
}

TEST_F(BillingSaveTest, ARefusalKeepsTheScreenAndTheCartAndSaysWhy) {
    struct Case {
        const char* name;
        int stock;
        int quantity;
        std::optional<double> creditLimit; // none: the walk-in customer
        // What the cashier changes in the dialog before confirming; empty means that the full
        // amount is confirmed as offered.
        std::function<void(FinalizeInvoiceDialog&)> pay;
        QString message; // the start of the red message
    };
    const Case cases[] = {
        {"short stock", 1, 3, std::nullopt, {}, QStringLiteral("Insufficient stock: ")},
        {"walk-in part paid", 20, 1, std::nullopt,
         [](FinalizeInvoiceDialog& d) { d.amountField()->setText(QStringLiteral("50")); },
         QStringLiteral("A walk-in bill must be paid in full. Choose a customer to sell on credit.")},
        {"over the credit limit", 20, 1, 10.0, [](FinalizeInvoiceDialog& d) { d.paidSwitch()->setChecked(false); },
         QStringLiteral("Credit limit exceeded for Customer C3: limit ₹10.00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stores P1 again with the stock of this case and renews the fixture's copy, from which
        // add() takes the product and its batch.
        product(QStringLiteral("P1"), 112, 12, c.stock);
        CreateInvoiceScreen* screen = open();
        ASSERT_NE(screen, nullptr);
        add(screen, QStringLiteral("P1"), c.quantity);
        if (c.creditLimit)
            screen->cart().setCustomer(customer(QStringLiteral("C3"), std::nullopt, std::nullopt, *c.creditLimit));
        press(Qt::Key_Return, Qt::ControlModifier);
        confirmPayment(c.pay);
        settle(screen);
        EXPECT_FALSE(closed);
        EXPECT_EQ(router->currentScreen(), screen);
        EXPECT_TRUE(snack().startsWith(c.message)) << qPrintable(snack());
        EXPECT_EQ(SnackBar::current(window.get())->kind(), SnackBar::Kind::error);
        // Asserted, not just expected, because the next line reads the first item.
        ASSERT_EQ(screen->cart().state().items.size(), 1u);
        EXPECT_EQ(screen->cart().state().items[0].orderedQuantity, c.quantity);
        EXPECT_FALSE(screen->showsBusy());
        EXPECT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("finalize"))->isEnabled());
        // Stays 0 through all the cases: a refused bill leaves no row behind, not even a draft.
        EXPECT_EQ(count(QStringLiteral("invoices")), 0);
        EXPECT_EQ(stockOf(QStringLiteral("P1")), c.stock);
    }
}

TEST_F(BillingSaveTest, AFinishedBillIsPrintedOnceAndAFailingPrinterLeavesTheSaleStanding) {
    product(QStringLiteral("P1"), 112, 12, 20);
    // A draft prints nothing.
    CreateInvoiceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    add(screen, QStringLiteral("P1"), 1);
    press(Qt::Key_S, Qt::ControlModifier);
    settle(screen);
    ASSERT_TRUE(closed);
    EXPECT_TRUE(printer.jobs.empty());

    struct Case {
        const char* name;
        // The error the printer gives back; none lets the print succeed.
        std::optional<QString> refusal;
        QString message;
    };
    for (const Case& c : {Case{"printed", std::nullopt, CreateInvoiceScreen::kFinalized},
                          Case{"refused", QStringLiteral("Printing failed: out of paper"),
                               QStringLiteral("Error printing: Printing failed: out of paper")}}) {
        SCOPED_TRACE(c.name);
        printer.jobs.clear();
        printer.failDirect = c.refusal;
        // The failure is set for direct printing, so a selected printer is stored to send the bill
        // that way. The first pass runs before any printer has been selected.
        if (c.refusal) {
            PrintSettings settings;
            settings.selectedPrinterUrl = QStringLiteral("ipp://counter");
            ctx().printSettings().save(settings);
        }
        // The bill of the first pass is still stored in the second, so the check is for a rise of
        // one. In the refused pass this rise is what shows that the sale stands.
        const qint64 before = count(QStringLiteral("invoices"), QStringLiteral("status = 9"));
        screen = open();
        ASSERT_NE(screen, nullptr);
        add(screen, QStringLiteral("P1"), 2);
        press(Qt::Key_Return, Qt::ControlModifier);
        confirmPayment();
        settle(screen);
        ASSERT_TRUE(closed);
        // Waits for the text instead of reading it once, since the outcome of printing may be
        // shown after the screen has closed.
        ASSERT_TRUE(processEventsUntil([&] { return snack() == c.message; })) << qPrintable(snack());
        EXPECT_EQ(count(QStringLiteral("invoices"), QStringLiteral("status = 9")), before + 1);
        if (!c.refusal) {
            ASSERT_EQ(printer.jobs.size(), 1u);
            const std::vector<Invoice> stored = invoices();
            // The draft saved at the start is in the list too, so the bill is looked up by status
            // and not by position.
            const auto bill = std::find_if(stored.begin(), stored.end(),
                                           [](const Invoice& i) { return i.status == InvoiceStatus::completed; });
            ASSERT_NE(bill, stored.end());
            EXPECT_EQ(printer.jobs[0].jobName, QStringLiteral("Invoice_") + bill->invoiceNo + QStringLiteral(".pdf"));
        } else {
            EXPECT_TRUE(printer.jobs.empty());
        }
    }
}

class EditedDraft : public BillingSaveTest {
protected:
    // The base setup goes first: the records and the screen below need its open database, router
    // and active window.
    void SetUp() override {
        BillingSaveTest::SetUp();
        product(QStringLiteral("P1"), 112, 12, 20);
        // A draft made on this screen: two of P1 for a named customer.
        const Customer buyer = customer(QStringLiteral("C1"), QStringLiteral("Karnataka"));
        CreateInvoiceScreen* first = open();
        ASSERT_NE(first, nullptr);
        add(first, QStringLiteral("P1"), 2);
        first->cart().setCustomer(buyer);
        press(Qt::Key_S, Qt::ControlModifier);
        settle(first);
        ASSERT_TRUE(closed);
        const std::vector<Invoice> stored = invoices();
        ASSERT_EQ(stored.size(), 1u);
        draft = stored[0];
    }
    // Read back from the database, so it carries the stored id and number. It is empty until SetUp
    // ends, and a fatal failure there keeps the test body from running, so the tests may
    // dereference it.
    std::optional<Invoice> draft;
};

TEST_F(EditedDraft, ItOpensInEditModeAndFinalizesTheStoredDraft) {
    CreateInvoiceScreen* screen = open(*draft);
    ASSERT_NE(screen, nullptr);
    // The draft's lines arrive after the screen has opened; until then the cart cannot be compared
    // with the draft.
    ASSERT_TRUE(processEventsUntil([&] { return !screen->cart().state().isLoading; }));
    ASSERT_EQ(screen->cart().state().items.size(), 1u);
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("billTitle"))->text(), QStringLiteral("Edit Transaction"));
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("summaryMode"))->text(), QStringLiteral("Edit Invoice"));
    EXPECT_EQ(namedChild<QPushButton>(screen, QStringLiteral("finalize"))->text(),
              QStringLiteral("UPDATE && FINALIZE")); // shown with one ampersand
    EXPECT_EQ(namedChild<QPushButton>(screen, QStringLiteral("compactFinalize"))->text(), QStringLiteral("Update"));
    press(Qt::Key_Return, Qt::ControlModifier);
    confirmPayment([](FinalizeInvoiceDialog& d) { d.amountField()->setText(QStringLiteral("100")); });
    settle(screen);
    ASSERT_TRUE(closed);
    const std::vector<Invoice> stored = invoices();
    ASSERT_EQ(stored.size(), 1u);
    // The same id in a list of one shows that the draft itself became the bill and no second
    // record was made.
    EXPECT_EQ(stored[0].invoiceId, draft->invoiceId);
    EXPECT_EQ(stored[0].status, InvoiceStatus::completed);
    EXPECT_EQ(stored[0].paidAmount, 100);
    // 224 - 100 = 124. The part payment is accepted because the draft has a named customer.
    EXPECT_EQ(stored[0].balanceAmount, 124);
    // The draft had taken nothing from the 20, so its two units leave the stock now.
    EXPECT_EQ(stockOf(QStringLiteral("P1")), 18);
}

TEST_F(EditedDraft, SavedAgainAsADraftItKeepsItsNumberAndTakesTheNewMode) {
    CreateInvoiceScreen* screen = open(*draft);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return !screen->cart().state().isLoading; }));
    // Plus acts on the selected line, and the selection can follow the loading a little later, so
    // the key waits for it.
    ASSERT_TRUE(processEventsUntil([&] { return screen->selectedIndex() == 0; })); // the loaded line
    press(Qt::Key_Plus);
    ASSERT_TRUE(processEventsUntil([&] { return screen->cart().state().items[0].orderedQuantity == 3; }));
    press(Qt::Key_M, Qt::ControlModifier);
    press(Qt::Key_S, Qt::ControlModifier);
    settle(screen);
    ASSERT_TRUE(closed);
    const std::vector<Invoice> stored = invoices();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].invoiceNo, draft->invoiceNo);
    EXPECT_EQ(stored[0].status, InvoiceStatus::draft);
    EXPECT_EQ(stored[0].paymentMode, QStringLiteral("UPI"));
    // 3 × 112 = 336: the total was worked out again for the new quantity and not carried over from
    // the draft's 224.
    EXPECT_EQ(stored[0].totalAmount, 336);
    EXPECT_EQ(stockOf(QStringLiteral("P1")), 20);
}

TEST_F(EditedDraft, LinesThatCouldNotBeLoadedKeepSavingOff) {
    // With the table renamed, reading the lines fails while the draft's own record is still there
    // to open.
    db().connection().execute(QStringLiteral("ALTER TABLE invoice_line_items RENAME TO kept_line_items"));
    CreateInvoiceScreen* screen = open(*draft);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return !screen->cart().state().isLoading; }));
    EXPECT_EQ(snack(), InvoiceCreationNotifier::kLoadFailedMessage);
    // Saving from a cart whose lines could not be read would put an incomplete list over the
    // stored one, so both buttons stay off.
    EXPECT_FALSE(namedChild<QPushButton>(screen, QStringLiteral("saveDraft"))->isEnabled());
    EXPECT_FALSE(namedChild<QPushButton>(screen, QStringLiteral("finalize"))->isEnabled());
    // Even with a line added, neither key stores anything over the draft's lines.
    add(screen, QStringLiteral("P1"));
    EXPECT_FALSE(namedChild<QPushButton>(screen, QStringLiteral("saveDraft"))->isEnabled());
    press(Qt::Key_S, Qt::ControlModifier);
    press(Qt::Key_Return, Qt::ControlModifier);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->isSaving());
    EXPECT_EQ(openDialogs<FinalizeInvoiceDialog>(), 0);
    EXPECT_FALSE(closed);
    // The name has to be put back before the lines are read. The single line found is the draft's
    // own; the one added on the screen was not stored.
    db().connection().execute(QStringLiteral("ALTER TABLE kept_line_items RENAME TO invoice_line_items"));
    EXPECT_EQ(onWorker([&] { return ctx().billing().invoices().getInvoiceItems(draft->invoiceId); }).size(), 1u);
}


// A hub the counters are still choosing: a reservation waits until the test lets it through.
class HubBeingChosen : public HubReservation {
public:
    // Running but not the leader: this counter has to ask another one for stock, which is what
    // brings a bill to reserveStockOnHub.
    bool isRunning() const override { return true; }
    bool isLeader() const override { return false; }
    bool isWaitingForHub() const override { return waiting.load(); }
    // Holds the calling thread until chosen is set and then grants the stock. The save must call
    // it off the GUI thread, or the label could not appear and the test could not go on.
    bool reserveStockOnHub(const StockReservation&) override {
        // Raised before the loop and lowered after it, so that isWaitingForHub() is true for just
        // as long as the reservation is held up.
        waiting.store(true);
        while (!chosen.load()) QThread::msleep(5);
        waiting.store(false);
        return true;
    }
    void releaseStockOnHub(const StockReservation&) override {}

    // Atomic because the saving thread and the test's thread share both flags: waiting is written
    // by the reservation, chosen by the test.
    std::atomic<bool> waiting{false};
    std::atomic<bool> chosen{false};
};

TEST_F(BillingSaveTest, ABillMadeWhileTheCountersChooseAHubWaitsAndSaysSo) {
    product(QStringLiteral("P1"), 112, 12, 20);
    HubBeingChosen hub;
    onWorker([&] { ctx().security().setLanSyncSecret(QStringLiteral("shop-lan-key")); });
    // The service is given the address of a local object, so the hub has to outlive the save.
    ctx().billing().setHubReservation(&hub);
    CreateInvoiceScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(namedChild<QLabel>(screen, QStringLiteral("hubWait"))->isHidden());
    add(screen, QStringLiteral("P1"), 2);
    press(Qt::Key_Return, Qt::ControlModifier);
    confirmPayment();
    // The bill is neither refused nor stored yet: the cashier is told what it waits for.
    ASSERT_TRUE(processEventsUntil([&] { return namedChild<QLabel>(screen, QStringLiteral("hubWait"))->isVisible(); }));
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("hubWait"))->text(),
              QStringLiteral("Connecting to the shop's other counters…"));
    EXPECT_FALSE(closed);
    // The stock is reserved before the bill is written, so nothing may be stored while the
    // reservation waits.
    EXPECT_TRUE(invoices().empty());

    // Comes before settle(), which waits for the very save that this flag lets through.
    hub.chosen.store(true);
    settle(screen);
    ASSERT_TRUE(closed);
    EXPECT_EQ(snack(), CreateInvoiceScreen::kFinalized);
    ASSERT_EQ(invoices().size(), 1u);
    EXPECT_EQ(stockOf(QStringLiteral("P1")), 18);
    // Taken back while the hub still exists, as the billing service outlives this test body.
    ctx().billing().setHubReservation(nullptr);
}

} // namespace
} // namespace billing_screen
