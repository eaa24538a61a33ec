#pragma once

#include <QString>
#include <cstddef>
#include <string>

// The one way the program turns a double into text, for files, labels and the status bar.

// The shortest text that reads back to the same double: fixed notation for
// 1e-4 <= |v| < 1e16 with ".0" added to a whole value (100.0, 512345.5), otherwise
// exponent notation with the shortest mantissa and a signed exponent of at least two
// digits (1e-05, 1e+16, 1.5e+16). Negative zero is "-0.0"; non-finite values give "nan",
// "inf" and "-inf" (whether to write them is the caller's decision).
std::string format_shortest(double v);

// v with `decimals` decimals, correctly rounded from the binary value and an exact tie to
// even, as "%.Nf" in the C locale (12.125 -> "12.12", 0.0625 -> "0.062").
std::string format_fixed(double v, int decimals);

// The same texts written into a caller's buffer, without allocating: write_* puts the
// characters at out (no terminating zero) and returns the end; out needs room for
// kMaxShortestChars, or max_fixed_chars(decimals), characters.
constexpr std::size_t kMaxShortestChars = 24;
constexpr std::size_t max_fixed_chars(int decimals) {
    return 311 + std::size_t(decimals < 0 ? 0 : decimals > 340 ? 340 : decimals);
}
char* write_shortest(char* out, double v);
char* write_fixed(char* out, double v, int decimals);
void append_shortest(std::string& out, double v);
void append_fixed(std::string& out, double v, int decimals);

QString shortest_text(double v);
QString fixed_text(double v, int decimals);
