#pragma once

#include <QString>

// How a statement writes its amounts.
namespace StatementFormat {

// Whether a compact amount carries the value's sign or always shows its size.
enum class CompactSign { Keep, Drop };

// Whether two sides that should agree differ by less than one paisa. Amounts in rupees are not exact
// in binary, so a difference of one paisa can come out a hair below 0.01; it still counts as one.
bool withinPaisa(double difference);

// "#,##,##0.00": Indian digit grouping, two decimals, a leading minus for a negative value (one that
// rounds to zero has none), no currency sign.
QString amount(double value);
// The short form on cards, groups and sub-period rows: from 1,00,00,000 the crores with two decimals
// and " Cr", from 1,00,000 the lakhs with two decimals and " L", from 1,000 the thousands with one
// decimal and " K", below that `amount`. With Keep a negative value is always below the thresholds and
// is written in full with its minus; with Drop the size of the value is written.
QString compactAmount(double value, CompactSign sign);

} // namespace StatementFormat
