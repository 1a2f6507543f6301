/*
 * Lets the user pick days, through a modal dialog with one or two calendars or a smaller form with
 * two date fields. The dialog keeps a range in order while it is edited, since a change in the
 * first calendar moves the lower limit of the second. The form lets its fields disagree and sorts
 * them once OK is pressed. Callers read the dialog through its getters, while the form reports
 * through a callback.
 */
#include "widgets/date_range_dialog.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "widgets/app_theme.h"

namespace {
// Needs `first` to be no later than `last`, as std::clamp does. An invalid date sorts before the
// valid ones, so it comes out as `first`.
QDate clamp(const QDate& d, const QDate& first, const QDate& last) { return std::clamp(d, first, last); }

QCalendarWidget* calendar(const QDate& first, const QDate& last, const QDate& selected, QWidget* parent) {
    auto* c = new QCalendarWidget(parent);
    c->setDateRange(first, last);
    c->setSelectedDate(selected);
    c->setGridVisible(false);
    return c;
}

QWidget* captioned(const QString& caption, QCalendarWidget* cal, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(caption, box));
    layout->addWidget(cal);
    return box;
}
} // namespace

DateRangeDialog::DateRangeDialog(const QDate& first, const QDate& last, const QDate& initialStart,
                                 const std::optional<QDate>& initialEnd, const QColor& accent, QWidget* parent)
    : QDialog(parent) {
    // Whether `initialEnd` is given decides the mode for good: m_end stays null for a single date,
    // and the methods below test that pointer.
    setWindowTitle(initialEnd ? tr("Select period") : tr("Select date"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    const QDate start = clamp(initialStart, first, last);
    m_start = calendar(first, last, start, this);
    if (initialEnd) {
        // The end is raised to the start before it is limited: a start of 10 March with an end of
        // 5 March opens both calendars on 10 March.
        m_end = calendar(first, last, clamp(std::max(*initialEnd, start), first, last), this);
        m_end->setMinimumDate(start);
        // The last day can never come before the first.
        connect(m_start, &QCalendarWidget::selectionChanged, this, [this] {
            // A selected day below the new minimum is moved up to it: with the end on 12 March,
            // moving the start to 20 March puts the end on 20 March too. Moving the start back
            // leaves the end where it is.
            m_end->setMinimumDate(m_start->selectedDate());
        });
        row->addWidget(captioned(tr("From"), m_start, this));
        row->addWidget(captioned(tr("To"), m_end, this));
    } else {
        row->addWidget(m_start);
    }
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    const QString name = accent.name();
    // Built once and shared, so it keeps the %1 placeholder and each dialog fills in its own
    // accent.
    static const QString sheet =
        AppTheme::css(u"QCalendarWidget QAbstractItemView { selection-background-color: %1; "
                      u"selection-color: @surface; } QCalendarWidget QWidget#qt_calendar_navigationbar "
                      u"{ background-color: %1; }");
    // The calendars' month bars and their chosen days are parts of the calendar no role of the
    // theme reaches, so the dialog colours them itself.
    setStyleSheet(sheet.arg(name));
}

QDate DateRangeDialog::start() const { return m_start->selectedDate(); }

QDate DateRangeDialog::end() const { return m_end ? m_end->selectedDate() : m_start->selectedDate(); }

void DateRangeDialog::choose(const QDate& start, const std::optional<QDate>& end) {
    // The start goes first because it resets the end's minimum. Going from 10-20 March to 1-5
    // March, an end set first would be held at the 10th.
    m_start->setSelectedDate(start);
    if (m_end && end) m_end->setSelectedDate(*end);
}

void openDaySpanForm(QWidget* parent, const std::optional<std::pair<QDate, QDate>>& held, const QDate& today,
                     std::function<void(std::pair<QDate, QDate>)> chosen, const QString& displayFormat) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("dateRangePicker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* form = new QFormLayout(dialog);
    auto* from = new QDateEdit(held ? held->first : today, dialog);
    auto* to = new QDateEdit(held ? held->second : today, dialog);
    for (QDateEdit* e : {from, to}) {
        e->setCalendarPopup(true);
        if (!displayFormat.isEmpty()) e->setDisplayFormat(displayFormat);
        e->setDateRange(QDate(2020, 1, 1), today);
    }
    form->addRow(QStringLiteral("From"), from);
    form->addRow(QStringLiteral("To"), to);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // From 12 May and To 3 May arrive as 3 May, 12 May. `parent` is the connection's context, so
    // it must not be null if `chosen` is to be called.
    QObject::connect(dialog, &QDialog::accepted, parent, [from, to, chosen = std::move(chosen)] {
        chosen(std::make_pair(std::min(from->date(), to->date()), std::max(from->date(), to->date())));
    });
    dialog->open();
}
