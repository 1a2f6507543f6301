/*
 * Splits the journal's period keys at their hyphens and builds the financial-year and quarter
 * labels shown for them. The functions are stateless; quarterTitle combines keyYear and
 * keyQuarter, and quarterBadge borrows its two-digit years from FinancialYear.
 */
#include "services/statements/journal_periods.h"

#include "services/statements/financial_year.h"

namespace JournalFigures {

int fyStartYear(const QDate& date) { return date.month() < 4 ? date.year() - 1 : date.year(); }

QString quarterName(const QDate& date) {
    const int m = date.month();
    if (m >= 4 && m <= 6) return QStringLiteral("Q1");
    if (m >= 7 && m <= 9) return QStringLiteral("Q2");
    if (m >= 10) return QStringLiteral("Q3");
    return QStringLiteral("Q4");
}

int keyYear(const QString& key) {
    bool ok = false;
    // Reads the text before the first hyphen, or the whole key when there is none: "2024-Q3" and
    // "2024" both give 2024.
    const int year = key.section(u'-', 0, 0).toInt(&ok);
    return ok ? year : 0;
}

// Returns whatever follows the first hyphen up to the next, without checking that it is a quarter:
// "2024-2025" gives "2025".
QString keyQuarter(const QString& key) { return key.contains(u'-') ? key.section(u'-', 1, 1) : QString(); }

QString quarterBadge(int startYear) {
    return QStringLiteral("FY") + FinancialYear::yr(startYear) + u'-' + FinancialYear::yr(startYear + 1);
}

QString quarterTitle(const QString& key) {
    // An unreadable year carries on as 0, so "x-Q3" is titled with Q3 and FY 0–1.
    const int y = keyYear(key);
    return keyQuarter(key) + QStringLiteral("  ·  FY ") + QString::number(y) + QStringLiteral("–") +
           QString::number(y + 1);
}

QString quarterMonths(const QString& quarter) {
    if (quarter == QLatin1String("Q1")) return QStringLiteral("Apr – Jun");
    if (quarter == QLatin1String("Q2")) return QStringLiteral("Jul – Sep");
    if (quarter == QLatin1String("Q3")) return QStringLiteral("Oct – Dec");
    if (quarter == QLatin1String("Q4")) return QStringLiteral("Jan – Mar");
    // An unknown quarter gives an empty text here, whereas quarterRowLabel hands its argument
    // back.
    return {};
}

QString quarterRowLabel(const QString& quarter) {
    if (quarter == QLatin1String("Q1")) return QStringLiteral("Q1  Apr–Jun");
    if (quarter == QLatin1String("Q2")) return QStringLiteral("Q2  Jul–Sep");
    if (quarter == QLatin1String("Q3")) return QStringLiteral("Q3  Oct–Dec");
    if (quarter == QLatin1String("Q4")) return QStringLiteral("Q4  Jan–Mar");
    return quarter;
}

QString fyCardLabel(int startYear) {
    // The modulo follows the addition, so a start year of 2099 ends in 0, not 100.
    return QStringLiteral("FY ") + QString::number(startYear % 100) + QStringLiteral("–") +
           QString::number((startYear + 1) % 100);
}

QString fyCardSpan(int startYear) {
    return QStringLiteral("April %1 – March %2").arg(startYear).arg(startYear + 1);
}

} // namespace JournalFigures
