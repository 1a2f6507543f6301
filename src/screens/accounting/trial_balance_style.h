#pragma once

#include <QColor>
#include <QString>

#include "services/statements/statement_format.h"
#include "widgets/theme_tones.h"

// The colours and marks of the trial balance's views.
namespace TrialBalanceStyle {
// The short form of a figure, its sign kept.
inline QString compact(double x) { return StatementFormat::compactAmount(x, StatementFormat::CompactSign::Keep); }

inline QColor typeColour(const QString& type) {
    if (type == QLatin1String("Asset")) return tone::success;
    if (type == QLatin1String("Liability")) return tone::danger;
    if (type == QLatin1String("Equity")) return tone::accent;
    if (type == QLatin1String("Income")) return tone::teal;
    if (type == QLatin1String("Expense")) return tone::warning;
    return tone::inkMuted;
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
    if (code == QLatin1String("Q1")) return tone::accent;
    if (code == QLatin1String("Q2")) return tone::success;
    if (code == QLatin1String("Q3")) return tone::warning;
    if (code == QLatin1String("Q4")) return tone::purple;
    return tone::teal;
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
