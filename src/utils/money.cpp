/*
 * Turns rupee doubles into whole paise, refusing those out of range, and does bill sums, rounding
 * and text on the integers.
 */
#include "utils/money.h"

#include <cmath>
#include <cstdlib>

Money Money::of(double rupees) {
    const double paise = rupees * 100.0;
    // Tested on the product, so a finite figure that overflows when multiplied is caught too; NaN
    // would pass the comparison below.
    if (!std::isfinite(paise))
        throw AmountOutOfRangeException(QStringLiteral("The amount is not a number. Enter a valid amount."));
    if (std::fabs(paise) > double(kMostPaise))
        throw AmountOutOfRangeException(QStringLiteral("The amount ₹%1 is too large to record. Check the figures.")
                                            .arg(rupees, 0, 'g', 6));
    return Money(std::llround(paise));
}

void requireRecordable(std::initializer_list<double> rupees) {
    for (const double amount : rupees) (void)Money::of(amount);
}

Money Money::roundedToRupee() const {
    const qint64 magnitude = std::llabs(m_paise);
    // Rounds the magnitude because integer division truncates towards zero: 10050 gives 10100 /
    // 100 = 101, while -10050 + 50 would give -100.
    const qint64 rupees = (magnitude + 50) / 100;
    return Money(m_paise < 0 ? -rupees * 100 : rupees * 100);
}

QString Money::toString() const {
    const qint64 magnitude = std::llabs(m_paise);
    // The sign is written apart since -49 paise has zero whole rupees.
    return (m_paise < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + u'.' +
           QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

void BillTotals::addLine(double amount, double cgstValue, double sgstValue, double igstValue, double discountValue) {
    subtotal += Money::of(amount);
    cgst += Money::of(cgstValue);
    sgst += Money::of(sgstValue);
    igst += Money::of(igstValue);
    discount += Money::of(discountValue);
}
