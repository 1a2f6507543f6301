/*
 * Turns calendar dates into April-to-March financial years, quarters and labels, and cuts a period
 * into labelled ranges. subPeriods uses most of the rest: it walks months, or financial years and
 * their quarters, stretches each part to whole days with startOfDay and endOfDay, clips it to the
 * requested period and names it through rangeLabel. Apart from one shared constant locale there is
 * no state, so the functions can be called in any order.
 */
#include "services/statements/financial_year.h"

#include <QLocale>
#include <algorithm>

namespace FinancialYear {

namespace {
// The C locale's month names are the three-letter English ones; the British locale's data writes
// September "Sept".
const QLocale& english() {
    static const QLocale locale = QLocale::c();
    return locale;
}

// Monthly labels read `month` alone, the other modes read `fy` and `quarter`; that is why
// subPeriods can pass 0 for both when it walks months.
QString rangeLabel(SubPeriodMode mode, RangeLabels labels, int fy, int quarter, const QDate& month) {
    switch (mode) {
    case SubPeriodMode::Monthly:
        return labels == RangeLabels::Keys ? english().toString(month, QStringLiteral("yyyy-MM")) : monthYear(month);
    case SubPeriodMode::Quarterly:
        return labels == RangeLabels::Keys ? QStringLiteral("%1-Q%2").arg(fy).arg(quarter)
                                           : QStringLiteral("Q%1 FY%2-%3").arg(quarter).arg(yr(fy), yr(fy + 1));
    case SubPeriodMode::FinancialYear:
        return labels == RangeLabels::Keys ? QStringLiteral("%1-%2").arg(fy).arg(fy + 1) : dashLabel(fy);
    }
    return {};
}
} // namespace

int fyYear(const QDate& date) { return date.month() < 4 ? date.year() - 1 : date.year(); }

// The second modulo keeps the result within 0 to 99 even for a negative year: -1 % 100 is -1, plus
// 100 is 99. For 1999 + 1 the result is 0, padded to "00".
QString yr(int year) { return QStringLiteral("%1").arg(((year % 100) + 100) % 100, 2, 10, QLatin1Char('0')); }

QString hyphenLabel(int year) { return QStringLiteral("FY ") + yr(year) + u'-' + yr(year + 1); }

QString dashLabel(int year) { return QStringLiteral("FY ") + yr(year) + QChar(0x2013) + yr(year + 1); }

std::pair<QDate, QDate> quarterBounds(int fy, int quarter) {
    switch (quarter) {
    case 1: return {QDate(fy, 4, 1), QDate(fy, 6, 30)};
    case 2: return {QDate(fy, 7, 1), QDate(fy, 9, 30)};
    case 3: return {QDate(fy, 10, 1), QDate(fy, 12, 31)};
    // Quarter 4 lies in the next calendar year. Any number other than 1 to 3 lands here too.
    default: return {QDate(fy + 1, 1, 1), QDate(fy + 1, 3, 31)};
    }
}

QDate endOfLastQuarter(const QDate& date) {
    const int m = date.month();
    if (m >= 4 && m <= 6) return QDate(date.year(), 3, 31);
    if (m >= 7 && m <= 9) return QDate(date.year(), 6, 30);
    if (m >= 10) return QDate(date.year(), 9, 30);
    // January to March: the quarter before ended in the previous calendar year, so 10 February
    // 2026 gives 31 December 2025.
    return QDate(date.year() - 1, 12, 31);
}

QDateTime startOfDay(const QDate& date) { return QDateTime(date, QTime(0, 0)); }

QDateTime endOfDay(const QDate& date) { return QDateTime(date, QTime(23, 59, 59, 999)); }

QDateTime balanceStart() { return startOfDay(QDate(2000, 1, 1)); }

QDateTime openingEnd(const QDateTime& from) { return startOfDay(from.date()).addMSecs(-1); }

QString monthYear(const QDate& date) { return english().toString(date, QStringLiteral("MMM yyyy")); }
QString monthShortYear(const QDate& date) { return english().toString(date, QStringLiteral("MMM yy")); }
QString longDay(const QDate& date) { return english().toString(date, QStringLiteral("dd MMM yyyy")); }
QString shortDay(const QDate& date) { return english().toString(date, QStringLiteral("dd MMM yy")); }

std::vector<StatementRange> subPeriods(SubPeriodMode mode, const QDateTime& from, const QDateTime& to,
                                       RangeLabels labels) {
    std::vector<StatementRange> out;
    const QDateTime toEod = endOfDay(to);
    if (mode == SubPeriodMode::Monthly) {
        // `m` stays on the 1st, so addMonths never has to shorten a day such as the 31st, and a
        // period ending on the 1st still gets that month.
        for (QDate m(from.date().year(), from.date().month(), 1); m <= to.date(); m = m.addMonths(1)) {
            const QDateTime end = std::min(endOfDay(QDate(m.year(), m.month(), m.daysInMonth())), toEod);
            out.push_back({rangeLabel(mode, labels, 0, 0, m), startOfDay(m), end});
        }
        return out;
    }
    for (int fy = fyYear(from.date()); fy <= fyYear(to.date()); ++fy) {
        const int parts = mode == SubPeriodMode::Quarterly ? 4 : 1;
        for (int q = 1; q <= parts; ++q) {
            const auto [first, last] =
                parts == 4 ? quarterBounds(fy, q) : std::make_pair(QDate(fy, 4, 1), QDate(fy + 1, 3, 31));
            // A `from` later than the part's first day replaces it, time of day included.
            const QDateTime start = std::max(startOfDay(first), from);
            const QDateTime end = std::min(endOfDay(last), toEod);
            // Drops parts wholly outside the period. For 15 May to 10 August 2025, Q1 is cut to 15
            // May–30 June and Q2 to 1 July–10 August, while Q3 would start on 1 October, after its
            // clipped end, and is skipped.
            if (end < start) continue;
            out.push_back({rangeLabel(mode, labels, fy, q, first), start, end});
        }
    }
    return out;
}

} // namespace FinancialYear
