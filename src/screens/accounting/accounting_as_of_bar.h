#pragma once

#include <QDateTime>
#include <QStringList>
#include <QWidget>
#include <functional>

class Clock;
class QHBoxLayout;

// The strip of as-of chips of the balance sheet: today, the end of last month, of last quarter and
// of last financial year, and "Custom" (a date dialog from 1 January 2020 to today). Like the period
// bar it keeps no date of its own and reads the device clock at each rebuild.
class AccountingAsOfBar : public QWidget {
    Q_OBJECT
public:
    using Changed = std::function<void(const QDateTime& date)>;

    AccountingAsOfBar(const QDateTime& asOf, const Clock& clock, Changed onChanged, QWidget* parent = nullptr);

    void setAsOf(const QDateTime& asOf);

    QStringList chipLabels() const;
    QStringList selectedLabels() const;

private:
    void rebuild();
    void openCustom();

    QDateTime m_asOf;
    const Clock& m_clock;
    Changed m_onChanged;
    QHBoxLayout* m_row = nullptr;
};
