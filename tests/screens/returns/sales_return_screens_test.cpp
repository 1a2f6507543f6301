// The return screens over a signed-in shop: the entry screen's lines, badges, steppers and summary,
// its save and its refusals, the edit of a return on its own bill, the list's paging and exports, the
// detail's cancel and print, and the routes the settings card and the app router reach.

#include <QRegularExpression>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "support/pop_results.h"
#include "cloud_standin_server.h"
#include "config/app_router.h"
#include "app/app_routes.h"
#include "database/app_database.h"
#include "database/daos/invoice_dao.h"
#include "database/daos/product_dao.h"
#include "database/daos/returns_dao.h"
#include "database/daos/vendor_dao.h"
#include "database/mappers/invoice_mapper.h"
#include "database/mappers/product_mapper.h"
#include "database/mappers/returns_mapper.h"
#include "database/mappers/vendor_mapper.h"
#include "providers/app_context.h"
#include "providers/billing_services.h"
#include "screens/returns/create_return_screen.h"
#include "screens/returns/invoice_search_delegate.h"
#include "screens/returns/sales_return_detail_screen.h"
#include "screens/returns/sales_returns_routes.h"
#include "screens/returns/sales_returns_screen.h"
#include "widgets/paged_list_view.h"
#include "services/billing/sales_return_service.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "support/recording_printing_service.h"
#include "utils/system_time.h"
#include "widgets/confirmation_dialog.h"
#include "widgets/keyboard_list_view.h"
#include "widgets/snack_bar.h"
#include "support/named_child.h"

namespace {

// Runs the return screens inside a router and a shown window, over one shop's local database and a
// cloud server started for each fixture test. The tests store bills, batches and returns through
// the DAOs or the return service, open a screen by its route, work it through buttons, keys and
// its own methods, and pump the event loop until its view or loading flag changes. Outcomes are
// read from the screen's texts, from the value its route closed with, and from the stored rows and
// stock. Bills and returns are dated from a fixed clock, which keeps return windows, labels and
// sort order the same on each run.
const QString kVendor = QStringLiteral("V1");

class SalesReturnScreensTest : public ::testing::Test {
protected:
    // The server has to listen before the context is given its address, and the clock has to be
    // set before shop() or another helper stamps a record with now(). The vendor row needs the
    // open database, so it comes after initialize().
    void SetUp() override {
        ASSERT_NE(cloud.start(), 0);
        terminal = std::make_unique<TestAppContext>(cloud.baseUrl());
        // Refund windows are counted back from here: a bill sold 30 days ago dates from 15
        // November, one sold 31 days ago from 14 November.
        terminal->clock->set(QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
        ctx().auth().setCurrentUser(testUser(kVendor));
        onWorker([&] { ctx().database().initialize(kVendor); });
        shop(QStringLiteral("Karnataka"));
        ctx().setPrintingService(&printer);
        router = std::make_unique<AppRouter>(RedirectRule{});
        // Both open() helpers return to this path before they push a screen, so it gets a bare
        // page that loads nothing.
        router->addRoute(QStringLiteral("/"), [](const RouteRequest&) -> QWidget* {
            auto* home = new QWidget;
            home->setObjectName(QStringLiteral("home"));
            return home;
        });
        registerSalesReturnsRoutes(*router, ctx());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        window->resize(1280, 800);
        window->show();
        window->activateWindow();
        // The tests send keys and look up the active modal dialog, and both depend on the window
        // being active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Workers are drained first and their answers delivered while the screens still exist. The
    // window goes before the router whose view was placed in it, then the pool is drained again
    // for work still queued. The context goes last, because the database and the services belong
    // to it; the cloud server, a member, is still up at that point.
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        window.reset();
        router.reset();
        QThreadPool::globalInstance()->waitForDone();
        ctx().setPrintingService(nullptr);
        terminal.reset();
    }

    // The first dereference opens the unique_ptr, the second is TestAppContext's own and yields
    // the context.
    AppContext& ctx() { return **terminal; }
    AppDatabase& db() { return *ctx().database().db(); }
    QDateTime now() { return ctx().clock().now(); }
    SalesReturnService& returns() { return ctx().billing().salesReturns(); }

    // Writes the one vendor row, so a later call replaces the state set up at the start. A null
    // string leaves the shop without a state, which one of the refusals needs.
    void shop(const QString& state) {
        Vendor v(now());
        v.vendorId = kVendor;
        v.businessName = QStringLiteral("Asha Medicals");
        v.state = state;
        db().vendorDao().upsertVendor(VendorMapper::toCompanion(v));
    }
    // The id doubles as the batch number. The received quantity is derived so that the three
    // figures agree: batch("B1", 8, 2) is 10 received, 8 on hand and 2 sold.
    void batch(const QString& id, int available, int sold) {
        ProductBatch b(now());
        b.batchId = id;
        b.vendorId = kVendor;
        b.productId = QStringLiteral("P1");
        b.batchNumber = id;
        b.quantityReceived = available + sold;
        b.quantityAvailable = available;
        b.quantitySold = sold;
        db().productDao().upsertBatch(ProductBatchMapper::toCompanion(b));
    }
    // The defaults make a line of 2 strips at 90.00, fully refundable for 30 days; with the 12%
    // GST set in invoice(), returning one strip refunds 100.80. Designated initializers must
    // follow the order of declaration, as in {.quantity = 3, .returned = 0.5}, so moving a field
    // can break the calls. An empty {} is one line of defaults.
    struct LineSpec {
        QString batchId = QStringLiteral("B1");
        double quantity = 2;
        double rate = 90;
        int returnDays = 30;
        double refund = 100;
        double returned = 0;
    };
    // A completed bill of C1 sold `daysAgo` days ago.
    Invoice invoice(const QString& id, int daysAgo, const std::vector<LineSpec>& specs) {
        Invoice::CreateArgs a;
        a.invoiceId = id;
        // The number ends in the id, so the number of I1 is also contained in that of I1-2. The
        // edit test depends on this to make a search find the wrong bill first.
        a.invoiceNo = QStringLiteral("V1-ABC-PH/2612/") + id;
        a.vendorId = kVendor;
        a.userId = QStringLiteral("U1");
        a.customerId = QStringLiteral("C1");
        a.customerName = QStringLiteral("Ravi Kumar");
        Invoice inv = Invoice::create(a, now().addDays(-daysAgo));
        inv.status = InvoiceStatus::completed;
        double total = 0;
        int n = 0;
        for (const LineSpec& s : specs) {
            InvoiceLineItem::CreateArgs l;
            l.lineItemId = id + QStringLiteral("-L") + QString::number(++n);
            l.invoiceId = id;
            l.vendorId = kVendor;
            l.productId = QStringLiteral("P1");
            l.productName = QStringLiteral("Paracetamol");
            l.orderedQuantity = s.quantity;
            l.unit = QStringLiteral("strip");
            l.rate = s.rate;
            l.gstRate = 12;
            l.returnPeriodDays = s.returnDays;
            l.refundPercentage = s.refund;
            // create() fills the amount and the tax shares that are summed below; the batch and
            // the delivered and returned quantities are set afterwards. No stock moves here, so a
            // test that saves a return has to store the batch itself.
            InvoiceLineItem line = InvoiceLineItem::create(l, inv.invoiceDate);
            line.batchId = s.batchId;
            line.batchNumber = s.batchId;
            line.deliveredQuantity = s.quantity;
            line.returnedQuantity = s.returned;
            line.itemStatus = QStringLiteral("delivered");
            total += line.amount + line.cgst + line.sgst;
            db().invoiceDao().upsertLineItem(InvoiceLineItemMapper::toCompanion(line));
        }
        inv.totalAmount = total;
        // The bill is written after its lines, since its total is known only once the loop has
        // added them up.
        db().invoiceDao().upsertInvoice(InvoiceMapper::toCompanion(inv));
        return inv;
    }
    // Writes the return's row alone: no lines, no stock movement, and bill I1 need not exist. Each
    // n is one second older than the one before, so in a newest-first list the position equals n.
    // Numbers are padded to three digits, 7 giving R007.
    SalesReturn storedReturn(int n, double total) {
        SalesReturn r(now().addSecs(-n));
        r.returnId = QStringLiteral("R%1").arg(n, 3, 10, QLatin1Char('0'));
        r.returnNo = QStringLiteral("V1-SR-%1").arg(n, 3, 10, QLatin1Char('0'));
        r.vendorId = kVendor;
        r.originalInvoiceId = QStringLiteral("I1");
        r.originalInvoiceNo = QStringLiteral("V1-ABC-PH/2612/I1");
        r.customerId = QStringLiteral("C1");
        r.customerName = QStringLiteral("Ravi Kumar");
        r.subtotal = total;
        r.totalAmount = total;
        db().returnsDao().upsertSalesReturn(SalesReturnMapper::toCompanion(r));
        return r;
    }

    // Starts from the home page, so the new screen stands directly above it, and lets `popped`
    // keep the value the route closes with. The result is null when another page came up instead,
    // so callers check it first.
    template <class Screen, class Arg, class Result, class... Value>
    Screen* open(const Route<Arg, Result>& route, Value&&... argument) {
        router->go(QStringLiteral("/"));
        popped.push(*router, route, std::forward<Value>(argument)...);
        return qobject_cast<Screen*>(router->currentScreen());
    }
    // For a plain path there is no typed result to follow, so `popped` is reset and cannot report
    // the outcome of an earlier screen.
    template <class Screen>
    Screen* open(const QString& location) {
        popped.reset();
        router->go(QStringLiteral("/"));
        router->push(location);
        return qobject_cast<Screen*>(router->currentScreen());
    }
    // The entry screen showing bill `inv`, chosen as the lookup would hand it over.
    CreateReturnScreen* entryFor(const Invoice& inv) {
        auto* screen = open<CreateReturnScreen>(kCreateSalesReturnRoute);
        if (!screen) return nullptr;
        screen->selectInvoice(inv);
        // Waits for the end of loading but does not say which view followed; a test that depends
        // on the lines checks view() itself.
        processEventsUntil([&] { return screen->view() != CreateReturnScreen::View::loading; });
        return screen;
    }
    // A save ends in one of two ways: the route closes, or a refusal brings the lines back. This
    // relies on the click taking the view away from the lines before it returns, or the wait would
    // end at once. A timeout is not reported, so callers check popped.closed() afterwards.
    void confirmAndWait(CreateReturnScreen* screen) {
        screen->confirmButton()->click();
        processEventsUntil([&] { return popped.closed() || screen->view() == CreateReturnScreen::View::items; });
    }
    // A missing or hidden bar reads as an empty string, so a message that did not appear fails the
    // comparison instead of following a null pointer.
    QString snack() {
        SnackBar* bar = SnackBar::current(window.get());
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    // Answers the confirmation dialog that the next call opens, keeping its title.
    void answerConfirmation(bool confirm, QString* title = nullptr) {
        // Queued and not run here, because the click that opens the modal dialog does not return
        // until the dialog is closed; the answer must already be waiting in the event loop.
        // Captures are copies, since this function has returned by then. `title` receives the
        // label of the confirm button and must outlive the dialog.
        QTimer::singleShot(0, [=] {
            processEventsUntil([&] { return qobject_cast<ConfirmationDialog*>(QApplication::activeModalWidget()); });
            auto* dialog = qobject_cast<ConfirmationDialog*>(QApplication::activeModalWidget());
            // If no dialog came up, nothing is answered and the caller's own checks fail.
            if (!dialog) return;
            if (title) *title = dialog->confirmButton()->text();
            confirm ? dialog->confirmButton()->click() : dialog->reject();
        });
    }
    // Dereferences the result directly, so the batch must have been stored first.
    qint64 available(const QString& batchId) {
        return db().productDao().getBatchById(kVendor, batchId)->quantityAvailable;
    }

    // Declared first and so destroyed last: the server outlives the context that was given its
    // address.
    CloudStandinServer cloud;
    std::unique_ptr<TestAppContext> terminal;
    RecordingPrintingService printer;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
    PopResults<bool> popped;
};

TEST_F(SalesReturnScreensTest, EachLineShowsItsWindowAndOnlyOpenLinesTakeUnits) {
    struct Case {
        const char* name;
        int daysAgo;
        LineSpec line;
        QString badge;
        bool locked;
    };
    // With a 30-day window, day 31 is expired, day 30 is still open with 0 days left, and day 2
    // leaves 28. The last case shows that a line can be locked by quantity alone: both units are
    // back, yet the badge still counts its days.
    const Case cases[] = {
        {"not returnable", 1, {.returnDays = 0}, QStringLiteral("Non-Returnable"), true},
        {"a day past its window", 31, {}, QStringLiteral("Return window expired (30 days)"), true},
        {"its last day", 30, {}, QStringLiteral("0 days left to return • 100.0% refund"), false},
        {"all of it back already", 2, {.returned = 2}, QStringLiteral("28 days left to return • 100.0% refund"), true},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own id, since a reused one would overwrite the bill before it.
        CreateReturnScreen* screen = entryFor(invoice(QStringLiteral("W%1").arg(++n), c.daysAgo, {c.line}));
        ASSERT_TRUE(screen) << c.name;
        ASSERT_EQ(screen->view(), CreateReturnScreen::View::items) << c.name;
        EXPECT_EQ(screen->badgeText(0), c.badge) << c.name;
        EXPECT_EQ(screen->isLocked(0), c.locked) << c.name;
        EXPECT_EQ(screen->plusButton(0)->isEnabled(), !c.locked) << c.name;
        // Clicking a disabled button does nothing, so a locked line has to stay at 0 while an open
        // one goes to 1.
        screen->plusButton(0)->click();
        EXPECT_EQ(screen->chosen(0), c.locked ? 0.0 : 1.0) << c.name;
    }
}

// Two units at 90.00 make 180.00, and 12% GST adds 21.60, giving 201.60. Taking one back leaves
// 90.00 + 10.80 = 100.80.
TEST_F(SalesReturnScreensTest, TheSummaryIsTheRefundThatWillBeCredited) {
    CreateReturnScreen* screen = entryFor(invoice(QStringLiteral("I1"), 2, {{.returned = 0}}));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->soldText(0), QStringLiteral("2.0 strip sold"));
    EXPECT_EQ(screen->detailText(0), QStringLiteral("Batch: B1 • Rate: ₹90.00"));
    // The bill is loaded but no quantity is chosen yet, so there is nothing to save.
    EXPECT_FALSE(screen->confirmButton()->isEnabled());
    screen->plusButton(0)->click();
    screen->plusButton(0)->click();
    EXPECT_FALSE(screen->plusButton(0)->isEnabled()); // both units chosen
    EXPECT_EQ(screen->summaryTexts(), (QStringList{"Subtotal ₹180.00", "GST Total ₹21.60", "REFUND AMOUNT ₹201.60"}));
    EXPECT_TRUE(screen->confirmButton()->isEnabled());
    screen->minusButton(0)->click();
    EXPECT_EQ(screen->summaryTexts()[2], QStringLiteral("REFUND AMOUNT ₹100.80"));

    // Nothing refunded, nothing to confirm, whatever the quantities.
    CreateReturnScreen* none = entryFor(invoice(QStringLiteral("I2"), 2, {{.refund = 0}}));
    ASSERT_TRUE(none);
    none->plusButton(0)->click();
    EXPECT_EQ(none->chosen(0), 1.0);
    EXPECT_FALSE(none->confirmButton()->isEnabled());

    // A GST-inclusive price backed out is stored to the last bit and shown to the paisa.
    CreateReturnScreen* backedOut = entryFor(invoice(QStringLiteral("I3"), 2, {{.rate = 80.35714285714285}}));
    ASSERT_TRUE(backedOut);
    // 90.00 with 12% GST included is 90 / 1.12 = 80.357142..., which is shown as 80.36.
    EXPECT_EQ(backedOut->detailText(0), QStringLiteral("Batch: B1 • Rate: ₹80.36"));
}

// 3 sold less 0.5 returned leaves 2.5. The steps go to 1, then 2, then stop at 2.5 instead of 3,
// and the fourth changes nothing.
TEST_F(SalesReturnScreensTest, AHalfUnitLeftIsReachedNotPassed) {
    CreateReturnScreen* screen = entryFor(invoice(QStringLiteral("I1"), 2, {{.quantity = 3, .returned = 0.5}}));
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->remaining(0), 2.5);
    EXPECT_EQ(screen->returnedText(0), QStringLiteral("0.5 already returned"));
    for (int i = 0; i < 4; ++i) screen->step(0, +1);
    EXPECT_EQ(screen->chosen(0), 2.5);
    EXPECT_FALSE(screen->plusButton(0)->isEnabled());
}

TEST_F(SalesReturnScreensTest, ASaveStoresTheReturnAndClosesWithTrue) {
    // The batch has to be on this terminal, or the save is refused. Its 8 on hand become 9 with
    // the one strip returned.
    batch(QStringLiteral("B1"), 8, 2);
    const Invoice inv = invoice(QStringLiteral("I1"), 2, {{}});
    CreateReturnScreen* screen = entryFor(inv);
    ASSERT_TRUE(screen);
    screen->plusButton(0)->click();
    // The spaces around the reason are there to be trimmed: the stored text is compared without
    // them.
    screen->reasonField()->setText(QStringLiteral("  Damaged  "));
    confirmAndWait(screen);
    ASSERT_TRUE(popped.closed());
    EXPECT_EQ(popped.as<bool>(), std::optional<bool>(true));
    EXPECT_EQ(snack(), QStringLiteral("Sales return processed and stock updated"));
    EXPECT_EQ(available(QStringLiteral("B1")), 9);
    const auto stored = onWorker([&] { return returns().getLastReturnForCustomer(QStringLiteral("C1")); });
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->reason, QStringLiteral("Damaged"));
    // An exact comparison, so the stored total must be the very double 100.8 and not a neighbour
    // left over from adding 90 and its tax.
    EXPECT_EQ(stored->totalAmount, 100.8);
}

TEST_F(SalesReturnScreensTest, RefusalsSayWhyAndKeepTheChosenQuantities) {
    struct Case {
        const char* name;
        QString shopState;
        QString batchOnHand; // empty: the bill's batch is not on this terminal
        QString message;
    };
    // Each case has a single cause: the first has the batch but no state, the second has the state
    // but no batch.
    const Case cases[] = {
        {"a shop without a state", QString(), QStringLiteral("B1"),
         QStringLiteral("Error: Vendor state not set. Cannot determine tax treatment. Contact administrator.")},
        {"the service's own refusal", QStringLiteral("Karnataka"), QString(),
         QStringLiteral("Cannot process return for Paracetamol: its original batch (B1) was not found on this "
                        "device. Sync this device and try again.")},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Replaces the state given in SetUp, so the outcome of a case does not depend on the one
        // before it.
        shop(c.shopState);
        if (!c.batchOnHand.isEmpty()) batch(c.batchOnHand, 8, 2);
        CreateReturnScreen* screen = entryFor(invoice(QStringLiteral("F%1").arg(++n), 2, {{}}));
        ASSERT_TRUE(screen) << c.name;
        screen->plusButton(0)->click();
        confirmAndWait(screen);
        // After a refusal the route is still open with the chosen unit in place, so the user can
        // put the cause right and confirm again.
        EXPECT_FALSE(popped.closed()) << c.name;
        EXPECT_EQ(snack(), c.message) << c.name;
        EXPECT_EQ(screen->view(), CreateReturnScreen::View::items) << c.name;
        EXPECT_EQ(screen->chosen(0), 1.0) << c.name;
        // A refusal has to be complete: no return row may remain from the attempt.
        EXPECT_EQ(db().returnsDao().getSalesReturnCount(kVendor), 0) << c.name;
        // B1 from the first case would otherwise still be there in the second, whose refusal
        // depends on its absence.
        db().connection().execute(QStringLiteral("DELETE FROM product_batches"));
    }
}

TEST_F(SalesReturnScreensTest, EditingShowsTheReturnsOwnBillEvenWhenAnotherMatchesFirst) {
    // 10 on hand is the base for the last check: the first return of 2 makes it 12, and the edit
    // then changes that return to 4.
    batch(QStringLiteral("B1"), 10, 4);
    const Invoice own = invoice(QStringLiteral("I1"), 3, {{.quantity = 4}});
    // Made through the service and not with storedReturn(), so that the return has real lines to
    // edit and has already put its 2 units back into stock.
    const SalesReturn r = onWorker([&] {
        return returns().processReturn(
            own.invoiceId, own.invoiceNo, own.customerId, own.customerName,
            {SalesReturnService::lineFor(
                InvoiceLineItemRowMapper::toModel(db().invoiceDao().getLineItemsForInvoice(kVendor, own.invoiceId)[0]),
                2, now())},
            QStringLiteral("Expired"));
    });
    // A newer bill whose number holds the edited bill's number: a search finds it first.
    Invoice other = invoice(QStringLiteral("I1-2"), 1, {{.quantity = 9}});
    // Confirms the premise before the screen is opened. A screen that searched by number and took
    // the first hit would show the other bill with its 9 units.
    ASSERT_EQ(onWorker([&] { return returns().searchInvoices(own.invoiceNo); })[0].invoiceId, other.invoiceId);

    const std::vector<SalesReturnLineItem> lines = onWorker([&] { return returns().getReturnItems(r.returnId); });
    auto* screen = open<CreateReturnScreen>(
        kCreateSalesReturnRoute,
        SalesReturnEdit{onWorker([&] { return returns().getLastReturnForCustomer(QStringLiteral("C1")); }).value(),
                        lines});
    ASSERT_TRUE(screen);
    // Unlike entryFor(), no bill is chosen here; the screen has to find it from the return it was
    // given.
    ASSERT_TRUE(processEventsUntil([&] { return screen->view() == CreateReturnScreen::View::items; }));
    EXPECT_EQ(screen->invoice()->invoiceId, own.invoiceId);
    EXPECT_EQ(screen->chosen(0), 2.0);
    EXPECT_EQ(screen->reasonField()->text(), QStringLiteral("Expired"));
    // While editing, the bill cannot be swapped, because the return stays tied to the one it was
    // made from.
    EXPECT_FALSE(namedChild<QPushButton>(screen, QStringLiteral("change"))->isVisible());
    // The line's own two units are this return's to change: up to all four.
    EXPECT_EQ(screen->remaining(0), 4.0);
    screen->step(0, +1);
    screen->step(0, +1);
    EXPECT_EQ(screen->chosen(0), 4.0);
    confirmAndWait(screen);
    ASSERT_TRUE(popped.closed());
    EXPECT_EQ(snack(), QStringLiteral("Sales return updated successfully"));
    // The edit replaces the earlier quantity instead of adding to it: 10 + 4 = 14, where counting
    // both would give 12 + 4 = 16.
    EXPECT_EQ(available(QStringLiteral("B1")), 14);
}

// I1 was sold 3 days before 15 December, which gives the 12 Dec 2026 of its subtitle.
TEST_F(SalesReturnScreensTest, TheLookupListsMatchingBillsAndEnterTakesOne) {
    invoice(QStringLiteral("I1"), 3, {{}});
    invoice(QStringLiteral("I2"), 1, {{}});
    CreateReturnScreen* screen = open<CreateReturnScreen>(kCreateSalesReturnRoute);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->view(), CreateReturnScreen::View::lookup);
    screen->searchButton()->click();
    // The search is a screen of its own on top of the entry screen, so the router's current screen
    // changes while `screen` stays alive beneath it.
    auto* search = qobject_cast<InvoiceSearchDelegate*>(router->currentScreen());
    ASSERT_TRUE(search);
    ASSERT_TRUE(processEventsUntil([&] { return search->isListShown(); }));
    EXPECT_EQ(search->results().size(), 2u);
    search->setQuery(QStringLiteral("nothing like it"));
    ASSERT_TRUE(processEventsUntil([&] { return !search->messageText().isEmpty(); }));
    EXPECT_EQ(search->messageText(), QStringLiteral("No matching invoices found"));
    // A piece from the middle of the number is enough for a match, and its end tells I1 from I2.
    search->setQuery(QStringLiteral("PH/2612/I1"));
    ASSERT_TRUE(processEventsUntil([&] { return search->isListShown(); }));
    ASSERT_EQ(search->results().size(), 1u);
    EXPECT_EQ(InvoiceSearchDelegate::subtitleOf(search->results()[0]), QStringLiteral("Ravi Kumar • 12 Dec 2026"));
    // Pressed in the query field without an arrow key first, so Enter must take the one result
    // listed.
    QTest::keyClick(search->queryField(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return screen->view() == CreateReturnScreen::View::items; }));
    // The very same entry screen is back on top, now holding the chosen bill, and not a second one
    // opened above it.
    EXPECT_EQ(router->currentScreen(), screen);
    EXPECT_EQ(screen->invoice()->invoiceId, QStringLiteral("I1"));
    EXPECT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("change"))->isVisible());
    namedChild<QPushButton>(screen, QStringLiteral("change"))->click();
    EXPECT_EQ(screen->view(), CreateReturnScreen::View::lookup);
}

// 120 returns come as pages of 50, 50 and 20. The short last page tells the list that nothing
// follows, so the row for more disappears after three requests.
TEST_F(SalesReturnScreensTest, TheListPagesByFiftyAndExportsWhatIsLoaded) {
    for (int i = 0; i < 120; ++i) storedReturn(i, 10);
    auto* screen = open<SalesReturnsScreen>(QStringLiteral("/sales-returns"));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
    EXPECT_EQ(screen->returns().size(), 50u);
    EXPECT_TRUE(screen->showsMoreRow());
    EXPECT_TRUE(screen->cardReference(0).startsWith(QStringLiteral("Ref: V1-ABC-PH/2612/I1 • 15 Dec 2026")));
    // The opening load was the first request, so two rounds fetch the rest and the third must ask
    // for nothing, leaving the count at 3. Events run first so that new rows are laid out, and the
    // maximum is read afresh because it grows with them.
    for (int page = 0; page < 3; ++page) {
        QCoreApplication::processEvents();
        QScrollBar* bar = screen->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
        processEventsUntil([&] { return !screen->isLoadingMore(); });
    }
    EXPECT_EQ(screen->requestCount(), 3);
    EXPECT_EQ(screen->returns().size(), 120u);
    EXPECT_FALSE(screen->showsMoreRow());
    EXPECT_EQ(screen->pdfRows().size(), 120u);
    // 120 returns of 10 each. The export's footer writes Rs. and does not group the digits.
    EXPECT_EQ(screen->footer(), QStringLiteral("Total Returns: 120  |  Total Amount: Rs. 1200.00"));
}

TEST_F(SalesReturnScreensTest, TheArrowsAndEnterOrAClickOpenTheReturnOfTheirCard) {
    for (int i = 0; i < 3; ++i) storedReturn(i, 10);
    auto* screen = open<SalesReturnsScreen>(QStringLiteral("/sales-returns"));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
    ASSERT_EQ(screen->returns().size(), 3u);
    // Whether the shown detail names `returnNo`.
    const auto detailOf = [&](const QString& returnNo) {
        auto* detail = qobject_cast<SalesReturnDetailScreen*>(router->currentScreen());
        if (!detail) return false;
        // Looks through the labels for the number as a part of the text, so the check does not
        // depend on which label carries it or on the words around it.
        for (const QLabel* l : detail->findChildren<QLabel*>())
            if (l->text().contains(returnNo)) return true;
        return false;
    };
    PagedListView* view = namedChild<PagedListView>(screen, QStringLiteral("returnList"));
    view->setFocus();
    EXPECT_EQ(view->currentRow(), 0);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Up);
    // From row 0, two steps down and one up end on row 1, which shows that both directions work.
    EXPECT_EQ(view->currentRow(), 1);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(detailOf(screen->returns()[1].returnNo));
    // Closes the detail and returns to the same list, whose `view` is used again below.
    ASSERT_TRUE(router->maybePop());

    // The layout is forced so that visualRect() gives the row's present place. That rectangle is
    // in viewport coordinates and the viewport takes the mouse events, so the click is sent there
    // and not to the view.
    view->doItemsLayout();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(2, 0)).center());
    EXPECT_TRUE(detailOf(screen->returns()[2].returnNo));
}

// With exactly 50 returns the first page is full, so the list cannot yet know that it is also the
// last. Scrolling down asks again, gets nothing and removes the row for more, which makes two
// requests.
TEST_F(SalesReturnScreensTest, AFullPageAsksOnceMoreThenTheSpinnerRowGoes) {
    for (int i = 0; i < 50; ++i) storedReturn(i, 10);
    auto* screen = open<SalesReturnsScreen>(QStringLiteral("/sales-returns"));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
    EXPECT_TRUE(screen->showsMoreRow());
    EXPECT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("excel"))->isEnabled());
    // Lets the rows be laid out first; before that the scroll bar could still have a maximum of 0,
    // and setting it would not move anything.
    QCoreApplication::processEvents();
    screen->scrollArea()->verticalScrollBar()->setValue(screen->scrollArea()->verticalScrollBar()->maximum());
    processEventsUntil([&] { return !screen->isLoadingMore(); });
    EXPECT_EQ(screen->requestCount(), 2);
    EXPECT_FALSE(screen->showsMoreRow());

    // The rows are deleted behind the screen's back, so it shows the empty view only after
    // loadInitial() has read them again.
    db().connection().execute(QStringLiteral("DELETE FROM sales_returns"));
    screen->loadInitial();
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isLoading(); }));
    EXPECT_TRUE(screen->showsEmptyView());
    EXPECT_FALSE(namedChild<QPushButton>(screen, QStringLiteral("excel"))->isEnabled());
    EXPECT_FALSE(namedChild<QPushButton>(screen, QStringLiteral("pdf"))->isEnabled());
}

TEST_F(SalesReturnScreensTest, ACancelledReturnLeavesTheListAndItsNotePrints) {
    batch(QStringLiteral("B1"), 8, 2);
    const Invoice inv = invoice(QStringLiteral("I1"), 2, {{}});
    // Goes through the service so that stock really moves: B1 rises from 8 to 9, and the cancel
    // has something to take back.
    onWorker([&] {
        returns().processReturn(
            inv.invoiceId, inv.invoiceNo, inv.customerId, inv.customerName,
            {SalesReturnService::lineFor(
                InvoiceLineItemRowMapper::toModel(db().invoiceDao().getLineItemsForInvoice(kVendor, inv.invoiceId)[0]),
                1, now())},
            QString());
    });
    auto* list = open<SalesReturnsScreen>(QStringLiteral("/sales-returns"));
    ASSERT_TRUE(list);
    ASSERT_TRUE(processEventsUntil([&] { return !list->isLoading(); }));
    ASSERT_EQ(list->returns().size(), 1u);
    list->openReturn(0);
    auto* detail = qobject_cast<SalesReturnDetailScreen*>(router->currentScreen());
    ASSERT_TRUE(detail);
    ASSERT_TRUE(processEventsUntil([&] { return !detail->isLoading(); }));
    EXPECT_EQ(detail->lineQuantity(0), QStringLiteral("1.0 strip"));
    EXPECT_EQ(detail->lineDetail(0), QStringLiteral("Batch: B1 • Rate: ₹90.00"));
    EXPECT_EQ(detail->summaryRows().back(), std::make_pair(QStringLiteral("TOTAL REFUND"), QStringLiteral("₹100.80")));

    namedChild<QPushButton>(detail, QStringLiteral("print"))->click();
    // Printing uses the same loading flag as the first load, so the job is looked for only after
    // the flag has cleared.
    ASSERT_TRUE(processEventsUntil([&] { return !detail->isLoading(); }));
    ASSERT_EQ(printer.jobs.size(), 1u);
    // The credit note's number of the counter's series.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^SalesReturn_[A-Z0-9]{3}/CN\\d{4}/00001\\.pdf$"))
                    .match(printer.jobs[0].jobName)
                    .hasMatch())
        << printer.jobs[0].jobName.toStdString();

    QString confirmLabel;
    // Queued before the click, since the click itself waits inside the dialog. Declining must
    // leave the detail open with the return untouched.
    answerConfirmation(false);
    namedChild<QPushButton>(detail, QStringLiteral("delete"))->click();
    EXPECT_EQ(router->currentScreen(), detail);
    answerConfirmation(true, &confirmLabel);
    namedChild<QPushButton>(detail, QStringLiteral("delete"))->click();
    // A confirmed cancel closes the detail and makes the list beneath reload by itself; the test
    // does not call loadInitial().
    ASSERT_TRUE(processEventsUntil([&] { return router->currentScreen() == list && !list->isLoading(); }));
    EXPECT_EQ(confirmLabel, QStringLiteral("Yes, Cancel Return"));
    EXPECT_TRUE(list->returns().empty());
    EXPECT_TRUE(list->showsEmptyView());
    // 8 at the start, 9 after the return of one strip, and 8 again once it is cancelled.
    EXPECT_EQ(available(QStringLiteral("B1")), 8);
}

TEST_F(SalesReturnScreensTest, ACashierWithoutTheReturnsKeyNeitherReachesNorChangesAReturn) {
    const SalesReturn r = storedReturn(1, 100);
    db().returnsDao().upsertSalesReturn(SalesReturnMapper::toCompanion(r));
    struct Case {
        const char* name;
        QStringList permissions;
        bool mayChange;
    };
    // Both cashiers may view sales; the settings_sales_returns key is what sets the second one
    // apart.
    const Case cases[] = {
        {"without the key", {QStringLiteral("sales_view"), QStringLiteral("sales_add_invoice")}, false},
        {"with the key", {QStringLiteral("sales_view"), QStringLiteral("settings_sales_returns")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        User cashier = testUser(kVendor, QStringLiteral("cashier"));
        cashier.permissions = c.permissions;
        // The user changes while the router and its routes stay the same, so access has to be
        // decided at each navigation and not when the routes are registered.
        ctx().auth().setCurrentUser(cashier);
        for (const char* path : {"/sales-returns", "/sales-returns/create"}) {
            open<QWidget>(QString::fromLatin1(path));
            ASSERT_TRUE(router->currentScreen());
            // The left side is true when the access page came up, which must be the opposite of
            // mayChange.
            EXPECT_EQ(router->currentScreen()->objectName() == QStringLiteral("accessDenied"), !c.mayChange) << path;
        }
        open<QWidget>(kSalesReturnDetailRoute, r);
        EXPECT_EQ(router->currentScreen()->objectName() == QStringLiteral("accessDenied"), !c.mayChange);
        // Reached any other way, the detail offers no change without the key.
        SalesReturnDetailScreen detail(ctx(), r);
        // isHidden() tells whether the button itself was hidden. isVisible() would be false in
        // both cases, because this detail is not shown in a window.
        EXPECT_EQ(!namedChild<QPushButton>(&detail, QStringLiteral("edit"))->isHidden(), c.mayChange);
        EXPECT_EQ(!namedChild<QPushButton>(&detail, QStringLiteral("delete"))->isHidden(), c.mayChange);
        // The detail is a local, so its load has to end before the loop body destroys it.
        ASSERT_TRUE(processEventsUntil([&] { return !detail.isLoading(); }));
        // Leaves the opened screens and waits for their work before the next cashier is signed in.
        router->go(QStringLiteral("/"));
        QThreadPool::globalInstance()->waitForDone();
    }
}

// The tax stands under IGST alone: 100.00 + 12.00 = 112.00. The CGST and SGST rows stay in the
// summary at 0.00 and are not dropped.
TEST_F(SalesReturnScreensTest, AnInterStateReturnShowsItsIgst) {
    SalesReturn r = storedReturn(1, 0);
    r.subtotal = 100;
    r.igst = 12;
    r.totalAmount = 112;
    // Written again under the same id, so the stored row and the `r` passed to the route agree,
    // whichever of the two the screen reads its figures from.
    db().returnsDao().upsertSalesReturn(SalesReturnMapper::toCompanion(r));
    auto* detail = open<SalesReturnDetailScreen>(kSalesReturnDetailRoute, r);
    ASSERT_TRUE(detail);
    ASSERT_TRUE(processEventsUntil([&] { return !detail->isLoading(); }));
    const std::vector<std::pair<QString, QString>> expected{
        {QStringLiteral("Subtotal"), QStringLiteral("₹100.00")},
        {QStringLiteral("CGST"), QStringLiteral("₹0.00")},
        {QStringLiteral("SGST"), QStringLiteral("₹0.00")},
        {QStringLiteral("IGST"), QStringLiteral("₹12.00")},
        {QStringLiteral("TOTAL REFUND"), QStringLiteral("₹112.00")}};
    EXPECT_EQ(detail->summaryRows(), expected);
}

// Checks the app's full route table and not just the returns routes the fixture registers, so it
// builds its own context and router. The context is declared first and is therefore destroyed
// after the router that uses it.
TEST(SalesReturnRoutes, TheSettingsCardsRouteOpensTheList) {
    TestAppContext terminal;
    terminal->auth().setCurrentUser(testUser(kVendor));
    onWorker([&] { terminal->database().initialize(kVendor); });
    AppRouter router(RedirectRule{});
    registerAppRoutes(router, *terminal);
    ASSERT_TRUE(router.hasRoute(QStringLiteral("/sales-returns")));
    router.go(QStringLiteral("/sales-returns"));
    ASSERT_TRUE(router.currentScreen());
    EXPECT_EQ(router.currentScreen()->objectName(), QStringLiteral("SalesReturnsScreen"));
    // Opening the list may have started a load, which must finish before the router and the
    // context go out of scope.
    QThreadPool::globalInstance()->waitForDone();
}

} // namespace
