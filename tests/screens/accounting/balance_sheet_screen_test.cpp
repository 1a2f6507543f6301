// The balance sheet screen: its first load, figures and sections, layouts, periodic views, overlapping
// loads and exports.

#include <QPushButton>
#include <QSemaphore>
#include <QToolButton>
#include <atomic>
#include <cmath>

#include "journal_fixture.h"
#include "providers/demo_shop_seeder.h"
#include "screens/accounting/balance_sheet_screen.h"
#include "services/books/journal_bridge_service.h"
#include "support/xlsx_reader.h"
#include "utils/app_exception.h"
#include "widgets/theme_tones.h"

namespace journal_screens {
namespace {

// Without a sub-type the field is left unset, and the sheet then lists the account under "Other".
// The opening balance is measured on the account's normal side, so a negative one means the
// account stands on the opposite side.
Account account(const char* id, const char* code, const char* name, const char* type, const char* side,
                double opening, const char* subType = nullptr) {
    Account a(at(2026, 1, 1));
    a.accountId = QString::fromLatin1(id);
    a.accountCode = QString::fromLatin1(code);
    a.accountName = QString::fromLatin1(name);
    a.accountType = QString::fromLatin1(type);
    a.normalBalance = QString::fromLatin1(side);
    a.openingBalance = opening;
    if (subType) a.accountSubType = QString::fromLatin1(subType);
    return a;
}

// Assets 750 − 300 + 50 = 500 (the overdraft holds a credit balance), liabilities 2,000 and equity
// −1,500 with nothing earned: balanced, with a negative equity.
std::vector<Account> negativeEquityBook() {
    // The sub-types are chosen for the order test: "Current Asset" is a known one, "Bank" is not,
    // and the deposit has none. On the other side 2,000 − 1,500 = 500 matches the assets.
    return {account("C", "1001", "Cash", "Asset", "Debit", 750, "Current Asset"),
            account("O", "1500", "Overdraft", "Asset", "Debit", -300, "Bank"),
            account("S", "1600", "Deposit", "Asset", "Debit", 50),
            account("L", "2001", "Supplier", "Liability", "Credit", 2000, "Current Liability"),
            account("E", "3001", "Capital", "Equity", "Credit", -1500)};
}

// Runs the screen on accounts and ledger totals supplied by the test in place of the shop's books.
// The helpers read figures back from the widgets by object name, so the tests check what is
// printed and not just what was calculated.
class BalanceSheetTest : public JournalTest {
protected:
    // The accounts and totals are captured by copy, because the screen calls the source again on
    // later loads, after this method has returned. The same totals are given for any dates, so
    // periodic views differ in their periods but not in their ledger figures.
    BalanceSheetScreen* show(std::vector<Account> accounts, LedgerTotals totals = {}) {
        BalanceSheetScreen::Source source;
        source.accounts = [accounts] { return accounts; };
        source.totals = [this, totals](const QDateTime&, const QDateTime&) {
            ++calls;
            return totals;
        };
        auto* screen = new BalanceSheetScreen(ctx(), nullptr, source);
        router->pushScreen(screen);
        EXPECT_TRUE(waitIdle(screen));
        return screen;
    }
    // Waiting for idle alone could succeed on the state left by an earlier load, so a test that
    // starts another one passes the number of loads that must have ended by then. The count is a
    // minimum, and both the sheet and the periodic view must be at rest.
    static bool waitIdle(BalanceSheetScreen* screen, int loads = 1) {
        return processEventsUntil(
            [&] { return screen->loadsEnded() >= loads && !screen->isLoading() && !screen->subLoading(); });
    }
    static bool exportsEnabled(const QWidget* screen) {
        return screen->findChild<QToolButton*>(QStringLiteral("exportPdf"))->isEnabled() &&
               screen->findChild<QToolButton*>(QStringLiteral("exportExcel"))->isEnabled();
    }
    // Looks for the label inside a named holder, since names such as "lineValue" and "statLabel"
    // occur in several places on the sheet. A missing holder or label gives "?", so the test fails
    // on a readable mismatch and not on a null pointer.
    static QString in(const QWidget* screen, const char* holder, const char* name) {
        settle();
        const QWidget* h = screen->findChild<QWidget*>(QString::fromLatin1(holder));
        const QLabel* l = h ? h->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
        return l ? l->text() : QStringLiteral("?");
    }
    // Lists the sub-types in the order of the widgets, which is what the order checks rely on. A
    // missing section gives an empty list.
    static QStringList groups(const QWidget* screen, const char* section) {
        settle();
        QStringList out;
        const QWidget* s = screen->findChild<QWidget*>(QString::fromLatin1(section));
        if (s)
            for (const QWidget* g : s->findChildren<QWidget*>(QStringLiteral("subTypeGroup")))
                out << g->property("subType").toString();
        return out;
    }
    static QString rowAmount(const QWidget* screen, const char* code) {
        settle();
        for (const QWidget* w : screen->findChildren<QWidget*>(QStringLiteral("accountRow")))
            if (w->property("code").toString() == QLatin1String(code))
                return w->findChild<QLabel*>(QStringLiteral("accountAmount"))->text();
        return QStringLiteral("?");
    }
    // The search is limited to one section, so a group of the same name in another section cannot
    // be picked up by mistake.
    static QString groupTotal(const QWidget* screen, const char* section, const char* subType) {
        settle();
        const QWidget* s = screen->findChild<QWidget*>(QString::fromLatin1(section));
        if (s)
            for (const QWidget* g : s->findChildren<QWidget*>(QStringLiteral("subTypeGroup")))
                if (g->property("subType").toString() == QLatin1String(subType))
                    return g->findChild<QLabel*>(QStringLiteral("groupTotal"))->text();
        return QStringLiteral("?");
    }
    // A figure as printed ("−₹1,04,000.00") read back as a number.
    static double figure(QString shown) {
        // The sign is read first and put back at the end; the currency sign and the Indian
        // grouping commas are stripped in between. "−₹1,04,000.00" is cut to 104000.00 and
        // returned as −104000.
        const bool negative = shown.startsWith(QChar(0x2212));
        shown.remove(QChar(0x2212)).remove(u'₹').remove(u',');
        bool ok = false;
        const double value = shown.toDouble(&ok);
        EXPECT_TRUE(ok) << shown.toStdString();
        return negative ? -value : value;
    }
    // Atomic because the totals are read away from the test's own thread, as the tests that block
    // a read inside them rely on.
    std::atomic<int> calls{0};
};

// The first load shows a spinner on the blue bar with nothing to export; once in, the sheet shows.
TEST_F(BalanceSheetTest, TheFirstLoadShowsASpinnerAndNothingExports) {
    // Starts with no permits, so the read of the totals blocks until the test releases it and the
    // loading state can be examined at leisure.
    QSemaphore held;
    // Frees a blocked read even when a failed assertion leaves the test early; otherwise the load
    // would wait for ever. It is declared after the semaphore and so is destroyed before it.
    struct Release {
        QSemaphore& s;
        ~Release() { s.release(4); }
    } release{held};
    BalanceSheetScreen::Source source;
    source.accounts = [] { return negativeEquityBook(); };
    source.totals = [&](const QDateTime&, const QDateTime&) {
        held.acquire();
        return LedgerTotals{};
    };
    auto* screen = new BalanceSheetScreen(ctx(), nullptr, source);
    router->pushScreen(screen);
    settle();
    EXPECT_TRUE(screen->isLoading());
    EXPECT_EQ(paneText(screen, LoadingPane::State::busy), QStringLiteral("Loading balance sheet…"));
    EXPECT_FALSE(exportsEnabled(screen));
    // With no figures read yet the bar counts as balanced, so opening the screen does not flash
    // the red of an unbalanced sheet.
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("appBar"))->property("balanced").toBool());
    EXPECT_EQ(text(screen, QStringLiteral("periodLabel")), QStringLiteral("As of 14 Dec 2026"));
    // One permit is enough for the load to finish, so a load of the sheet reads the totals no more
    // than once.
    held.release();
    ASSERT_TRUE(waitIdle(screen));
    EXPECT_TRUE(exportsEnabled(screen));
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("snapshotBody")));
}

// A negative equity keeps its minus where the amount is written in full and drops it in the short
// forms; a credit-balance asset is listed with its minus and taken off the total; an unknown sub-type
// comes after "Other"; a result of exactly 0 counts as a profit.
TEST_F(BalanceSheetTest, TheSheetShowsSignsSizesAndSubTypeOrder) {
    BalanceSheetScreen* screen = show(negativeEquityBook());
    ASSERT_TRUE(screen);
    // The same −1,500 is checked in the places that write it out in full: the card, the total
    // line, the equation and the capital line.
    EXPECT_EQ(in(screen, "equityCard", "equityTotal"), QStringLiteral("−₹1,500.00"));
    EXPECT_EQ(in(screen, "totalEquityLine", "lineValue"), QStringLiteral("−₹1,500.00"));
    EXPECT_EQ(in(screen, "equationCard", "eqEquity"), QStringLiteral("−₹1,500.00"));
    EXPECT_EQ(in(screen, "equationCard", "eqAssets"), QStringLiteral("₹500.00"));
    EXPECT_EQ(in(screen, "equationCard", "eqBadge"), QStringLiteral("✓"));
    EXPECT_EQ(in(screen, "capitalLine", "lineValue"), QStringLiteral("−₹1,500.00"));
    EXPECT_EQ(in(screen, "statCheck", "statLabel"), QStringLiteral("Balanced ✓"));
    // The short form of the same equity: 1,500 becomes "1.5 K" and the minus is dropped.
    EXPECT_EQ(in(screen, "statCheck", "statValue"), QStringLiteral("1.5 K"));
    EXPECT_EQ(in(screen, "statPL", "statLabel"), QStringLiteral("Net Profit"));
    EXPECT_EQ(in(screen, "statPL", "statValue"), QStringLiteral("0.00"));
    EXPECT_EQ(in(screen, "retainedLine", "retainedTitle"), QStringLiteral("Retained Profit (P&L)"));
    EXPECT_EQ(in(screen, "retainedLine", "retainedAmount"), QStringLiteral("₹0.00"));
    EXPECT_EQ(in(screen, "assetsSection", "sectionTotal"), QStringLiteral("₹500.00"));
    EXPECT_EQ(rowAmount(screen, "1500"), QStringLiteral("−₹300.00"));
    // The deposit without a sub-type makes up "Other", and the overdraft's "Bank" follows it
    // because it is not one of the known sub-types.
    EXPECT_EQ(groups(screen, "assetsSection"),
              QStringList({QStringLiteral("Current Asset"), QStringLiteral("Other"), QStringLiteral("Bank")}));
    EXPECT_EQ(text(screen, QStringLiteral("balanceText")), QStringLiteral("Balance Sheet is BALANCED  (A = L + E)"));
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("appBar"))->property("balanced").toBool());
}

// Earnings without their other side: the loss is named, the difference shown, the bar turns red.
TEST_F(BalanceSheetTest, AnUnbalancedSheetNamesTheDifferenceAndTheLoss) {
    // The book balances at 500 on each side until the rent is added. Its 1,234.50 debit has no
    // matching credit, so liabilities and equity fall to −734.50 while the assets stay at 500, a
    // difference of 1,234.50.
    std::vector<Account> book = negativeEquityBook();
    book.push_back(account("X", "5101", "Rent", "Expense", "Debit", 0));
    BalanceSheetScreen* screen = show(book, LedgerTotals{{"X", {1234.5, 0}}});
    ASSERT_TRUE(screen);
    EXPECT_EQ(text(screen, QStringLiteral("balanceText")), QStringLiteral("UNBALANCED  —  Difference: ₹1,234.50"));
    EXPECT_EQ(in(screen, "statPL", "statLabel"), QStringLiteral("Net Loss"));
    // The label says it is a loss, so the short figure carries no minus, while the retained line
    // below writes the sign out.
    EXPECT_EQ(in(screen, "statPL", "statValue"), QStringLiteral("1.2 K"));
    EXPECT_EQ(in(screen, "statCheck", "statLabel"), QStringLiteral("Difference"));
    EXPECT_EQ(in(screen, "retainedLine", "retainedTitle"), QStringLiteral("Accumulated Loss (P&L)"));
    EXPECT_EQ(in(screen, "retainedLine", "retainedAmount"), QStringLiteral("−₹1,234.50"));
    EXPECT_EQ(in(screen, "equationCard", "eqBadge"), QStringLiteral("!"));
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("appBar"))->property("balanced").toBool());
}

// An overdrawn cash account and a credit-normal asset (depreciation) both count against the assets:
// every row, group line and banner figure is signed and exact, so the banner adds up as printed.
TEST_F(BalanceSheetTest, TheBannerAddsUpWithNegativeRows) {
    // Cash is negative through its balance and depreciation through its credit side, so the two
    // ways of counting against the assets are both covered. 146,596 − 16,096 = 130,500 for the
    // current assets, less 4,000 gives 126,500, which equals 104,000 + 22,500.
    BalanceSheetScreen* screen =
        show({account("C", "1001", "Cash", "Asset", "Debit", -16096, "Current Asset"),
              account("B", "1002", "Bank", "Asset", "Debit", 146596, "Current Asset"),
              account("D", "1600", "Depreciation", "Asset", "Credit", 4000, "Fixed Asset"),
              account("L", "2001", "Supplier", "Liability", "Credit", 104000, "Current Liability"),
              account("E", "3001", "Capital", "Equity", "Credit", 22500)});
    ASSERT_TRUE(screen);
    EXPECT_EQ(rowAmount(screen, "1001"), QStringLiteral("−₹16,096.00"));
    EXPECT_EQ(rowAmount(screen, "1600"), QStringLiteral("−₹4,000.00"));
    EXPECT_EQ(rowAmount(screen, "1002"), QStringLiteral("₹1,46,596.00"));
    EXPECT_EQ(groupTotal(screen, "assetsSection", "Current Asset"), QStringLiteral("₹1,30,500.00"));
    EXPECT_EQ(groupTotal(screen, "assetsSection", "Fixed Asset"), QStringLiteral("−₹4,000.00"));
    EXPECT_EQ(in(screen, "assetsSection", "sectionTotal"), QStringLiteral("₹1,26,500.00"));
    const QString assets = in(screen, "equationCard", "eqAssets");
    const QString liabilities = in(screen, "equationCard", "eqLiabilities");
    const QString equity = in(screen, "equationCard", "eqEquity");
    EXPECT_EQ(assets, QStringLiteral("₹1,26,500.00"));
    EXPECT_EQ(liabilities, QStringLiteral("₹1,04,000.00"));
    EXPECT_EQ(equity, QStringLiteral("₹22,500.00"));
    // Adds up the printed texts and not the sheet's own numbers, so a sign or a rupee lost in
    // formatting is caught here. The tolerance only allows for floating-point error.
    EXPECT_NEAR(figure(assets), figure(liabilities) + figure(equity), 0.001) << "ASSETS = LIABILITIES + EQUITY";
    EXPECT_EQ(in(screen, "equationCard", "eqBadge"), QStringLiteral("✓"));
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("appBar"))->property("balanced").toBool());
    EXPECT_EQ(text(screen, QStringLiteral("balanceText")), QStringLiteral("Balance Sheet is BALANCED  (A = L + E)"));
}

// With no accounts both sides are 0, which counts as balanced. The exports stay off although the
// load succeeded, so they depend on there being something to export and not just on the load
// having ended.
TEST_F(BalanceSheetTest, NoAccountsShowEmptySectionsAndNothingExports) {
    BalanceSheetScreen* screen = show({});
    ASSERT_TRUE(screen);
    EXPECT_EQ(texts(screen, QStringLiteral("sectionEmpty")).size(), 2);
    EXPECT_EQ(text(screen, QStringLiteral("balanceText")), QStringLiteral("Balance Sheet is BALANCED  (A = L + E)"));
    EXPECT_FALSE(exportsEnabled(screen));
}

TEST_F(BalanceSheetTest, NineHundredPixelsIsWhereTheTwoColumnsBegin) {
    BalanceSheetScreen* screen = show(negativeEquityBook());
    ASSERT_TRUE(screen);
    // Tests both sides of the limit: 899 is still one column and 900 is already two. Each width
    // also checks that the other layout is absent, so the two never stand side by side after a
    // resize.
    for (const auto& [width, wide] : {std::pair{899, false}, std::pair{900, true}}) {
        window->resize(width, 800);
        // The new size reaches the screen through events, so the layout is examined only once the
        // screen itself has the width.
        ASSERT_TRUE(processEventsUntil([&] { return screen->width() == width; })) << width;
        settle();
        EXPECT_EQ(bool(screen->findChild<QWidget*>(QStringLiteral("wideSections"))), wide) << width;
        EXPECT_EQ(bool(screen->findChild<QWidget*>(QStringLiteral("narrowSections"))), !wide) << width;
    }
}

// Monthly snapshots are held while the snapshot view is shown; one financial year is "1 Periods".
TEST_F(BalanceSheetTest, PeriodicViewsAreHeldAndCounted) {
    BalanceSheetScreen* screen = show(negativeEquityBook());
    ASSERT_TRUE(screen);
    // The months run from the start of the financial year to the fixture's day, 14 December, which
    // gives nine periods with the last one cut short.
    screen->selectMode(BalanceSheetScreen::ViewMode::monthly);
    ASSERT_TRUE(processEventsUntil([&] { return screen->subLoadsEnded() == 1 && !screen->subLoading(); }));
    ASSERT_EQ(screen->snapshots().size(), 9u); // Apr to Dec 2026
    settle();
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("snapshotRow")).size(), 9);
    EXPECT_EQ(text(screen, QStringLiteral("periodLabel")), QStringLiteral("01 Apr 2026 — 14 Dec 2026"));
    EXPECT_EQ(text(screen, QStringLiteral("bannerCount")), QStringLiteral("9 Periods"));
    // A result of 0 is shown as a profit here too, with a plus and the letter P.
    EXPECT_EQ(text(screen, QStringLiteral("bannerPL")), QStringLiteral("+₹0.00 P"));

    screen->selectMode(BalanceSheetScreen::ViewMode::snapshot);
    screen->selectMode(BalanceSheetScreen::ViewMode::monthly);
    settle();
    EXPECT_FALSE(screen->subLoading());
    EXPECT_EQ(paneState(screen), LoadingPane::State::content);
    // Counts the loads started and not those ended, because a needless second load might not have
    // finished yet and would go unnoticed.
    EXPECT_EQ(screen->subLoadsStarted(), 1);
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("snapshotRow")).size(), 9);

    screen->selectMode(BalanceSheetScreen::ViewMode::fyear);
    // The count of periodic loads runs on across the views: monthly was the first, this is the
    // second and quarterly will be the third.
    ASSERT_TRUE(processEventsUntil([&] { return screen->subLoadsEnded() == 2 && !screen->subLoading(); }));
    EXPECT_EQ(text(screen, QStringLiteral("bannerCount")), QStringLiteral("1 Periods"));
    EXPECT_EQ(texts(screen, QStringLiteral("snapshotLabel")), QStringList{QStringLiteral("FY 26–27")});

    screen->selectMode(BalanceSheetScreen::ViewMode::quarterly);
    ASSERT_TRUE(processEventsUntil([&] { return screen->subLoadsEnded() == 3 && !screen->subLoading(); }));
    settle();
    const auto rows = screen->findChildren<QWidget*>(QStringLiteral("snapshotRow"));
    // By 14 December three quarters have begun, April to June, July to September and October to
    // December, so the row at index 1 is Q2.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1]->property("accent").toString(), tone::success.name()) << "Q2 green";
}

// The last chosen date wins over a load still running; a failed load says why and offers "Retry".
TEST_F(BalanceSheetTest, TheLastChosenDateWinsAndAFailedLoadOffersRetry) {
    // The semaphore holds back one chosen read, while the two flags are switched by the test and
    // read during loads, which is why they are atomic.
    QSemaphore held;
    std::atomic<bool> holding{true};
    std::atomic<bool> failing{false};
    struct Release {
        QSemaphore& s;
        std::atomic<bool>& h;
        // Clears the flag before releasing, so a blocked read wakes up and later reads for the
        // same day do not block again.
        ~Release() {
            h = false;
            s.release(8);
        }
    } release{held, holding};
    BalanceSheetScreen::Source source;
    source.accounts = [] { return std::vector<Account>{account("C", "1001", "Cash", "Asset", "Debit", 0)}; };
    source.totals = [&](const QDateTime&, const QDateTime& to) {
        if (failing) throw AppException(QStringLiteral("The shop's file could not be read."));
        // Only a read up to 31 March is held, so the later request for November can overtake it.
        if (holding && to.date() == QDate(2026, 3, 31)) held.acquire();
        // The cash debit tells which day was read.
        return LedgerTotals{{"C", {double(to.date().month()), 0}}};
    };
    auto* screen = new BalanceSheetScreen(ctx(), nullptr, source);
    router->pushScreen(screen);
    ASSERT_TRUE(waitIdle(screen));
    screen->setAsOf(at(2026, 3, 31, 0)); // held back
    screen->setAsOf(at(2026, 11, 30, 0));
    // The first load and the one for November have ended, while the one for March is still
    // blocked.
    ASSERT_TRUE(processEventsUntil([&] { return screen->loadsEnded() == 2; }));
    holding = false;
    held.release();
    // The March load ends last and is counted, but its result must be thrown away.
    ASSERT_TRUE(processEventsUntil([&] { return screen->loadsEnded() == 3; }));
    EXPECT_FALSE(screen->isLoading());
    // The debit is the month of the day read, so 11 means November is still shown; 3 would mean
    // that the late March result had replaced it.
    EXPECT_DOUBLE_EQ(screen->sheet().totalAssets(), 11);
    EXPECT_EQ(text(screen, QStringLiteral("periodLabel")), QStringLiteral("As of 30 Nov 2026"));

    failing = true;
    screen->load();
    // This is the fourth load, after the first, November and March. A load that fails is counted
    // as ended too, so the wait does not hang on an error.
    ASSERT_TRUE(waitIdle(screen, 4));
    EXPECT_EQ(paneText(screen, LoadingPane::State::failed), QStringLiteral("The shop's file could not be read."));
    EXPECT_FALSE(exportsEnabled(screen));
    failing = false;
    clickRetry(screen);
    ASSERT_TRUE(waitIdle(screen, 5));
    EXPECT_TRUE(screen->loadError().isEmpty());
    // Retry reads the date that was showing, as the 11 of November proves, and not the day the
    // screen opened with.
    EXPECT_DOUBLE_EQ(screen->sheet().totalAssets(), 11);
}

// "Retry" after the whole sheet failed under a periodic view brings that view back, not its empty state.
TEST_F(BalanceSheetTest, RetryAfterAFailedLoadBringsBackThePeriodicViewShown) {
    std::atomic<bool> failing{false};
    BalanceSheetScreen::Source source;
    source.accounts = [] { return std::vector<Account>{account("C", "1001", "Cash", "Asset", "Debit", 0)}; };
    source.totals = [&](const QDateTime&, const QDateTime&) {
        if (failing) throw AppException(QStringLiteral("The shop's file could not be read."));
        return LedgerTotals{{"C", {100, 0}}};
    };
    auto* screen = new BalanceSheetScreen(ctx(), nullptr, source);
    router->pushScreen(screen);
    ASSERT_TRUE(waitIdle(screen));
    // A periodic view has to be showing before the failure, since its return after the retry is
    // what is tested.
    screen->selectMode(BalanceSheetScreen::ViewMode::quarterly);
    ASSERT_TRUE(processEventsUntil([&] { return screen->subLoadsEnded() == 1 && !screen->subLoading(); }));
    failing = true;
    screen->refresh();
    ASSERT_TRUE(waitIdle(screen, 2));
    // The message of the failed sheet takes the place of the periodic view, although that view had
    // loaded before.
    EXPECT_EQ(paneText(screen, LoadingPane::State::failed), QStringLiteral("The shop's file could not be read."));
    failing = false;
    clickRetry(screen);
    // Retry reads the sheet first and then the periods, so the wait is for the second periodic
    // load and not just for the sheet.
    ASSERT_TRUE(processEventsUntil([&] { return screen->subLoadsEnded() == 2 && !screen->subLoading(); }));
    settle();
    EXPECT_TRUE(screen->loadError().isEmpty());
    EXPECT_EQ(screen->viewMode(), BalanceSheetScreen::ViewMode::quarterly);
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("emptyState")));
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("snapshotRow")).size(), 3);
}

// The refresh (the button or F5) reads the sheet again and, in a periodic view, its snapshots.
TEST_F(BalanceSheetTest, RefreshReadsTheSheetAndTheViewShownAgain) {
    // The source reads this value afresh on each load, so a changed total proves the books were
    // read again and not merely redrawn.
    std::atomic<int> cash{100};
    BalanceSheetScreen::Source source;
    source.accounts = [] { return std::vector<Account>{account("C", "1001", "Cash", "Asset", "Debit", 0)}; };
    source.totals = [&](const QDateTime&, const QDateTime&) { return LedgerTotals{{"C", {double(cash), 0}}}; };
    auto* screen = new BalanceSheetScreen(ctx(), nullptr, source);
    router->pushScreen(screen);
    ASSERT_TRUE(waitIdle(screen));
    EXPECT_EQ(in(screen, "assetsSection", "sectionTotal"), QStringLiteral("₹100.00"));
    cash = 250;
    screen->findChild<QToolButton*>(QStringLiteral("refreshButton"))->click();
    ASSERT_TRUE(waitIdle(screen, 2));
    EXPECT_EQ(in(screen, "assetsSection", "sectionTotal"), QStringLiteral("₹250.00"));

    screen->selectMode(BalanceSheetScreen::ViewMode::fyear);
    ASSERT_TRUE(processEventsUntil([&] { return screen->subLoadsEnded() == 1 && !screen->subLoading(); }));
    // The snapshot holds the 250 read for this view. Together with the sheet it has to change on
    // the next refresh.
    EXPECT_DOUBLE_EQ(screen->snapshots().at(0).sheet.totalAssets(), 250);
    cash = 400;
    // A Qt shortcut fires only in the active window, so the test waits for activation before it
    // presses F5.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(screen, Qt::Key_F5);
    ASSERT_TRUE(processEventsUntil([&] { return screen->subLoadsEnded() == 2 && !screen->subLoading(); }));
    // Three sheet loads: the first, the button's and the one from F5. Opening the yearly view was
    // counted as a periodic load and not here.
    EXPECT_EQ(screen->loadsEnded(), 3);
    EXPECT_EQ(screen->viewMode(), BalanceSheetScreen::ViewMode::fyear);
    // The sheet and its snapshot must both reach 400. If one stayed at 250, the two views would
    // show different books after one refresh.
    EXPECT_DOUBLE_EQ(screen->sheet().totalAssets(), 400);
    ASSERT_EQ(screen->snapshots().size(), 1u);
    EXPECT_DOUBLE_EQ(screen->snapshots().at(0).sheet.totalAssets(), 400);
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("snapshotRow")).size(), 1);
}

// The workbook is the as-of sheet, its title whole as the sheet's name, whatever view is shown.
TEST_F(BalanceSheetTest, TheExportsHoldTheAsOfSheetWhateverTheView) {
    BalanceSheetScreen* screen = show(negativeEquityBook());
    ASSERT_TRUE(screen);
    const StatementExport asOf = screen->exportTables();
    EXPECT_EQ(asOf.workbookTitle, QStringLiteral("Balance Sheet As of 14 Dec 2026"));
    // Excel allows 31 characters in a sheet name, and this title uses all of them. A longer
    // wording would no longer fit whole.
    EXPECT_EQ(asOf.workbookTitle.size(), 31);
    screen->selectMode(BalanceSheetScreen::ViewMode::quarterly);
    ASSERT_TRUE(processEventsUntil([&] { return screen->subLoadsEnded() == 1 && !screen->subLoading(); }));
    const StatementExport shown = screen->exportTables();
    // The same title and rows as before the switch: the quarterly view changes what is on the
    // screen but not what is exported.
    EXPECT_EQ(shown.workbookTitle, asOf.workbookTitle);
    EXPECT_EQ(shown.pdfRows, asOf.pdfRows);

    // One flag serves both exports, so it is cleared before the second; otherwise the wait for the
    // PDF would end at once.
    bool ended = false;
    QObject::connect(screen, &BalanceSheetScreen::exportFinished, [&ended] { ended = true; });
    screen->exportExcel();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }, 20000));
    // The workbook ends up among the opened files and the PDF among the shared ones, so each
    // export is checked in its own list.
    ASSERT_EQ(files.opened.size(), 1u);
    const XlsxReader::Book book = XlsxReader::read(files.opened[0]);
    EXPECT_EQ(book.sheets, QStringList{QStringLiteral("Balance Sheet As of 14 Dec 2026")});
    ended = false;
    screen->exportPdf();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }, 20000));
    EXPECT_EQ(files.shared.size(), 1u);
}

// The demo shop's books balance, read from "/balance-sheet" over the keyed database.
TEST_F(BalanceSheetTest, TheDemoShopIsBalanced) {
    signIn();
    // The result is true only if the seeder found the shop empty and filled it. The postings are
    // waited for on the same worker, because a sheet read before they are in would show only part
    // of the books.
    ASSERT_TRUE(onWorker([&] {
        const bool seeded = DemoShopSeeder(ctx()).seedIfEmpty();
        ctx().books().journalBridge().waitForPostings();
        return seeded;
    }));
    // Opened by its route and not through show(), so the screen reads the shop's real accounts in
    // place of figures supplied by a test.
    router->push(QStringLiteral("/balance-sheet"));
    auto* screen = qobject_cast<BalanceSheetScreen*>(router->currentScreen());
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitIdle(screen));
    // An empty sheet balances as well, 0 against 0. This line and the next make sure there are
    // assets and a total other than zero before the text about the balance means anything.
    EXPECT_FALSE(screen->sheet().sectionAccounts(QStringLiteral("Asset")).empty());
    EXPECT_GT(std::abs(screen->sheet().totalLE()), 0.01);
    EXPECT_EQ(text(screen, QStringLiteral("balanceText")), QStringLiteral("Balance Sheet is BALANCED  (A = L + E)"));
}

} // namespace
} // namespace journal_screens
