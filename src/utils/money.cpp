#include "utils/money.h"

#include <cmath>
#include <cstdlib>

Money Money::of(double rupees) { return Money(std::llround(rupees * 100.0)); }

Money Money::roundedToRupee() const {
    const qint64 magnitude = std::llabs(m_paise);
    const qint64 rupees = (magnitude + 50) / 100;
    return Money(m_paise < 0 ? -rupees * 100 : rupees * 100);
}

QString Money::toString() const {
    const qint64 magnitude = std::llabs(m_paise);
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
