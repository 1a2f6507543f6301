// The expense list's figures on a fixed device clock: the periods and the ranges a load reads, the
// filter, the search and the day groups, and the analysis of what is loaded.

#include <gtest/gtest.h>

#include "services/expenses/expense_list_figures.h"

namespace {

// Local time, with noon as the default, so a date given without an hour sits well away from both
// midnights.
QDateTime at(int y, int m, int d, int h = 12, int min = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms));
}

// The id is made from the moment and the amount, so two expenses that agree in both share an id.
// The tests tell expenses apart by amount or category instead.
Expense expense(const QDateTime& date, const QString& category, double amount, const QString& mode = "cash") {
    Expense e(date);
    e.expenseId = QStringLiteral("E-%1-%2").arg(date.toMSecsSinceEpoch()).arg(amount);
    e.expenseCategory = category;
    e.amount = amount;
    e.paymentMode = mode;
    return e;
}

// Whether an expense dated `date` falls in the range a load of the figures' period reads on `now`.
bool loads(const ExpenseListFigures& f, const QDateTime& now, const QDateTime& date) {
    // Both ends count as inside, which is why queryEnd has to be the last millisecond of a day and
    // not the next midnight.
    return date >= f.from() && date <= f.queryEnd(now);
}

// ---- periods ----

TEST(ExpenseListPeriods, TheFinancialYearAndQuarterTurnOnTheFirstOfApril) {
    struct Case {
        QDate today;
        int fyStart;
        int quarter;
    };
    // January to March is quarter 4 of the year that began the April before: 31 March 2026 gives
    // 2025 and quarter 4, and one day later it is 2026 and quarter 1.
    const Case cases[] = {
        {QDate(2026, 4, 1), 2026, 1}, {QDate(2026, 3, 31), 2025, 4}, {QDate(2026, 6, 30), 2026, 1},
        {QDate(2026, 7, 1), 2026, 2}, {QDate(2026, 12, 31), 2026, 3}, {QDate(2027, 1, 1), 2026, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExpensePeriods::currentFyStart(c.today), c.fyStart) << c.today.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(ExpensePeriods::currentQuarter(c.today), c.quarter) << c.today.toString(Qt::ISODate).toStdString();
        // New figures take their year and quarter from the clock they are built with, before any
        // period is chosen.
        ExpenseListFigures f(QDateTime(c.today, QTime(9, 0)));
        EXPECT_EQ(f.fyStart(), c.fyStart);
        EXPECT_EQ(f.quarter(), c.quarter);
    }
}

TEST(ExpenseListPeriods, EachPeriodReadsWholeDaysUpToTheEndOfToday) {
    const QDateTime now = at(2026, 12, 14, 10, 30);
    struct Case {
        ExpensePeriod period;
        int offset;
        QDateTime from;
        QDateTime end;
        QString title;
    };
    // A running period stops at the end of today, while a past financial year stops at its own 31
    // March. The week is today and the six days before it, so from 14 December it starts on the
    // 8th.
    const Case cases[] = {
        {ExpensePeriod::today, 0, at(2026, 12, 14, 0), at(2026, 12, 14, 23, 59, 59, 999), "Today"},
        {ExpensePeriod::week, 0, at(2026, 12, 8, 0), at(2026, 12, 14, 23, 59, 59, 999), "Last 7 Days"},
        {ExpensePeriod::month, 0, at(2026, 12, 1, 0), at(2026, 12, 14, 23, 59, 59, 999), "December 2026"},
        {ExpensePeriod::fy, 0, at(2026, 4, 1, 0), at(2026, 12, 14, 23, 59, 59, 999), "FY 26-27"},
        {ExpensePeriod::fy, -1, at(2025, 4, 1, 0), at(2026, 3, 31, 23, 59, 59, 999), "FY 25-26"},
        {ExpensePeriod::fy, -2, at(2024, 4, 1, 0), at(2025, 3, 31, 23, 59, 59, 999), "FY 24-25"},
    };
    for (const Case& c : cases) {
        ExpenseListFigures f(now);
        // setFyOffset both selects the financial year as the period and says which one: 0 is the
        // current year, -1 the one before.
        if (c.period == ExpensePeriod::fy)
            f.setFyOffset(c.offset, now);
        else
            f.applyPeriod(c.period, now);
        EXPECT_EQ(f.from(), c.from) << c.title.toStdString();
        EXPECT_EQ(f.queryEnd(now), c.end) << c.title.toStdString();
        EXPECT_EQ(f.periodTitle(), c.title);
    }
    // Later today is still today: an expense dated after the moment the week was chosen is read.
    ExpenseListFigures week(now);
    week.applyPeriod(ExpensePeriod::week, now);
    EXPECT_TRUE(loads(week, now, at(2026, 12, 14, 22, 15)));
    // One millisecond before the week's first midnight, so this pins the exact lower edge of the
    // range.
    EXPECT_FALSE(loads(week, now, at(2026, 12, 7, 23, 59, 59, 999)));
}

TEST(ExpenseListPeriods, AQuarterHoldsItsLastMillisecondAndNotTheNextDay) {
    // The clock stands in quarter 4 of the same financial year, so the range must end with quarter
    // 3 itself and not with today.
    const QDateTime now = at(2027, 2, 10);
    ExpenseListFigures f(now);
    f.setQuarter(3, now);
    EXPECT_EQ(f.periodTitle(), QStringLiteral("Q3 Oct–Dec  ·  FY 26-27"));
    EXPECT_TRUE(loads(f, now, at(2026, 10, 1, 0)));
    EXPECT_TRUE(loads(f, now, at(2026, 12, 31, 23, 59, 59, 999)));
    EXPECT_FALSE(loads(f, now, at(2027, 1, 1, 0)));
    EXPECT_FALSE(loads(f, now, at(2026, 9, 30, 23, 59, 59, 999)));
}

TEST(ExpenseListPeriods, AQuarterNotYetBegunReadsNothing) {
    const QDateTime june = at(2026, 6, 15);
    ExpenseListFigures f(june);
    // Quarter 4 of FY 26-27 starts in January 2027, months after this June clock. The end stays
    // behind the start, and an inverted range matches nothing without needing a special case.
    f.setQuarter(4, june);
    EXPECT_EQ(f.from(), at(2027, 1, 1, 0));
    EXPECT_GT(f.from(), f.queryEnd(june)) << "a start after the end of today matches no expense";
    EXPECT_EQ(f.periodTitle(), QStringLiteral("Q4 Jan–Mar  ·  FY 26-27"));
}

TEST(ExpenseListPeriods, ACustomRangeOfOneDayReadsTheWholeDay) {
    const QDateTime now = at(2026, 12, 14);
    ExpenseListFigures f(now);
    // The range is given as bare dates, so the end has to be widened to 23:59:59.999; left at
    // midnight, a one-day range would hold a single instant.
    f.setCustomRange(QDate(2026, 12, 1), QDate(2026, 12, 1));
    EXPECT_EQ(f.period(), ExpensePeriod::custom);
    EXPECT_EQ(f.from(), at(2026, 12, 1, 0));
    EXPECT_EQ(f.queryEnd(now), at(2026, 12, 1, 23, 59, 59, 999));
    EXPECT_EQ(f.periodTitle(), QStringLiteral("01 Dec 2026 – 01 Dec 2026"));
    // Choosing "Custom" again keeps the range picked.
    f.applyPeriod(ExpensePeriod::custom, now);
    EXPECT_EQ(f.from(), at(2026, 12, 1, 0));
}

TEST(ExpenseListPeriods, LabelsCutTheCenturyOfEachYear) {
    EXPECT_EQ(ExpensePeriods::fyLabel(2025), QStringLiteral("FY 25-26"));
    // The second year is taken modulo 100 and padded to two digits: 2099 + 1 = 2100 gives "00".
    EXPECT_EQ(ExpensePeriods::fyLabel(2099), QStringLiteral("FY 99-00"));
    EXPECT_EQ(ExpensePeriods::qLabel(2), QStringLiteral("Q2 Jul–Sep"));
}

// ---- filter, search and groups ----

class ExpenseListFilterTest : public ::testing::Test {
protected:
    // Hides "rent" in a different field of each of the first five expenses: category, description
    // ("Parent"), payee ("Rentals"), custom name ("Current") and reference. The next two do not
    // contain it, and the last has it but is deleted. Every amount is different, so an amount
    // identifies its expense in the checks.
    void SetUp() override {
        Expense rent = expense(at(2026, 12, 10, 9), "Rent", 15000);
        Expense described = expense(at(2026, 12, 9, 9), "Misc", 200);
        described.description = QStringLiteral("Parent meeting tea");
        Expense payee = expense(at(2026, 12, 8, 9), "Maintenance", 300);
        payee.vendorName = QStringLiteral("Sharma Rentals");
        Expense custom = expense(at(2026, 12, 7, 9), "Custom", 400);
        custom.customCategory = QStringLiteral("Current bill");
        Expense reference = expense(at(2026, 12, 6, 9), "Telephone", 500);
        reference.referenceNo = QStringLiteral("RENT/2026/12");
        Expense spaced = expense(at(2026, 12, 5, 9), "Salary", 600);
        spaced.description = QStringLiteral("Ravi advance");
        Expense plain = expense(at(2026, 12, 4, 9), "Custom", 700);
        Expense gone = expense(at(2026, 12, 3, 9), "Rent", 800);
        gone.isDeleted = true;
        figures.setLoaded({plain, gone, spaced, reference, custom, payee, described, rent});
    }
    // Names expenses by amount. QString::number keeps six significant digits, so amounts of a
    // million or more would turn into exponent form and no longer match plain text.
    QStringList ids(const std::vector<Expense>& list) const {
        QStringList out;
        for (const Expense& e : list) out << QString::number(e.amount);
        return out;
    }

    // GoogleTest builds a new fixture for each test, so a filter set in one test does not reach
    // the next.
    ExpenseListFigures figures{at(2026, 12, 14)};
};

TEST_F(ExpenseListFilterTest, DeletedExpensesNeverShowAndTheRestAreNewestFirst) {
    EXPECT_EQ(ids(figures.expenses()), QStringList({"15000", "200", "300", "400", "500", "600", "700"}));
    // The deleted 800 is also in "Rent", so a count of 2 or a total of 18500 would mean it had
    // slipped back in.
    EXPECT_EQ(figures.categoryCount("Rent"), 1);
    EXPECT_DOUBLE_EQ(figures.total(), 17700);
}

TEST_F(ExpenseListFilterTest, TheSearchIgnoresCaseAcrossEveryTextField) {
    struct Case {
        QString search;
        QString category;
        QStringList found;
    };
    // The search text is not trimmed: a single blank is looked for literally and finds the four
    // expenses whose description, payee or custom name has a space in it.
    const Case cases[] = {
        {"RENT", "All", {"15000", "200", "300", "400", "500"}}, // category, description, payee, custom name ("Current"), reference
        {" ", "All", {"200", "300", "400", "600"}},            // only fields that hold a blank
        {"", "Custom", {"400", "700"}},                         // every Custom expense, named or not
        {"rent", "Rent", {"15000"}},
        {"nothing like it", "All", {}},
    };
    for (const Case& c : cases) {
        // Search and category are both set for each case, as the same figures are reused and a
        // value left from the case before would narrow this one too.
        figures.setSearch(c.search);
        figures.setCategory(c.category);
        EXPECT_EQ(ids(figures.filtered()), c.found) << "search '" << c.search.toStdString() << "' in " << c.category.toStdString();
        // Holds for each case because at least one of the two filters is set; a search that is
        // just a blank counts as a filter as well.
        EXPECT_TRUE(figures.filtering());
    }
    figures.clearFilters();
    EXPECT_FALSE(figures.filtering());
    EXPECT_EQ(figures.filtered().size(), figures.expenses().size());
}

TEST_F(ExpenseListFilterTest, AFilterNarrowsTheListButNotTheAnalysis) {
    // Flattens the day groups into text such as "2026-12-10=15000", with "+" between the amounts
    // of one day, so that a single comparison covers days, order and contents.
    const auto groupAmounts = [&] {
        QStringList out;
        for (const ExpenseListFigures::DayGroup& g : figures.dateGroups())
            out << g.day.toString(Qt::ISODate) + QLatin1Char('=') + ids(g.expenses).join(QLatin1Char('+'));
        return out;
    };
    figures.setCategory("Rent");
    EXPECT_DOUBLE_EQ(figures.filteredTotal(), 15000);
    EXPECT_EQ(groupAmounts(), QStringList({"2026-12-10=15000"}));
    EXPECT_DOUBLE_EQ(figures.total(), 17700);
    // Seven expenses make six categories: the two under "Custom" add up together although one has
    // a custom name, and the category filter set above does not apply here.
    EXPECT_EQ(figures.categoryTotals().size(), 6u);
    figures.setSearch("no such thing");
    EXPECT_DOUBLE_EQ(figures.filteredTotal(), 0.0);
    EXPECT_TRUE(figures.dateGroups().empty());
    // Lifts the category filter first; with "Rent" still in force the search below would find
    // 15000 and not all five matches.
    figures.setCategory(ExpenseListFigures::kAll);
    figures.setSearch("RENT");
    // 15000 + 200 + 300 + 400 + 500, the five expenses that hold "rent" in some field.
    EXPECT_DOUBLE_EQ(figures.filteredTotal(), 16400);
    EXPECT_EQ(groupAmounts(), QStringList({"2026-12-10=15000", "2026-12-09=200", "2026-12-08=300", "2026-12-07=400",
                                           "2026-12-06=500"}));
}

// Newest first; expenses of one moment keep the order they were given in, whatever came between,
// whether they come oldest first as the store reads them or in no order at all.
TEST(ExpenseListGroups, ExpensesOfOneMomentKeepTheOrderGiven) {
    const QDateTime early = at(2026, 12, 1, 9), middle = at(2026, 12, 1, 18), late = at(2026, 12, 2, 9);
    // A deleted expense placed between others of one moment: dropping it must not disturb their
    // order.
    Expense gone = expense(middle, "Rent", 9);
    gone.isDeleted = true;
    struct Case {
        const char* name;
        std::vector<Expense> given;
        QStringList newestFirst;
    };
    // Simply reversing a list that comes oldest first would also flip the ties: the two late
    // expenses, given as 2 then 4, would come out as 4, 2. The expected lists keep 2 before 4 and
    // 1, 3, 5 in the order given.
    const Case cases[] = {
        {"no order",
         {expense(early, "Rent", 1), expense(late, "Rent", 2), expense(early, "Misc", 3), expense(late, "Misc", 4),
          gone, expense(early, "Salary", 5)},
         {"2", "4", "1", "3", "5"}},
        {"oldest first",
         {expense(early, "Rent", 1), expense(early, "Misc", 3), expense(early, "Salary", 5), gone,
          expense(middle, "Misc", 6), expense(late, "Rent", 2), expense(late, "Misc", 4)},
         {"2", "4", "6", "1", "3", "5"}},
        {"one moment", {expense(late, "Rent", 2), expense(late, "Misc", 4)}, {"2", "4"}},
    };
    for (const Case& c : cases) {
        ExpenseListFigures f(at(2026, 12, 14));
        f.setLoaded(c.given);
        QStringList amounts;
        for (const Expense& e : f.expenses()) amounts << QString::number(e.amount);
        EXPECT_EQ(amounts, c.newestFirst) << c.name;
    }
}

TEST(ExpenseListGroups, ADayIsOneGroupNewestFirstAndYesterdayCrossesTheMonth) {
    ExpenseListFigures f(at(2026, 12, 1, 10));
    // Two of the four share 30 November and are given with the earlier one first, so the group
    // must both merge them and turn them round.
    f.setLoaded({expense(at(2026, 11, 30, 9), "Rent", 100), expense(at(2026, 11, 30, 18), "Misc", 50),
                 expense(at(2026, 12, 1, 8), "Salary", 10), expense(at(2026, 11, 29, 23), "Misc", 5)});
    const auto groups = f.dateGroups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].day, QDate(2026, 12, 1));
    EXPECT_EQ(groups[1].day, QDate(2026, 11, 30));
    ASSERT_EQ(groups[1].expenses.size(), 2u);
    EXPECT_DOUBLE_EQ(groups[1].expenses[0].amount, 50) << "18:00 before 09:00";
    EXPECT_DOUBLE_EQ(groups[1].total, 150);
    const QDate today(2026, 12, 1);
    EXPECT_EQ(ExpenseListFigures::groupLabel(groups[0].day, today), QStringLiteral("Today"));
    EXPECT_EQ(ExpenseListFigures::groupLabel(groups[1].day, today), QStringLiteral("Yesterday"));
    // Days older than yesterday are labelled with the weekday and date, without a year.
    EXPECT_EQ(ExpenseListFigures::groupLabel(groups[2].day, today), QStringLiteral("Sun, 29 Nov"));
    // Yesterday is worked out on whole dates, so it holds across a change of year as well as of
    // month.
    EXPECT_EQ(ExpenseListFigures::groupLabel(QDate(2025, 12, 31), QDate(2026, 1, 1)), QStringLiteral("Yesterday"));
}

// ---- analysis ----

TEST(ExpenseListAnalysis, NothingLoadedGivesZeroesAndNoSections) {
    ExpenseListFigures f(at(2026, 12, 14));
    // With a count of zero the average must come out as 0 and not as a division by zero, which
    // would give NaN in the text.
    f.setLoaded({});
    EXPECT_EQ(ExpenseMoney::whole(f.total()), QStringLiteral("₹0"));
    EXPECT_EQ(QString::number(f.count()), QStringLiteral("0"));
    EXPECT_EQ(ExpenseMoney::whole(f.average()), QStringLiteral("₹0"));
    EXPECT_EQ(ExpenseMoney::whole(f.largest()), QStringLiteral("₹0"));
    EXPECT_EQ(ExpenseMoney::money(f.total()), QStringLiteral("₹0.00"));
    EXPECT_TRUE(f.categoryTotals().empty());
    EXPECT_TRUE(f.modeTotals().empty());
    EXPECT_TRUE(f.monthlyTrend().empty());
    EXPECT_FALSE(f.panelOffersTrend());
    EXPECT_FALSE(f.columnShowsTrend());
}

TEST(ExpenseListAnalysis, CategoriesLargestFirstWithTiesInFirstSeenOrderAndModesAsSeen) {
    ExpenseListFigures f(at(2026, 12, 14));
    // Telephone, Rent and Misc tie at 300, so their order can come just from where they are first
    // met in the newest-first list.
    f.setLoaded({expense(at(2026, 12, 14, 9), "Telephone", 300, "upi"),
                 expense(at(2026, 12, 13, 9), "Rent", 300, "cash"),
                 expense(at(2026, 12, 12, 9), "Salary", 1000, "cheque"),
                 expense(at(2026, 12, 11, 9), "rent", 100, "upi"),
                 expense(at(2026, 12, 10, 9), "Misc", 300, "cash")});
    const auto cats = f.categoryTotals();
    ASSERT_EQ(cats.size(), 5u);
    EXPECT_EQ(cats[0].first, QStringLiteral("Salary"));
    EXPECT_EQ(cats[1].first, QStringLiteral("Telephone"));
    EXPECT_EQ(cats[2].first, QStringLiteral("Rent"));
    EXPECT_EQ(cats[3].first, QStringLiteral("Misc"));
    EXPECT_EQ(cats[4].first, QStringLiteral("rent")) << "categories are compared as stored";
    const auto modes = f.modeTotals();
    ASSERT_EQ(modes.size(), 3u);
    // The mode totals run 400, 600, 1000, which shows that modes are not sorted by amount as
    // categories are, but stay in the order they are first met.
    EXPECT_EQ(modes[0], std::make_pair(QStringLiteral("upi"), 400.0));
    EXPECT_EQ(modes[1], std::make_pair(QStringLiteral("cash"), 600.0));
    EXPECT_EQ(modes[2], std::make_pair(QStringLiteral("cheque"), 1000.0));
    // The loaded total is 300 + 300 + 1000 + 100 + 300 = 2000, so 600 is 30% of it, and the
    // average over five expenses is 400.
    EXPECT_EQ(ExpenseListFigures::percent(ExpenseListFigures::share(600, f.total())), QStringLiteral("30%"));
    EXPECT_EQ(ExpenseListFigures::percent(ExpenseListFigures::share(1, 200)), QStringLiteral("1%")) << "0.5 rounds up";
    // A whole of zero gives a share of zero instead of dividing by it.
    EXPECT_EQ(ExpenseListFigures::percent(ExpenseListFigures::share(5, 0)), QStringLiteral("0%"));
    EXPECT_DOUBLE_EQ(f.average(), 400);
    EXPECT_DOUBLE_EQ(f.largest(), 1000);
}

TEST(ExpenseListAnalysis, MonthsRunOldestFirstAcrossTheYearsEnd) {
    ExpenseListFigures f(at(2025, 2, 10));
    f.setFyOffset(0, at(2025, 2, 10));
    // setLoaded keeps what it is given even outside the chosen period: the expense of 31 March
    // 2024 lies an hour before FY 24-25 begins, yet it appears in the monthly trend. The quarters
    // leave it out.
    f.setLoaded({expense(at(2025, 1, 5), "Rent", 100), expense(at(2024, 12, 20), "Rent", 50),
                 expense(at(2024, 12, 2), "Misc", 25), expense(at(2024, 4, 1, 0), "Misc", 10),
                 expense(at(2024, 3, 31, 23), "Misc", 1000)});
    const auto months = f.monthlyTrend();
    // Five expenses fall in four months, as December's 50 and 25 merge into 75. Months without
    // expenses get no entry, so April is followed directly by December.
    ASSERT_EQ(months.size(), 4u);
    EXPECT_EQ(months[0], std::make_pair(QStringLiteral("Mar 24"), 1000.0));
    EXPECT_EQ(months[2], std::make_pair(QStringLiteral("Dec 24"), 75.0));
    EXPECT_EQ(months[3], std::make_pair(QStringLiteral("Jan 25"), 100.0));
    // The financial year on show is FY 24-25: March 2024 belongs to the year before.
    const auto quarters = f.quarterlyTrend();
    ASSERT_EQ(quarters.size(), 4u);
    EXPECT_EQ(quarters[0].first, QStringLiteral("Q1\nApr-Jun"));
    EXPECT_DOUBLE_EQ(quarters[0].second, 10);
    // Unlike months, quarters always come as a full set of four, so an empty one stays in the list
    // with zero.
    EXPECT_DOUBLE_EQ(quarters[1].second, 0);
    EXPECT_DOUBLE_EQ(quarters[2].second, 75);
    EXPECT_DOUBLE_EQ(quarters[3].second, 100);
    EXPECT_TRUE(f.chartsQuarters());
    // The year before on show moves the quarters with it.
    f.setFyOffset(-1, at(2025, 2, 10));
    // Nothing is loaded again after the offset changes: the quarters are worked out from the
    // expenses already held, and March 2024 is now quarter 4 of the year on show.
    EXPECT_DOUBLE_EQ(f.quarterlyTrend()[3].second, 1000);
}

TEST(ExpenseListAnalysis, TheTrendIsOfferedForTwoMonthsOrAQuarterOfTheYear) {
    const QDateTime now = at(2026, 12, 14);
    ExpenseListFigures today(now);
    today.applyPeriod(ExpensePeriod::today, now);
    today.setLoaded({expense(at(2026, 12, 14, 9), "Rent", 100)});
    EXPECT_TRUE(today.panelOffersTrend()) << "one month, but a quarter of this year holds it";
    // The column is stricter than the panel: a single month is not enough for it, even when a
    // quarter of the year has a figure.
    EXPECT_FALSE(today.columnShowsTrend());

    ExpenseListFigures old(now);
    old.setCustomRange(QDate(2023, 5, 1), QDate(2023, 5, 31));
    // Two expenses but one month, and no quarter of the year on show holds them, so neither ground
    // for offering a trend is met.
    old.setLoaded({expense(at(2023, 5, 9), "Rent", 100), expense(at(2023, 5, 19), "Rent", 100)});
    EXPECT_FALSE(old.panelOffersTrend()) << "one month of an earlier year";
}

TEST(ExpenseListAnalysis, BarsStandBetweenTheMinimumAndTheFullHeight) {
    const ExpenseListFigures::Totals zero{{"Q1", 0}, {"Q2", 0}, {"Q3", 0}, {"Q4", 0}};
    // The maximum is never taken as zero here, so that bar heights can be divided by it when all
    // quarters are empty.
    EXPECT_DOUBLE_EQ(ExpenseListFigures::quarterChartMax(zero), 1.0);
    for (const auto& q : zero)
        EXPECT_DOUBLE_EQ(ExpenseListFigures::barHeight(q.second, ExpenseListFigures::quarterChartMax(zero)), 2.0);
    // Heights scale to 80 with a floor of 2: 500 of 1000 gives 40, while 1 of 1000 would give 0.08
    // and is raised to 2.
    EXPECT_DOUBLE_EQ(ExpenseListFigures::barHeight(500, 1000), 40.0);
    EXPECT_DOUBLE_EQ(ExpenseListFigures::barHeight(1000, 1000), 80.0);
    EXPECT_DOUBLE_EQ(ExpenseListFigures::barHeight(1, 1000), 2.0);
    EXPECT_DOUBLE_EQ(ExpenseListFigures::barHeight(5, 0), 2.0);
}

TEST(ExpenseMoneyForms, IndianGroupingWithAndWithoutPaise) {
    // The last three digits form one group and those before go in pairs, so 123456 reads 1,23,456.
    EXPECT_EQ(ExpenseMoney::money(123456.5), QStringLiteral("₹1,23,456.50"));
    EXPECT_EQ(ExpenseMoney::whole(123456), QStringLiteral("₹1,23,456"));
    // Half a rupee rounds up, 1234.5 to 1,235; rounding halves to the even number would give
    // 1,234.
    EXPECT_EQ(ExpenseMoney::whole(1234.5), QStringLiteral("₹1,235"));
}

} // namespace

// Ten expenses of ₹0.10 add up to 0.9999999999999999 as doubles; every figure of the list must
// still say exactly ₹1.00, the same as the books.
TEST(ExpenseListAnalysis, EveryTotalIsAddedInWholePaise) {
    ExpenseListFigures f(at(2026, 12, 14));
    std::vector<Expense> dimes;
    for (int i = 0; i < 10; ++i) dimes.push_back(expense(at(2026, 12, 14, 9, i), "Tea", 0.10));
    f.setLoaded(dimes);
    const auto groups = f.dateGroups();
    // These sizes are asserted first because front() on an empty list below would be undefined
    // behaviour.
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(f.categoryTotals().size(), 1u);
    ASSERT_EQ(f.monthlyTrend().size(), 1u);
    for (const auto& [figure, value] : std::vector<std::pair<const char*, double>>{
             {"total", f.total()},
             {"filtered total", f.filteredTotal()},
             {"day group", groups.front().total},
             {"category", f.categoryTotals().front().second},
             {"payment mode", f.modeTotals().front().second},
             {"month", f.monthlyTrend().front().second},
             {"quarter", f.quarterlyTrend()[2].second}})
        EXPECT_EQ(value, 1.0) << figure;
}

// Sums kept in paise across days, months and quarters end each group on the paisa, and a category
// or mode met once keeps its amount as stored, as adding it to nothing always has.
TEST(ExpenseListAnalysis, GroupsMonthsAndQuartersEachEndOnThePaisa) {
    ExpenseListFigures f(at(2026, 12, 14));
    f.setFyOffset(0, at(2026, 12, 14));
    std::vector<Expense> given;
    // Adds a run of 0.10 expenses one minute apart, a value doubles cannot hold exactly, so plain
    // addition would drift off the paisa.
    const auto dimes = [&](const QDateTime& first, int count, const char* category, const char* mode) {
        for (int i = 0; i < count; ++i) given.push_back(expense(first.addSecs(60 * i), category, 0.10, mode));
    };
    // Seven expenses from 23:50 end at 23:56, so the run stays on the last day of both September
    // and quarter 2, right up against the boundary.
    dimes(at(2026, 9, 30, 23, 50), 7, "Tea", "cash");
    dimes(at(2026, 12, 13, 9), 3, "Tea", "upi");
    dimes(at(2026, 12, 14, 9), 10, "Tea", "cash");
    // An amount finer than a paisa separates the two rules: the day adds up to 1.00 + 12.35 =
    // 13.35, while its category and its mode, each met once, keep 12.345.
    given.push_back(expense(at(2026, 12, 14, 10), "Rent", 12.345, "cheque"));
    // Dated after the figures' clock but still counted, since setLoaded does not drop expenses by
    // date.
    dimes(at(2027, 1, 1, 0), 2, "Misc", "upi");
    f.setLoaded(given);

    using Totals = ExpenseListFigures::Totals;
    std::vector<std::pair<QDate, double>> groups;
    for (const auto& g : f.dateGroups()) groups.emplace_back(g.day, g.total);
    EXPECT_EQ(groups, (std::vector<std::pair<QDate, double>>{{QDate(2027, 1, 1), 0.2},
                                                             {QDate(2026, 12, 14), 13.35},
                                                             {QDate(2026, 12, 13), 0.3},
                                                             {QDate(2026, 9, 30), 0.7}}));
    // 0.7 + 0.3 + 13.35 + 0.2, so the total agrees with the sum of the day groups above.
    EXPECT_EQ(f.total(), 14.55);
    EXPECT_EQ(f.filteredTotal(), 14.55);
    EXPECT_EQ(f.categoryTotals(), (Totals{{"Rent", 12.345}, {"Tea", 2.0}, {"Misc", 0.2}}));
    // Modes follow the newest-first list: January's upi comes first, then the 10:00 cheque of 14
    // December, then that morning's cash.
    EXPECT_EQ(f.modeTotals(), (Totals{{"upi", 0.5}, {"cheque", 12.345}, {"cash", 1.7}}));
    EXPECT_EQ(f.monthlyTrend(), (Totals{{"Sep 26", 0.7}, {"Dec 26", 13.65}, {"Jan 27", 0.2}}));
    const Totals quarters = f.quarterlyTrend();
    ASSERT_EQ(quarters.size(), 4u);
    EXPECT_EQ((std::vector<double>{quarters[0].second, quarters[1].second, quarters[2].second, quarters[3].second}),
              (std::vector<double>{0.0, 0.7, 13.65, 0.2}));
}
