#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "cloud_standin_server.h"
#include "config/app_router.h"
#include "database/app_database.h"
#include "database/core/database.h"
#include "database/core/table_ops.h"
#include "database/daos/product_dao.h"
#include "database/daos/supplier_dao.h"
#include "database/mappers/product_mapper.h"
#include "providers/ai_services.h"
#include "providers/app_context.h"
#include "screens/ai/ai_purchase_scan_screen.h"
#include "screens/ai/scan_search_page.h"
#include "screens/ai/purchase_scan_line_card.h"
#include "screens/ai/scan_pick_panel.h"
#include "screens/purchasing/purchase_entry_screen.h"
#include "screens/purchasing/purchasing_routes.h"
#include "services/ai/ai_scanner_core.h"
#include "services/session/auth_service.h"
#include "services/session/database_service.h"
#include "support/app_context_fixture.h"
#include "support/fake_image_picker.h"
#include "support/named_child.h"
#include "widgets/keyboard_list_view.h"
#include "widgets/snack_bar.h"

namespace {

using Screen = AiPurchaseScanScreen;

// A field of the supplier pane, by its name.
QLineEdit* field(const Screen* screen, const char* name) {
    return namedChild<QLineEdit>(screen, QString::fromLatin1(name));
}

// The samples folder comes in as a macro. It has to be a string literal, since it is joined with
// the "/" beside it at compile time.
QString sample(const char* name) { return QStringLiteral(QUARNO_AI_SAMPLES "/") + QString::fromUtf8(name); }

// The texts a user would see in w: labels that are hidden, or stand on a hidden page, are left
// out, and so are empty ones. Visibility is asked relative to the window, so it does not depend on
// the window itself being shown.
QStringList shownTexts(QWidget* w) {
    QStringList out;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisibleTo(w->window()) && !l->text().isEmpty()) out << l->text();
    return out;
}

// A bill of three lines: the catalogue's Pantoprazole and two the shop does not keep.
const QString kThreeLines = QStringLiteral(
    R"({"supplier":{"name":"Shree Ganesh Pharma Distributors","phone":"9845012345","gstin":"29AAACS1234K1Z2",)"
    R"("city":"Bengaluru","district":"Bengaluru Urban","state":"Karnataka"},"items":[)"
    R"({"name":"Pantoprazole 40mg Tablet","quantity":20,"unit":"strip","mrp":52.0,"costPrice":30.0,"gstRate":12.0,)"
    R"("batchNo":"PT2405","expiryDate":"2027-05-31","category":"Medicines","subCategory":"Antacids","productType":"Tablets"},)"
    R"({"name":"Ibuprofen 400mg","quantity":10,"unit":"strip","mrp":35.0,"costPrice":21.0,"gstRate":12.0,)"
    R"("category":"Medicines","subCategory":"Pain Relief","productType":"Tablets"},)"
    R"({"name":"Zincovit Syrup","quantity":4,"unit":"bottle","mrp":110.0,"costPrice":80.0,"gstRate":12.0,)"
    R"("category":"Medicines","subCategory":"Vitamins","productType":"Syrups"}]})");

// The demo shop's administrator signed in over the stand-in cloud, whose model reads the sample
// bill; a router holding the purchasing routes over a plain home page, in a desktop-wide window,
// and a picker that hands over the sample photo.
class AiPurchaseScanScreenTest : public ::testing::Test {
protected:
    // The order matters: the server gives the address the context is built with and the demo
    // account that signs in, and the products need that account's vendor. The routes then take the
    // finished context.
    void SetUp() override {
        ASSERT_NE(server.start(), 0);
        demo = server.seedDemo();
        terminal = std::make_unique<TestAppContext>(server.baseUrl());
        // Puts the context's clock at the real time, the same time that product() gives to its
        // rows.
        terminal->clock->set(QDateTime::currentDateTime());
        const LoginResult r = onWorker([&] { return ctx().auth().login(demo.userId, demo.password); });
        ASSERT_TRUE(r.success) << r.message.toStdString();
        // catalogue() writes straight to the database, without an onWorker of its own, so the call
        // is wrapped here.
        onWorker([&] { catalogue(); });
        picker->answer = sample("supplier_bill.jpg");

        router = std::make_unique<AppRouter>(RedirectRule{});
        router->addRoute(QStringLiteral("/"), [](const RouteRequest&) -> QWidget* { return new QWidget; });
        registerPurchasingRoutes(*router, ctx());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(router->view());
        // At 1280 wide the review stands without tabs. The last test shrinks the window to 800 to
        // get them.
        window->resize(1280, 800);
        window->show();
        window->activateWindow();
        // The tests send keys such as Enter and F6, so the window has to be active before any of
        // them starts.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Work in the pool is let finish before the widgets go, and again afterwards, in case their
    // closing left more. The router's view was added to the window's layout and so belongs to the
    // window. The context goes last, once its usage records and sign-in work are done, because the
    // screens and that work use its services.
    void TearDown() override {
        QThreadPool::globalInstance()->waitForDone();
        window.reset();
        router.reset();
        QThreadPool::globalInstance()->waitForDone();
        ctx().ai().usage().waitForIdle();
        ctx().auth().waitForBackgroundWork();
        terminal.reset();
    }

    // Two steps: the first star gives the TestAppContext held by the pointer, the second the
    // AppContext inside it.
    AppContext& ctx() { return **terminal; }
    AppDatabase& db() { return *ctx().database().db(); }
    // Counts rows through SQL put together from its arguments, which are meant to be literals from
    // the tests. Left out, the condition is "1", which holds for every row.
    qint64 count(const QString& table, const QString& where = QStringLiteral("1")) {
        return onWorker([&] {
            return db()
                .connection()
                .queryScalar(QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") + where)
                .integer();
        });
    }
    // Has to be called from within onWorker, since it uses the database directly. It stores no
    // batch, so the product shows a stock of 0. The SKU is made from the id: P-PANTO gives
    // P-PANTO-SKU.
    Product product(const QString& id, const QString& name, double cost, double mrp) {
        Product p(QDateTime::currentDateTime());
        p.productId = id;
        p.vendorId = demo.vendorId;
        p.name = name;
        p.sku = id + QStringLiteral("-SKU");
        p.costPrice = cost;
        p.mrp = mrp;
        p.gstRate = 12;
        db().productDao().upsertProduct(ProductMapper::toCompanion(p));
        return p;
    }
    // The bill's known product, sold out, and one the bill does not name.
    void catalogue() {
        // Spelled "40 mg" where the three-line bill has "40mg", so the match must not depend on
        // equal text. Brufen is not matched to the bill's Ibuprofen, and the first test maps it by
        // hand.
        product(QStringLiteral("P-PANTO"), QStringLiteral("Pantoprazole 40 mg Tablet"), 29, 50);
        product(QStringLiteral("P-IBU"), QStringLiteral("Brufen 400 Tablet"), 19.5, 33);
    }
    // Stores a supplier, going to the worker by itself. The phone is the same for all, so seeing
    // it on the screen shows that the field came from the store and not from the bill. The one
    // city is used for the district too.
    void supplier(const QString& id, const QString& name, const QString& gstin, const QString& city) {
        onWorker([&] {
            SuppliersCompanion c;
            c.supplierId = id;
            c.vendorId = demo.vendorId;
            c.name = name;
            c.gstNumber = std::optional<QString>(gstin);
            c.phone = std::optional<QString>(QStringLiteral("0000000000"));
            c.city = std::optional<QString>(city);
            c.district = std::optional<QString>(city);
            sql::insert(db().connection(), c);
        });
    }

    // Goes home first, so that the scan lies directly above the home page. Returns null when
    // another screen is on top.
    Screen* open() {
        router->go(QStringLiteral("/"));
        router->push(kAiPurchaseScanRoute, [this](std::optional<bool> result) { popped = result; });
        return qobject_cast<Screen*>(router->currentScreen());
    }
    // Picks the sample from the gallery and waits for the review (or the pick page's error). A
    // quick answer can end the scan between two looks at the phase, so the model's request is what
    // shows the scan has begun.
    void scan(Screen* screen) {
        const QString model = QStringLiteral("/v1beta/models/gemini-2.5-flash:generateContent");
        // Taken before the click, so that a request from an earlier scan in the same test does not
        // count as this one's.
        const int asked = server.requestCount("POST", model);
        // Uses the button the user would press, so the path from the click to the picker is
        // covered as well.
        QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("browseFiles")), Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil([&] { return server.requestCount("POST", model) > asked; }, 15000));
        ASSERT_TRUE(processEventsUntil([&] { return screen->phase() != ScanPhase::scanning; }, 15000));
    }
    // The text of the message now shown, or an empty string when there is none or it is hidden, so
    // that a check on it fails with a readable difference.
    QString snack() {
        SnackBar* bar = SnackBar::current(window.get());
        return bar && bar->isVisible() ? bar->text() : QString();
    }
    // On the search page pushed over the screen, the first row the query finds, taken by Enter.
    template <class Page>
    void choose(const QString& query) {
        // The page is assigned inside the condition, so it is set as soon as the wait succeeds.
        Page* page = nullptr;
        ASSERT_TRUE(processEventsUntil([&] { return (page = qobject_cast<Page*>(router->currentScreen())) != nullptr; }));
        page->setQuery(query);
        // Insists on exactly one row, so the query has to be chosen to fit a single product or
        // supplier. Enter can then take no other.
        ASSERT_TRUE(processEventsUntil([&] { return page->isListShown() && page->results().size() == 1; }));
        QTest::keyClick(page->queryField(), Qt::Key_Return);
    }

    InstalledImagePicker picker;
    // Declared before the context that is given its address, so it is also destroyed after it.
    CloudStandinServer server;
    CloudStandinServer::Demo demo;
    std::unique_ptr<TestAppContext> terminal;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<QWidget> window;
    std::optional<bool> popped;
};

TEST_F(AiPurchaseScanScreenTest, AScannedBillIsReviewedWithEveryLineSelectedAndATotalOfWhatWouldBeBooked) {
    server.setAiReply(CloudStandinServer::AiScanKind::PurchaseBill, {kThreeLines});
    Screen* screen = open();
    ASSERT_TRUE(screen);
    // The page's words stand as they are; their marks are drawn beside them.
    const QStringList pickTexts = shownTexts(namedChild<ScanPickPanel>(screen, QStringLiteral("ScanPickPanel")));
    for (const char* text : {"AI POWERED", "Instant extraction of suppliers & products"})
        EXPECT_TRUE(pickTexts.contains(QString::fromUtf8(text))) << text << " in " << pickTexts.join('|').toStdString();
    EXPECT_EQ(namedChild<QPushButton>(screen, QStringLiteral("captureCamera"))->text(), QStringLiteral("Capture Camera"));
    EXPECT_EQ(namedChild<QPushButton>(screen, QStringLiteral("browseFiles"))->text(), QStringLiteral("Browse Files"));
    // Typed before the scan on purpose: the number has to outlast the scan, and later the rescan
    // too.
    field(screen, "invoiceReference")->setText(QStringLiteral("SG/118"));
    scan(screen);
    ASSERT_EQ(screen->phase(), ScanPhase::review);
    EXPECT_TRUE(screen->rescanButton()->isVisible());
    QCoreApplication::processEvents(); // the review's new widgets are shown by a queued call
    const QStringList reviewTexts = shownTexts(screen);
    EXPECT_TRUE(reviewTexts.contains(QStringLiteral("MATCHED STOCK ITEMS"))) << reviewTexts.join('|').toStdString();
    EXPECT_TRUE(reviewTexts.contains(QStringLiteral("NEW/UNMATCHED ITEMS")));
    EXPECT_EQ(namedChild<QPushButton>(screen, QStringLiteral("confirmProcurement"))->text(), QStringLiteral("CONFIRM PROCUREMENT ENTRY"));
    EXPECT_FALSE(namedChild<QPushButton>(screen, QStringLiteral("confirmProcurement"))->icon().isNull());

    EXPECT_EQ(field(screen, "supplierName")->text(), QStringLiteral("Shree Ganesh Pharma Distributors"));
    EXPECT_EQ(field(screen, "supplierGstin")->text(), QStringLiteral("29AAACS1234K1Z2"));
    // The bill names no e-mail, so the field is empty instead of showing a made-up value.
    EXPECT_EQ(field(screen, "supplierEmail")->text(), QString());
    // No supplier is stored in this test, so nothing can match and the bill's own would be
    // created.
    EXPECT_EQ(screen->supplierBadge(), QStringLiteral("CREATE NEW"));
    ASSERT_EQ(screen->lineCount(), 3);
    EXPECT_EQ(screen->selectionText(), QStringLiteral("Selected: 3 / 3 items"));
    // The argument picks the group: true for lines matched to a product, false for new ones. The
    // numbers are positions on the bill, so 0 is Pantoprazole, and the other two lines are new.
    EXPECT_EQ(screen->groupLines(true), (std::vector<int>{0}));
    EXPECT_EQ(screen->groupTitle(false), QStringLiteral("Procure All New (2 items)"));
    EXPECT_EQ(screen->groupButton(false)->text(), QStringLiteral("Deselect All"));
    PurchaseScanLineCard* panto = screen->card(0);
    EXPECT_EQ(namedChild<QLabel>(panto, QStringLiteral("lineTitle"))->text(), QStringLiteral("Pantoprazole 40 mg Tablet"));
    EXPECT_EQ(namedChild<QLabel>(panto, QStringLiteral("lineSubtitle"))->text(), QStringLiteral("SKU: P-PANTO-SKU | Stock: 0"));
    EXPECT_EQ(panto->quantityField()->text(), QStringLiteral("20"));
    // The bill's cost of 30 is shown, not the 29 stored with the product. The title and SKU do
    // come from the product.
    EXPECT_EQ(panto->costField()->text(), QStringLiteral("30.00"));
    EXPECT_EQ(panto->batchField()->text(), QStringLiteral("PT2405"));
    EXPECT_EQ(namedChild<QPushButton>(panto, QStringLiteral("expiry"))->text(), QStringLiteral("05/27"));
    PurchaseScanLineCard* zinc = screen->card(2);
    EXPECT_EQ(namedChild<QLabel>(zinc, QStringLiteral("lineSubtitle"))->text(), QStringLiteral("Suggested Path: Medicines / Vitamins / Syrups"));
    EXPECT_EQ(zinc->batchField()->text(), QString());
    EXPECT_EQ(namedChild<QPushButton>(zinc, QStringLiteral("expiry"))->text(), PurchaseScanLineCard::kNoExpiry);
    // Quantity times cost, summed over the selected lines: 20 × 30 + 10 × 21 + 4 × 80 = 600 + 210
    // + 320 = 1,130. The tax rate is not added.
    EXPECT_EQ(screen->totalText(), QStringLiteral("Estimated Total: ₹1,130.00"));

    // A Cost that does not read is the scan's cost, in the total as in the booking.
    screen->card(1)->costField()->clear();
    EXPECT_EQ(screen->totalText(), QStringLiteral("Estimated Total: ₹1,130.00"));
    // The emptied cost still counts as 21: 600 + 5 × 21 + 320 = 1,025.
    screen->card(1)->quantityField()->setText(QStringLiteral("5"));
    EXPECT_EQ(screen->totalText(), QStringLiteral("Estimated Total: ₹1,025.00"));

    // The new group's button reads as its group stands and leaves the other group alone.
    QTest::mouseClick(zinc, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(zinc->isSelected());
    // One of the two new lines is still selected. A group that is only partly selected offers to
    // select the rest, and its box is not checked.
    EXPECT_EQ(screen->groupButton(false)->text(), QStringLiteral("Select All"));
    EXPECT_FALSE(screen->groupBox(false)->isChecked());
    // Taken out so that the next click shows whether the button reaches into the matched group.
    panto->setSelected(false);
    screen->groupButton(false)->click();
    EXPECT_TRUE(screen->card(1)->isSelected());
    EXPECT_TRUE(zinc->isSelected());
    EXPECT_FALSE(panto->isSelected());
    EXPECT_EQ(screen->selectionText(), QStringLiteral("Selected: 2 / 3 items"));
    screen->groupButton(false)->click();
    EXPECT_EQ(screen->selectionText(), QStringLiteral("Selected: 0 / 3 items"));

    // Mapping a new line moves it to the matched list with its selection and the product's prices.
    namedChild<QPushButton>(screen->card(1), QStringLiteral("remap"))->click();
    choose<ProductScanSearchDelegate>(QStringLiteral("Brufen"));
    ASSERT_TRUE(processEventsUntil([&] { return router->currentScreen() == screen; }));
    EXPECT_EQ(screen->groupLines(true), (std::vector<int>{0, 1}));
    EXPECT_FALSE(screen->card(1)->isSelected());
    EXPECT_EQ(namedChild<QLabel>(screen->card(1), QStringLiteral("lineTitle"))->text(), QStringLiteral("Brufen 400 Tablet"));
    EXPECT_EQ(namedChild<QPushButton>(screen->card(1), QStringLiteral("remap"))->text(), QStringLiteral("Change Mapping"));
    // The product's 19.50 and 33.00 replace what the bill gave, 21 and 35. The quantity of 5 is
    // the one typed earlier and is kept.
    EXPECT_EQ(screen->card(1)->costField()->text(), QStringLiteral("19.50"));
    EXPECT_EQ(screen->card(1)->mrpField()->text(), QStringLiteral("33.00"));
    EXPECT_EQ(screen->card(1)->quantityField()->text(), QStringLiteral("5"));
    EXPECT_EQ(screen->groupTitle(true), QStringLiteral("Procure All Matched (2 items)"));

    // Another bill starts from the pick page; the invoice number stays for it.
    screen->rescanButton()->click();
    EXPECT_EQ(screen->phase(), ScanPhase::pick);
    EXPECT_EQ(screen->lineCount(), 0);
    EXPECT_EQ(screen->linkedSupplier(), std::nullopt);
    scan(screen);
    // The new scan starts with every line selected again, although all were deselected before.
    EXPECT_EQ(screen->selectionText(), QStringLiteral("Selected: 3 / 3 items"));
    EXPECT_EQ(field(screen, "invoiceReference")->text(), QStringLiteral("SG/118"));
}

TEST_F(AiPurchaseScanScreenTest, ABillOfAStoredGstinLinksItsSupplierAndKeepsTheBillsCityAndDistrict) {
    // The two suppliers pull apart name and tax number: S-A has a name much like the bill's but
    // another GSTIN, S-B has another name but the GSTIN of the bill. Linking S-B shows that the
    // number decides.
    supplier(QStringLiteral("S-A"), QStringLiteral("Ganesh Pharma Distributors Old"), QStringLiteral("29AAAAA0000A1Z5"),
             QStringLiteral("Mysuru"));
    supplier(QStringLiteral("S-B"), QStringLiteral("SG Pharma"), QStringLiteral("29AAACS1234K1Z2"),
             QStringLiteral("Hubli"));
    Screen* screen = open();
    scan(screen);
    ASSERT_EQ(screen->phase(), ScanPhase::review);
    ASSERT_TRUE(screen->linkedSupplier());
    EXPECT_EQ(screen->linkedSupplier()->supplierId, QStringLiteral("S-B"));
    EXPECT_EQ(screen->supplierBadge(), QStringLiteral("MATCHED DB"));
    // Name and phone now come from the stored supplier, while city and district stay as on the
    // bill, although Hubli is stored for both.
    EXPECT_EQ(field(screen, "supplierName")->text(), QStringLiteral("SG Pharma"));
    EXPECT_EQ(field(screen, "supplierPhone")->text(), QStringLiteral("0000000000"));
    EXPECT_EQ(field(screen, "supplierCity")->text(), QStringLiteral("Bengaluru"));
    EXPECT_EQ(field(screen, "supplierDistrict")->text(), QStringLiteral("Bengaluru Urban"));

    // Another supplier chosen by hand brings all its fields.
    namedChild<QPushButton>(screen, QStringLiteral("linkSupplier"))->click();
    // "Old" stands only in the name of S-A, which gives choose() the single row it needs.
    choose<SupplierScanSearchDelegate>(QStringLiteral("Old"));
    ASSERT_TRUE(processEventsUntil([&] { return router->currentScreen() == screen; }));
    EXPECT_EQ(screen->linkedSupplier()->supplierId, QStringLiteral("S-A"));
    EXPECT_EQ(field(screen, "supplierCity")->text(), QStringLiteral("Mysuru"));
}

TEST_F(AiPurchaseScanScreenTest, ABillWithoutLinesOrAFailedModelReturnsToThePickPageWithItsText) {
    struct Case {
        const char* what;
        CloudStandinServer::AiReply reply;
        QString text;
    };
    // A readable bill without items and a model that fails are told apart by their texts. The
    // second reply has no text at all, only its status of 500.
    const Case cases[] = {
        {"no lines", {QStringLiteral(R"({"supplier":{"name":"X"},"items":[]})")}, Screen::kNoLines},
        {"model 500", {std::nullopt, 500}, Screen::kScanFailed},
    };
    // One screen serves both cases, since a failed scan returns to the pick page where the next
    // can start. The second case must also replace the first one's text.
    Screen* screen = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.setAiReply(CloudStandinServer::AiScanKind::PurchaseBill, c.reply);
        scan(screen);
        EXPECT_EQ(screen->phase(), ScanPhase::pick);
        EXPECT_EQ(screen->errorText(), c.text);
        EXPECT_EQ(namedChild<ScanPickPanel>(screen, QStringLiteral("ScanPickPanel"))->error(), c.text);
    }
    // A cancelled pick changes nothing, the text included.
    picker->answer.clear();
    screen->findChild<QPushButton*>(QStringLiteral("browseFiles"))->click();
    // There is no event to wait for when nothing should happen, so the loop runs for a short while
    // to give an unwanted scan the chance to show.
    QTest::qWait(20);
    EXPECT_EQ(screen->phase(), ScanPhase::pick);
    EXPECT_EQ(screen->errorText(), Screen::kScanFailed);
}

TEST_F(AiPurchaseScanScreenTest, ConfirmingBooksTheBillAndClosesTheScreenAndThePurchaseEntryWithTrue) {
    router->go(QStringLiteral("/"));
    // Lives in the test and is captured by reference, so the callback can hand over what the
    // purchase entry closed with.
    std::optional<bool> entryResult;
    router->push(kPurchaseEntryRoute, [&](std::optional<bool> r) { entryResult = r; });
    ASSERT_TRUE(qobject_cast<PurchaseEntryScreen*>(router->currentScreen()));
    // F6 on the purchase entry opens the scan above it, so confirming has two screens to close.
    QTest::keyClick(router->currentScreen(), Qt::Key_F6);
    auto* screen = qobject_cast<Screen*>(router->currentScreen());
    ASSERT_TRUE(screen);
    scan(screen);
    ASSERT_EQ(screen->phase(), ScanPhase::review);
    field(screen, "invoiceReference")->setText(QStringLiteral("SG/2026/7"));

    namedChild<QPushButton>(screen, QStringLiteral("confirmProcurement"))->click();
    // Escape and back are refused while the booking runs.
    EXPECT_TRUE(screen->isSaving());
    EXPECT_FALSE(router->maybePop());
    // A depth of 1 leaves just the home page, so both the scan and the purchase entry have closed.
    ASSERT_TRUE(processEventsUntil([&] { return router->depth() == 1; }, 15000));
    EXPECT_EQ(snack(), Screen::kBooked);
    EXPECT_EQ(entryResult, std::optional<bool>(true));

    // One batch for each of the sample bill's two lines, both under the typed invoice number. The
    // matched line uses the stored product, the new one has its product created by the booking.
    EXPECT_EQ(count(QStringLiteral("product_batches"), QStringLiteral("invoice_number = 'SG/2026/7'")), 2);
    EXPECT_EQ(count(QStringLiteral("product_batches"), QStringLiteral("product_id = 'P-PANTO'")), 1);
    EXPECT_EQ(count(QStringLiteral("products"), QStringLiteral("name = 'Ibuprofen 400mg'")), 1);
    // The supplier was not stored before, so the booking created it, and the balance above zero
    // shows that the purchase was charged to it.
    EXPECT_EQ(count(QStringLiteral("suppliers"),
                    QStringLiteral("name = 'Shree Ganesh Pharma Distributors' AND outstanding_balance > 0")),
              1);
}

TEST_F(AiPurchaseScanScreenTest, ARefusedOrFailedBookingSaysWhyAndKeepsTheReview) {
    Screen* screen = open();
    scan(screen);
    ASSERT_EQ(screen->phase(), ScanPhase::review);
    // Spaces alone count as no name. The refusal comes at once, without a booking being started.
    field(screen, "supplierName")->setText(QStringLiteral("  "));
    namedChild<QPushButton>(screen, QStringLiteral("confirmProcurement"))->click();
    EXPECT_EQ(snack(), ScannedPurchaseBooking::kNameRequired);
    EXPECT_FALSE(screen->isSaving());
    field(screen, "supplierName")->setText(QStringLiteral("Shree Ganesh"));
    screen->card(1)->quantityField()->setText(QStringLiteral("0"));
    namedChild<QPushButton>(screen, QStringLiteral("confirmProcurement"))->click();
    EXPECT_EQ(snack(), QStringLiteral("Line 2: Enter a quantity from 1 to 1,000,000."));
    // Set right again so that the next confirm passes the checks and gets as far as the database.
    screen->card(1)->quantityField()->setText(QStringLiteral("10"));

    // The trigger makes each insert of a batch fail, so the booking breaks off at a write and not
    // at a check of the fields.
    onWorker([&] {
        db().connection().executeScript(
            QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON product_batches "
                           "BEGIN SELECT RAISE(ABORT, 'The batch could not be stored.'); END;"));
    });
    const int lines = screen->lineCount();
    namedChild<QPushButton>(screen, QStringLiteral("confirmProcurement"))->click();
    // Another bill cannot be started while this one is being booked.
    ASSERT_TRUE(screen->isSaving());
    EXPECT_FALSE(screen->rescanButton()->isVisible());
    // click() also works on a hidden button, so hiding it is not enough: the lines must stay even
    // when the button is pressed.
    screen->rescanButton()->click();
    EXPECT_EQ(screen->lineCount(), lines);
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isSaving(); }, 15000));
    EXPECT_TRUE(screen->rescanButton()->isVisible());
    EXPECT_EQ(screen->lineCount(), lines);
    // Looks for the database's words within the message, leaving open what the screen puts around
    // them.
    EXPECT_NE(snack().indexOf(QStringLiteral("The batch could not be stored.")), -1) << snack().toStdString();
    EXPECT_EQ(router->currentScreen(), screen);
    EXPECT_EQ(screen->phase(), ScanPhase::review);
    EXPECT_EQ(screen->card(1)->quantityField()->text(), QStringLiteral("10"));
    EXPECT_EQ(field(screen, "supplierName")->text(), QStringLiteral("Shree Ganesh"));
    // Only the batch was refused, yet neither the new supplier nor the new product may be left
    // behind: the booking is stored whole or not at all.
    EXPECT_EQ(count(QStringLiteral("suppliers"), QStringLiteral("name = 'Shree Ganesh'")), 0);
    EXPECT_EQ(count(QStringLiteral("products"), QStringLiteral("name = 'Ibuprofen 400mg'")), 0);
}

TEST_F(AiPurchaseScanScreenTest, ANarrowWindowHoldsTheReviewInThreeTabs) {
    Screen* screen = open();
    scan(screen);
    ASSERT_EQ(screen->phase(), ScanPhase::review);
    // Looked up anew on each use, because the tabs appear only when the window gets narrow, and an
    // earlier pointer would not know of them.
    const auto tabs = [&] { return screen->findChild<QTabWidget*>(QStringLiteral("reviewTabs")); };
    EXPECT_EQ(tabs(), nullptr);
    window->resize(800, 700);
    ASSERT_TRUE(processEventsUntil([&] { return tabs() != nullptr; }));
    QStringList titles;
    for (int i = 0; i < tabs()->count(); ++i) titles << tabs()->tabText(i);
    EXPECT_EQ(titles, (QStringList{"Supplier", "Matched", "Unmatched"}));
    // The change of layout keeps the lines and their selection. The sample bill has two lines, and
    // both are still selected.
    EXPECT_EQ(screen->selectionText(), QStringLiteral("Selected: 2 / 2 items"));
    EXPECT_TRUE(screen->card(0)->isSelected());
}

} // namespace
