/*
 * Decides whether a stored GST rate may be charged on a day, words the refusal when it may not,
 * and carries a price from one rate to another. The texts build on each other: billRefusal embeds
 * staleNote, which asks inForce first.
 */
#include "services/inventory/gst_rate_rules.h"

#include <QLocale>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "services/statutory/statutory_tables.h"

namespace GstRateRules {

bool inForce(std::optional<double> rate, const QDate& day) {
    return !rate || statutory::isGstRateInForce(*rate, day, /*hasCess=*/true);
}

QString staleNote(std::optional<double> rate, const QDate& day) {
    if (inForce(rate, day)) return {};
    const QDate ended = statutory::gstRateEndedOn(*rate, day, /*hasCess=*/true);
    if (!ended.isValid()) return QStringLiteral("GST rate not in force");
    return QStringLiteral("GST rate not in force since ") + QLocale::c().toString(ended, QStringLiteral("d MMM yyyy"));
}

// Call it for a rate inForce has rejected; for any other, staleNote is empty and the sentence has
// no reason in it.
QString billRefusal(const QString& productName, std::optional<double> rate, const QDate& day) {
    return productName + QStringLiteral(" cannot be billed: its ") + staleNote(rate, day) +
           QStringLiteral(". A user with product rights must change its GST rate first.");
}

Money repriced(Money price, double oldRate, double newRate) {
    // In hundredths of a percent, so that the whole sum is done in integers.
    const qint64 from = 10000 + std::llround(oldRate * 100);
    const qint64 to = 10000 + std::llround(newRate * 100);
    if (from <= 0 || to <= 0 || std::llabs(price.paise()) > std::numeric_limits<qint64>::max() / to)
        throw AmountOutOfRangeException(QStringLiteral("The price cannot be carried to the new rate."));
    const qint64 scaled = price.paise() * to;
    // 112.00 going from 12 % to 5 %: 11200 × 10500 / 11200 = 10500 paise. Division truncates
    // toward zero, so a negative price is negated first and its halves round away from zero too.
    const qint64 half = from / 2;
    const qint64 paise = scaled >= 0 ? (scaled + half) / from : -((-scaled + half) / from);
    return Money::fromPaise(paise);
}

} // namespace GstRateRules
