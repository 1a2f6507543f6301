#pragma once

#include <QString>

// Money to two decimals the way bills print it: the exact binary value rounded to the nearest hundredth,
// exact halves away from zero, read back. So 0.125 gives 0.13, while 2.675 (stored just below) gives
// 2.67. std::round(x * 100) / 100 differs on such values and must not be used for amounts.
inline double round2(double value) { return QString::number(value, 'f', 2).toDouble(); }
