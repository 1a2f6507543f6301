/*
 * Drives the add and edit customer form the way a user does, by typing, pressing keys, saving and
 * answering its dialogs, then checks the stored rows, the message shown and the customer handed
 * back on closing. Saves and pincode lookups finish later than the call that starts them, so the
 * tests process events until a condition holds. Before asserting that nothing was stored or
 * requested, they also drain the global thread pool, since a late job could otherwise slip past
 * the check. Each test signs in first and then opens the form, mostly through the router; the last
 * one builds it by hand to control the lookup's time limit.
 */
#include "customer_screen_fixture.h"
#include "screens/customers/add_customer_screen.h"
#include "services/shell/pincode_service.h"
#include "utils/clock.h"
#include "utils/contact_checks.h"
#include "utils/security_utils.h"
#include "screens/customers/customers_routes.h"
#include "support/named_child.h"

using namespace customer_screens;

namespace {

using F = AddCustomerScreen::Field;

class AddCustomerScreenTest : public CustomerScreenTest {
protected:
    // Without a customer this opens the add route; with one it opens the edit route and waits for
    // loading to end, so callers can read the fields at once. A failed open is recorded but does
    // not stop the test, so the returned pointer may be null.
    AddCustomerScreen* form(std::optional<Customer> editing = std::nullopt) {
        auto* screen = editing ? open<AddCustomerScreen>(kEditCustomerRoute, *editing)
                               : open<AddCustomerScreen>(kAddCustomerRoute);
        EXPECT_TRUE(screen);
        if (screen && editing) {
            EXPECT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
        }
        return screen;
    }
    // Empty until the form closes with a customer, which makes has_value() the signal that a save
    // went through. It stays empty while the form is open and when it is left without saving.
    const std::optional<Customer>& saved() { return popped.as<Customer>(); }
};

// Runs each case through a newly opened form and ends either in a refusal on one field or in a
// stored row handed to the case's check. Phone, e-mail, credit and city lose their outer blanks,
// but a blank inside a phone number is refused.
TEST_F(AddCustomerScreenTest, TheFieldsAreCheckedAndStoredInTheirForms) {
    signIn();
    shopProfile(QStringLiteral("Karnataka"));
    struct Case {
        const char* name;
        // Typed in order over a form that already has a name and an empty state, so a case lists
        // just what it is about.
        std::vector<std::pair<F, QString>> typed;
        // The field that must refuse the save, with its message.
        std::optional<std::pair<F, QString>> refused;
        // Left empty in the refused cases; the loop moves on before it would be called.
        std::function<void(const CustomerRow&)> check;
    };
    const std::vector<Case> cases{
        {"ten digits",
         {{F::Phone, QStringLiteral("9876543210")}},
         {},
         [](const CustomerRow& r) { EXPECT_EQ(r.phone, QStringLiteral("9876543210")); }},
        {"+91",
         {{F::Phone, QStringLiteral("+919876543210")}},
         {},
         [](const CustomerRow& r) { EXPECT_EQ(r.phone, QStringLiteral("+919876543210")); }},
        {"leading 0",
         {{F::Phone, QStringLiteral(" 09876543210 ")}},
         {},
         [](const CustomerRow& r) { EXPECT_EQ(r.phone, QStringLiteral("09876543210")); }},
        {"a blank inside",
         {{F::Phone, QStringLiteral("98765 43210")}},
         std::pair{F::Phone, ContactChecks::kBadPhone},
         {}},
        {"+91 and nine",
         {{F::Phone, QStringLiteral("+91987654321")}},
         std::pair{F::Phone, ContactChecks::kBadPhone},
         {}},
        {"e-mail as typed",
         {{F::Email, QStringLiteral(" A@B.CO ")}},
         {},
         [](const CustomerRow& r) {
             // Case is kept here, unlike the GSTIN, which is stored in capitals.
             EXPECT_EQ(r.email, QStringLiteral("A@B.CO"));
             // A field left blank is stored as no value rather than as an empty string.
             EXPECT_FALSE(r.phone);
         }},
        {"GSTIN in capitals",
         {{F::Gst, QStringLiteral("27aaaaa0000a1z5")}},
         {},
         [](const CustomerRow& r) { EXPECT_EQ(r.gstNumber, QStringLiteral("27AAAAA0000A1Z5")); }},
        {"14-character GSTIN",
         {{F::Gst, QStringLiteral("27AAAAA0000A1Z")}},
         std::pair{F::Gst, ContactChecks::kBadGst},
         {}},
        {"credit not a number",
         {{F::CreditLimit, QStringLiteral("abc")}},
         {},
         [](const CustomerRow& r) { EXPECT_DOUBLE_EQ(r.creditLimit, 0); }},
        {"credit",
         {{F::CreditLimit, QStringLiteral(" 2500.50 ")}},
         {},
         [](const CustomerRow& r) { EXPECT_DOUBLE_EQ(r.creditLimit, 2500.5); }},
        {"blank state is the shop's",
         {{F::State, QStringLiteral("  ")}, {F::City, QStringLiteral(" Mysuru ")}},
         {},
         [](const CustomerRow& r) {
             // Two blanks count as empty, so the state falls back to the one shopProfile() set at
             // the top of the test.
             EXPECT_EQ(r.state, QStringLiteral("Karnataka"));
             EXPECT_EQ(r.city, QStringLiteral("Mysuru"));
             EXPECT_FALSE(r.district);
         }},
        {"a state of its own",
         {{F::State, QStringLiteral("Kerala")}},
         {},
         [](const CustomerRow& r) { EXPECT_EQ(r.state, QStringLiteral("Kerala")); }},
        {"no name", {{F::Name, QStringLiteral("   ")}}, std::pair{F::Name, ContactChecks::kRequired}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case saves the same name unless it types its own, so a row left by the case before
        // could bring up the duplicate question, satisfy stored() or upset the count of zero.
        db().connection().execute(QStringLiteral("DELETE FROM customers"));
        AddCustomerScreen* screen = form();
        ASSERT_TRUE(screen);
        // The shop's state arrives in the empty field; the table decides what the field holds.
        ASSERT_TRUE(processEventsUntil([&] { return !screen->field(F::State)->text().isEmpty(); }));
        // This has to follow the wait above. If the shop's state arrived after the clearing, the
        // blank state case would save the field's own text and not exercise the fallback.
        screen->field(F::State)->clear();
        screen->field(F::Name)->setText(QStringLiteral("Meena Iyer"));
        // Runs after the default name is set, so the "no name" case can replace it with blanks.
        for (const auto& [f, text] : c.typed) screen->field(f)->setText(text);
        screen->save();
        if (c.refused) {
            // Read straight after save() with no events processed in between: a bad field is
            // refused within the call itself.
            EXPECT_EQ(screen->errorText(c.refused->first), c.refused->second);
            EXPECT_FALSE(screen->isSaving());
            // Lets any write that was started by mistake finish, so that the zero count below
            // means something.
            QThreadPool::globalInstance()->waitForDone();
            EXPECT_EQ(count(QStringLiteral("customers")), 0);
            EXPECT_FALSE(saved());
            continue;
        }
        ASSERT_TRUE(processEventsUntil([&] { return saved().has_value(); }));
        const auto row = stored(QStringLiteral("Meena Iyer"));
        ASSERT_TRUE(row);
        c.check(*row);
        EXPECT_EQ(saved()->customerId, row->customerId);
    }
}

// Enters a customer by keyboard alone, saves with Ctrl+S and compares the stored row with the
// signed-in user, the vendor and the test clock.
TEST_F(AddCustomerScreenTest, ANewCustomerIsEnrolledByTheSignedInUserAndHandedBack) {
    signIn();
    AddCustomerScreen* screen = form();
    EXPECT_EQ(screen->titleLabel()->text(), QStringLiteral("KYC Enrollment"));
    EXPECT_EQ(screen->field(F::CreditLimit)->text(), QStringLiteral("0"));
    EXPECT_EQ(namedChild<QPushButton>(screen, QStringLiteral("save"))->text(),
              QStringLiteral("FINALIZE ENROLLMENT (Ctrl+S)"));
    EXPECT_EQ(screen->field(F::Name)->maxLength(), 100);
    EXPECT_EQ(screen->field(F::Pincode)->maxLength(), 6);
    // Enter walks the fields in order.
    QTest::keyClicks(screen->field(F::Name), QStringLiteral("Ravi Kumar"));
    QTest::keyClick(screen->field(F::Name), Qt::Key_Return);
    EXPECT_TRUE(screen->field(F::Phone)->hasFocus());
    QTest::keyClicks(screen->field(F::Phone), QStringLiteral("9845012345"));
    QTest::keyClick(screen, Qt::Key_S, Qt::ControlModifier);
    // A second request while the first is saving is not a second customer.
    screen->save();
    ASSERT_TRUE(processEventsUntil([&] { return saved().has_value(); }));
    EXPECT_EQ(snack(), AddCustomerScreen::kCreated);
    EXPECT_EQ(count(QStringLiteral("customers")), 1);

    const auto row = stored(QStringLiteral("Ravi Kumar"));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->customerId.startsWith(QStringLiteral("V1-CUST-"))) << row->customerId.toStdString();
    EXPECT_EQ(row->vendorId, kVendor);
    EXPECT_EQ(row->createdBy, QStringLiteral("U1"));
    EXPECT_FALSE(row->isSynced);
    // Exact equality works only if the clock does not run on between the save and this line, so it
    // must be the test's clock and not the system's.
    EXPECT_EQ(row->createdAt, ctx().clock().now());
    EXPECT_EQ(saved()->id, row->id);
    // The form has closed itself after saving, leaving the screen beneath it on top.
    EXPECT_EQ(router->currentScreen()->objectName(), QStringLiteral("home"));
}

// Gives the form an outdated copy, changes the row behind its back and then saves, to show that
// fields the form does not edit come from the database at save time.
TEST_F(AddCustomerScreenTest, AnEditWorksOnTheStoredCustomerAndKeepsWhatTheFormDoesNotOwn) {
    signIn();
    const Customer opened =
        storeCustomer(QStringLiteral("C1"), QStringLiteral("Ravi Kumar"), 0, [](CustomersCompanion& c) {
            c.creditLimit = 5000;
            c.city = std::optional<QString>(QStringLiteral("Mysuru"));
        });
    // The record handed in is stale: the stored one is what the form shows.
    Customer stale = opened;
    stale.name = QStringLiteral("Old Name");
    // A balance that no stored row has, so it would stand out below if the handed-in copy were
    // written back.
    stale.outstandingBalance = -1;
    AddCustomerScreen* screen = form(stale);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->titleLabel()->text(), QStringLiteral("Update Client"));
    EXPECT_EQ(screen->field(F::Name)->text(), QStringLiteral("Ravi Kumar"));
    EXPECT_EQ(screen->field(F::CreditLimit)->text(), QStringLiteral("5000.0"));
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("subtitle"))->text(),
              QStringLiteral("Review and adjust the details of Ravi Kumar"));
    EXPECT_EQ(namedChild<QPushButton>(screen, QStringLiteral("save"))->text(),
              QStringLiteral("COMMIT UPDATES (Ctrl+S)"));

    // A receipt is recorded while the form is open.
    db().connection().execute(
        QStringLiteral("UPDATE customers SET outstanding_balance = 500, is_synced = 1 WHERE customer_id = 'C1'"));
    // Moves time on after the customer was stored; otherwise the modification time checked below
    // could not be told from the creation time.
    terminal->clock->set(QDateTime(QDate(2025, 3, 6), QTime(9, 0)));
    screen->field(F::Name)->setText(QStringLiteral("Ravi K. Rao"));
    screen->field(F::City)->clear();
    screen->field(F::State)->clear();
    // Set after the form opened and its state was cleared, so the Karnataka found in the row shows
    // that the shop's state is looked up no earlier than the save.
    shopProfile(QStringLiteral("Karnataka"));
    screen->save();
    ASSERT_TRUE(processEventsUntil([&] { return saved().has_value(); }));
    EXPECT_EQ(snack(), AddCustomerScreen::kUpdated);
    const auto row = stored(QStringLiteral("Ravi K. Rao"));
    ASSERT_TRUE(row);
    // 500 is the amount written while the form was open, neither the -1 of the outdated copy nor
    // the balance at opening.
    EXPECT_DOUBLE_EQ(row->outstandingBalance, 500);
    // The update above set the flag to 1, so the edit itself must have cleared it.
    EXPECT_FALSE(row->isSynced);
    EXPECT_FALSE(row->city);
    EXPECT_EQ(row->state, QStringLiteral("Karnataka"));
    EXPECT_DOUBLE_EQ(row->creditLimit, 5000);
    EXPECT_EQ(row->lastModifiedAt, ctx().clock().now());
    EXPECT_EQ(count(QStringLiteral("customers")), 1);
    // The customer handed back carries the merged balance too, not only the stored row.
    EXPECT_DOUBLE_EQ(saved()->outstandingBalance, 500);
}

// Hands the edit route a customer with no row behind it. The form shows a notice once loading
// ends, and a save after that neither inserts a row nor stays busy.
TEST_F(AddCustomerScreenTest, ACustomerNotStoredHereCannotBeEdited) {
    signIn();
    Customer foreign(ctx().clock().now());
    foreign.customerId = QStringLiteral("ELSEWHERE-1");
    foreign.name = QStringLiteral("From a chat");
    AddCustomerScreen* screen = form(foreign);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->notice(), CustomerService::kNotFound);
    screen->save();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(count(QStringLiteral("customers")), 0);
    EXPECT_FALSE(screen->isSaving());
}

// Stores five customers whose names all contain the new one, then answers the duplicate question
// first with no and then with yes.
TEST_F(AddCustomerScreenTest, LikelyDuplicatesAreListedAndGoingBackStoresNothing) {
    signIn();
    for (int i = 1; i <= 5; ++i)
        storeCustomer(QStringLiteral("C%1").arg(i), QStringLiteral("Ravi Kumar %1").arg(i), 0,
                      [i](CustomersCompanion& c) {
                          if (i == 1) c.phone = std::optional<QString>(QStringLiteral("9876543210"));
                      });
    AddCustomerScreen* screen = form();
    screen->field(F::Name)->setText(QStringLiteral("Ravi"));
    screen->field(F::City)->setText(QStringLiteral("Mysuru"));
    screen->save();
    QMessageBox* box = dialog(QStringLiteral("duplicateDialog"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Possible Duplicate Customer"));
    // At most three matches are named and the rest are counted: five found, three listed, "2
    // more". The phone is added in brackets only where one is stored, as with the first customer.
    EXPECT_EQ(box->informativeText(), QStringLiteral("A customer with similar details already exists:\n"
                                                     "• Ravi Kumar 1 (9876543210)\n"
                                                     "• Ravi Kumar 2\n"
                                                     "• Ravi Kumar 3\n"
                                                     "... and 2 more\n"
                                                     "Do you want to create a new customer anyway?"));
    click(box, QStringLiteral("No, go back"));
    // The save stays in progress while the question is open and ends with the answer, so this wait
    // shows that going back frees the form.
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isSaving(); }));
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(count(QStringLiteral("customers")), 5);
    EXPECT_EQ(screen->field(F::Name)->text(), QStringLiteral("Ravi"));
    EXPECT_EQ(screen->field(F::City)->text(), QStringLiteral("Mysuru"));
    EXPECT_FALSE(saved());

    // An earlier "no" is not remembered as an answer: the same form saved again asks again, and
    // "yes" brings the count from five to six.
    screen->save();
    box = dialog(QStringLiteral("duplicateDialog"));
    ASSERT_TRUE(box);
    click(box, QStringLiteral("Yes, create new"));
    ASSERT_TRUE(processEventsUntil([&] { return saved().has_value(); }));
    EXPECT_EQ(count(QStringLiteral("customers")), 6);
}

// Signs in without the right to enrol, so the save passes the form's own checks and is refused
// afterwards, with the typed text left in place.
TEST_F(AddCustomerScreenTest, ARefusedSaveSaysWhyAndKeepsTheForm) {
    // A cashier who may look at customers but not enrol them.
    signIn(QStringLiteral("cashier"), {QStringLiteral("customer_view")});
    AddCustomerScreen* screen = form();
    screen->field(F::Name)->setText(QStringLiteral("Zed Agencies"));
    screen->field(F::City)->setText(QStringLiteral("Pune"));
    screen->save();
    // Both conditions are needed, because the message and the end of the save need not come in the
    // same round of events.
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isSaving() && !snack().isEmpty(); }));
    EXPECT_EQ(snack(), QStringLiteral("You do not have permission to perform this action."));
    EXPECT_EQ(screen->field(F::Name)->text(), QStringLiteral("Zed Agencies"));
    EXPECT_EQ(screen->field(F::City)->text(), QStringLiteral("Pune"));
    EXPECT_EQ(router->currentScreen(), screen);
    EXPECT_EQ(count(QStringLiteral("customers")), 0);

    // Escape leaves with no result, whatever was typed.
    EXPECT_TRUE(router->maybePop());
    // closed() tells a form that was left from one still open; saved() is empty in both cases.
    EXPECT_TRUE(popped.closed());
    EXPECT_FALSE(saved());
}

// Types pincodes key by key and counts the requests reaching the server, then follows the answer
// through both choices of the dialog and through an unknown pincode.
TEST_F(AddCustomerScreenTest, TheSixthPincodeDigitAsksTheSignedServiceOnce) {
    signIn();
    AddCustomerScreen* screen = form();
    QLineEdit* pincode = screen->field(F::Pincode);
    pincode->setFocus();
    // One is too short and the other has six characters but a letter among them, so length alone
    // does not start a lookup.
    for (const QString& notAPincode : {QStringLiteral("56000"), QStringLiteral("56000a")}) {
        pincode->clear();
        QTest::keyClicks(pincode, notAPincode);
        // Runs the event loop for a moment so a delayed lookup would get its chance to start
        // before the count is read.
        QTest::qWait(100);
        QThreadPool::globalInstance()->waitForDone();
        EXPECT_EQ(pincodeRequests(), 0) << notAPincode.toStdString();
    }
    pincode->clear();
    QTest::keyClicks(pincode, QStringLiteral("56000"));
    QTest::keyClicks(pincode, QStringLiteral("1"));
    QMessageBox* box = dialog(QStringLiteral("autoFillDialog"));
    ASSERT_TRUE(box);
    ASSERT_EQ(pincodeRequests(), 1);
    const auto request = cloud.requests().last();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, QStringLiteral("/pincode/560001"));
    EXPECT_EQ(request.status, 200);
    QByteArray appId, timestamp, signature;
    // HTTP header names are case-insensitive, so they are matched without regard to case.
    for (const auto& [key, value] : request.headers) {
        if (key.compare("X-App-ID", Qt::CaseInsensitive) == 0) appId = value;
        if (key.compare("X-Timestamp", Qt::CaseInsensitive) == 0) timestamp = value;
        if (key.compare("X-Signature", Qt::CaseInsensitive) == 0) signature = value;
    }
    EXPECT_EQ(appId, "quarno-shop");
    // The timestamp is the application clock in whole seconds since the epoch, sent as decimal
    // text.
    EXPECT_EQ(timestamp, QByteArray::number(ctx().clock().now().toSecsSinceEpoch()));
    EXPECT_FALSE(signature.isEmpty());

    // The dialog sets what the field holds against what the service returned, and an empty field
    // is written out as "(empty)".
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("District: (empty)")));
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("District: Bengaluru Urban")));
    click(box, QStringLiteral("Keep mine"));
    EXPECT_TRUE(screen->field(F::District)->text().isEmpty());
    EXPECT_TRUE(screen->field(F::State)->text().isEmpty());

    // Typed again, it is asked again; taking the answer fills district and state, never the city.
    screen->field(F::City)->setText(QStringLiteral("Bangalore"));
    // Down to five digits and back to six: the same pincode completed again counts as a new
    // request, giving two in all.
    pincode->backspace();
    QTest::keyClicks(pincode, QStringLiteral("1"));
    box = dialog(QStringLiteral("autoFillDialog"));
    ASSERT_TRUE(box);
    click(box, QStringLiteral("Use from pincode"));
    EXPECT_EQ(screen->field(F::District)->text(), QStringLiteral("Bengaluru Urban"));
    EXPECT_EQ(screen->field(F::State)->text(), QStringLiteral("Karnataka"));
    EXPECT_EQ(screen->field(F::City)->text(), QStringLiteral("Bangalore"));
    EXPECT_EQ(pincodeRequests(), 2);

    // A pincode the service does not know is said so.
    pincode->setText(QStringLiteral("999999"));
    ASSERT_TRUE(processEventsUntil([&] { return snack() == AddCustomerScreen::kPincodeNotFound; }));
    // An unknown pincode leaves the district taken from the earlier answer alone.
    EXPECT_EQ(screen->field(F::District)->text(), QStringLiteral("Bengaluru Urban"));
}

// Loading a complete pincode into the form must not ask the service, or every edit would open with
// a dialog. Only a change made afterwards does.
TEST_F(AddCustomerScreenTest, AnEditedCustomersStoredPincodeStartsNoLookup) {
    signIn();
    const Customer c = storeCustomer(QStringLiteral("C1"), QStringLiteral("Ravi Kumar"), 0, [](CustomersCompanion& r) {
        r.pincode = std::optional<QString>(QStringLiteral("560001"));
    });
    AddCustomerScreen* screen = form(c);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->field(F::Pincode)->text(), QStringLiteral("560001"));
    // A fifth of a second of events, then the drained pool, gives an unwanted lookup time to show
    // up in the count.
    QTest::qWait(200);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(pincodeRequests(), 0);
    EXPECT_FALSE(screen->isLookingUp());
    screen->field(F::Pincode)->backspace();
    QTest::keyClicks(screen->field(F::Pincode), QStringLiteral("1"));
    ASSERT_TRUE(dialog(QStringLiteral("autoFillDialog")));
    EXPECT_EQ(pincodeRequests(), 1);
}

// The prefilled pincode of a new customer, unlike the stored one of an edited customer, does start
// a lookup, so the dialog appears with nothing typed.
TEST_F(AddCustomerScreenTest, ANewCustomerStartsInTheShopsLocationAndIsOfferedThePincodesOwn) {
    signIn();
    shopProfile(QStringLiteral("Karnataka"), QStringLiteral("560001"), QStringLiteral("Bangalore"));
    AddCustomerScreen* screen = form();
    QMessageBox* box = dialog(QStringLiteral("autoFillDialog"));
    ASSERT_TRUE(box);
    EXPECT_EQ(screen->field(F::State)->text(), QStringLiteral("Karnataka"));
    EXPECT_EQ(screen->field(F::Pincode)->text(), QStringLiteral("560001"));
    EXPECT_EQ(screen->field(F::District)->text(), QStringLiteral("Bangalore"));
    // The line break pins the end of the value, so a longer district beginning with Bangalore
    // would not pass.
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("District: Bangalore\n")));
    click(box, QStringLiteral("Use from pincode"));
    EXPECT_EQ(screen->field(F::District)->text(), QStringLiteral("Bengaluru Urban"));
}

// Starts with the long labels at the window's initial width, then narrows the window and expects
// the same open form to change its wording.
TEST_F(AddCustomerScreenTest, TheNarrowLayoutUsesTheShortLabels) {
    signIn();
    AddCustomerScreen* screen = form();
    EXPECT_EQ(screen->label(F::Name)->text(), QStringLiteral("Customer Full Legal Name"));
    window->resize(700, 800);
    // The labels follow the resize through the event loop, so they are waited for rather than read
    // at once.
    ASSERT_TRUE(processEventsUntil([&] { return screen->label(F::Name)->text() == QStringLiteral("Full Name"); }));
    EXPECT_EQ(screen->label(F::Address)->text(), QStringLiteral("Street Address"));
    // The narrow button drops the shortcut hint from its text.
    EXPECT_EQ(namedChild<QPushButton>(screen, QStringLiteral("save"))->text(), QStringLiteral("FINALIZE ENROLLMENT"));
}

} // namespace

namespace {

// Shows that a lookup ending at its time limit gives the same message as an unknown pincode and
// leaves the district empty.
TEST_F(AddCustomerScreenTest, AServiceThatStaysSilentPastItsLimitReadsAsAnUnknownPincode) {
    signIn();
    CloudStandinServer::Override late;
    late.passThrough = true;
    // The three times work together: the service gives up after 300 ms, the wait below allows 2500
    // and the answer is held for 3000. The message can therefore only come from the limit, not
    // from the answer. Keep them in that order when changing any of them.
    late.delayMs = 3000;
    cloud.setOverride("GET", QStringLiteral("/pincode/560001"), late);
    // The form as the routes build it, but over a service whose limit stands in for the ten seconds.
    SecurityUtils* security = &ctx().security();
    // Aliasing an empty shared_ptr gives a pointer to the context's clock that owns nothing and
    // never deletes it, so the context has to outlive the service.
    std::shared_ptr<const Clock> deviceClock(std::shared_ptr<const Clock>{}, &ctx().clock());
    PincodeService pincodes(
        cloud.baseUrl(), [security](const QByteArray& message) { return security->signingHmac(message); }, deviceClock,
        300);
    AddCustomerScreen::Services services{service(), ctx().vendors(), pincodes, ctx().auth(), ctx().systemTime()};
    auto* screen = new AddCustomerScreen(services, std::nullopt, window.get());
    screen->show();
    // Setting all six digits at once starts the lookup within this call, which is why the next
    // line can check it without processing events.
    screen->field(F::Pincode)->setText(QStringLiteral("560001"));
    EXPECT_TRUE(screen->isLookingUp());
    ASSERT_TRUE(processEventsUntil([&] { return snack() == AddCustomerScreen::kPincodeNotFound; }, 2500));
    EXPECT_FALSE(screen->isLookingUp());
    EXPECT_TRUE(screen->field(F::District)->text().isEmpty());
    // The screen is deleted while the local pincode service it was built over still exists. Left
    // to its parent window, it would outlive that service, which goes away at the end of this
    // test.
    delete screen;
}

} // namespace
