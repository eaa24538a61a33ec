/*
 * Writes doubles as text through std::to_chars, which ignores the locale, in a shortest form and a
 * form with fixed decimals. Each form exists twice, once returning a string and once writing into
 * a caller's buffer, and both must give the same characters, so a change to one belongs in the
 * other too. The append functions wrap the buffer writers; the QString functions wrap the string
 * ones.
 */
#include "core/support/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

std::string non_finite(double v) {
    // NaN is tested first because it compares false with 0 and would otherwise come out as "inf".
    if (std::isnan(v))
        return "nan";
    return v < 0 ? "-inf" : "inf";
}

}  // namespace

std::string format_shortest(double v) {
    if (!std::isfinite(v))
        return non_finite(v);
    // Zero lies below the fixed-notation range and would print with an exponent. As -0.0 equals
    // 0.0, only signbit can tell the two apart.
    if (v == 0.0)
        return std::signbit(v) ? "-0.0" : "0.0";
    char buffer[64];
    const double magnitude = std::fabs(v);
    if (magnitude >= 1e-4 && magnitude < 1e16) {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
        std::string text(buffer, r.ptr);
        // to_chars writes a whole value such as 100 without a point.
        if (text.find('.') == std::string::npos)
            text += ".0";
        return text;
    }
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific);
    return std::string(buffer, r.ptr);
}

std::string format_fixed(double v, int decimals) {
    if (!std::isfinite(v))
        return non_finite(v);
    // Bounds the buffer size: the longest text has a sign, 309 digits, a point and 340 decimals,
    // 651 characters in all, and 660 are reserved.
    decimals = std::clamp(decimals, 0, 340);
    // The integral part of a double has at most 309 digits.
    std::string buffer(std::size_t(320 + decimals), '\0');
    const auto r = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v,
                                 std::chars_format::fixed, decimals);
    // Cuts off the unused zero bytes, which would otherwise stay part of the string.
    buffer.resize(std::size_t(r.ptr - buffer.data()));
    return buffer;
}

namespace {

char* copy_text(char* out, const char* text) {
    while (*text)
        *out++ = *text++;
    return out;
}

char* write_non_finite(char* out, double v) {
    return copy_text(out, std::isnan(v) ? "nan" : v < 0 ? "-inf" : "inf");
}

}  // namespace

char* write_shortest(char* out, double v) {
    if (!std::isfinite(v))
        return write_non_finite(out, v);
    if (v == 0.0)
        return copy_text(out, std::signbit(v) ? "-0.0" : "0.0");
    const double magnitude = std::fabs(v);
    // The longest text fills the 24 characters exactly: a sign, 17 digits, a point and an exponent
    // such as "e-308". Whole values in fixed notation have at most 16 digits, which leaves room
    // for the ".0" added below.
    char* const end = out + kMaxShortestChars;
    if (magnitude >= 1e-4 && magnitude < 1e16) {
        char* const last = std::to_chars(out, end, v, std::chars_format::fixed).ptr;
        for (const char* c = out; c != last; ++c)
            if (*c == '.')
                return last;
        return copy_text(last, ".0");
    }
    return std::to_chars(out, end, v, std::chars_format::scientific).ptr;
}

char* write_fixed(char* out, double v, int decimals) {
    if (!std::isfinite(v))
        return write_non_finite(out, v);
    decimals = std::clamp(decimals, 0, 340);
    return std::to_chars(out, out + max_fixed_chars(decimals), v, std::chars_format::fixed, decimals).ptr;
}

void append_shortest(std::string& out, double v) {
    char buffer[kMaxShortestChars];
    out.append(buffer, write_shortest(buffer, v));
}

void append_fixed(std::string& out, double v, int decimals) {
    // Sized for the largest number of decimals because the actual one is known only at run time;
    // write_fixed clamps to the same 340.
    char buffer[max_fixed_chars(340)];
    out.append(buffer, write_fixed(buffer, v, decimals));
}

QString shortest_text(double v) { return QString::fromLatin1(format_shortest(v).c_str()); }

QString fixed_text(double v, int decimals) {
    return QString::fromStdString(format_fixed(v, decimals));
}
