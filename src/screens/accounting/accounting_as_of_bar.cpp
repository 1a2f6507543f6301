/*
 * Shows a strip of as-of dates as chips and reports the one picked. A click only calls
 * m_onChanged; the marks move when the owner answers with setAsOf, which stores the date and
 * rebuilds the chips from the clock.
 */
#include "screens/accounting/accounting_as_of_bar.h"

#include <QHBoxLayout>

#include "services/statements/financial_year.h"
#include "services/statements/period_chips.h"
#include "utils/clock.h"
#include "widgets/date_range_dialog.h"
#include "screens/accounting/period_chip.h"
#include "widgets/theme_tones.h"

namespace {
const QColor& kDeepBlue = tone::primary;
}

AccountingAsOfBar::AccountingAsOfBar(const QDateTime& asOf, const Clock& clock, Changed onChanged, QWidget* parent)
    : QWidget(parent), m_asOf(asOf), m_clock(clock), m_onChanged(std::move(onChanged)) {
    m_row = PeriodChip::makeStrip(this);
    rebuild();
}

void AccountingAsOfBar::setAsOf(const QDateTime& asOf) {
    m_asOf = asOf;
    rebuild();
}

void AccountingAsOfBar::rebuild() {
    PeriodChip::clear(m_row);
    int at = 0;
    for (const PeriodChips::AsOf& a : PeriodChips::asOfDates(m_clock.now())) {
        // The date is captured by value because the list the loop runs over is gone by the time of
        // a click.
        auto* chip = new PeriodChip(a.label, PeriodChips::sameDay(a.date, m_asOf), kDeepBlue, false, [this, a] {
            if (m_onChanged) m_onChanged(a.date);
        });
        m_row->insertWidget(at++, chip);
    }
    // This chip is made unselected, so a date from the dialog shows a mark only when it falls on
    // the day of one of the other chips.
    m_row->insertWidget(at, new PeriodChip(PeriodChips::kCustom, false, kDeepBlue, true, [this] { openCustom(); }));
}

void AccountingAsOfBar::openCustom() {
    const QDateTime now = m_clock.now();
    // A held date later than now opens the dialog on today, the last day it offers: 30 June held
    // on 10 June opens at 10 June.
    const QDate initial = m_asOf > now ? now.date() : m_asOf.date();
    auto* dialog = new DateRangeDialog(QDate(2020, 1, 1), now.date(), initial, std::nullopt, kDeepBlue, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        if (m_onChanged) m_onChanged(FinancialYear::startOfDay(dialog->start()));
    });
    dialog->open();
}

QStringList AccountingAsOfBar::chipLabels() const {
    QStringList out;
    for (const PeriodChip* c : findChildren<PeriodChip*>()) out << c->property("chipLabel").toString();
    return out;
}

QStringList AccountingAsOfBar::selectedLabels() const {
    QStringList out;
    for (const PeriodChip* c : findChildren<PeriodChip*>())
        if (c->isSelected()) out << c->property("chipLabel").toString();
    return out;
}
