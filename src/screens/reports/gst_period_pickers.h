#pragma once

#include <QDate>
#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;

// The three pickers of the GST return screen's period button. Each calls back only on its confirm
// button; closing it any other way changes nothing.

// A month from January 2020 up to the month of `today`: a year row and the twelve months, a tap on
// an open month picks it.
class GstMonthPickerDialog : public QDialog {
    Q_OBJECT
public:
    GstMonthPickerDialog(const QDate& selected, const QDate& today, std::function<void(QDate)> onPick,
                         QWidget* parent = nullptr);
    int shownYear() const { return m_year; }

private:
    void refresh();

    int m_year;
    QDate m_selected;
    QDate m_today;
    std::function<void(QDate)> m_onPick;
    QLabel* m_yearLabel;
    QPushButton* m_prev;
    QPushButton* m_next;
    QList<QPushButton*> m_months;
};

// A financial-year quarter: the year goes down without bound and up to the current calendar year.
class QuarterPickerDialog : public QDialog {
    Q_OBJECT
public:
    QuarterPickerDialog(int quarter, int year, int currentYear, std::function<void(int, int)> onPick,
                        QWidget* parent = nullptr);
    int quarter() const { return m_q; }
    int year() const { return m_year; }

private:
    void refresh();

    int m_q;
    int m_year;
    int m_currentYear;
    QLabel* m_yearLabel;
    QPushButton* m_next;
    QList<QPushButton*> m_tiles;
};

// A year from the current calendar year down to 2020, newest first.
class YearPickerDialog : public QDialog {
    Q_OBJECT
public:
    YearPickerDialog(int year, int currentYear, std::function<void(int)> onPick, QWidget* parent = nullptr);
    int year() const { return m_year; }

private:
    void refresh();

    int m_year;
    QList<QPushButton*> m_chips;
};
