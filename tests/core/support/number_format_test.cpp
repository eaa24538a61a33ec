/*
 * Checks conversion of doubles to text in two forms, the shortest that reads back exactly and one
 * with fixed decimals. Tables fix the layout and rounding, while random values are compared with
 * independent results from the standard library and parse_number. The allocating functions then
 * serve as the reference for the variants that write into a caller's buffer or append to a string,
 * so a change to one form must be matched in the others.
 */
#include "core/support/number_format.h"
#include "core/support/numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

// Plain notation covers magnitudes from 1e-4 up to but not including 1e16 and keeps at least one
// decimal; outside that range the exponent has a sign and at least two digits. Zero is plain and
// keeps its sign.
TEST(FormatShortest, LayoutOfEveryRange) {
    struct Case { double value; const char* text; };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {100.0, "100.0"}, {512345.5, "512345.5"}, {-534594.152145, "-534594.152145"},
        {0.1, "0.1"}, {1.0 / 3.0, "0.3333333333333333"}, {6123456.789, "6123456.789"},
        {0.0, "0.0"}, {-0.0, "-0.0"}, {-2.0, "-2.0"},
        {1e-4, "0.0001"}, {1.5e-4, "0.00015"}, {9.99e-5, "9.99e-05"}, {1e-5, "1e-05"},
        {1e-7, "1e-07"}, {-1e-7, "-1e-07"}, {1e-300, "1e-300"}, {5e-324, "5e-324"},
        {1e15, "1000000000000000.0"}, {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"}, {1.5e16, "1.5e+16"}, {-1.5e16, "-1.5e+16"}, {1e100, "1e+100"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {std::nan(""), "nan"}, {inf, "inf"}, {-inf, "-inf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_shortest(c.value), c.text) << c.text;
        EXPECT_EQ(shortest_text(c.value), QString::fromLatin1(c.text));
    }
}

// Every finite text reads back to the very same double, and no shorter mantissa would.
TEST(FormatShortest, ReadsBackExactlyOverRandomValues) {
    // A fixed seed makes a failure repeatable.
    std::mt19937_64 rng(12);
    std::uniform_int_distribution<std::uint64_t> bits;
    std::uniform_real_distribution<double> survey(-7e6, 7e6);
    for (int i = 0; i < 200000; ++i) {
        double v;
        if (i % 2) {
            // Odd rounds take raw bit patterns, which reach subnormals and extreme exponents. NaN
            // and infinity are skipped because parse_number refuses their texts.
            const std::uint64_t b = bits(rng);
            std::memcpy(&v, &b, sizeof v);
            if (!std::isfinite(v))
                continue;
        } else {
            // Even rounds use values with about six decimals in a range of millions, which random
            // bits would rarely hit.
            v = std::round(survey(rng) * 1e6) / 1e6;
        }
        const std::string text = format_shortest(v);
        const auto back = parse_number(text.data(), text.data() + text.size());
        ASSERT_TRUE(back) << text;
        // Comparing bytes tells -0.0 from 0.0, which == would treat as equal.
        ASSERT_EQ(std::memcmp(&*back, &v, sizeof v), 0) << text;
        // As many significant digits as the shortest form needs, not one more.
        char shortest[64];
        // Without a precision, to_chars gives the fewest digits that read back exactly, and
        // scientific form sets them apart from the exponent.
        const auto r = std::to_chars(shortest, shortest + sizeof shortest, v, std::chars_format::scientific);
        const std::string mantissa(shortest, std::find(shortest, r.ptr, 'e'));
        // Reduces both layouts to bare significant digits: "0.00015" and "1.5e-04" each become
        // "15".
        const auto digits = [](const std::string& s) {
            std::string d;
            for (char c : s.substr(0, s.find('e')))
                if (c >= '0' && c <= '9')
                    d += c;
            // For zero no other digit is found, so the whole string is erased and both sides
            // compare as empty.
            d.erase(0, d.find_first_not_of('0'));
            while (!d.empty() && d.back() == '0')
                d.pop_back();
            return d;
        };
        ASSERT_EQ(digits(text), digits(mantissa)) << text;
    }
}

// A tie exists only where the stored binary value lies exactly halfway: 12.125 goes to the even
// 12.12 and 0.1875 to 0.188. A negative value that rounds to zero keeps its minus sign.
TEST(FormatFixed, CorrectlyRoundedTiesToEvenAsTheCPrinter) {
    struct Case { double value; int decimals; const char* text; };
    const Case cases[] = {
        {12.125, 2, "12.12"}, {12.135, 2, "12.13"},  // 12.135 is stored below the tie
        {0.0625, 3, "0.062"}, {0.1875, 3, "0.188"}, {2.5, 0, "2"}, {3.5, 0, "4"},
        {-0.0625, 3, "-0.062"}, {1.005, 2, "1.00"}, {0.125, 2, "0.12"}, {0.375, 2, "0.38"},
        {6123456.7895, 3, "6123456.789"}, {100.0, 2, "100.00"}, {0.0, 3, "0.000"},
        {-0.0, 2, "-0.00"}, {-0.001, 2, "-0.00"}, {1e20, 1, "100000000000000000000.0"},
        {std::nan(""), 2, "nan"}, {-std::numeric_limits<double>::infinity(), 3, "-inf"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(format_fixed(c.value, c.decimals), c.text) << c.text;
        EXPECT_EQ(fixed_text(c.value, c.decimals), QString::fromLatin1(c.text));
        // The C standard allows several spellings of NaN and infinity, so only finite values are
        // compared with snprintf.
        if (std::isfinite(c.value)) {
            char printed[512];
            std::snprintf(printed, sizeof printed, "%.*f", c.decimals, c.value);
            EXPECT_EQ(format_fixed(c.value, c.decimals), printed);
        }
    }
    // The largest double has 309 digits before the point; the point and two decimals add 3.
    EXPECT_EQ(format_fixed(1.7976931348623157e308, 2).size(), 309u + 3u);
}

namespace {

// The string is built from the returned length, so no terminating zero is needed in the buffer.
std::string written_shortest(double v) {
    char buffer[kMaxShortestChars];
    return std::string(buffer, write_shortest(buffer, v));
}

// The room needed grows with the number of decimals, so the buffer is sized at run time.
std::string written_fixed(double v, int decimals) {
    std::vector<char> buffer(max_fixed_chars(decimals));
    return std::string(buffer.data(), write_fixed(buffer.data(), v, decimals));
}

// The buffer forms give the texts of format_shortest and format_fixed, and appending
// keeps what the string held.
void expect_same_texts(double v) {
    const std::string shortest = format_shortest(v);
    ASSERT_EQ(written_shortest(v), shortest);
    std::string appended = "x";
    append_shortest(appended, v);
    ASSERT_EQ(appended, "x" + shortest);
    // Zero decimals covers the text without a point; 17 goes past the digits a double usually
    // needs.
    for (int decimals : {0, 1, 2, 3, 6, 17}) {
        const std::string fixed = format_fixed(v, decimals);
        ASSERT_EQ(written_fixed(v, decimals), fixed) << shortest << " " << decimals;
        appended = "y";
        append_fixed(appended, v, decimals);
        ASSERT_EQ(appended, "y" + fixed);
    }
}

}  // namespace

TEST(NumberTextInABuffer, GivesTheTextsOfTheAllocatingForms) {
    const double inf = std::numeric_limits<double>::infinity();
    const double lowest = std::numeric_limits<double>::lowest();
    // The nextafter values lie just below 1e-4 and 1e16, where the shortest layout switches
    // notation.
    for (double v : {100.0, 512345.5, -534594.152145, 0.1, 1.0 / 3.0, 0.0, -0.0, -2.0, 1e-4,
                     std::nextafter(1e-4, 0.0), 9.99e-5, 1e-5, -1e-7, 5e-324, -2.2250738585072014e-308,
                     1e15, 9999999999999998.0, 1e16, std::nextafter(1e16, 0.0), -1.5e16,
                     -1.2345678901234567e-300, 1.7976931348623157e308, lowest, 12.125, 0.0625,
                     512345.50000000006, -0.00012345678901234567, std::nan(""), inf, -inf})
        expect_same_texts(v);
    // The widest texts fit the stated room.
    EXPECT_EQ(written_shortest(-2.2250738585072014e-308).size(), kMaxShortestChars);
    // The sign, 309 digits, the point and 340 decimals fill the stated room exactly.
    EXPECT_EQ(written_fixed(lowest, 340).size(), max_fixed_chars(340));
    // Decimals above 340 are held to 340.
    EXPECT_EQ(written_fixed(1.5, 400), format_fixed(1.5, 340));
    // Negative decimals count as 0, and the tie 1.5 then rounds to the even 2.
    EXPECT_EQ(written_fixed(1.5, -3), "2");
}

TEST(NumberTextInABuffer, AgreesOverRandomDoubles) {
    std::mt19937_64 rng(21);
    std::uniform_int_distribution<std::uint64_t> bits;
    std::uniform_real_distribution<double> survey(-7e6, 7e6);
    std::uniform_int_distribution<int> exponent(-330, 330);
    for (int i = 0; i < 300000; ++i) {
        double v;
        switch (i % 3) {
        case 0: {
            const std::uint64_t b = bits(rng);
            std::memcpy(&v, &b, sizeof v);
            break;
        }
        case 1: v = std::round(survey(rng) * 1e3) / 1e3; break;
        // Powers near the ends of the range underflow to zero or overflow to infinity, so those
        // results are compared as well.
        default: v = survey(rng) * std::pow(10.0, exponent(rng)); break;
        }
        expect_same_texts(v);
        // A fatal assertion in the helper returns only from the helper, so the loop has to stop
        // itself.
        if (HasFatalFailure())
            return;
    }
}
