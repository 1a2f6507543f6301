/*
 * Follows a product from its choice to a line on the bill: search page or barcode, then the sheet
 * of batches, a question if the batch has expired, then the quantity dialog, whose answer becomes
 * the line. The rules behind the sheet and the dialog are tested first as plain functions on the
 * fixture's fixed time, and after that the windows are driven by key presses and clicks. steps()
 * gives the flow under test, bill() shows what it has added, and flows.reset() drops the flow
 * together with its open dialogs, which is how loops begin a fresh round. Batches are read away
 * from the calling thread, so the tests wait for a window or message instead of expecting it at
 * once.
 */
#include "billing_flows_fixture.h"

#include "screens/billing/batch_choice.h"
#include "screens/billing/product_search_delegate.h"
#include "screens/billing/quantity_edit_dialog.h"
#include "services/billing/sale_rules.h"
#include "widgets/card_row_delegate.h"
#include "widgets/confirmation_dialog.h"
#include "support/named_child.h"

namespace billing_tests {
namespace {

// A day is 86,400,000 ms and fractions are kept, so inDays(-0.2) lies 17,280,000 ms, or 4.8 hours,
// before the fixture's now.
QDateTime inDays(double days) { return BillingFlowsTest::now().addMSecs(qint64(days * 86400000.0)); }

// Every text a row of the list draws, title first.
QStringList rowTexts(const PagedListView* list, int row) {
    // The texts are taken from the model under the roles the row delegate uses, so nothing has to
    // be painted to know what a row says.
    const QModelIndex index = list->model()->index(row, 0);
    QStringList texts;
    for (int role : {int(Qt::DisplayRole), int(CardRowDelegate::DetailRole), int(CardRowDelegate::TagRole),
                     int(CardRowDelegate::AmountRole), int(CardRowDelegate::AmountDetailRole)})
        texts << index.data(role).toString();
    return texts;
}

// Clicks the row as the cashier's pointer does.
void clickRow(PagedListView* list, int row) {
    // visualRect is in the viewport's coordinates, so the click must be sent to the viewport and
    // not to the list around it. The row has to be scrolled into view for its centre to be hit.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(row, 0)).center());
}

QStringList batchNumbers(const std::vector<ProductBatch>& batches) {
    QStringList numbers;
    for (const ProductBatch& b : batches) numbers << b.batchNumber;
    return numbers;
}

// ---- the rules of the sheet and the dialog ----

TEST(BatchChoice, OnlyBatchesWithStockAreOfferedEarliestExpiryFirstAndUndatedLast) {
    // Covers the order and its ties. The three June batches share an expiry, so the one received
    // 40 days ago comes first, and the two received together follow as a, b although b is stored
    // first. The undated ones come last, again by date received. The batch with 0 left would be
    // the earliest dated of all and the one at -1 is below zero; both are dropped.
    const QDateTime t0 = BillingFlowsTest::now();
    const auto make = [&](const QString& id, std::optional<QDateTime> expiry, int available, QDateTime received) {
        // Id and batch number are given the same text, so the expected lists can be written with
        // the names used below.
        ProductBatch b(received);
        b.batchId = id;
        b.batchNumber = id;
        b.expiryDate = expiry;
        b.quantityAvailable = available;
        b.receivedDate = received;
        return b;
    };
    const QDateTime june = t0.addMonths(3);
    const std::vector<ProductBatch> stored{
        make(QStringLiteral("undated-late"), std::nullopt, 4, t0.addDays(-1)),
        make(QStringLiteral("five-months"), t0.addMonths(5), 9, t0.addDays(-30)),
        make(QStringLiteral("empty"), t0.addMonths(1), 0, t0.addDays(-30)),
        make(QStringLiteral("june-b"), june, 2, t0.addDays(-20)),
        make(QStringLiteral("june-a"), june, 2, t0.addDays(-20)),
        make(QStringLiteral("june-early"), june, 2, t0.addDays(-40)),
        make(QStringLiteral("undated-early"), std::nullopt, 4, t0.addDays(-10)),
        make(QStringLiteral("sold-out"), std::nullopt, -1, t0.addDays(-10)),
    };
    EXPECT_EQ(batchNumbers(billing::batchesToOffer(stored)),
              (QStringList{"june-early", "june-a", "june-b", "five-months", "undated-early", "undated-late"}));
}

TEST(BatchChoice, TheExpiryLabelCountsWholeDaysCutTowardZero) {
    struct Case {
        std::optional<QDateTime> expiry;
        const char* label;
    };
    // The days are cut toward zero before they are judged. Minus 1.5 becomes -1 and is expired;
    // minus 0.2 becomes 0 and is not, where rounding down would have given -1. 89.9 becomes 89 and
    // is still soon, and 90 is the first count that reads as safe.
    const std::vector<Case> cases{
        {std::nullopt, "Non-Perishable"},
        {inDays(-1.5), "EXPIRED"},
        {inDays(-0.2), "Expiring Soon"}, // a few hours past: 0 whole days
        {inDays(0.5), "Expiring Soon"},
        {inDays(89.9), "Expiring Soon"},
        {inDays(90), "Safe"},
        {inDays(400), "Safe"},
    };
    for (const Case& c : cases) {
        ProductBatch b(BillingFlowsTest::now());
        b.expiryDate = c.expiry;
        EXPECT_EQ(billing::expiryStatus(b, BillingFlowsTest::now()).label, QString::fromLatin1(c.label))
            << (c.expiry ? qPrintable(c.expiry->toString(Qt::ISODate)) : "none");
    }
}

TEST(BatchChoice, OneUnitLastsItsRefillPeriodElseThePackOverTheDosageRoundedUp) {
    struct Case {
        int refillDays;
        double packSize;
        double dosage;
        int perUnit;
    };
    // A refill period above zero wins over the pack and dosage, even with a dosage of 0. Otherwise
    // 10 over 3 is 3.33 and rounds up to 4, while 6 over 3 stays 2. A dosage of 0 must give 0
    // without a division, and 1.1 over 0.1 must give 11, not 12.
    const std::vector<Case> cases{
        {0, 10, 3, 4}, {30, 10, 3, 30}, {0, 0, 1, 0}, {0, 10, 0, 0}, {0, 6, 3, 2}, {0, 1.1, 0.1, 11}, {7, 1, 0, 7},
    };
    for (const Case& c : cases) {
        Product p(BillingFlowsTest::now());
        p.defaultRefillDays = c.refillDays;
        p.packSize = c.packSize;
        p.defaultDosagePerDay = c.dosage;
        EXPECT_EQ(billing::refillDaysPerUnit(p), c.perUnit) << c.refillDays << " " << c.packSize << " " << c.dosage;
    }
}

// ---- the batch sheet ----

TEST_F(BillingFlowsTest, TheSheetListsTheBatchesWithStockInExpiryOrderFirstOneHighlighted) {
    // The batches are added out of order, and the one without stock has the earliest expiry, so it
    // would head the sheet if it were not left out.
    const Product p = product(QStringLiteral("P1"));
    batch(p, QStringLiteral("B5M"), now().addMonths(5), 8);
    batch(p, QStringLiteral("B2M"), now().addMonths(2), 3);
    batch(p, QStringLiteral("BNONE"), std::nullopt, 5);
    batch(p, QStringLiteral("B1M-EMPTY"), now().addMonths(1), 0);

    billing::BatchSheet* sheet = sheetFor(p);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(batchNumbers(sheet->batches()), (QStringList{"B2M", "B5M", "BNONE"}));
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("productName"))->text(), p.name);
    EXPECT_NE(sheet->findChild<QLabel*>(QStringLiteral("keyHint")), nullptr); // a desktop window
    // The card may take at most 80 percent of the window's height, so a long list of batches has
    // to scroll inside it.
    EXPECT_LE(sheet->card()->maximumHeight(), int(window->height() * 0.8));
    // The first row is the highlighted one, and the highlighted row carries the Enter mark.
    EXPECT_EQ(namedChild<PagedListView>(sheet, QStringLiteral("batchList"))->currentRow(), 0);
    // The current row and the selected row are separate state in a Qt view. Keys act on the
    // current one and the highlight follows the selection, so both are checked.
    EXPECT_TRUE(namedChild<PagedListView>(sheet, QStringLiteral("batchList"))->selectionModel()->isRowSelected(0, {}));
    auto* delegate =
        qobject_cast<CardRowDelegate*>(namedChild<PagedListView>(sheet, QStringLiteral("batchList"))->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    EXPECT_TRUE(delegate->showsEnterMark());
    // Two months after the fixture's 5 March is 5 May 2025, 61 days ahead and so under the 90 that
    // would read as safe.
    const QStringList texts = rowTexts(namedChild<PagedListView>(sheet, QStringLiteral("batchList")), 0);
    EXPECT_TRUE(texts.contains(QStringLiteral("BATCH: B2M")));
    EXPECT_TRUE(texts.contains(QStringLiteral("EXP: May 2025")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Expiring Soon")));
    EXPECT_TRUE(texts.contains(QStringLiteral("₹100.00")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Stock: 3 strip")));
    const QStringList last = rowTexts(namedChild<PagedListView>(sheet, QStringLiteral("batchList")), 2);
    EXPECT_TRUE(last.contains(QStringLiteral("EXP: No expiry")));
    EXPECT_TRUE(last.contains(QStringLiteral("Non-Perishable")));
    EXPECT_FALSE(namedChild<PagedListView>(sheet, QStringLiteral("batchList"))->selectionModel()->isRowSelected(2, {}));
}

// With focus on the list, Down is used by the list itself while Escape has to get through to the
// sheet. Moving to the second row first shows that a moved highlight does not count as a choice.
TEST_F(BillingFlowsTest, TheBatchListLetsEscapeCloseTheSheetWithNoChoice) {
    const Product p = product(QStringLiteral("P1"));
    batch(p, QStringLiteral("B1"), std::nullopt, 4);
    batch(p, QStringLiteral("B2"), std::nullopt, 2);
    billing::BatchSheet* sheet = sheetFor(p);
    ASSERT_NE(sheet, nullptr);
    bool chosen = false;
    QObject::connect(sheet, &billing::BatchSheet::chosen, [&chosen] { chosen = true; });
    QTest::keyClick(namedChild<PagedListView>(sheet, QStringLiteral("batchList")), Qt::Key_Down);
    EXPECT_EQ(namedChild<PagedListView>(sheet, QStringLiteral("batchList"))->currentRow(), 1);
    QTest::keyClick(namedChild<PagedListView>(sheet, QStringLiteral("batchList")), Qt::Key_Escape);
    EXPECT_TRUE(noDialog<billing::BatchSheet>());
    EXPECT_FALSE(chosen);
    EXPECT_TRUE(bill().items.empty());
}

// The product has batches, but none with stock, so this reaches the message through the filter and
// not through an empty read. The step is called directly because no sheet is expected to come of
// it.
TEST_F(BillingFlowsTest, AProductWithNoStockSaysSoAndOpensNoSheet) {
    const Product p = product(QStringLiteral("P1"));
    batch(p, QStringLiteral("B1"), now().addMonths(5), 0);
    batch(p, QStringLiteral("B2"), std::nullopt, 0);
    steps().showBatchSelection(p);
    EXPECT_TRUE(waitForSnack(QStringLiteral("No stock available for this product!")));
    EXPECT_TRUE(noDialog<billing::BatchSheet>());
}

TEST_F(BillingFlowsTest, ABatchReadThatFailsShowsItsOwnMessage) {
    const Product p = product(QStringLiteral("P1"));
    batch(p, QStringLiteral("B1"), std::nullopt, 4);
    steps();
    // A terminal whose shop database is not open.
    TestAppContext closed;
    // A second flow is built on the terminal without an open database but with the fixture's cart
    // and screen, so the failed read reports in the window that waitForSnack watches.
    BillingFlowHost host;
    host.context = &*closed;
    host.cart = cart;
    host.parent = screen;
    billing::CartFlows unopened(host);
    unopened.showBatchSelection(p);
    EXPECT_TRUE(waitForSnack(DatabaseService::kNotInitialized)) << qPrintable(snack());
    EXPECT_TRUE(noDialog<billing::BatchSheet>());
    // The closed terminal is local to this test, so reads still on the pool must end before it is
    // destroyed.
    QThreadPool::globalInstance()->waitForDone();
}

TEST_F(BillingFlowsTest, AStepThatWaitsStopsWhenTheScreenIsNoLongerShown) {
    const Product p = product(QStringLiteral("P1"));
    batch(p, QStringLiteral("B1"), std::nullopt, 4);
    steps();
    screenShown = false;
    steps().showBatchSelection(p);
    // Gives the batch read time to come back. Checked straight after the call, the absence of a
    // sheet would prove nothing, as no sheet could have opened yet.
    settle();
    EXPECT_TRUE(noDialog<billing::BatchSheet>());
    EXPECT_EQ(snack(), QString());
}

// ---- expired batches ----

TEST_F(BillingFlowsTest, AnExpiredBatchIsSoldOnlyAfterSellAnyway) {
    enum class Answer { sellAnyway, cancel, clickOutside, escape };
    // Selling comes first and leaves a line on its bill, while the later rounds expect an empty
    // one. They rely on flows.reset() at the top of the round for that.
    for (Answer answer : {Answer::sellAnyway, Answer::cancel, Answer::clickOutside, Answer::escape}) {
        SCOPED_TRACE(int(answer));
        flows.reset();
        const Product p = product(QStringLiteral("P1"));
        // The label counts whole days and the sale compares exact times, so three hours past
        // expiry the row still says "Expiring Soon" while choosing it brings up the question about
        // expired stock.
        batch(p, QStringLiteral("OLD"), now().addSecs(-3 * 3600), 6); // a few hours past its expiry
        billing::BatchSheet* sheet = sheetFor(p);
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(rowTexts(namedChild<PagedListView>(sheet, QStringLiteral("batchList")), 0)
                        .contains(QStringLiteral("Expiring Soon")));
        // Return on the sheet takes the highlighted row, which is the first one until the
        // highlight is moved.
        QTest::keyClick(sheet, Qt::Key_Return);

        auto* ask = dialog<ConfirmationDialog>();
        ASSERT_NE(ask, nullptr);
        EXPECT_EQ(ask->findChild<QLabel*>(QStringLiteral("confirmationMessage"))->text(),
                  QStringLiteral("Batch OLD expired on 05 Mar 2025. Selling expired stock is not recommended. "
                                 "Continue anyway?"));
        EXPECT_EQ(ask->confirmButton()->text(), QStringLiteral("Sell Anyway"));
        switch (answer) {
        case Answer::sellAnyway: ask->confirmButton()->click(); break;
        case Answer::cancel: ask->cancelButton()->click(); break;
        // The dialog's widget reaches beyond its card, so a point near its corner stands for a
        // click outside the card. It must count as a cancel and not as consent.
        case Answer::clickOutside: QTest::mouseClick(ask, Qt::LeftButton, {}, QPoint(3, 3)); break;
        case Answer::escape: QTest::keyClick(ask, Qt::Key_Escape); break;
        }
        // The quantity dialog is looked for only after consent. The other three answers check that
        // none appeared and that the bill is empty, then go on to the next round.
        auto* quantity = answer == Answer::sellAnyway ? dialog<billing::QuantityDialog>() : nullptr;
        if (answer != Answer::sellAnyway) {
            EXPECT_TRUE(noDialog<billing::QuantityDialog>());
            EXPECT_TRUE(bill().items.empty());
            continue;
        }
        ASSERT_NE(quantity, nullptr);
        // The quantity field opens at 1, which is within the stock of 6, so Return alone is enough
        // to add the line.
        QTest::keyClick(namedChild<QLineEdit>(quantity, QStringLiteral("quantityField")), Qt::Key_Return);
        ASSERT_EQ(bill().items.size(), 1u);
        EXPECT_EQ(bill().items[0].batchNumber, QStringLiteral("OLD"));
    }
}

TEST_F(BillingFlowsTest, ExpiredStockThatNeedsAPrescriptionIsRefusedWithItsMessage) {
    struct Case {
        bool prescription;
        const char* schedule;
    };
    // Either sign is enough by itself: the prescription flag on an OTC product, or schedule H1
    // without the flag. In both cases the batch is refused outright, with no question that the
    // cashier could confirm.
    for (const Case& c : std::vector<Case>{{true, "OTC"}, {false, "H1"}}) {
        flows.reset();
        const Product p = product(QStringLiteral("RX"), [&](Product& x) {
            x.name = QStringLiteral("Amoxy 500");
            x.isPrescriptionRequired = c.prescription;
            x.scheduleType = QString::fromLatin1(c.schedule);
        });
        // Two days before the fixture's 5 March gives the 03 Mar 2025 in the message.
        batch(p, QStringLiteral("R1"), now().addDays(-2), 6);
        billing::BatchSheet* sheet = sheetFor(p);
        ASSERT_NE(sheet, nullptr);
        QTest::keyClick(sheet, Qt::Key_Return);
        EXPECT_TRUE(waitForSnack(QStringLiteral("Batch R1 of Amoxy 500 expired on 03 Mar 2025 and cannot be sold.")))
            << qPrintable(snack());
        EXPECT_TRUE(noDialog<ConfirmationDialog>());
        EXPECT_TRUE(noDialog<billing::QuantityDialog>());
        EXPECT_TRUE(bill().items.empty());
    }
}

// ---- the quantity dialog ----

TEST_F(BillingFlowsTest, TheRefillFollowsTheQuantityTyped) {
    struct Case {
        int refillDays;
        double packSize;
        double dosage;
        const char* initially;
        const char* typed; // "" clears the field
        const char* refill;
    };
    // The refill is the days per unit times the quantity. With 10 over 3 rounded up to 4 it opens
    // at 4 for one unit, 3 units give 12 and 0 gives 0. A cleared field holds no number, so the
    // refill stays at 4. A set period of 30 gives 60 for two, and without a dosage the refill
    // stays 0.
    const std::vector<Case> cases{
        {0, 10, 3, "4", "3", "12"},   {0, 10, 3, "4", "", "4"},  {0, 10, 3, "4", "0", "0"},
        {30, 10, 3, "30", "2", "60"}, {0, 10, 0, "0", "5", "0"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const Product p = product(QStringLiteral("R%1").arg(++n), [&](Product& x) {
            x.defaultRefillDays = c.refillDays;
            x.packSize = c.packSize;
            x.defaultDosagePerDay = c.dosage;
        });
        const ProductBatch b = batch(p, QStringLiteral("B"), std::nullopt, 50);
        // The dialog is built directly on a product and a batch, without the flow, as only its two
        // fields matter here. It lives on the stack and so goes at the end of the round, before
        // its parent window.
        billing::QuantityDialog dialog(p, b, window.get());
        EXPECT_EQ(namedChild<QLineEdit>(&dialog, QStringLiteral("quantityField"))->text(), QStringLiteral("1"));
        EXPECT_EQ(namedChild<QLineEdit>(&dialog, QStringLiteral("refillField"))->text(),
                  QString::fromLatin1(c.initially));
        // The field opens with "1", so it is cleared first; otherwise typing 3 would make it 13.
        namedChild<QLineEdit>(&dialog, QStringLiteral("quantityField"))->clear();
        QTest::keyClicks(namedChild<QLineEdit>(&dialog, QStringLiteral("quantityField")), QString::fromLatin1(c.typed));
        EXPECT_EQ(namedChild<QLineEdit>(&dialog, QStringLiteral("refillField"))->text(), QString::fromLatin1(c.refill))
            << n;
    }
}

TEST_F(BillingFlowsTest, TheQuantityMustBeFromOneToTheBatchStock) {
    struct Case {
        const char* typed;
        bool accepted;
    };
    // With a stock of 7, both 7 and 1 are accepted, so the limits themselves are allowed. 8 is one
    // too many, and 0 and an empty field are no quantity at all.
    const std::vector<Case> cases{{"7", true}, {"8", false}, {"0", false}, {"", false}, {"1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        flows.reset();
        const Product p = product(QStringLiteral("P1"), [](Product& x) { x.defaultRefillDays = 10; });
        batch(p, QStringLiteral("B1"), now().addMonths(6), 7);
        billing::BatchSheet* sheet = sheetFor(p);
        ASSERT_NE(sheet, nullptr);
        QTest::keyClick(sheet, Qt::Key_Return);
        auto* quantity = dialog<billing::QuantityDialog>();
        ASSERT_NE(quantity, nullptr);
        EXPECT_EQ(quantity->findChild<QLabel*>(QStringLiteral("availableStock"))->text(), QStringLiteral("7 strip"));
        namedChild<QLineEdit>(quantity, QStringLiteral("quantityField"))->clear();
        QTest::keyClicks(namedChild<QLineEdit>(quantity, QStringLiteral("quantityField")),
                         QString::fromLatin1(c.typed));
        // Read before Return, because an accepted quantity closes the dialog and its fields go
        // with it. For 7 units at 10 days each the field holds 70, and the line must keep that
        // number.
        const QString refill = namedChild<QLineEdit>(quantity, QStringLiteral("refillField"))->text();
        QTest::keyClick(namedChild<QLineEdit>(quantity, QStringLiteral("quantityField")), Qt::Key_Return);
        if (c.accepted) {
            EXPECT_TRUE(noDialog<billing::QuantityDialog>());
            ASSERT_EQ(bill().items.size(), 1u);
            EXPECT_EQ(bill().items[0].orderedQuantity, QString::fromLatin1(c.typed).toDouble());
            EXPECT_EQ(bill().items[0].durationDays, refill.toInt());
        } else {
            EXPECT_EQ(snack(), QStringLiteral("Insufficient stock or invalid quantity"));
            EXPECT_TRUE(quantity->isVisible());
            EXPECT_TRUE(bill().items.empty());
            // A refused quantity leaves the dialog open for another try, so it is closed here by
            // hand, and cancelling must not add a line either.
            namedChild<QPushButton>(quantity, QStringLiteral("cancel"))->click();
            EXPECT_TRUE(bill().items.empty());
        }
        // An accepted round leaves its line on the bill, so it is taken off before the next
        // quantity is tried.
        cart->removeItem(bill().items.empty() ? QString() : bill().items[0].lineItemId);
    }
}

// Stock is counted in whole strips: the fields keep every character typed, and a fraction is
// refused as one rather than read with its point dropped.
TEST_F(BillingFlowsTest, AQuantityFieldKeepsWhatIsTypedAndRefusesAFraction) {
    struct Case {
        const char* typed;
        double added; // 0: refused
        const char* message;
    };
    // The value is judged and not the way it is written: "2.0" is a whole number and adds 2, while
    // "1.5" has a message of its own, different from the one for text that is no number.
    const std::vector<Case> cases{
        {"1.5", 0, "Whole units only"},
        {"2", 2, ""},
        {"", 0, "Insufficient stock or invalid quantity"},
        {"abc", 0, "Insufficient stock or invalid quantity"},
        {"2.0", 2, ""},
    };
    const Product p = product(QStringLiteral("P1"));
    const ProductBatch b = batch(p, QStringLiteral("B1"), std::nullopt, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        flows.reset();
        const QString typed = QString::fromLatin1(c.typed);
        billing::BatchSheet* sheet = sheetFor(p);
        ASSERT_NE(sheet, nullptr);
        QTest::keyClick(sheet, Qt::Key_Return);
        auto* quantity = dialog<billing::QuantityDialog>();
        ASSERT_NE(quantity, nullptr);
        namedChild<QLineEdit>(quantity, QStringLiteral("quantityField"))->clear();
        QTest::keyClicks(namedChild<QLineEdit>(quantity, QStringLiteral("quantityField")), typed);
        // A field that filtered out the point would show 15 here and could go on to sell fifteen
        // strips, so the text is compared before Return is pressed.
        EXPECT_EQ(namedChild<QLineEdit>(quantity, QStringLiteral("quantityField"))->text(), typed);
        QTest::keyClick(namedChild<QLineEdit>(quantity, QStringLiteral("quantityField")), Qt::Key_Return);
        if (c.added > 0) {
            EXPECT_TRUE(noDialog<billing::QuantityDialog>());
            ASSERT_EQ(bill().items.size(), 1u);
            EXPECT_EQ(bill().items[0].orderedQuantity, c.added);
            cart->removeItem(bill().items[0].lineItemId);
        } else {
            EXPECT_EQ(snack(), QString::fromLatin1(c.message));
            EXPECT_TRUE(quantity->isVisible());
            EXPECT_TRUE(bill().items.empty());
            namedChild<QPushButton>(quantity, QStringLiteral("cancel"))->click();
        }
    }

    // The line's own quantity edit: a fraction keeps the dialog open and the line as it was.
    steps();
    cart->addItem(p, b, 3, 0);
    const QString line = bill().items[0].lineItemId;
    steps().showQtyEditDialog(line);
    auto* edit = dialog<billing::QuantityEditDialog>();
    ASSERT_NE(edit, nullptr);
    namedChild<QLineEdit>(edit, QStringLiteral("quantityField"))->clear();
    QTest::keyClicks(namedChild<QLineEdit>(edit, QStringLiteral("quantityField")), QStringLiteral("1.5"));
    EXPECT_EQ(namedChild<QLineEdit>(edit, QStringLiteral("quantityField"))->text(), QStringLiteral("1.5"));
    QTest::keyClick(namedChild<QLineEdit>(edit, QStringLiteral("quantityField")), Qt::Key_Return);
    // Lets any pending change arrive first, so the line still standing at 3 means the edit was
    // refused and not just delayed.
    settle();
    EXPECT_EQ(snack(), QStringLiteral("Whole units only"));
    EXPECT_TRUE(edit->isVisible());
    EXPECT_EQ(bill().items[0].orderedQuantity, 3);
    namedChild<QLineEdit>(edit, QStringLiteral("quantityField"))->clear();
    QTest::keyClicks(namedChild<QLineEdit>(edit, QStringLiteral("quantityField")), QStringLiteral("4"));
    QTest::keyClick(namedChild<QLineEdit>(edit, QStringLiteral("quantityField")), Qt::Key_Return);
    // The new quantity is waited for because the edit reaches the bill through the event loop and
    // need not be there when the key press returns.
    EXPECT_TRUE(processEventsUntil([&] { return bill().items[0].orderedQuantity == 4; }));
    EXPECT_TRUE(noDialog<billing::QuantityEditDialog>());
}

TEST_F(BillingFlowsTest, ATypedRefillIsWhatTheLineKeeps) {
    const Product p = product(QStringLiteral("P1"), [](Product& x) { x.defaultRefillDays = 10; });
    batch(p, QStringLiteral("B1"), std::nullopt, 9);
    billing::BatchSheet* sheet = sheetFor(p);
    ASSERT_NE(sheet, nullptr);
    QTest::keyClick(sheet, Qt::Key_Return);
    auto* quantity = dialog<billing::QuantityDialog>();
    ASSERT_NE(quantity, nullptr);
    namedChild<QLineEdit>(quantity, QStringLiteral("quantityField"))->clear();
    QTest::keyClicks(namedChild<QLineEdit>(quantity, QStringLiteral("quantityField")), QStringLiteral("2"));
    // The refill is typed after the quantity because a change of quantity rewrites it: 2 units at
    // 10 days would set 20. The typed 45 then has to be what the line keeps.
    namedChild<QLineEdit>(quantity, QStringLiteral("refillField"))->clear();
    QTest::keyClicks(namedChild<QLineEdit>(quantity, QStringLiteral("refillField")), QStringLiteral("45"));
    namedChild<QPushButton>(quantity, QStringLiteral("confirm"))->click();
    ASSERT_EQ(bill().items.size(), 1u);
    EXPECT_EQ(bill().items[0].orderedQuantity, 2);
    EXPECT_EQ(bill().items[0].durationDays, 45);
}

TEST_F(BillingFlowsTest, TheEditDialogSetsAQuantityAboveZeroAndClosesEitherWay) {
    const Product p = product(QStringLiteral("P1"));
    const ProductBatch b = batch(p, QStringLiteral("B1"), std::nullopt, 20);
    steps();
    cart->addItem(p, b, 3, 0);
    const QString line = bill().items[0].lineItemId;
    // A zero and an empty field close this dialog without a message and leave the line at 3. That
    // differs from the quantity dialog, which stays open on them, and from a fraction, which keeps
    // this one open too.
    for (const char* typed : {"0", ""}) {
        steps().showQtyEditDialog(line);
        auto* edit = dialog<billing::QuantityEditDialog>();
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(namedChild<QLineEdit>(edit, QStringLiteral("quantityField"))->text(), QStringLiteral("3"));
        EXPECT_EQ(edit->findChild<QLabel*>(QStringLiteral("currentQuantity"))->text(),
                  QStringLiteral("Current: 3 strip"));
        namedChild<QLineEdit>(edit, QStringLiteral("quantityField"))->clear();
        QTest::keyClicks(namedChild<QLineEdit>(edit, QStringLiteral("quantityField")), QString::fromLatin1(typed));
        QTest::keyClick(namedChild<QLineEdit>(edit, QStringLiteral("quantityField")), Qt::Key_Return);
        settle();
        EXPECT_TRUE(noDialog<billing::QuantityEditDialog>());
        EXPECT_EQ(bill().items[0].orderedQuantity, 3);
    }
    // The batch holds 20, and yet 25 is accepted here, whereas the quantity dialog refuses more
    // than the batch has when a line is first added.
    steps().showQtyEditDialog(line);
    auto* edit = dialog<billing::QuantityEditDialog>();
    ASSERT_NE(edit, nullptr);
    namedChild<QLineEdit>(edit, QStringLiteral("quantityField"))->clear();
    QTest::keyClicks(namedChild<QLineEdit>(edit, QStringLiteral("quantityField")),
                     QStringLiteral("25")); // the edit does not weigh the stock
    namedChild<QPushButton>(edit, QStringLiteral("confirm"))->click();
    EXPECT_TRUE(processEventsUntil([&] { return bill().items[0].orderedQuantity == 25; }));
    // A line can be gone by the time its edit is asked for, so an id that is not on the bill must
    // open nothing.
    steps().showQtyEditDialog(QStringLiteral("no-such-line"));
    EXPECT_TRUE(noDialog<billing::QuantityEditDialog>());
}

// ---- the barcode ----

TEST_F(BillingFlowsTest, TheCameraScanOnANarrowWindowLooksTheCodeUp) {
    // The width decides which scan is used. At 900 the camera page opens; at the fixture's own
    // size, in the desktop test below, the search page opens instead.
    window->resize(900, 800);
    const Product p = product(QStringLiteral("P1"), [](Product& x) { x.barcode = QStringLiteral("8901234"); });
    batch(p, QStringLiteral("B1"), std::nullopt, 4);
    struct Case {
        const char* name;
        std::optional<QString> result; // none: the page was left
        QString message;
        bool sheet;
    };
    // A page that was left and a result of "-1" both mean that nothing was scanned, so both end
    // silently. Only a real code is looked up, and then it either brings its product's sheet or
    // says that the product was not found.
    const std::vector<Case> cases{
        {"left", std::nullopt, QString(), false},
        {"minus one", QStringLiteral("-1"), QString(), false},
        {"unknown", QStringLiteral("000111"), QStringLiteral("Product not found!"), false},
        {"known", QStringLiteral("8901234"), QString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flows.reset();
        // Hides the message of the round before, so what snack() returns below belongs to this
        // round.
        if (SnackBar* bar = SnackBar::current(window.get())) bar->hide();
        steps().scanBarcode();
        ASSERT_EQ(router->currentScreen()->objectName(), QStringLiteral("camera"));
        if (c.result)
            closeTopWith(billing::kCameraScanRoute, *c.result);
        else
            closeTop();
        settle();
        EXPECT_EQ(router->currentScreen(), screen);
        EXPECT_EQ(snack(), c.message);
        auto* sheet = c.sheet ? dialog<billing::BatchSheet>() : nullptr;
        EXPECT_EQ(sheet != nullptr, c.sheet);
        EXPECT_TRUE(c.sheet || noDialog<billing::BatchSheet>());
        // Closes the sheet so that it does not stand over the window after the round.
        if (sheet) sheet->reject();
    }
}

TEST_F(BillingFlowsTest, ACameraPageThatCannotOpenSaysSo) {
    window->resize(900, 800);
    // The new router knows only the home route, so opening the camera page has nowhere to go and
    // fails. Router and screen are both replaced before this test first calls steps(), so the flow
    // works with the new pair.
    router = std::make_unique<AppRouter>(RedirectRule{});
    router->addRoute(QStringLiteral("/"), [](const RouteRequest&) -> QWidget* { return new QWidget; });
    window->layout()->addWidget(router->view());
    router->go(QStringLiteral("/"));
    screen = router->currentScreen();
    ASSERT_TRUE(processEventsUntil([&] { return screen->isVisible(); }));
    steps().scanBarcode();
    EXPECT_TRUE(waitForSnack(QStringLiteral("Failed to access camera.")));
    // A depth of 1 means that just the home page is on the stack: the failed opening left no
    // half-open page behind.
    EXPECT_EQ(router->depth(), 1);
}

// A wedge scanner types the code like a keyboard and ends with Return, which the key clicks
// imitate. The second product has no such barcode, so a single result shows that the code did
// narrow the list.
TEST_F(BillingFlowsTest, OnTheDesktopTheScanOpensTheSearchPageForTheWedgeScanner) {
    const Product p = product(QStringLiteral("P1"), [](Product& x) { x.barcode = QStringLiteral("8901234"); });
    product(QStringLiteral("P2"));
    batch(p, QStringLiteral("B1"), std::nullopt, 4);
    steps().scanBarcode();
    auto* search = page<billing::ProductSearchDelegate>();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(snack(), QStringLiteral("Scanner Ready: Please scan the product barcode now."));
    QTest::keyClicks(search->queryField(), QStringLiteral("8901234"));
    ASSERT_TRUE(processEventsUntil([&] { return search->isListShown(); }));
    ASSERT_EQ(search->results().size(), 1u);
    QTest::keyClick(search->queryField(), Qt::Key_Return);
    auto* sheet = dialog<billing::BatchSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->batches()[0].batchNumber, QStringLiteral("B1"));
}

TEST_F(BillingFlowsTest, AProductChosenOnTheSearchPageGoesOnToItsBatches) {
    const Product p = product(QStringLiteral("P1"));
    batch(p, QStringLiteral("B1"), std::nullopt, 4);
    steps().addProduct();
    auto* search = page<billing::ProductSearchDelegate>();
    ASSERT_NE(search, nullptr);
    QTest::keyClicks(search->queryField(), QStringLiteral("product p1"));
    ASSERT_TRUE(processEventsUntil([&] { return search->isListShown(); }));
    // Goes the whole way by mouse, from the search row to the batch row to the confirm button,
    // where the tests above use Return.
    clickRow(search->list(), 0);
    auto* sheet = dialog<billing::BatchSheet>();
    ASSERT_NE(sheet, nullptr);
    clickRow(namedChild<PagedListView>(sheet, QStringLiteral("batchList")), 0);
    auto* quantity = dialog<billing::QuantityDialog>();
    ASSERT_NE(quantity, nullptr);
    namedChild<QPushButton>(quantity, QStringLiteral("confirm"))->click();
    ASSERT_EQ(bill().items.size(), 1u);
    EXPECT_EQ(bill().items[0].productId, QStringLiteral("P1"));

    // Leaving the page adds nothing.
    steps().addProduct();
    // The second visit has a new page, so the pointer is fetched again; the first page closed when
    // its product was chosen.
    search = page<billing::ProductSearchDelegate>();
    ASSERT_NE(search, nullptr);
    search->findChild<QPushButton*>(QStringLiteral("backButton"))->click();
    settle();
    EXPECT_EQ(router->currentScreen(), screen);
    EXPECT_TRUE(noDialog<billing::BatchSheet>());
}

} // namespace
} // namespace billing_tests

namespace billing_tests {
namespace {

// Dialogs belong to the flow and not just to the window, so one still open must go when the
// screen's steps do, or it could later answer to a flow that no longer exists.
TEST_F(BillingFlowsTest, ADialogStillOpenGoesWithTheScreensSteps) {
    const Product p = product(QStringLiteral("P1"));
    batch(p, QStringLiteral("B1"), std::nullopt, 4);
    billing::BatchSheet* sheet = sheetFor(p);
    ASSERT_NE(sheet, nullptr);
    QTest::keyClick(sheet, Qt::Key_Return);
    QPointer<billing::QuantityDialog> quantity = dialog<billing::QuantityDialog>();
    ASSERT_NE(quantity, nullptr);
    flows.reset();
    // No events are processed between the reset and this check, so the dialog has to be destroyed
    // at once and not by a deferred delete.
    EXPECT_TRUE(quantity.isNull());
    EXPECT_TRUE(bill().items.empty());
}

} // namespace
} // namespace billing_tests
