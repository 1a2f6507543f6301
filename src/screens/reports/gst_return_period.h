#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>

#include "widgets/theme_tones.h"

// The period the GST return screen shows and what follows from it alone: the filing due dates, the
// countdown lines of the due-date badge and the amounts as the screen writes them.
enum class GstPeriodType { monthly, quarterly, annual };

struct GstSelection {
    GstPeriodType type = GstPeriodType::monthly;
    QDate month;     // the first day of the selected month
    int quarter = 1; // 1 = April-June ... 4 = January-March of the next calendar year
    int year = 0;    // the year the financial year starts in (shared by the quarter and the year views)
};

namespace GstReturnPeriod {

// The selection the screen opens on: this month, the financial-year quarter holding today
// (January-March is Q4 of the year before) and that financial year.
GstSelection opening(const QDate& today);

QDate gstr1DueDate(const GstSelection& s);
QDate gstr3bDueDate(const GstSelection& s);

// Whole days from `now` to 00:00 of `due`, truncated toward zero.
int dueDays(const QDate& due, const QDateTime& now);
// "3d overdue", "Due TODAY" or "12 days left".
QString dueDaysLabel(const QDate& due, const QDateTime& now);
// Red when overdue, amber up to three days ahead, green beyond.
QColor dueDaysColor(const QDate& due, const QDateTime& now);

// The period button's text: "Mar 2025", "Q4 2024" or "2024".
QString buttonLabel(const GstSelection& s);

// "₹" and the amount in Indian grouping with two decimals; a negative amount keeps its minus after
// the rupee sign ("₹-1,500.00").
QString money(double value);
// "₹" and the size of the amount, without a sign.
QString magnitude(double value);
// The amount alone, without the rupee sign.
QString plain(double value);
// A table-5 value as typed: digits with an optional point, grouping commas and a leading rupee
// sign allowed; anything else (or nothing finite) reads as 0.
double typedAmount(const QString& text);
} // namespace GstReturnPeriod
