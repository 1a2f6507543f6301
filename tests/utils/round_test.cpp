#include <gtest/gtest.h>

#include <QString>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "utils/round.h"

TEST(Round2, ExactBinaryValueHalfAwayFromZero) {
    struct Case {
        double input;
        double expected;
    };
    const std::vector<Case> cases{
        {0.125, 0.13},   // exact half: away from zero
        {-0.125, -0.13}, // likewise below zero
        {2.675, 2.67},   // stored just below the half
        {-2.675, -2.67},
        {1.005, 1.00},
        {0.015, 0.01}, // x * 100 lands on 1.5 and would round up
        {0.175, 0.17},
        {763.775, 763.77},
        {49.975, 49.98}, // stored just above the half
        {99.999, 100.00},
        {0.5125000000000001, 0.51},
        {0.25625000000000003, 0.26},
        {0.0, 0.0},
        {12.0, 12.0},
        {1234567.891, 1234567.89},
    };
    for (const Case& c : cases) EXPECT_EQ(round2(c.input), c.expected) << "round2(" << c.input << ")";
}

// The printed-and-read-back form is what an amount is rounded by; the arithmetic that stands in for
// it below 10^13 must give the very same double, sign of zero included.
TEST(Round2, GivesThePrintedFormsDoubleBitForBit) {
    const auto printed = [](double x) { return QString::number(x, 'f', 2).toDouble(); };
    const auto same = [](double a, double b) {
        return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
    };
    std::vector<double> values{0.0,   -0.0,  -0.001, -0.005, 0.005, 5e-324, -5e-324, 0.995, 9999999999999.995,
                               1e13,  -1e13, 1e300,  std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
    std::mt19937_64 random(20261218);
    for (int i = 0; i < 20000; ++i) {
        // Exact halves of a hundredth (odd eighths) and the doubles either side of them.
        const double half = double(random() % 100000000) / 8.0 / 100.0;
        // Amounts as a slip works them out: paise scaled by a day's share, a rate, a third.
        const double amount = double(random() % 10000000000) / 100.0;
        for (const double v : {half, amount * 26.0 / 31.0, amount * 0.12, amount / 3.0, amount * 1.18}) {
            values.insert(values.end(), {v, -v, std::nextafter(v, 0.0), std::nextafter(v, 1e300)});
        }
    }
    int differing = 0;
    for (const double v : values)
        if (!same(round2(v), printed(v)) && ++differing <= 5)
            ADD_FAILURE() << "round2(" << v << ") = " << round2(v) << ", printed " << printed(v);
    EXPECT_EQ(differing, 0);
}
