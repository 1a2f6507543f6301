/*
 * Covers the supplier form and the supplier list from the user's side: typing, shortcuts, dialogs,
 * scrolling and permissions, then the rows, requests and messages that follow. Form tests open the
 * form through its typed route, which yields a Supplier when a save succeeds, so that result
 * serves as the sign of completion. List tests seed rows straight through the DAO and then wait on
 * the loading flags. Screen work finishes in the background, so checks that nothing was stored
 * first drain the thread pool.
 */
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "database/tables/party_tables.h"
#include "purchasing_screen_fixture.h"
#include "screens/customers/party_card_clicks.h"
#include "screens/purchasing/add_supplier_screen.h"
#include "screens/purchasing/suppliers_screen.h"
#include "services/purchasing/supplier_service.h"
#include "support/recording_file_services.h"
#include "support/xlsx_reader.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/stat_tile.h"
#include "screens/purchasing/purchasing_routes.h"

using namespace purchasing_screens;

using namespace party_cards;

namespace {

class SupplierScreensTest : public PurchasingScreenTest {
protected:
    // Writes the row directly, bypassing the service and the form. A balance given here therefore
    // leaves no opening transaction, and similar names raise no duplicate question.
    void storeSupplier(const QString& id, const QString& name, double balance = 0,
                       const std::optional<QString>& phone = std::nullopt) {
        SuppliersCompanion c;
        c.supplierId = id;
        c.vendorId = kVendor;
        c.name = name;
        c.phone = phone;
        c.outstandingBalance = balance;
        c.isActive = true;
        db().supplierDao().upsertSupplier(c);
    }
    // Looks up by exact name because the id of a supplier created through the form is not known to
    // the test. It reads at most 500 rows and gives nothing when none matches.
    std::optional<SupplierRow> stored(const QString& name) {
        for (const SupplierRow& row : db().supplierDao().getAllSuppliers(kVendor, 500))
            if (row.name == name) return row;
        return std::nullopt;
    }
    // Without a supplier the form registers a new one; with one it edits that supplier.
    AddSupplierScreen* form(std::optional<Supplier> editing = std::nullopt) {
        return open<AddSupplierScreen>(kSupplierFormRoute, editing);
    }
    void type(AddSupplierScreen* screen, AddSupplierScreen::Field f, const QString& text) {
        screen->field(f)->setText(text);
    }
    // True once the form has closed with a supplier. It stays false while the form is open.
    bool saved() { return popped.as<Supplier>().has_value(); }

    SuppliersScreen* list() {
        auto* screen = open<SuppliersScreen>(QStringLiteral("/suppliers"));
        EXPECT_TRUE(screen);
        EXPECT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
        return screen;
    }
    // Scrolls to the end and waits for the page that it asks for, if any.
    void scrollToEnd(SuppliersScreen* screen) {
        // Lets the layout settle so that the scroll bar's maximum covers the cards already loaded.
        QCoreApplication::processEvents();
        QScrollBar* bar = screen->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        // Returns at once when the scroll asked for no page, which lets the tests check that
        // paging has ended.
        processEventsUntil([&] { return !screen->isLoadingMore(); });
    }
};

TEST_F(SupplierScreensTest, AFailedCheckShowsUnderItsFieldAndStoresNothing) {
    signIn();
    AddSupplierScreen* screen = form();
    ASSERT_TRUE(screen);
    // Ten digits, but the space between them makes the number invalid. The name is left empty as
    // well, so both messages must appear from a single save.
    type(screen, AddSupplierScreen::Phone, QStringLiteral("98765 43210"));
    screen->save();
    EXPECT_EQ(screen->errorText(AddSupplierScreen::Name), AddSupplierScreen::kRequired);
    EXPECT_EQ(screen->errorText(AddSupplierScreen::Phone), AddSupplierScreen::kBadPhone);
    // The refusal is immediate: the form does not enter its saving state at all.
    EXPECT_FALSE(screen->isSaving());
    // Any write that had been started by mistake would finish here and show up in the count.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(count(QStringLiteral("suppliers")), 0);
}

TEST_F(SupplierScreensTest, ANewSupplierIsStoredWithItsGstinInCapitalsAndItsOpeningBalanceAsAnAdjustment) {
    signIn();
    AddSupplierScreen* screen = form();
    ASSERT_TRUE(screen);
    // The odd spacing and letter case are deliberate. The name and balance are trimmed and the
    // GSTIN is put in capitals, while the email keeps its case.
    type(screen, AddSupplierScreen::Name, QStringLiteral("  Ramesh Traders "));
    type(screen, AddSupplierScreen::Gst, QStringLiteral("27abcde1234f1z5"));
    type(screen, AddSupplierScreen::Email, QStringLiteral("Orders@Ramesh.in"));
    type(screen, AddSupplierScreen::Balance, QStringLiteral(" 1500 "));
    // Saves through the Ctrl+S shortcut instead of calling save, so the key binding is covered
    // too.
    QTest::keyClick(screen, Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(processEventsUntil([&] { return saved(); }));
    EXPECT_EQ(snack(), QStringLiteral("New supplier profile created"));

    const auto row = stored(QStringLiteral("Ramesh Traders"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->gstNumber, QStringLiteral("27ABCDE1234F1Z5"));
    EXPECT_EQ(row->email, QStringLiteral("Orders@Ramesh.in"));
    // A field left blank is stored as no value, not as an empty string.
    EXPECT_FALSE(row->phone);
    EXPECT_DOUBLE_EQ(row->outstandingBalance, 1500);
    // The opening balance of 1500 must also leave exactly one transaction against the new
    // supplier, so that the ledger explains the figure.
    EXPECT_EQ(count(QStringLiteral("financial_transactions"),
                    QStringLiteral("entity_id = '%1' AND description = 'Opening balance'").arg(row->supplierId)),
              1);
    ASSERT_TRUE(saved());
    // The caller of the form gets the supplier that was stored, with the same id.
    EXPECT_EQ(popped.as<Supplier>()->supplierId, row->supplierId);
}

TEST_F(SupplierScreensTest, AnEditKeepsTheBalanceWhateverTheFieldHolds) {
    signIn();
    storeSupplier(QStringLiteral("S1"), QStringLiteral("Ramesh Traders"), 1500);
    Supplier editing = *ctx().purchasing().suppliers().getSupplierById(QStringLiteral("S1"));
    AddSupplierScreen* screen = form(editing);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->titleLabel()->text(), QStringLiteral("Edit Supplier"));
    EXPECT_EQ(screen->field(AddSupplierScreen::Balance)->text(), QStringLiteral("1500.0"));
    EXPECT_TRUE(screen->field(AddSupplierScreen::Balance)->isReadOnly());
    // Read-only blocks typing but not setText, so this puts a different figure in the field and
    // proves that saving ignores it.
    type(screen, AddSupplierScreen::Balance, QStringLiteral("99"));
    type(screen, AddSupplierScreen::City, QStringLiteral("Pune"));
    screen->save();
    ASSERT_TRUE(processEventsUntil([&] { return saved(); }));
    EXPECT_EQ(snack(), QStringLiteral("Supplier records updated"));
    const auto row = stored(QStringLiteral("Ramesh Traders"));
    EXPECT_EQ(row->city, QStringLiteral("Pune"));
    EXPECT_DOUBLE_EQ(row->outstandingBalance, 1500);
    // The seeded row brought no transaction, and an edit must not add one.
    EXPECT_EQ(count(QStringLiteral("financial_transactions")), 0);
}

TEST_F(SupplierScreensTest, LikelyDuplicatesAreListedAndGoingBackStoresNothing) {
    signIn();
    // Five names contain the text typed below, and the first also has a phone number, so both
    // forms of a line in the warning appear.
    for (int i = 1; i <= 5; ++i)
        storeSupplier(QStringLiteral("S%1").arg(i), QStringLiteral("Ramesh Traders %1").arg(i), 0,
                      i == 1 ? std::optional<QString>(QStringLiteral("9876543210")) : std::nullopt);
    AddSupplierScreen* screen = form();
    type(screen, AddSupplierScreen::Name, QStringLiteral("Ramesh"));
    screen->save();
    QMessageBox* box = dialog(QStringLiteral("duplicateDialog"));
    ASSERT_TRUE(box);
    // Three matches are listed and the rest are counted: 5 − 3 gives "2 more". The phone appears
    // in brackets where there is one.
    EXPECT_EQ(box->informativeText(), QStringLiteral("A supplier with similar details already exists:\n"
                                                     "• Ramesh Traders 1 (9876543210)\n"
                                                     "• Ramesh Traders 2\n"
                                                     "• Ramesh Traders 3\n"
                                                     "... and 2 more\n"
                                                     "Do you want to create a new supplier anyway?"));
    click(box, QStringLiteral("No, go back"));
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isSaving(); }));
    // Waits for stray background writes before counting, since the point is that going back adds
    // nothing.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(count(QStringLiteral("suppliers")), 5);
    EXPECT_EQ(screen->field(AddSupplierScreen::Name)->text(), QStringLiteral("Ramesh"));
    EXPECT_FALSE(saved());

    // Going on anyway registers it.
    screen->save();
    box = dialog(QStringLiteral("duplicateDialog"));
    ASSERT_TRUE(box);
    click(box, QStringLiteral("Yes, create new"));
    ASSERT_TRUE(processEventsUntil([&] { return saved(); }));
    EXPECT_EQ(count(QStringLiteral("suppliers")), 6);
}

TEST_F(SupplierScreensTest, TheSixthPincodeDigitAsksTheServiceOnceAndItsAnswerMayFillTheLocation) {
    signIn();
    AddSupplierScreen* screen = form();
    QLineEdit* pincode = screen->field(AddSupplierScreen::Pincode);
    // Counts requests for this one pincode as the server saw them, so a repeated look-up would
    // show as 2.
    const auto asked = [&] { return cloud.requestCount("GET", QStringLiteral("/pincode/560001")); };
    pincode->setFocus();
    QTest::keyClicks(pincode, QStringLiteral("56000"));
    // Five digits are not a full pincode; the pause gives a wrongly sent request time to arrive
    // before the count is read.
    QTest::qWait(100);
    EXPECT_EQ(asked(), 0);
    QTest::keyClicks(pincode, QStringLiteral("1"));
    QMessageBox* box = dialog(QStringLiteral("autoFillDialog"));
    ASSERT_TRUE(box);
    EXPECT_EQ(asked(), 1);
    // The dialog sets the form's present value, shown as (empty) when blank, beside the one looked
    // up, so the user can choose.
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("District: (empty)")));
    EXPECT_TRUE(box->informativeText().contains(QStringLiteral("District: Bengaluru Urban")));
    click(box, QStringLiteral("Use from pincode"));
    EXPECT_EQ(screen->field(AddSupplierScreen::District)->text(), QStringLiteral("Bengaluru Urban"));
    EXPECT_EQ(screen->field(AddSupplierScreen::State)->text(), QStringLiteral("Karnataka"));
    // The answer fills the district and the state but leaves the city to the user.
    EXPECT_TRUE(screen->field(AddSupplierScreen::City)->text().isEmpty());

    // A seventh digit makes no pincode; an unknown one is said so.
    QTest::keyClicks(pincode, QStringLiteral("7"));
    QTest::qWait(100);
    // Counts requests for any pincode, not just the first, so a look-up made from the seven digits
    // would be noticed.
    int pincodeRequests = 0;
    for (const auto& request : cloud.requests())
        pincodeRequests += request.path.startsWith(QStringLiteral("/pincode/"));
    EXPECT_EQ(pincodeRequests, 1);
    // Replacing the whole text at once starts a look-up just as typing does.
    pincode->setText(QStringLiteral("999999"));
    ASSERT_TRUE(processEventsUntil([&] { return snack() == AddSupplierScreen::kPincodeNotFound; }));
}

TEST_F(SupplierScreensTest, AFailedSaveSaysSoAndKeepsTheForm) {
    // Signed in, but the shop's database is not open.
    ctx().auth().setCurrentUser(testUser(kVendor));
    AddSupplierScreen* screen = form();
    type(screen, AddSupplierScreen::Name, QStringLiteral("Zed Agencies"));
    type(screen, AddSupplierScreen::City, QStringLiteral("Pune"));
    screen->save();
    // Waits for both the end of saving and the message, as either may come first.
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isSaving() && !snack().isEmpty(); }));
    EXPECT_EQ(snack(), QStringLiteral("An unexpected error occurred. Please try again."));
    // What was typed must survive the failure so that the user can try again without entering it a
    // second time.
    EXPECT_EQ(screen->field(AddSupplierScreen::Name)->text(), QStringLiteral("Zed Agencies"));
    EXPECT_EQ(screen->field(AddSupplierScreen::City)->text(), QStringLiteral("Pune"));
    EXPECT_EQ(router->currentScreen(), screen);
}

TEST_F(SupplierScreensTest, TheListLoadsPagesOfFiftyUntilAShortOneComesBack) {
    struct Case {
        int stored;
        std::vector<size_t> pages; // the list's size after the first load and each scroll
        // All requests made, the first load included.
        int requests;
    };
    // With 120 rows the third page brings 20, which is short and ends the paging after 3 requests.
    // With 50 the first page is full, so a second, empty one is needed. The last scroll in each
    // case must ask for nothing.
    for (const Case& c : {Case{120, {50, 100, 120, 120}, 3}, Case{50, {50, 50, 50}, 2}}) {
        SCOPED_TRACE(c.stored);
        signIn();
        // Both rounds share one terminal, so the rows of the earlier round have to go before the
        // next is seeded.
        db().connection().execute(QStringLiteral("DELETE FROM suppliers"));
        // Zero-padded numbers make the names sort in numeric order.
        for (int i = 0; i < c.stored; ++i)
            storeSupplier(QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')),
                          QStringLiteral("Supplier %1").arg(i, 3, 10, QLatin1Char('0')));
        SuppliersScreen* screen = list();
        ASSERT_TRUE(screen);
        for (size_t step = 0; step < c.pages.size(); ++step) {
            // Step 0 checks the first load, before any scrolling.
            if (step > 0) scrollToEnd(screen);
            EXPECT_EQ(screen->suppliers().size(), c.pages[step]) << step;
        }
        EXPECT_EQ(screen->requestCount(), c.requests);
        EXPECT_EQ(screen->totalTile()->value(), QString::number(c.stored));
        // Lets this round's jobs finish before the next one signs in again and clears the table.
        QThreadPool::globalInstance()->waitForDone();
    }
}

TEST_F(SupplierScreensTest, KeysTypedCloseTogetherMakeOneSearch) {
    signIn();
    storeSupplier(QStringLiteral("S1"), QStringLiteral("Ramesh Traders"));
    storeSupplier(QStringLiteral("S2"), QStringLiteral("Zed Agencies"));
    SuppliersScreen* screen = list();
    // Opening the list has already made requests, so the search is measured against this count.
    const int before = screen->requestCount();
    // The keys come 50 ms apart, so each is expected to arrive before the search delay has run out
    // and to start it afresh.
    QTest::keyClicks(screen->searchField(), QStringLiteral("ram"), Qt::NoModifier, 50);
    // Waits out the full delay after the last key, with some margin, before looking at the loading
    // flag.
    QTest::qWait(SuppliersScreen::kSearchDelayMs + 200);
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
    // One request for three keys, and the lower-case text still finds the capitalised name.
    EXPECT_EQ(screen->requestCount(), before + 1);
    ASSERT_EQ(screen->suppliers().size(), 1u);
    EXPECT_EQ(screen->suppliers()[0].name, QStringLiteral("Ramesh Traders"));
}

TEST_F(SupplierScreensTest, ViewingAloneOffersNoChanges) {
    // The role alone grants no changes here: the permission list decides which buttons are
    // offered.
    signIn(QStringLiteral("cashier"), {QStringLiteral("supplier_view")});
    storeSupplier(QStringLiteral("S1"), QStringLiteral("Ramesh Traders"));
    SuppliersScreen* screen = list();
    ASSERT_EQ(screen->suppliers().size(), 1u);
    EXPECT_TRUE(screen->addButton()->isHidden());
    EXPECT_FALSE(hasButton(screen, 0, PartyCardDelegate::Button::edit));
    EXPECT_FALSE(hasButton(screen, 0, PartyCardDelegate::Button::remove));
    // Exporting only reads, so the right to view is enough for it.
    EXPECT_TRUE(screen->excelButton()->isEnabled());
    // Neither a click on the card nor a direct call may open the form, so the depth stays at home
    // page plus list.
    clickCard(screen, 0);
    screen->openSupplier(0);
    EXPECT_EQ(router->depth(), 2);

    // Without the right to view, nothing is listed at all.
    signIn(QStringLiteral("cashier"), {QStringLiteral("supplier_create")});
    SuppliersScreen* denied = open<SuppliersScreen>(QStringLiteral("/suppliers"));
    EXPECT_TRUE(denied->suppliers().empty());
    // The refusal comes before any query, rather than by hiding rows already fetched.
    EXPECT_EQ(denied->requestCount(), 0);
}

TEST_F(SupplierScreensTest, TheFiguresAndTheWorkbookSumWhatTheShopOwes) {
    signIn();
    storeSupplier(QStringLiteral("S1"), QStringLiteral("Ramesh Traders"), 500);
    // A negative balance means the supplier owes the shop, and it reduces the total: 500 − 200 =
    // 300.
    storeSupplier(QStringLiteral("S2"), QStringLiteral("Zed Agencies"), -200);
    RecordingFileServices files(terminal->folder.path());
    // Sends the export to a recorder that keeps the written files, so the workbook can be read
    // back below.
    ctx().setFileServices(&files);
    SuppliersScreen* screen = list();
    EXPECT_EQ(screen->payableTile()->value(), QStringLiteral("₹300.00"));
    EXPECT_EQ(cardText(screen, 1, PartyCardDelegate::BalanceRole), QStringLiteral("−₹200.00"));

    bool done = false;
    // Connected before the click so that the signal cannot be missed.
    QObject::connect(screen, &SuppliersScreen::exportFinished, [&] { done = true; });
    screen->excelButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return done; }, 15000));
    ASSERT_EQ(files.written.size(), 1u);
    const XlsxReader::Book book = XlsxReader::read(files.written[0]);
    // Gathers the cell texts without their positions, so the check does not depend on the sheet's
    // layout.
    QStringList texts;
    for (const auto& cell : book.cells) texts << cell.value;
    EXPECT_TRUE(texts.contains(QStringLiteral("Total: 2  |  Total Payable: Rs. 300.00")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Outstanding (Rs.)")));
    // The recorder is local to this test while the context lives until teardown, so the context
    // must let go of it here.
    ctx().setFileServices(nullptr);
}

TEST_F(SupplierScreensTest, ADeletionAsksFirstAndTheListLosesTheSupplier) {
    signIn();
    storeSupplier(QStringLiteral("S1"), QStringLiteral("Ramesh Traders"), 500);
    storeSupplier(QStringLiteral("S2"), QStringLiteral("Zed Agencies"));
    SuppliersScreen* screen = list();
    QString asked;
    // The answer is queued before the click, so it still runs if the click does not return until
    // the modal dialog closes.
    QTimer::singleShot(0, [&] {
        processEventsUntil([&] { return qobject_cast<ConfirmationDialog*>(QApplication::activeModalWidget()); });
        auto* confirm = qobject_cast<ConfirmationDialog*>(QApplication::activeModalWidget());
        // Without a dialog nothing is confirmed, and the wait for the shorter list then fails the
        // test.
        if (!confirm) return;
        for (QLabel* l : confirm->findChildren<QLabel*>())
            if (l->text().startsWith(QStringLiteral("Are you sure"))) asked = l->text();
        // The question has been copied by now, since the labels may go away with the dialog.
        confirm->confirmButton()->click();
    });
    clickButton(screen, 0, PartyCardDelegate::Button::remove);
    // Waits for the reload to finish as well as for the shorter list, so that the remaining row is
    // final.
    ASSERT_TRUE(processEventsUntil([&] { return screen->suppliers().size() == 1 && !screen->isLoading(); }));
    EXPECT_EQ(asked,
              QStringLiteral("Are you sure you want to delete \"Ramesh Traders\"? This action cannot be undone."));
    EXPECT_EQ(screen->suppliers()[0].name, QStringLiteral("Zed Agencies"));
    EXPECT_EQ(snack(), QStringLiteral("Supplier deleted successfully"));
}

} // namespace
