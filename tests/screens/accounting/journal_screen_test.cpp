// The journal: its first period, search and type filter, the summary and balance badge, the narrow
// and wide lists and their order, loads that overlap or fail, the summing views and the exports.

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QToolButton>
#include <atomic>

#include "journal_fixture.h"
#include "screens/accounting/journal_list_model.h"
#include "screens/accounting/journal_widgets.h"
#include "support/xlsx_reader.h"
#include "utils/app_exception.h"
#include "widgets/theme_tones.h"

namespace journal_screens {
namespace {

using JournalWidgets::ExpandTile;

// The ids keep the list's order, so comparing them with an expected list checks order and repeats
// as well as which entries are there.
QStringList ids(const std::vector<JournalEntry>& list) {
    QStringList out;
    for (const JournalEntry& e : list) out << e.entryId;
    return out;
}

// The days the narrow list heads, in order.
QStringList dayKeys(const QWidget* screen) {
    QStringList out;
    // A widget dropped with deleteLater() stays a child of the screen until its deferred delete is
    // delivered. Delivering them first keeps findChild from returning a list that has already been
    // replaced.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto* list = screen->findChild<PaintedRows::ListView*>(QStringLiteral("dayGroups"));
    // Without a "dayGroups" list, as in the wide layout, the loop does not run and the result is
    // empty, so a caller sees a failed comparison and not a crash. Rows of other kinds are passed
    // over.
    for (int r = 0; list && r < list->model()->rowCount(); ++r)
        if (list->model()->index(r, 0).data(JournalListModel::KindRole).toInt() == JournalListModel::DayRow)
            out << list->model()->index(r, 0).data(JournalListModel::DayKeyRole).toString();
    return out;
}

// Only the group keys are taken, in the order the grouping returned them, so the tests can check
// the sorting apart from the contents.
QStringList keys(const std::vector<JournalFigures::Group>& groups) {
    QStringList out;
    for (const auto& g : groups) out << g.first;
    return out;
}

// Entries of several types, one of them outside the drop-down's list and one without a type.
std::vector<JournalEntry> mixedDay() {
    // The entries run oldest first while the screen lists newest first by default, so expected
    // results read backwards: a search that finds E1 and E2 gives E2, E1. The dates all differ, so
    // that order leaves no ties.
    return {
        entry(QStringLiteral("E1"), at(2026, 12, 1, 9), QStringLiteral("paymentReceived"), QStringLiteral("From Ravi"),
              {{"Cash in Hand", 300, 0}, {"Accounts Receivable", 0, 300}}),
        entry(QStringLiteral("E2"), at(2026, 12, 2, 9), QStringLiteral("paymentMade"), QStringLiteral("To Mehta"),
              {{"Accounts Payable", 200, 0}, {"Bank Account", 0, 200}}),
        entry(QStringLiteral("E3"), at(2026, 12, 3, 9), QStringLiteral("invoice"), QStringLiteral("Bill 17"),
              {{"Accounts Receivable", 500, 0}, {"Sales Revenue", 0, 500}}),
        entry(QStringLiteral("E4"), at(2026, 12, 4, 9), QStringLiteral("adjustment"), QStringLiteral("Stock count"),
              {{"Inventory / Stock", 10, 0}, {"Cash in Hand", 0, 10}}),
        entry(QStringLiteral("E5"), at(2026, 12, 5, 9), QString(), QStringLiteral("Imported"),
              {{"Cash in Hand", 1, 0}, {"Other Income", 0, 1}}),
    };
}

TEST(JournalFigures, ShortReferencesCompactAmountsAndTheBalanceTest) {
    EXPECT_EQ(JournalFigures::shortRef(QStringLiteral("ABCDEFGHIJKLMN")), QStringLiteral("ABCDEFGHIJKLMN"));
    // A reference of 14 characters stays whole. This one has 17, so it is cut to an ellipsis and
    // its last 12: "V-" and the ten digits. The end is kept because that is where the running
    // number differs.
    EXPECT_EQ(JournalFigures::shortRef(QStringLiteral("V1-INV-0000012345")), QStringLiteral("…V-0000012345"));
    EXPECT_EQ(JournalFigures::shortRef(QStringLiteral("12345678901234567890")), QStringLiteral("…901234567890"));
    // The unit is chosen before rounding: 99999 is still below one lakh, so it is divided by 1000
    // and 99.999 rounds to "100.0 K", while 100000 becomes "1.00 L". A negative amount lies below
    // every threshold and is written out in full, grouped.
    const std::pair<double, const char*> amounts[] = {{999.99, "999.99"}, {1000, "1.0 K"},     {99999, "100.0 K"},
                                                      {100000, "1.00 L"}, {10000000, "1.00 Cr"}, {-2500, "-2,500.00"}};
    for (const auto& [value, shown] : amounts) EXPECT_EQ(JournalFigures::compact(value), QString::fromUtf8(shown));
    // The sides may differ by less than a paisa: a gap of 0.009 passes, a gap of 0.01 does not.
    EXPECT_TRUE(JournalFigures::isBalanced(100.009, 100));
    EXPECT_FALSE(JournalFigures::isBalanced(100.01, 100));
    // Binary sums: a hair off is still balanced, a paisa that comes out a hair short is not.
    EXPECT_TRUE(JournalFigures::isBalanced(0.1 + 0.2, 0.3));
    EXPECT_FALSE(JournalFigures::isBalanced(0.31, 0.30));
}

TEST(JournalFigures, FinancialYearsAndQuartersAreKeyedOldestFirst) {
    // The dates sit on the edges. The financial year turns at midnight on 1 April, so "apr" opens
    // 2025-2026 while "mar", one minute earlier, still closes 2024-2025. The list is given newest
    // first, so the ascending keys below must come from the grouping itself.
    const std::vector<JournalEntry> list = {
        entry(QStringLiteral("apr"), at(2025, 4, 1, 0, 0), QStringLiteral("manual"), QString(), {{"a", 1, 0}}),
        entry(QStringLiteral("mar"), at(2025, 3, 31, 23, 59), QStringLiteral("manual"), QString(), {{"a", 1, 0}}),
        entry(QStringLiteral("jan"), at(2025, 1, 2), QStringLiteral("manual"), QString(), {{"a", 1, 0}}),
        entry(QStringLiteral("dec"), at(2024, 12, 30), QStringLiteral("manual"), QString(), {{"a", 1, 0}}),
        entry(QStringLiteral("sep"), at(2024, 9, 30), QStringLiteral("manual"), QString(), {{"a", 1, 0}}),
    };
    EXPECT_EQ(keys(JournalFigures::groupByFY(list)), QStringList({"2024-2025", "2025-2026"}));
    const auto quarters = JournalFigures::groupByQuarter(list);
    // Quarters are named after the year in which their financial year began: January and March
    // 2025 fall in 2024-Q4, and 30 September 2024 is the last day of 2024-Q2. Month keys below
    // keep the calendar year instead.
    EXPECT_EQ(keys(quarters), QStringList({"2024-Q2", "2024-Q3", "2024-Q4", "2025-Q1"}));
    EXPECT_EQ(ids(quarters[2].second), QStringList({"mar", "jan"})); // the given order within
    EXPECT_EQ(keys(JournalFigures::groupByMonth(list)), QStringList({"2024-09", "2024-12", "2025-01", "2025-03",
                                                                     "2025-04"}));

    EXPECT_EQ(JournalFigures::fyCardLabel(2024), QStringLiteral("FY 24–25"));
    // The two years are shown as numbers modulo 100 with no padding: 2005 gives 5 and 6, and 2099
    // gives 99 and 0, since 2100 leaves no remainder.
    EXPECT_EQ(JournalFigures::fyCardLabel(2005), QStringLiteral("FY 5–6"));
    EXPECT_EQ(JournalFigures::fyCardLabel(2099), QStringLiteral("FY 99–0"));
    EXPECT_EQ(JournalFigures::quarterBadge(2024), QStringLiteral("FY24-25"));
    EXPECT_EQ(JournalFigures::quarterTitle(QStringLiteral("2024-Q3")), QStringLiteral("Q3  ·  FY 2024–2025"));
    // A malformed key does not fail: a year that is not a number reads as 0, and a key without a
    // quarter part gives an empty quarter.
    EXPECT_EQ(JournalFigures::keyYear(QStringLiteral("x-Q1")), 0);
    EXPECT_EQ(JournalFigures::keyQuarter(QStringLiteral("2024")), QString());
    EXPECT_EQ(JournalFigures::quarterRowLabel(QStringLiteral("Q4")), QStringLiteral("Q4  Jan–Mar"));
    EXPECT_EQ(JournalFigures::fyCardSpan(2024), QStringLiteral("April 2024 – March 2025"));
}

TEST(JournalFigures, MonthBarsAreSharesOfTheLargestMonth) {
    const auto months = JournalFigures::groupByMonth({
        entry(QStringLiteral("a"), at(2026, 10, 2), QStringLiteral("manual"), QString(), {{"x", 50, 0}}),
        entry(QStringLiteral("b"), at(2026, 11, 2), QStringLiteral("manual"), QString(), {{"x", 200, 0}}),
        entry(QStringLiteral("c"), at(2026, 12, 2), QStringLiteral("manual"), QString(), {{"x", 0, 10}}),
    });
    // Bars measure debits only. The largest month has 200, so October's 50 gives 0.25, and
    // December, whose only line is a credit of 10, gives 0.
    EXPECT_EQ(JournalFigures::barFractions(months), (std::vector<double>{0.25, 1.0, 0.0}));
    const auto zero = JournalFigures::groupByMonth(
        {entry(QStringLiteral("z"), at(2026, 12, 2), QStringLiteral("manual"), QString(), {{"x", 0, 5}})});
    // With no debits at all the largest month is 0. The fraction must still be 0, because 0/0
    // would give NaN, which equals nothing and could not serve as a bar length.
    EXPECT_EQ(JournalFigures::barFractions(zero), (std::vector<double>{0.0}));
}

// The narrow list heads each day with its count and debit sum before that day's entries, in the
// order asked; only entries open, and an opened one paints each line's amount on its own side.
TEST(JournalListModel, DaysHeadTheirEntriesAndAnOpenedEntryPaintsEachSideInItsColumn) {
    const std::vector<JournalEntry> list = {
        entry(QStringLiteral("a"), at(2026, 12, 1, 9), QStringLiteral("manual"), QStringLiteral("Fix"),
              {{"Cash in Hand", 10, 0}, {"Owner's Capital", 0, 10}}),
        entry(QStringLiteral("c"), at(2026, 12, 1, 15), QStringLiteral("expense"), QStringLiteral("Tea"),
              {{"Staff Welfare", 40, 0}, {"Cash in Hand", 0, 40}}),
        entry(QStringLiteral("b"), at(2026, 12, 3, 9), QStringLiteral("invoice"), QStringLiteral("Bill"),
              {{"Cash in Hand", 500, 0}, {"Sales Revenue", 0, 500}}),
    };
    JournalListModel m;
    // The first flag asks for the wide table, the second for newest first. Here that means the
    // narrow list, oldest first.
    m.setEntries(list, false, false);
    using K = JournalListModel::Kind;
    std::vector<int> kinds;
    for (int r = 0; r < m.rowCount(); ++r) kinds.push_back(m.kindAt(r));
    // Headings take up rows of their own, so a row number is not an entry number: entry "b" is the
    // third entry but stands at row 4.
    EXPECT_EQ(kinds, (std::vector<int>{K::DayRow, K::EntryRow, K::EntryRow, K::DayRow, K::EntryRow}));
    // The days are reached through pointers, so the test stops here if either row is not a day and
    // does not go on to read a null one.
    ASSERT_TRUE(m.dayAt(0) && m.dayAt(3));
    EXPECT_EQ(m.dayAt(0)->key, QStringLiteral("2026-12-01"));
    EXPECT_EQ(m.dayAt(0)->count, 2);
    // The sum covers the debit side only: 10 from "a" and 40 from "c". Adding both sides would
    // give 100.
    EXPECT_DOUBLE_EQ(m.dayAt(0)->debit, 50);
    EXPECT_EQ(m.dayAt(3)->key, QStringLiteral("2026-12-03"));
    EXPECT_EQ(m.index(2).data(JournalListModel::EntryIdRole).toString(), QStringLiteral("c"));
    EXPECT_FALSE(m.flags(m.index(0)) & Qt::ItemIsEnabled) << "the keyboard passes over a day's heading";
    EXPECT_TRUE(m.flags(m.index(1)) & Qt::ItemIsEnabled);

    m.setEntries(list, false, true);
    EXPECT_EQ(m.dayAt(0)->key, QStringLiteral("2026-12-03")) << "newest day first";
    EXPECT_EQ(m.index(1).data(JournalListModel::EntryIdRole).toString(), QStringLiteral("b"));

    const QFont font;
    // draw() lays a row out for a width of 640 and returns its named pieces, so texts, places and
    // inks can be checked without a view on the screen.
    const auto drawn = [&](int row) { return JournalListModel::draw(m.index(row), 640, font); };
    EXPECT_TRUE(drawn(1).texts(QStringLiteral("lineDebit")).isEmpty()) << "a closed entry shows no lines";
    // Both rows are toggled by number, and toggle() must tell a heading from an entry itself,
    // since nothing filters the call beforehand.
    m.toggle(0); // a heading does not open
    EXPECT_FALSE(m.isExpanded(0));
    m.toggle(1);
    ASSERT_TRUE(m.isExpanded(1));
    const PaintedRows::Row bill = drawn(1);
    EXPECT_EQ(bill.texts(QStringLiteral("lineAccount")), QStringList({"Cash in Hand", "Sales Revenue"}));
    // A zero side is kept as an empty piece and not left out. Both lists therefore have one item
    // per line, and the same position in each refers to the same line.
    EXPECT_EQ(bill.texts(QStringLiteral("lineDebit")), QStringList({"500.00", ""}));
    EXPECT_EQ(bill.texts(QStringLiteral("lineCredit")), QStringList({"", "500.00"}));
    const PaintedRows::Piece* debit = bill.piece(QStringLiteral("lineDebit"));
    const PaintedRows::Piece* credit = bill.piece(QStringLiteral("lineCredit"));
    ASSERT_TRUE(debit && credit);
    EXPECT_LT(debit->rect.right(), credit->rect.left()) << "debits stand left of credits";
    EXPECT_EQ(debit->ink, tone::success);
    EXPECT_EQ(credit->ink, tone::danger);
    EXPECT_GT(bill.size.height(), drawn(2).size.height()) << "the open card is taller than a closed one";

    m.setEntries(list, true, true);
    kinds.clear();
    for (int r = 0; r < m.rowCount(); ++r) kinds.push_back(m.kindAt(r));
    // The wide table has no day rows: one heading, the entries in a single run, and one total at
    // the end.
    EXPECT_EQ(kinds, (std::vector<int>{K::HeadingRow, K::EntryRow, K::EntryRow, K::EntryRow, K::TotalRow}));
    // Entry "b" stands at row 1 both before and after this call, so an open state carried over by
    // row or by entry would show up here.
    EXPECT_FALSE(m.isExpanded(1)) << "a new list starts closed";
    // Row 4 is the total row. It sums 10, 40 and 500 over all the days, on both sides.
    EXPECT_EQ(drawn(4).text(QStringLiteral("wideTotalDebit")), QStringLiteral("550.00"));
    EXPECT_EQ(drawn(4).text(QStringLiteral("wideTotalCredit")), QStringLiteral("550.00"));
}

// ---- loading ----

TEST_F(JournalTest, TheFirstPeriodTakesTheWholeDayThirtyDaysBackAndTheListShowsEveryType) {
    signIn();
    // This entry falls half an hour before the first period and the next one half an hour inside
    // it, so together they pin its start to midnight.
    post(at(2026, 11, 13, 23, 30), QStringLiteral("manual"), QStringLiteral("Day before"),
         {{"1001", 5, 0}, {"3001", 0, 5}});
    post(at(2026, 11, 14, 0, 30), QStringLiteral("invoice"), QStringLiteral("Early sale"),
         {{"1101", 500, 0}, {"4001", 0, 500}}, QStringLiteral("V1-INV-0001"));
    post(at(2026, 12, 14, 9), QStringLiteral("expense"), QStringLiteral("Shop rent"),
         {{"5201", 8000, 0}, {"1001", 0, 8000}});
    // Lies well outside the first period and must not show at first. It is the one entry that the
    // longer period chosen further down should find.
    post(at(2025, 6, 1), QStringLiteral("wage"), QStringLiteral("June wages"), {{"5101", 100, 0}, {"1001", 0, 100}});
    JournalScreen* screen = open();
    ASSERT_TRUE(screen);
    // The start is a whole day and not 30 times 24 hours before now. With the clock at 10:00 on 14
    // December, counting hours would start at 10:00 on 14 November and lose the sale posted at
    // 00:30.
    EXPECT_EQ(screen->from(), at(2026, 11, 14, 0, 0));
    EXPECT_EQ(text(screen, QStringLiteral("periodLabel")), QStringLiteral("14 Nov 26 – 14 Dec 26"));
    QStringList narrations;
    for (const JournalEntry& e : screen->filteredEntries()) narrations << e.narration;
    // The newest entry comes first without the order being touched.
    EXPECT_EQ(narrations, QStringList({"Shop rent", "Early sale"}));
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("exportPdf"))->isEnabled());
    // An administrator may post by hand.
    EXPECT_TRUE(screen->findChild<QPushButton*>(QStringLiteral("newEntry"))->isVisible());

    // A chosen period starts at midnight and runs to the end of its last day.
    screen->setPeriod(at(2025, 4, 1, 0), at(2026, 3, 31, 0));
    // The number is the count of loads ended so far, the one made on opening included, so the
    // second load is the one for the chosen period.
    ASSERT_TRUE(waitLoaded(screen, 2));
    ASSERT_EQ(screen->entries().size(), 1u);
    EXPECT_EQ(screen->entries()[0].narration, QStringLiteral("June wages"));
}

TEST_F(JournalTest, OnlyTheLastChosenPeriodIsShownAndAFailedLoadOffersRetry) {
    // The semaphore starts with no permits, so the load that acquires it stops there until the
    // test releases it.
    QSemaphore held;
    // The flags are atomic because the source runs on another thread than the test: it can block
    // on the semaphore while the test goes on handling events.
    std::atomic<bool> holding{true};
    std::atomic<bool> failing{false};
    // Frees a held load however the test ends. A failed ASSERT returns early, and without this the
    // loading thread would wait for ever. Being declared after the semaphore and the flag, it is
    // destroyed before them, while its references are still good.
    struct Release {
        QSemaphore& s;
        std::atomic<bool>& h;
        ~Release() {
            // Cleared before the release so that a load which looks at the flag from now on does
            // not start waiting. Eight permits are more than the single held load needs.
            h = false;
            s.release(8);
        }
    } release{held, holding};
    JournalScreen::Source source;
    source.entries = [&](const QDateTime& from, const QDateTime& to) -> std::vector<JournalEntry> {
        if (failing) throw AppException(QStringLiteral("The shop's file could not be read."));
        // Only the period starting on 1 March 2026 is held, so the load chosen after it can
        // overtake it.
        if (holding && from.date() == QDate(2026, 3, 1)) held.acquire();
        // The entry carries its own evidence: the id names the start it was asked for and the
        // entry date is the end it was given. The checks below can tell which load is shown and
        // what bounds it received.
        return {entry(QStringLiteral("for-") + from.date().toString(Qt::ISODate), to, QStringLiteral("manual"),
                      QStringLiteral("x"), {{"Cash in Hand", 1, 0}, {"Bank Account", 0, 1}})};
    };
    auto* screen = new JournalScreen(ctx(), nullptr, source);
    router->pushScreen(screen);
    ASSERT_TRUE(waitLoaded(screen, 1));

    screen->setPeriod(at(2026, 3, 1, 0), at(2026, 3, 31, 0)); // held back
    screen->setPeriod(at(2026, 11, 1, 0), at(2026, 11, 30, 0));
    // The November load ends while the March load is still held. This needs the two to run side by
    // side; if loads queued behind one another, the wait would time out.
    ASSERT_TRUE(processEventsUntil([&] { return screen->loadsEnded() == 2; }));
    // A load that has been overtaken no longer counts: the screen is done once the latest choice
    // has its answer, though March is still running.
    EXPECT_FALSE(screen->isLoading());
    holding = false;
    held.release();
    // The overtaken load is still counted when it ends. Waiting for it makes sure that its result
    // has reached the screen before the test checks that November is still shown.
    ASSERT_TRUE(processEventsUntil([&] { return screen->loadsEnded() == 3; }));
    ASSERT_EQ(screen->entries().size(), 1u);
    EXPECT_EQ(screen->entries()[0].entryId, QStringLiteral("for-2026-11-01"));
    // The period was set with midnight on 30 November as its end, and the source was given the
    // last millisecond of that day. Otherwise entries made during the last day would be missed.
    EXPECT_EQ(screen->entries()[0].entryDate, QDateTime(QDate(2026, 11, 30), QTime(23, 59, 59, 999)));

    failing = true;
    screen->setPeriod(at(2026, 10, 1, 0), at(2026, 10, 31, 0));
    ASSERT_TRUE(waitLoaded(screen, 4));
    // The text thrown on the loading thread arrives on the failed pane unchanged.
    EXPECT_EQ(paneText(screen, LoadingPane::State::failed), QStringLiteral("The shop's file could not be read."));
    // Must be cleared before the retry is clicked, as the source looks at it when the load runs.
    failing = false;
    clickRetry(screen);
    ASSERT_TRUE(waitLoaded(screen, 5));
    EXPECT_TRUE(screen->loadError().isEmpty());
    // The retry asks for the period that failed, October, and not for the last one that loaded.
    EXPECT_EQ(screen->entries()[0].entryId, QStringLiteral("for-2026-10-01"));
}

// ---- filters, summary and lists ----

TEST_F(JournalTest, SearchAndTypeFilterNarrowTheListAndUnknownTypesShowOnlyUnderAllTypes) {
    JournalScreen* screen = showEntries(mixedDay());
    ASSERT_TRUE(screen);
    struct Case {
        const char* search;
        QStringList ids;
    };
    const Case cases[] = {
        {"payment", {"E2", "E1"}},          // the type names
        {"RECEIVABLE", {"E3", "E1"}},        // an account on a line, any letter case
        {"bill 1", {"E3"}},                  // the narration
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        // The filtered entries are read straight after the search is set, without waiting. The
        // widgets follow later, which is why searched() is awaited before they are looked at.
        screen->setSearch(QString::fromLatin1(c.search));
        EXPECT_EQ(ids(screen->filteredEntries()), c.ids) << c.search;
    }
    // Nothing matches: the no-results state, and the exports stay offered.
    ASSERT_TRUE(searched(screen));
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("noResults")));
    // An empty result from a filter differs from an empty period: the period still holds entries,
    // so the exports remain enabled.
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("exportExcel"))->isEnabled());
    // The search and the type filter work together, so the last search, which matches nothing, has
    // to go before the types are tried.
    screen->setSearch(QString());

    auto* dropdown = screen->findChild<QComboBox*>(QStringLiteral("typeDropdown"));
    ASSERT_TRUE(dropdown);
    ASSERT_EQ(dropdown->count(), 13);
    EXPECT_EQ(dropdown->itemText(0), QStringLiteral("All Types"));
    EXPECT_TRUE(dropdown->itemText(5).endsWith(QStringLiteral("Rcvd")));
    QStringList seen;
    // Starts at 1 to skip "All Types". The ids are gathered in drop-down order, so the expected
    // list also fixes invoice before paymentReceived before paymentMade, and shows that no entry
    // appears under two types.
    for (int i = 1; i < dropdown->count(); ++i) {
        dropdown->setCurrentIndex(i);
        seen << ids(screen->filteredEntries());
    }
    EXPECT_EQ(seen, QStringList({"E3", "E1", "E2"})); // E4 and E5 never, in any type's list
    dropdown->setCurrentIndex(0);
    EXPECT_EQ(screen->filteredEntries().size(), 5u);

    // Both take the default style on their rows.
    const QStringList badges = painted(screen, QStringLiteral("typeBadge"));
    EXPECT_EQ(badges.count(QStringLiteral("⇄ Txn")), 1); // E5, no type
    EXPECT_EQ(badges.count(QStringLiteral("⚙ Adjust")), 1);
}

TEST_F(JournalTest, TheSummaryCountsTheTopTypesAndJudgesTheBalanceToThePaisa) {
    struct Case {
        double credit;
        const char* badge;
    };
    // The debits come to 100 and the credits to the number given here, as entry E takes up the
    // difference. For 99.991 its credit line is 4.991, leaving a gap of 0.009; for 99.99 it is
    // 4.99, leaving a whole paisa.
    for (const Case& c : {Case{99.991, "✓ Balanced"}, Case{99.99, "⚠ Unbalanced"}}) {
        std::vector<JournalEntry> list = {
            entry(QStringLiteral("A"), at(2026, 12, 1), QStringLiteral("invoice"), QStringLiteral("a"),
                  {{"Cash in Hand", 60, 0}, {"Sales Revenue", 0, 60}}),
            entry(QStringLiteral("B"), at(2026, 12, 2), QStringLiteral("invoice"), QStringLiteral("b"),
                  {{"Cash in Hand", 20, 0}, {"Sales Revenue", 0, 20}}),
            entry(QStringLiteral("C"), at(2026, 12, 3), QStringLiteral("expense"), QStringLiteral("c"),
                  {{"Rent Expense", 10, 0}, {"Cash in Hand", 0, 10}}),
            entry(QStringLiteral("D"), at(2026, 12, 4), QStringLiteral("wage"), QStringLiteral("d"),
                  {{"Salary Expense", 5, 0}, {"Cash in Hand", 0, 5}}),
            entry(QStringLiteral("E"), at(2026, 12, 5), QStringLiteral("wage"), QStringLiteral("e"),
                  {{"Salary Expense", 5, 0}, {"Cash in Hand", 0, 5 - (100 - c.credit)}}),
        };
        JournalScreen* screen = showEntries(list);
        ASSERT_TRUE(screen);
        const QWidget* strip = screen->findChild<QWidget*>(QStringLiteral("summaryStrip"));
        ASSERT_TRUE(strip);
        // The cards reuse the name "statValue" for their figures, so the lookup has to start from
        // the card and not from the strip.
        EXPECT_EQ(text(strip->findChild<QWidget*>(QStringLiteral("entriesCard")), QStringLiteral("statValue")),
                  QStringLiteral("5"));
        EXPECT_EQ(text(strip->findChild<QWidget*>(QStringLiteral("debitCard")), QStringLiteral("statValue")),
                  QStringLiteral("₹100.00"));
        QStringList top;
        for (const QLabel* l : strip->findChildren<QLabel*>(QStringLiteral("topType"))) top << l->property("type").toString();
        ASSERT_EQ(top.size(), 3);
        // Invoice and wage both occur twice, so their order between themselves is left open and
        // they are compared as a set. Expense occurs once and must come third.
        EXPECT_EQ(QSet<QString>(top.begin(), top.begin() + 2), QSet<QString>({"invoice", "wage"}));
        EXPECT_EQ(top[2], QStringLiteral("expense"));
        EXPECT_EQ(text(strip, QStringLiteral("balanceBadge")), QString::fromUtf8(c.badge));
        // The first round's screen is taken off and given time to go, so the second case does not
        // open on top of it.
        router->maybePop();
        settle();
    }
}

TEST_F(JournalTest, NarrowScreensGroupByDayWideOnesShowTheTableAndTheOrderTurnsBoth) {
    std::vector<JournalEntry> list = {
        entry(QStringLiteral("old"), at(2026, 12, 1, 9), QStringLiteral("invoice"), QStringLiteral("First bill"),
              {{"Accounts Receivable", 250, 0}, {"Sales Revenue", 0, 250}}, QStringLiteral("ABCDEFGHIJKLMN")),
        entry(QStringLiteral("mid"), at(2026, 12, 1, 15), QStringLiteral("contra"), QStringLiteral("To bank"),
              {{"Bank Account", 100, 0}, {"Cash in Hand", 0, 100}}),
        entry(QStringLiteral("new"), at(2026, 12, 3, 9), QStringLiteral("paymentReceived"), QStringLiteral("Ravi paid"),
              {{"Cash in Hand", 0, 0}, {"Accounts Receivable", 0, 0}}, QStringLiteral("12345678901234567890")),
    };
    // 899 is the last narrow width and 900, set further down, the first wide one. The pair pins
    // the boundary from both sides.
    window->resize(899, 800);
    JournalScreen* screen = showEntries(list);
    ASSERT_TRUE(screen);
    // A resize reaches the screen through the event loop, so the layout may be judged only once
    // the new width has arrived.
    ASSERT_TRUE(processEventsUntil([&] { return screen->width() == 899; }));
    EXPECT_FALSE(screen->isWide());
    EXPECT_FALSE(listOf(screen, QStringLiteral("wideTable")));
    EXPECT_EQ(dayKeys(screen), QStringList({"2026-12-03", "2026-12-01"}));
    EXPECT_EQ(painted(screen, QStringLiteral("dayCount")), QStringList({"1 entries", "2 entries"}));
    EXPECT_EQ(painted(screen, QStringLiteral("dayDebit")), QStringList({"₹0.00", "₹350.00"}));
    // Newest first holds within a day too: "mid" at 15:00 stands above "old" at 9:00 on the same
    // date.
    EXPECT_EQ(shownIds(screen, QStringLiteral("dayGroups")), QStringList({"new", "mid", "old"}));
    // Whole at 14 characters, cut to the last 12 above; no "#" without a reference.
    EXPECT_EQ(painted(screen, QStringLiteral("reference")), QStringList({"#…901234567890", "#ABCDEFGHIJKLMN"}));
    EXPECT_EQ(painted(screen, QStringLiteral("lineCount")), QStringList({"2L", "2L", "2L"}));

    // An opened card shows its lines: no amount on a zero side, the totals always.
    PaintedRows::ListView* view = listOf(screen, QStringLiteral("dayGroups"));
    ASSERT_TRUE(view);
    // A plain QModelIndex is not kept up to date when the model's rows change, so this one is used
    // only until the order is turned.
    const QModelIndex card = view->model()->index(1, 0); // the first day's heading stands above it
    ASSERT_EQ(card.data(JournalListModel::EntryIdRole).toString(), QStringLiteral("new"));
    EXPECT_FALSE(card.data(JournalListModel::ExpandedRole).toBool());
    EXPECT_TRUE(view->rowAt(1).texts(QStringLiteral("lineDebit")).isEmpty());
    const int closedHeight = view->visualRect(card).height();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(card).center());
    ASSERT_TRUE(card.data(JournalListModel::ExpandedRole).toBool());
    // Both lines have zero on both sides, so their amounts are blank, while the total below still
    // reads "0.00".
    EXPECT_EQ(view->rowAt(1).texts(QStringLiteral("lineDebit")), QStringList({"", ""}));
    EXPECT_EQ(view->rowAt(1).text(QStringLiteral("linesTotalDebit")), QStringLiteral("0.00"));
    EXPECT_GT(view->visualRect(card).height(), closedHeight) << "the opened card takes the room of its lines";
    QTest::keyClick(view, Qt::Key_Space); // and closes again from the keyboard
    EXPECT_FALSE(card.data(JournalListModel::ExpandedRole).toBool());
    EXPECT_EQ(view->visualRect(card).height(), closedHeight);
    // The arrows walk the entries, passing over the next day's heading, and Return opens the one reached.
    QTest::keyClick(view, Qt::Key_Down);
    // The click left the current row at 1. Row 2 is the heading for 1 December, so one press of
    // Down lands on row 3.
    EXPECT_EQ(view->currentIndex().data(JournalListModel::EntryIdRole).toString(), QStringLiteral("mid"));
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(view->currentIndex().data(JournalListModel::EntryIdRole).toString(), QStringLiteral("old"));
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(view->currentIndex().data(JournalListModel::ExpandedRole).toBool());
    // Return acted on the current row alone: the card closed with Space stays closed.
    EXPECT_FALSE(card.data(JournalListModel::ExpandedRole).toBool());

    screen->findChild<QToolButton*>(QStringLiteral("orderButton"))->click();
    EXPECT_EQ(dayKeys(screen), QStringList({"2026-12-01", "2026-12-03"}));
    EXPECT_EQ(shownIds(screen, QStringLiteral("dayGroups")), QStringList({"old", "mid", "new"}));

    window->resize(900, 800);
    ASSERT_TRUE(processEventsUntil([&] { return screen->width() == 900; }));
    EXPECT_TRUE(screen->isWide());
    // Only one of the two lists exists at a time, so crossing the boundary replaces the day list.
    EXPECT_FALSE(listOf(screen, QStringLiteral("dayGroups")));
    // The order belongs to the screen and not to a list: oldest first, chosen while narrow,
    // carries over to the table.
    EXPECT_EQ(shownIds(screen, QStringLiteral("wideTable")), QStringList({"old", "mid", "new"}));
    // The table fills the cell of an entry without a reference with a dash, where the narrow card
    // paints nothing. Without it the three texts would not line up with the three rows.
    EXPECT_EQ(painted(screen, QStringLiteral("cellReference")), QStringList({"ABCDEFGHIJKLMN", "—", "…901234567890"}));
    EXPECT_EQ(painted(screen, QStringLiteral("cellDebit")), QStringList({"250.00", "100.00", "0.00"}));
    EXPECT_EQ(paintedText(screen, QStringLiteral("wideTotalDebit")), QStringLiteral("350.00"));
    EXPECT_EQ(painted(screen, QStringLiteral("cellNarration")), QStringList({"First bill", "To bank", "Ravi paid"}));
    screen->toggleOrder();
    EXPECT_EQ(shownIds(screen, QStringLiteral("wideTable")), QStringList({"new", "mid", "old"}));
}

TEST_F(JournalTest, AnEmptyPeriodShowsTheEmptyStateAndOffersNoExport) {
    JournalScreen* screen = showEntries({});
    ASSERT_TRUE(screen);
    settle();
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("emptyState")));
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("exportPdf"))->isEnabled());
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("exportExcel"))->isEnabled());
    // Nobody is signed in: nobody may post.
    EXPECT_FALSE(screen->findChild<QPushButton*>(QStringLiteral("newEntry"))->isVisible());
    // Hiding the button is not the only guard: the call behind it also refuses and gives back no
    // dialog.
    EXPECT_EQ(screen->openNewEntry(), nullptr);
    // The summing views share the empty state, so a period without entries does not show a list of
    // zero sums.
    screen->selectMode(JournalScreen::ViewMode::monthly);
    EXPECT_EQ(text(screen, QStringLiteral("stateTitle")), QStringLiteral("No Journal Entries"));
}

// ---- the summing views ----

TEST_F(JournalTest, TheViewsSumTheFilteredEntriesOldestFirstWhateverTheOrder) {
    const std::vector<JournalEntry> list = {
        entry(QStringLiteral("m1"), at(2024, 6, 5), QStringLiteral("manual"), QStringLiteral("Opening"),
              {{"Cash in Hand", 40, 0}, {"Owner's Capital", 0, 40}}),
        entry(QStringLiteral("i1"), at(2024, 6, 9), QStringLiteral("invoice"), QStringLiteral("Bill"),
              {{"Cash in Hand", 900, 0}, {"Sales Revenue", 0, 900}}),
        entry(QStringLiteral("e1"), at(2025, 3, 31, 18), QStringLiteral("expense"), QStringLiteral("Rent"),
              {{"Rent Expense", 70, 0}, {"Cash in Hand", 0, 70}}),
        entry(QStringLiteral("m2"), at(2025, 4, 1, 8), QStringLiteral("manual"), QStringLiteral("Fix"),
              {{"Cash in Hand", 60, 0}, {"Owner's Capital", 0, 60}}),
        entry(QStringLiteral("p1"), at(2025, 4, 2), QStringLiteral("paymentReceived"), QStringLiteral("Paid"),
              {{"Cash in Hand", 10, 0}, {"Accounts Receivable", 0, 10}}),
    };
    JournalScreen* screen = showEntries(list);
    ASSERT_TRUE(screen);

    screen->selectMode(JournalScreen::ViewMode::fyear);
    settle();
    QStringList years;
    for (const QWidget* c : screen->findChildren<QWidget*>(QStringLiteral("fyCard"))) years << c->property("key").toString();
    EXPECT_EQ(years, QStringList({"2024-2025", "2025-2026"}));
    EXPECT_EQ(texts(screen, QStringLiteral("fyLabel")), QStringList({"FY 24–25", "FY 25–26"}));
    // These are counts of entries, not amounts. The invoice and the received payment count as
    // revenue and the expense as cost, while the manual entries fall under neither: the second
    // year has "m2" and "p1" but a revenue count of 1 and a cost count of 0.
    EXPECT_EQ(texts(screen, QStringLiteral("fyRevenue")), QStringList({"1", "1"}));
    EXPECT_EQ(texts(screen, QStringLiteral("fyCost")), QStringList({"1", "0"}));
    // Quarters without entries are left out. The first year shows Q1 and Q4 only, and the last
    // label belongs to the second year.
    EXPECT_EQ(texts(screen, QStringLiteral("qLabel")), QStringList({"Q1  Apr–Jun", "Q4  Jan–Mar", "Q1  Apr–Jun"}));
    EXPECT_EQ(text(screen, QStringLiteral("bannerBalance")), QStringLiteral("Balanced ✓"));

    screen->selectMode(JournalScreen::ViewMode::quarterly);
    settle();
    QStringList quarters;
    for (const QWidget* c : screen->findChildren<QWidget*>(QStringLiteral("quarterCard")))
        quarters << c->property("key").toString();
    EXPECT_EQ(quarters, QStringList({"2024-Q1", "2024-Q4", "2025-Q1"}));
    EXPECT_EQ(texts(screen, QStringLiteral("quarterBadge")), QStringList({"FY24-25", "FY24-25", "FY25-26"}));

    // Newest first turns the export rows, not the months.
    screen->selectMode(JournalScreen::ViewMode::monthly);
    settle();
    QStringList months;
    for (const QWidget* r : screen->findChildren<QWidget*>(QStringLiteral("monthRow"))) months << r->property("key").toString();
    EXPECT_EQ(months, QStringList({"2024-06", "2025-03", "2025-04"}));
    EXPECT_EQ(texts(screen, QStringLiteral("monthName")), QStringList({"June 2024", "March 2025", "April 2025"}));
    QStringList fractions;
    for (const QWidget* b : screen->findChildren<QWidget*>(QStringLiteral("monthBar")))
        fractions << QString::number(b->property("fraction").toDouble());
    // June has 40 + 900 = 940 in debits, March 70 and April 60 + 10 = 70. 70/940 is written with
    // QString::number's default six significant digits.
    EXPECT_EQ(fractions, QStringList({"1", "0.0744681", "0.0744681"}));
    // Column 1 holds the narration, so the first export row names the newest entry here and the
    // oldest after the order is turned.
    EXPECT_EQ(screen->pdfTable().rows.front()[1], QStringLiteral("Paid"));
    screen->toggleOrder();
    settle();
    months.clear();
    for (const QWidget* r : screen->findChildren<QWidget*>(QStringLiteral("monthRow"))) months << r->property("key").toString();
    EXPECT_EQ(months, QStringList({"2024-06", "2025-03", "2025-04"}));
    EXPECT_EQ(screen->pdfTable().rows.front()[1], QStringLiteral("Opening"));

    // A type chosen in the entries view narrows the sums of the others.
    screen->setTypeFilter(QStringLiteral("manual"));
    settle();
    // Only "m1" and "m2" are manual. March held just the expense, so its row disappears and does
    // not stay behind at zero.
    EXPECT_EQ(texts(screen, QStringLiteral("monthDebit")), QStringList({"40.00", "60.00"}));
    EXPECT_EQ(text(screen, QStringLiteral("totalCount")), QStringLiteral("2"));
    EXPECT_EQ(text(screen, QStringLiteral("totalDebit")), QStringLiteral("100.00"));
    auto* row = dynamic_cast<ExpandTile*>(screen->findChildren<QWidget*>(QStringLiteral("monthRow"))[0]);
    ASSERT_TRUE(row);
    // The row is opened before its type chips are read. The search starts from this row, so only
    // June's chips count.
    row->setExpanded(true);
    EXPECT_EQ(texts(row, QStringLiteral("typeChip")), QStringList({"✎ Manual: 1  ₹40.00"}));
}

// ---- exports ----

TEST_F(JournalTest, ExportsWriteALineARowAndCountEntries) {
    signIn();
    const QString n28 = QStringLiteral("Twenty-eight characters here");
    ASSERT_EQ(n28.size(), 28);
    // One character over the limit: the PDF keeps 28 characters of a narration and adds an
    // ellipsis, while one of exactly 28 stays whole. The pair tests both sides of the cut.
    const QString n29 = n28 + u'!';
    post(at(2026, 12, 10), QStringLiteral("salesReturn"), n29, {{"4001", 90, 0}, {"2105", 10, 0}, {"1001", 0, 100}},
         QStringLiteral("V1-SR-7"));
    post(at(2026, 12, 11), QStringLiteral("manual"), n28, {{"1001", 5, 0}, {"3001", 0, 5}});
    JournalScreen* screen = open();
    ASSERT_TRUE(screen);
    // Turned before either table is read, so rows 0 to 2 are the three lines of the sales return
    // and rows 3 and 4 the manual entry.
    screen->toggleOrder(); // oldest first

    const auto pdf = screen->pdfTable();
    EXPECT_EQ(pdf.title, QStringLiteral("Journal Entries"));
    EXPECT_EQ(pdf.subtitle, QStringLiteral("14 Nov 2026 — 14 Dec 2026"));
    EXPECT_EQ(pdf.widths, (std::vector<double>{1.0, 2.5, 1.0, 2.0, 1.2, 1.2}));
    ASSERT_EQ(pdf.rows.size(), 5u);
    // The date has a two-digit year, the type is in capitals, and the zero credit is an empty
    // text. The account is shown by its name, though it was posted by its code.
    EXPECT_EQ(pdf.rows[0], QStringList({"10/12/26", n28 + QStringLiteral("…"), "SALESRETURN", "Sales Revenue",
                                        "90.00", ""}));
    EXPECT_EQ(pdf.rows[2][5], QStringLiteral("100.00"));
    EXPECT_EQ(pdf.rows[3][1], n28);
    EXPECT_EQ(pdf.footer, QStringLiteral("Total Entries: 2"));

    const auto xlsx = screen->excelTable();
    EXPECT_EQ(xlsx.title, QStringLiteral("Journal Entries 14 Nov 2026 to 14 Dec 2026"));
    ASSERT_EQ(xlsx.rows.size(), 5u);
    // std::get throws when a cell holds another type, so these checks also prove which cells are
    // text and which are numbers.
    EXPECT_EQ(std::get<QString>(xlsx.rows[0][0]), QStringLiteral("10/12/2026"));
    // The workbook gets the narration uncut, unlike the PDF.
    EXPECT_EQ(std::get<QString>(xlsx.rows[0][1]), n29);
    EXPECT_EQ(std::get<QString>(xlsx.rows[0][3]), QStringLiteral("V1-SR-7"));
    EXPECT_EQ(std::get<QString>(xlsx.rows[3][3]), QString());
    // A reference column stands at 3, which moves debit and credit to 5 and 6. A zero side stays
    // the number 0 here and is not blanked as in the PDF.
    EXPECT_EQ(std::get<double>(xlsx.rows[2][5]), 0.0);
    EXPECT_EQ(std::get<double>(xlsx.rows[2][6]), 100.0);
    EXPECT_EQ(xlsx.summary, QStringLiteral("Total Entries: 2"));

    // The workbook written keeps the amounts as numbers.
    bool ended = false;
    // Connected before the export starts, so that the signal cannot be missed however soon the
    // file is ready.
    QObject::connect(screen, &JournalScreen::exportFinished, [&ended] { ended = true; });
    screen->exportExcel();
    ASSERT_TRUE(processEventsUntil([&] { return ended; }, 20000));
    ASSERT_EQ(files.opened.size(), 1u);
    // The name is the title with underscores for spaces, followed by the date and time of the
    // test's clock, 14 December 2026 at 10:00.
    EXPECT_EQ(QFileInfo(files.opened[0]).fileName(),
              QStringLiteral("Journal_Entries_14_Nov_2026_to_14_Dec_2026_20261214_1000.xlsx"));
    const XlsxReader::Book book = XlsxReader::read(files.opened[0]);
    // The sheet has its title in row 3, its headers in row 6 and the five lines in rows 7 to 11.
    // The summary follows in row 13, after one row left free.
    EXPECT_EQ(book.text("A3"), QStringLiteral("Journal Entries 14 Nov 2026 to 14 Dec 2026"));
    EXPECT_EQ(book.text("D6"), QStringLiteral("Reference"));
    EXPECT_EQ(book.text("B7"), n29);
    // "n" is the workbook format's mark for a numeric cell. Checking the text alone would not tell
    // 90 stored as a number from "90" stored as a string.
    EXPECT_EQ(book.cells.value("F7").type, QStringLiteral("n"));
    EXPECT_EQ(book.text("F7"), QStringLiteral("90"));
    EXPECT_EQ(book.text("A13"), QStringLiteral("Total Entries: 2"));

    // One entry of three lines: three rows, one entry counted.
    screen->setSearch(QStringLiteral("!"));
    // Only the longer narration holds "!". The filter picks whole entries, so all three lines of
    // the return are exported, including those whose own accounts and amounts do not match.
    EXPECT_EQ(screen->pdfTable().rows.size(), 3u);
    EXPECT_EQ(screen->pdfTable().footer, QStringLiteral("Total Entries: 1"));
    EXPECT_EQ(screen->excelTable().summary, QStringLiteral("Total Entries: 1"));
    // A filter that leaves nothing exports the headers alone.
    screen->setSearch(QStringLiteral("nothing like this"));
    EXPECT_TRUE(screen->excelTable().rows.empty());
    EXPECT_EQ(screen->excelTable().summary, QStringLiteral("Total Entries: 0"));
}

} // namespace
} // namespace journal_screens
