#pragma once

#include <QString>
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

QString shortest_text(double v);
QString fixed_text(double v, int decimals);
