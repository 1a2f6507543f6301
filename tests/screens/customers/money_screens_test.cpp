// The money screens driven from the keyboard: recording a receipt, payment or refund, the party
// search pages and the dues terminal.

#include <QComboBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

#include "database/daos/supplier_dao.h"
#include "screens/customers/dues_screen.h"
#include "widgets/snack_bar.h"
#include "screens/customers/party_search_page.h"
#include "screens/customers/transaction_recording_screen.h"
#include "screens/customers/customer_screen_fixture.h"
#include "utils/error_handler.h"
#include "widgets/keyboard_list_view.h"
#include "widgets/theme_tones.h"
#include "screens/customers/customers_routes.h"
#include "support/named_child.h"

namespace customer_screens {
namespace {

using Type = FinancialTransactionType;
using Screen = TransactionRecordingScreen;

// Records the keys pressed on the widget it watches.
class KeysReaching : public QObject {
public:
    // Key codes in the order they arrive. A test compares this list to tell which presses got as
    // far as the watched widget and which were taken before it.
    QList<int> keys;

protected:
    // Notes key presses alone, so the release half of a key click adds nothing. Returning false
    // lets each event go on to the widget, which keeps behaving as if nobody watched it.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) keys << static_cast<QKeyEvent*>(event)->key();
        return false;
    }
};

// Adds to the base fixture the rows these tests need that it has no helper for, and one way to
// open the recording screen fully loaded. The tests act on the widgets by key press, then read the
// outcome from three places: the screen's own text, the result left in `popped` when it closes,
// and the database.
class MoneyScreensTest : public CustomerScreenTest {
protected:
    // The sign of the balance matters: a positive one is what the shop owes the supplier, a
    // negative one is what the supplier owes the shop. This is the reverse of a customer's
    // balance, where positive means the customer owes the shop.
    void supplier(const QString& id, const QString& name, double balance) {
        SuppliersCompanion s;
        s.supplierId = id;
        s.vendorId = kVendor;
        s.name = name;
        s.outstandingBalance = balance;
        sql::insert(db().connection(), s);
    }
    // An account is an ordinary one unless `isDefault` is given. The recording screen picks the
    // default account first, so a test about stepping through accounts has to know which one
    // carries the flag.
    void bank(const QString& id, const QString& name, const QString& number, bool isDefault = false) {
        BankAccountsCompanion b;
        b.accountId = id;
        b.bankName = name;
        b.accountNumber = number;
        b.vendorId = kVendor;
        b.isDefault = isDefault;
        sql::insert(db().connection(), b);
    }
    // Reads the stored balance straight from the customers table rather than from a screen, so it
    // shows what was really written. Supplier ids are not found here.
    double balanceOf(const QString& id) {
        return db()
            .connection()
            .queryScalar(QStringLiteral("SELECT outstanding_balance FROM customers WHERE customer_id = ?"), {id})
            .real();
    }
    // Opens the recording screen and waits until its accounts, its party and its pre-fill are in.
    Screen* record(Type type, std::optional<QString> partyId = std::nullopt) {
        // Gives back null when the route did not show this screen, so callers assert on the result
        // before using it.
        Screen* screen = open<Screen>(kTransactionRecordingRoute, TransactionRecordingExtra{type, partyId});
        if (!screen) return nullptr;
        // With no party there is nothing to look up and nothing to pre-fill, so both flags start
        // out true and only the bank accounts are waited for. With a party id all three signals
        // have to be accounted for.
        bool banks = false, party = !partyId, prefilled = !partyId;
        QObject::connect(screen, &Screen::banksLoaded, [&] { banks = true; });
        // When the lookup ends without a party, no pre-fill is expected to follow. Setting that
        // flag here keeps the wait below from running until it times out.
        QObject::connect(screen, &Screen::partyShown, [&] {
            party = true;
            if (!screen->party()) prefilled = true;
        });
        QObject::connect(screen, &Screen::prefilled, [&] { prefilled = true; });
        // An EXPECT, since the ASSERT macros return without a value and cannot be used in a
        // function that returns a pointer. On a timeout the failure is recorded and the screen is
        // still handed back.
        EXPECT_TRUE(processEventsUntil([&] { return banks && party && prefilled; }));
        // The lambdas above refer to local variables by reference, so they must be gone before
        // this function returns. The call drops all connections made on the screen's signals, not
        // just these three, so a test that wants to listen has to connect after `record` returns.
        QObject::disconnect(screen, nullptr, nullptr, nullptr);
        return screen;
    }
    // Sends one key click per character and adds to whatever the field already holds. Clear a
    // field first if it may have been pre-filled.
    static void type(QWidget* target, const QString& text) { QTest::keyClicks(target, text); }
    static void ctrlEnter(QWidget* target) { QTest::keyClick(target, Qt::Key_Return, Qt::ControlModifier); }
    // Waits for a bool result, not merely for the screen to be gone. Posting gives true and Escape
    // gives false, so either one ends the wait, and the caller then checks which it was.
    bool waitPopped() {
        return processEventsUntil([&] { return popped.as<bool>().has_value(); });
    }
};

// ---- Recording ----------------------------------------------------------------------------------

TEST_F(MoneyScreensTest, AReceiptTypedAndPostedFromTheKeyboardLowersTheBalanceAndClosesWithTrue) {
    signIn();
    storeCustomer(QStringLiteral("C1"), QStringLiteral("Meena Stores"), 1000);
    Screen* screen = record(Type::paymentReceived, QStringLiteral("C1"));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->party());
    // Focus is given through the event loop, so it is waited for rather than checked at once.
    EXPECT_TRUE(
        processEventsUntil([&] { return namedChild<QLineEdit>(screen, QStringLiteral("amountField"))->hasFocus(); }));
    // The card text is its parts joined by line breaks: the initial, the name, the state label and
    // the amount.
    EXPECT_EQ(screen->partyCardText(), QStringLiteral("M\nMeena Stores\nOUTSTANDING\n₹1,000.00"));
    EXPECT_EQ(screen->noticeText(), QStringLiteral("Current outstanding: ₹1,000.00"));
    EXPECT_FALSE(namedChild<QPushButton>(screen, QStringLiteral("confirmButton"))->isEnabled());
    EXPECT_EQ(namedChild<QPushButton>(screen, QStringLiteral("confirmButton"))->text(),
              QStringLiteral("Enter Amount to Continue"));

    // Typing 250.75 against a balance of 1000 leaves 749.25. The notice and the confirm button are
    // read straight after, so both have to follow each keystroke without waiting for the event
    // loop.
    type(namedChild<QLineEdit>(screen, QStringLiteral("amountField")), QStringLiteral("250.75"));
    EXPECT_EQ(screen->noticeText(), QStringLiteral("₹749.25 will still remain outstanding."));
    EXPECT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("confirmButton"))->isEnabled());
    QTest::keyClick(namedChild<QLineEdit>(screen, QStringLiteral("amountField")), Qt::Key_F3);
    EXPECT_TRUE(namedChild<QLineEdit>(screen, QStringLiteral("referenceField"))->hasFocus());
    type(namedChild<QLineEdit>(screen, QStringLiteral("referenceField")), QStringLiteral("R-1"));
    QTest::keyClick(namedChild<QLineEdit>(screen, QStringLiteral("referenceField")), Qt::Key_Return); // on to the notes
    EXPECT_TRUE(namedChild<QPlainTextEdit>(screen, QStringLiteral("notesField"))->hasFocus());
    type(namedChild<QPlainTextEdit>(screen, QStringLiteral("notesField")), QStringLiteral("counter"));
    // Ctrl+Enter has to post from the notes box as well, where the cursor is at the end of the
    // form, so the whole entry can be made without a mouse.
    ctrlEnter(namedChild<QPlainTextEdit>(screen, QStringLiteral("notesField")));
    ASSERT_TRUE(waitPopped());
    EXPECT_EQ(popped.as<bool>(), std::optional<bool>(true));
    EXPECT_EQ(snack(), QStringLiteral("Transaction posted successfully!"));
    EXPECT_DOUBLE_EQ(balanceOf(QStringLiteral("C1")), 749.25);
    // There is no WHERE clause because the test expects this to be the only transaction in the
    // database, which the size check confirms. The checks below go by column position, so keep
    // them in step with this list.
    const auto row = db().connection().query(
        QStringLiteral("SELECT credit_amount, debit_amount, payment_mode, reference_no, description, "
                       "bank_account_id FROM financial_transactions"));
    ASSERT_EQ(row.size(), 1u);
    // A receipt is a credit with a debit of zero. An exact comparison works because 250.75 has an
    // exact binary value.
    EXPECT_EQ(row[0].at(0).real(), 250.75);
    EXPECT_EQ(row[0].at(1).real(), 0);
    EXPECT_EQ(row[0].at(2).text(), QStringLiteral("Cash"));
    EXPECT_EQ(row[0].at(3).text(), QStringLiteral("R-1"));
    EXPECT_EQ(row[0].at(4).text(), QStringLiteral("counter"));
    // A cash receipt belongs to no bank account, so the column has to be NULL rather than an empty
    // string or some default account.
    EXPECT_TRUE(row[0].at(5).isNull());
}

TEST_F(MoneyScreensTest, BadAmountsAMissingPartyAndARefusedPostPostNothing) {
    // This user may record receipts and nothing else. The first part of the test relies on having
    // that right, the refund near the end on lacking the right to give refunds.
    signIn(QStringLiteral("cashier"), {QStringLiteral("financials_payment_receipt")});
    storeCustomer(QStringLiteral("C1"), QStringLiteral("Meena"), 1000);
    Screen* screen = record(Type::paymentReceived, QStringLiteral("C1"));
    ASSERT_TRUE(screen);
    // Each text fails in its own way: zero, a negative number, no number at all, a grouping comma,
    // and more than two decimals. All of them have to give the same message, and the field is
    // cleared each time because typing adds to what is there.
    for (const char* text : {"0", "-5", "abc", "1,000", "10.005"}) {
        namedChild<QLineEdit>(screen, QStringLiteral("amountField"))->clear();
        type(namedChild<QLineEdit>(screen, QStringLiteral("amountField")), QString::fromLatin1(text));
        ctrlEnter(namedChild<QLineEdit>(screen, QStringLiteral("amountField")));
        EXPECT_EQ(screen->amountError(), QStringLiteral("Please enter a valid amount greater than zero")) << text;
        // Together with the empty table checked after the loop, this shows that the amount is
        // refused before a post is started, not by a post that fails.
        EXPECT_FALSE(screen->isSaving());
    }
    EXPECT_EQ(count(QStringLiteral("financial_transactions")), 0);

    // Two presses while the first post runs make one transaction.
    namedChild<QLineEdit>(screen, QStringLiteral("amountField"))->clear();
    type(namedChild<QLineEdit>(screen, QStringLiteral("amountField")), QStringLiteral("100"));
    // No events are processed between the two presses, so the second one arrives before the first
    // post can report its end.
    ctrlEnter(namedChild<QLineEdit>(screen, QStringLiteral("amountField")));
    ctrlEnter(namedChild<QLineEdit>(screen, QStringLiteral("amountField")));
    ASSERT_TRUE(waitPopped());
    // The screen may close while a worker is still busy. Draining the pool first means a second
    // post, had one been started, would be in the table when it is counted.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(count(QStringLiteral("financial_transactions")), 1);

    // No party: the error bar asks for one.
    screen = record(Type::paymentReceived);
    ASSERT_TRUE(screen);
    // With no party chosen, the button's text names the missing party rather than the missing
    // amount.
    EXPECT_EQ(namedChild<QPushButton>(screen, QStringLiteral("confirmButton"))->text(),
              QStringLiteral("Select Customer First"));
    type(namedChild<QLineEdit>(screen, QStringLiteral("amountField")), QStringLiteral("10"));
    ctrlEnter(namedChild<QLineEdit>(screen, QStringLiteral("amountField")));
    EXPECT_EQ(snack(), QStringLiteral("Please select a customer first."));
    // The amount 10 is valid, so the field carries no error. The missing party is reported in the
    // snack bar alone.
    EXPECT_EQ(screen->amountError(), QString());

    // The service refuses a type the user may not record, in its own words; nothing typed is lost.
    storeCustomer(QStringLiteral("C2"), QStringLiteral("Ravi"), -500);
    screen = record(Type::refundGiven, QStringLiteral("C2"));
    ASSERT_TRUE(screen);
    namedChild<QLineEdit>(screen, QStringLiteral("amountField"))->clear();
    type(namedChild<QLineEdit>(screen, QStringLiteral("amountField")), QStringLiteral("200"));
    type(namedChild<QLineEdit>(screen, QStringLiteral("referenceField")), QStringLiteral("R-7"));
    // A refused post leaves the screen open, so `waitPopped` would never succeed here. The test
    // waits for `postFinished` instead, connected after `record` because that function clears the
    // screen's connections.
    bool finished = false;
    QObject::connect(screen, &Screen::postFinished, [&] { finished = true; });
    ctrlEnter(namedChild<QLineEdit>(screen, QStringLiteral("amountField")));
    ASSERT_TRUE(processEventsUntil([&] { return finished; }));
    EXPECT_EQ(snack(), AppErrorHandler::kForbidden);
    EXPECT_FALSE(popped.closed());
    EXPECT_EQ(namedChild<QLineEdit>(screen, QStringLiteral("amountField"))->text(), QStringLiteral("200"));
    EXPECT_EQ(namedChild<QLineEdit>(screen, QStringLiteral("referenceField"))->text(), QStringLiteral("R-7"));
    EXPECT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("confirmButton"))->isEnabled());
    // The one row is the receipt of 100 from earlier in this test; the refused refund added none.
    EXPECT_EQ(count(QStringLiteral("financial_transactions")), 1);

    // Escape discards with false.
    QTest::keyClick(namedChild<QLineEdit>(screen, QStringLiteral("amountField")), Qt::Key_Escape);
    ASSERT_TRUE(waitPopped());
    EXPECT_EQ(popped.as<bool>(), std::optional<bool>(false));
}

// Calls the static notice function directly, so neither a screen nor a database row is needed. A
// receipt lowers the signed balance and a refund given raises it, and the sign of what is left
// decides between remaining, settled and over.
TEST_F(MoneyScreensTest, TheBalanceNoticeReadsWhatTheAmountLeaves) {
    struct Case {
        Type type;
        double balance;
        const char* amount;
        const char* text;
        Screen::NoticeKind kind;
    };
    using K = Screen::NoticeKind;
    // A refund of 100 to a customer who already owes 500 ends at 600, so all 600 counts as
    // over-refunded. A receipt of 1000 on 1000.004 leaves less than a paisa and reads as settled.
    // With no amount typed, or a balance of zero, the notice stays neutral and shows the balance
    // without its sign. Amounts are grouped in the Indian way, as in 1,23,456.00.
    const std::vector<Case> cases{
        {Type::refundGiven, -500, "500", "Perfect — this fully settles the balance.", K::settled},
        {Type::refundGiven, -500, "200", "₹300.00 still to be refunded.", K::remaining},
        {Type::refundGiven, -500, "700", "Over-refund of ₹200.00 detected.", K::over},
        {Type::refundGiven, 500, "100", "Over-refund of ₹600.00 detected.", K::over},
        {Type::paymentReceived, 1000.004, "1000", "Perfect — this fully settles the balance.", K::settled},
        {Type::paymentReceived, 1000, "999.5", "₹0.50 will still remain outstanding.", K::remaining},
        {Type::paymentReceived, 1234.5, "1235", "Overpayment of ₹0.50 detected.", K::over},
        {Type::paymentMade, -250, "", "Current outstanding: ₹250.00", K::neutral},
        {Type::paymentMade, 0, "100", "Current outstanding: ₹0.00", K::neutral},
        {Type::paymentReceived, 123456, "", "Current outstanding: ₹1,23,456.00", K::neutral},
    };
    for (const Case& c : cases) {
        const Screen::Notice n = Screen::balanceNotice(c.type, c.balance, QString::fromLatin1(c.amount));
        EXPECT_EQ(n.text, QString::fromUtf8(c.text)) << c.balance << " " << c.amount;
        EXPECT_EQ(n.kind, c.kind) << c.balance << " " << c.amount;
    }
}

TEST_F(MoneyScreensTest, APartyWithALastBillIsPrefilledWithItsExactBalance) {
    signIn();
    storeCustomer(QStringLiteral("C1"), QStringLiteral("Meena"), 1234.5);
    // The invoice's open balance equals the customer's, so the pre-filled amount leaves exactly
    // nothing, and the notice reads as settled without a key being pressed.
    InvoicesCompanion invoice;
    invoice.invoiceId = QStringLiteral("I1");
    invoice.vendorId = kVendor;
    invoice.invoiceNo = QStringLiteral("V1-K-PH/2503/0001");
    invoice.customerId = QStringLiteral("C1");
    invoice.balanceAmount = 1234.5;
    invoice.status = InvoiceStatus::completed;
    invoice.invoiceDate = QDateTime(QDate(2025, 3, 4), QTime(9, 0));
    sql::insert(db().connection(), invoice);
    Screen* screen = record(Type::paymentReceived, QStringLiteral("C1"));
    ASSERT_TRUE(screen);
    // The amount is filled in with two decimals and no grouping comma. It has to be, since the
    // same field refuses a text such as "1,000".
    EXPECT_EQ(namedChild<QLineEdit>(screen, QStringLiteral("amountField"))->text(), QStringLiteral("1234.50"));
    EXPECT_EQ(namedChild<QLineEdit>(screen, QStringLiteral("referenceField"))->text(),
              QStringLiteral("V1-K-PH/2503/0001"));
    EXPECT_EQ(namedChild<QPlainTextEdit>(screen, QStringLiteral("notesField"))->toPlainText(),
              QStringLiteral("Payment for Invoice V1-K-PH/2503/0001"));
    EXPECT_EQ(screen->noticeText(), QStringLiteral("Perfect — this fully settles the balance."));
}

TEST_F(MoneyScreensTest, ThePaymentSectionCyclesModesAndStepsThroughTheAccounts) {
    signIn();
    // B2 is the default although it is neither the first nor the last stored, so finding it
    // selected shows that the flag decides and not the order of insertion.
    bank(QStringLiteral("B1"), QStringLiteral("State Bank"), QStringLiteral("11112222"));
    bank(QStringLiteral("B2"), QStringLiteral("Canara Bank"), QStringLiteral("33334444"), true);
    bank(QStringLiteral("B3"), QStringLiteral("Post"), QStringLiteral("1234"));
    Screen* screen = record(Type::paymentReceived);
    ASSERT_TRUE(screen);
    // Chips are indexed from 0 while their labels and number keys count from 1, so index 3 carries
    // the digit 4.
    EXPECT_EQ(screen->modeChip(3)->text(), QStringLiteral("4  🏦 Net Bank"));
    EXPECT_EQ(screen->bankStateText(), QString()); // cash: no selector
    EXPECT_EQ(screen->summaryText().count(QLatin1Char('\n')), 2);

    screen->modeChip(1)->setFocus();
    ASSERT_TRUE(processEventsUntil([&] { return screen->modeChip(1)->hasFocus(); }));
    QTest::keyClick(screen->modeChip(1), Qt::Key_2);
    EXPECT_EQ(screen->paymentMode(), QStringLiteral("UPI"));
    // Left and Right move the mode and the focus together and wrap at both ends: from UPI at index
    // 1 to Cash at 0, on to Cheque at 4, and then Right back to Cash at 0.
    QTest::keyClick(screen->modeChip(1), Qt::Key_Left);
    EXPECT_EQ(screen->paymentMode(), QStringLiteral("Cash"));
    EXPECT_TRUE(screen->modeChip(0)->hasFocus());
    QTest::keyClick(screen->modeChip(0), Qt::Key_Left);
    EXPECT_EQ(screen->paymentMode(), QStringLiteral("Cheque"));
    EXPECT_TRUE(screen->modeChip(4)->hasFocus());
    QTest::keyClick(screen->modeChip(4), Qt::Key_Right);
    EXPECT_EQ(screen->paymentMode(), QStringLiteral("Cash"));
    QTest::keyClick(screen->modeChip(0), Qt::Key_3, Qt::KeypadModifier); // the keypad's digits are not modes
    EXPECT_EQ(screen->paymentMode(), QStringLiteral("Cash"));
    QTest::keyClick(screen->modeChip(0), Qt::Key_3);
    EXPECT_EQ(screen->paymentMode(), QStringLiteral("Card"));

    // The default account is chosen first; Down steps on and wraps.
    ASSERT_TRUE(screen->selectedBank());
    EXPECT_EQ(screen->selectedBank()->accountId, QStringLiteral("B2"));
    // Only the last four digits of the account number are shown, so 33334444 reads as 4444. A
    // number of just four digits, such as 1234 below, appears whole.
    EXPECT_EQ(screen->bankStateText(), QStringLiteral("Canara Bank  ···  4444"));
    // Up and Down on a mode chip change the account and leave the mode alone. The steps here go
    // from B2 to B3 to B1, and Up then undoes the last one.
    QTest::keyClick(screen->modeChip(2), Qt::Key_Down);
    EXPECT_EQ(screen->selectedBank()->accountId, QStringLiteral("B3"));
    EXPECT_EQ(screen->bankStateText(), QStringLiteral("Post  ···  1234"));
    EXPECT_TRUE(screen->summaryText().contains(QStringLiteral("Post (...1234)")));
    QTest::keyClick(screen->modeChip(2), Qt::Key_Down);
    EXPECT_EQ(screen->selectedBank()->accountId, QStringLiteral("B1"));
    QTest::keyClick(screen->modeChip(2), Qt::Key_Up);
    EXPECT_EQ(screen->selectedBank()->accountId, QStringLiteral("B3"));

    // In the amount field a digit is a digit.
    namedChild<QLineEdit>(screen, QStringLiteral("amountField"))->setFocus();
    QTest::keyClick(namedChild<QLineEdit>(screen, QStringLiteral("amountField")), Qt::Key_3);
    EXPECT_EQ(namedChild<QLineEdit>(screen, QStringLiteral("amountField"))->text(), QStringLiteral("3"));
    EXPECT_EQ(screen->paymentMode(), QStringLiteral("Card"));
}

TEST_F(MoneyScreensTest, TheLayoutFollowsTheWindowWidth) {
    signIn();
    Screen* screen = record(Type::paymentMade);
    ASSERT_TRUE(screen);
    // The two widths sit on either side of the switch: 1099 is the widest narrow layout and 1100
    // the narrowest desktop one. A change to the breakpoint has to change both numbers, and the
    // comparison below.
    for (const int width : {1099, 1100}) {
        window->resize(width, 800);
        ASSERT_TRUE(processEventsUntil([&] { return window->width() == width; }));
        // The window can report its new width before its children have been arranged, so pending
        // events get one more turn before visibility is checked.
        QCoreApplication::processEvents();
        const bool desktop = width >= 1100;
        EXPECT_EQ(screen->isDesktopLayout(), desktop) << width;
        // The summary panel and shortcut badge belong to the desktop layout, the hero band to the
        // narrow one. Checking both sides at each width shows that the layouts swap and never
        // overlap.
        EXPECT_EQ(namedChild<QWidget>(screen, QStringLiteral("summaryPanel"))->isVisible(), desktop) << width;
        EXPECT_EQ(namedChild<QWidget>(screen, QStringLiteral("shortcutBadge"))->isVisible(), desktop) << width;
        EXPECT_EQ(namedChild<QWidget>(screen, QStringLiteral("heroBand"))->isVisible(), !desktop) << width;
    }
}

// ---- Party pages --------------------------------------------------------------------------------

TEST_F(MoneyScreensTest, ThePartyPageMovesWithinItsRowsAndClosesWithTheChosenParty) {
    signIn();
    Screen* screen = record(Type::paymentReceived);
    ASSERT_TRUE(screen);
    QTest::keyClick(screen, Qt::Key_F1);
    auto* page = qobject_cast<money::CustomerSearchDelegate*>(router->currentScreen());
    ASSERT_TRUE(page);
    // An empty result shows a message instead of a list, so this waits for the search to end.
    // Waiting for `isListShown` would time out here.
    ASSERT_TRUE(processEventsUntil([&] { return !page->isBusy(); }));
    EXPECT_EQ(page->messageText(), QStringLiteral("No customers found for \"\""));
    router->maybePop(); // the shop gets customers

    // The balances sit around the point where a customer counts as owing: below zero, one paisa
    // above it, and exactly zero.
    storeCustomer(QStringLiteral("C1"), QStringLiteral("Asha"), -150);
    storeCustomer(QStringLiteral("C2"), QStringLiteral("Bala"), 0.01);
    storeCustomer(QStringLiteral("C3"), QStringLiteral("Chitra"), 0);
    QTest::keyClick(screen, Qt::Key_F1);
    page = qobject_cast<money::CustomerSearchDelegate*>(router->currentScreen());
    ASSERT_TRUE(page);
    ASSERT_TRUE(processEventsUntil([&] { return page->isListShown(); }));
    KeyboardListView* list = page->list();
    QLineEdit* query = page->queryField();
    // The list opens with no row highlighted, so an early Enter cannot pick whichever customer
    // happens to be first.
    EXPECT_EQ(list->selectedIndex(), -1);
    // Joins each text with its colour name, so a single comparison covers both. The amount and the
    // label under it share one colour.
    const auto texts = [&](int row) {
        const QModelIndex index = list->model()->index(row, 0);
        const QString colour = QLatin1Char(' ') + index.data(PickerRowDelegate::AmountColourRole).value<QColor>().name();
        return QStringList{index.data(PickerRowDelegate::AmountRole).toString() + colour,
                           index.data(PickerRowDelegate::AmountDetailRole).toString() + colour};
    };
    const QString settled = QLatin1Char(' ') + tone::success.name();
    const QString due = QLatin1Char(' ') + tone::danger.name();
    // Only a balance above zero is outstanding. A customer in credit is labelled as settled like
    // one at zero, and keeps the minus sign in this list.
    EXPECT_EQ(texts(0), (QStringList{"−₹150.00" + settled, "SETTLED" + settled}));
    EXPECT_EQ(texts(1), (QStringList{"₹0.01" + due, "OUTSTANDING" + due}));
    EXPECT_EQ(texts(2), (QStringList{"₹0.00" + settled, "SETTLED" + settled}));

    // What the list lets through reaches the query field.
    KeysReaching reaching;
    // Qt calls the filter installed last before the others, so the watcher goes on first and the
    // list is set again after it. The other way round, the watcher would also record the keys that
    // the list takes.
    query->installEventFilter(&reaching);
    // The list's own watch on the field, given again, looks first: the watcher sees what it lets by.
    list->setSearchField(query, PagedListView::FieldUse::keysOnly);
    QTest::keyClick(query, Qt::Key_Up); // nothing highlighted: not taken
    QTest::keyClick(query, Qt::Key_Return);
    EXPECT_EQ(list->selectedIndex(), -1);
    // With several rows and none highlighted, the list takes neither key, and Enter leaves the
    // page open. The case of a single hit, at the end of this test, is the exception.
    EXPECT_EQ(reaching.keys, (QList<int>{Qt::Key_Up, Qt::Key_Return}));
    EXPECT_EQ(router->currentScreen(), page);
    QTest::keyClick(query, Qt::Key_Down);
    EXPECT_EQ(list->selectedIndex(), 0);
    QTest::keyClick(query, Qt::Key_Up);
    EXPECT_EQ(reaching.keys.size(), 2); // taken once a row is highlighted
    // From row 0 the three presses go to 1, to 2 and then nowhere, as the highlight does not wrap.
    for (int i = 0; i < 3; ++i) QTest::keyClick(query, Qt::Key_Down, Qt::NoModifier);
    EXPECT_EQ(list->selectedIndex(), 2); // stays on the last
    // A press without a release followed by an auto-repeat press is what a held key sends. Each
    // one moves a row, from 2 to 1 to 0.
    QTest::keyEvent(QTest::Press, query, Qt::Key_Up, Qt::NoModifier, -1);
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(query, &repeat); // a held key keeps moving
    EXPECT_EQ(list->selectedIndex(), 0);
    QTest::keyClick(query, Qt::Key_Up);
    EXPECT_EQ(list->selectedIndex(), 0); // stays on the first

    // All three names contain an "a", so there is still a second row to choose after the search.
    type(query, QStringLiteral("a"));
    ASSERT_TRUE(processEventsUntil([&] { return page->isListShown(); }));
    EXPECT_EQ(list->selectedIndex(), -1); // new rows, no highlight
    EXPECT_TRUE(page->clearButton()->isVisible());
    QTest::keyClick(query, Qt::Key_Down);
    QTest::keyClick(query, Qt::Key_Down);
    // The id is copied while the page is still open, since Enter closes it and its results should
    // not be read after that.
    const QString chosen = page->results()[1].id;
    QTest::keyClick(query, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return router->currentScreen() == screen; }));
    ASSERT_TRUE(screen->party());
    EXPECT_EQ(screen->party()->id, chosen);
    EXPECT_TRUE(namedChild<QLineEdit>(screen, QStringLiteral("amountField"))->hasFocus());

    // A search with one hit takes it on Enter, nothing highlighted first.
    QTest::keyClick(screen, Qt::Key_F1);
    // Each F1 opens a page of its own, so the pointer is fetched again. The earlier one refers to
    // a page that has been closed.
    page = qobject_cast<money::CustomerSearchDelegate*>(router->currentScreen());
    ASSERT_TRUE(page);
    type(page->queryField(), QStringLiteral("Chit"));
    // The unfiltered list of three may be shown before the search for "Chit" comes in, so the wait
    // asks for the single row as well as for a visible list.
    ASSERT_TRUE(processEventsUntil([&] { return page->isListShown() && page->results().size() == 1; }));
    EXPECT_EQ(page->list()->selectedIndex(), -1);
    QTest::keyClick(page->queryField(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return router->currentScreen() == screen; }));
    ASSERT_TRUE(screen->party());
    EXPECT_EQ(screen->party()->id, QStringLiteral("C3"));
}

TEST_F(MoneyScreensTest, TheSupplierSideOpensTheSupplierPage) {
    signIn();
    supplier(QStringLiteral("S1"), QStringLiteral("Sharma Traders"), -300);
    Screen* screen = record(Type::refundReceived);
    ASSERT_TRUE(screen);
    EXPECT_EQ(namedChild<QPushButton>(screen, QStringLiteral("confirmButton"))->text(),
              QStringLiteral("Select Supplier First"));
    QTest::keyClick(screen, Qt::Key_F1);
    auto* page = qobject_cast<money::SupplierSearchDelegate*>(router->currentScreen());
    ASSERT_TRUE(page);
    ASSERT_TRUE(processEventsUntil([&] { return page->isListShown(); }));
    QTest::keyClick(page->queryField(), Qt::Key_Down);
    QTest::keyClick(page->queryField(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return screen->party().has_value(); }));
    // A negative supplier balance is money owed to the shop, so the label reads as settled. The
    // card drops the sign and shows 300.00.
    EXPECT_EQ(screen->partyCardText(), QStringLiteral("S\nSharma Traders\nSETTLED\n₹300.00"));
    EXPECT_TRUE(screen->summaryText().endsWith(QStringLiteral("₹300.00 (settled)")));
}

// ---- Dues ---------------------------------------------------------------------------------------

class DuesTest : public MoneyScreensTest {
protected:
    // Opens the dues and waits for the first load. A denied screen is returned at once, as it has
    // nothing to wait for, and the test checks the refusal itself.
    DuesScreen* openDues() {
        auto* screen = open<DuesScreen>(QStringLiteral("/dues"));
        if (screen && !screen->isDenied()) {
            EXPECT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
        }
        return screen;
    }
};

TEST_F(DuesTest, TheNetPositionAndTheCreditBars) {
    struct Totals {
        double customerReceivable, customerPayable, supplierReceivable, supplierPayable;
        const char* title;
        const char* amount;
        QColor colour;
    };
    // In the first case 1000 + 50 is due to the shop and 200 + 900 is owed by it, so 1050 − 1100
    // gives a payable of 50, shown without a sign. In the second, 500 against 500 gives zero,
    // which counts as receivable.
    const std::vector<Totals> cases{{1000, 200, 50, 900, "⚠  NET PAYABLE POSITION", "⬇ ₹50.00", tone::dangerDeep},
                                    {500, 0, 0, 500, "🏦  NET RECEIVABLE POSITION", "⬆ ₹0.00", tone::success}};
    signIn();
    storeCustomer(QStringLiteral("C1"), QStringLiteral("Owes"), 0);
    storeCustomer(QStringLiteral("C2"), QStringLiteral("Owed"), 0);
    supplier(QStringLiteral("S1"), QStringLiteral("Owes us"), 0);
    supplier(QStringLiteral("S2"), QStringLiteral("We owe"), 0);
    DuesScreen* screen = openDues();
    ASSERT_TRUE(screen);
    // Table and column names cannot be bound as parameters, so they are put into the text from the
    // literals used below. The values themselves are bound.
    const auto setBalance = [&](const char* table, const char* key, const char* id, double balance) {
        db().connection().execute(QStringLiteral("UPDATE %1 SET outstanding_balance = ? WHERE %2 = ?")
                                      .arg(QString::fromLatin1(table), QString::fromLatin1(key)),
                                  {balance, QString::fromLatin1(id)});
    };
    for (const Totals& t : cases) {
        setBalance("customers", "customer_id", "C1", t.customerReceivable);
        setBalance("customers", "customer_id", "C2", -t.customerPayable);
        // The signs turn round for suppliers: what they owe the shop is stored as negative, what
        // the shop owes them as positive.
        setBalance("suppliers", "supplier_id", "S1", -t.supplierReceivable);
        setBalance("suppliers", "supplier_id", "S2", t.supplierPayable);
        // The balances were changed directly in the database, so the screen shows the old totals
        // until F5 makes it read them again.
        QTest::keyClick(screen, Qt::Key_F5);
        ASSERT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
        EXPECT_EQ(screen->netTitle(), QString::fromUtf8(t.title));
        EXPECT_EQ(screen->netAmount(), QString::fromUtf8(t.amount));
        EXPECT_EQ(screen->netColour(), t.colour);
    }

    struct Credit {
        double balance;
        bool red;
        const char* text;
    };
    // The bar turns red above 80 percent, judged on the exact ratio and not on the rounded text:
    // 8001 of 10000 is 80.01 percent, which is red but still reads 80%. Going over the limit, as
    // 15000 does, is shown as 100%.
    for (const Credit& c : std::vector<Credit>{{8000, false, "80% of ₹10,000.00 limit"},
                                               {8001, true, "80% of ₹10,000.00 limit"},
                                               {15000, true, "100% of ₹10,000.00 limit"}}) {
        const auto bar = DuesScreen::creditBar(c.balance, 10000);
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->red, c.red) << c.balance;
        EXPECT_EQ(bar->text, QString::fromUtf8(c.text)) << c.balance;
    }
    // Without a credit limit there is nothing to measure against, so no bar is returned, and the
    // division by zero never arises.
    EXPECT_FALSE(DuesScreen::creditBar(500, 0));
    // Takes the first letters of at most two words, in capitals, ignoring extra spaces. A blank
    // name gives a question mark so the badge is not empty.
    EXPECT_EQ(DuesScreen::initials(QStringLiteral("  asha   bhat rao")), QStringLiteral("AB"));
    EXPECT_EQ(DuesScreen::initials(QStringLiteral("meena")), QStringLiteral("M"));
    EXPECT_EQ(DuesScreen::initials(QStringLiteral("   ")), QStringLiteral("?"));
}

TEST_F(DuesTest, SearchFocusAndSettlingFromTheKeyboard) {
    signIn();
    // The customers are chosen for the search "98": Anand matches by phone, Shop 98 by name, and
    // Zeba by neither. The fourth owes nothing and so must not be listed at all.
    storeCustomer(QStringLiteral("C1"), QStringLiteral("Anand"), 8000, [](CustomersCompanion& c) {
        c.creditLimit = 10000;
        c.phone = QStringLiteral("9845012345");
    });
    storeCustomer(QStringLiteral("C2"), QStringLiteral("Shop 98"), 100);
    storeCustomer(QStringLiteral("C3"), QStringLiteral("Zeba"), 50,
                  [](CustomersCompanion& c) { c.phone = QStringLiteral("7000000000"); });
    storeCustomer(QStringLiteral("C4"), QStringLiteral("Settled"), 0);
    DuesScreen* screen = openDues();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->visibleNames(0), (QStringList{"Anand", "Shop 98", "Zeba"}));
    EXPECT_TRUE(screen->cardTexts(0, 0).contains(QStringLiteral("80% of ₹10,000.00 limit")));
    EXPECT_TRUE(screen->cardTexts(0, 0).contains(QStringLiteral("₹8,000.00")));
    EXPECT_EQ(screen->emptyText(1), QStringLiteral("All supplier accounts are settled"));

    QTest::keyClick(screen, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(namedChild<QLineEdit>(screen, QStringLiteral("duesSearch"))->hasFocus());
    type(namedChild<QLineEdit>(screen, QStringLiteral("duesSearch")), QStringLiteral("98"));
    EXPECT_EQ(screen->visibleNames(0), (QStringList{"Anand", "Shop 98"}));
    // The count on the tab is that of the matching rows, not of everything loaded.
    EXPECT_EQ(screen->tabText(0), QStringLiteral("👥 CUSTOMERS  (2)"));
    // Replaces the whole text in one step, and shows that capitals make no difference. The names
    // are checked without waiting, since the filter works at once.
    namedChild<QLineEdit>(screen, QStringLiteral("duesSearch"))->setText(QStringLiteral("ZEBA"));
    EXPECT_EQ(screen->visibleNames(0), QStringList{"Zeba"});
    namedChild<QLineEdit>(screen, QStringLiteral("duesSearch"))->setText(QStringLiteral("nobody"));
    EXPECT_EQ(screen->emptyText(0), QStringLiteral("No customers match \"nobody\""));
    QTest::keyClick(namedChild<QLineEdit>(screen, QStringLiteral("duesSearch")),
                    Qt::Key_Down); // no visible row: nothing to focus
    EXPECT_EQ(screen->focusedRow(0), -1);
    namedChild<QLineEdit>(screen, QStringLiteral("duesSearch"))->clear();

    QTest::keyClick(namedChild<QLineEdit>(screen, QStringLiteral("duesSearch")), Qt::Key_Down);
    EXPECT_EQ(screen->focusedRow(0), 0);
    auto* customers = namedChild<PagedListView>(screen, QStringLiteral("customerDues"));
    // The focused row is also the one selected in the list view, so what is highlighted matches
    // what Enter will act on.
    EXPECT_TRUE(customers->selectionModel()->isRowSelected(0, {}));
    EXPECT_FALSE(customers->selectionModel()->isRowSelected(1, {}));
    // Up from the first row takes the focus mark off the list altogether, unlike the party search
    // page, where the highlight stays on row 0. A further Up changes nothing.
    QTest::keyClick(namedChild<QLineEdit>(screen, QStringLiteral("duesSearch")), Qt::Key_Up);
    EXPECT_EQ(screen->focusedRow(0), -1);
    QTest::keyClick(namedChild<QLineEdit>(screen, QStringLiteral("duesSearch")), Qt::Key_Up);
    EXPECT_EQ(screen->focusedRow(0), -1);
    // Starting from no row, five presses go to 0, 1 and 2 and then stay on the last of the three
    // rows.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(namedChild<QLineEdit>(screen, QStringLiteral("duesSearch")), Qt::Key_Down);
    EXPECT_EQ(screen->focusedRow(0), 2);
    QTest::keyClick(screen, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(screen->currentTab(), 1);
    // Changing tabs clears the mark on the tab that was left, so coming back starts with no row
    // focused.
    EXPECT_EQ(screen->focusedRow(0), -1);
    QTest::keyClick(screen, Qt::Key_1, Qt::ControlModifier);

    // Enter settles the focused row through the recording screen; a discard reloads nothing.
    QTest::keyClick(screen, Qt::Key_Down);
    QTest::keyClick(screen, Qt::Key_Return);
    auto* recording = qobject_cast<Screen*>(router->currentScreen());
    ASSERT_TRUE(recording);
    EXPECT_EQ(recording->type(), Type::paymentReceived);
    ASSERT_TRUE(processEventsUntil([&] { return recording->party().has_value(); }));
    EXPECT_EQ(recording->party()->id, QStringLiteral("C1"));
    QTest::keyClick(recording, Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return router->currentScreen() == screen; }));
    // Still the one load from opening: neither the searches above nor the discarded recording read
    // the dues afresh.
    EXPECT_EQ(screen->fullLoads(), 1u);

    QTest::keyClick(screen, Qt::Key_Return); // the focus mark stayed on the first row
    recording = qobject_cast<Screen*>(router->currentScreen());
    ASSERT_TRUE(recording);
    ASSERT_TRUE(processEventsUntil([&] { return recording->party().has_value(); }));
    // Clears whatever was pre-filled, since the typed digits would otherwise be added to it.
    namedChild<QLineEdit>(recording, QStringLiteral("amountField"))->clear();
    type(namedChild<QLineEdit>(recording, QStringLiteral("amountField")), QStringLiteral("500"));
    ctrlEnter(namedChild<QLineEdit>(recording, QStringLiteral("amountField")));
    ASSERT_TRUE(processEventsUntil([&] { return router->currentScreen() == screen; }));
    // A posted receipt closes the recording screen with true, which makes the dues load a second
    // time. Waiting for the count as well as for the end of loading keeps the old figures from
    // being read; 8000 − 500 then gives 7,500.
    ASSERT_TRUE(processEventsUntil([&] { return screen->fullLoads() == 2u && !screen->isLoading(); }));
    EXPECT_TRUE(screen->cardTexts(0, 0).contains(QStringLiteral("₹7,500.00")));
}

TEST_F(DuesTest, AFullPageAsksForOneMoreWhenScrolledToItsEnd) {
    signIn();
    // Stores exactly one page. Ids and names are padded to two digits so that text order matches
    // number order, and each balance is above zero so that every customer counts as a due.
    for (int i = 0; i < DuesScreen::kPageSize; ++i)
        storeCustomer(QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')),
                      QStringLiteral("Party %1").arg(i, 2, 10, QLatin1Char('0')), 10 + i);
    DuesScreen* screen = openDues();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->loadedCount(0), 50);
    // A full page cannot show whether it was the last, so the screen assumes there is more until a
    // further read comes back empty.
    EXPECT_TRUE(screen->hasMore(0));
    int pages = 0;
    QObject::connect(screen, &DuesScreen::pageLoaded, [&] { ++pages; });
    QScrollBar* bar = namedChild<PagedListView>(screen, QStringLiteral("customerDues"))->verticalScrollBar();
    // Until the list is laid out the bar has no range, and setting it to its maximum would move
    // nothing and ask for nothing.
    ASSERT_TRUE(processEventsUntil([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    ASSERT_TRUE(processEventsUntil([&] { return pages == 1; }));
    // A second try at the end must not start another read. Events are processed, the pool is
    // drained and events are processed again, so that any read started here would have been
    // delivered and counted.
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(pages, 1);
    EXPECT_FALSE(screen->hasMore(0));
    EXPECT_EQ(screen->loadedCount(0), 50);
}

// A page that cannot be read adds nothing, and the next scroll to the end reads it again.
TEST_F(DuesTest, AFailedPageIsReadAgainAtTheNextScrollToTheEnd) {
    signIn();
    // Stores one more than a page, so the second page holds a single customer, named Party 50.
    for (int i = 0; i <= DuesScreen::kPageSize; ++i)
        storeCustomer(QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')),
                      QStringLiteral("Party %1").arg(i, 2, 10, QLatin1Char('0')), 10 + i);
    DuesScreen* screen = openDues();
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->loadedCount(0), DuesScreen::kPageSize);
    int pages = 0;
    QObject::connect(screen, &DuesScreen::pageLoaded, [&] { ++pages; });
    QScrollBar* bar = namedChild<PagedListView>(screen, QStringLiteral("customerDues"))->verticalScrollBar();
    ASSERT_TRUE(processEventsUntil([&] { return bar->maximum() > 0; }));
    // Renaming the table makes the next page's query fail without touching the rows, so they can
    // be put back below.
    db().connection().executeScript(QStringLiteral("ALTER TABLE \"customers\" RENAME TO \"customers_away\";"));
    bar->setValue(bar->maximum());
    ASSERT_TRUE(processEventsUntil([&] { return pages >= 1; }));
    // The spinner hidden changes the list's geometry, and the list looks for more rows again: the
    // page that failed is not read again until the list is scrolled.
    QTest::qWait(200);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(screen->loadedCount(0), DuesScreen::kPageSize);
    // A failed read must not be taken for an empty page. If this turned false, the last customer
    // could not be reached by scrolling.
    EXPECT_TRUE(screen->hasMore(0));
    db().connection().executeScript(QStringLiteral("ALTER TABLE \"customers_away\" RENAME TO \"customers\";"));
    // The bar is already at its end, and setting it to the value it has signals no change. Moving
    // it off by one and back makes a real scroll.
    bar->setValue(bar->maximum() - 1);
    bar->setValue(bar->maximum());
    ASSERT_TRUE(processEventsUntil([&] { return pages >= 2; }));
    // The retry brings in the one remaining customer, giving 51. A page that is not full ends the
    // list, so no third read is needed to find that out.
    EXPECT_EQ(screen->loadedCount(0), DuesScreen::kPageSize + 1);
    EXPECT_FALSE(screen->hasMore(0));
    EXPECT_EQ(screen->visibleNames(0).back(), QStringLiteral("Party 50"));
}

TEST_F(DuesTest, WithoutTheRightToViewSuppliersOnlyTheCustomersDuesShowAndNothingFails) {
    // This user may view the financials but has no right to suppliers, so the screen opens and one
    // of its two lists has to stay empty.
    signIn(QStringLiteral("manager"), {QStringLiteral("financials_view")});
    storeCustomer(QStringLiteral("C1"), QStringLiteral("Owes"), 0);
    supplier(QStringLiteral("S1"), QStringLiteral("We owe"), 0);
    db().connection().execute(QStringLiteral("UPDATE customers SET outstanding_balance = 400"));
    db().connection().execute(QStringLiteral("UPDATE suppliers SET outstanding_balance = 700"));
    DuesScreen* screen = openDues();
    ASSERT_TRUE(screen);
    ASSERT_FALSE(screen->isDenied());
    EXPECT_EQ(screen->loadedCount(0), 1);
    // A supplier with 700 owing is stored, so the zero comes from the missing right and not from a
    // lack of data.
    EXPECT_EQ(screen->loadedCount(1), 0);
    // There may be no snack bar at all, so the pointer is tested first. A visible bar with another
    // message is accepted; only the loading error fails the test.
    SnackBar* bar = SnackBar::current(window.get());
    EXPECT_FALSE(bar && bar->isVisible() && bar->text().startsWith(QStringLiteral("Error loading dues")));
}

TEST_F(DuesTest, WithoutTheRightToViewFinancialsTheScreenIsDenied) {
    // The right to record receipts does not include viewing the dues.
    signIn(QStringLiteral("cashier"), {QStringLiteral("financials_payment_receipt")});
    DuesScreen* screen = openDues();
    // The route still opens the screen, and the refusal is shown inside it rather than by staying
    // on the page before.
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->isDenied());
    auto* title = screen->findChild<QLabel*>(QStringLiteral("deniedTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QStringLiteral("Access Denied"));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("deniedText"))->text(),
              QStringLiteral("You do not have permission to view dues."));
}

} // namespace
} // namespace customer_screens
