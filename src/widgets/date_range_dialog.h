#pragma once

#include <QColor>
#include <QDate>
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

class QCalendarWidget;
class QPushButton;

// The accounting screens' date picker: one calendar for a date, or two (first and last day) for a
// range, each limited to `first`..`last`. The chosen days come back as whole days.
class DateRangeDialog : public QDialog {
    Q_OBJECT
public:
    // A range when `initialEnd` is given, else one date. Initial days outside the limits are moved
    // inside them.
    DateRangeDialog(const QDate& first, const QDate& last, const QDate& initialStart,
                    const std::optional<QDate>& initialEnd, const QColor& accent, QWidget* parent = nullptr);

    QDate start() const;
    // The last chosen day (the start itself for a single date).
    QDate end() const;
    // Sets the chosen days as the user would (tests and keyboard entry).
    void choose(const QDate& start, const std::optional<QDate>& end = std::nullopt);

    QCalendarWidget* startCalendar() const { return m_start; }
    QCalendarWidget* endCalendar() const { return m_end; }

private:
    QCalendarWidget* m_start = nullptr;
    QCalendarWidget* m_end = nullptr;
};

// The small form a list's filter picks a span of days on: "From" and "To" fields (the held span, else
// today) from 1 January 2020 to `today`, in `displayFormat` unless it is empty, over OK and Cancel. OK
// hands `chosen` the two days in order. It opens at once and is deleted once closed.
void openDaySpanForm(QWidget* parent, const std::optional<std::pair<QDate, QDate>>& held, const QDate& today,
                     std::function<void(std::pair<QDate, QDate>)> chosen, const QString& displayFormat = QString());
