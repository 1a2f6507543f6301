// The sales list: its pages and their generations, the filters and their chips, the total of what
// counts as revenue, failed loads, the rights that shape it and the home screen's refresh counter.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>

#include "database/core/database.h"
#include "invoice_screens_fixture.h"
#include "screens/invoices/invoice_list_model.h"
#include "support/pdf_tools.h"
#include "widgets/paged_list_view.h"
#include "widgets/theme_tones.h"
#include "support/named_child.h"

namespace invoice_screens {
namespace {

// Drives the sales list through its public calls and its real widgets against a database filled by
// each test. Loading runs on the thread pool and answers through the event loop, so a test changes
// something, calls settle() and only then reads the rows, chips and totals. pageRequests() is the
// main probe: it shows whether an action started a load at all, which the rows alone could not
// tell. Filter fields react after a pause that settle() does not wait for, so tests that type have
// to wait for it themselves.
class InvoicesScreenTest : public InvoiceScreensTest {
protected:
    // Returns the screen with its first page already loaded, or null if it did not open, which the
    // callers check first.
    InvoicesScreen* openList() {
        auto* screen = open<InvoicesScreen>(QStringLiteral("/invoices"));
        if (screen) settle(screen);
        return screen;
    }
    // Waits until nothing of the screen is loading any more.
    void settle(InvoicesScreen* screen) {
        // The pool is emptied first and the events run after it, because a finished worker's
        // answer still has to be delivered to the screen. The loop repeats, as a delivered answer
        // may start another load. A pause timer still running does not count as loading.
        ASSERT_TRUE(processEventsUntil([&] {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            return !screen->isLoading() && !screen->isLoadingMore();
        }));
    }
    // Makes n bills from I000 on, each a minute older than the one before, so the newest-first
    // order is the order of the ids and no two share a time.
    void storeBills(int n) {
        for (int i = 0; i < n; ++i)
            store(bill(QStringLiteral("I%1").arg(i, 3, 10, QChar(u'0')), InvoiceStatus::completed, 100 + i,
                       now().addSecs(-60 * i)));
    }
    // A set drops duplicates, so a size below that of the list means some bill is listed twice.
    static QSet<QString> ids(const InvoicesScreen& screen) {
        QSet<QString> out;
        for (const Invoice& i : screen.invoices()) out.insert(i.invoiceId);
        return out;
    }
};

// A page holds 20 bills. With exactly 20 stored, the full first page cannot tell that nothing
// follows, so one more request is needed to find the end.
TEST_F(InvoicesScreenTest, AFullPageAsksForOneMoreWhichComesBackEmptyAndThenNoMore) {
    storeBills(20);
    InvoicesScreen* screen = openList();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->invoices().size(), 20u);
    EXPECT_TRUE(screen->hasMore());
    EXPECT_EQ(screen->pageRequests(), 1);
    EXPECT_EQ(screen->invoices().front().invoiceId, QStringLiteral("I000")); // newest first

    // The bar has no range until the cards are laid out; without the wait, moving it to its
    // maximum would not move it at all.
    QScrollBar* bar = screen->scrollArea()->verticalScrollBar();
    ASSERT_TRUE(processEventsUntil([&] { return bar->maximum() > 0; }));
    // Reaching the bottom is what asks for the next page; the test calls nothing else.
    bar->setValue(bar->maximum());
    settle(screen);
    EXPECT_EQ(screen->pageRequests(), 2);
    EXPECT_EQ(screen->invoices().size(), 20u);
    EXPECT_FALSE(screen->hasMore());

    // Goes up first, because setting a scroll bar to the value it already has sends no signal.
    // Neither the scroll nor the direct call may ask again once the end is known.
    bar->setValue(0);
    bar->setValue(bar->maximum());
    screen->loadMore();
    settle(screen);
    EXPECT_EQ(screen->pageRequests(), 2);
}

TEST_F(InvoicesScreenTest, AReloadDuringAPageFetchListsNoBillTwice) {
    // 45 bills make pages of 20, 20 and 5.
    storeBills(45);
    InvoicesScreen* screen = openList();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->invoices().size(), 20u);
    // The page fetch and the reload run side by side; whichever answers first, the old page is
    // not added to the new list.
    screen->loadMore();
    // Started without settling in between, so the page fetch is still open when the list begins
    // anew.
    screen->loadInitial();
    settle(screen);
    // With the old page added there would be 40 rows, or 20 of them repeated.
    EXPECT_EQ(screen->invoices().size(), 20u);
    EXPECT_EQ(ids(*screen).size(), 20);
    // Paging must go on properly from the new list: 20, then 40, then 45, with no gap and no
    // repeat.
    screen->loadMore();
    settle(screen);
    screen->loadMore();
    settle(screen);
    EXPECT_EQ(screen->invoices().size(), 45u);
    EXPECT_EQ(ids(*screen).size(), 45);
}

TEST_F(InvoicesScreenTest, ADateRangeHoldsItsLastDaysFinalSecond) {
    const QDate first(2026, 2, 1);
    const QDate last(2026, 2, 28);
    // The totals 10, 20, 40 and 80 give a different sum for each combination, so a revenue of 30
    // can only be FIRST and LAST.
    store(bill(QStringLiteral("FIRST"), InvoiceStatus::completed, 10, QDateTime(first, QTime(0, 0))));
    // Half a second past 23:59:59: an upper bound at the whole second would lose this bill.
    store(bill(QStringLiteral("LAST"), InvoiceStatus::completed, 20, QDateTime(last, QTime(23, 59, 59, 500))));
    store(bill(QStringLiteral("AFTER"), InvoiceStatus::completed, 40, QDateTime(last.addDays(1), QTime(0, 0))));
    // One millisecond before the range, the closest a bill can come at this precision without
    // belonging to it.
    store(bill(QStringLiteral("BEFORE"), InvoiceStatus::completed, 80, QDateTime(first, QTime(0, 0)).addMSecs(-1)));
    InvoicesScreen* screen = openList();
    ASSERT_NE(screen, nullptr);
    // The pair is two whole days, both included; the times are left to the screen.
    screen->setDateRange(std::make_pair(first, last));
    settle(screen);
    EXPECT_EQ(ids(*screen), (QSet<QString>{QStringLiteral("FIRST"), QStringLiteral("LAST")}));
    EXPECT_DOUBLE_EQ(screen->totalRevenue(), 30);
    EXPECT_EQ(screen->activeFilterChips(), QStringList{QStringLiteral("Date Period")});
}

TEST_F(InvoicesScreenTest, TheAmountBoundsCountTwiceShowOneChipAndIgnoreWhatIsNoAmount) {
    store(bill(QStringLiteral("A"), InvoiceStatus::completed, 50));
    store(bill(QStringLiteral("B"), InvoiceStatus::completed, 150));
    store(bill(QStringLiteral("C"), InvoiceStatus::completed, 250));
    InvoicesScreen* screen = openList();
    ASSERT_NE(screen, nullptr);
    screen->openFilters();
    namedChild<QLineEdit>(screen, QStringLiteral("minAmount"))->setText(QStringLiteral("100"));
    namedChild<QLineEdit>(screen, QStringLiteral("maxAmount"))->setText(QStringLiteral("200"));
    // Returns at once if nothing is loading, although the pause after typing is still running.
    // That makes the count taken next the one from before the reload.
    settle(screen);
    // The pause has not passed: nothing reloaded yet.
    const int before = screen->pageRequests();
    ASSERT_TRUE(processEventsUntil([&] { return screen->pageRequests() > before; }, 2000));
    settle(screen);
    EXPECT_EQ(screen->pageRequests(), before + 1); // both fields, one pause, one reload
    // Of 50, 150 and 250 only 150 lies between 100 and 200.
    EXPECT_EQ(ids(*screen), QSet<QString>{QStringLiteral("B")});
    // Each bound counts as a filter of its own, while the chips sum both up as one range.
    EXPECT_EQ(screen->activeFilterCount(), 2);
    EXPECT_EQ(screen->activeFilterChips(), QStringList{QStringLiteral("Amount Range")});
    EXPECT_TRUE(namedChild<QFrame>(screen, QStringLiteral("activeFilters"))->isVisible());
    EXPECT_TRUE(namedChild<QPushButton>(screen, QStringLiteral("filterButton"))->text().contains(QStringLiteral("2")));

    // Neither a word nor a negative number is an amount. The bound of 100 stays in force and no
    // load is started.
    for (const char* typed : {"abc", "-5"}) {
        const int requests = screen->pageRequests();
        namedChild<QLineEdit>(screen, QStringLiteral("minAmount"))->setText(QString::fromLatin1(typed));
        // Waits past the pause, since a wrong reload would start only when it ends.
        QTest::qWait(InvoicesScreen::kPauseMs + 200);
        settle(screen);
        EXPECT_EQ(screen->minAmount(), std::optional<double>(100)) << typed;
        EXPECT_EQ(screen->pageRequests(), requests) << typed;
    }
    // An emptied field clears its bound after the pause.
    namedChild<QLineEdit>(screen, QStringLiteral("minAmount"))->clear();
    // With just the upper bound of 200 left, the bills of 50 and 150 are listed.
    ASSERT_TRUE(processEventsUntil([&] { return !screen->minAmount() && screen->invoices().size() == 2; }, 3000));
    EXPECT_EQ(screen->activeFilterCount(), 1);
}

TEST_F(InvoicesScreenTest, SortingByTotalAscendingIsSortedNotAscendingAndChosenChipsClearAgain) {
    // Stored out of order, so that neither the order of storing nor its reverse passes for
    // ascending: that has to be B, C, A.
    for (const auto& [id, total] : {std::pair{"A", 300.0}, {"B", 100.0}, {"C", 200.0}})
        store(bill(QString::fromLatin1(id), InvoiceStatus::completed, total));
    InvoicesScreen* screen = openList();
    ASSERT_NE(screen, nullptr);
    screen->setSort(QStringLiteral("totalAmount"), true);
    settle(screen);
    // A sort by another column gives the chip "Sorted" and hides "Ascending", though the direction
    // is ascending too, so it counts once.
    EXPECT_EQ(screen->activeFilterChips(), QStringList{QStringLiteral("Sorted")});
    EXPECT_EQ(screen->activeFilterCount(), 1);
    ASSERT_EQ(screen->invoices().size(), 3u);
    EXPECT_EQ(screen->invoices()[0].invoiceId, QStringLiteral("B"));
    EXPECT_EQ(screen->invoices()[2].invoiceId, QStringLiteral("A"));

    // Back on the date column, only the direction differs from the default, and the chip says so.
    // The chips are read without settling, as they follow the chosen filters and not the loaded
    // rows.
    screen->setSort(QStringLiteral("invoiceDate"), true);
    EXPECT_EQ(screen->activeFilterChips(), QStringList{QStringLiteral("Ascending")});
    screen->choosePaymentMode(QStringLiteral("UPI"));
    screen->chooseStatus(InvoiceStatus::readyForPickup);
    EXPECT_EQ(screen->activeFilterChips(),
              (QStringList{QStringLiteral("UPI"), QStringLiteral("READYFORPICKUP"), QStringLiteral("Ascending")}));
    // Choosing the same value again takes it back: the mode returns to "All" and the status to
    // none.
    screen->choosePaymentMode(QStringLiteral("UPI"));
    screen->chooseStatus(InvoiceStatus::readyForPickup);
    EXPECT_EQ(screen->paymentMode(), QStringLiteral("All"));
    EXPECT_FALSE(screen->status().has_value());

    // The reset comes before the typing pause is over, so it has to clear the field as well as the
    // filters already in force.
    namedChild<QLineEdit>(screen, QStringLiteral("search"))->setText(QStringLiteral("Customer"));
    screen->resetFilters();
    settle(screen);
    EXPECT_EQ(screen->activeFilterCount(), 0);
    EXPECT_TRUE(namedChild<QLineEdit>(screen, QStringLiteral("search"))->text().isEmpty());
    EXPECT_FALSE(namedChild<QFrame>(screen, QStringLiteral("activeFilters"))->isVisible());
    // All three bills are back, so neither the search text nor an earlier filter is still at work.
    EXPECT_EQ(screen->invoices().size(), 3u);
}

TEST_F(InvoicesScreenTest, TotalRevenueLeavesOutDraftsAndCancelledBillsUnlessThatStatusIsChosen) {
    store(bill(QStringLiteral("DONE"), InvoiceStatus::completed, 100));
    store(bill(QStringLiteral("DRAFT"), InvoiceStatus::draft, 50));
    store(bill(QStringLiteral("VOID"), InvoiceStatus::cancelled, 30.5));
    struct Case {
        std::optional<InvoiceStatus> status;
        double total;
        const char* shown;
    };
    InvoicesScreen* screen = openList();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->invoices().size(), 3u); // every bill is listed
    // The case without a status comes first, since it needs the untouched filter. Each later
    // status replaces the one before; none is chosen twice, which would switch it off.
    for (const Case& c : {Case{std::nullopt, 100, "₹100.00"}, Case{InvoiceStatus::draft, 50, "₹50.00"},
                          Case{InvoiceStatus::cancelled, 30.5, "₹30.50"}}) {
        if (c.status) screen->chooseStatus(*c.status);
        settle(screen);
        EXPECT_DOUBLE_EQ(screen->totalRevenue(), c.total);
        // The label has to follow the figure, with the rupee sign and two decimals.
        EXPECT_EQ(namedChild<QLabel>(screen, QStringLiteral("totalRevenue"))->text(), QString::fromUtf8(c.shown));
    }
}

TEST_F(InvoicesScreenTest, AFailedReloadKeepsTheListAndSaysWhyWhileOnlyASuccessfulOneSaysNone) {
    store(bill(QStringLiteral("A"), InvoiceStatus::completed, 100));
    InvoicesScreen* screen = openList();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->invoices().size(), 1u);
    // Renaming the table makes the next query fail while the connection itself stays open.
    db().connection().executeScript(QStringLiteral("ALTER TABLE \"invoices\" RENAME TO \"gone\";"));
    screen->loadInitial();
    settle(screen);
    // The old row stays: a failed load must not look like an empty shop.
    EXPECT_EQ(screen->invoices().size(), 1u);
    EXPECT_FALSE(snack().isEmpty());
    EXPECT_EQ(SnackBar::current(window.get())->kind(), SnackBar::Kind::error);
    EXPECT_TRUE(screen->bodyText().isEmpty()); // the card still shows

    // Puts the table back, so the loads that follow succeed.
    db().connection().executeScript(QStringLiteral("ALTER TABLE \"gone\" RENAME TO \"invoices\";"));
    screen->setSort(QStringLiteral("customerName"), false);
    // No stored bill matches this mode. Only now, after a load that worked and found nothing, may
    // the empty text appear.
    screen->choosePaymentMode(QStringLiteral("Card"));
    settle(screen);
    EXPECT_EQ(screen->bodyText(), InvoicesScreen::kEmpty);
}

// Signs in three times with different rights and opens the list anew for each, as the controls are
// checked on a screen built under those rights.
TEST_F(InvoicesScreenTest, RightsShapeTheList) {
    signIn(QStringLiteral("cashier"), {QStringLiteral("sales_view")});
    InvoicesScreen* plain = openList();
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->isDenied());
    // isVisibleTo asks whether the widget would show if the screen did, so the answer does not
    // depend on the window. The parent is asked because the whole search row is hidden, not just
    // the field.
    EXPECT_FALSE(namedChild<QLineEdit>(plain, QStringLiteral("search"))->parentWidget()->isVisibleTo(plain));
    EXPECT_FALSE(namedChild<QPushButton>(plain, QStringLiteral("excel"))->isVisibleTo(plain));
    // Without the right to drafts the status is not even offered, which leaves 12 chips.
    EXPECT_FALSE(plain->offeredStatusChips().contains(QStringLiteral("DRAFT")));
    EXPECT_EQ(plain->offeredStatusChips().size(), 12);

    signIn(QStringLiteral("cashier"), {QStringLiteral("sales_view"), QStringLiteral("sales_view_draft"),
                                       QStringLiteral("sales_search_filter"), QStringLiteral("sales_export")});
    InvoicesScreen* full = openList();
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(namedChild<QLineEdit>(full, QStringLiteral("search"))->parentWidget()->isVisibleTo(full));
    EXPECT_TRUE(namedChild<QPushButton>(full, QStringLiteral("excel"))->isVisibleTo(full));
    // With the right, the draft chip is added in front of the others.
    EXPECT_EQ(full->offeredStatusChips().first(), QStringLiteral("DRAFT"));

    signIn(QStringLiteral("cashier"), {});
    InvoicesScreen* denied = openList();
    ASSERT_NE(denied, nullptr);
    EXPECT_TRUE(denied->isDenied());
    EXPECT_EQ(denied->findChild<QLabel*>(QStringLiteral("deniedTitle"))->text(), QStringLiteral("Access Denied"));
    // Denied means that nothing was asked of the database, not merely that the rows are hidden.
    EXPECT_EQ(denied->pageRequests(), 0);
}

TEST_F(InvoicesScreenTest, ANewRefreshCounterReloadsAndTheSameOneDoesNot) {
    store(bill(QStringLiteral("A"), InvoiceStatus::completed, 100));
    InvoicesScreen* screen = openList();
    ASSERT_NE(screen, nullptr);
    const int before = screen->pageRequests();
    // A new screen stands at 0, so this is no change and must not load.
    screen->setRefreshCounter(0);
    EXPECT_EQ(screen->pageRequests(), before);
    // Stored between the two calls, so a second row proves that the later one really read the
    // database again.
    store(bill(QStringLiteral("B"), InvoiceStatus::completed, 100));
    screen->setRefreshCounter(1);
    settle(screen);
    EXPECT_EQ(screen->pageRequests(), before + 1);
    EXPECT_EQ(screen->invoices().size(), 2u);
}

// Unlike the total on the screen, which leaves drafts out, the one on paper adds every loaded row.
TEST_F(InvoicesScreenTest, TheExportsTakeTheLoadedRowsWithTheirCountAndTotal) {
    store(bill(QStringLiteral("A"), InvoiceStatus::completed, 100000));
    store(bill(QStringLiteral("B"), InvoiceStatus::draft, 250.5));
    InvoicesScreen* screen = openList();
    ASSERT_NE(screen, nullptr);
    QSignalSpy exported(screen, &InvoicesScreen::exportFinished);
    screen->exportPdf();
    ASSERT_TRUE(exported.wait(10000));
    ASSERT_EQ(files->shared.size(), 1u);
    EXPECT_TRUE(files->shared[0].fileName.startsWith(QStringLiteral("Sales_History_")));
    const QString text =
        PdfTools::text(PdfTools::write(files->folder + QStringLiteral("/list.pdf"), files->shared[0].bytes));
    // 100000 + 250.50, grouped the Indian way with two digits above the thousands: 1,00,250.50.
    EXPECT_TRUE(text.contains(QStringLiteral("Invoices: 2 | Total Revenue: Rs.1,00,250.50"))) << qPrintable(text);
    // Stands for the period when no date range is set.
    EXPECT_TRUE(text.contains(QStringLiteral("All Time"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("DRAFT")));
}

// A bill sold on credit and not yet paid is completed, but not settled: its badge is not the paid
// one's green.
TEST_F(InvoicesScreenTest, AnUnpaidCreditBillsBadgeIsNotThePaidOnes) {
    Invoice paid = bill(QStringLiteral("P"), InvoiceStatus::completed, 500, QDateTime(QDate(2026, 3, 4), QTime(10, 0)));
    paid.paymentStatus = PaymentStatus::paid;
    store(paid);
    // Same status as the first bill; only the payment differs, with the full 800 still owed.
    Invoice owed = bill(QStringLiteral("O"), InvoiceStatus::completed, 800, QDateTime(QDate(2026, 3, 4), QTime(11, 0)));
    owed.paymentMode = QStringLiteral("Credit");
    owed.paymentStatus = PaymentStatus::unpaid;
    owed.balanceAmount = 800;
    store(owed);
    InvoicesScreen* screen = openList();
    ASSERT_NE(screen, nullptr);
    PagedListView* cards = namedChild<PagedListView>(screen, QStringLiteral("invoiceCards"));
    ASSERT_EQ(cards->model()->rowCount(), 2);
    // Keyed by customer, so the check does not depend on which card comes first.
    QHash<QString, QColor> colours;
    for (int r = 0; r < 2; ++r) {
        const QModelIndex card = cards->model()->index(r, 0);
        colours.insert(card.data(InvoiceListModel::CustomerRole).toString(),
                       card.data(InvoiceListModel::StatusColourRole).value<QColor>());
        // The badge's wording is the same on both, which leaves the colour as the only sign of the
        // open debt.
        EXPECT_EQ(card.data(InvoiceListModel::StatusRole).toString(), QStringLiteral("COMPLETED"));
    }
    EXPECT_EQ(colours.value(QStringLiteral("CUSTOMER P")), tone::success);
    EXPECT_EQ(colours.value(QStringLiteral("CUSTOMER O")), tone::warningDeep);
}

TEST_F(InvoicesScreenTest, ACardShowsItsBillAndOpensItsDetail) {
    // An afternoon time and a four-digit total make the 12-hour clock and the thousands comma
    // visible.
    Invoice i = bill(QStringLiteral("A"), InvoiceStatus::cancelled, 1234.5, QDateTime(QDate(2026, 3, 4), QTime(15, 5)));
    i.paymentMode = QStringLiteral("UPI");
    store(i);
    InvoicesScreen* screen = openList();
    ASSERT_NE(screen, nullptr);
    PagedListView* cards = namedChild<PagedListView>(screen, QStringLiteral("invoiceCards"));
    ASSERT_EQ(cards->model()->rowCount(), 1);
    const QModelIndex card = cards->model()->index(0, 0);
    EXPECT_EQ(card.data().toString(), QStringLiteral("V1-T01-PH/2603/A"));
    EXPECT_EQ(card.data(InvoiceListModel::StatusRole).toString(), QStringLiteral("CANCELLED"));
    EXPECT_EQ(card.data(InvoiceListModel::StatusColourRole).value<QColor>(), tone::danger);
    EXPECT_EQ(card.data(InvoiceListModel::CustomerRole).toString(), QStringLiteral("CUSTOMER A"));
    // Only the end is compared, leaving open what the card puts in front of the date.
    EXPECT_TRUE(card.data(InvoiceListModel::DateRole).toString().endsWith(QStringLiteral("04 MAR 2026, 03:05 PM")));
    EXPECT_TRUE(card.data(InvoiceListModel::ModeRole).toString().endsWith(QStringLiteral("UPI")));
    EXPECT_EQ(card.data(InvoiceListModel::AmountRole).toString(), QStringLiteral("₹1,234.50"));
    // The click needs a card that is laid out on screen, or its rectangle would be empty.
    ASSERT_TRUE(cards->isVisible());
    // Item views take mouse events on their viewport, and visualRect answers in its coordinates.
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cards->visualRect(card).center());
    // The cast gives null if any other screen is on top, so the next check also proves where the
    // click led.
    auto* detail = qobject_cast<InvoiceDetailScreen*>(router->currentScreen());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->invoice().invoiceId, QStringLiteral("A"));
}

} // namespace
} // namespace invoice_screens
