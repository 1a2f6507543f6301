/*
 * Builds a calendar dialog on the heap, opens it without blocking and reports the day through a
 * callback. OK and activating a day both lead to the dialog's accepted signal, which is where the
 * day is read; rejecting it skips the callback.
 */
#include "widgets/day_picker_dialog.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

void pickDay(QWidget* parent, const QDate& first, const QDate& last, const QDate& shown,
             std::function<void(const QDate& day)> picked) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("datePicker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setDateRange(first, last);
    // Set after the range, so a `shown` outside the limits is moved to the nearest allowed day.
    calendar->setSelectedDate(shown);
    layout->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Enter on a day in the calendar takes it, as OK does.
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    // The calendar is a child of the dialog, which is also the connection's context, so the
    // captured pointer is not used after the dialog is gone.
    QObject::connect(dialog, &QDialog::accepted, dialog,
                     [calendar, picked = std::move(picked)] { picked(calendar->selectedDate()); });
    dialog->open();
    calendar->setFocus(Qt::OtherFocusReason);
}
