#pragma once

#include <QString>
#include <optional>

// The one parser for numbers typed by a user or read from a file: blanks trimmed,
// C locale, optional sign, digits with an optional point and exponent. Non-finite
// results (nan, inf, overflow) are refused.
std::optional<double> parse_number(const QString& text);
std::optional<double> parse_number(const char* begin, const char* end);

// Parses text, falling back to a default when it does not parse.
double parse_number_or(const QString& text, double fallback);

// Floor division and modulo for doubles (the remainder takes the divisor's sign).
double floor_div(double a, double b);
double py_mod(double a, double b);

// Rounds to six decimals as a decimal printer does ("%.6f" in the C locale, read back).
double round6(double value);

// Rounds to a whole number, half to even.
double round_half_even(double value);

// Closeness within a relative tolerance (1e-9 by default) or an absolute one.
bool is_close(double a, double b, double rel_tol = 1e-9, double abs_tol = 0.0);
