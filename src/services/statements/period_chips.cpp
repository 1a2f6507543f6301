/*
 * Builds the ready-made periods and as-of dates from a single `now`, with bounds and labels taken
 * from the financial-year helpers. The chips are appended in display order, and a current year or
 * quarter that would end after `now` is cut there.
 */
#include "services/statements/period_chips.h"

#include <QLocale>
#include <algorithm>

#include "services/statements/financial_year.h"

namespace PeriodChips {

namespace {
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0)); }
QString shortMonth(const QDate& d) { return FinancialYear::monthShortYear(d); }
} // namespace

bool sameDay(const QDateTime& a, const QDateTime& b) { return a.date() == b.date(); }

std::vector<Period> periods(const QDateTime& now) {
    using namespace FinancialYear;
    const int fy = fyYear(now.date());
    // On 31 March at 15:00 the year's end stays at 00:00 of that day, as it is not later than
    // `now`; sameDay ignores the difference.
    const auto upToNow = [&](const QDateTime& end) { return end > now ? now : end; };
    std::vector<Period> out;
    out.push_back({hyphenLabel(fy), day(fy, 4, 1), upToNow(day(fy + 1, 3, 31))});
    out.push_back({hyphenLabel(fy - 1), day(fy - 1, 4, 1), day(fy, 3, 31)});
    static const char* const names[] = {"Q1 Apr\u2013Jun", "Q2 Jul\u2013Sep", "Q3 Oct\u2013Dec", "Q4 Jan\u2013Mar"};
    for (int q = 1; q <= 4; ++q) {
        const auto [first, last] = quarterBounds(fy, q);
        // Quarters run in time order, so the first one not yet begun ends the loop: on 10 August
        // the chips stop after Q2.
        if (startOfDay(first) > now) break;
        out.push_back({QString::fromUtf8(names[q - 1]), startOfDay(first), upToNow(startOfDay(last))});
    }
    const QDate today = now.date();
    const QDate firstOfMonth(today.year(), today.month(), 1);
    out.push_back({shortMonth(today), startOfDay(firstOfMonth), now});
    // Stepping back from the 1st avoids shortened days and crosses the year correctly: January
    // leads to 1 December.
    const QDate lastMonth = firstOfMonth.addMonths(-1);
    out.push_back({shortMonth(lastMonth), startOfDay(lastMonth), startOfDay(firstOfMonth.addDays(-1))});
    return out;
}

std::vector<AsOf> asOfDates(const QDateTime& now) {
    using namespace FinancialYear;
    const QDate today = now.date();
    // The current year begins on 1 April of `fy`, so the last one ended on 31 March of the same
    // calendar year.
    const int fy = fyYear(today);
    return {{QStringLiteral("Today"), now},
            {QStringLiteral("End of Last Month"), startOfDay(QDate(today.year(), today.month(), 1).addDays(-1))},
            {QStringLiteral("End of Last Quarter"), startOfDay(endOfLastQuarter(today))},
            {QStringLiteral("End of Last FY"), day(fy, 3, 31)}};
}

} // namespace PeriodChips
