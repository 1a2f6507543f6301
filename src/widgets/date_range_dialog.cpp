#include "widgets/date_range_dialog.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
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
    setWindowTitle(initialEnd ? tr("Select period") : tr("Select date"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    const QDate start = clamp(initialStart, first, last);
    m_start = calendar(first, last, start, this);
    if (initialEnd) {
        m_end = calendar(first, last, clamp(std::max(*initialEnd, start), first, last), this);
        m_end->setMinimumDate(start);
        // The last day can never come before the first.
        connect(m_start, &QCalendarWidget::selectionChanged, this, [this] {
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
    setStyleSheet(QStringLiteral("QCalendarWidget QAbstractItemView { selection-background-color: %1; "
                                 "selection-color: white; } QCalendarWidget QWidget#qt_calendar_navigationbar "
                                 "{ background-color: %1; }")
                      .arg(name));
}

QDate DateRangeDialog::start() const { return m_start->selectedDate(); }

QDate DateRangeDialog::end() const { return m_end ? m_end->selectedDate() : m_start->selectedDate(); }

void DateRangeDialog::choose(const QDate& start, const std::optional<QDate>& end) {
    m_start->setSelectedDate(start);
    if (m_end && end) m_end->setSelectedDate(*end);
}
