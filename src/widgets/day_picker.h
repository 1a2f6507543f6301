#pragma once

#include <QColor>
#include <QDate>
#include <QString>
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
};

// Asks for one day on a calendar in a modal dialog with OK and Cancel; none when cancelled.
std::optional<QDate> pickDay(QWidget* parent, const DayPick& pick);
