#include "screens/support/support_texts.h"

#include <QLabel>
#include <QWidget>

#include "widgets/app_theme.h"
#include "widgets/theme_tones.h"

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
    case TicketStatus::open: return tone::accent;
    case TicketStatus::inProgress: return tone::warning;
    case TicketStatus::resolved: return tone::success;
    case TicketStatus::closed: return tone::inkMuted;
    }
    return tone::accent;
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
    case TicketPriority::low: return tone::inkFaint;
    case TicketPriority::medium: return tone::accent;
    case TicketPriority::high: return tone::warning;
    case TicketPriority::critical: return tone::danger;
    }
    return tone::accent;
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
                            .arg(tone::cssName(tint), tone::cssName(colour.darker(150)))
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
                           .arg(tone::cssName(priorityColour(priority)))
                           .arg(diameter / 2));
    return dot;
}

QString actionButtonStyle(const QString& objectName, const QString& shape) {
    static const QString fill = AppTheme::css(u"background: @accent; color: @surface;");
    return QStringLiteral("QPushButton#%1 { %2 %3 }").arg(objectName, fill, shape);
}

QString quietText(int pixels) {
    static const QString ink = AppTheme::css(u"color: @inkFaint;");
    return ink + QStringLiteral(" font-size: %1px;").arg(pixels);
}

} // namespace support_texts
