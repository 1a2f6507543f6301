// The money ledger page: what it lists and totals, how it pages and filters, its keys and tiles,
// and what its exports hold.

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include "ledger_screen_fixture.h"
#include "screens/accounting/balance_sheet_screen.h"
#include "screens/accounting/cashbook_screen.h"
#include "screens/accounting/chart_of_accounts_screen.h"
#include "screens/accounting/income_statement_screen.h"
#include "screens/accounting/journal_screen.h"
#include "screens/accounting/ledger_account_screen.h"
#include "screens/accounting/trial_balance_screen.h"
#include "screens/reports/gst_return_screen.h"
#include "screens/expenses/expense_list_screen.h"
#include "screens/ledger/ledger_style.h"
#include "support/named_child.h"
#include "support/pdf_tools.h"
#include "support/recording_file_services.h"
#include "support/xlsx_reader.h"
#include "widgets/app_theme.h"
#include "widgets/responsive.h"
#include "widgets/theme_tones.h"

using namespace ledger_screens;

namespace {

using T = FinancialTransactionType;

// The filter panel, wherever it is placed (the drawer or the sheet over a narrow window).
QFrame* filterPanel(const LedgerScreen* screen) { return namedChild<QFrame>(screen, QStringLiteral("ledgerFilters")); }

TEST_F(LedgerScreenTest, AUserWithoutTheViewRightSeesOnlyTheRefusal) {
    // The user holds another financial right, which must not open the page by itself.
    signIn(QStringLiteral("cashier"), {QStringLiteral("financials_payment_receipt")});
    // With a row in the database, the refusal cannot be mistaken for an empty ledger.
    store({QStringLiteral("R1"), T::paymentReceived, 0, 100});
    router->go(QStringLiteral("/"));
    // The page is pushed by hand because open() also waits for a load to end, which this test does
    // not ask for.
    router->push(QStringLiteral("/ledger"));
    auto* screen = qobject_cast<LedgerScreen*>(router->currentScreen());
    ASSERT_TRUE(screen);
    EXPECT_FALSE(screen->canView());
    QStringList texts;
    for (QLabel* l : screen->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Access Denied")));
    EXPECT_TRUE(texts.contains(QStringLiteral("You do not have permission to view financial ledgers.")));
    EXPECT_TRUE(screen->quickActionTitles().isEmpty());
    // The shortcut for a receipt must stay dead on a refused page, even though this cashier holds
    // the right to receipts.
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(recorded.empty());
}

// The strip totals what is loaded; its net is credit minus debit with a true minus sign.
TEST_F(LedgerScreenTest, TheSummaryStripTotalsTheLoadedRows) {
    // Filled by position like Tx; the texts are UTF-8 and are compared through fromUtf8(), because
    // they hold the rupee sign, the true minus and the arrows.
    struct Case {
        const char* name;
        double debit;
        double credit;
        const char* net;
        const char* totalDebit;
        // The net reads as printed: a plus is a gain (green, rising), a minus a loss (red, falling).
        const QColor& colour;
        // An arrow for a gain or a loss, and empty when both sides are equal.
        const char* trend;
    };
    // In the first case 1000 in less 1500 out gives −500. Equal sides still print a plus, as
    // +₹0.00, but in the neutral ink. The last case shows Indian grouping: the final three digits,
    // then pairs, so 123456 reads 1,23,456.
    const Case cases[] = {
        {"more out than in", 1500, 1000, "−₹500.00", "₹1,500.00", tone::danger, "↘"},
        {"more in than out", 1000, 1500, "+₹500.00", "₹1,000.00", tone::success, "↗"},
        {"even", 250, 250, "+₹0.00", "₹250.00", tone::inkSoft, ""},
        {"lakhs grouped", 123456, 0, "−₹1,23,456.00", "₹1,23,456.00", tone::danger, "↘"},
    };
    signIn(QStringLiteral("manager"), kViewer);
    for (const Case& c : cases) {
        // The cases share one database, so the rows of the case before are removed and the totals
        // hold this case's two rows alone.
        db().connection().execute(QStringLiteral("DELETE FROM financial_transactions"));
        store({QStringLiteral("OUT"), T::paymentMade, c.debit, 0});
        store({QStringLiteral("IN"), T::paymentReceived, 0, c.credit});
        LedgerScreen* screen = open();
        ASSERT_TRUE(screen);
        EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("netBalance"))->text(), QString::fromUtf8(c.net)) << c.name;
        // The colour is looked for by its hex name in the label's style sheet; the letter case is
        // ignored because QColor::name() writes lower case while a sheet may not.
        EXPECT_TRUE(namedChild<QLabel>(screen, QStringLiteral("netBalance"))
                        ->styleSheet()
                        .contains(c.colour.name(), Qt::CaseInsensitive))
            << c.name;
        EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("netTrend"))->text(), QString::fromUtf8(c.trend)) << c.name;
        EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("totalDebit"))->text(), QString::fromUtf8(c.totalDebit))
            << c.name;
        // A row whose amount is zero, such as IN in the last case, still counts as a record.
        EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("recordsCount"))->text(), QStringLiteral("2 RECORDS"))
            << c.name;
        EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("summaryStrip"))->isVisible()) << c.name;
        EXPECT_TRUE(screen->showsTable()) << c.name; // 1280 pixels wide
    }
}

TEST_F(LedgerScreenTest, NoMatchSaysSoAndDisablesTheExports) {
    signIn(QStringLiteral("manager"), kViewer);
    store({QStringLiteral("R1"), T::paymentReceived, 0, 100});
    LedgerScreen* screen = open();
    ASSERT_TRUE(screen);
    // Seeing the button enabled first proves that the empty result, and not a missing right,
    // disables it later.
    EXPECT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("exportPdf"))->isEnabled());
    namedChild<QLineEdit>(screen, QStringLiteral("ledgerSearch"))->setText(QStringLiteral("nobody by this name"));
    // Waiting for both conditions matters: an empty list during a load does not yet say that
    // nothing was found.
    ASSERT_TRUE(processEventsUntil([&] { return screen->transactions().empty() && !screen->isLoading(); }, 3000));
    EXPECT_TRUE(namedChild<QLabel>(screen, QStringLiteral("emptyTitle"))->isVisible());
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("emptyTitle"))->text(),
              QStringLiteral("No Transactions Found"));
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("recordsCount"))->text(), QStringLiteral("0 RECORDS"));
    EXPECT_FALSE(namedChild<QPushButton>(screen, QStringLiteral("exportPdf"))->isEnabled());
    EXPECT_FALSE(namedChild<QPushButton>(screen, QStringLiteral("exportExcel"))->isEnabled());
    // With nothing loaded there is nothing to total, so the whole strip goes rather than showing
    // zeros.
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("summaryStrip"))->isVisible());
}

// Typing runs one search after the pause; F5 reloads and Ctrl+F comes back to the search.
TEST_F(LedgerScreenTest, TypingSearchesOnceAfterThePauseAndTheKeysReload) {
    signIn(QStringLiteral("manager"), kViewer);
    // Only R1 has a reference, RCPT-9, so it is the one row the typed text can find.
    store({QStringLiteral("R1"), T::paymentReceived, 0, 100, {}, {}, EntityType::customer, QStringLiteral("RCPT-9")});
    store({QStringLiteral("R2"), T::paymentReceived, 0, 100});
    LedgerScreen* screen = open();
    ASSERT_TRUE(screen);
    // Counts are compared with this starting value, so the test does not depend on how many
    // fetches opening the page took.
    const int fetches = screen->fetchCount();
    QTest::keyClicks(namedChild<QLineEdit>(screen, QStringLiteral("ledgerSearch")), QStringLiteral("rcp"));
    // Right after the three keystrokes no fetch has started; each key only puts the search off.
    EXPECT_EQ(screen->fetchCount(), fetches);
    ASSERT_TRUE(processEventsUntil([&] { return screen->fetchCount() > fetches; }, 3000));
    ASSERT_TRUE(waitLoaded(screen));
    // Waiting out another full delay would let a second search show itself, so the count below
    // proves that the three keys made exactly one.
    QTest::qWait(LedgerScreen::kSearchDelayMs + 100);
    EXPECT_EQ(screen->fetchCount(), fetches + 1);
    // The lower-case "rcp" finds "RCPT-9", so the search ignores letter case.
    EXPECT_EQ(ids(screen), QStringList{QStringLiteral("R1")});

    // The focus is moved out of the search field, so F5 has to work from elsewhere on the page.
    namedChild<QLabel>(screen, QStringLiteral("recordsCount"))->setFocus();
    store({QStringLiteral("R3"), T::paymentReceived, 0, 5, {}, {}, EntityType::customer, QStringLiteral("RCPT-10")});
    press(Qt::Key_F5);
    ASSERT_TRUE(waitLoaded(screen));
    EXPECT_EQ(screen->fetchCount(), fetches + 2);
    // The search text still holds through the reload: R1 and the new R3 match it, while R2 stays
    // out although it is in the database.
    EXPECT_EQ(screen->transactions().size(), 2u);
    // The focus is put on the page itself, so that the check below can only pass if Ctrl+F moved
    // it.
    namedChild<QScrollArea>(screen, QStringLiteral("ledgerPage"))->setFocus();
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(namedChild<QLineEdit>(screen, QStringLiteral("ledgerSearch"))->hasFocus());
}

// A load that fails says so and never claims there is nothing.
TEST_F(LedgerScreenTest, AFailedLoadShowsItsMessageAndNoEmptyList) {
    // Signed in by hand rather than through signIn(), which would also open the database and let
    // the load succeed.
    User user = testUser(kVendor, QStringLiteral("manager"));
    user.permissions = kViewer;
    ctx().auth().setCurrentUser(user); // no database opened
    router->go(QStringLiteral("/"));
    router->push(QStringLiteral("/ledger"));
    auto* screen = qobject_cast<LedgerScreen*>(router->currentScreen());
    ASSERT_TRUE(screen);
    // A fetch that fails still counts as done; otherwise this wait would run into its time limit.
    ASSERT_TRUE(waitLoaded(screen));
    EXPECT_TRUE(snack().startsWith(QStringLiteral("Error loading ledger: "))) << qPrintable(snack());
    // The message carries the cause after its fixed beginning, so both parts are checked.
    EXPECT_TRUE(snack().contains(QStringLiteral("Database not initialized"))) << qPrintable(snack());
    EXPECT_FALSE(namedChild<QLabel>(screen, QStringLiteral("emptyTitle"))->isVisible());
    // With no more rows promised, scrolling has no reason to repeat the failed load.
    EXPECT_FALSE(screen->hasMore());
}

TEST_F(LedgerScreenTest, AFullPageAsksForOneMoreAndThenNoMore) {
    signIn(QStringLiteral("manager"), kViewer);
    // Fifty rows fill one page exactly. Their ids are padded to two digits, R00 to R49, and each
    // is a second older than the one before, so R00 is listed first.
    for (int i = 0; i < 50; ++i)
        store({QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0')), T::paymentReceived, 0, 10, QStringLiteral("Cash"),
               ctx().clock().now().addSecs(-i)});
    LedgerScreen* screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->transactions().size(), 50u);
    // A full page cannot tell whether more rows follow, so the screen assumes that they do until a
    // further fetch brings none.
    EXPECT_TRUE(screen->hasMore());
    const int fetches = screen->fetchCount();
    QScrollBar* bar = namedChild<QScrollArea>(screen, QStringLiteral("ledgerPage"))->verticalScrollBar();
    // The layout has to settle first: until the range is larger than the margin, even the top of
    // the page counts as near its end.
    ASSERT_TRUE(processEventsUntil([&] { return bar->maximum() > LedgerScreen::kLoadMoreMargin; }));
    bar->setValue(bar->maximum());
    ASSERT_TRUE(waitLoaded(screen));
    // The extra fetch finds nothing: the list stays at 50 rows, and only the promise of more is
    // withdrawn.
    EXPECT_EQ(screen->fetchCount(), fetches + 1);
    EXPECT_FALSE(screen->hasMore());
    EXPECT_EQ(screen->transactions().size(), 50u);
    // A scroll bar reports only changes of its value, so it goes to the top before it returns to
    // the bottom; this second arrival must not fetch again.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->fetchCount(), fetches + 1);
}

// A search by short words that only the oldest transactions hold reads the history a stretch at a
// time, and its list, whose end shows, reads on by itself until it has them and the history ends.
TEST_F(LedgerScreenTest, AShortWordsSearchReadsOnWhileTheListsEndShows) {
    signIn(QStringLiteral("manager"), kViewer);
    // One recursive query writes the 4999 rows at once, far quicker than as many calls of store().
    // Row i is i seconds older than now, so H4998 and H4999, which alone hold "Ravi K Stores", lie
    // at the very end of the history.
    db().connection().execute(
        QStringLiteral("INSERT INTO financial_transactions (transaction_id, vendor_id, date, entity_name, "
                       "description, debit_amount) SELECT 'H' || i, ?, ? - i * 1000, CASE WHEN i > 4997 THEN "
                       "'Ravi K Stores' ELSE 'Meena Stores' END, 'Sale', 10 FROM (WITH RECURSIVE n(i) AS (SELECT 1 "
                       "UNION ALL SELECT i + 1 FROM n WHERE i < 4999) SELECT i FROM n)"),
        {kVendor, ctx().clock().now().toMSecsSinceEpoch()});
    LedgerScreen* screen = open();
    ASSERT_TRUE(screen);
    const int fetches = screen->fetchCount();
    // The letter k occurs in "Ravi K Stores" but in neither "Meena Stores" nor "Sale", so just the
    // two oldest rows can match.
    namedChild<QLineEdit>(screen, QStringLiteral("ledgerSearch"))->setText(QStringLiteral("k s"));
    // Its first stretch holds none of them, and the list's end shows: it reads on by itself.
    ASSERT_TRUE(processEventsUntil(
        [&] {
            // The fetch count has to rise first, so that the state before the search is not taken
            // for its end; hasMore() then tells a pause between two stretches from the end of the
            // history.
            return screen->fetchCount() > fetches && !screen->hasMore() && !screen->isLoading() &&
                   screen->fetchesDone() == screen->fetchCount();
        },
        10000))
        << screen->fetchCount() - fetches << " pages read";
    // The newest comes first here too: H4998 is one second younger than H4999.
    EXPECT_EQ(ids(screen), (QStringList{QStringLiteral("H4998"), QStringLiteral("H4999")}));
    // A single query over the whole history would also find both rows; the number of fetches shows
    // that it was read in parts.
    EXPECT_GT(screen->fetchCount() - fetches, 2) << "read a stretch at a time";
}

// A page read as the page scrolls adds its rows below the others: the rows above, and the row the
// keyboard stands on, stay where they were.
TEST_F(LedgerScreenTest, APageReadLaterAddsItsRowsBelowTheOthers) {
    signIn(QStringLiteral("manager"), kViewer);
    // Sixty rows make one full page of 50 and a second one of 10.
    for (int i = 0; i < 60; ++i)
        store({QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0')), T::paymentReceived, 0, 10, QStringLiteral("Cash"),
               ctx().clock().now().addSecs(-i)});
    LedgerScreen* screen = open();
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->transactions().size(), 50u);
    PaintedRows::ListView* table = rowsList(screen, "ledgerTable");
    ASSERT_TRUE(table);
    // Row 0 holds the captions, so rows 1, 2 and 3 are R00, R01 and R02.
    table->setCurrentIndex(table->model()->index(3, 0));
    const QString kept = table->currentIndex().data(LedgerRowsModel::TransactionIdRole).toString();
    EXPECT_EQ(kept, QStringLiteral("R02")) << "the captions' row, then the newest first";
    QScrollBar* bar = namedChild<QScrollArea>(screen, QStringLiteral("ledgerPage"))->verticalScrollBar();
    ASSERT_TRUE(processEventsUntil([&] { return bar->maximum() > LedgerScreen::kLoadMoreMargin; }));
    // Kept to show at the end that the page has grown along with its list.
    const int firstRange = bar->maximum();
    // The wheel over the rows scrolls the page they are part of.
    const int before = bar->value();
    // The event is placed over the middle of the rows, not over the page's own scroll bar, and its
    // angle of −120 is one notch downwards.
    const QPoint over = table->viewport()->rect().center();
    QWheelEvent wheel(over, table->viewport()->mapToGlobal(over), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // As from the mouse: an event the program sends itself is never passed on to the parents.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    // It goes through notify() because sendEvent() would clear the mark just set, and the event
    // would then stop at the list.
    qApp->notify(table->viewport(), &wheel);
    EXPECT_GT(bar->value(), before);
    bar->setValue(bar->maximum());
    // The number of rows alone is not enough, as the screen may still be finishing the load when
    // they arrive.
    ASSERT_TRUE(processEventsUntil([&] { return screen->transactions().size() == 60u && !screen->isLoadingMore(); }));
    // The list and the screen agree row by row, so the second page was neither shown twice nor put
    // in another order.
    EXPECT_EQ(shownIds(table), ids(screen));
    // A reset of the model would clear the view's current index; it survives only if the new rows
    // are inserted below. Both the row and its id are checked, since either could change alone.
    EXPECT_EQ(table->currentIndex().row(), 3);
    EXPECT_EQ(table->currentIndex().data(LedgerRowsModel::TransactionIdRole).toString(), kept);
    // The list grows with its rows, so the page scrolls on to the rows added.
    EXPECT_TRUE(processEventsUntil([&] { return bar->maximum() > firstRange; }));
}

// On a wide window each transaction is a row of the table under its captions; otherwise a card.
// A click or Return on either opens its voucher; the arrows move between them.
TEST_F(LedgerScreenTest, TheRowsAreTableRowsOrCardsAndOpenByClickOrKeyboard) {
    signIn(QStringLiteral("manager"), kViewer);
    store({QStringLiteral("IN"), T::paymentReceived, 0, 250, QStringLiteral("UPI"), ctx().clock().now(),
           EntityType::customer, QStringLiteral("RCPT-7")});
    // Sixty seconds older than IN, so it comes second; it has neither a mode nor a reference, to
    // show how missing values are drawn.
    store({QStringLiteral("OUT"), T::paymentMade, 40, 0, {}, ctx().clock().now().addSecs(-60), EntityType::supplier,
           std::nullopt, false, QStringLiteral("S1"), QStringLiteral("Ravi Traders")});
    LedgerScreen* screen = open();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->showsTable());
    PaintedRows::ListView* table = rowsList(screen, "ledgerTable");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->texts(QStringLiteral("tableHead")),
              QStringList({"DATE", "PARTY", "TYPE", "REFERENCE", "MODE", "DEBIT (−)", "CREDIT (+)"}));
    EXPECT_EQ(shownIds(table), (QStringList{QStringLiteral("IN"), QStringLiteral("OUT")}));
    // Row 0 is the captions, so IN is row 1 and OUT is row 2. A missing value is a dash in the
    // plain ink, and an amount takes its side's colour only in the column where it stands: IN has
    // its 250 under credit and a dash under debit.
    const struct {
        int row;
        const char* piece;
        const char* text;
        QColor ink;
    } cells[] = {
        {1, "party", "Meena Stores", tone::inkStrong},
        {1, "entity", "Customer", tone::inkMuted},
        {1, "type", "RECEIPT", tone::accent},
        {1, "reference", "RCPT-7", tone::inkStrong},
        {1, "mode", "▦ UPI", tone::inkStrong},
        {1, "debit", "—", tone::inkStrong},
        {1, "credit", "₹250.00", LedgerStyle::sideColour(false)},
        {1, "time", "10:30 AM", tone::inkMuted},
        {2, "party", "Ravi Traders", tone::inkStrong},
        {2, "entity", "Supplier", tone::inkMuted},
        {2, "type", "PAYMENT", tone::danger},
        {2, "reference", "—", tone::inkStrong},
        {2, "mode", "—", tone::inkStrong},
        {2, "debit", "₹40.00", LedgerStyle::sideColour(true)},
        {2, "credit", "—", tone::inkStrong},
    };
    for (const auto& c : cells) {
        const PaintedRows::Row drawn = table->rowAt(c.row);
        const PaintedRows::Piece* p = drawn.piece(QString::fromLatin1(c.piece));
        // The rows are painted, not built of labels, so a piece is looked up by its name, and a
        // missing one ends the test before it is dereferenced.
        ASSERT_TRUE(p) << c.row << c.piece;
        EXPECT_EQ(p->text, QString::fromUtf8(c.text)) << c.row << c.piece;
        EXPECT_EQ(p->ink, c.ink) << c.row << c.piece;
    }
    // store() sets no sync state, and a row left that way is marked as still waiting.
    EXPECT_EQ(table->rowAt(1).piece(QStringLiteral("syncMark"))->toolTip, QStringLiteral("Pending sync"));

    // The arrows pass over the captions; Return opens the row the keyboard is on.
    table->setFocus();
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Down);
    ASSERT_EQ(table->currentIndex().data(LedgerRowsModel::TransactionIdRole).toString(), QStringLiteral("OUT"));
    // The first Up goes from row 2 to row 1 and the second has nowhere to go, because the keyboard
    // cannot stand on the captions.
    QTest::keyClick(table, Qt::Key_Up);
    QTest::keyClick(table, Qt::Key_Up);
    ASSERT_EQ(table->currentIndex().row(), 1);
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(openedId(), QStringLiteral("IN"));
    ASSERT_TRUE(router->maybePop());

    // Looking the list up again also runs the events left by closing the voucher, so the click
    // meets a settled page.
    table = rowsList(screen, "ledgerTable");
    ASSERT_TRUE(table);
    // visualRect() is given in the viewport's coordinates, so the click is sent to the viewport
    // and not to the list around it.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(2, 0)).center());
    EXPECT_EQ(openedId(), QStringLiteral("OUT"));
    ASSERT_TRUE(router->maybePop());
    // A click on the captions opens nothing.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 0)).center());
    EXPECT_EQ(router->currentScreen(), screen);

    // Below the width for a table, the same transactions are shown as cards.
    window->resize(800, 700);
    ASSERT_TRUE(processEventsUntil([&] { return !screen->showsTable(); }));
    PaintedRows::ListView* cards = rowsList(screen, "ledgerCards");
    ASSERT_TRUE(cards);
    // The two lists do not exist side by side: once the cards are there, the table can no longer
    // be found.
    EXPECT_FALSE(rowsList(screen, "ledgerTable"));
    EXPECT_EQ(shownIds(cards), (QStringList{QStringLiteral("IN"), QStringLiteral("OUT")}));
    EXPECT_TRUE(cards->texts(QStringLiteral("tableHead")).isEmpty());
    EXPECT_EQ(cards->texts(QStringLiteral("amount")),
              (QStringList{QStringLiteral("₹250.00"), QStringLiteral("₹40.00")}));
    // A card has no columns to tell debit from credit, so it names the side in words beside the
    // amount.
    EXPECT_EQ(cards->texts(QStringLiteral("side")),
              (QStringList{QStringLiteral("CREDIT +"), QStringLiteral("DEBIT −")}));
    EXPECT_EQ(cards->texts(QStringLiteral("mode")), QStringList{QStringLiteral("▦ UPI")}) << "no mode, no tag";
    // Just the end of the line is compared, which holds the clock's time and the reference; the
    // date comes before it.
    EXPECT_TRUE(cards->rowAt(0).text(QStringLiteral("when")).endsWith(QStringLiteral("10:30 AM  ·  🏷 RCPT-7")));
    cards->setFocus();
    // The cards have no captions row, so OUT is row 1 and the two Downs end there.
    QTest::keyClick(cards, Qt::Key_Down);
    QTest::keyClick(cards, Qt::Key_Down);
    QTest::keyClick(cards, Qt::Key_Return);
    EXPECT_EQ(openedId(), QStringLiteral("OUT"));
}

TEST_F(LedgerScreenTest, ANewRefreshCounterReloadsAndTheSameOneDoesNot) {
    signIn(QStringLiteral("manager"), kViewer);
    LedgerScreen* screen = open();
    ASSERT_TRUE(screen);
    const int fetches = screen->fetchCount();
    // The page opens with its counter at 0, so passing 0 again is no change and must not start a
    // fetch.
    screen->setRefreshCounter(0);
    EXPECT_EQ(screen->fetchCount(), fetches);
    // Stored after the first load, so the row can only appear if the new counter really reads the
    // database again.
    store({QStringLiteral("R1"), T::paymentReceived, 0, 100});
    screen->setRefreshCounter(1);
    ASSERT_TRUE(waitLoaded(screen));
    EXPECT_EQ(ids(screen), QStringList{QStringLiteral("R1")});
}

// ---- the filters ----

TEST_F(LedgerScreenTest, TheAmountBoundsAndTheModeKeepWhatTheySay) {
    signIn(QStringLiteral("manager"), kViewer);
    store({QStringLiteral("SMALL"), T::paymentReceived, 0, 80, QStringLiteral("Cash")});
    // The mode is written in lower case on purpose, to see whether the filter for "Cash" takes it
    // too.
    store({QStringLiteral("DEBIT"), T::sale, 500, 0, QStringLiteral("cash")});
    store({QStringLiteral("CREDIT"), T::paymentReceived, 0, 500, QStringLiteral("UPI")});
    LedgerScreen* screen = open();
    ASSERT_TRUE(screen);
    // The bound applies to either side: 80 in credit stays, while the 500 in debit and the 500 in
    // credit both go.
    QTest::keyClicks(filterPanel(screen)->findChild<QLineEdit*>(QStringLiteral("maxAmount")), QStringLiteral("100"));
    ASSERT_TRUE(processEventsUntil([&] { return ids(screen) == QStringList{QStringLiteral("SMALL")}; }, 3000));
    EXPECT_EQ(screen->activeFilterChips(), QStringList{QStringLiteral("Amount Range")});

    // Removing the chip must also empty the field it came from, or the panel would show a bound
    // that no longer holds.
    screen->removeChip(QStringLiteral("Amount Range"));
    EXPECT_TRUE(filterPanel(screen)->findChild<QLineEdit*>(QStringLiteral("maxAmount"))->text().isEmpty());
    screen->togglePaymentMode(QStringLiteral("Cash"));
    ASSERT_TRUE(waitLoaded(screen));
    // The mode is compared exactly: the row stored with "cash" is left out, and SMALL alone
    // remains.
    EXPECT_EQ(ids(screen), QStringList{QStringLiteral("SMALL")});
    EXPECT_EQ(screen->countActiveFilters(), 1);
    // Choosing the current mode again goes back to all of them.
    screen->togglePaymentMode(QStringLiteral("Cash"));
    ASSERT_TRUE(waitLoaded(screen));
    EXPECT_EQ(screen->transactions().size(), 3u);
    // The word "All" stands for no choice of mode, which is why it does not count as an active
    // filter.
    EXPECT_EQ(screen->filters().paymentMode, QStringLiteral("All"));
}

TEST_F(LedgerScreenTest, AnAmountThatIsNoNumberKeepsTheBoundAndLoadsNothing) {
    signIn(QStringLiteral("manager"), kViewer);
    LedgerScreen* screen = open();
    ASSERT_TRUE(screen);
    QTest::keyClicks(filterPanel(screen)->findChild<QLineEdit*>(QStringLiteral("minAmount")), QStringLiteral("40"));
    // The second fetch is the one for the bound of 40, the first being the page's opening; the
    // counts below build on these two.
    ASSERT_TRUE(processEventsUntil([&] { return screen->fetchCount() == 2 && !screen->isLoading(); }, 3000));
    for (const char* typed : {"abc", "-5"}) {
        // QLineEdit::clear() sends textChanged but not textEdited. The bound expected below is
        // still 40, so emptying the field from code must not count as the user's edit.
        filterPanel(screen)->findChild<QLineEdit*>(QStringLiteral("minAmount"))->clear();
        QTest::keyClicks(filterPanel(screen)->findChild<QLineEdit*>(QStringLiteral("minAmount")),
                         QString::fromLatin1(typed));
        // Waits past the search delay, so that a reload started by the bad text would have shown
        // in the count.
        QTest::qWait(LedgerScreen::kSearchDelayMs + 200);
        EXPECT_EQ(screen->filters().minAmount, std::optional<double>(40)) << typed;
        EXPECT_EQ(screen->fetchCount(), 2) << typed;
    }
    // Emptied, the field clears the bound and one reload follows the pause.
    filterPanel(screen)->findChild<QLineEdit*>(QStringLiteral("minAmount"))->selectAll();
    // Unlike clear() above, deleting the selected text by key is the user's own edit, so it does
    // drop the bound.
    QTest::keyClick(filterPanel(screen)->findChild<QLineEdit*>(QStringLiteral("minAmount")), Qt::Key_Backspace);
    // The bound is gone at once, while the count on the next line is still 2: the filter changes
    // with the key and the reload waits for the pause.
    EXPECT_FALSE(screen->filters().minAmount.has_value());
    EXPECT_EQ(screen->fetchCount(), 2);
    ASSERT_TRUE(processEventsUntil([&] { return screen->fetchCount() == 3; }, 3000));
}

TEST_F(LedgerScreenTest, TheSortChipsCountOnceAndGiveWayToAscending) {
    signIn(QStringLiteral("manager"), kViewer);
    // One amount is a debit and the other a credit, so the order shows that the sort compares
    // sizes without regard to the side: 30 before 900.
    store({QStringLiteral("BIG"), T::sale, 900, 0});
    store({QStringLiteral("SMALL"), T::paymentReceived, 0, 30});
    LedgerScreen* screen = open();
    ASSERT_TRUE(screen);
    screen->setSortBy(QStringLiteral("amount"));
    screen->setAscending(true);
    ASSERT_TRUE(waitLoaded(screen));
    EXPECT_EQ(ids(screen), (QStringList{QStringLiteral("SMALL"), QStringLiteral("BIG")}));
    // A field and a direction together count as one filter and give one chip, which names the
    // field.
    EXPECT_EQ(screen->countActiveFilters(), 1);
    EXPECT_EQ(screen->activeFilterChips(), QStringList{QStringLiteral("Sorted by AMOUNT")});
    EXPECT_EQ(namedChild<QPushButton>(screen, QStringLiteral("filterButton"))->toolTip(),
              QStringLiteral("1 active filter(s)"));
    // Taking the sort field away leaves the direction as it was, so a chip for it appears in place
    // of the first and has to be removed separately.
    screen->removeChip(QStringLiteral("Sorted by AMOUNT"));
    EXPECT_EQ(screen->activeFilterChips(), QStringList{QStringLiteral("Ascending")});
    screen->removeChip(QStringLiteral("Ascending"));
    EXPECT_EQ(screen->countActiveFilters(), 0);
    EXPECT_EQ(namedChild<QPushButton>(screen, QStringLiteral("filterButton"))->toolTip(),
              QStringLiteral("Open filters"));
}

TEST_F(LedgerScreenTest, AOneDayRangeKeepsItsLastSecondAndReversedMoneyNeverShows) {
    signIn(QStringLiteral("manager"), kViewer);
    const QDate day(2025, 3, 4);
    // Half a second after 23:59:59: a range that ended on the whole second would lose this row.
    // NEXT, at the following midnight, is the first instant that must stay out.
    store({QStringLiteral("LATE"), T::paymentReceived, 0, 70, {}, QDateTime(day, QTime(23, 59, 59, 500))});
    store({QStringLiteral("NEXT"), T::paymentReceived, 0, 10, {}, day.addDays(1).startOfDay()});
    // A cancelled bill's sale and payment are kept, deleted, for the audit of the bill.
    store({QStringLiteral("SALE"),
           T::sale,
           900,
           0,
           {},
           QDateTime(day, QTime(12, 0)),
           EntityType::customer,
           QStringLiteral("INV-1"),
           true});
    store({QStringLiteral("PAY"), T::paymentReceived, 0, 900, QStringLiteral("Cash"), QDateTime(day, QTime(12, 0)),
           EntityType::customer, QStringLiteral("INV-1"), true});
    LedgerScreen* screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(ids(screen), (QStringList{QStringLiteral("NEXT"), QStringLiteral("LATE")}));
    // 70 and 10 make 80; the deleted payment of 900 is in neither the list nor the total.
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("totalCredit"))->text(), QStringLiteral("₹80.00"));
    // The same day at both ends means that whole day, from its first moment to its last.
    screen->setDateRange(std::make_pair(day, day));
    ASSERT_TRUE(waitLoaded(screen));
    EXPECT_EQ(ids(screen), QStringList{QStringLiteral("LATE")});
    EXPECT_EQ(screen->dateSubtitle(), QStringLiteral("04 Mar 2025 – 04 Mar 2025"));
    screen->resetFilters();
    ASSERT_TRUE(waitLoaded(screen));
    // Clearing the filters brings NEXT back but not the two deleted rows, as leaving those out is
    // no filter of the user's.
    EXPECT_EQ(screen->transactions().size(), 2u);
    EXPECT_EQ(screen->countActiveFilters(), 0);
}

TEST_F(LedgerScreenTest, TheFilterPanelIsADrawerOnWideWindowsAndASheetOnNarrowOnes) {
    signIn();
    LedgerScreen* screen = open();
    ASSERT_TRUE(screen);
    screen->openFilters();
    EXPECT_TRUE(filterPanel(screen)->isVisible());
    // The drawer is part of the main window, so the panel's window() is the test's own.
    EXPECT_EQ(filterPanel(screen)->window(), window.get());
    screen->closeFilters();
    EXPECT_FALSE(filterPanel(screen)->isVisible());

    window->resize(800, 700);
    QCoreApplication::processEvents();
    // Makes sure that 800 pixels still count as narrow should the limit ever change; otherwise the
    // checks below would be testing the drawer again.
    ASSERT_LT(window->width(), Responsive::kTabletWidth);
    EXPECT_FALSE(screen->showsTable());
    screen->openFilters();
    ASSERT_TRUE(processEventsUntil([&] { return filterPanel(screen)->isVisible(); }));
    // The sheet is a window of its own, which is how the test tells it from the drawer.
    EXPECT_NE(filterPanel(screen)->window(), window.get());
    // A change on the sheet reloads the page at once.
    const int fetches = screen->fetchCount();
    screen->toggleType(T::paymentReceived);
    // Checked without waiting: a choice by toggle has no pause before its reload, unlike typed
    // text.
    EXPECT_EQ(screen->fetchCount(), fetches + 1);
    EXPECT_EQ(screen->activeFilterChips(), QStringList{QStringLiteral("RECEIPT")});
    screen->closeFilters();
    ASSERT_TRUE(processEventsUntil([&] { return !filterPanel(screen)->isVisible(); }));
    // The choice made on the sheet outlasts it, so the second toggle switches the type off again.
    screen->toggleType(T::paymentReceived);
    EXPECT_TRUE(screen->activeFilterChips().isEmpty());
}

// Under the application's own style a push button is filled blue and set in large type: a toggle
// that is off must still show its label on white, and the drawer never scrolls sideways.
TEST_F(LedgerScreenTest, TheFilterTogglesAreReadableOnWhiteAndScrollOnlyDownward) {
    signIn();
    LedgerScreen* screen = open();
    ASSERT_TRUE(screen);
    // On the screen's window rather than the application: the application's style is shared by
    // every test of the program.
    screen->window()->setStyleSheet(AppTheme::lightTheme().styleSheet);
    // One toggle is switched on so that both looks are present in the panel; the choice also
    // brings up the chip checked at the end.
    screen->toggleType(T::sale);
    screen->openFilters();
    ASSERT_TRUE(processEventsUntil([&] { return filterPanel(screen)->isVisible(); }));
    auto* scroll = filterPanel(screen)->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    QWidget* viewport = scroll->viewport();
    // The toggles of the panel drawn before the choice go at the next turn of the loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The drawer settles its width once its scroll bar has come or gone.
    processEventsUntil([&] { return scroll->widget()->width() <= viewport->width(); });
    const QList<QPushButton*> toggles = filterPanel(screen)->findChildren<QPushButton*>(QStringLiteral("filterToggle"));
    // The sum follows the panel's three groups of toggles, so adding a choice to a group means
    // changing its number here.
    ASSERT_EQ(toggles.size(), 9 + 3 + 6);
    for (QPushButton* t : toggles) {
        const QString name = t->property("value").toString();
        // Each toggle is measured in the viewport's coordinates. QRect::right() is left + width −
        // 1, so a toggle that starts at 0 and is 300 wide ends at 299, which just fits a viewport
        // of 300.
        const QRect inView(t->mapTo(viewport, QPoint(0, 0)), t->size());
        EXPECT_GE(inView.left(), 0) << qPrintable(name);
        EXPECT_LE(inView.right(), viewport->width() - 1) << qPrintable(name);
        const QImage face = t->grab().toImage();
        // The sample is taken at mid-width, three pixels below the top, where it meets the
        // button's fill and not the letters of its label.
        const QColor inside = face.pixelColor(face.width() / 2, 3);
        if (t->isChecked())
            EXPECT_NE(inside, QColor(Qt::white)) << qPrintable(name);
        else
            EXPECT_EQ(inside, QColor(Qt::white)) << qPrintable(name);
    }
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    // Nothing in the drawer reaches past its right edge, which cannot be scrolled to.
    EXPECT_LE(scroll->widget()->width(), viewport->width());
    // This chip comes from the type switched on above, and it has to keep a white face under the
    // application's style as well.
    QPushButton* chip = screen->findChild<QPushButton*>(QStringLiteral("filterChip"));
    ASSERT_TRUE(chip);
    const QImage face = chip->grab().toImage();
    EXPECT_EQ(face.pixelColor(face.width() / 2, 3), QColor(Qt::white)) << qPrintable(chip->text());
}

// ---- keys, tiles and tools ----

TEST_F(LedgerScreenTest, AUserWithoutTheRecordingRightsHasOnlyTheDues) {
    signIn(QStringLiteral("cashier"), kViewer);
    LedgerScreen* screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->quickActionTitles(), QStringList{QStringLiteral("Dues")});
    // The focus is in a text field, where shortcuts are most easily swallowed or taken as typing.
    namedChild<QLineEdit>(screen, QStringLiteral("ledgerSearch"))->setFocus();
    // The four recording shortcuts: R for money in and D for money out, with Shift for the
    // refunds. Without the rights, none may leave the ledger.
    for (const auto& [key, mods] :
         std::vector<std::pair<int, Qt::KeyboardModifiers>>{{Qt::Key_R, Qt::ControlModifier},
                                                            {Qt::Key_D, Qt::ControlModifier},
                                                            {Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier},
                                                            {Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier}}) {
        press(key, mods);
        EXPECT_EQ(router->currentScreen(), screen) << key;
    }
    EXPECT_TRUE(recorded.empty());
    // The dues ask for no recording right, so this shortcut works for the same user who was
    // refused the others.
    press(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(router->location(), QStringLiteral("/dues"));
}

TEST_F(LedgerScreenTest, AnAdministratorRecordsAndOnlyASaveReloads) {
    signIn();
    LedgerScreen* screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->quickActionTitles(),
              (QStringList{QStringLiteral("Record Receipt"), QStringLiteral("Record Payment"),
                           QStringLiteral("Refund In"), QStringLiteral("Refund Out"), QStringLiteral("Dues")}));
    EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("toolsBadge"))->text(), QStringLiteral("8 MODULES"));
    namedChild<QLineEdit>(screen, QStringLiteral("ledgerSearch"))->setFocus();
    // Each shortcut is paired with the type that the recording page must be opened with; Shift
    // turns a payment into the refund in the same direction.
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        T type;
    } keys[] = {{Qt::Key_R, Qt::ControlModifier, T::paymentReceived},
                {Qt::Key_D, Qt::ControlModifier, T::paymentMade},
                {Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier, T::refundReceived},
                {Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier, T::refundGiven}};
    for (const auto& k : keys) {
        // The focus is set again in each round, because the recording page was on top in the round
        // before.
        namedChild<QLineEdit>(screen, QStringLiteral("ledgerSearch"))->setFocus();
        press(k.key, k.mods);
        ASSERT_EQ(router->location(), QStringLiteral("/transaction-recording"));
        // Stops the test here if no type was passed, since back() on an empty vector is undefined.
        ASSERT_FALSE(recorded.empty());
        EXPECT_EQ(recorded.back(), k.type);
        const int fetches = screen->fetchCount();
        // A result of false means nothing was saved, so the list is still right and needs no
        // fetch.
        ASSERT_TRUE(router->pop(kTransactionRecordingRoute, false)); // left without saving
        EXPECT_EQ(screen->fetchCount(), fetches);
    }
    press(Qt::Key_R, Qt::ControlModifier);
    // Stored while the recording page is on top, as a real save would be; the ledger can learn of
    // it only from the result true.
    store({QStringLiteral("R1"), T::paymentReceived, 0, 250});
    ASSERT_TRUE(router->pop(kTransactionRecordingRoute, true));
    ASSERT_TRUE(waitLoaded(screen));
    EXPECT_EQ(ids(screen), QStringList{QStringLiteral("R1")});
}

TEST_F(LedgerScreenTest, ToolCardsAndTheGstButtonOpenTheirScreens) {
    signIn();
    LedgerScreen* screen = open();
    ASSERT_TRUE(screen);
    ASSERT_EQ(LedgerScreen::tools().size(), 8u);
    // Each tool is recognised by its screen's name and not by its place, so the cards may change
    // their order without breaking the test.
    for (int i = 0; i < 8; ++i) {
        screen->openTool(i);
        const QString& name = LedgerScreen::tools()[size_t(i)].screenName;
        if (name == QLatin1String("ChartOfAccountsScreen")) {
            EXPECT_TRUE(qobject_cast<ChartOfAccountsScreen*>(router->currentScreen())) << i;
        } else if (name == QLatin1String("JournalScreen")) {
            auto* journal = qobject_cast<JournalScreen*>(router->currentScreen());
            ASSERT_TRUE(journal) << i;
            EXPECT_TRUE(journal->findChild<QWidget*>(QStringLiteral("backButton"))->isVisible()) << "pushed, it goes back";
        } else if (name == QLatin1String("TrialBalanceScreen")) {
            auto* trial = qobject_cast<TrialBalanceScreen*>(router->currentScreen());
            ASSERT_TRUE(trial) << i;
            EXPECT_TRUE(trial->findChild<QWidget*>(QStringLiteral("backButton"))->isVisible()) << "pushed, it goes back";
        } else if (name == QLatin1String("BalanceSheetScreen")) {
            auto* sheet = qobject_cast<BalanceSheetScreen*>(router->currentScreen());
            ASSERT_TRUE(sheet) << i;
            EXPECT_TRUE(sheet->findChild<QWidget*>(QStringLiteral("backButton"))->isVisible()) << "pushed, it goes back";
        } else if (name == QLatin1String("IncomeStatementScreen")) {
            auto* pl = qobject_cast<IncomeStatementScreen*>(router->currentScreen());
            ASSERT_TRUE(pl) << i;
            EXPECT_TRUE(pl->findChild<QWidget*>(QStringLiteral("backButton"))->isVisible()) << "pushed, it goes back";
        } else if (name == QLatin1String("CashbookScreen")) {
            auto* cash = qobject_cast<CashbookScreen*>(router->currentScreen());
            ASSERT_TRUE(cash) << i;
            EXPECT_TRUE(cash->findChild<QWidget*>(QStringLiteral("backButton"))->isVisible()) << "pushed, it goes back";
        } else if (name == QLatin1String("LedgerAccountScreen")) {
            auto* ledger = qobject_cast<LedgerAccountScreen*>(router->currentScreen());
            ASSERT_TRUE(ledger) << i;
            // The account page can also show a chosen account; opened from the card it has to
            // start with none.
            EXPECT_FALSE(ledger->selected()) << "the tool card names no account";
        } else if (name == QLatin1String("ExpenseListScreen")) {
            auto* expenses = qobject_cast<ExpenseListScreen*>(router->currentScreen());
            ASSERT_TRUE(expenses) << i;
            EXPECT_TRUE(expenses->findChild<QWidget*>(QStringLiteral("expenseListBack"))) << "a route has a way back";
        } else {
            // A tool added to the list without a branch here fails by name instead of passing
            // unchecked.
            FAIL() << "a tool this test does not know: " << name.toStdString();
        }
        const int fetches = screen->fetchCount();
        ASSERT_TRUE(router->maybePop());
        // Looking at a tool changes no transaction, so coming back must not read the list again.
        EXPECT_EQ(screen->fetchCount(), fetches);
    }
    EXPECT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("gstReturn"))->isVisibleTo(screen));
    namedChild<QPushButton>(screen, QStringLiteral("gstReturn"))->click();
    auto* gst = qobject_cast<GstReturnScreen*>(router->currentScreen());
    ASSERT_TRUE(gst) << "the GST return screen itself, not a stand-in";
    // Its load is left to end before the page is popped and destroyed.
    EXPECT_TRUE(processEventsUntil([gst] { return !gst->isLoading(); }));
    ASSERT_TRUE(router->maybePop());
    EXPECT_EQ(router->currentScreen(), screen);
}

// ---- exports ----

TEST_F(LedgerScreenTest, TheExportsWriteTheLoadedRows) {
    signIn(QStringLiteral("manager"), kViewer);
    RecordingFileServices files(terminal->folder.path());
    // From here on the exports hand their results to this recorder, where the test can read them
    // back.
    ctx().setFileServices(&files);
    store({QStringLiteral("R1"), T::paymentReceived, 0, 250.75, QStringLiteral("UPI")});
    LedgerScreen* screen = open();
    ASSERT_TRUE(screen);
    bool done = false;
    QObject::connect(screen, &LedgerScreen::exportFinished, [&] { done = true; });
    // The export ends later, so the test waits for the signal that sets the flag and not for the
    // call to return.
    screen->exportExcel();
    ASSERT_TRUE(processEventsUntil([&] { return done; }, 15000));
    ASSERT_EQ(files.written.size(), 1u);
    const XlsxReader::Book book = XlsxReader::read(files.written[0]);
    // The cells' texts are gathered without their places, so the check holds if the columns move.
    QStringList texts;
    for (const auto& cell : book.cells) texts << cell.value;
    // The row was stored without a reference number, and a value it lacks is written out in words
    // here, not as the dash of the table on screen.
    EXPECT_TRUE(texts.contains(QStringLiteral("N/A")));
    EXPECT_TRUE(texts.contains(QStringLiteral("CUSTOMER")));
    // The export writes the type's own name in capitals, where the table on screen says RECEIPT.
    EXPECT_TRUE(texts.contains(QStringLiteral("PAYMENTRECEIVED")));
    // One credit of 250.75 and no debit; the exports write "Rs." where the page has the rupee
    // sign.
    EXPECT_TRUE(texts.contains(QStringLiteral("Period: All Time  |  Transactions: 1  |  Total Debit: Rs. 0.00  |  "
                                              "Total Credit: Rs. 250.75")))
        << qPrintable(texts.join(u'|'));

    // The flag is lowered again, or the next wait would end at once on the first export's signal.
    done = false;
    screen->exportPdf();
    ASSERT_TRUE(processEventsUntil([&] { return done; }, 15000));
    // The workbook arrived among the written files, but the PDF arrives among the shared ones, as
    // bytes.
    ASSERT_EQ(files.shared.size(), 1u);
    const QString pdf =
        PdfTools::write(QDir(terminal->folder.path()).filePath(QStringLiteral("ledger.pdf")), files.shared[0].bytes);
    const QString text = PdfTools::text(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("PAYMENTRECEIVED"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Rs. 250.75"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("Period: All Time | Transactions: 1"))) << qPrintable(text);
    // The recorder is a local of this test while the context lives until TearDown(), so the
    // pointer is taken back before the recorder goes.
    ctx().setFileServices(nullptr);
}

TEST_F(LedgerScreenTest, ARowOpensItsVoucher) {
    signIn(QStringLiteral("manager"), kViewer);
    store({QStringLiteral("R1"), T::paymentReceived, 0, 100});
    LedgerScreen* screen = open();
    ASSERT_TRUE(screen);
    const int fetches = screen->fetchCount();
    // The number is a place in transactions(), where 0 is the first transaction; in the table, row
    // 0 would be the captions.
    screen->showTransactionDetail(0);
    QWidget* detail = router->currentScreen();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->objectName(), QStringLiteral("TransactionDetailScreen"));
    // Gives the voucher a moment to run its own events before it is closed.
    QTest::qWait(50);
    ASSERT_TRUE(router->maybePop());
    // Opening a voucher only reads, so the way back costs no fetch.
    EXPECT_EQ(screen->fetchCount(), fetches);
}

} // namespace
