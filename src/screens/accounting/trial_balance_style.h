#pragma once

#include <QColor>
#include <QString>
#include <vector>

#include "screens/accounting/account_types.h"
#include "services/statements/statement_format.h"
#include "widgets/theme_tones.h"

// The colours and marks of the trial balance's views.
namespace TrialBalanceStyle {
// The short form of a figure, its sign kept.
inline QString compact(double x) { return StatementFormat::compactAmount(x, StatementFormat::CompactSign::Keep); }

inline QColor typeColour(const QString& type) {
    return AccountTypes::pick<QColor>(type, {tone::success, tone::danger, tone::accent, tone::teal, tone::warning},
                                      tone::inkMuted);
}

inline QString typeIcon(const QString& type) {
    return AccountTypes::pick<QString>(
        type, {QStringLiteral("🏦"), QStringLiteral("💳"), QStringLiteral("◔"), QStringLiteral("↗"), QStringLiteral("↘")},
        QStringLiteral("●"));
}

// `forQuarter[i]` for the (i+1)-th quarter of the financial year ("Q1" to "Q4"), `other` for any other code.
template <class T>
T byQuarter(const QString& code, const std::array<T, 4>& forQuarter, const T& other) {
    static const QStringList codes{QStringLiteral("Q1"), QStringLiteral("Q2"), QStringLiteral("Q3"),
                                   QStringLiteral("Q4")};
    const qsizetype i = codes.indexOf(code);
    return i < 0 ? other : forQuarter[std::size_t(i)];
}

// Q1 blue, Q2 green, Q3 orange, Q4 purple; anything else teal.
inline QColor quarterColour(const QString& code) {
    return byQuarter<QColor>(code, {tone::accent, tone::success, tone::warning, tone::purple}, tone::teal);
}

inline QString quarterMonths(const QString& code) {
    return byQuarter<QString>(
        code,
        {QStringLiteral("Apr–Jun"), QStringLiteral("Jul–Sep"), QStringLiteral("Oct–Dec"), QStringLiteral("Jan–Mar")},
        QString());
}

// A cell of an accent bar: its text, its share of the bar's width, its alignment, its colour (none:
// a plain caption, white seen through) and the name it is found by.
struct Cell {
    QString text;
    int flex;
    Qt::Alignment align;
    QColor colour;
    QString name = QStringLiteral("barCell");
};
// A bar in the accent colour with `cells` by share of its width, and `trailing` pixels after them
// (the room of the rows' expand arrows).
QWidget* accentBar(const QString& name, const std::vector<Cell>& cells, QWidget* parent, int trailing = 0);

// "FY 25–26" for the year beginning in `year`, the years as plain numbers ("FY 9–10").
inline QString fyName(int year) {
    return QStringLiteral("FY %1–%2").arg(year % 100).arg((year + 1) % 100);
}

} // namespace TrialBalanceStyle
