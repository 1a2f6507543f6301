/*
 * Shows a strip of periods as chips and reports the start and end of the one picked. A click
 * leaves the marks alone; they change when the owner calls setPeriod, which stores both dates and
 * rebuilds the strip, so an owner that ignores the callback keeps the old marks.
 */
#include "screens/accounting/accounting_period_bar.h"

#include <QHBoxLayout>

#include "services/statements/financial_year.h"
#include "services/statements/period_chips.h"
#include "utils/clock.h"
#include "widgets/date_range_dialog.h"
#include "screens/accounting/period_chip.h"

AccountingPeriodBar::AccountingPeriodBar(const QDateTime& from, const QDateTime& to, const QColor& color,
                                         const Clock& clock, Changed onChanged, QWidget* parent)
    : QWidget(parent), m_from(from), m_to(to), m_color(color), m_clock(clock), m_onChanged(std::move(onChanged)) {
    m_row = PeriodChip::makeStrip(this);
    rebuild();
}

void AccountingPeriodBar::setPeriod(const QDateTime& from, const QDateTime& to) {
    m_from = from;
    m_to = to;
    rebuild();
}

void AccountingPeriodBar::rebuild() {
    PeriodChip::clear(m_row);
    int at = 0;
    for (const PeriodChips::Period& p : PeriodChips::periods(m_clock.now())) {
        // Each period is compared with the held dates by itself, so two chips can be marked at
        // once. The period is captured by value to outlive the loop.
        auto* chip = new PeriodChip(p.label, PeriodChips::selected(p, m_from, m_to), m_color, false, [this, p] {
            if (m_onChanged) m_onChanged(p.start, p.end);
        });
        m_row->insertWidget(at++, chip);
    }
    // Always made unselected: a range from the dialog is marked only if it equals a listed period.
    m_row->insertWidget(at, new PeriodChip(PeriodChips::kCustom, false, m_color, true, [this] { openCustom(); }));
}

void AccountingPeriodBar::openCustom() {
    const QDate today = m_clock.now().date();
    auto* dialog = new DateRangeDialog(QDate(2020, 1, 1), today, m_from.date(), m_to.date(), m_color, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        // Both days go through the same startOfDay call, so the end is not stretched to the close
        // of its day here.
        if (m_onChanged)
            m_onChanged(FinancialYear::startOfDay(dialog->start()), FinancialYear::startOfDay(dialog->end()));
    });
    dialog->open();
}

QStringList AccountingPeriodBar::chipLabels() const {
    QStringList out;
    for (const PeriodChip* c : findChildren<PeriodChip*>())
        out << c->property("chipLabel").toString();
    return out;
}

QStringList AccountingPeriodBar::selectedLabels() const {
    QStringList out;
    for (const PeriodChip* c : findChildren<PeriodChip*>())
        if (c->isSelected()) out << c->property("chipLabel").toString();
    return out;
}
