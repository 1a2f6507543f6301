#pragma once

#include <QColor>
#include <QDateTime>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "models/tone_list.h"

class Clock;
class QHBoxLayout;

// The strip of period chips under an accounting screen's title: this and last financial year, the
// begun quarters, this and last month, and "Custom" (a date-range dialog from 1 January 2020 to
// today). It keeps no period of its own: it marks every chip whose days match the period it was
// given, reports a choice through `onChanged`, and the screen gives it the new period back with
// setPeriod. The device clock is read at each rebuild.
class AccountingPeriodBar : public QWidget {
    Q_OBJECT
public:
    using Changed = std::function<void(const QDateTime& start, const QDateTime& end)>;

    // Accent colours of the screens that show the bar.
    static constexpr quint32 kTrialBalance = tone::argb::teal;
    static constexpr quint32 kBalanceSheet = tone::argb::primary;
    static constexpr quint32 kIncomeStatement = tone::argb::success;
    static constexpr quint32 kCashbook = tone::argb::cyan;
    static constexpr quint32 kChartOfAccounts = tone::argb::indigo;
    static constexpr quint32 kJournal = tone::argb::teal;
    static constexpr quint32 kLedgerAccount = tone::argb::purple;

    AccountingPeriodBar(const QDateTime& from, const QDateTime& to, const QColor& color, const Clock& clock,
                        Changed onChanged, QWidget* parent = nullptr);

    // Shows the screen's new period (and reads the clock again).
    void setPeriod(const QDateTime& from, const QDateTime& to);

    QStringList chipLabels() const;
    QStringList selectedLabels() const;

private:
    void rebuild();
    void openCustom();

    QDateTime m_from;
    QDateTime m_to;
    QColor m_color;
    const Clock& m_clock;
    Changed m_onChanged;
    QHBoxLayout* m_row = nullptr;
};
