#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

// The ready-made choices of the accounting screens' period and as-of bars, worked out from "now" (the
// device clock, read each time the bar is built). Every date is a whole local day at 00:00 except
// where a chip ends at "now" itself.
namespace PeriodChips {

inline const QString kCustom = QStringLiteral("Custom");

struct Period {
    QString label;
    QDateTime start;
    QDateTime end;
};

struct AsOf {
    QString label;
    QDateTime date;
};

// The same local calendar day, whatever the time.
bool sameDay(const QDateTime& a, const QDateTime& b);

// This and last financial year, the begun quarters of this one, this month and last month, in that
// order ("Custom" is the bar's own).
std::vector<Period> periods(const QDateTime& now);
// Today, the end of last month, of last quarter and of last financial year.
std::vector<AsOf> asOfDates(const QDateTime& now);

// A chip is marked when its days are the current choice's.
inline bool selected(const Period& chip, const QDateTime& from, const QDateTime& to) {
    return sameDay(chip.start, from) && sameDay(chip.end, to);
}

} // namespace PeriodChips
