// The trial balance screen: its strip and verdict, rows, layouts, sub-period views and loads.

#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QToolButton>
#include <atomic>

#include "journal_fixture.h"
#include "providers/demo_shop_seeder.h"
#include "screens/accounting/trial_balance_screen.h"
#include "services/books/journal_bridge_service.h"
#include "utils/app_exception.h"
#include "widgets/elided_label.h"
#include "widgets/theme_tones.h"
#include "widgets/theme_roles.h"

namespace journal_screens {
namespace {

// Puts the trial balance screen over a source of plain functions, so a test chooses the accounts
// and totals and no database is needed; the last test alone reads the real books. A load asks the
// source for the accounts, the totals before the period and those of the period, and the
// sub-period views ask once more for each month or quarter. The source is called off the
// interface's thread, so tests wait for the count of ended loads before they read rows, cards or
// the verdict. An account's opening balance is signed towards its normal side.
Account account(const char* id, const char* code, const char* name, const char* type, const char* side,
                double opening = 0) {
    Account a(at(2026, 1, 1));
    a.accountId = QString::fromLatin1(id);
    a.accountCode = QString::fromLatin1(code);
    a.accountName = QString::fromLatin1(name);
    a.accountType = QString::fromLatin1(type);
    a.normalBalance = QString::fromLatin1(side);
    a.openingBalance = opening;
    return a;
}

class TrialBalanceTest : public JournalTest {
protected:
    // The screen over fixed accounts and totals (the same totals for every range), pushed and loaded.
    TrialBalanceScreen* show(std::vector<Account> accounts, LedgerTotals totals = {}) {
        TrialBalanceScreen::Source source;
        // The accounts are captured by value because the function is called long after show() has
        // returned, at each later load as well.
        source.accounts = [accounts] { return accounts; };
        source.totals = [this, totals](const QDateTime& from, const QDateTime&) {
            // Counts both kinds of range, so one full load adds 2: one call for the time before
            // the period and one for the period itself.
            ++calls;
            // Nothing before the period; the period's totals for every range of it.
            return from.date().year() == 2000 ? LedgerTotals{} : totals;
        };
        auto* screen = new TrialBalanceScreen(ctx(), nullptr, source);
        router->pushScreen(screen);
        // waitIdle's result is reported with EXPECT because this function returns a value, where
        // ASSERT would not compile.
        EXPECT_TRUE(waitIdle(screen));
        return screen;
    }
    static bool waitIdle(TrialBalanceScreen* screen, int loads = 1) {
        // The count is cumulative over the screen's life: a test that has changed the period once
        // passes 2. Without it, the idle state from before the change could be taken for the end
        // of the new load. Both the main load and the sub-period load have to be at rest.
        return processEventsUntil(
            [&] { return screen->loadsEnded() >= loads && !screen->isLoading() && !screen->subLoading(); });
    }
    static QString cardValue(const QWidget* screen, const char* card) {
        settle();
        const QWidget* c = screen->findChild<QWidget*>(QString::fromLatin1(card));
        const auto* v = c ? c->findChild<ElidedLabel*>(QStringLiteral("cardValue")) : nullptr;
        // fullText gives the whole amount even where the label is too narrow and draws it cut
        // short. A missing card reads "?", which no expected value equals, so the comparison fails
        // without a crash.
        return v ? v->fullText() : QStringLiteral("?");
    }
    static bool exportsEnabled(const QWidget* screen) {
        return screen->findChild<QToolButton*>(QStringLiteral("exportPdf"))->isEnabled() &&
               screen->findChild<QToolButton*>(QStringLiteral("exportExcel"))->isEnabled();
    }
    static QWidget* rowOf(const QWidget* screen, const char* objectName, const char* code) {
        // Rows are rebuilt after a change, so waiting tasks are run first; a row found before that
        // could be one about to be replaced.
        settle();
        for (QWidget* w : screen->findChildren<QWidget*>(QString::fromLatin1(objectName)))
            if (w->property("code").toString() == QLatin1String(code)) return w;
        return nullptr;
    }
    static QString cell(const QWidget* row, const char* name) {
        // Accepts a null row, so the result of rowOf can be passed straight in. "?" is used for
        // what is missing because "—" is a real cell text that stands for zero.
        const QLabel* l = row ? row->findChild<QLabel*>(QString::fromLatin1(name)) : nullptr;
        return l ? l->text() : QStringLiteral("?");
    }
    // Atomic because the source adds to it on the loading thread while the test reads it on its
    // own.
    std::atomic<int> calls{0};
};

TEST_F(TrialBalanceTest, WithNoAccountsTheStripReadsZeroAndBalancedAndNothingExports) {
    TrialBalanceScreen* screen = show({});
    ASSERT_TRUE(screen);
    EXPECT_EQ(cardValue(screen, "cardAccounts"), QStringLiteral("0"));
    EXPECT_EQ(cardValue(screen, "cardDebit"), QStringLiteral("₹0.00"));
    EXPECT_EQ(cardValue(screen, "cardCredit"), QStringLiteral("₹0.00"));
    // Zero debit equals zero credit, so an empty book counts as balanced. The tests with accounts
    // are what show that the verdict can go the other way.
    EXPECT_EQ(text(screen, QStringLiteral("balanceText")), QStringLiteral("Trial Balance is BALANCED"));
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("emptyState")));
    EXPECT_EQ(text(screen, QStringLiteral("emptyTitle")), QStringLiteral("No Account Balances"));
    EXPECT_FALSE(exportsEnabled(screen));
    // With no period chosen, the screen runs from 1 April, the start of the financial year, to the
    // day the fixture calls today.
    EXPECT_EQ(text(screen, QStringLiteral("periodLabel")), QStringLiteral("01 Apr 2026 — 14 Dec 2026"));
}

// A zero row shows only under "All Accounts", with dashes; an opening is shown by its size, in full in
// the table and short on the cards; 900 pixels is where the table begins.
TEST_F(TrialBalanceTest, RowsShowTheirSizesAndTheWidthChoosesTableOrCards) {
    // The supplier is a credit account opened at -2500, which means 2,500 on the debit side. That
    // is why its opening shows without a sign and its closing stands under debit.
    TrialBalanceScreen* screen =
        show({account("C", "1001", "Cash", "Asset", "Debit", 4000), account("Z", "1500", "Spare", "Asset", "Debit"),
              account("L", "2100", "Supplier", "Liability", "Credit", -2500)});
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->isWide());
    EXPECT_FALSE(rowOf(screen, "accountRow", "1500"));
    QWidget* supplier = rowOf(screen, "accountRow", "2100");
    ASSERT_TRUE(supplier);
    EXPECT_EQ(cell(supplier, "openingCell"), QStringLiteral("2,500.00"));
    EXPECT_EQ(cell(supplier, "closingDrCell"), QStringLiteral("2,500.00"));
    EXPECT_EQ(cell(supplier, "closingCrCell"), QStringLiteral("—"));
    EXPECT_EQ(cell(supplier, "typeBadge"), QStringLiteral("Liability"));
    // A badge is never narrower than its word, so none is cut.
    for (const QLabel* badge : screen->findChildren<QLabel*>(QStringLiteral("typeBadge"))) {
        SCOPED_TRACE(badge->text().toStdString());
        EXPECT_GE(badge->width(), badge->sizeHint().width());
    }
    // Both balances fall on the debit side, 4,000 for the cash and 2,500 for the supplier, against
    // no credit at all: 6,500 apart.
    EXPECT_EQ(text(screen, QStringLiteral("balanceText")),
              QStringLiteral("Trial Balance is UNBALANCED  —  Difference: ₹6,500.00"));
    EXPECT_TRUE(exportsEnabled(screen));

    auto* chip = screen->findChild<QPushButton*>(QStringLiteral("showAllChip"));
    ASSERT_TRUE(chip);
    // The chip names the view now in force and not the one a click would bring, so the text
    // changes after the click.
    EXPECT_EQ(chip->text(), QStringLiteral("Active Only"));
    chip->click();
    settle();
    // Looked up again and not read through the old pointer, since the redraw may have replaced the
    // chip.
    EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("showAllChip"))->text(), QStringLiteral("All Accounts"));
    QWidget* spare = rowOf(screen, "accountRow", "1500");
    ASSERT_TRUE(spare);
    for (const char* name : {"openingCell", "drCell", "crCell", "closingDrCell", "closingCrCell"})
        EXPECT_EQ(cell(spare, name), QStringLiteral("—")) << name;

    // One pixel below the limit. The wait is on isWide because the new layout follows the resize
    // through the event loop.
    window->resize(899, 800);
    ASSERT_TRUE(processEventsUntil([&] { return !screen->isWide(); }));
    settle();
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("narrowAccounts")));
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("wideAccounts")));
    // The card gives 2,500 in short form as 2.5 K and, like the table, drops the sign.
    EXPECT_EQ(cell(rowOf(screen, "accountCard", "2100"), "codeLine"), QStringLiteral("2100  ·  Op: ₹2.5 K"));
    // A zero opening is written out on a card, unlike the dash in the table. The account is
    // present at all because "All Accounts" is still in force.
    EXPECT_EQ(cell(rowOf(screen, "accountCard", "1500"), "codeLine"), QStringLiteral("1500  ·  Op: ₹0.00"));
    // Exactly 900 is already wide, and the same limit holds in both directions: the table returns
    // at the width where it would have been lost.
    window->resize(900, 800);
    ASSERT_TRUE(processEventsUntil([&] { return screen->isWide(); }));
    settle();
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("wideAccounts")));
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("narrowAccounts")));
}

// A search narrows the rows and their totals, never the verdict on the whole book.
TEST_F(TrialBalanceTest, ASearchNarrowsTheTotalsButKeepsTheVerdictOfTheWholeBook) {
    TrialBalanceScreen* screen =
        show({account("C", "1001", "Cash in Hand", "Asset", "Debit"), account("K", "3001", "Capital", "Equity", "Credit")},
             {{"C", {1000, 0}}, {"K", {0, 1000}}});
    ASSERT_TRUE(screen);
    auto* field = screen->findChild<QLineEdit*>(QStringLiteral("searchField"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Search account name or code…"));
    QTest::keyClicks(field, QStringLiteral("cash"));
    settle();
    EXPECT_EQ(cardValue(screen, "cardAccounts"), QStringLiteral("1"));
    EXPECT_EQ(cardValue(screen, "cardDebit"), QStringLiteral("₹1,000.00"));
    EXPECT_EQ(cardValue(screen, "cardCredit"), QStringLiteral("₹0.00"));
    // The one row left has 1,000 debit and no credit. Judged by the rows shown, the book would be
    // out by 1,000, so the verdict must come from all the accounts.
    EXPECT_EQ(text(screen, QStringLiteral("balanceText")), QStringLiteral("Trial Balance is BALANCED"));
    // The export follows the search: it holds the row on screen and not the two accounts of the
    // book.
    const StatementExport searched = screen->exportTables();
    EXPECT_EQ(searched.pdfRows.size(), 1u);
    // The footers' totals are of the one row shown, and say so.
    for (const QString& footer : {searched.pdfFooter, searched.summaryLine})
        EXPECT_TRUE(footer.contains(QStringLiteral("Totals of the rows shown (search: \"cash\")"))) << footer.toStdString();
    field->clear();
    settle();
    EXPECT_EQ(cardValue(screen, "cardAccounts"), QStringLiteral("2"));
    EXPECT_EQ(cardValue(screen, "cardCredit"), QStringLiteral("₹1,000.00"));
    // With the search cleared the note goes too, as the totals are those of the whole book again.
    EXPECT_FALSE(screen->exportTables().pdfFooter.contains(QStringLiteral("rows shown")));
    // The owner's capital stands in the credit column in the credit side's tone: a credit is no loss.
    const QColor credit = rowOf(screen, "accountRow", "3001")
                              ->findChild<QLabel*>(QStringLiteral("crCell"))
                              ->property("colour")
                              .value<QColor>();
    // Compared as rgba values, because two QColor objects can look the same and still differ in
    // how they store the colour.
    EXPECT_EQ(credit.rgba(), theme::amountTone(AmountSide::credit, 1000).rgba());
    EXPECT_NE(credit.rgba(), tone::danger.rgba());
}

// Sub-periods load once per view chosen; a quarter reads by its code, year and months in its colour.
TEST_F(TrialBalanceTest, PeriodicViewsLoadWhenChosenAndNameTheirQuarters) {
    TrialBalanceScreen* screen =
        show({account("C", "1001", "Cash", "Asset", "Debit"), account("S", "4001", "Sales", "Income", "Credit")},
             {{"C", {300, 0}}, {"S", {0, 300}}});
    ASSERT_TRUE(screen);
    // The first load made two calls, and no sub-period was read ahead of a view being chosen.
    EXPECT_EQ(calls, 2);
    // 1 Apr – 14 Dec 2026: nine months, three quarters.
    const struct {
        TrialBalanceScreen::ViewMode mode;
        int newCalls;
    } steps[] = {{TrialBalanceScreen::ViewMode::monthly, 9},
                 {TrialBalanceScreen::ViewMode::quarterly, 3},
                 {TrialBalanceScreen::ViewMode::monthly, 9},
                 {TrialBalanceScreen::ViewMode::monthly, 0},
                 {TrialBalanceScreen::ViewMode::accounts, 0}};
    int expected = 2;
    for (const auto& step : steps) {
        // One call is made for each sub-period. Monthly after quarterly costs nine calls again, so
        // just the last view loaded is kept. Choosing the view already loaded, or going back to
        // the accounts, costs none. The count runs 2, 11, 14, 23, 23, 23.
        screen->selectMode(step.mode);
        ASSERT_TRUE(waitIdle(screen));
        expected += step.newCalls;
        EXPECT_EQ(calls, expected) << int(step.mode);
    }
    // Five choices, three loads: the repeated monthly view and the accounts view started nothing.
    EXPECT_EQ(screen->subLoadsStarted(), 3);

    screen->setPeriod(at(2025, 4, 1, 0), at(2026, 3, 31, 0));
    ASSERT_TRUE(waitIdle(screen, 2));
    screen->selectMode(TrialBalanceScreen::ViewMode::quarterly);
    ASSERT_TRUE(waitIdle(screen, 2));
    settle();
    const auto rows = screen->findChildren<QWidget*>(QStringLiteral("subPeriodRow"));
    ASSERT_EQ(rows.size(), 4);
    const QWidget* q4 = rows[3];
    // Quarters follow the financial year that starts in April, so January to March 2026 is the
    // fourth quarter of 2025 and is labelled with the year in which that financial year began.
    EXPECT_EQ(q4->property("label").toString(), QStringLiteral("2025-Q4"));
    const QLabel* name = q4->findChild<QLabel*>(QStringLiteral("periodName"));
    const QLabel* months = q4->findChild<QLabel*>(QStringLiteral("periodMonths"));
    ASSERT_TRUE(name && months);
    EXPECT_EQ(name->text(), QStringLiteral("Q4  ·  FY 25–26"));
    EXPECT_EQ(months->text(), QStringLiteral("Jan–Mar"));
    EXPECT_EQ(name->property("colour").value<QColor>(), tone::purple);
    EXPECT_EQ(q4->findChild<QLabel*>(QStringLiteral("drCell"))->text(), QStringLiteral("300.00"));
    // The source gives the same 300 for each range, so the four quarters add up to 1,200.
    EXPECT_EQ(text(screen, QStringLiteral("totalDr")), QStringLiteral("1,200.00"));

    // A period change empties the view until a tab is chosen again.
    screen->setPeriod(at(2026, 4, 1, 0), at(2026, 6, 30, 0));
    ASSERT_TRUE(waitIdle(screen, 3));
    // The quarterly view is still chosen, but the quarters of the old period are dropped and not
    // shown under the new dates. The empty state appears although the accounts have balances.
    EXPECT_TRUE(screen->subPeriods().empty());
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("emptyState")));

    // A tab chosen while the period still loads is loaded for that period once it is in.
    screen->setPeriod(at(2026, 7, 1, 0), at(2026, 8, 31, 0));
    // Comes straight after setPeriod with no wait between them, so the choice has to be remembered
    // until the period's own load has ended.
    screen->selectMode(TrialBalanceScreen::ViewMode::monthly);
    ASSERT_TRUE(waitIdle(screen, 4));
    ASSERT_EQ(screen->subPeriods().size(), 2u);
    EXPECT_EQ(screen->subPeriods()[0].range.label, QStringLiteral("2026-07"));
    EXPECT_EQ(screen->loadedMode(), TrialBalanceScreen::ViewMode::monthly);
    settle();
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("subPeriodRow")).size(), 2);
}

// The last chosen period wins over a load still running; a failed load says why and offers "Retry".
TEST_F(TrialBalanceTest, TheLastChosenPeriodWinsAndAFailedLoadOffersRetry) {
    QSemaphore held;
    std::atomic<bool> holding{true};
    std::atomic<bool> failing{false};
    struct Release {
        QSemaphore& s;
        std::atomic<bool>& h;
        // An ASSERT that fails returns from the test while a load may still be blocked on the
        // semaphore. This destructor lifts the hold and gives more permits than there are loads to
        // wake. It is declared after the semaphore and the flag, so it is destroyed before them
        // and can still use both.
        ~Release() {
            h = false;
            s.release(8);
        }
    } release{held, holding};
    TrialBalanceScreen::Source source;
    source.accounts = [] { return std::vector<Account>{account("C", "1001", "Cash", "Asset", "Debit")}; };
    source.totals = [&](const QDateTime& from, const QDateTime&) {
        if (failing) throw AppException(QStringLiteral("The shop's file could not be read."));
        // Blocks the call for March alone. The call for the time before the period starts from
        // another date and passes, as do the calls of the other periods.
        if (holding && from.date() == QDate(2026, 3, 1)) held.acquire();
        // The period's debit tells which period was read.
        return LedgerTotals{{"C", {double(from.date().month()), 0}}};
    };
    auto* screen = new TrialBalanceScreen(ctx(), nullptr, source);
    router->pushScreen(screen);
    ASSERT_TRUE(waitIdle(screen));
    screen->setPeriod(at(2026, 3, 1, 0), at(2026, 3, 31, 0)); // held back
    screen->setPeriod(at(2026, 11, 1, 0), at(2026, 11, 30, 0));
    // The initial load and the November one have ended while March is still blocked, so a new load
    // does not wait for the one before it.
    ASSERT_TRUE(processEventsUntil([&] { return screen->loadsEnded() == 2; }));
    // The hold is lifted before the permit is given, so any later call for March would pass
    // without needing a permit of its own.
    holding = false;
    held.release();
    ASSERT_TRUE(processEventsUntil([&] { return screen->loadsEnded() == 3; }));
    EXPECT_FALSE(screen->isLoading());
    ASSERT_EQ(screen->rows().size(), 1u);
    // Debits carry the month they were read for: 11 is November. March ended last and is counted
    // as ended, but its 3 must not replace the newer result.
    EXPECT_DOUBLE_EQ(screen->rows()[0].periodDr, 11);

    failing = true;
    screen->load();
    ASSERT_TRUE(waitIdle(screen, 4));
    EXPECT_EQ(paneText(screen, LoadingPane::State::failed), QStringLiteral("The shop's file could not be read."));
    // The November rows were good before this load, yet a failed load still disables both exports.
    EXPECT_FALSE(exportsEnabled(screen));
    failing = false;
    clickRetry(screen);
    ASSERT_TRUE(waitIdle(screen, 5));
    EXPECT_TRUE(screen->loadError().isEmpty());
    EXPECT_EQ(screen->rows().size(), 1u);
    // The accounts view's refresh reads the same period again.
    screen->findChild<QToolButton*>(QStringLiteral("refreshButton"))->click();
    ASSERT_TRUE(waitIdle(screen, 6));
    // The chosen period outlives the failure, the retry and the refresh; none of them falls back
    // to the default dates.
    EXPECT_EQ(screen->from(), at(2026, 11, 1, 0));
}

// The demo shop's books balance, read from "/trial-balance" over the keyed database.
TEST_F(TrialBalanceTest, TheDemoShopIsBalanced) {
    signIn();
    ASSERT_TRUE(onWorker([&] {
        const bool seeded = DemoShopSeeder(ctx()).seedIfEmpty();
        ctx().books().journalBridge().waitForPostings();
        return seeded;
    }));
    router->push(QStringLiteral("/trial-balance"));
    // Gives null if the route opened some other kind of screen, and the next line turns that into
    // a failed test.
    auto* screen = qobject_cast<TrialBalanceScreen*>(router->currentScreen());
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitIdle(screen));
    // An empty book also reads as balanced. The number of rows here and the debit total above zero
    // below show that this verdict was reached over real amounts.
    EXPECT_GT(screen->rows().size(), 2u);
    EXPECT_EQ(text(screen, QStringLiteral("balanceText")), QStringLiteral("Trial Balance is BALANCED"));
    EXPECT_GT(TrialBalance::totalDr(screen->rows()), 0);
}

} // namespace
} // namespace journal_screens
