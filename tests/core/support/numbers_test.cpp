/*
 * Checks the number rules shared by the program: which texts are read as numbers, and how
 * division, remainder and rounding treat negatives and ties.
 */
#include "core/support/numbers.h"

#include <gtest/gtest.h>
#include <cmath>

// Surrounding spaces are allowed, but the rest must be one complete decimal number. Too large a
// value is refused, while one too small for a double is accepted as zero.
TEST(ParseNumber, AcceptsFiniteDecimalsOnly) {
    struct Case { const char* text; bool ok; double value; };
    const Case cases[] = {
        {"1000", true, 1000}, {" 0.5 ", true, 0.5}, {"-2.5e3", true, -2500}, {"+7", true, 7},
        {".5", true, 0.5}, {"5.", true, 5}, {"1e-3", true, 0.001},
        {"", false, 0}, {"abc", false, 0}, {"nan", false, 0}, {"inf", false, 0},
        {"-Infinity", false, 0}, {"1e999", false, 0}, {"0x10", false, 0}, {"1,5", false, 0},
        {"1e", false, 0}, {"--1", false, 0}, {".", false, 0},
        {"1e-400", true, 0.0}, {"-1e-400", true, -0.0}, {"4e-320", true, 4e-320},
    };
    for (const Case& c : cases) {
        const auto v = parse_number(QString::fromUtf8(c.text));
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        if (c.ok && v) {
            EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
        }
    }
}

TEST(FloatRules, FloorDivModRound6AndHalfEven) {
    // The quotient is rounded down, not toward zero: -3.5 gives -4. The remainder follows the same
    // rule, so -1 modulo 5 is -1 + 5 = 4.
    EXPECT_EQ(floor_div(7.0, 2.0), 3.0);
    EXPECT_EQ(floor_div(-7.0, 2.0), -4.0);
    EXPECT_EQ(floor_div(10.1, 0.5), 20.0);
    EXPECT_DOUBLE_EQ(py_mod(-1.0, 5.0), 4.0);
    EXPECT_DOUBLE_EQ(py_mod(7.5, 5.0), 2.5);
    // Decimal rounding, not round(x * 1e6) / 1e6.
    // Decimal rounding of the stored binary value; the naive round(x * 1e6) / 1e6 gives
    // 0.123457 and 100.000001 here.
    EXPECT_EQ(round6(0.1234565), 0.123456);
    EXPECT_EQ(round6(100.0000005), 100.0);
    EXPECT_EQ(round6(1.23456789), 1.234568);
    // A tie goes to the even neighbour, so 2.5 falls and 3.5 rises.
    EXPECT_EQ(round_half_even(2.5), 2.0);
    EXPECT_EQ(round_half_even(3.5), 4.0);
    EXPECT_EQ(round_half_even(-2.5), -2.0);
    EXPECT_EQ(round_half_even(2.4), 2.0);
}
