#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <map>
#include <utility>
#include <vector>

// Per account id: (debit total, credit total) of a range of the journal. An account without lines in
// the range has no key and counts as (0, 0).
using LedgerTotals = std::map<QString, std::pair<double, double>>;

// One stretch of a statement's period: its label and its first and last instant (both included).
struct StatementRange {
    QString label;
    QDateTime from;
    QDateTime to;
};

// How a periodic view cuts a period.
enum class SubPeriodMode { Monthly, Quarterly, FinancialYear };

// How the ranges of a periodic view are named: by key ("2025-05", "2025-Q3", "2025-2026") or by name
// ("May 2025", "Q3 FY25-26", "FY 25–26").
enum class RangeLabels { Keys, Names };

// The shop's financial year (1 April to 31 March) and the whole-day bounds every statement reads by.
// All dates are local time.
namespace FinancialYear {

// The calendar year in which the financial year holding `date` begins.
int fyYear(const QDate& date);
// The year modulo 100 as two digits ("25", "09", "00").
QString yr(int year);
// "FY 25-26" (a hyphen): the financial year beginning in `year`, as the period bar names it.
QString hyphenLabel(int year);
// "FY 25–26" (an en dash), as the financial-year views name it.
QString dashLabel(int year);
// The first and the last day of quarter 1–4 of the financial year beginning in `fy`.
std::pair<QDate, QDate> quarterBounds(int fy, int quarter);
// The last day of the financial quarter before the one holding `date`.
QDate endOfLastQuarter(const QDate& date);

// 00:00:00.000 and 23:59:59.999 of a calendar day.
QDateTime startOfDay(const QDate& date);
QDateTime endOfDay(const QDate& date);
inline QDateTime endOfDay(const QDateTime& at) { return endOfDay(at.date()); }
// 1 January 2000, 00:00: where every balance "to date" begins.
QDateTime balanceStart();
// The instant before the day of `from` begins (23:59:59.999 of the day before): the end of an opening balance.
QDateTime openingEnd(const QDateTime& from);

// "May 2025" (English month names whatever the locale).
QString monthYear(const QDate& date);
// "May 26".
QString monthShortYear(const QDate& date);
// "14 Dec 2026" and "14 Dec 26".
QString longDay(const QDate& date);
QString shortDay(const QDate& date);

// The ranges of a periodic view over `from`..`to` (the end's whole day counts), in time order: each
// runs from 00:00 of its first day to 23:59:59.999 of its last, cut to the end of `to`'s day; months
// start on the 1st even when `from` is later, quarters and years start no earlier than `from`.
std::vector<StatementRange> subPeriods(SubPeriodMode mode, const QDateTime& from, const QDateTime& to,
                                       RangeLabels labels);

} // namespace FinancialYear
