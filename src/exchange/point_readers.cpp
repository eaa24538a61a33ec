/*
 * Turns the bytes of a points file into a PointReadResult. point_file_kind tells the caller which
 * reader fits; the DXF and GeoJSON readers pass straight on to their own modules, while text is
 * decoded, brought to LF line ends, split into fields and converted here. A text field that is not
 * a number costs only its own line, which becomes a warning while reading goes on. No state is
 * kept between calls.
 */
#include "exchange/point_readers.h"

#include "core/support/numbers.h"
#include "exchange/dxf_reader.h"
#include "exchange/geojson_reader.h"
#include "exchange/text_decoding.h"

#include <optional>

namespace {

bool is_separator(QChar c) {
    return c == QLatin1Char(',') || c == QLatin1Char(';') || c.isSpace();
}

// Splits at every run of commas, semicolons and white space; empty fields are dropped.
QStringList split_fields(const QString& line) {
    QStringList fields;
    // Index where the open field began, or -1 between fields.
    int start = -1;
    for (int i = 0; i <= line.size(); ++i) {
        // The loop runs one step past the end so that the last field is closed too; the size test
        // must come first, as at(i) is not valid there.
        const bool sep = i == line.size() || is_separator(line.at(i));
        if (sep) {
            if (start >= 0)
                fields.push_back(line.mid(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    return fields;
}

// The first n characters (code points, so a surrogate pair is never cut in half).
QString first_code_points(const QString& text, int n) {
    int units = 0;
    for (int count = 0; count < n && units < text.size(); ++count) {
        if (text.at(units).isHighSurrogate() && units + 1 < text.size() &&
            text.at(units + 1).isLowSurrogate())
            units += 2;
        else
            units += 1;
    }
    return text.left(units);
}

// CR, LF and CR LF each end a line: one pass, every end becomes LF.
QString normalise_line_ends(const QString& text) {
    if (!text.contains(QLatin1Char('\r')))
        return text;
    // The output is never longer than the input, so one buffer of the input's size is enough;
    // truncate drops what CR LF pairs left unused.
    QString out(text.size(), Qt::Uninitialized);
    QChar* to = out.data();
    const QChar* from = text.constData();
    const QChar* const end = from + text.size();
    while (from < end) {
        const QChar c = *from++;
        if (c == QLatin1Char('\r')) {
            *to++ = QLatin1Char('\n');
            if (from < end && *from == QLatin1Char('\n'))
                ++from;
        } else {
            *to++ = c;
        }
    }
    out.truncate(int(to - out.constData()));
    return out;
}

struct FieldError {
    QString text;
};

// Throws FieldError for text that parse_number rejects; the line loop below catches it.
double convert_field(const QString& field) {
    const auto value = parse_number(field);
    if (!value)
        throw FieldError{QStringLiteral("could not convert string to float: '") + field +
                         QLatin1Char('\'')};
    return *value;
}

}  // namespace

PointReadResult parse_points_from_text(const QString& text) {
    PointReadResult result;
    result.ok = true;
    const QStringList lines = normalise_line_ends(text).trimmed().split(QLatin1Char('\n'));
    for (int index = 0; index < lines.size(); ++index) {
        const QString line = lines.at(index).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = split_fields(line);
        // Short lines are skipped without a warning. Since empty fields are dropped, "A,,5,6" has
        // three fields and ends here.
        if (fields.size() < 4)
            continue;
        try {
            // All three conversions come before the push, so a line that fails adds no point, and
            // the warning names its first bad field.
            const double north = convert_field(fields.at(1));
            const double east = convert_field(fields.at(2));
            const double height = convert_field(fields.at(3));
            const QString annotation =
                fields.size() > 4 ? first_code_points(fields.at(4), 20) : QString();
            result.points.push_back(make_point(fields.at(0), north, east, height, annotation));
        } catch (const FieldError& e) {
            // Passing both strings to one arg call fills them in a single pass, so a "%3" inside
            // the user's line is not taken for a placeholder.
            result.warnings.push_back(QStringLiteral("Warning: Invalid line %1: %2 - %3")
                                          .arg(index + 1)
                                          .arg(line, e.text));
        }
    }
    return result;
}

PointReadResult read_text_points(const QByteArray& bytes) {
    return parse_points_from_text(decode_point_text(bytes).text);
}

PointReadResult read_dxf_points(const QByteArray& bytes) { return dxf::read_points(bytes); }
PointReadResult read_geojson_points(const QByteArray& bytes, int current_count) {
    return geojson::read_points(bytes, current_count);
}

bool looks_like_geojson(const QByteArray& bytes) { return geojson::looks_like_geojson(bytes); }

PointFileKind point_file_kind(const QString& path, const QByteArray& bytes) {
    // The suffix decides, whatever its case; the bytes are looked at only for the two JSON
    // suffixes.
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".dxf")))
        return PointFileKind::Dxf;
    if (lower.endsWith(QLatin1String(".json")) || lower.endsWith(QLatin1String(".geojson")))
        return looks_like_geojson(bytes) ? PointFileKind::GeoJson : PointFileKind::Other;
    return PointFileKind::Text;
}
