#pragma once

#include <QString>

class Money;

// The number forms of printed documents and shared texts.
namespace NumberForms {
// Two decimals, halves away from zero (as round2), no grouping; a value that rounds to zero has no sign.
QString twoDecimals(double value);
// Truncated towards zero (2.9 gives "2").
QString whole(double value);
// A quantity as sold: up to three decimals, trailing zeros trimmed (1.5 gives "1.5", 2 gives "2",
// 0.25 gives "0.25"), so a line's quantity times its rate is what it charges.
QString quantity(double value);
// The shortest text that reads back as the value, always with a point (18 gives "18.0").
QString shortestDecimal(double value);
// "₹" and Indian digit grouping with two decimals: 100000 gives "₹1,00,000.00".
QString indianMoney(double value);
// "₹" and digits grouped by thousands with two decimals: 1234567.5 gives "₹1,234,567.50", -200 gives
// "-₹200.00".
QString thousandsMoney(double value);
// A money figure as every screen shows it: "₹", Indian digit grouping and two decimals, halves away
// from zero, a negative figure with a true minus sign ("−₹27.32") and no sign on zero. What is
// stored keeps its own precision; only the figure shown is rounded.
QString screenMoney(double value);
QString screenMoney(Money value);
} // namespace NumberForms
