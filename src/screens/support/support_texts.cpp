#include "screens/support/support_texts.h"

#include <QLabel>
#include <QWidget>

namespace support_texts {

QString statusLabel(TicketStatus status) {
    switch (status) {
    case TicketStatus::open: return QStringLiteral("Open");
    case TicketStatus::inProgress: return QStringLiteral("In Progress");
    case TicketStatus::resolved: return QStringLiteral("Resolved");
    case TicketStatus::closed: return QStringLiteral("Closed");
    }
    return QStringLiteral("Open");
}

QColor statusColour(TicketStatus status) {
    switch (status) {
    case TicketStatus::open: return QColor(0x1E, 0x88, 0xE5);
    case TicketStatus::inProgress: return QColor(0xFB, 0x8C, 0x00);
    case TicketStatus::resolved: return QColor(0x43, 0xA0, 0x47);
    case TicketStatus::closed: return QColor(0x75, 0x75, 0x75);
    }
    return QColor(0x1E, 0x88, 0xE5);
}

QString priorityLabel(TicketPriority priority) {
    switch (priority) {
    case TicketPriority::low: return QStringLiteral("Low");
    case TicketPriority::medium: return QStringLiteral("Medium");
    case TicketPriority::high: return QStringLiteral("High");
    case TicketPriority::critical: return QStringLiteral("Critical");
    }
    return QStringLiteral("Medium");
}

QColor priorityColour(TicketPriority priority) {
    switch (priority) {
    case TicketPriority::low: return QColor(0x9E, 0x9E, 0x9E);
    case TicketPriority::medium: return QColor(0x1E, 0x88, 0xE5);
    case TicketPriority::high: return QColor(0xFB, 0x8C, 0x00);
    case TicketPriority::critical: return QColor(0xE5, 0x39, 0x35);
    }
    return QColor(0x1E, 0x88, 0xE5);
}

QString age(const QDateTime& updatedAt, const QDateTime& now) {
    const qint64 ms = updatedAt.msecsTo(now);
    const qint64 minutes = ms / 60000;
    const qint64 hours = ms / 3600000;
    const qint64 days = ms / 86400000;
    if (days >= 7) {
        const QDate d = updatedAt.toLocalTime().date();
        return QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
    }
    if (days >= 1) return QString::number(days) + QStringLiteral("d ago");
    if (hours >= 1) return QString::number(hours) + QStringLiteral("h ago");
    if (minutes >= 1) return QString::number(minutes) + QStringLiteral("m ago");
    return QStringLiteral("Just now");
}

QString messageTime(const QDateTime& createdAt) {
    const QDateTime local = createdAt.toLocalTime();
    const QDate d = local.date();
    return local.toString(QStringLiteral("HH:mm")) + QStringLiteral(" · ") +
           QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
}

QLabel* statusChip(TicketStatus status, QWidget* parent, bool large) {
    auto* chip = new QLabel(statusLabel(status), parent);
    chip->setObjectName(QStringLiteral("statusChip"));
    const QColor colour = statusColour(status);
    QColor tint = colour;
    tint.setAlpha(36);
    chip->setStyleSheet(QStringLiteral("QLabel#statusChip { background: %1; color: %2; border-radius: %3px; "
                                       "padding: %4px %5px; font-size: %6px; font-weight: 700; }")
                            .arg(tint.name(QColor::HexArgb), colour.darker(150).name())
                            .arg(large ? 10 : 8)
                            .arg(large ? 3 : 2)
                            .arg(large ? 10 : 8)
                            .arg(large ? 13 : 11));
    return chip;
}

QWidget* priorityDot(TicketPriority priority, QWidget* parent, int diameter) {
    auto* dot = new QWidget(parent);
    dot->setObjectName(QStringLiteral("priorityDot"));
    dot->setAttribute(Qt::WA_StyledBackground);
    dot->setFixedSize(diameter, diameter);
    dot->setStyleSheet(QStringLiteral("QWidget#priorityDot { background: %1; border-radius: %2px; }")
                           .arg(priorityColour(priority).name())
                           .arg(diameter / 2));
    return dot;
}

} // namespace support_texts
