#pragma once

#include <QDate>
#include <QString>

// The keys the journal's summing views group by ("yyyy-MM", "2024-Q3", "2024-2025") and the labels
// they are shown under; pure text and date arithmetic.
namespace JournalFigures {

// The calendar year in which the financial year of `date` starts, and its quarter "Q1".."Q4".
int fyStartYear(const QDate& date);
QString quarterName(const QDate& date);
// The start year of a quarter or year key (0 when it is not a number) and the quarter of a quarter key.
int keyYear(const QString& key);
QString keyQuarter(const QString& key);
// "FY24-25" (two digits each), "Q3  ·  FY 2024–2025", "Oct – Dec".
QString quarterBadge(int startYear);
QString quarterTitle(const QString& key);
QString quarterMonths(const QString& quarter);
// "Q3  Oct–Dec", the quarter name itself for anything else.
QString quarterRowLabel(const QString& quarter);
// "FY 24–25" (no leading zero: 2005 gives "FY 5–6") and "April 2024 – March 2025".
QString fyCardLabel(int startYear);
QString fyCardSpan(int startYear);

} // namespace JournalFigures
