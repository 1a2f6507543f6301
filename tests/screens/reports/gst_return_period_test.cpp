/*
 * Checks the period rules behind the GST return screen without any widget: due dates, the
 * countdown's wording and colour, the selection the screen opens on, and how amounts are written
 * and read. Small builders make a selection of one kind, and each test runs a table of cases
 * through the functions and compares the answers. The current time is passed in as a value, so no
 * clock has to be set.
 */
#include <gtest/gtest.h>

#include "screens/reports/gst_return_period.h"
#include "widgets/theme_tones.h"

using namespace GstReturnPeriod;

namespace {
GstSelection month(int y, int m) {
    GstSelection s;
    s.type = GstPeriodType::monthly;
    s.month = QDate(y, m, 1);
    return s;
}
// Takes the quarter before the year, whereas month() takes the year first; both are plain ints, so
// a swap would compile.
GstSelection quarter(int q, int y) {
    GstSelection s;
    s.type = GstPeriodType::quarterly;
    s.quarter = q;
    s.year = y;
    return s;
}
GstSelection annual(int y) {
    GstSelection s;
    s.type = GstPeriodType::annual;
    s.year = y;
    return s;
}
} // namespace

TEST(GstReturnPeriod, DueDatesFollowTheSelectedPeriod) {
    // A month is due on the 11th and 20th of the next month, a quarter on the 13th and 22nd of the
    // month after it ends. The year names the April in which the financial year began, so Q4 of
    // 2024 ends in March 2025 and is due in April 2025.
    struct Case {
        const char* name;
        GstSelection sel;
        QDate gstr1, gstr3b;
    } cases[] = {
        {"December rolls into January", month(2024, 12), {2025, 1, 11}, {2025, 1, 20}},
        {"a mid-year month", month(2025, 6), {2025, 7, 11}, {2025, 7, 20}},
        {"Q1 April-June", quarter(1, 2024), {2024, 7, 13}, {2024, 7, 22}},
        {"Q2 July-September", quarter(2, 2024), {2024, 10, 13}, {2024, 10, 22}},
        {"Q3 October-December", quarter(3, 2024), {2025, 1, 13}, {2025, 1, 22}},
        {"Q4 January-March of the next year", quarter(4, 2024), {2025, 4, 13}, {2025, 4, 22}},
        {"the annual return", annual(2024), {2025, 12, 31}, {2025, 12, 31}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gstr1DueDate(c.sel), c.gstr1) << c.name;
        EXPECT_EQ(gstr3bDueDate(c.sel), c.gstr3b) << c.name;
    }
}

TEST(GstReturnPeriod, TheCountdownTruncatesWholeDays) {
    const QDate due(2026, 2, 11); // tomorrow's 00:00 seen from the 10th
    // The time left is cut towards zero. At 10:00 on the 10th 14 hours remain, which is 0 days,
    // and at 23:59 on the 11th nearly a day has passed, which is 0 again, so both read "Due
    // TODAY". The colour turns from green to amber between 4 and 3 days left, and to red from one
    // full day late.
    struct Case {
        QDateTime now;
        QString label;
        QColor colour;
    } cases[] = {
        {QDateTime(QDate(2026, 2, 10), QTime(10, 0)), QStringLiteral("Due TODAY"), tone::warningDeep},
        {QDateTime(QDate(2026, 2, 11), QTime(23, 59)), QStringLiteral("Due TODAY"), tone::warningDeep},
        {QDateTime(QDate(2026, 2, 12), QTime(10, 0)), QStringLiteral("1d overdue"), tone::danger},
        {QDateTime(QDate(2026, 2, 20), QTime(0, 0)), QStringLiteral("9d overdue"), tone::danger},
        {QDateTime(QDate(2026, 2, 8), QTime(0, 0)), QStringLiteral("3 days left"), tone::warningDeep},
        {QDateTime(QDate(2026, 2, 7), QTime(0, 0)), QStringLiteral("4 days left"), tone::success},
        {QDateTime(QDate(2026, 2, 6), QTime(23, 0)), QStringLiteral("4 days left"), tone::success},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dueDaysLabel(due, c.now), c.label) << c.now.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(dueDaysColor(due, c.now), c.colour) << c.now.toString(Qt::ISODate).toStdString();
    }
}

TEST(GstReturnPeriod, TheOpeningQuarterIsTheFinancialQuarterOfToday) {
    // January to March belong to the financial year begun the April before, so 31 March 2026 is Q4
    // of 2025 and 1 April 2026 is Q1 of 2026.
    struct Case {
        QDate today;
        int quarter, year;
    } cases[] = {
        {{2026, 2, 10}, 4, 2025}, {{2026, 1, 1}, 4, 2025}, {{2026, 3, 31}, 4, 2025}, {{2026, 4, 1}, 1, 2026},
        {{2026, 9, 30}, 2, 2026}, {{2026, 10, 1}, 3, 2026}, {{2026, 12, 31}, 3, 2026},
    };
    for (const Case& c : cases) {
        const GstSelection s = opening(c.today);
        EXPECT_EQ(s.quarter, c.quarter) << c.today.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(s.year, c.year) << c.today.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(s.month, QDate(c.today.year(), c.today.month(), 1));
        EXPECT_EQ(s.type, GstPeriodType::monthly);
    }
    EXPECT_EQ(buttonLabel(opening({2026, 2, 10})), QStringLiteral("Feb 2026"));
    EXPECT_EQ(buttonLabel(quarter(4, 2025)), QStringLiteral("Q4 2025"));
    EXPECT_EQ(buttonLabel(annual(2025)), QStringLiteral("2025"));
}

TEST(GstReturnPeriod, AmountsAndTypedValues) {
    // Digits are grouped the Indian way, three and then twos, and the minus sign stands before the
    // rupee sign.
    EXPECT_EQ(money(123456.789), QStringLiteral("₹1,23,456.79"));
    EXPECT_EQ(money(-1500), QStringLiteral("−₹1,500.00"));
    EXPECT_EQ(magnitude(-1500), QStringLiteral("₹1,500.00"));
    EXPECT_EQ(magnitude(0), QStringLiteral("₹0.00"));
    struct Case {
        const char* typed;
        double value;
    } cases[] = {{"1500", 1500},  {"1,500.50", 1500.5}, {"₹ 250", 250}, {" 12.", 12}, {".5", 0.5},
                 {"abc", 0},      {"", 0},              {"-20", 0},     {"1e5", 0},   {"12abc", 0}};
    // Commas, spaces and the rupee sign are dropped; text that is then no plain unsigned decimal
    // counts as 0, so "1e5" and "12abc" give 0 rather than a part of what was typed.
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(typedAmount(QString::fromUtf8(c.typed)), c.value) << c.typed;
}
