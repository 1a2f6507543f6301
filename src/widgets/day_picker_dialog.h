#pragma once

#include <QDate>
#include <functional>

class QWidget;

// Opens a dialog over `parent` with a calendar of the days from `first` to `last`, on `shown`: OK, or
// Enter on a day in the calendar, hands the day to `picked`; Cancel or Escape closes it with nothing.
// The calendar takes the keys at once, so the arrows move the day. The dialog deletes itself when closed.
void pickDay(QWidget* parent, const QDate& first, const QDate& last, const QDate& shown,
             std::function<void(const QDate& day)> picked);
