#include <gtest/gtest.h>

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
