#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <optional>

#include "models/support_ticket.h"
#include "widgets/theme_roles.h"

class LoadingPane;
class QLabel;
class QWidget;

// The display rules the support screens share: the labels and colours of statuses and priorities,
// the age of a ticket's last update and the time of a thread message.
namespace support_texts {

QString statusLabel(TicketStatus status);
QColor statusColour(TicketStatus status);
QString priorityLabel(TicketPriority priority);
QColor priorityColour(TicketPriority priority);

// The age of `updatedAt` at `now` in whole units cut toward zero: "Just now" under a minute,
// "59m ago", "3h ago", "6d ago", then from seven days the date as "5/3/2025".
QString age(const QDateTime& updatedAt, const QDateTime& now);
// "09:05 · 3/7/2025", in local time.
QString messageTime(const QDateTime& createdAt);

// The rounded status label: a light tint of the status colour behind the label in that colour
// (object name "statusChip"); `large` for the thread's title bar.
QLabel* statusChip(TicketStatus status, QWidget* parent, bool large = false);
// A small circle in the priority colour (object name "priorityDot").
QWidget* priorityDot(TicketPriority priority, QWidget* parent, int diameter = 8);

// A plain-text label tests find by `name`, in the look of `role` where one is given.
QLabel* label(const QString& text, QWidget* parent, const char* name, std::optional<Role> role = {});

// Names the failed page's text "errorText" and puts `heading` (object name "errorTitle") above it.
void headFailure(LoadingPane* pane, const QString& heading);

} // namespace support_texts
