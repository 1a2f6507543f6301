/*
 * Checks the two date bars of the accounting screens: one hands over a start and an end, the other
 * a single day. Each bar takes its idea of today from a FixedClock and reports a choice through a
 * callback, which the tests use to record it. A preset chip reports its dates at once, while
 * "Custom" first opens a DateRangeDialog, found among the bar's children, and reports when that is
 * accepted. The marked chips follow the dates the bar has been given, so the caller passes a new
 * choice back through setPeriod or setAsOf.
 */
#include <QApplication>
#include <QCalendarWidget>
#include <gtest/gtest.h>

#include "support/app_context_fixture.h"
#include "support/fixtures.h"
#include "screens/accounting/accounting_as_of_bar.h"
#include "screens/accounting/accounting_period_bar.h"
#include "widgets/date_range_dialog.h"
#include "screens/accounting/period_chip.h"

namespace {

// Builds a local time, at midnight unless an hour is given, which is the form in which the bars
// hand over their days.
QDateTime at(int y, int m, int d, int h = 0, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

// Gives null when no chip carries the label. The callers press the result directly, so a label
// must match the chip's text exactly.
PeriodChip* chipNamed(QWidget& bar, const QString& label) {
    for (PeriodChip* c : bar.findChildren<PeriodChip*>())
        if (c->property("chipLabel").toString() == label) return c;
    return nullptr;
}

// Waits until the dialog exists and is visible, looking it up afresh on each pass. If the wait
// runs out, the result is whatever the last pass found, which may be null, so the callers assert
// on it first.
DateRangeDialog* openDialog(QWidget& bar) {
    DateRangeDialog* found = nullptr;
    processEventsUntil([&] { return (found = bar.findChild<DateRangeDialog*>()) != nullptr && found->isVisible(); });
    return found;
}

// The count tells a pick that never came from one reported twice, which the dates alone would not
// show.
struct Picked {
    int calls = 0;
    QDateTime start;
    QDateTime end;
};

// The financial year starts in April, so February 2026 belongs to FY 25-26 and its fourth quarter.
// Quarters that have not begun are left out: on 10 April only Q1 is offered. The months are the
// current one and the one before, which for January 2026 is "Dec 25".
TEST(AccountingPeriodBar, ChipsFollowTheDeviceClock) {
    struct Case {
        QDateTime now;
        QStringList labels;
    } cases[] = {
        {at(2026, 2, 10, 11),
         {"FY 25-26", "FY 24-25", "Q1 Apr–Jun", "Q2 Jul–Sep", "Q3 Oct–Dec", "Q4 Jan–Mar", "Feb 26", "Jan 26", "Custom"}},
        {at(2026, 1, 5, 9), {"FY 25-26", "FY 24-25", "Q1 Apr–Jun", "Q2 Jul–Sep", "Q3 Oct–Dec", "Q4 Jan–Mar", "Jan 26",
                             "Dec 25", "Custom"}},
        {at(2026, 4, 10, 9), {"FY 26-27", "FY 25-26", "Q1 Apr–Jun", "Apr 26", "Mar 26", "Custom"}},
    };
    for (const Case& c : cases) {
        FixedClock clock(c.now);
        AccountingPeriodBar bar(c.now, c.now, QColor(AccountingPeriodBar::kTrialBalance), clock, {});
        EXPECT_EQ(bar.chipLabels(), c.labels) << c.now.toString().toStdString();
    }
}

TEST(AccountingPeriodBar, MarksEveryChipOfTheSameDaysAndNeverCustom) {
    FixedClock clock(at(2026, 4, 10, 9, 30));
    Picked picked;
    AccountingPeriodBar bar(at(2026, 4, 1), at(2026, 4, 10, 18), QColor(AccountingPeriodBar::kCashbook), clock,
                            [&](const QDateTime& s, const QDateTime& e) {
                                ++picked.calls;
                                picked.start = s;
                                picked.end = e;
                            });
    // The running year, quarter and month all start on 1 April and are cut at today, 10 April, so
    // they cover the same days and are marked together. The bar was given 18:00 and the clock says
    // 9:30, so the time of day does not count.
    EXPECT_EQ(bar.selectedLabels(), (QStringList{"FY 26-27", "Q1 Apr–Jun", "Apr 26"}));

    // A tap hands over the chip's own values; the bar changes only when the screen says so.
    chipNamed(bar, QStringLiteral("FY 25-26"))->click();
    EXPECT_EQ(picked.calls, 1);
    EXPECT_EQ(picked.start, at(2025, 4, 1));
    EXPECT_EQ(picked.end, at(2026, 3, 31));
    EXPECT_EQ(bar.selectedLabels().size(), 3);
    bar.setPeriod(picked.start, picked.end);
    EXPECT_EQ(bar.selectedLabels(), QStringList{"FY 25-26"});
    bar.setPeriod(at(2026, 4, 2), at(2026, 4, 3));
    EXPECT_TRUE(bar.selectedLabels().isEmpty());
}

TEST(AccountingPeriodBar, CustomRangeIsWholeDaysWithinTheLimits) {
    FixedClock clock(at(2026, 2, 10, 11));
    Picked picked;
    // The bar is a child of the window, which deletes it. The recorder and the clock are declared
    // earlier and so outlive both, as the bar refers to them.
    QWidget window;
    auto* bar = new AccountingPeriodBar(at(2025, 4, 1), at(2026, 2, 10, 11), QColor(AccountingPeriodBar::kJournal),
                                        clock, [&](const QDateTime& s, const QDateTime& e) {
                                            ++picked.calls;
                                            picked.start = s;
                                            picked.end = e;
                                        },
                                        &window);
    window.show();
    chipNamed(*bar, QStringLiteral("Custom"))->click();
    DateRangeDialog* dialog = openDialog(*bar);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->startCalendar()->minimumDate(), QDate(2020, 1, 1));
    EXPECT_EQ(dialog->endCalendar()->maximumDate(), QDate(2026, 2, 10));
    EXPECT_EQ(dialog->start(), QDate(2025, 4, 1));
    dialog->choose(QDate(2019, 6, 1), QDate(2027, 1, 1));
    EXPECT_EQ(dialog->start(), QDate(2020, 1, 1)) << "no day before 1 January 2020";
    EXPECT_EQ(dialog->end(), QDate(2026, 2, 10)) << "no day after today";
    dialog->reject();
    EXPECT_EQ(picked.calls, 0) << "cancelling changes nothing";

    chipNamed(*bar, QStringLiteral("Custom"))->click();
    // The cancelled dialog may still be waiting for its deletion. Without this wait, openDialog
    // could return the old one in place of the new.
    processEventsUntil([&] { return bar->findChildren<DateRangeDialog*>().size() == 1; });
    dialog = openDialog(*bar);
    ASSERT_NE(dialog, nullptr);
    dialog->choose(QDate(2025, 5, 15), QDate(2025, 7, 20));
    dialog->accept();
    EXPECT_EQ(picked.calls, 1);
    EXPECT_EQ(picked.start, at(2025, 5, 15));
    // The end is the last chosen day at midnight, not the end of that day.
    EXPECT_EQ(picked.end, at(2025, 7, 20));
}

TEST(AccountingAsOfBar, PastChipsShareADayAndTodayStandsAlone) {
    FixedClock clock(at(2026, 4, 1, 10));
    QDateTime picked;
    AccountingAsOfBar bar(at(2026, 3, 31), clock, [&](const QDateTime& d) { picked = d; });
    EXPECT_EQ(bar.chipLabels(),
              (QStringList{"Today", "End of Last Month", "End of Last Quarter", "End of Last FY", "Custom"}));
    // On 1 April the last month, the last quarter and the last financial year all ended the day
    // before, so one date marks three chips.
    EXPECT_EQ(bar.selectedLabels(), (QStringList{"End of Last Month", "End of Last Quarter", "End of Last FY"}));
    bar.setAsOf(at(2026, 4, 1, 18));
    EXPECT_EQ(bar.selectedLabels(), QStringList{"Today"});

    // Moving the clock to February pulls the presets apart: the last quarter then ended on 31
    // December 2025 and the last financial year on 31 March 2025.
    clock.set(at(2026, 2, 10, 10));
    bar.setAsOf(at(2026, 2, 10));
    chipNamed(bar, QStringLiteral("End of Last Quarter"))->click();
    EXPECT_EQ(picked, at(2025, 12, 31));
    chipNamed(bar, QStringLiteral("End of Last FY"))->click();
    EXPECT_EQ(picked, at(2025, 3, 31));
}

TEST(AccountingAsOfBar, CustomDateOpensOnTheAsOfDayOrToday) {
    FixedClock clock(at(2026, 2, 10, 10));
    QDateTime picked;
    QWidget window;
    auto* bar = new AccountingAsOfBar(at(2026, 5, 1), clock, [&](const QDateTime& d) { picked = d; }, &window);
    window.show();
    chipNamed(*bar, QStringLiteral("Custom"))->click();
    DateRangeDialog* dialog = openDialog(*bar);
    ASSERT_NE(dialog, nullptr);
    // A single date is asked for here, so the dialog has no second calendar and choose takes one
    // day.
    EXPECT_EQ(dialog->endCalendar(), nullptr);
    EXPECT_EQ(dialog->start(), QDate(2026, 2, 10)) << "an as-of date after today opens on today";
    dialog->choose(QDate(2025, 11, 30));
    dialog->accept();
    EXPECT_EQ(picked, at(2025, 11, 30));
}

} // namespace
