/*
 * Formats doubles and Money as text for documents and screens. Most forms round first through one
 * helper, then print the digits. The screen form turns its double into Money where it fits and
 * prints from integer paise.
 */
#include "utils/number_forms.h"

#include <QLocale>
#include <cmath>

#include "utils/money.h"
#include "utils/ordered_json.h"
#include "utils/round.h"

namespace {
// round2 gives -0.0 for a small negative value; printed it would read "-0.00".
double rounded(double value) {
    const double r = round2(value);
    // -0.0 compares equal to 0.0, so this returns the positive zero for both.
    return r == 0.0 ? 0.0 : r;
}
} // namespace

namespace NumberForms {

QString twoDecimals(double value) { return QString::number(rounded(value), 'f', 2); }

QString whole(double value) {
    // Converting NaN or an infinity to qint64 is undefined, so these are answered before the cast.
    if (!std::isfinite(value)) return QStringLiteral("0");
    return QString::number(qint64(std::trunc(value)));
}

QString quantity(double value) {
    if (!std::isfinite(value)) return QStringLiteral("0");
    const double thousandths = std::round(value * 1000) / 1000;
    QString text = QString::number(thousandths == 0.0 ? 0.0 : thousandths, 'f', 3);
    while (text.endsWith(u'0')) text.chop(1);
    // The point stops the loop above from eating zeros of the whole part: 10 goes "10.000", "10.",
    // "10".
    if (text.endsWith(u'.')) text.chop(1);
    return text;
}

QString shortestDecimal(double value) { return OrderedJson::formatDouble(value); }

QString indianMoney(double value) {
    static const QLocale india(QStringLiteral("en_IN"));
    const double r = rounded(value);
    // Digits come from the absolute value so that the minus can stand before the rupee sign.
    const QString digits = india.toString(std::fabs(r), 'f', 2);
    return (r < 0 ? QStringLiteral("-₹") : QStringLiteral("₹")) + digits;
}

QString thousandsMoney(double value) {
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    const double r = rounded(value);
    const QString digits = english.toString(std::fabs(r), 'f', 2);
    return (r < 0 ? QStringLiteral("-₹") : QStringLiteral("₹")) + digits;
}

QString screenMoney(double value) {
    if (!std::isfinite(value)) return screenMoney(Money{});
    const double r = rounded(value);
    // The same limit Money::of checks, so the call cannot throw here.
    if (std::fabs(r) * 100.0 <= double(Money::kMostPaise)) return screenMoney(Money::of(r));
    // Past what the books hold (a figure typed before its check runs): shown, never thrown from a paint.
    static const QLocale india(QStringLiteral("en_IN"));
    return (r < 0 ? QStringLiteral("−₹") : QStringLiteral("₹")) + india.toString(std::fabs(r), 'f', 2);
}

QString screenMoney(Money value) {
    // Grouped from the whole paise, so no double reaches the digits: 12,34,567.50 stays exact.
    static const QLocale india(QStringLiteral("en_IN"));
    const qint64 magnitude = value.paise() < 0 ? -value.paise() : value.paise();
    // The remainder is padded to two digits: 1205 paise gives "12" and "05", not "12.5".
    const QString digits =
        india.toString(magnitude / 100) + u'.' + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    return (value.paise() < 0 ? QStringLiteral("−₹") : QStringLiteral("₹")) + digits;
}

} // namespace NumberForms
