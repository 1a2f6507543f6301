#pragma once

#include <QColor>
#include <QString>

// The colours and marks of the trial balance's views.
namespace TrialBalanceStyle {

inline const QColor kAccent(0x004D40);
inline const QColor kGrey(0xCFD8DC);
inline const QColor kBalancedGreen(0x388E3C);
inline const QColor kUnbalancedRed(0xD32F2F);
inline const QColor kOff(0xF57C00);
inline const QColor kDebitDark(0x1B7A34);
inline const QColor kCreditDark(0xC62828);
inline const QColor kDebitOnBar(0xA5D6A7);
inline const QColor kCreditOnBar(0xEF9A9A);

inline QColor typeColour(const QString& type) {
    if (type == QLatin1String("Asset")) return QColor(0x1B7A34);
    if (type == QLatin1String("Liability")) return QColor(0xC62828);
    if (type == QLatin1String("Equity")) return QColor(0x1565C0);
    if (type == QLatin1String("Income")) return QColor(0x00695C);
    if (type == QLatin1String("Expense")) return QColor(0xE65100);
    return QColor(0x546E7A);
}

inline QString typeIcon(const QString& type) {
    if (type == QLatin1String("Asset")) return QStringLiteral("🏦");
    if (type == QLatin1String("Liability")) return QStringLiteral("💳");
    if (type == QLatin1String("Equity")) return QStringLiteral("◔");
    if (type == QLatin1String("Income")) return QStringLiteral("↗");
    if (type == QLatin1String("Expense")) return QStringLiteral("↘");
    return QStringLiteral("●");
}

// Q1 blue, Q2 green, Q3 orange, Q4 purple; anything else the accent.
inline QColor quarterColour(const QString& code) {
    if (code == QLatin1String("Q1")) return QColor(0x1565C0);
    if (code == QLatin1String("Q2")) return QColor(0x2E7D32);
    if (code == QLatin1String("Q3")) return QColor(0xE65100);
    if (code == QLatin1String("Q4")) return QColor(0x6A1B9A);
    return kAccent;
}

inline QString quarterMonths(const QString& code) {
    if (code == QLatin1String("Q1")) return QStringLiteral("Apr–Jun");
    if (code == QLatin1String("Q2")) return QStringLiteral("Jul–Sep");
    if (code == QLatin1String("Q3")) return QStringLiteral("Oct–Dec");
    if (code == QLatin1String("Q4")) return QStringLiteral("Jan–Mar");
    return {};
}

// "FY 25–26" for the year beginning in `year`, the years as plain numbers ("FY 9–10").
inline QString fyName(int year) {
    return QStringLiteral("FY %1–%2").arg(year % 100).arg((year + 1) % 100);
}

} // namespace TrialBalanceStyle
