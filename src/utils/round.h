#pragma once

#include <QString>
#include <cmath>

// Money to two decimals the way bills print it: the exact binary value rounded to the nearest hundredth,
// exact halves away from zero, read back. So 0.125 gives 0.13, while 2.675 (stored just below) gives
// 2.67. std::round(x * 100) / 100 differs on such values and must not be used for amounts.
//
// The printed-and-read-back form is the definition; amounts below 10^13 get the same double without
// the text: the product with 100 is rounded, but its error is exact with a fused multiply-add, and it
// decides only where the rounded product lies on a half. A hundredth count read back from text is
// the nearest double to count / 100, which the division gives too. -0.0 prints as "0.00".
inline double round2(double value) {
    const double magnitude = std::fabs(value);
    if (!(magnitude < 1e13)) return QString::number(value, 'f', 2).toDouble();
    const double hundredths = magnitude * 100.0;
    const double error = std::fma(magnitude, 100.0, -hundredths);
    const double whole = std::floor(hundredths);
    const double fraction = hundredths - whole;
    const double count = fraction > 0.5 || (fraction == 0.5 && error >= 0) ? whole + 1 : whole;
    const double rounded = count / 100.0;
    return value < 0 ? -rounded : rounded;
}
