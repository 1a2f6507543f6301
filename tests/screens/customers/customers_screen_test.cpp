/*
 * Checks the customer list page: paging, search, rights, totals, both exports, deletion and the
 * reload after another screen closes. list() opens the page by its address and waits for the first
 * load; the tests then act through the scroll bar, search field, cards and buttons, and wait on
 * the page's own loading flags. requestCount() is the key measure in several of them, because it
 * tells one load from two where the rows shown would look the same. Dialogs that block are
 * answered by a timer set before the click that opens them.
 */
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "customer_screen_fixture.h"
#include "party_card_clicks.h"
#include "screens/customers/add_customer_screen.h"
#include "screens/customers/customer_detail_screen.h"
#include "screens/customers/customers_screen.h"
#include "support/pdf_tools.h"
#include "support/recording_file_services.h"
#include "support/xlsx_reader.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/stat_tile.h"
#include "support/named_child.h"

using namespace customer_screens;

using namespace party_cards;

namespace {

class CustomersScreenTest : public CustomerScreenTest {
protected:
    // The pointer is null when the address leads to another screen; the failure is recorded here
    // and the caller decides whether to stop.
    CustomersScreen* list() {
        auto* screen = open<CustomersScreen>(QStringLiteral("/customers"));
        EXPECT_TRUE(screen);
        if (screen) {
            EXPECT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
        }
        return screen;
    }
    // Scrolls to the end and waits for the page that it asks for, if any.
    void scrollToEnd(CustomersScreen* screen) {
        // Lets pending layout work run, so that the bar's maximum takes in rows that have just
        // arrived. With an old maximum the bar could already stand there, and setting the same
        // value again emits no change signal.
        QCoreApplication::processEvents();
        QScrollBar* bar = screen->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        // Returns at once when the scroll asked for no page, as the flag is then already false.
        processEventsUntil([&] { return !screen->isLoadingMore(); });
    }
    // Numbers are padded to three digits so that text order equals number order: "Customer 009"
    // comes before "Customer 010", where "Customer 9" would come after "Customer 10". The balance
    // is 10 for each, which makes the totals easy to follow.
    void storeMany(int n) {
        db().connection().transaction([&] {
            for (int i = 0; i < n; ++i)
                storeCustomer(QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')),
                              QStringLiteral("Customer %1").arg(i, 3, 10, QLatin1Char('0')), 10);
        });
    }
    // Confirms (or cancels) the confirmation dialog that the next call opens.
    void answerConfirmation(bool confirm, QString* asked = nullptr) {
        // Has to be scheduled before the click, because a modal dialog holds the caller in its own
        // event loop until it is answered. The lambda copies its captures since this function has
        // returned by the time it runs; the string behind asked must live until then.
        QTimer::singleShot(0, [=] {
            processEventsUntil([&] { return qobject_cast<ConfirmationDialog*>(QApplication::activeModalWidget()); });
            auto* dialog = qobject_cast<ConfirmationDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // The question is picked out from the dialog's other labels by its opening words;
            // without a match the caller's string stays as it was.
            if (asked)
                for (QLabel* l : dialog->findChildren<QLabel*>())
                    if (l->text().startsWith(QStringLiteral("Are you sure"))) *asked = l->text();
            if (confirm)
                dialog->confirmButton()->click();
            else
                dialog->reject();
        });
    }
};

TEST_F(CustomersScreenTest, FiguresCoverWhatIsLoadedAndGrowAsPagesArrive) {
    signIn();
    // 45 customers make pages of 20, 20 and 5, hence the three requests expected at the end. The
    // first page alone gives 20 × ₹10 = ₹200.
    storeMany(45);
    CustomersScreen* screen = list();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->customers().size(), 20u);
    EXPECT_EQ(screen->totalTile()->value(), QStringLiteral("20"));
    EXPECT_EQ(screen->outstandingTile()->value(), QStringLiteral("₹200.00"));
    EXPECT_TRUE(screen->hasMore());
    // Two scrolls should be enough, 20 to 40 to 45. The limit of four keeps the test from looping
    // forever if hasMore() never turns false.
    for (int i = 0; i < 4 && screen->hasMore(); ++i) scrollToEnd(screen);
    EXPECT_EQ(screen->customers().size(), 45u);
    EXPECT_EQ(screen->totalTile()->value(), QStringLiteral("45"));
    EXPECT_EQ(namedChild<StatTile>(screen, QStringLiteral("activeTile"))->value(), QStringLiteral("45"));
    EXPECT_FALSE(screen->hasMore());
    EXPECT_EQ(screen->requestCount(), 3);
    // The pages follow one another without a gap or a repeat.
    for (size_t i = 0; i < screen->customers().size(); ++i)
        EXPECT_EQ(screen->customers()[i].name, QStringLiteral("Customer %1").arg(i, 3, 10, QLatin1Char('0')));
}

TEST_F(CustomersScreenTest, KeysTypedCloseTogetherMakeOneSearchAndBlanksListEveryone) {
    signIn();
    storeCustomer(QStringLiteral("C1"), QStringLiteral("Ravi Kumar"));
    storeCustomer(QStringLiteral("C2"), QStringLiteral("Zed Agencies"));
    CustomersScreen* screen = list();
    // Later checks are relative to this count, so the opening load does not matter to them.
    const int before = screen->requestCount();
    // Three keys 50 ms apart are expected to fall within one search delay, so the count goes up by
    // one and not by three.
    QTest::keyClicks(screen->searchField(), QStringLiteral("rav"), Qt::NoModifier, 50);
    // isLoading() is still false while the delay runs, so checking it straight away would pass
    // before the search had begun.
    QTest::qWait(CustomersScreen::kSearchDelayMs + 200);
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
    EXPECT_EQ(screen->requestCount(), before + 1);
    ASSERT_EQ(screen->customers().size(), 1u);
    EXPECT_EQ(screen->customers()[0].name, QStringLiteral("Ravi Kumar"));

    // Nothing found shows the empty page.
    screen->searchField()->setText(QStringLiteral("nobody"));
    // Waits for the request count as well as the flag, for the flag alone would be satisfied
    // before the delayed search starts.
    ASSERT_TRUE(processEventsUntil([&] { return screen->requestCount() == before + 2 && !screen->isLoading(); }));
    EXPECT_EQ(screen->contentText(), QStringLiteral("No Customers Found"));
    EXPECT_FALSE(screen->excelButton()->isEnabled());
    EXPECT_FALSE(namedChild<QPushButton>(screen, QStringLiteral("pdf"))->isEnabled());

    // Only blanks: everyone again.
    screen->searchField()->setText(QStringLiteral("   "));
    // Blanks still make a request of their own, the third since the count was taken, but they do
    // not filter.
    ASSERT_TRUE(processEventsUntil([&] { return screen->requestCount() == before + 3 && !screen->isLoading(); }));
    EXPECT_EQ(screen->customers().size(), 2u);
}

TEST_F(CustomersScreenTest, RightsDecideWhatIsShownAndOffered) {
    // The rights to sign in with and what the page should then do: refuse, or offer adding,
    // editing and deleting. The name goes into the trace, so a failure tells which case it belongs
    // to.
    struct Case {
        const char* name;
        QStringList rights;
        bool denied;
        bool add;
        bool edit;
        bool remove;
    };
    // The first case holds the create right without the view right, which shows that no other
    // right opens the page by itself. The others add one right at a time to viewing, so a button
    // tied to the wrong right would show up.
    const std::vector<Case> cases{
        {"no view", {QStringLiteral("customer_create")}, true, false, false, false},
        {"view only", {QStringLiteral("customer_view")}, false, false, false, false},
        {"view and create",
         {QStringLiteral("customer_view"), QStringLiteral("customer_create")},
         false,
         true,
         false,
         false},
        {"view and edit",
         {QStringLiteral("customer_view"), QStringLiteral("customer_edit")},
         false,
         false,
         true,
         false},
        {"view and delete",
         {QStringLiteral("customer_view"), QStringLiteral("customer_delete")},
         false,
         false,
         false,
         true},
    };
    // Signing in opens the database that storeCustomer() writes to; the cases then sign in again
    // as a cashier.
    signIn();
    storeCustomer(QStringLiteral("C1"), QStringLiteral("Ravi Kumar"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signIn(QStringLiteral("cashier"), c.rights);
        // Opened directly and not through list(), so that a refused page is checked without
        // waiting for a load.
        auto* screen = open<CustomersScreen>(QStringLiteral("/customers"));
        ASSERT_TRUE(screen);
        const auto* heading = screen->findChild<QLabel*>(QStringLiteral("deniedTitle"));
        // The heading is missing on a permitted page, and the null check turns that into false, so
        // one line covers both outcomes.
        EXPECT_EQ(heading && heading->text() == QStringLiteral("Access Denied"), c.denied);
        if (c.denied) {
            EXPECT_TRUE(screen->customers().empty());
            // The refusal comes before any query: the page did not load rows and then hide them.
            EXPECT_EQ(screen->requestCount(), 0);
            auto* back = screen->findChild<QPushButton*>(QStringLiteral("goBack"));
            ASSERT_TRUE(back);
            back->click();
            EXPECT_EQ(router->currentScreen()->objectName(), QStringLiteral("home"));
            continue;
        }
        ASSERT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
        EXPECT_EQ(!screen->addButton()->isHidden(), c.add);
        EXPECT_EQ(hasButton(screen, 0, PartyCardDelegate::Button::edit), c.edit);
        EXPECT_EQ(hasButton(screen, 0, PartyCardDelegate::Button::remove), c.remove);
    }
    // The empty page's button follows the same right.
    db().connection().execute(QStringLiteral("DELETE FROM customers"));
    signIn(QStringLiteral("cashier"), {QStringLiteral("customer_view")});
    // Viewing alone lets the page load and show its empty state, but the button offering to add a
    // customer stays hidden.
    CustomersScreen* empty = list();
    EXPECT_EQ(empty->contentText(), QStringLiteral("No Customers Found"));
    EXPECT_TRUE(namedChild<QPushButton>(empty, QStringLiteral("emptyAdd"))->isHidden());
}

TEST_F(CustomersScreenTest, BalancesAddUpOnTheCardsTheFiguresAndBothExports) {
    signIn();
    storeCustomer(QStringLiteral("C1"), QStringLiteral("Ravi Kumar"), 500, [](CustomersCompanion& c) {
        c.creditLimit = 10000;
        c.phone = std::optional<QString>(QStringLiteral("9845012345"));
    });
    // A negative balance is money the shop owes, and it lowers the total: 500 − 200 = 300. This
    // customer has no phone, which brings up the "No Phone" text on the second card.
    storeCustomer(QStringLiteral("C2"), QStringLiteral("Zed Agencies"), -200);
    RecordingFileServices files(terminal->folder.path());
    // Both exports now end up in this recorder: the workbook under written, the PDF under shared.
    ctx().setFileServices(&files);
    CustomersScreen* screen = list();
    EXPECT_EQ(screen->outstandingTile()->value(), QStringLiteral("₹300.00"));
    EXPECT_EQ(cardText(screen, 0, PartyCardDelegate::BalanceRole), QStringLiteral("₹500.00"));
    EXPECT_EQ(cardText(screen, 1, PartyCardDelegate::BalanceRole), QStringLiteral("−₹200.00"));
    EXPECT_EQ(cardText(screen, 1, PartyCardDelegate::PhoneRole), QStringLiteral("☎ No Phone"));
    EXPECT_EQ(cardText(screen, 0, PartyCardDelegate::StatusRole), QStringLiteral("ACTIVE"));

    // The same signal ends either export, so the flag is set back to false before the second one;
    // otherwise that wait would end at once.
    bool done = false;
    QObject::connect(screen, &CustomersScreen::exportFinished, [&] { done = true; });
    screen->excelButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return done; }, 15000));
    ASSERT_EQ(files.written.size(), 1u);
    const XlsxReader::Book book = XlsxReader::read(files.written[0]);
    QStringList texts;
    // Cells are flattened into a list of texts, so the test checks the content without fixing rows
    // or columns.
    for (const auto& cell : book.cells) texts << cell.value;
    EXPECT_TRUE(texts.contains(QStringLiteral("Total: 2  |  Outstanding: Rs. 300.00")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Credit Limit (Rs.)")));
    EXPECT_TRUE(texts.contains(QStringLiteral("10000")));

    done = false;
    namedChild<QPushButton>(screen, QStringLiteral("pdf"))->click();
    ASSERT_TRUE(processEventsUntil([&] { return done; }, 15000));
    ASSERT_EQ(files.shared.size(), 1u);
    // The shared bytes are written to a file in the terminal's folder first, and the text is then
    // taken from that file.
    const QString pdf =
        PdfTools::text(PdfTools::write(terminal->folder.path() + QStringLiteral("/list.pdf"), files.shared[0].bytes));
    EXPECT_TRUE(pdf.contains(QStringLiteral("Total Customers: 2 | Total Outstanding: Rs. 300.00")))
        << pdf.toStdString();
    // The exports write "Rs." and a plain hyphen where the cards show the rupee sign and the
    // typographic minus.
    EXPECT_TRUE(pdf.contains(QStringLiteral("Rs. -200.00"))) << pdf.toStdString();
    // The recorder is a local of this test, so the context must let go of it before it is
    // destroyed.
    ctx().setFileServices(nullptr);
}

TEST_F(CustomersScreenTest, ADeletionAsksFirstThenTheCustomerLeavesTheListButNotTheBooks) {
    signIn();
    storeCustomer(QStringLiteral("C1"), QStringLiteral("Ravi Kumar"), 500);
    storeCustomer(QStringLiteral("C2"), QStringLiteral("Zed Agencies"));
    CustomersScreen* screen = list();

    // Cancelled: nothing happens.
    answerConfirmation(false);
    clickButton(screen, 0, PartyCardDelegate::Button::remove);
    // Lets background work finish, so that a deletion started in spite of the cancel would have
    // reached the database before the check.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_FALSE(db().customerDao().getCustomerById(kVendor, QStringLiteral("C1"))->isDeleted);

    QString asked;
    answerConfirmation(true, &asked);
    clickButton(screen, 0, PartyCardDelegate::Button::remove);
    // Waits for the shorter list and for the end of loading, so that the checks below see the
    // reloaded page.
    ASSERT_TRUE(processEventsUntil([&] { return screen->customers().size() == 1 && !screen->isLoading(); }));
    EXPECT_EQ(asked, QStringLiteral("Are you sure you want to delete \"Ravi Kumar\"? This action cannot be undone."));
    EXPECT_EQ(screen->customers()[0].name, QStringLiteral("Zed Agencies"));
    EXPECT_EQ(snack(), CustomersScreen::kDeleted);
    const auto row = db().customerDao().getCustomerById(kVendor, QStringLiteral("C1"));
    // The row stays in the table, only marked as deleted, and its balance of 500 is kept.
    // storeCustomer() wrote it as synced, so the cleared flag shows that the deletion counts as a
    // change still to be synced.
    EXPECT_TRUE(row->isDeleted);
    EXPECT_FALSE(row->isSynced);
    EXPECT_DOUBLE_EQ(row->outstandingBalance, 500);
}

TEST_F(CustomersScreenTest, OnlyAScreenThatClosesWithAResultReloadsTheList) {
    signIn();
    storeCustomer(QStringLiteral("C1"), QStringLiteral("Ravi Kumar"));
    CustomersScreen* screen = list();
    const int before = screen->requestCount();

    // The detail closes with nothing.
    screen->openCustomer(0);
    ASSERT_TRUE(qobject_cast<CustomerDetailScreen*>(router->currentScreen()));
    // Closes the detail without a result. The events processed next give a reload the chance to
    // start, so an unchanged count means something.
    router->maybePop();
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->requestCount(), before);

    // The form closes with the saved customer.
    screen->addButton()->click();
    auto* form = qobject_cast<AddCustomerScreen*>(router->currentScreen());
    ASSERT_TRUE(form);
    form->field(AddCustomerScreen::Name)->setText(QStringLiteral("Meena Iyer"));
    form->save();
    // Waits for both: the form has to be gone and the reloaded list has to hold the new customer.
    ASSERT_TRUE(
        processEventsUntil([&] { return router->currentScreen() == screen && screen->customers().size() == 2; }));
    // One more request than before the detail was opened, so the reload came from the form alone
    // and happened once.
    EXPECT_EQ(screen->requestCount(), before + 1);

    // The edit button opens the form on that customer.
    clickButton(screen, 1, PartyCardDelegate::Button::edit);
    form = qobject_cast<AddCustomerScreen*>(router->currentScreen());
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isEditing());
    ASSERT_TRUE(processEventsUntil([&] { return !form->isLoading(); }));
    EXPECT_EQ(form->field(AddCustomerScreen::Name)->text(), QStringLiteral("Ravi Kumar"));
}

TEST_F(CustomersScreenTest, AFailedLoadSaysSoInsteadOfClaimingThereAreNoCustomers) {
    // Signed in, but the shop's database is not open.
    ctx().auth().setCurrentUser(testUser(kVendor));
    CustomersScreen* screen = list();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->customers().empty());
    // The wording of the error is left open: the page has to say something, and it must not be the
    // text for an empty list.
    EXPECT_NE(screen->contentText(), QStringLiteral("No Customers Found"));
    EXPECT_FALSE(screen->contentText().isEmpty());
    EXPECT_FALSE(snack().isEmpty());
}

} // namespace
