#include "widgets/day_picker.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "widgets/theme_tones.h"

std::optional<QDate> pickDay(QWidget* parent, const DayPick& pick) {
    QDialog dialog(parent);
    if (!pick.title.isEmpty()) dialog.setWindowTitle(pick.title);
    auto* column = new QVBoxLayout(&dialog);
    auto* calendar = new QCalendarWidget(&dialog);
    calendar->setMinimumDate(pick.first);
    calendar->setMaximumDate(pick.last);
    calendar->setSelectedDate(pick.shown);
    // The month bar is a part of the calendar no role of the theme reaches.
    if (pick.barTone.isValid())
        calendar->setStyleSheet(QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; }")
                                    .arg(tone::cssName(pick.barTone)));
    column->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (pick.takeOnActivate) QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    column->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return calendar->selectedDate();
}
