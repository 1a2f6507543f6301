/*
 * Tests the inventory loss screen by writing batches into the database, opening the screen on the
 * catalogue fixture and driving it with clicks, keys and scrolling. Expired batches and loss
 * records come in pages, and the tests check the cards, figures, exports and fetch counts that
 * follow. Loads end later than the call that starts them, so settled() runs a step and waits for
 * the screen's signal before results are read. Rows for the first load have to be stored after
 * signIn() and before screen().
 */
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>

#include "catalogue_screen_fixture.h"
#include "database/core/table_ops.h"
#include "database/daos/misc_dao.h"
#include "screens/catalogue/inventory_loss_screen.h"
#include "screens/catalogue/loss_batch_sheet.h"
#include "screens/catalogue/loss_entry_search_delegate.h"
#include "screens/catalogue/write_off_dialog.h"
#include "utils/error_handler.h"
#include "widgets/keyboard_list_view.h"
#include "widgets/paged_list_view.h"
#include "support/named_child.h"

using namespace catalogue_screens;

namespace {

using Tab = InventoryLossScreen::Tab;

class InventoryLossScreenTest : public CatalogueScreenTest {
protected:
    // Returns once the first load has ended, so a test starts with the first page in place and can
    // count further fetches from there.
    InventoryLossScreen* screen() {
        auto* s = open<InventoryLossScreen>(QStringLiteral("/inventory-loss"));
        EXPECT_TRUE(s);
        EXPECT_TRUE(processEventsUntil([&] { return !s->isLoading(); }));
        return s;
    }
    // Connects before act runs, so a signal emitted inside act itself is counted too. The slot
    // writes to a local by reference, so the connection is cut before returning. False means the
    // signal did not come.
    static bool settled(InventoryLossScreen* s, const std::function<void()>& act) {
        bool done = false;
        const auto connection = QObject::connect(s, &InventoryLossScreen::settled, [&] { done = true; });
        act();
        const bool ok = processEventsUntil([&] { return done; });
        QObject::disconnect(connection);
        return ok;
    }
    // A batch of P1; expired ones lie in the past, in id order.
    void batch(const QString& id, int available, std::optional<QDateTime> expiry, double cost = 10,
               const QString& status = QStringLiteral("active")) {
        ProductBatchesCompanion b;
        b.batchId = id;
        b.vendorId = kVendor;
        b.productId = QStringLiteral("P1");
        b.batchNumber = QStringLiteral("NO-") + id;
        b.expiryDate = expiry;
        b.quantityReceived = qint64(available);
        b.quantityAvailable = qint64(available);
        b.costPrice = cost;
        b.status = status;
        b.receivedDate = kNow.addDays(-400);
        // Goes straight into the table, so a batch can exist although no product P1 is stored;
        // several tests rely on that.
        sql::insert(db().connection(), b);
    }
    // Batch i expires 300 - i days before kNow, so E000 is the oldest and up to 300 batches lie in
    // the past. One transaction spares a commit per row.
    void expired(int count) {
        db().connection().transaction([&] {
            for (int i = 0; i < count; ++i)
                batch(QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0')), 5, kNow.addDays(-300 + i));
        });
    }
    void scrollExpiredToEnd(InventoryLossScreen* s) { scrollToEnd(s->scrollArea(InventoryLossScreen::expiredTab)); }
};

// The last three digits form one group and the digits before them go in pairs, so 1234567.5 gives
// 12,34,567.50; two decimals are shown even for zero.
TEST(InventoryLossMoney, AmountsUseCommaGroupsOfThree) {
    EXPECT_EQ(InventoryLossScreen::money(1234567.5), QStringLiteral("₹12,34,567.50"));
    EXPECT_EQ(InventoryLossScreen::money(0), QStringLiteral("₹0.00"));
}

TEST_F(InventoryLossScreenTest, AFullPageShowsATrailingRowUntilAnEmptyPageEndsTheList) {
    struct Case {
        int batches;
        int fetchesAtEnd;
        bool trailingFirst;
    };
    // A page holds 50 rows. With 49 the first page is short, so the end is known after one fetch;
    // with 50 it is full, and only a second, empty fetch shows that nothing follows.
    for (const Case c : {Case{49, 1, false}, Case{50, 2, true}}) {
        SCOPED_TRACE(c.batches);
        signIn();
        // Both rounds use the ids from E000 on, so the first round's rows must go before the
        // second inserts its own.
        db().connection().execute(QStringLiteral("DELETE FROM \"product_batches\" WHERE 1"));
        expired(c.batches);
        InventoryLossScreen* s = screen();
        EXPECT_EQ(s->fetchCount(InventoryLossScreen::expiredTab), 1);
        EXPECT_EQ(s->cardCount(InventoryLossScreen::expiredTab), c.batches);
        EXPECT_EQ(s->showsTrailingRow(InventoryLossScreen::expiredTab), c.trailingFirst);
        if (c.trailingFirst) {
            ASSERT_TRUE(settled(s, [&] { scrollExpiredToEnd(s); }));
        } else {
            scrollExpiredToEnd(s);
            // No further fetch is expected here, so there is no signal to wait for; the pause
            // gives an unwanted one time to show in the count.
            QTest::qWait(50);
        }
        EXPECT_EQ(s->fetchCount(InventoryLossScreen::expiredTab), c.fetchesAtEnd);
        EXPECT_FALSE(s->showsTrailingRow(InventoryLossScreen::expiredTab));
        EXPECT_EQ(s->cardCount(InventoryLossScreen::expiredTab), c.batches);
    }
}

TEST_F(InventoryLossScreenTest, FiguresAndExportsCoverOnlyTheLoadedPage) {
    signIn();
    expired(120);
    batch(QStringLiteral("ZZ-NODATE"), 2, std::nullopt, 10, QStringLiteral("expired"));
    InventoryLossScreen* s = screen();
    EXPECT_EQ(s->statValue(1), QStringLiteral("50"));
    // 50 loaded batches of 5 units at a cost of 10 make 2,500; the 120 dated batches together
    // would make 6,000.
    EXPECT_EQ(s->statValue(0), QStringLiteral("₹2,500.00"));
    const catalogue::PdfTable pdf = s->expiredPdfTable();
    EXPECT_EQ(pdf.rows.size(), 50u);
    EXPECT_EQ(pdf.footer, QStringLiteral("Expired Batches: 50  |  Potential Loss: Rs. 2500.00"));
    // E000 expires 300 days before 12 March 2025, on 16 May 2024. Without a stored product the
    // first column shows the product id.
    EXPECT_EQ(pdf.rows[0], (QStringList{"P1", "NO-E000", "16 May 2024", "5", "Rs. 50.00"}));
    EXPECT_EQ(s->expiredWorkbookTable().rows.size(), 50u);
    EXPECT_EQ(s->cardText(InventoryLossScreen::expiredTab, 0, QStringLiteral("expiry")),
              QStringLiteral("Expired on 16 May 2024"));
    EXPECT_EQ(s->cardText(InventoryLossScreen::expiredTab, 0, QStringLiteral("units")), QStringLiteral("5 Units"));

    // No losses yet: the history tab's exports are off and it says so.
    EXPECT_TRUE(namedChild<QPushButton>(s, QStringLiteral("exportExcel"))->isEnabled());
    namedChild<QTabBar>(s, QStringLiteral("tabs"))->setCurrentIndex(InventoryLossScreen::historyTab);
    EXPECT_FALSE(namedChild<QPushButton>(s, QStringLiteral("exportExcel"))->isEnabled());
    EXPECT_FALSE(namedChild<QPushButton>(s, QStringLiteral("exportPdf"))->isEnabled());
    EXPECT_EQ(s->emptyTitle(InventoryLossScreen::historyTab), QStringLiteral("No Loss Records"));
}

TEST_F(InventoryLossScreenTest, OnlyAQuantityFromOneToWhatTheBatchHoldsIsWrittenOff) {
    signIn();
    store(product(QStringLiteral("P1"), QStringLiteral("Crocin")));
    batch(QStringLiteral("OLD"), 8, kNow.addDays(-10), 12.5);
    InventoryLossScreen* s = screen();
    // The history tab is put in view before the write-off, so that the check after it can tell a
    // kept tab from a reset one.
    namedChild<QTabBar>(s, QStringLiteral("tabs"))->setCurrentIndex(InventoryLossScreen::historyTab);
    s->showWriteOffDialog(s->expiredBatches().at(0));
    WriteOffDialog* dialog = s->writeOffDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(namedChild<QLineEdit>(dialog, QStringLiteral("quantity"))->text(), QStringLiteral("8"));
    EXPECT_EQ(namedChild<QLineEdit>(dialog, QStringLiteral("quantity"))->placeholderText(), QStringLiteral("Max: 8"));
    EXPECT_EQ(namedChild<QComboBox>(dialog, QStringLiteral("reason"))->currentData().toString(),
              QStringLiteral("expired"));
    // The batch holds 8, so 0 lies below the range, 9 above it, and an empty field gives no
    // number. Each must leave the dialog open and write no record.
    for (const char* typed : {"0", "", "9"}) {
        namedChild<QLineEdit>(dialog, QStringLiteral("quantity"))->setText(QString::fromLatin1(typed));
        namedChild<QPushButton>(dialog, QStringLiteral("confirm"))->click();
        QTest::qWait(20);
        EXPECT_TRUE(dialog->isVisible()) << typed;
    }
    EXPECT_TRUE(db().miscDao().getDamageRecords(kVendor, 10).empty());

    namedChild<QLineEdit>(dialog, QStringLiteral("quantity"))->setText(QStringLiteral("3"));
    namedChild<QComboBox>(dialog, QStringLiteral("reason"))->setCurrentIndex(1);
    // 3 units at 12.50 make a loss of 37.50 and leave 8 - 3 = 5 in the batch. The signal comes
    // once the lists are loaded again, so both can be read right after it.
    ASSERT_TRUE(settled(s, [&] { namedChild<QPushButton>(dialog, QStringLiteral("confirm"))->click(); }));
    ASSERT_EQ(s->damageRecords().size(), 1u);
    EXPECT_EQ(s->damageRecords()[0].reason, QStringLiteral("damaged"));
    EXPECT_EQ(s->cardText(InventoryLossScreen::historyTab, 0, QStringLiteral("loss")), QStringLiteral("−₹37.50"));
    EXPECT_EQ(s->cardText(InventoryLossScreen::historyTab, 0, QStringLiteral("reason")), QStringLiteral("DAMAGED"));
    EXPECT_EQ(s->expiredBatches().at(0).quantityAvailable, 5);
    // The tab in view stays, and both lists started over.
    EXPECT_EQ(namedChild<QTabBar>(s, QStringLiteral("tabs"))->currentIndex(), int(InventoryLossScreen::historyTab));
    EXPECT_EQ(s->fetchCount(InventoryLossScreen::expiredTab), 2);
    EXPECT_EQ(s->fetchCount(InventoryLossScreen::historyTab), 2);
    EXPECT_EQ(s->lossPdfTable().footer, QStringLiteral("Records: 1  |  Total Loss: Rs. 37.50"));
}

TEST_F(InventoryLossScreenTest, TheCardsButtonOrEnterOpensTheWriteOffOfItsBatchButTheRestOfTheCardDoesNot) {
    signIn();
    batch(QStringLiteral("A"), 3, kNow.addDays(-20));
    batch(QStringLiteral("B"), 6, kNow.addDays(-10));
    InventoryLossScreen* s = screen();
    ASSERT_EQ(s->cardCount(InventoryLossScreen::expiredTab), 2);
    auto* view = qobject_cast<PagedListView*>(s->scrollArea(InventoryLossScreen::expiredTab));
    ASSERT_TRUE(view);
    // ASSERT_TRUE inside a lambda leaves only the lambda, not the test. Waiting until the dialog
    // is gone keeps the next check from finding the old one.
    const auto closeDialog = [&] {
        s->writeOffDialog()->reject();
        ASSERT_TRUE(processEventsUntil([&] { return s->writeOffDialog() == nullptr; }));
    };

    const QRect button = s->writeOffRect(1);
    ASSERT_FALSE(button.isEmpty());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(button.left() - 30, button.center().y()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(1, 0)).topLeft() + QPoint(20, 20));
    EXPECT_EQ(s->writeOffDialog(), nullptr);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button.center());
    ASSERT_TRUE(s->writeOffDialog());
    EXPECT_EQ(s->writeOffDialog()->batch().batchId, s->expiredBatches().at(1).batchId);
    closeDialog();

    view->setFocus();
    view->setCurrentRow(0);
    QTest::keyClick(view, Qt::Key_Return);
    ASSERT_TRUE(s->writeOffDialog());
    EXPECT_EQ(s->writeOffDialog()->batch().batchId, s->expiredBatches().at(0).batchId);
    // Without this, the two id checks above would also pass if both rows held the same batch.
    EXPECT_NE(s->expiredBatches().at(0).batchId, s->expiredBatches().at(1).batchId);
    closeDialog();
}

TEST_F(InventoryLossScreenTest, ARefusedWriteOffShowsWhyAndKeepsTheLists) {
    signIn(QStringLiteral("cashier"), {QStringLiteral("inventory_view"), QStringLiteral("settings_inventory_loss")});
    store(product(QStringLiteral("P1"), QStringLiteral("Crocin")));
    batch(QStringLiteral("OLD"), 8, kNow.addDays(-10));
    InventoryLossScreen* s = screen();
    // The owner takes the right away while the screen is open.
    User cashier = *ctx().auth().currentUser();
    // Only the copy changes here; the session sees it once setCurrentUser is called. The dialog
    // still opens afterwards, and the refusal comes when the write-off is confirmed.
    cashier.permissions = {QStringLiteral("inventory_view")};
    ctx().auth().setCurrentUser(cashier);
    s->showWriteOffDialog(s->expiredBatches().at(0));
    ASSERT_TRUE(settled(s, [&] { namedChild<QPushButton>(s->writeOffDialog(), QStringLiteral("confirm"))->click(); }));
    EXPECT_EQ(snack(), AppErrorHandler::kForbidden);
    EXPECT_EQ(SnackBar::current(window.get())->kind(), SnackBar::Kind::error);
    EXPECT_FALSE(s->isLoading());
    EXPECT_EQ(s->expiredBatches().at(0).quantityAvailable, 8);
    EXPECT_EQ(s->cardCount(InventoryLossScreen::expiredTab), 1);
}

TEST_F(InventoryLossScreenTest, ALossEntryPicksAProductThenOneOfItsBatches) {
    signIn();
    store(product(QStringLiteral("P1"), QStringLiteral("Crocin")));
    Product bare = product(QStringLiteral("P2"), QStringLiteral("Dolo"));
    store(bare);
    // This batch holds nothing, yet the sheet lists it, as the count of 2 and the text with Stock:
    // 0 show below.
    batch(QStringLiteral("EMPTY"), 0, kNow.addDays(90));
    batch(QStringLiteral("FULL"), 4, std::nullopt);
    InventoryLossScreen* s = screen();

    // A product without batches.
    namedChild<QPushButton>(s, QStringLiteral("recordLoss"))->click();
    auto* search = qobject_cast<LossEntrySearchDelegate*>(router->currentScreen());
    ASSERT_TRUE(search);
    ASSERT_TRUE(processEventsUntil([&] { return search->results().size() == 2; }));
    EXPECT_EQ(LossEntrySearchDelegate::subtitle(bare), QStringLiteral(" • Stock: 50 strip"));
    search->setQuery(bare.name);
    // Return picks from the list on show, so the test waits for the single match and for the list
    // to be visible; an early key could still meet the former two results.
    ASSERT_TRUE(processEventsUntil([&] { return search->results().size() == 1 && search->isListShown(); }));
    ASSERT_TRUE(settled(s, [&] { QTest::keyClick(search->queryField(), Qt::Key_Return); }));
    EXPECT_EQ(snack(), QStringLiteral("No active stock found for Dolo"));

    namedChild<QPushButton>(s, QStringLiteral("recordLoss"))->click();
    search = qobject_cast<LossEntrySearchDelegate*>(router->currentScreen());
    ASSERT_TRUE(search);
    search->setQuery(QStringLiteral("Cro"));
    ASSERT_TRUE(processEventsUntil([&] { return search->results().size() == 1 && search->isListShown(); }));
    ASSERT_TRUE(settled(s, [&] { QTest::keyClick(search->queryField(), Qt::Key_Return); }));
    LossBatchSheet* sheet = s->batchSheet();
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->batches().size(), 2u);
    QStringList subtitles;
    for (const ProductBatch& b : sheet->batches()) subtitles << LossBatchSheet::rowSubtitle(b);
    EXPECT_TRUE(subtitles.contains(QStringLiteral("Exp: Jun 2025 | Stock: 0")));
    EXPECT_TRUE(subtitles.contains(QStringLiteral("Exp: No expiry | Stock: 4")));
    // The order of the two batches is not assumed: FULL is looked up, and one Down key moves to it
    // if it is second, as the first row is current when the sheet opens.
    const int full = sheet->batches()[0].batchId == QStringLiteral("FULL") ? 0 : 1;
    auto* list = namedChild<PagedListView>(sheet, QStringLiteral("lossBatchList"));
    if (full == 1) QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return s->writeOffDialog() != nullptr; }));
    EXPECT_EQ(s->writeOffDialog()->batch().batchId, QStringLiteral("FULL"));
    EXPECT_EQ(namedChild<QComboBox>(s->writeOffDialog(), QStringLiteral("reason"))->currentData().toString(),
              QStringLiteral("expired"));
    s->writeOffDialog()->reject();
}

TEST_F(InventoryLossScreenTest, ARefreshDuringAFurtherPageListsNoRowTwice) {
    signIn();
    expired(60);
    InventoryLossScreen* s = screen();
    ASSERT_EQ(s->expiredBatches().size(), 50u);
    // The list as the reload has just ended: the page asked for before it must not be in it.
    QStringList atReload;
    const auto snapshot = QObject::connect(s, &InventoryLossScreen::settled, [&] {
        // Later loads emit the signal again; the first list that is not empty is kept and the rest
        // are ignored.
        if (!atReload.isEmpty()) return;
        for (const ProductBatch& b : s->expiredBatches()) atReload << b.batchId;
    });
    // The further page is asked for, and before its answer is in, everything is loaded again.
    scrollExpiredToEnd(s);
    // scrollToEnd handles pending events before it moves the bar and none after, so the second
    // fetch has been asked for but its answer has not been handled yet.
    ASSERT_EQ(s->fetchCount(InventoryLossScreen::expiredTab), 2);
    namedChild<QPushButton>(s, QStringLiteral("refresh"))->click();
    ASSERT_TRUE(processEventsUntil([&] { return !atReload.isEmpty(); }));
    QObject::disconnect(snapshot);
    // 60 rows here would mean that the late further page was appended to the reloaded list.
    ASSERT_EQ(atReload.size(), 50);
    EXPECT_EQ(atReload.front(), QStringLiteral("E000"));
    EXPECT_EQ(atReload.back(), QStringLiteral("E049"));
    // Scrolling on brings the rest once. The reload may leave the bar at its end already, where a
    // further move to the end changes nothing; a user scrolls back a little and on again, and the
    // list may take a few turns to lay its rows out, so this goes on until the page is in.
    processEventsUntil([&] {
        // Stopping when no page is left lets a missing row fail the checks below instead of being
        // waited for in vain.
        if (s->expiredBatches().size() >= 60 || !s->hasMore(InventoryLossScreen::expiredTab)) return true;
        QScrollBar* bar = s->scrollArea(InventoryLossScreen::expiredTab)->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        scrollExpiredToEnd(s);
        return false;
    });
    QSet<QString> ids;
    for (const ProductBatch& b : s->expiredBatches()) ids.insert(b.batchId);
    // 60 distinct ids in a list of exactly 60 rows: none is missing and none comes twice.
    EXPECT_EQ(ids.size(), 60);
    EXPECT_EQ(s->expiredBatches().size(), 60u);
}

} // namespace
