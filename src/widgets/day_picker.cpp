/*
 * Asks for a single day on a calendar, either blocking until there is an answer or returning at
 * once and calling back. Both forms hand an empty dialog to the same helper, which fills it and
 * returns the calendar they later read the day from. They differ in who owns the dialog: the
 * blocking one keeps it on the stack, the other leaves it to delete itself on closing.
 */
#include "widgets/day_picker.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "widgets/theme_roles.h"
#include "widgets/theme_tones.h"

namespace {

// Fills `dialog` with the calendar and its buttons, so a modal pick and an open one look and take
// keys alike.
QCalendarWidget* fillDayDialog(QDialog* dialog, const DayPick& pick) {
    dialog->setObjectName(QStringLiteral("datePicker"));
    if (!pick.title.isEmpty()) dialog->setWindowTitle(pick.title);
    auto* column = new QVBoxLayout(dialog);
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setDateRange(pick.first, pick.last);
    calendar->setSelectedDate(pick.shown);
    // The month bar is a part of the calendar no role of the theme reaches.
    if (pick.barTone.isValid())
        calendar->setStyleSheet(QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; }")
                                    .arg(tone::cssName(pick.barTone)));
    column->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // With an invalid tone no role is set at all, which leaves the buttons to the dialog's own
    // look.
    if (pick.buttonTone.isValid())
        for (QAbstractButton* button : buttons->buttons())
            theme::setRole(button, Role::secondaryAction, pick.buttonTone);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Without this, a double click or Enter on a day leaves the dialog open and OK is still
    // needed.
    if (pick.takeOnActivate) QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    column->addWidget(buttons);
    return calendar;
}

} // namespace

std::optional<QDate> pickDay(QWidget* parent, const DayPick& pick) {
    QDialog dialog(parent);
    QCalendarWidget* calendar = fillDayDialog(&dialog, pick);
    calendar->setFocus(Qt::OtherFocusReason);
    // Cancel, Escape and closing the window all end in a result other than Accepted. The calendar
    // belongs to the dialog, so its day is copied out before both are destroyed on return.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return calendar->selectedDate();
}

void pickDay(QWidget* parent, const DayPick& pick, std::function<void(const QDate& day)> picked) {
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCalendarWidget* calendar = fillDayDialog(dialog, pick);
    // Accepted is the one signal that reports a day, so a cancelled dialog closes without calling
    // `picked`.
    QObject::connect(dialog, &QDialog::accepted, dialog,
                     [calendar, picked = std::move(picked)] { picked(calendar->selectedDate()); });
    dialog->open();
    calendar->setFocus(Qt::OtherFocusReason);
}
