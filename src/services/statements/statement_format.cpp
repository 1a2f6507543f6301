/*
 * Turns rupee amounts into the texts a statement shows, in full or shortened to crores, lakhs or
 * thousands, and tests whether two sides agree.
 */
#include "services/statements/statement_format.h"

#include <QLocale>
#include <cmath>

namespace StatementFormat {

bool withinPaisa(double difference) { return std::fabs(difference) < 0.01 - 1e-9; }

QString amount(double value) {
    static const QLocale india(QStringLiteral("en_IN"));
    // Rounded once, halves away from zero, so that the sign follows what is shown.
    const double shown = QString::number(value, 'f', 2).toDouble();
    const QString digits = india.toString(std::fabs(shown), 'f', 2);
    // For -0.004 `shown` is -0.0, which is not below zero, so no minus is added.
    return shown < 0 ? u'-' + digits : digits;
}

QString compactAmount(double value, CompactSign sign) {
    const double x = sign == CompactSign::Drop ? std::fabs(value) : value;
    // The unit is chosen from the unrounded value, so 99,999 is written "100.0 K", not "1.00 L".
    if (x >= 10000000) return QString::number(x / 10000000, 'f', 2) + QStringLiteral(" Cr");
    if (x >= 100000) return QString::number(x / 100000, 'f', 2) + QStringLiteral(" L");
    if (x >= 1000) return QString::number(x / 1000, 'f', 1) + QStringLiteral(" K");
    return amount(x);
}

} // namespace StatementFormat
