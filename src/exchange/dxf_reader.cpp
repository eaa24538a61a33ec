/*
 * Reads the points of a text DXF drawing held in memory. GroupReader cuts the bytes into groups of
 * a code and a value; Reader walks the sections with it, gathers the groups of one entity in an
 * Entity, and coordinates_of turns them into vertices that add() numbers in file order. Of the
 * sections, ENTITIES gives the points and HEADER only the code page for quoting text in messages.
 * Malformed input throws DxfError, and read_points turns it into a result that carries just the
 * message.
 */
#include "exchange/dxf_reader.h"

#include "core/support/numbers.h"

#include <QTextCodec>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dxf {
namespace {

// A malformed drawing; the message is shown to the user.
struct DxfError {
    QString message;
};

// One group: its code and the bytes of its value line (without the line end).
struct Group {
    int code = 0;
    // Both point into the file's bytes, so a group is valid only as long as those are.
    const char* begin = nullptr;
    const char* end = nullptr;
    int line = 0;  // the line of the group code, from 1

    QByteArray value() const { return QByteArray(begin, int(end - begin)); }
    QByteArray trimmed() const { return value().trimmed(); }
    bool is(const char* text) const { return trimmed() == text; }
};

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Double-valued group codes.
bool is_float_code(int code) {
    return (code >= 10 && code <= 59) || (code >= 110 && code <= 149) ||
           (code >= 210 && code <= 239) || (code >= 460 && code <= 469) ||
           (code >= 1010 && code <= 1059);
}

std::optional<long long> parse_integer(const char* b, const char* e) {
    while (b < e && is_blank(*b))
        ++b;
    while (e > b && is_blank(e[-1]))
        --e;
    if (b == e)
        return std::nullopt;
    bool negative = false;
    if (*b == '+' || *b == '-') {
        negative = *b == '-';
        ++b;
    }
    // A sign alone is no number. At most 18 digits may follow it, leading zeros included, so v
    // stays below 10^18 and cannot overflow.
    if (b == e || e - b > 18)
        return std::nullopt;
    long long v = 0;
    for (; b < e; ++b) {
        if (*b < '0' || *b > '9')
            return std::nullopt;
        v = v * 10 + (*b - '0');
    }
    return negative ? -v : v;
}

// The group values a message quotes, decoded in the drawing's code page and shortened.
class Quoter {
public:
    void set_code_page(const QByteArray& name) { codec_ = codec_for(name); }
    void set_utf8() { codec_ = QTextCodec::codecForName("UTF-8"); }

    QString quote(const char* b, const char* e) const {
        // The cut is made at 40 bytes, before decoding, so a huge value line is never decoded
        // whole.
        QByteArray bytes(b, int(std::min<std::ptrdiff_t>(e - b, 40)));
        QString text = codec_ ? codec_->toUnicode(bytes) : QString::fromLatin1(bytes);
        if (e - b > 40)
            text += QStringLiteral("...");
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    }

private:
    static QTextCodec* codec_for(const QByteArray& dwg_code_page) {
        // ANSI_1251 becomes windows-1251, DOS850 becomes IBM850 and ISO8859-5 becomes ISO-8859-5.
        // Any other form, and a name for which Qt has no codec, ends up as windows-1252.
        const QByteArray name = dwg_code_page.trimmed().toUpper();
        QByteArray qt_name;
        if (name.startsWith("ANSI_")) {
            const QByteArray number = name.mid(5);
            if (number == "932")
                qt_name = "Shift_JIS";
            else if (number == "936")
                qt_name = "GBK";
            else if (number == "949")
                qt_name = "windows-949";
            else if (number == "950")
                qt_name = "Big5";
            else
                qt_name = "windows-" + number;
        } else if (name.startsWith("DOS")) {
            qt_name = "IBM" + name.mid(3);
        } else if (name.startsWith("ISO8859-")) {
            qt_name = "ISO-8859-" + name.mid(8);
        }
        QTextCodec* codec = qt_name.isEmpty() ? nullptr : QTextCodec::codecForName(qt_name);
        return codec ? codec : QTextCodec::codecForName("windows-1252");
    }

    QTextCodec* codec_ = QTextCodec::codecForName("windows-1252");
};

// Reads the file group by group: a code line, then a value line. LF and CR LF end lines;
// group codes may be padded with blanks.
class GroupReader {
public:
    GroupReader(const char* begin, const char* end, const Quoter& quoter)
        : p_(begin), end_(end), quoter_(quoter) {}

    // The next group; false at the clean end of the data (before a code line).
    bool next(Group& g) {
        if (pending_) {
            g = *pending_;
            pending_.reset();
            return true;
        }
        const char *cb, *ce;
        if (!read_line(cb, ce))
            return false;
        const int code_line = line_;
        const auto code = parse_integer(cb, ce);
        if (!code || *code < 0 || *code > 1071)
            throw DxfError{QStringLiteral("line %1: %2 is not a DXF group code")
                               .arg(code_line)
                               .arg(quoter_.quote(cb, ce))};
        const char *vb, *ve;
        if (!read_line(vb, ve))
            throw DxfError{QStringLiteral("line %1: the file ends after group code %2 without "
                                          "its value")
                               .arg(code_line)
                               .arg(*code)};
        g.code = int(*code);
        g.begin = vb;
        g.end = ve;
        g.line = code_line;
        // The test covers every group that is read, also in sections that are skipped, so
        // number_of can rely on it. The message names line_, which is the value's line by now.
        if (is_float_code(g.code) && !parse_number(vb, ve))
            throw DxfError{QStringLiteral("line %1: group code %2 needs a finite number, not %3")
                               .arg(line_)
                               .arg(g.code)
                               .arg(quoter_.quote(vb, ve))};
        return true;
    }

    // Like next(), but skips comments (group code 999).
    bool next_data(Group& g) {
        while (next(g))
            if (g.code != 999)
                return true;
        return false;
    }

    // There is room for one group: a second call before the next read would replace the first.
    void push_back(const Group& g) { pending_ = g; }

private:
    bool read_line(const char*& b, const char*& e) {
        if (p_ >= end_)
            return false;
        b = p_;
        const char* nl = static_cast<const char*>(std::memchr(p_, '\n', size_t(end_ - p_)));
        e = nl ? nl : end_;
        // Without another line feed the rest of the data is the last line, and p_ at end_ makes
        // the next call return false.
        p_ = nl ? nl + 1 : end_;
        ++line_;
        if (std::memchr(b, '\0', size_t(e - b)))
            throw DxfError{QStringLiteral("line %1: binary data in a text DXF file").arg(line_)};
        if (e > b && e[-1] == '\r')
            --e;
        return true;
    }

    const char* p_;
    const char* end_;
    int line_ = 0;
    const Quoter& quoter_;
    std::optional<Group> pending_;
};

// The dereference holds because callers ask only for codes 10 to 17, 20 to 27, 30 to 37 and 38,
// all of which next() has checked as finite numbers.
double number_of(const Group& g) { return *parse_number(g.begin, g.end); }

long long integer_of(const Group& g, const Quoter& quoter) {
    const auto v = parse_integer(g.begin, g.end);
    if (!v)
        throw DxfError{QStringLiteral("line %1: group code %2 needs an integer, not %3")
                           .arg(g.line + 1)
                           .arg(g.code)
                           .arg(quoter.quote(g.begin, g.end))};
    return *v;
}

struct Vertex {
    double x = 0, y = 0, z = 0;
};

// One entity: its type and its groups, up to the next group 0.
struct Entity {
    QByteArray type;
    int line = 0;
    std::vector<Group> groups;
};

[[noreturn]] void entity_error(const Entity& e, const QString& what) {
    // Both texts go in with one arg() call, so a percent sign followed by a digit in a type name
    // from the file is not taken for a placeholder.
    throw DxfError{QStringLiteral("line %1: %2 %3")
                       .arg(e.line)
                       .arg(QString::fromLatin1(e.type), what)};
}

// The coordinates of an entity, by their first group code (10..17): x, y and z come
// as the codes 1n, 2n and 3n, in that order; z may be missing (a 2-D value).
struct Coordinates {
    std::vector<Vertex> by_code[8];

    // The code must lie in 10 to 17; of(13), for instance, is by_code[3].
    const std::vector<Vertex>& of(int code) const { return by_code[code - 10]; }

    // The single value of a code that the entity must have.
    Vertex required(const Entity& e, int code) const {
        const auto& v = of(code);
        if (v.empty())
            entity_error(e, QStringLiteral("has no value for group code %1").arg(code));
        if (v.size() > 1)
            entity_error(e, QStringLiteral("repeats group code %1").arg(code));
        return v.front();
    }
    std::optional<Vertex> optional(const Entity& e, int code) const {
        if (of(code).empty())
            return std::nullopt;
        return required(e, code);
    }
};

// Builds the vertices in one pass. `state` runs parallel to `by_code`, with one entry for each
// vertex that tells how far it has come. The codes 10, 20, 30, 10, 20 give two vertices with the
// states 2 and 1, the second with z = 0. Other codes may stand between them and are passed over.
Coordinates coordinates_of(const Entity& e) {
    Coordinates c;
    // 0: only x seen, 1: x and y, 2: x, y and z.
    std::vector<int> state[8];
    for (const Group& g : e.groups) {
        if (g.code >= 10 && g.code <= 17) {
            c.by_code[g.code - 10].push_back(Vertex{number_of(g), 0, 0});
            state[g.code - 10].push_back(0);
        } else if (g.code >= 20 && g.code <= 27) {
            // A y belongs to the latest x of its own family, so 20 completes a 10 and 21 an 11. A
            // second 20 in a row finds state 1 and is refused.
            auto& s = state[g.code - 20];
            if (s.empty() || s.back() != 0)
                throw DxfError{QStringLiteral("line %1: group code %2 without its x value (%3)")
                                   .arg(g.line)
                                   .arg(g.code)
                                   .arg(g.code - 10)};
            c.by_code[g.code - 20].back().y = number_of(g);
            s.back() = 1;
        } else if (g.code >= 30 && g.code <= 37) {
            // Needs state 1, so z directly after x, or twice for one vertex, is an error. Code 38
            // lies outside this range, which keeps a polyline's elevation from being taken for a
            // z.
            auto& s = state[g.code - 30];
            if (s.empty() || s.back() != 1)
                throw DxfError{QStringLiteral("line %1: group code %2 without its y value (%3)")
                                   .arg(g.line)
                                   .arg(g.code)
                                   .arg(g.code - 10)};
            c.by_code[g.code - 30].back().z = number_of(g);
            s.back() = 2;
        }
    }
    // A missing y shows only now: the codes that could still bring it have all been seen.
    for (int i = 0; i < 8; ++i)
        for (int s : state[i])
            if (s == 0)
                entity_error(e, QStringLiteral("has an x value (group code %1) without its y "
                                               "value")
                                    .arg(10 + i));
    return c;
}

// The integer value of a code, when the entity has it.
std::optional<long long> integer_group(const Entity& e, int code, const Quoter& quoter) {
    // Of a repeated code the last value counts, but each occurrence has to be an integer.
    std::optional<long long> value;
    for (const Group& g : e.groups)
        if (g.code == code)
            value = integer_of(g, quoter);
    return value;
}

// The integer value of the first group with a code, when the entity has one.
std::optional<long long> first_integer_group(const Entity& e, int code, const Quoter& quoter) {
    for (const Group& g : e.groups)
        if (g.code == code)
            return integer_of(g, quoter);
    return std::nullopt;
}

std::optional<double> number_group(const Entity& e, int code) {
    std::optional<double> value;
    for (const Group& g : e.groups)
        if (g.code == code)
            value = number_of(g);
    return value;
}

void check_count(const Entity& e, std::optional<long long> declared, size_t actual,
                 const char* what) {
    // A count that was not declared passes. A wrong one ends the whole read and not just this
    // entity, so that a damaged drawing does not yield part of its points.
    if (declared && *declared != static_cast<long long>(actual))
        entity_error(e, QStringLiteral("declares %1 %2 but holds %3")
                            .arg(*declared)
                            .arg(QLatin1String(what))
                            .arg(actual));
}

// The state of one read. run() hands the points over by moving them out, so a Reader serves for
// one run; it keeps a reference to the bytes, which must outlive it.
class Reader {
public:
    explicit Reader(const QByteArray& bytes) : bytes_(bytes) {}

    PointReadResult run() {
        const char* begin = bytes_.constData();
        const char* end = begin + bytes_.size();
        if (bytes_.startsWith("AutoCAD Binary DXF"))
            throw DxfError{QStringLiteral("binary DXF files are not supported; save the drawing "
                                          "as ASCII DXF")};
        if (bytes_.startsWith("AC10") || bytes_.startsWith("AC2."))
            throw DxfError{QStringLiteral("this is a DWG drawing, not a DXF file")};
        if (bytes_.startsWith("\xEF\xBB\xBF")) {
            // The byte order mark has to go before the first line is parsed, as it would spoil the
            // group code there.
            begin += 3;
            quoter_.set_utf8();
        }
        if (QByteArray(begin, int(end - begin)).trimmed().isEmpty())
            throw DxfError{QStringLiteral("the file is empty")};

        // The reader holds the quoter by reference, so the code page that read_header finds
        // applies to the messages that follow.
        GroupReader reader(begin, end, quoter_);
        Group g;
        while (reader.next_data(g)) {
            if (g.code != 0)
                throw DxfError{QStringLiteral("line %1: expected group code 0 (SECTION), found %2")
                                   .arg(g.line)
                                   .arg(g.code)};
            // The only successful end. What follows the marker is not looked at, and data that
            // runs out before it is an error.
            if (g.is("EOF"))
                return finish();
            if (!g.is("SECTION"))
                throw DxfError{QStringLiteral("line %1: expected SECTION, found %2")
                                   .arg(g.line)
                                   .arg(quoter_.quote(g.begin, g.end))};
            Group name;
            if (!reader.next_data(name))
                throw DxfError{QStringLiteral("the file ends inside a section")};
            if (name.code != 2)
                throw DxfError{QStringLiteral("line %1: a section without its name (group code 2)")
                                   .arg(name.line)};
            const QByteArray section = name.trimmed();
            if (section == "ENTITIES")
                read_entities(reader);
            else if (section == "HEADER")
                read_header(reader, section);
            else
                skip_section(reader, section);
        }
        throw DxfError{QStringLiteral("the file ends without the EOF marker (truncated?)")};
    }

private:
    PointReadResult finish() {
        PointReadResult r;
        r.ok = true;
        r.points = std::move(points_);
        return r;
    }

    // The groups of a section up to its ENDSEC, each handed to visit.
    template <class Visit>
    void walk_section(GroupReader& reader, const QByteArray& section, Visit visit) {
        Group g;
        while (reader.next_data(g)) {
            // Only code 0 can end the section; the text ENDSEC under another code is an ordinary
            // value. Other groups with code 0, such as the entries of a table, go on to visit.
            if (g.code == 0) {
                if (g.is("ENDSEC"))
                    return;
                if (g.is("EOF") || g.is("SECTION"))
                    throw DxfError{QStringLiteral("line %1: %2 inside the %3 section, before "
                                                  "its ENDSEC")
                                       .arg(g.line)
                                       .arg(QString::fromLatin1(g.trimmed()),
                                            QString::fromLatin1(section))};
            }
            visit(g);
        }
        throw DxfError{QStringLiteral("the file ends inside the %1 section (truncated?)")
                           .arg(QString::fromLatin1(section))};
    }

    void skip_section(GroupReader& reader, const QByteArray& section) {
        // The groups are still read and checked one by one, because the section has no length to
        // jump by.
        walk_section(reader, section, [](const Group&) {});
    }

    void read_header(GroupReader& reader, const QByteArray& section) {
        // Both variables are only noted during the walk and judged after it, so their order in the
        // header does not matter. Versions compare as byte strings, which works because they share
        // one form: AC1015 sorts below AC1021 and AC1032 above it. A missing version sorts lowest
        // and leaves the code page in charge.
        QByteArray variable, version, code_page;
        walk_section(reader, section, [&](const Group& g) {
            if (g.code == 9)
                variable = g.trimmed();
            else if (variable == "$ACADVER" && g.code == 1)
                version = g.trimmed();
            else if (variable == "$DWGCODEPAGE" && g.code == 3)
                code_page = g.trimmed();
        });
        // From AutoCAD 2007 (AC1021) on, text is UTF-8 whatever the code page says.
        if (version >= "AC1021")
            quoter_.set_utf8();
        else if (!code_page.isEmpty())
            quoter_.set_code_page(code_page);
    }

    // Reads one entity starting at its group 0; false at ENDSEC.
    bool read_entity(GroupReader& reader, Entity& e) {
        Group g;
        if (!reader.next_data(g))
            throw DxfError{QStringLiteral("the file ends inside the ENTITIES section "
                                          "(truncated?)")};
        if (g.code != 0)
            throw DxfError{QStringLiteral("line %1: expected an entity (group code 0), found "
                                          "group code %2")
                               .arg(g.line)
                               .arg(g.code)};
        const QByteArray type = g.trimmed();
        if (type == "ENDSEC")
            return false;
        if (type == "EOF" || type == "SECTION")
            throw DxfError{QStringLiteral("line %1: %2 inside the ENTITIES section, before its "
                                          "ENDSEC")
                               .arg(g.line)
                               .arg(QString::fromLatin1(type))};
        if (type.isEmpty())
            throw DxfError{QStringLiteral("line %1: an entity without a type name").arg(g.line)};
        e.type = type;
        e.line = g.line;
        e.groups.clear();
        while (reader.next_data(g)) {
            if (g.code == 0) {
                // This group starts the next entity or is the ENDSEC, so the next call must see it
                // again.
                reader.push_back(g);
                return true;
            }
            e.groups.push_back(g);
        }
        throw DxfError{QStringLiteral("the file ends inside the ENTITIES section (truncated?)")};
    }

    bool in_paper_space(const Entity& e) const {
        // Code 67 with the value 1 marks paper space; without it the entity lies in model space.
        const auto space = integer_group(e, 67, quoter_);
        return space && *space == 1;
    }

    void read_entities(GroupReader& reader) {
        Entity e;
        while (read_entity(reader, e)) {
            // Taken out before the paper space test, because its VERTEX and SEQEND entities have
            // to be consumed in either case; read_polyline makes the test itself.
            if (e.type == "POLYLINE") {
                read_polyline(reader, e);
                continue;
            }
            if (in_paper_space(e))
                continue;
            entity(e);
        }
    }

    void add(const Vertex& v, bool keep_at_zero) {
        // A z of exactly 0 counts as no height, unless the caller says otherwise. A dropped vertex
        // uses no number: with z = 5, 0 and 7 the points are named 1 and 2.
        if (!keep_at_zero && v.z == 0.0)
            return;
        points_.push_back(make_point(QString::number(counter_++), v.y, v.x, v.z));
    }

    void entity(const Entity& e) {
        const QByteArray& t = e.type;
        // Unknown types leave before coordinates_of, so odd coordinate groups in an entity that
        // gives no points cannot fail the read. A new type needs an entry here as well as a branch
        // below.
        const bool known = t == "POINT" || t == "LINE" || t == "LWPOLYLINE" || t == "3DFACE" ||
                           t == "MESH" || t == "CIRCLE" || t == "ARC" || t == "ELLIPSE" ||
                           t == "SPLINE" || t == "SOLID";
        if (!known)
            return;
        const Coordinates c = coordinates_of(e);
        if (t == "POINT") {
            add(c.required(e, 10), false);
        } else if (t == "LINE") {
            const Vertex start = c.required(e, 10);
            const Vertex end = c.required(e, 11);
            add(start, false);
            add(end, false);
        } else if (t == "LWPOLYLINE") {
            check_count(e, integer_group(e, 90, quoter_), c.of(10).size(), "vertices");
            // One elevation serves all vertices. Without group 38 it is 0, and add() then drops
            // the whole polyline.
            const double elevation = number_group(e, 38).value_or(0.0);
            for (Vertex v : c.of(10)) {
                v.z = elevation;
                add(v, false);
            }
        } else if (t == "3DFACE") {
            // Four corners are added in any case, also at height 0: a triangle yields its third
            // corner twice, as two points with different numbers.
            const Vertex a = c.required(e, 10), b = c.required(e, 11), d = c.required(e, 12);
            // A triangle may leave out the fourth corner, which then repeats the third.
            const Vertex last = c.optional(e, 13).value_or(d);
            for (const Vertex& v : {a, b, d, last})
                add(v, true);
        } else if (t == "MESH") {
            // The vertex count is the first 92; a later one counts property overrides.
            check_count(e, first_integer_group(e, 92, quoter_), c.of(10).size(), "vertices");
            for (const Vertex& v : c.of(10))
                add(v, true);
        } else if (t == "CIRCLE" || t == "ARC" || t == "ELLIPSE") {
            add(c.required(e, 10), false);
        } else if (t == "SPLINE") {
            // Fit points are counted for the check but not added, so a spline given by fit points
            // alone gives no point.
            check_count(e, integer_group(e, 73, quoter_), c.of(10).size(), "control points");
            check_count(e, integer_group(e, 74, quoter_), c.of(11).size(), "fit points");
            for (const Vertex& v : c.of(10))
                add(v, false);
        } else if (t == "SOLID") {
            for (int code = 10; code <= 13; ++code)
                if (const auto v = c.optional(e, code))
                    add(*v, false);
        }
    }

    // A POLYLINE, its VERTEX entities and the closing SEQEND.
    void read_polyline(GroupReader& reader, const Entity& polyline) {
        // The vertices are read to the SEQEND and checked in paper space too; only the adding is
        // left out.
        const bool paper = in_paper_space(polyline);
        const long long flags = integer_group(polyline, 70, quoter_).value_or(0);
        std::vector<Vertex> vertices;
        size_t polyface_vertices = 0;
        Entity e;
        for (;;) {
            if (!read_entity(reader, e) || (e.type != "VERTEX" && e.type != "SEQEND"))
                entity_error(polyline, QStringLiteral("is not closed by SEQEND"));
            if (e.type == "SEQEND")
                break;
            // A face record of a polyface mesh may leave out its (unused) location.
            const Coordinates c = coordinates_of(e);
            // The default is (0, 0, 0): it counts in `vertices`, but add() drops it because its z
            // is 0.
            vertices.push_back(c.optional(e, 10).value_or(Vertex{}));
            const long long vflags = integer_group(e, 70, quoter_).value_or(0);
            // 192 is 128 + 64: a mesh vertex has both bits, while a face record has 128 alone and
            // is not counted.
            if ((vflags & 192) == 192)
                ++polyface_vertices;
        }
        if (flags & 64) {
            check_count(polyline, integer_group(polyline, 71, quoter_), polyface_vertices,
                        "vertices");
        } else if ((flags & 16) && !(flags & 4)) {
            // A mesh of 4 by 3 has to hold 12 vertices. With flag 4, a smoothed mesh, further
            // vertices are stored and the product does not apply.
            const auto m = integer_group(polyline, 71, quoter_);
            const auto n = integer_group(polyline, 72, quoter_);
            // With both sizes at most 2^31 the product is at most 2^62 and fits a long long.
            if (m && n && (*m < 0 || *n < 0 || *m > (1LL << 31) || *n > (1LL << 31)))
                entity_error(polyline, QStringLiteral("declares an impossible mesh size"));
            if (m && n)
                check_count(polyline, *m * *n, vertices.size(), "vertices");
        }
        if (paper)
            return;
        for (const Vertex& v : vertices)
            add(v, false);
    }

    const QByteArray& bytes_;
    Quoter quoter_;
    std::vector<PointPtr> points_;
    int counter_ = 1;
};

}  // namespace

PointReadResult read_points(const QByteArray& bytes) {
    try {
        return Reader(bytes).run();
    } catch (const DxfError& e) {
        // Points read before the error are gone with the Reader; the caller gets the message
        // alone.
        PointReadResult r;
        r.error = e.message;
        return r;
    } catch (const std::bad_alloc&) {
        PointReadResult r;
        r.error = QStringLiteral("the drawing is too large to read");
        return r;
    }
}

}  // namespace dxf
