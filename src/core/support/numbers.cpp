#include "core/support/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <stdlib.h>
#include <string>

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Validates the accepted grammar; std::from_chars alone would take "inf", "nan" and hex.
bool well_formed(const char* p, const char* end) {
    if (p < end && (*p == '+' || *p == '-'))
        ++p;
    bool digits = false;
    while (p < end && is_digit(*p)) { ++p; digits = true; }
    if (p < end && *p == '.') {
        ++p;
        while (p < end && is_digit(*p)) { ++p; digits = true; }
    }
    if (!digits)
        return false;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        bool exp_digits = false;
        while (p < end && is_digit(*p)) { ++p; exp_digits = true; }
        if (!exp_digits)
            return false;
    }
    return p == end;
}
}  // namespace

std::optional<double> parse_number(const char* begin, const char* end) {
    while (begin < end && (*begin == ' ' || *begin == '\t' || *begin == '\n' || *begin == '\r' ||
                           *begin == '\f' || *begin == '\v'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n' ||
                           end[-1] == '\r' || end[-1] == '\f' || end[-1] == '\v'))
        --end;
    if (!well_formed(begin, end))
        return std::nullopt;
    const char* p = begin;
    if (p < end && *p == '+')
        ++p;  // from_chars does not take a leading '+'
    double value = 0.0;
    auto result = std::from_chars(p, end, value);
    if (result.ec == std::errc::result_out_of_range && result.ptr == end) {
        // Out of range is overflow (refused) or underflow, which reads as zero or a
        // subnormal value like any decimal reader gives; tell them apart by the C reader.
        static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
        const std::string text(begin, end);
        value = strtod_l(text.c_str(), nullptr, c_locale);
        return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
    }
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> parse_number(const QString& text) {
    const QByteArray bytes = text.trimmed().toUtf8();
    return parse_number(bytes.constData(), bytes.constData() + bytes.size());
}

double parse_number_or(const QString& text, double fallback) {
    const auto value = parse_number(text);
    return value ? *value : fallback;
}

double py_mod(double a, double b) {
    double m = std::fmod(a, b);
    if (m != 0.0 && ((b < 0) != (m < 0)))
        m += b;
    else if (m == 0.0)
        m = std::copysign(0.0, b);
    return m;
}

double floor_div(double a, double b) {
    // (a - a mod b) / b, corrected to the nearest integer.
    double mod = std::fmod(a, b);
    double div = (a - mod) / b;
    if (mod != 0.0 && ((b < 0) != (mod < 0)))
        div -= 1.0;
    if (div != 0.0) {
        double floordiv = std::floor(div);
        if (div - floordiv > 0.5)
            floordiv += 1.0;
        return floordiv;
    }
    return std::copysign(0.0, a / b);
}

double round6(double value) {
    if (!std::isfinite(value))
        return value;
    // What "%.6f" gives in the C locale, without the locale: the application's numeric
    // locale (a decimal comma under Russian or German settings) must not reach this.
    char buffer[512];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    double out = 0.0;
    std::from_chars(buffer, written.ptr, out);
    return out;
}

double round_half_even(double value) {
    double r = std::round(value);
    if (std::fabs(value - std::trunc(value)) == 0.5)
        r = 2.0 * std::round(value / 2.0);
    return r;
}

bool is_close(double a, double b, double rel_tol, double abs_tol) {
    if (a == b)
        return true;
    if (!std::isfinite(a) || !std::isfinite(b))
        return false;
    const double diff = std::fabs(b - a);
    return diff <= std::fabs(rel_tol * b) || diff <= std::fabs(rel_tol * a) || diff <= abs_tol;
}
