// The sale-list scan from the photo to the cart: grouping, quantities, links, suggestions and
// the failures.

#include <QLabel>
#include <QSemaphore>
#include <algorithm>
#include <atomic>

#include "ai_screens_fixture.h"
#include "database/mappers/product_mapper.h"
#include "screens/ai/scan_pick_panel.h"
#include "screens/billing/create_invoice_screen.h"
#include "services/ai/ai_scanner_core.h"

namespace ai_screens {
namespace {

// Collects the texts of all labels below w, however deep. Visibility is asked relative to the
// window, so a label that is hidden, or sits in a hidden parent, drops out, while the result
// doesn't depend on the window itself being on screen.
QStringList labels(QWidget* w) {
    QStringList out;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (l->isVisibleTo(w->window())) out << l->text();
    return out;
}

// Finds cards by object name inside the review only. The tests index the result, so they rely on
// findChildren returning the cards in the order of the list. Linking a product can change which
// cards there are, so ask again after a link instead of keeping an old result.
QList<QWidget*> cards(AiScanScreen* screen, const char* name) {
    QList<QWidget*> out;
    for (QWidget* w : namedChild<QWidget>(screen, QStringLiteral("saleListReview"))->findChildren<QWidget*>(QString::fromLatin1(name))) out << w;
    return out;
}

TEST_F(AiScreensTest, APrescriptionSplitsIntoSellableAndUnavailableLinesAndTheDraftTakesTheSellableOne) {
    window->resize(800, 900); // the narrow layout, with its counts
    AiScanScreen* screen = openScan();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->phase(), ScanPhase::pick);
    EXPECT_FALSE(screen->rescanButton()->isVisible());
    ASSERT_TRUE(scanned(screen));
    ASSERT_EQ(screen->phase(), ScanPhase::review);
    // The exact list also proves that one scan asks the picker once.
    EXPECT_EQ(picker->asked, QList<ImagePicker::Source>{ImagePicker::Source::gallery});
    EXPECT_TRUE(screen->rescanButton()->isVisible());

    const QStringList texts = labels(namedChild<QWidget>(screen, QStringLiteral("saleListReview")));
    EXPECT_TRUE(texts.contains(QStringLiteral("✔  Available in Stock (1)"))) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("⚠  Not in Your Stock (2)")));
    ASSERT_EQ(cards(screen, "sellableCard").size(), 1);
    const QList<QWidget*> unavailable = cards(screen, "unavailableCard");
    ASSERT_EQ(unavailable.size(), 2);
    // The product found without stock is tagged like the name that matched nothing.
    for (QWidget* card : unavailable) EXPECT_TRUE(labels(card).contains(QStringLiteral("NOT IN STOCK")));
    EXPECT_TRUE(labels(unavailable[0]).contains(QStringLiteral("Cetirizine 10mg")));
    EXPECT_TRUE(labels(cards(screen, "sellableCard")[0]).contains(QStringLiteral("Stock: 80 strip")));
    ASSERT_NE(screen->quantityField(0), nullptr);
    EXPECT_EQ(screen->quantityField(0)->text(), QStringLiteral("10"));
    EXPECT_EQ(screen->quantityField(1), nullptr);

    // The typed 4 replaces the scanned 10, so the quantity checked below can only have come from
    // the field.
    screen->quantityField(0)->setText(QStringLiteral("4"));
    ASSERT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("createDraft"))->isEnabled());
    namedChild<QPushButton>(screen, QStringLiteral("createDraft"))->click();
    // The confirmed lines arrive only when the screen closes, after the suggestions have been
    // written, so the test has to run the event loop until then.
    ASSERT_TRUE(processEventsUntil([&] { return popped.has_value(); }));
    ASSERT_TRUE(popped.has_value());
    const auto* lines = &*popped;
    ASSERT_EQ(lines->size(), 1u);
    EXPECT_EQ((*lines)[0].product->productId, QStringLiteral("P-PARA"));
    // The batch that expires first.
    EXPECT_EQ((*lines)[0].batch->batchId, QStringLiteral("B-PARA-2"));
    EXPECT_EQ((*lines)[0].quantity, 4);
    // Both unavailable lines leave a suggestion: the name that matched nothing and the product
    // that was found without stock. The names are sorted because the order of the stored rows is
    // not part of the check.
    QStringList asked;
    for (const ProductSuggestion& s : suggestions()) asked << s.suggestedName;
    asked.sort();
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Azithromycin 500mg"), QStringLiteral("Cetirizine 10mg")}));
}

// The photographed list says "10 tablets" of Paracetamol; the shop sells it by the strip.
TEST_F(AiScreensTest, AListCountingWhatThePackHoldsBecomesWholePacks) {
    struct Case {
        const char* name;
        const char* unit;
        double packSize;
        const char* packSizeUnit;
        const char* quantity;
        // The exact text of the note on the card.
        const char* check; // "" when the line is not marked
    };
    // The list asks for 10 tablets each time. A strip of 10 gives 10 / 10 = 1, and a strip of 6
    // gives 10 / 6 = 1.67, so 2 strips. Sold by the tablet, the 10 stays. Millilitres can't be
    // counted in tablets, so the 10 is kept unconverted and the line is marked. "Tablet" with a
    // capital must still match the list's "tablets".
    const Case cases[] = {
        {"a strip of 10 tablets", "strip", 10, "Tablet", "1", ""},
        {"a strip of 6 tablets: rounded up", "strip", 6, "tablet", "2", ""},
        {"sold by the tablet", "tablet", 1, "tablet", "10", ""},
        {"a bottle of 100 ml", "bottle", 100, "ml", "10", "Check the quantity: the list says 10 tablets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed ASSERT in here leaves only the lambda, not the test; the test body goes on and
        // the case then fails at its own checks or runs with the product unchanged.
        onWorker([&] {
            auto product = db()->productDao().getProductById(demo.vendorId, QStringLiteral("P-PARA"));
            ASSERT_TRUE(product.has_value());
            // The stored row is read, changed in three fields and written back whole, so the name,
            // the stock and the rest stay as they were and the product still matches the list.
            Product p = ProductRowMapper::toModel(*product);
            p.unit = QString::fromLatin1(c.unit);
            p.packSize = c.packSize;
            p.packSizeUnit = QString::fromLatin1(c.packSizeUnit);
            db()->productDao().upsertProduct(ProductMapper::toCompanion(p));
        });
        AiScanScreen* screen = openScan();
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(scanned(screen));
        ASSERT_EQ(screen->phase(), ScanPhase::review);
        const QList<QWidget*> sellable = cards(screen, "sellableCard");
        ASSERT_EQ(sellable.size(), 1);
        ASSERT_NE(screen->quantityField(0), nullptr);
        EXPECT_EQ(screen->quantityField(0)->text(), QString::fromLatin1(c.quantity));
        auto* check = sellable[0]->findChild<QLabel*>(QStringLiteral("quantityCheck"));
        // A line without a mark may have no such label at all. That gives a null QString, which
        // compares equal to the empty text of the case.
        EXPECT_EQ(check ? check->text() : QString(), QString::fromLatin1(c.check));
        // Leaves the scan screen, so the next case opens a new one that reads the changed product.
        router->go(QStringLiteral("/"));
    }
}

TEST_F(AiScreensTest, TheBillingScreensScanButtonPutsTheConfirmedLinesInTheCart) {
    router->push(QStringLiteral("/create-invoice"));
    auto* billing = qobject_cast<CreateInvoiceScreen*>(router->currentScreen());
    ASSERT_NE(billing, nullptr);
    auto* button = billing->findChild<QPushButton*>(QStringLiteral("aiScanButton"));
    ASSERT_NE(button, nullptr);
    button->click();
    auto* screen = qobject_cast<AiScanScreen*>(router->currentScreen());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(scanned(screen));
    namedChild<QPushButton>(screen, QStringLiteral("createDraft"))->click();
    // Compares the pointer, so the draft must return to the very billing screen that opened the
    // scan, whose cart is checked next.
    ASSERT_TRUE(processEventsUntil([&] { return router->currentScreen() == billing; }));
    ASSERT_EQ(billing->cart().state().items.size(), 1u);
    // Nobody touched the quantity field, so this is the scanned 10.
    EXPECT_EQ(billing->cart().state().items[0].orderedQuantity, 10);
}

TEST_F(AiScreensTest, CancelAndLeavingDuringTheScanHandNothingOverAndRecordNothing) {
    AiScanScreen* screen = openScan();
    ASSERT_TRUE(scanned(screen));
    namedChild<QPushButton>(screen, QStringLiteral("cancelScan"))->click();
    EXPECT_EQ(router->currentScreen()->objectName(), QStringLiteral("home"));
    EXPECT_FALSE(popped.has_value());
    EXPECT_TRUE(suggestions().empty());

    // The delay keeps the scan running long enough to be left in the middle. pickAndScan is called
    // directly because scanned() would wait for the scan to end.
    CloudStandinServer::AiReply slow;
    slow.delayMs = 2000;
    server.setAiReply(Kind::SaleList, slow);
    screen = openScan();
    screen->pickAndScan(ImagePicker::Source::camera);
    ASSERT_TRUE(processEventsUntil([&] { return screen->phase() == ScanPhase::scanning; }));
    // A running scan doesn't hold the screen back, unlike the writing of the suggestions, during
    // which maybePop answers false.
    ASSERT_TRUE(router->maybePop());
    // The late reply has to come in before the checks mean anything: first the pool finishes its
    // work, then the events it posted are delivered. Without both steps the checks would pass
    // merely because nothing had arrived yet.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(popped.has_value());
    EXPECT_TRUE(suggestions().empty());
}

TEST_F(AiScreensTest, QuantitiesAreReadWholeAndKeptBetweenOneAnd9999) {
    // Three ways of showing a quantity: 2.5 becomes the whole number 3 in the editable field, 2.26
    // is shown as 2.3 with one decimal on the unavailable card, and 4.0 loses its empty decimal
    // and reads 4.
    reply(Kind::SaleList, QStringLiteral(R"({"items":[{"name":"Paracetamol 500mg","quantity":2.5,"unit":"tablets"},)"
                                         R"({"name":"Azithromycin 500mg","quantity":2.26,"unit":"tablets"},)"
                                         R"({"name":"Amoxycillin 250mg","quantity":4.0,"unit":"capsules"}]})"));
    AiScanScreen* screen = openScan();
    ASSERT_TRUE(scanned(screen));
    ASSERT_EQ(screen->phase(), ScanPhase::review);
    EXPECT_EQ(screen->quantityField(0)->text(), QStringLiteral("3"));
    const QList<QWidget*> unavailable = cards(screen, "unavailableCard");
    ASSERT_EQ(unavailable.size(), 2);
    EXPECT_TRUE(labels(unavailable[0]).contains(QStringLiteral("Scanned Qty: 2.3 tablets")));
    EXPECT_TRUE(labels(unavailable[1]).contains(QStringLiteral("Scanned Qty: 4 capsules")));

    struct Case {
        const char* typed;
        int confirmed;
    };
    // The second argument, 3, is the scanned quantity and is used only when nothing was typed. A
    // typed 0 is raised to 1 and is not taken as empty, spaces around the number are ignored, and
    // the twenty-digit number, too large for a 64-bit integer, ends at 9999 like 123456 does.
    for (const Case& c : {Case{"0", 1}, Case{"123456", 9999}, Case{"", 3}, Case{" 12 ", 12},
                          Case{"99999999999999999999", 9999}})
        EXPECT_EQ(AiScanScreen::confirmedQuantity(QString::fromLatin1(c.typed), 3), c.confirmed) << c.typed;
    // The field lets digits only in.
    screen->quantityField(0)->clear();
    // Sent as key presses, the way a user types: the minus and the letter are dropped, the 1
    // stays.
    QTest::keyClicks(screen->quantityField(0), QStringLiteral("-1a"));
    EXPECT_EQ(screen->quantityField(0)->text(), QStringLiteral("1"));
    // The draft is created from an empty field, so the line must fall back to its scanned quantity
    // of 3.
    screen->quantityField(0)->clear();
    namedChild<QPushButton>(screen, QStringLiteral("createDraft"))->click();
    ASSERT_TRUE(processEventsUntil([&] { return popped.has_value(); }));
    EXPECT_EQ(popped->at(0).quantity, 3);
    // The suggestion keeps the quantity as read.
    bool found = false;
    for (const ProductSuggestion& s : suggestions()) found |= s.suggestedName == QStringLiteral("Azithromycin 500mg");
    EXPECT_TRUE(found);
}

TEST_F(AiScreensTest, LinkingRefusesAProductWithoutStockOrBatchAndResetsTheQuantity) {
    onWorker([&] {
        item(QStringLiteral("P-DOLO"), QStringLiteral("Dolo 650 Tablet"), 0);
        // Stock on the product but none on its only batch: the batch first, as writing a batch
        // recounts its product's stock.
        batch(QStringLiteral("B-CRO"), QStringLiteral("P-CRO"), 0, QDate(2027, 1, 31));
        item(QStringLiteral("P-CRO"), QStringLiteral("Crocin Advance Tablet"), 10, false);
        // In stock and with a batch, B-P-CAL, so both links further down succeed with it.
        item(QStringLiteral("P-CAL"), QStringLiteral("Calpol 500 Tablet"), 15);
    });
    AiScanScreen* screen = openScan();
    ASSERT_TRUE(scanned(screen));
    ASSERT_EQ(cards(screen, "sellableCard").size(), 1);

    struct Case {
        const char* product;
        const QString message;
    };
    // Both refusals are tried on the third line, which matched nothing, so a refused link must
    // leave it unsellable. No stock on the product and no stock on its batches are told apart by
    // their messages.
    for (const Case& c : {Case{"Dolo 650", AiScanScreen::kNoStock}, Case{"Crocin Advance", AiScanScreen::kNoBatch}}) {
        screen->remapProduct(2);
        choose(QString::fromLatin1(c.product));
        ASSERT_EQ(router->currentScreen(), screen);
        // The refusal may come only after the batches were looked up in the background, so the
        // message is waited for.
        ASSERT_TRUE(processEventsUntil([&] { return snack() == c.message; })) << c.product;
        EXPECT_FALSE(AiScanScreen::isSellable(screen->lines()[2]));
        // Clears the message so that the next case starts without one.
        SnackBar::current(window.get())->hide();
    }

    // A link makes the line sellable with the scanned quantity, whatever was typed.
    screen->quantityField(0)->setText(QStringLiteral("7"));
    screen->remapProduct(0);
    choose(QStringLiteral("Calpol"));
    ASSERT_TRUE(processEventsUntil([&] { return screen->lines()[0].product->productId == QStringLiteral("P-CAL"); }));
    EXPECT_EQ(screen->quantityField(0)->text(), QStringLiteral("10"));
    screen->remapProduct(2);
    choose(QStringLiteral("Calpol"));
    ASSERT_TRUE(processEventsUntil([&] { return AiScanScreen::isSellable(screen->lines()[2]); }));
    EXPECT_EQ(screen->quantityField(2)->text(), QStringLiteral("3"));
    EXPECT_EQ(cards(screen, "sellableCard").size(), 2);
    EXPECT_EQ(screen->lines()[2].batch->batchId, QStringLiteral("B-P-CAL"));
}

TEST_F(AiScreensTest, AFailedOrEmptyScanReturnsToThePickWithItsText) {
    struct Case {
        const char* what;
        std::optional<QString> text;
        int status;
        QString shown;
    };
    // A good answer without items and a failed request end in the same phase but with different
    // texts, so the user can tell an unreadable photo from a scan that broke down.
    const Case cases[] = {
        {"no items", QStringLiteral(R"({"items":[]})"), 200, AiScanScreen::kNothingRead},
        {"model failure", std::nullopt, 500, AiScanScreen::kScanFailed},
    };
    for (const Case& c : cases) {
        CloudStandinServer::AiReply r;
        r.text = c.text;
        r.status = c.status;
        server.setAiReply(Kind::SaleList, r);
        AiScanScreen* screen = openScan();
        // scanned() is true once the scan has ended, whatever its result, so the phase and the
        // text are checked separately.
        ASSERT_TRUE(scanned(screen)) << c.what;
        EXPECT_EQ(screen->phase(), ScanPhase::pick) << c.what;
        EXPECT_EQ(screen->errorText(), c.shown) << c.what;
        router->maybePop();
    }
    // A cancelled pick changes nothing; a picker failure is said and the phase stays.
    picker->answer.clear();
    // With the answer cleared the picker returns no image, which stands for a user who closes the
    // dialog.
    AiScanScreen* screen = openScan();
    screen->pickAndScan(ImagePicker::Source::gallery);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->phase(), ScanPhase::pick);
    picker->failure = QStringLiteral("No camera was found on this computer.");
    screen->pickAndScan(ImagePicker::Source::camera);
    // A picker failure is shown in the snack bar, while a failed scan sets errorText on the
    // screen.
    ASSERT_TRUE(processEventsUntil([&] { return snack() == picker->failure; }));
    EXPECT_EQ(screen->phase(), ScanPhase::pick);
}

TEST_F(AiScreensTest, UnavailableNamesDifferingInCaseMakeOneSuggestionAskedTwice) {
    // The Paracetamol line is there because the draft needs a sellable line.
    reply(Kind::SaleList, QStringLiteral(R"({"items":[{"name":"Paracetamol 500mg","quantity":1},)"
                                         R"({"name":"Crocin","quantity":1},{"name":"crocin","quantity":2}]})"));
    AiScanScreen* screen = openScan();
    ASSERT_TRUE(scanned(screen));
    namedChild<QPushButton>(screen, QStringLiteral("createDraft"))->click();
    ASSERT_TRUE(processEventsUntil([&] { return popped.has_value(); }));
    const std::vector<ProductSuggestion> asked = suggestions();
    ASSERT_EQ(asked.size(), 1u);
    // The spelling that came first is kept.
    EXPECT_EQ(asked[0].suggestedName, QStringLiteral("Crocin"));
    // Counts the lines that asked, not the pieces: the quantities 1 and 2 would add up to 3.
    EXPECT_EQ(asked[0].requestCount, 2);
}

TEST_F(AiScreensTest, WithoutASellableLineTheDraftIsOffAndAFailedSuggestionHandsNothingOver) {
    reply(Kind::SaleList, QStringLiteral(R"({"items":[{"name":"Azithromycin 500mg","quantity":1}]})"));
    window->resize(800, 900);
    AiScanScreen* screen = openScan();
    ASSERT_TRUE(scanned(screen));
    EXPECT_FALSE(namedChild<QPushButton>(screen, QStringLiteral("createDraft"))->isEnabled());
    EXPECT_TRUE(labels(namedChild<QWidget>(screen, QStringLiteral("saleListReview"))).contains(QStringLiteral("No items matched active inventory.")));

    // Rescan and a scan with a sellable line; the suggestions' table is gone before the draft.
    screen->rescanButton()->click();
    EXPECT_EQ(screen->phase(), ScanPhase::pick);
    EXPECT_TRUE(screen->lines().empty());
    // A default reply brings back the list of the other tests, which has a sellable line and two
    // unavailable ones, so there are suggestions to write.
    server.setAiReply(Kind::SaleList, {});
    ASSERT_TRUE(scanned(screen));
    // Without the table the write fails, whatever the names are.
    onWorker([&] { (void)db()->connection().execute(QStringLiteral("DROP TABLE product_suggestions")); });
    namedChild<QPushButton>(screen, QStringLiteral("createDraft"))->click();
    ASSERT_TRUE(processEventsUntil([&] { return !snack().isEmpty(); }));
    // The suggestions are written before the lines are handed over, so the failure keeps the
    // screen open in the review, where the draft can be tried again.
    EXPECT_EQ(router->currentScreen(), screen);
    EXPECT_EQ(screen->phase(), ScanPhase::review);
    EXPECT_FALSE(popped.has_value());
}

TEST_F(AiScreensTest, TheSuggestionsAreWrittenWholeOrNotAtAllAndTheScreenWaitsForThem) {
    AiScanScreen* screen = openScan();
    ASSERT_TRUE(scanned(screen));
    ASSERT_EQ(screen->lines().size(), 3u);
    // The second of the two unavailable names cannot be stored.
    onWorker([&] {
        // RAISE(ABORT) undoes only the statement that failed. The insert of the first name,
        // Cetirizine 10mg, would therefore survive unless all the suggestions share one
        // transaction, which the check for an empty table below proves.
        db()->connection().executeScript(
            QStringLiteral("CREATE TRIGGER refuse_second BEFORE INSERT ON product_suggestions "
                           "WHEN NEW.suggested_name = 'Azithromycin 500mg' "
                           "BEGIN SELECT RAISE(ABORT, 'The suggestion could not be stored.'); END;"));
    });
    // The checks that follow run straight after the click, before the event loop turns again, so
    // they see the screen while it still waits for the write.
    namedChild<QPushButton>(screen, QStringLiteral("createDraft"))->click();
    // While the write runs the screen neither starts over nor closes.
    EXPECT_FALSE(screen->rescanButton()->isEnabled());
    EXPECT_FALSE(namedChild<QPushButton>(screen, QStringLiteral("cancelScan"))->isEnabled());
    // Called directly, past the disabled button: the method itself must refuse as well, or the
    // lines being written would be dropped.
    screen->rescan();
    EXPECT_EQ(screen->phase(), ScanPhase::review);
    EXPECT_EQ(screen->lines().size(), 3u);
    // Going back is refused too, not only the cancel button.
    ASSERT_FALSE(router->maybePop());
    ASSERT_TRUE(processEventsUntil([&] { return !snack().isEmpty(); }));
    EXPECT_NE(snack().indexOf(QStringLiteral("The suggestion could not be stored.")), -1) << snack().toStdString();
    EXPECT_FALSE(popped.has_value());
    EXPECT_TRUE(suggestions().empty());
    EXPECT_TRUE(screen->rescanButton()->isEnabled());
    EXPECT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("cancelScan"))->isEnabled());

    // Asked again, each name is counted once.
    onWorker([&] { db()->connection().executeScript(QStringLiteral("DROP TRIGGER refuse_second;")); });
    namedChild<QPushButton>(screen, QStringLiteral("createDraft"))->click();
    ASSERT_TRUE(processEventsUntil([&] { return popped.has_value(); }));
    // Had the first attempt left Cetirizine behind, its count would now be 2.
    const std::vector<ProductSuggestion> asked = suggestions();
    ASSERT_EQ(asked.size(), 2u);
    for (const ProductSuggestion& s : asked) EXPECT_EQ(s.requestCount, 1) << s.suggestedName.toStdString();
}

TEST_F(AiScreensTest, ABatchLookUpOfAnEarlierScanLeavesTheNextScansLinesAlone) {
    // The scanner of this screen holds its next database call until the test lets it go.
    struct Gate {
        // Holds one call only: the call that finds it set clears it in the same atomic step, so
        // the calls after it pass.
        std::atomic<bool> armed{false};
        // Released by the held call, so the test knows that the look-up has really begun.
        QSemaphore entered;
        // Acquired by the held call, which sleeps on its pool thread until the test releases it.
        QSemaphore open;
    };
    auto gate = std::make_shared<Gate>();
    // A copy, so the gate applies to this test's scanner and the fixture's own environment keeps
    // its plain database call.
    auto env = std::make_shared<AiScanEnvironment>(*ctx().ai().environment());
    // The capture copies the old function before the assignment replaces it. Calling env->database
    // inside the lambda instead would call the lambda itself without end.
    env->database = [inner = env->database, gate] {
        if (gate->armed.exchange(false)) {
            gate->entered.release();
            gate->open.acquire();
        }
        return inner();
    };
    auto usage = std::make_shared<AiUsageQueue>(env);
    // The screen works with this local scanner, so the screen must be closed before the test's
    // locals go.
    AiScanService scanner(env, usage);
    // Whatever fails below, the held call is let go before the scanner goes. The held look-up
    // takes a thread of the pool; the scan after it needs another.
    QThreadPool* pool = QThreadPool::globalInstance();
    // Declared after the scanner, so it is destroyed first, also when an ASSERT leaves the test
    // early. It disarms the gate before opening it, so that no later call is held, waits for the
    // pool and only then restores the thread count. After a normal run the extra release has no
    // one waiting for it.
    struct Release {
        std::shared_ptr<Gate> gate;
        QThreadPool* pool;
        int threads;
        ~Release() {
            gate->armed = false;
            gate->open.release();
            pool->waitForDone();
            pool->setMaxThreadCount(threads);
        }
    } release{gate, pool, pool->maxThreadCount()};
    // The old count is already stored in release when this raises it. On a machine with one core
    // the pool could have a single thread, and the held look-up would keep the next scan from ever
    // starting.
    pool->setMaxThreadCount(std::max(4, release.threads));
    auto* screen = new AiScanScreen({scanner, ctx().inventory().products(), ctx().inventory().suggestions()},
                                    ImagePicker::current());
    router->pushScreen(screen);
    ASSERT_TRUE(scanned(screen));
    ASSERT_EQ(screen->lines().size(), 3u);

    // The unmatched third line is linked; its batch look-up is held (the scan's usage report,
    // which reads the database too, has ended first).
    usage->waitForIdle();
    // Armed only now, so that the next database call is the look-up for the link and not one of
    // the first scan's.
    gate->armed = true;
    screen->remapProduct(2);
    choose(QStringLiteral("Paracetamol"));
    // The time limit makes the test fail instead of hanging if the look-up never reaches the
    // database.
    ASSERT_TRUE(gate->entered.tryAcquire(1, 5000));

    reply(Kind::SaleList, QStringLiteral(R"({"items":[{"name":"Paracetamol 500mg","quantity":1},)"
                                         R"({"name":"Crocin","quantity":1},{"name":"Dolo 650","quantity":2}]})"));
    screen->rescan();
    // The gate cleared itself when it caught the look-up, so this scan runs through while the old
    // call is still held.
    ASSERT_TRUE(scanned(screen));
    ASSERT_EQ(screen->phase(), ScanPhase::review);
    // Only now may the old look-up finish, with the new lines already on the screen. The pool is
    // then waited for and its events are delivered, so a late answer has had its chance to do
    // damage before the lines are checked.
    gate->open.release();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QTest::qWait(20);

    ASSERT_EQ(screen->lines().size(), 3u);
    EXPECT_EQ(screen->lines()[2].scannedItem.name, QStringLiteral("Dolo 650"));
    EXPECT_FALSE(AiScanScreen::isSellable(screen->lines()[2]));
    EXPECT_EQ(screen->quantityField(2), nullptr);
    // Closes the screen while its scanner still exists, then lets the second scan's usage report
    // finish.
    router->maybePop();
    usage->waitForIdle();
}

TEST_F(AiScreensTest, ACashierWithoutTheAiRightSeesNoScanButton) {
    User cashier = testUser(demo.vendorId, QStringLiteral("cashier"));
    cashier.permissions = {QStringLiteral("sales_add_invoice")};
    // The user is changed before the billing screen is opened, so the screen is built with the
    // cashier's rights.
    ctx().auth().setCurrentUser(cashier);
    router->push(QStringLiteral("/create-invoice"));
    auto* billing = qobject_cast<CreateInvoiceScreen*>(router->currentScreen());
    ASSERT_NE(billing, nullptr);
    // Looks for the button itself, so one that is merely hidden would fail the test.
    EXPECT_EQ(billing->findChild<QPushButton*>(QStringLiteral("aiScanButton")), nullptr);
}

} // namespace
} // namespace ai_screens
