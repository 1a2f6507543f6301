#pragma once

#include <QColor>
#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// What a day picker offers: its window title, the days that can be picked and the one it opens on.
struct DayPick {
    QString title;
    QDate first;
    QDate last;
    QDate shown;
    // A double click (or Enter) on a day takes it at once, as OK does.
    bool takeOnActivate = false;
    // The month bar drawn in this tone; the calendar's own look when invalid.
    QColor barTone = {};
    // OK and Cancel drawn as secondary actions in this tone; the dialog's own look when invalid.
    QColor buttonTone = {};
};

// Both ask for one day on a calendar in a dialog with OK and Cancel, the calendar holding the keys
// from the start so the arrows move the day; Cancel or Escape closes it with nothing.

// Modal: the day taken, none when cancelled.
std::optional<QDate> pickDay(QWidget* parent, const DayPick& pick);
// Opens the dialog over `parent` and returns at once: the day taken goes to `picked`, nothing on a
// cancel. The dialog deletes itself when closed.
void pickDay(QWidget* parent, const DayPick& pick, std::function<void(const QDate& day)> picked);
