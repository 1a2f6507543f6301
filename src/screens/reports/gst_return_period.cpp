/*
 * Derives everything here from the selection, a date or a number passed in, and holds no state of
 * its own. The current time is also an argument, so the same input gives the same answer. Due
 * dates go through the first day of the month after the period; the countdown text and colour both
 * go through dueDays, so they cannot disagree.
 */
#include "screens/reports/gst_return_period.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>

#include "services/statements/statement_format.h"
#include "utils/number_forms.h"

namespace GstReturnPeriod {

GstSelection opening(const QDate& today) {
    GstSelection s;
    s.month = QDate(today.year(), today.month(), 1);
    if (today.month() >= 4) {
        // Integer division groups the months by three: August gives (8 - 4) / 3 + 1 = 2.
        s.quarter = (today.month() - 4) / 3 + 1;
        s.year = today.year();
    } else {
        // February 2025 is Q4 of 2024.
        s.quarter = 4;
        s.year = today.year() - 1;
    }
    return s;
}

namespace {
// The first day of the month after the period's last month.
QDate monthAfter(const GstSelection& s) {
    switch (s.type) {
    case GstPeriodType::monthly:
        return s.month.addMonths(1);
    case GstPeriodType::quarterly:
        // Q1 ends in June, so the month after is July; Q4 ends in March of the next year.
        return QDate(s.year, 4, 1).addMonths(3 * s.quarter);
    // Has no month after it here: both callers answer for a year before calling.
    case GstPeriodType::annual:
        break;
    }
    return {};
}
} // namespace

QDate gstr1DueDate(const GstSelection& s) {
    // The year 2024 ends in March 2025 and is due on 31 December 2025.
    if (s.type == GstPeriodType::annual) return QDate(s.year + 1, 12, 31);
    const QDate after = monthAfter(s);
    // March 2025 is due on 11 April 2025.
    return QDate(after.year(), after.month(), s.type == GstPeriodType::monthly ? 11 : 13);
}

QDate gstr3bDueDate(const GstSelection& s) {
    if (s.type == GstPeriodType::annual) return QDate(s.year + 1, 12, 31);
    const QDate after = monthAfter(s);
    return QDate(after.year(), after.month(), s.type == GstPeriodType::monthly ? 20 : 22);
}

int dueDays(const QDate& due, const QDateTime& now) {
    const qint64 ms = now.msecsTo(QDateTime(due, QTime(0, 0)));
    // At 15:00 on the due date the gap is -15 hours, which gives 0; a full day past midnight gives
    // -1.
    return int(ms / (24LL * 3600 * 1000)); // integer division truncates toward zero
}

QString dueDaysLabel(const QDate& due, const QDateTime& now) {
    const int d = dueDays(due, now);
    if (d < 0) return QString::number(-d) + QStringLiteral("d overdue");
    if (d == 0) return QStringLiteral("Due TODAY");
    return QString::number(d) + QStringLiteral(" days left");
}

QColor dueDaysColor(const QDate& due, const QDateTime& now) {
    const int d = dueDays(due, now);
    if (d < 0) return tone::danger;
    if (d <= 3) return tone::warningDeep;
    return tone::success;
}

QString buttonLabel(const GstSelection& s) {
    switch (s.type) {
    case GstPeriodType::monthly:
        return QLocale(QLocale::English).toString(s.month, QStringLiteral("MMM yyyy"));
    case GstPeriodType::quarterly:
        return QStringLiteral("Q%1 %2").arg(s.quarter).arg(s.year);
    case GstPeriodType::annual:
        break;
    }
    return QString::number(s.year);
}

QString plain(double value) { return StatementFormat::amount(value); }

QString money(double value) { return NumberForms::screenMoney(value); }

QString magnitude(double value) { return money(std::fabs(value)); }

double typedAmount(const QString& text) {
    QString t = text.trimmed();
    // "₹ 1,250.50" becomes "1250.50". A minus sign fails the pattern below and reads as 0.
    if (t.startsWith(QStringLiteral("₹"))) t = t.mid(1).trimmed();
    t.remove(QLatin1Char(','));
    static const QRegularExpression number(QStringLiteral("^(\\d+(\\.\\d*)?|\\.\\d+)$"));
    if (!number.match(t).hasMatch()) return 0;
    const double v = t.toDouble();
    // A run of digits too long for a double converts to infinity.
    return std::isfinite(v) ? v : 0;
}

} // namespace GstReturnPeriod
