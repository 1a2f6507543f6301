/*
 * Maps ticket statuses and priorities to words and colours, formats times, and builds the labels,
 * chips and dots that show them. The chip and the dot take their colours from the mapping
 * functions, so a change there reaches every widget made here. headFailure() differs from the
 * rest: it alters a pane that already exists.
 */
#include "screens/support/support_texts.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include "widgets/loading_pane.h"
#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace support_texts {

namespace {

// A disc in one colour, drawn at whatever size it is given.
class Dot : public QWidget {
public:
    Dot(QColor colour, QWidget* parent) : QWidget(parent), m_colour(colour) {}

protected:
    // Without a pen the disc has no outline. It fills the widget's rectangle, so it is round only
    // when the widget is square, as priorityDot() makes it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(rect());
    }

private:
    QColor m_colour;
};

} // namespace

// The switch has no default, which lets a compiler warn when a status is added but not handled.
// The line after it answers for a value outside the enumerators.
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
    // Same fallback as statusLabel(): an unknown status reads "Open" and has the colour of an open
    // one.
    return tone::accent;
}

QString priorityLabel(TicketPriority priority) {
    switch (priority) {
    case TicketPriority::low: return QStringLiteral("Low");
    case TicketPriority::medium: return QStringLiteral("Medium");
    case TicketPriority::high: return QStringLiteral("High");
    case TicketPriority::critical: return QStringLiteral("Critical");
    }
    // An unknown priority counts as medium, here and in priorityColour().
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

// The units are tested from the largest down. 90 minutes are 5400000 ms, which gives 0 days and 1
// hour, so the answer is "1h ago". Days are spans of 24 hours, not calendar days: 47 hours give
// "1d ago". An updatedAt later than now makes the units zero or negative and ends at "Just now".
QString age(const QDateTime& updatedAt, const QDateTime& now) {
    const qint64 ms = updatedAt.msecsTo(now);
    const qint64 minutes = ms / 60000;
    const qint64 hours = ms / 3600000;
    const qint64 days = ms / 86400000;
    if (days >= 7) {
        // The date is taken in local time, so an update near midnight carries the user's day, not
        // that of another time zone.
        const QDate d = updatedAt.toLocalTime().date();
        return QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
    }
    if (days >= 1) return QString::number(days) + QStringLiteral("d ago");
    if (hours >= 1) return QString::number(hours) + QStringLiteral("h ago");
    if (minutes >= 1) return QString::number(minutes) + QStringLiteral("m ago");
    return QStringLiteral("Just now");
}

QString messageTime(const QDateTime& createdAt) {
    // Converted once, so that the hour and the date belong to the same local moment.
    const QDateTime local = createdAt.toLocalTime();
    const QDate d = local.date();
    return local.toString(QStringLiteral("HH:mm")) + QStringLiteral(" · ") +
           QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
}

QLabel* statusChip(TicketStatus status, QWidget* parent, bool large) {
    auto* chip = new QLabel(statusLabel(status), parent);
    chip->setObjectName(QStringLiteral("statusChip"));
    theme::setRole(chip, large ? Role::pill : Role::badge, statusColour(status));
    return chip;
}

QWidget* priorityDot(TicketPriority priority, QWidget* parent, int diameter) {
    auto* dot = new Dot(priorityColour(priority), parent);
    dot->setObjectName(QStringLiteral("priorityDot"));
    // A plain widget has no size of its own to offer a layout, so the diameter is fixed here,
    // equal both ways.
    dot->setFixedSize(diameter, diameter);
    return dot;
}

QLabel* label(const QString& text, QWidget* parent, const char* name, std::optional<Role> role) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText);
    if (role) theme::setRole(l, *role);
    return l;
}

// Call it once for a pane: each call inserts another heading.
void headFailure(LoadingPane* pane, const QString& heading) {
    QLabel* error = pane->failureLabel();
    error->setObjectName(QStringLiteral("errorText"));
    pane->setRetryable(true);
    auto* column = qobject_cast<QVBoxLayout*>(error->parentWidget()->layout());
    // In another kind of layout no heading is added, but the name and the retry set above remain.
    if (!column) return;
    // Inserting at the error's own index pushes the error down and puts the heading directly above
    // it.
    column->insertWidget(column->indexOf(error),
                         label(heading, error->parentWidget(), "errorTitle", Role::sectionTitle), 0, Qt::AlignHCenter);
}

} // namespace support_texts
