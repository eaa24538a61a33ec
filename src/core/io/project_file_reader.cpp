/*
 * Loads a project file in one pass over its text. A stream buffer strips the blanks and feeds
 * nlohmann's SAX parser, whose events drive a state machine that hands records one by one to an
 * assembler. The assembler makes the points and links boundaries, triangles and lines to them;
 * records that come before what they link to are held back, so finish() must run after the parse.
 * Properties and view toggles are read last, from values the state machine set aside. A bad point,
 * triangle or line stops the load, while bad symbols, areas and grid nodes only cut their own list
 * short.
 */
#include "core/io/project_file_reader.h"

#include "core/support/error_repr.h"
#include "core/support/numbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <optional>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <streambuf>
#include <string>
#include <tuple>
#include <memory_resource>
#include <unordered_map>
#include <unordered_set>

namespace {

using json = nlohmann::ordered_json;

[[noreturn]] void fail(const std::string& message) { throw ProjectLoadError(message); }

QString qtext(const std::string& s) { return QString::fromStdString(s); }

// ---- values ----------------------------------------------------------------------

// A number token as the lexer saw it, read by the one number parser. The lexer writes
// the locale's decimal point into the token; put the JSON point back.
double number_from_token(const std::string& token) {
    // Read at the first call and kept, as this runs for very many tokens. With a comma locale the
    // token 12,5 arrives here and is turned back into 12.5: whatever is not a digit, a sign or an
    // exponent letter must be the point.
    static const char point = *std::localeconv()->decimal_point;
    std::optional<double> v;
    if (point == '.') {
        v = parse_number(token.data(), token.data() + token.size());
    } else {
        std::string t = token;
        for (char& c : t)
            if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == 'e' || c == 'E'))
                c = '.';
        v = parse_number(t.data(), t.data() + t.size());
    }
    if (!v)
        fail("number out of range: " + message_excerpt(token));
    return *v;
}

template <class Int>
double number_from_integer(Int value) {
    // The integer is written out and read back so that it goes through the same parser as the
    // tokens with a fraction. The longest 64-bit value takes 20 characters.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    const auto v = parse_number(buf, r.ptr);
    if (!v)
        fail("number out of range: " + std::string(buf, r.ptr));
    return *v;
}

bool is_number(const json& v) { return v.is_number(); }

// A stored float was already read by number_from_token() when the parser delivered it, so it is
// taken as it is. Any integer type goes through its digits.
double json_number(const json& v) {
    if (v.is_number_float())
        return v.get<double>();
    if (v.is_number_unsigned())
        return number_from_integer(v.get<std::uint64_t>());
    return number_from_integer(v.get<std::int64_t>());
}

// The replace handler matters: by default dump() throws on invalid UTF-8, and that error would
// hide the one being reported.
std::string describe(const json& v) {
    if (v.is_string())  // cut before it is quoted: the text may be huge
        return json(message_excerpt(v.get_ref<const std::string&>(), 57))
            .dump(-1, ' ', false, json::error_handler_t::replace);
    std::string s = v.dump(-1, ' ', false, json::error_handler_t::replace);
    return message_excerpt(s, 57);
}

// Where a record sits in the file, put into words only when an error names it.
struct Where {
    // member and part are plain pointers that are not copied, so they must outlive the Where. The
    // callers here pass literals and constant tables. Nothing is allocated until str() runs, which
    // keeps the cost low for the many records that have no error.
    const char* member = "";
    std::size_t index = 0;
    const char* part = nullptr;
    std::size_t part_index = 0;
    bool has_index = true;

    // Goes one level down: at("contours", 0).sub("points", 2).str("north") gives
    // graphics.contours[0].points[2].north. There is room for one part, so a second sub() replaces
    // the first.
    Where sub(const char* p, std::size_t i) const {
        Where w = *this;
        w.part = p;
        w.part_index = i;
        return w;
    }
    std::string str() const {
        std::string s = std::string("graphics.") + member;
        if (has_index)
            s += "[" + std::to_string(index) + "]";
        if (part)
            s += std::string(".") + part + "[" + std::to_string(part_index) + "]";
        return s;
    }
    std::string str(const char* key) const { return str() + "." + key; }
};

// float(text): a text that reads as a number.
double text_to_double(const std::string& s, const Where& where, const char* key) {
    const auto d = parse_number(s.data(), s.data() + s.size());
    if (!d)
        fail(where.str(key) + ": could not convert string to float: '" + message_excerpt(s) + "'");
    return *d;
}

// float(value): a number, or a text that reads as one.
double to_double(const json& v, const Where& where, const char* key) {
    if (is_number(v))
        return json_number(v);
    if (v.is_string())
        return text_to_double(v.get_ref<const std::string&>(), where, key);
    fail(where.str(key) + ": not a number: " + describe(v));
}

// An absent member reads as 0.0, but one that is present must be a number or a numeric text; null
// is refused.
double member_double(const json& obj, const char* key, const Where& where) {
    const auto it = obj.find(key);
    return it == obj.end() ? 0.0 : to_double(*it, where, key);
}

// The text of a name or an annotation: a text as it is, null as empty, a number or a
// truth value in its JSON form; an object or an array is refused.
std::string text_of(const json& v, const Where& where, const char* key) {
    if (v.is_string())
        return v.get<std::string>();
    if (v.is_null())
        return {};
    if (v.is_structured())
        fail(where.str(key) + " is not a text: " + describe(v));
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string member_text(const json& obj, const char* key, const Where& where) {
    const auto it = obj.find(key);
    return it == obj.end() ? std::string() : text_of(*it, where, key);
}

// The members of a point or vertex record that the reader uses, as far as present. A text
// or a number token that comes straight from the parser is kept as its characters, in
// buffers that are reused from record to record, and a number is read only when a point
// is made from it: most triangle vertices are found by their name alone.
struct PointFields {
    enum { Name, North, East, Height, Annotation, Count };
    enum class Kind : unsigned char { Value, Text, Number };
    json value[Count];        // Kind::Value
    std::string chars[Count];  // Kind::Text and Kind::Number
    Kind kind[Count] = {};
    // Bit k is set when field k was given, so North (1) is bit value 2. value, chars and kind keep
    // old content after clear(), and may be read only once has(k) is true.
    unsigned present = 0;

    void clear() { present = 0; }
    void set(int k, json&& v) {
        value[k] = std::move(v);
        mark(k, Kind::Value);
    }
    // assign() reuses the buffer's capacity, which is why clear() leaves the strings alone.
    void set_text(int k, const std::string& text) {
        chars[k].assign(text);
        mark(k, Kind::Text);
    }
    void set_number(int k, const std::string& token) {
        chars[k].assign(token);
        mark(k, Kind::Number);
    }
    bool has(int k) const { return (present & (1u << k)) != 0; }

private:
    void mark(int k, Kind how) {
        kind[k] = how;
        present |= 1u << k;
    }
};

// Indexed by the enum in PointFields; the two must keep the same order.
constexpr const char* kFieldNames[PointFields::Count] = {"name", "north", "east", "height", "annotation"};

// Returns -1 for a member the reader does not use. The length is known before each memcmp, so the
// comparison stays inside the key.
int point_field(const std::string& key) {
    // by length first: this runs for every member of every point and vertex record
    switch (key.size()) {
    case 4:
        return std::memcmp(key.data(), "name", 4) == 0   ? PointFields::Name
               : std::memcmp(key.data(), "east", 4) == 0 ? PointFields::East
                                                         : -1;
    case 5:
        return std::memcmp(key.data(), "north", 5) == 0 ? PointFields::North : -1;
    case 6:
        return std::memcmp(key.data(), "height", 6) == 0 ? PointFields::Height : -1;
    case 10:
        return std::memcmp(key.data(), "annotation", 10) == 0 ? PointFields::Annotation : -1;
    default:
        return -1;
    }
}

// Brings a built record into the same form as one read straight from the parser, so that both take
// the same path from here on. The values are copied; a member that the reader does not use is
// dropped.
PointFields fields_of(const json& obj) {
    PointFields f;
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const int k = point_field(it.key());
        if (k >= 0)
            f.set(k, json(it.value()));
    }
    return f;
}

// The point where a kept token becomes a double. An absent field reads as 0.0; a text such as
// "12.5" is accepted as a number, and one that does not parse stops the read with the field's name
// in the error.
double field_double(const PointFields& f, int k, const Where& where) {
    if (!f.has(k))
        return 0.0;
    switch (f.kind[k]) {
    case PointFields::Kind::Number: return number_from_token(f.chars[k]);
    case PointFields::Kind::Text: return text_to_double(f.chars[k], where, kFieldNames[k]);
    default: return to_double(f.value[k], where, kFieldNames[k]);
    }
}

// The name as a text; refers to the record's own string when it is one.
const std::string& field_name(const PointFields& f, const Where& where, std::string& scratch) {
    constexpr int k = PointFields::Name;
    if (f.has(k) && f.kind[k] == PointFields::Kind::Text)
        return f.chars[k];
    if (f.has(k) && f.kind[k] == PointFields::Kind::Value && f.value[k].is_string())
        return f.value[k].get_ref<const std::string&>();
    if (!f.has(k))
        scratch.clear();
    else if (f.kind[k] == PointFields::Kind::Number)
        scratch = text_of(json(number_from_token(f.chars[k])), where, "name");
    else
        scratch = text_of(f.value[k], where, "name");
    return scratch;
}

QString field_annotation(const PointFields& f, const Where& where) {
    constexpr int k = PointFields::Annotation;
    if (!f.has(k))
        return QString();
    switch (f.kind[k]) {
    case PointFields::Kind::Text: return qtext(f.chars[k]);
    case PointFields::Kind::Number: return qtext(text_of(json(number_from_token(f.chars[k])), where, "annotation"));
    default: return qtext(text_of(f.value[k], where, "annotation"));
    }
}

// Makes a point without adding it to the document or to the name index; that is left to the
// caller. Vertices pass with_annotation as false, and an annotation in their record is then not
// read.
PointPtr point_from_fields(const PointFields& f, const Where& where, bool with_annotation) {
    std::string scratch;
    const std::string& name = field_name(f, where, scratch);
    return make_point(qtext(name), field_double(f, PointFields::North, where),
                      field_double(f, PointFields::East, where), field_double(f, PointFields::Height, where),
                      with_annotation ? field_annotation(f, where) : QString());
}

// A value's truth: false, null, zero, and empty texts, arrays and objects are false.
bool truth(const json& v) {
    switch (v.type()) {
    case json::value_t::null: return false;
    case json::value_t::boolean: return v.get<bool>();
    case json::value_t::number_integer: return v.get<std::int64_t>() != 0;
    case json::value_t::number_unsigned: return v.get<std::uint64_t>() != 0;
    case json::value_t::number_float: return v.get<double>() != 0.0;
    case json::value_t::string: return !v.get_ref<const std::string&>().empty();
    case json::value_t::array:
    case json::value_t::object: return !v.empty();
    default: return true;
    }
}

const json& require_object(const json& v, const Where& where, const char* key = nullptr) {
    if (!v.is_object())
        fail((key ? where.str(key) : where.str()) + " is not an object");
    return v;
}

// Null means that the member is absent, which callers treat as an empty list. A member that is
// there with another type, null included, is an error.
const json* member_array(const json& obj, const char* key, const Where& where) {
    const auto it = obj.find(key);
    if (it == obj.end())
        return nullptr;
    if (!it->is_array())
        fail(where.str(key) + " is not an array");
    return &*it;
}

PointPtr point_from_record(const json& rec, const Where& where, bool with_annotation) {
    require_object(rec, where);
    return point_from_fields(fields_of(rec), where, with_annotation);
}

Where at(const char* member, std::size_t index) {
    Where w;
    w.member = member;
    w.index = index;
    return w;
}

// ---- the members of graphics -----------------------------------------------------

constexpr const char* kTriangleKeys[3] = {"point_a", "point_b", "point_c"};

// The slot is the last letter's distance from a, so point_b gives 1. Other keys give -1, which
// means that the member is not a vertex.
int triangle_slot(const std::string& key) {
    if (key.size() != 7 || std::memcmp(key.data(), "point_", 6) != 0)
        return -1;
    const char c = key[6];
    return c >= 'a' && c <= 'c' ? c - 'a' : -1;
}

// Count comes last because it sizes the assembler's arrays, which are indexed by these values. A
// new member needs an entry in kMembers as well, or the file's key for it is not recognised.
enum class Member {
    Points, Boundaries, Triangles, ContourLines, StructuralLines,
    Cliff, Rock, Slope, SlopeFortified, Grid,
    Forest, Grass, Lawn, Stone, Bush,
    Count
};

// Ties each key in the file to its member. The names are easy to mix up: "contours" holds the
// surface boundaries, while the elevation contours are under "contour_lines".
struct MemberName { const char* name; Member member; };
constexpr MemberName kMembers[] = {
    {"points", Member::Points}, {"contours", Member::Boundaries},
    {"tin_triangles", Member::Triangles}, {"contour_lines", Member::ContourLines},
    {"structural_lines", Member::StructuralLines}, {"cliff_symbols", Member::Cliff},
    {"rock_symbols", Member::Rock}, {"slope_symbols", Member::Slope},
    {"slope_fortified_symbols", Member::SlopeFortified}, {"grid_nodes", Member::Grid},
    {"forest_areas", Member::Forest}, {"grass_areas", Member::Grass},
    {"lawn_areas", Member::Lawn}, {"stone_areas", Member::Stone}, {"bush_areas", Member::Bush},
};

const char* member_name(Member m) {
    for (const MemberName& n : kMembers)
        if (n.member == m)
            return n.name;
    return "?";
}

// Leaves out untouched when the key is unknown, so the result must be tested before out is used.
bool find_member(const std::string& key, Member& out) {
    for (const MemberName& n : kMembers)
        if (key == n.name) {
            out = n.member;
            return true;
        }
    return false;
}

// Tells the members whose bad records are tolerated from those whose errors stop the load.
// not_an_array() asks here, while record() sends whatever has no case of its own to guarded(); a
// new member has to agree in both places.
bool is_guarded(Member m) {
    switch (m) {
    case Member::Cliff: case Member::Rock: case Member::Slope: case Member::SlopeFortified:
    case Member::Grid: case Member::Forest: case Member::Grass: case Member::Lawn:
    case Member::Stone: case Member::Bush:
        return true;
    default:
        return false;
    }
}

// Links boundary vertices to the first file point within 0.001 m (strictly) in north and
// east, through a sorted cell index instead of a scan of all points per vertex. Points too
// far out for a cell number (beyond 1e15 m) are kept in north order beside it, so one
// such point does not turn every lookup into a scan.
class PositionIndex {
public:
    // count limits the index to the points read from the file, so points appended later for
    // triangles are not found. The vector is held by reference and may grow afterwards: an index
    // into it stays right where a pointer to an element would not.
    PositionIndex(const std::vector<PointPtr>& points, std::size_t count) : points_(points) {
        cells_.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const Point& p = *points[i];
            if (!std::isfinite(p.north) || !std::isfinite(p.east))
                continue;  // never within a millimetre of anything
            if (std::fabs(p.north) <= kMaxCelled && std::fabs(p.east) <= kMaxCelled)
                cells_.emplace_back(cell(p.north), cell(p.east), static_cast<std::uint32_t>(i));
            else
                far_.emplace_back(p.north, static_cast<std::uint32_t>(i));
        }
        // Entries sort by north cell, east cell and then point index, so each cell is one
        // contiguous run that starts at its earliest point.
        std::sort(cells_.begin(), cells_.end());
        std::sort(far_.begin(), far_.end());
    }

    PointPtr find(double north, double east) const {
        if (!std::isfinite(north) || !std::isfinite(east))
            return nullptr;
        std::size_t best = std::numeric_limits<std::size_t>::max();
        // The limit is 1 m wider than for stored points, so that a vertex just past it still meets
        // a point just inside it.
        if (std::fabs(north) <= kMaxCelled + 1.0 && std::fabs(east) <= kMaxCelled + 1.0) {
            const std::int64_t cn = cell(north), ce = cell(east);
            // Looks into the nine cells around the vertex. A cell is 0.004 wide and the reach is
            // 0.001, so a match is at most one cell away: 10.0035 falls in cell 2500 and 10.0042
            // in cell 2501, though they are only 0.0007 apart.
            for (std::int64_t dn = -1; dn <= 1; ++dn)
                for (std::int64_t de = -1; de <= 1; ++de) {
                    const auto lo = std::lower_bound(cells_.begin(), cells_.end(),
                                                     Cell{cn + dn, ce + de, 0});
                    for (auto it = lo; it != cells_.end() && std::get<0>(*it) == cn + dn &&
                                       std::get<1>(*it) == ce + de;
                         ++it) {
                        const std::size_t i = std::get<2>(*it);
                        // The smallest index wins, not the nearest point, so the outcome does not
                        // depend on which cell is visited first.
                        if (i < best && near(*points_[i], north, east))
                            best = i;
                    }
                }
        }
        // The far points are searched by north alone, starting at the lowest value still in reach;
        // near() then checks both axes. best carries over from the cells, so a far point replaces
        // a match only if it comes earlier in the file.
        for (auto it = std::lower_bound(far_.begin(), far_.end(), std::make_pair(north - 0.001, std::uint32_t(0)));
             it != far_.end() && it->first <= north + 0.001; ++it)
            if (it->second < best && near(*points_[it->second], north, east))
                best = it->second;
        return best == std::numeric_limits<std::size_t>::max() ? nullptr : points_[best];
    }

private:
    using Cell = std::tuple<std::int64_t, std::int64_t, std::uint32_t>;
    // The cell must stay wider than the 0.001 reach used in near(), or looking at direct
    // neighbours would no longer be enough. At the 1e15 limit the cell number is about 2.5e17,
    // while 64 bits reach about 9.2e18.
    static constexpr double kCell = 0.004;
    static constexpr double kMaxCelled = 1e15;  // cell numbers stay far inside 64 bits
    static std::int64_t cell(double v) { return static_cast<std::int64_t>(std::floor(v / kCell)); }
    static bool near(const Point& p, double north, double east) {
        return std::fabs(p.north - north) < 0.001 && std::fabs(p.east - east) < 0.001;
    }
    const std::vector<PointPtr>& points_;
    std::vector<Cell> cells_;
    std::vector<std::pair<double, std::uint32_t>> far_;  // (north, index), sorted
};

// Turns the records of a project file into ProjectFileData, in the order the
// document's links need: points first, then boundaries, triangles, structural lines.
class ProjectAssembler {
public:
    explicit ProjectAssembler(ProjectFileData& data) : d_(data) {}

    void record(Member m, json&& rec) {
        // Counted before anything can fail or be put off, so that an error names the record's
        // place in the file's array.
        const std::size_t index = counts_[static_cast<int>(m)]++;
        switch (m) {
        case Member::Points: {
            const Where where = at("points", index);
            require_object(rec, where);
            add_point(fields_of(rec), where);
            return;
        }
        case Member::Boundaries:
            if (!points_done_) { deferred_boundaries_.push_back(std::move(rec)); return; }
            add_boundary(rec, index);
            return;
        case Member::Triangles:
            if (!points_done_) { deferred_triangles_.push_back(std::move(rec)); return; }
            add_triangle(rec, index);
            return;
        case Member::StructuralLines:
            // Lines wait for the triangles as well as for the points: a triangle may append a
            // point whose name a line refers to, and a line linked too early would miss it.
            if (!points_done_ || !triangles_done_) { deferred_lines_.push_back(std::move(rec)); return; }
            add_structural_line(rec, index);
            return;
        // Contour lines hold bare coordinates and link to no point, so they can be read at any
        // time.
        case Member::ContourLines:
            add_contour_line(rec, index);
            return;
        default:
            guarded(m, rec, index);
            return;
        }
    }

    // A member of graphics that is not an array.
    void not_an_array(Member m, const json& v) {
        if (v.is_object() && v.empty())
            return;  // an empty object holds no records either
        // For the tolerant members a wrong type only marks the list as failed, which leaves it
        // empty; for the others it ends the load.
        if (is_guarded(m)) {
            failed_[static_cast<int>(m)] = true;
            return;
        }
        fail(std::string("graphics.") + member_name(m) + " is not an array");
    }

    // The links need points first, then boundaries and triangles, then structural lines,
    // whatever order the file lists them in: records that come too early wait here.
    void array_end(Member m) {
        if (m == Member::Points)
            points_end();
        if (m == Member::Triangles) {
            // When the triangles come before the points, their records are still waiting at this
            // moment. The flag lets points_end() close the triangle phase once it has linked them.
            triangles_ended_ = true;
            if (points_done_)
                triangles_end();
        }
    }

    // Call once, after a parse that succeeded. It closes the phases that no array end closed, as
    // when the file has no points or no triangles, and so links the records that still wait.
    void finish() {
        if (!points_done_)
            points_end();
        if (!triangles_done_)
            triangles_end();
        // Good nodes may have been stored before the bad one came, so they are taken out here.
        if (grid_failed_)
            d_.grid_nodes.clear();
        names_.clear();
    }

private:
    void points_end() {
        points_done_ = true;
        // Fixed before any triangle is linked: the points below this number came from the file's
        // list, and those above it were appended for vertices. PositionIndex relies on this
        // border.
        d_.file_points = d_.points.size();
        // Restarting at 0 gives the right place in the file. points_done_ changes only between
        // arrays, and a repeated member is refused, so either all the records of a member were
        // held back or none were.
        std::size_t i = 0;
        for (const json& r : deferred_boundaries_)
            add_boundary(r, i++);
        i = 0;
        for (const json& r : deferred_triangles_)
            add_triangle(r, i++);
        // Swapping with an empty vector gives the memory back at once, where clear() would keep
        // the capacity.
        std::vector<json>().swap(deferred_boundaries_);
        std::vector<json>().swap(deferred_triangles_);
        if (triangles_ended_)
            triangles_end();
    }

    void triangles_end() {
        triangles_done_ = true;
        std::size_t i = 0;
        for (const json& r : deferred_lines_)
            add_structural_line(r, i++);
        std::vector<json>().swap(deferred_lines_);
    }

    // The first point of the name from now on; returns the entry (the first point of it).
    const PointPtr& remember(const std::string& name, const PointPtr& p) {
        // try_emplace leaves an existing entry alone, so when two points share a name, later
        // lookups find the first. The key is copied into name_memory_, while lookup_ is only a
        // buffer used again for each name.
        lookup_ = name;
        return names_.try_emplace(NameKey(lookup_, &name_memory_), p).first->second;
    }

    // The first point of the name so far, or null; the entry stays valid as names are added.
    const PointPtr* first_named(const std::string& name) {
        lookup_ = name;
        const auto it = names_.find(lookup_);
        return it == names_.end() ? nullptr : &it->second;
    }

public:
    // A record of graphics.points, taken straight from the parser.
    void point_record(const PointFields& f) { add_point(f, at("points", counts_[int(Member::Points)]++)); }

    // The index of the record now being read in a fast mode, since the count goes up only when
    // that record is handed over. Errors raised in the middle of a record use it.
    std::size_t next_index(Member m) const { return counts_[int(m)]; }

    // Whether triangle records can be linked as they come (the points are all read).
    bool triangles_now() const { return points_done_; }

    // A record of graphics.tin_triangles, straight from the parser: the vertex fields
    // of point_a, point_b and point_c, with bit k of present set for each one given.
    void triangle_record(const PointFields (&v)[3], unsigned present) {
        const Where where = at("tin_triangles", counts_[int(Member::Triangles)]++);
        add_triangle(v, present, where);
    }

private:
    void add_point(const PointFields& f, const Where& where) {
        std::string scratch;
        const std::string& name = field_name(f, where, scratch);
        PointPtr p = make_point(qtext(name), field_double(f, PointFields::North, where),
                                field_double(f, PointFields::East, where),
                                field_double(f, PointFields::Height, where), field_annotation(f, where));
        // Each point of the file is kept, also one whose name was used before; only the name index
        // drops the repeat.
        d_.points.push_back(p);
        remember(name, p);
    }

    // Stricter than member_double(): a text is refused even when it reads as a number, because
    // these values decide which file point the vertex is linked to. An absent coordinate is 0.0.
    static double coordinate(const json& v, const char* key, const Where& where) {
        const auto it = v.find(key);
        if (it == v.end())
            return 0.0;
        if (!is_number(*it))
            fail(where.str(key) + " is not a number: " + describe(*it));
        return json_number(*it);
    }

    void add_boundary(const json& rec, std::size_t index) {
        const Where where = at("contours", index);
        require_object(rec, where);
        const json* verts = member_array(rec, "points", where);
        if (!verts || verts->empty())
            return;  // a ring without vertices is skipped
        // Built at the first ring that has vertices, so a file without boundaries does not pay for
        // the sort. points_end() has set file_points by then.
        if (!positions_)
            positions_ = std::make_unique<PositionIndex>(d_.points, d_.file_points);
        SurfaceBoundary ring;
        ring.reserve(verts->size());
        std::size_t k = 0;
        for (const json& v : *verts) {
            const Where vw = where.sub("points", k++);
            require_object(v, vw);
            const double north = coordinate(v, "north", vw);
            const double east = coordinate(v, "east", vw);
            PointPtr p = positions_->find(north, east);
            // With a match, the ring shares the file's point and the record's own name and height
            // are not read. Without one, the vertex gets a point that belongs to the ring alone
            // and is not added to the document's points.
            if (!p)
                p = make_point(qtext(member_text(v, "name", vw)), north, east,
                               member_double(v, "height", vw));
            ring.push_back(std::move(p));
        }
        d_.boundaries.push_back(std::move(ring));
    }

    // Finds the vertex's point by name, or else makes one, appends it to the document and
    // remembers it, so that the next vertex of that name shares it. When the name is found, the
    // record's coordinates are not read. An absent name counts as the empty text and is looked up
    // like any other. The returned reference points into the name index, whose entries stay in
    // place as it grows.
    const PointPtr& resolve_appending(const PointFields& f, const Where& where) {
        std::string scratch;
        const std::string& name = field_name(f, where, scratch);
        if (const PointPtr* p = first_named(name))
            return *p;
        PointPtr p = point_from_fields(f, where, false);
        d_.points.push_back(p);
        return remember(name, p);
    }

    const PointPtr& resolve_appending(const json& rec, const Where& where, const char* key) {
        require_object(rec, where, key);
        return resolve_appending(fields_of(rec), where);
    }

    // For records that were built as a tree, which happens when the triangles come before the
    // points in the file. It brings the three vertices into the form the parser path uses and goes
    // on with the shared version below.
    void add_triangle(const json& rec, std::size_t index) {
        const Where where = at("tin_triangles", index);
        require_object(rec, where);
        PointFields v[3];
        unsigned present = 0;
        for (int i = 0; i < 3; ++i) {
            const auto it = rec.find(kTriangleKeys[i]);
            if (it == rec.end())
                continue;
            require_object(*it, where, kTriangleKeys[i]);
            v[i] = fields_of(*it);
            present |= 1u << i;
        }
        add_triangle(v, present, where);
    }

    void add_triangle(const PointFields (&v)[3], unsigned present, const Where& where) {
        TinTriangle t;
        for (int i = 0; i < 3; ++i) {
            if (!(present & (1u << i)))
                fail(where.str() + " has no " + kTriangleKeys[i]);
            // The size before and after tells whether this vertex had to be appended: the sum goes
            // up by 1 for a new name and by 0 for a known one. Points appended for structural
            // lines are not part of this sum.
            const std::size_t before = d_.points.size();
            t[i] = resolve_appending(v[i], where);
            d_.appended_triangle_vertices += d_.points.size() - before;
        }
        // Reached only when all three vertices are resolved, so no triangle is stored with an
        // empty corner.
        d_.triangles.push_back(std::move(t));
    }

    void add_structural_line(const json& rec, std::size_t index) {
        const Where where = at("structural_lines", index);
        require_object(rec, where);
        StructuralLine line;
        if (const json* base = member_array(rec, "base", where)) {
            std::size_t k = 0;
            for (const json& v : *base) {
                const Where vw = where.sub("base", k++);
                require_object(v, vw);
                // A base vertex with an unknown name gets a point of its own that is not added to
                // the document. A generated vertex, below, is appended and remembered instead, so
                // that later lines can share it.
                const PointPtr* p = first_named(member_text(v, "name", vw));
                line.base.push_back(p ? *p : point_from_record(v, vw, false));
            }
        }
        if (const json* gen = member_array(rec, "generated", where)) {
            std::size_t k = 0;
            for (const json& v : *gen)
                line.generated.push_back(resolve_appending(v, where.sub("generated", k++), nullptr));
        }
        d_.structural_lines.push_back(std::move(line));
    }

    void add_contour_line(const json& rec, std::size_t index) {
        const Where where = at("contour_lines", index);
        require_object(rec, where);
        ElevationContour c;
        c.elevation = member_double(rec, "elevation", where);
        if (const json* lines = member_array(rec, "polylines", where)) {
            std::size_t li = 0;
            for (const json& line : *lines) {
                const Where lw = where.sub("polylines", li++);
                if (!line.is_array())
                    fail(lw.str() + " is not an array");
                Polyline pl;
                pl.reserve(line.size());
                for (const json& pair : line) {
                    if (!pair.is_array() || pair.size() != 2)
                        fail(lw.str() + ": a vertex is not an [east, north] pair: " + describe(pair));
                    // Pairs are stored as they stand in the file, east first, while point records
                    // are handled north first. Swapping the two here would mirror the contour
                    // without any error.
                    pl.emplace_back(to_double(pair[0], lw, "east"), to_double(pair[1], lw, "north"));
                }
                c.polylines.push_back(std::move(pl));
            }
        }
        const auto thick = rec.find("thick");
        // An absent "thick" means false; a present one may be of any type, as truth() decides.
        c.thick = thick != rec.end() && truth(*thick);
        d_.contours.push_back(std::move(c));
    }

    // Areas, line symbols and grid nodes: a malformed record ends its own list quietly
    // and keeps what was read before it; one bad grid node empties the grid.
    void guarded(Member m, const json& rec, std::size_t index) {
        // One flag per list: after the first bad record the rest of that list is passed over, even
        // records that are well formed. The other lists go on.
        bool& failed = failed_[static_cast<int>(m)];
        if (failed)
            return;
        const Where where = at(member_name(m), index);
        try {
            // Each of these readers stores its result as its last step, so a record that throws
            // halfway leaves nothing behind in the list.
            switch (m) {
            case Member::Forest: area(d_.forest_areas, rec, where); break;
            case Member::Grass: area(d_.grass_areas, rec, where); break;
            case Member::Lawn: area(d_.lawn_areas, rec, where); break;
            case Member::Stone: area(d_.stone_areas, rec, where); break;
            case Member::Bush: area(d_.bush_areas, rec, where); break;
            case Member::Cliff: line_symbol(d_.cliff_symbols, rec, where, false); break;
            case Member::Rock: line_symbol(d_.rock_symbols, rec, where, false); break;
            case Member::Slope: line_symbol(d_.slope_symbols, rec, where, false); break;
            case Member::SlopeFortified: line_symbol(d_.slope_fortified_symbols, rec, where, true); break;
            case Member::Grid: grid_node(rec, where); break;
            default: break;
            }
        } catch (const std::exception&) {
            failed = true;
            if (m == Member::Grid)
                grid_failed_ = true;
        }
    }

    // Makes new points from the records without looking up names or positions, so symbols and
    // areas do not share points with the document's list. An absent array gives an empty list.
    static std::vector<PointPtr> own_points(const json& rec, const char* key, const Where& where) {
        std::vector<PointPtr> out;
        const json* list = member_array(rec, key, where);
        if (!list)
            return out;
        std::size_t k = 0;
        for (const json& v : *list)
            out.push_back(point_from_record(v, where.sub(key, k++), false));
        return out;
    }

    static void area(std::vector<AreaSymbol>& list, const json& rec, const Where& where) {
        require_object(rec, where);
        AreaSymbol a;
        a.contour = own_points(rec, "contour", where);
        // Fewer than three points enclose no area. Such a record is dropped, but it does not count
        // as malformed, so the records after it are still read.
        if (a.contour.size() >= 3)
            list.push_back(std::move(a));
    }

    static void line_symbol(std::vector<LineSymbol>& list, const json& rec, const Where& where,
                            bool fortified) {
        require_object(rec, where);
        LineSymbol s;
        s.upper = own_points(rec, "upper", where);
        s.lower = own_points(rec, "lower", where);
        if (const json* strokes = member_array(rec, "strokes", where)) {
            std::size_t k = 0;
            for (const json& st : *strokes) {
                const Where sw = where.sub("strokes", k++);
                // A bad stroke or circle throws and so drops the whole symbol, since the symbol is
                // stored only at the end.
                require_object(st, sw);
                s.strokes.push_back({member_double(st, "e1", sw), member_double(st, "n1", sw),
                                     member_double(st, "e2", sw), member_double(st, "n2", sw)});
            }
        }
        if (fortified) {
            if (const json* circles = member_array(rec, "circles", where)) {
                // Set for an empty array too, which keeps "no circles listed" apart from "no
                // circles member".
                s.has_circles = true;
                std::size_t k = 0;
                for (const json& c : *circles) {
                    const Where cw = where.sub("circles", k++);
                    require_object(c, cw);
                    s.circles.push_back({member_double(c, "e", cw), member_double(c, "n", cw),
                                         member_double(c, "r", cw)});
                }
            }
        }
        list.push_back(std::move(s));
    }

    void grid_node(const json& rec, const Where& where) {
        require_object(rec, where);
        d_.grid_nodes.push_back({member_double(rec, "east", where), member_double(rec, "north", where)});
    }

    ProjectFileData& d_;
    // The name index's entries live in blocks of their own, released together with it:
    // a million entries freed one by one between the points would leave the heap in as
    // many pieces, which every later large allocation pays for.
    using NameKey = std::pmr::string;
    // Declared before names_ so that it is destroyed after it; the map's entries live in this
    // memory.
    std::pmr::monotonic_buffer_resource name_memory_;
    std::pmr::unordered_map<NameKey, PointPtr> names_{&name_memory_};  // first point of each name
    // Uses the ordinary heap on purpose. A monotonic resource takes nothing back until its end, so
    // each growth of this buffer would stay allocated there.
    NameKey lookup_{std::pmr::new_delete_resource()};  // a name being looked up
    std::unique_ptr<PositionIndex> positions_;
    // Records seen per member, including those held back or passed over after a failure.
    std::size_t counts_[static_cast<int>(Member::Count)] = {};
    bool failed_[static_cast<int>(Member::Count)] = {};
    bool grid_failed_ = false;
    bool points_done_ = false;
    bool triangles_ended_ = false;  // the file's tin_triangles array is closed
    bool triangles_done_ = false;   // ... and each of its records is linked
    // Records that came before what they link to; points_end() and triangles_end() link and
    // release them.
    std::vector<json> deferred_boundaries_, deferred_triangles_, deferred_lines_;
};

// ---- SAX ---------------------------------------------------------------------------

// Builds one value from SAX events.
class DomBuilder {
public:
    // Adds a finished scalar; true when it completes the whole value.
    bool scalar(json&& v) {
        // With no container open, the scalar is the whole value.
        if (stack_.empty()) {
            root_ = std::move(v);
            return true;
        }
        place(std::move(v));
        return false;
    }
    void open(bool object) {
        json v = object ? json::object() : json::array();
        if (stack_.empty()) {
            root_ = std::move(v);
            stack_.push_back(&root_);
        } else {
            // The stack holds pointers into root_'s tree. They stay valid because only the
            // innermost open container receives values: when it grows and moves its children, none
            // of those children is on the stack.
            stack_.push_back(place(std::move(v)));
        }
    }
    // True when the close completes the whole value.
    bool close() {
        stack_.pop_back();
        return stack_.empty();
    }
    void key(std::string&& k) { key_ = std::move(k); }
    // Leaves a null root, so the builder can be used for the next value. Call it only after
    // scalar() or close() has returned true.
    json take() {
        json v = std::move(root_);
        root_ = json();
        return v;
    }

private:
    json* place(json&& v) {
        json& parent = *stack_.back();
        if (parent.is_object()) {
            // A key given twice keeps one slot, and the later value replaces the earlier one.
            json& slot = parent[key_];
            slot = std::move(v);
            return &slot;
        }
        parent.push_back(std::move(v));
        return &parent.back();
    }
    json root_;
    std::vector<json*> stack_;
    std::string key_;
};

// Follows the parser's events with a mode and a depth. In Normal mode depth_ is 0 before the root,
// 1 in the root, 2 in graphics and 3 in the array of a graphics member. Build collects a value as
// a tree until deliver() passes it on, and Skip counts containers until an unused one is closed.
// The two fast modes fill point fields directly. In the modes other than Normal depth_ stands
// still, so leaving one returns to the place where it began.
class ProjectSax {
public:
    explicit ProjectSax(ProjectAssembler& assembler) : asm_(assembler) {}

    json project_info;
    json view_settings;
    // These flags tell an absent member from one that is null; only an absent one gets the
    // defaults.
    bool has_project_info = false;
    bool has_view_settings = false;

    bool null() { return scalar(json(nullptr)); }
    bool boolean(bool b) { return scalar(json(b)); }
    bool number_integer(std::int64_t v) { return scalar(json(v)); }
    bool number_unsigned(std::uint64_t v) { return scalar(json(v)); }
    // The double from the parser is ignored: the token is read by the project's own parser
    // instead. In a fast mode it is only stored, and is read when the point is made.
    bool number_float(double, const std::string& token) {
        if (fast_mode()) {
            if (PointFields* f = fast_fields())
                f->set_number(field_, token);
            return true;
        }
        return scalar(json(number_from_token(token)));
    }
    bool string(std::string& s) {
        if (fast_mode()) {
            // The text is copied into a reused buffer here, while the tree path below moves it,
            // since a tree needs a string of its own.
            if (PointFields* f = fast_fields())
                f->set_text(field_, s);
            return true;
        }
        return scalar(json(std::move(s)));
    }
    bool binary(json::binary_t&) { return scalar(json()); }

    // nest() comes first so that a container beyond the limit is refused before any mode gets to
    // build it.
    bool start_object(std::size_t) { return nest() && open(true); }
    bool start_array(std::size_t) { return nest() && open(false); }
    bool end_object() { --nesting_; return close(); }
    bool end_array() { --nesting_; return close(); }

    bool key(std::string& k) {
        if (mode_ == Mode::FastPoint || mode_ == Mode::FastTriangle) {
            // Keys inside a skipped member must not change field_: in {"extra": {"name": "x"}} the
            // inner name is not the name of the point.
            if (fast_skip_ == 0) {
                // On the record's own level a key picks one of the vertices; inside a vertex it
                // picks one of the point fields.
                if (mode_ == Mode::FastTriangle && fast_level_ == 1)
                    slot_ = triangle_slot(k);
                else
                    field_ = point_field(k);
            }
        } else if (mode_ == Mode::Build) {
            builder_.key(std::move(k));
        } else if (mode_ == Mode::Normal) {
            if (depth_ == 1) {
                root_key_ = k;
            } else if (depth_ == 2) {
                graphics_key_ = k;
                Member m;
                // Only known members are checked. A repeat would break the assembler, which counts
                // records per member and closes each phase at the end of its array.
                if (find_member(k, m) && !seen_.insert(k).second)
                    fail("graphics." + message_excerpt(k) + " appears twice");
            }
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string& last_token, const nlohmann::detail::exception& ex) {
        // Blanks between tokens never reach the parser, so its column is not the
        // file's: name the line only.
        std::string where = ex.what();
        std::string location;
        const auto pos = where.find("at line ");
        if (pos != std::string::npos) {
            const auto comma = where.find(", column ", pos);
            const auto colon = where.find(':', pos);
            if (comma != std::string::npos && colon != std::string::npos && comma < colon)
                where.erase(comma, colon - comma);
            location = where.substr(pos, where.find(':', pos) - pos);
        }
        // The lexer stops at the first letter of NaN, Infinity or -Infinity.
        const char last = last_token.empty() ? '\0' : last_token.back();
        if (last == 'N' || last == 'I')
            fail("the file holds a non-finite number (NaN or Infinity)" +
                 (location.empty() ? std::string() : " " + location) +
                 "; only finite numbers are accepted");
        fail(shorten_parser_message(where));
    }

private:
    // A value nested deeper than any record needs is refused before it is built: copying,
    // printing or freeing it would recurse once per level.
    bool nest() {
        // Counts open containers in each mode, skipped ones included; the matching ends lower it
        // again.
        if (++nesting_ > kMaxProjectNesting)
            fail("the file nests deeper than " + std::to_string(kMaxProjectNesting) + " levels");
        return true;
    }

    // FastPoint and FastTriangle take the records of the two big lists straight into
    // their fields, without building a tree for each.
    enum class Mode { Normal, Build, Skip, FastPoint, FastTriangle };
    // Where a built value goes once it is complete; set by build() and read by deliver().
    enum class Target { ProjectInfo, ViewSettings, MemberValue, Record };

    // Raised when an object or an array stands where a used field needs a plain value. The wording
    // follows what the field should hold.
    [[noreturn]] void bad_field(const Where& where) {
        if (field_ == PointFields::Name || field_ == PointFields::Annotation)
            fail(where.str(kFieldNames[field_]) + " is not a text");
        fail(where.str(kFieldNames[field_]) + ": not a number");
    }
    Where point_where() const { return at("points", asm_.next_index(Member::Points)); }
    Where triangle_where() const { return at("tin_triangles", asm_.next_index(Member::Triangles)); }

    bool fast_mode() const { return mode_ == Mode::FastPoint || mode_ == Mode::FastTriangle; }

    // In a fast mode: the record fields that the scalar now given belongs to, or null when
    // the reader does not use it.
    PointFields* fast_fields() {
        if (fast_skip_ > 0)
            return nullptr;
        if (mode_ == Mode::FastPoint)
            return field_ >= 0 ? &fields_ : nullptr;
        // A plain value directly in a triangle record: under a vertex key it is an error, under
        // any other key it is ignored.
        if (fast_level_ == 1) {
            if (slot_ >= 0)
                fail(triangle_where().str(kTriangleKeys[slot_]) + " is not an object");
            return nullptr;
        }
        return field_ >= 0 ? &vertex_[slot_] : nullptr;
    }

    bool scalar(json&& v) {
        if (fast_mode()) {
            if (PointFields* f = fast_fields())
                f->set(field_, std::move(v));
            return true;
        }
        if (mode_ == Mode::Skip)
            return true;
        if (mode_ == Mode::Build) {
            if (builder_.scalar(std::move(v)))
                deliver();
            return true;
        }
        switch (depth_) {
        case 0:
            // fail() does not return, so control cannot run on into the next case.
            fail("the top level of the file is not an object");
        case 1:
            if (root_key_ == "graphics")
                fail("graphics is not an object");
            // Kept even though it cannot be valid: read_properties() and read_toggles() refuse a
            // value that is not an object. Null is no exception.
            if (root_key_ == "project_info") { project_info = std::move(v); has_project_info = true; }
            else if (root_key_ == "view_settings") { view_settings = std::move(v); has_view_settings = true; }
            return true;
        case 2: {
            Member m;
            if (find_member(graphics_key_, m))
                asm_.not_an_array(m, v);
            return true;
        }
        default:
            // A plain value as an element of a member's array. It is passed on as a record, so
            // that the assembler applies its own rule: an error for points, a quiet end for
            // symbols.
            asm_.record(array_member_, std::move(v));
            return true;
        }
    }

    void build(Target t, bool object) {
        // Must run while the container that starts the value is being opened, since that container
        // becomes the builder's root.
        mode_ = Mode::Build;
        target_ = t;
        builder_.open(object);
    }

    bool open(bool object) {
        if (mode_ == Mode::FastPoint || mode_ == Mode::FastTriangle) {
            // Counts the containers open inside an unused member. For "extra": [[1], {}] it goes
            // 1, 2, 1, 2, 1, 0, and at 0 the record's own members count again.
            if (fast_skip_ > 0) {
                ++fast_skip_;
                return true;
            }
            if (mode_ == Mode::FastPoint) {
                if (field_ >= 0)
                    bad_field(point_where());
                fast_skip_ = 1;  // a member the reader does not use
            } else if (fast_level_ == 1) {
                if (slot_ < 0) {
                    fast_skip_ = 1;
                } else if (!object) {
                    fail(triangle_where().str(kTriangleKeys[slot_]) + " is not an object");
                } else {
                    fast_level_ = 2;
                    field_ = -1;
                    // Cleared on entry, since vertex_ still holds the fields of the previous
                    // triangle.
                    vertex_[slot_].clear();
                    present_ |= 1u << slot_;
                }
            } else {
                if (field_ >= 0)
                    bad_field(triangle_where().sub(kTriangleKeys[slot_], 0));
                fast_skip_ = 1;
            }
            return true;
        }
        if (mode_ == Mode::Skip) {
            // Works like fast_skip_, but for whole members of the root or of graphics.
            ++skip_depth_;
            return true;
        }
        if (mode_ == Mode::Build) {
            builder_.open(object);
            return true;
        }
        switch (depth_) {
        case 0:
            if (!object)
                fail("the top level of the file is not an object");
            depth_ = 1;
            return true;
        case 1:
            if (root_key_ == "graphics") {
                if (!object)
                    fail("graphics is not an object");
                if (graphics_seen_)
                    fail("graphics appears twice");
                graphics_seen_ = true;
                depth_ = 2;
            } else if (root_key_ == "project_info") {
                build(Target::ProjectInfo, object);
            } else if (root_key_ == "view_settings") {
                build(Target::ViewSettings, object);
            } else {
                mode_ = Mode::Skip;
                skip_depth_ = 1;
            }
            return true;
        case 2: {
            Member m;
            // An unknown member of graphics is passed over without an error, whatever it holds.
            if (!find_member(graphics_key_, m)) {
                mode_ = Mode::Skip;
                skip_depth_ = 1;
            } else if (object) {
                // An object where an array belongs is built in full, because only then can
                // not_an_array() tell an empty one, which is accepted, from one with content.
                member_ = m;
                build(Target::MemberValue, true);
            } else {
                array_member_ = m;
                depth_ = 3;
            }
            return true;
        }
        default:
            if (object && array_member_ == Member::Points) {
                mode_ = Mode::FastPoint;
                fields_.clear();
                // No key has been read yet. Without this reset, field_ would still name the last
                // field of the record before.
                field_ = -1;
                fast_level_ = 1;
            } else if (object && array_member_ == Member::Triangles && asm_.triangles_now()) {
                mode_ = Mode::FastTriangle;
                present_ = 0;
                slot_ = -1;
                fast_level_ = 1;
            } else {
                build(Target::Record, object);
            }
            return true;
        }
    }

    bool close() {
        if (mode_ == Mode::FastPoint || mode_ == Mode::FastTriangle) {
            if (fast_skip_ > 0) {
                --fast_skip_;
                return true;
            }
            // The end of a vertex, not of the record: back to the record's level, with no vertex
            // chosen until the next key.
            if (mode_ == Mode::FastTriangle && fast_level_ == 2) {
                fast_level_ = 1;
                slot_ = -1;
                return true;
            }
            // Remembered before the mode is reset, as it decides which kind of record is handed
            // over.
            const Mode done = mode_;
            mode_ = Mode::Normal;
            if (done == Mode::FastPoint)
                asm_.point_record(fields_);
            else
                asm_.triangle_record(vertex_, present_);
            return true;
        }
        if (mode_ == Mode::Skip) {
            if (--skip_depth_ == 0)
                mode_ = Mode::Normal;
            return true;
        }
        if (mode_ == Mode::Build) {
            if (builder_.close())
                deliver();
            return true;
        }
        // At depth 3 the container being closed is the member's array itself, so the assembler
        // learns that the list is complete.
        if (depth_ == 3)
            asm_.array_end(array_member_);
        --depth_;
        return true;
    }

    void deliver() {
        // Reset before the value is passed on, so the next event is read at the depth where the
        // build began.
        mode_ = Mode::Normal;
        json v = builder_.take();
        switch (target_) {
        case Target::ProjectInfo:
            // If project_info is given twice at the root, the later one replaces the earlier one;
            // only graphics is checked for repeats.
            project_info = std::move(v);
            has_project_info = true;
            break;
        case Target::ViewSettings:
            view_settings = std::move(v);
            has_view_settings = true;
            break;
        case Target::MemberValue:
            asm_.not_an_array(member_, v);
            break;
        case Target::Record:
            asm_.record(array_member_, std::move(v));
            break;
        }
    }

    ProjectAssembler& asm_;
    DomBuilder builder_;
    Mode mode_ = Mode::Normal;
    Target target_ = Target::Record;
    // Levels of the known structure only, while nesting_ counts each open container.
    int depth_ = 0;
    int skip_depth_ = 0;
    int nesting_ = 0;
    std::string root_key_, graphics_key_;
    Member member_ = Member::Points, array_member_ = Member::Points;
    bool graphics_seen_ = false;
    std::unordered_set<std::string> seen_;
    PointFields fields_;     // FastPoint
    PointFields vertex_[3];  // FastTriangle: point_a, point_b, point_c
    unsigned present_ = 0;
    // field_ and slot_ are -1 while no used key is current. fast_level_ is 1 in the record and 2
    // in a vertex, and fast_skip_ counts the containers open in an unused member.
    int field_ = -1, slot_ = -1, fast_level_ = 0, fast_skip_ = 0;
};

// The fallback stands in only for an absent member. One that is present must be a text, so a scale
// written as the number 1000 is refused.
QString property(const json& info, const char* key, const QString& fallback) {
    const auto it = info.find(key);
    if (it == info.end())
        return fallback;
    if (!it->is_string())
        fail(std::string("project property '") + key + "' is not a text: " + describe(*it));
    return qtext(it->get<std::string>());
}

void read_properties(ProjectFileData& d, const ProjectSax& sax, const QString& file_folder) {
    // Without project_info the empty object makes each property take its fallback.
    json info = json::object();
    if (sax.has_project_info) {
        if (!sax.project_info.is_object())
            fail("project_info is not an object");
        info = sax.project_info;
    }
    ProjectProperties& p = d.properties;
    p.project_name = property(info, "name", QStringLiteral("Безымянный проект"));
    const QString folder = property(info, "folder", file_folder);
    // A folder written on another system (not an absolute path here) would put the next
    // Save somewhere under the working directory: the file's own folder stands in.
    p.project_folder = !folder.isEmpty() && !QDir::isAbsolutePath(folder) ? file_folder : folder;
    p.survey_scale = property(info, "survey_scale", QStringLiteral("1000"));
    p.contour_height = property(info, "contour_height", QStringLiteral("0.5"));
    p.thick_contour_step = property(info, "thick_contour_step", QStringLiteral("5"));
}

void read_toggles(ProjectFileData& d, const ProjectSax& sax) {
    if (!sax.has_view_settings)
        return;
    const json& v = sax.view_settings;
    if (!v.is_object())
        fail("view_settings is not an object");
    auto set = [&](const char* key, bool& field) {
        const auto it = v.find(key);
        // An absent key leaves the toggle at the value that ProjectFileData gave it.
        if (it != v.end())
            field = truth(*it);
    };
    ViewToggles& t = d.toggles;
    set("show_points", t.show_points);
    set("show_point_names", t.show_point_names);
    set("show_point_heights", t.show_point_heights);
    set("show_point_descriptions", t.show_point_descriptions);
    set("show_structure_lines", t.show_structure_lines);
    set("show_surface_contours", t.show_surface_contours);
    set("show_tin_surface", t.show_tin_surface);
    set("show_contours", t.show_contours);
    set("show_symbols", t.show_symbols);
}

// Feeds the parser in large blocks with the blanks between tokens taken out: most of a
// project file is indentation, and the parser would otherwise handle every blank one
// by one. Text inside strings is kept as it is; line breaks are kept so that an error
// still names its line. One blank stays after a number or a word, so that "1 2" or
// "tr ue" is still refused instead of being read as 12 or true.
class CompactingStreamBuf : public std::streambuf {
public:
    using Source = std::function<std::int64_t(char*, std::int64_t)>;  // bytes read, < 0 on error
    // The buffer is 4 MiB, and one source call fills it at most once.
    explicit CompactingStreamBuf(Source source) : source_(std::move(source)), buffer_(4u << 20) {}
    bool failed() const { return failed_; }

protected:
    int_type underflow() override {
        // Goes round again when a block held nothing but dropped blanks: returning without a
        // character would look like the end of the file.
        while (true) {
            const std::int64_t n = source_(buffer_.data(), static_cast<std::int64_t>(buffer_.size()));
            if (n <= 0) {
                if (n < 0)
                    failed_ = true;
                return traits_type::eof();
            }
            // Compacts in place. Each character read writes at most one, so out cannot overtake p.
            char* out = buffer_.data();
            const char* p = buffer_.data();
            const char* const end = p + n;
            // A string or an escape may run across the end of a block, so both states are taken
            // from the members and stored back after the loop.
            bool in_string = in_string_, escape = escape_;
            for (; p < end; ++p) {
                const char c = *p;
                if (in_string) {
                    *out++ = c;
                    if (escape)
                        escape = false;
                    else if (c == '\\')
                        escape = true;
                    else if (c == '"')
                        in_string = false;
                } else if (c == ' ' || c == '\t' || c == '\r') {
                    // At the start of a block, the character before is the last one that the
                    // previous block passed on. For 12.5 followed by two blanks and a comma, the
                    // first blank follows a 5 and is kept; the second follows a blank and is
                    // dropped.
                    const char before = out != buffer_.data() ? out[-1] : last_;
                    if (ends_word(before))
                        *out++ = ' ';
                    // indentation comes in long runs of blanks
                    std::uint64_t word;
                    // Looks at the eight characters after p and jumps if all are blanks. These can
                    // go unseen, because a blank that follows a blank is dropped anyway. The test
                    // end - p > 8 keeps the read inside the block. For a run of 12, one jump
                    // covers 8 and the loop takes the last three one by one.
                    while (end - p > 8 && (std::memcpy(&word, p + 1, 8), word == 0x2020202020202020ull))
                        p += 8;
                } else {
                    *out++ = c;
                    in_string = c == '"';
                }
            }
            in_string_ = in_string;
            escape_ = escape;
            if (out != buffer_.data()) {
                last_ = out[-1];
                setg(buffer_.data(), buffer_.data(), out);
                return traits_type::to_int_type(buffer_[0]);
            }
        }
    }

private:
    // The last character of a number, true, false or null.
    static bool ends_word(char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
               c == '+' || c == '-';
    }

    Source source_;
    std::vector<char> buffer_;
    // Starts as a character that ends no word, so blanks at the start of the file are dropped.
    char last_ = '\n';
    bool in_string_ = false;
    bool escape_ = false;
    bool failed_ = false;
};

ProjectFileData read_compacted(CompactingStreamBuf& buf, const QString& file_folder) {
    ProjectFileData data;
    ProjectAssembler assembler(data);
    ProjectSax sax(assembler);
    std::istream in(&buf);
    try {
        // The true makes the parser refuse text after the root value, and the false makes it
        // refuse comments.
        json::sax_parse(in, &sax, nlohmann::detail::input_format_t::json, true, false);
        // Runs only after the whole text has parsed, because it links the records that still wait.
        // The assembler writes into data by reference, so data is complete from here on apart from
        // properties and toggles.
        assembler.finish();
        read_properties(data, sax, file_folder);
        read_toggles(data, sax);
    } catch (const ProjectLoadError&) {
        // Already worded for the user, so it passes unchanged; the handlers below turn other
        // errors into the same type, so that callers have one to catch.
        throw;
    } catch (const std::bad_alloc&) {
        throw ProjectLoadError("not enough memory to load the file");
    } catch (const std::exception& e) {
        throw ProjectLoadError(shorten_parser_message(e.what()));
    }
    return data;
}

}  // namespace

ProjectFileData read_project_stream(std::istream& in, const QString& file_folder) {
    CompactingStreamBuf buf([&in](char* data, std::int64_t size) -> std::int64_t {
        in.read(data, size);
        // The last read comes up short and sets the fail state, but gcount() still gives the bytes
        // it got; the call after it gives 0, which ends the text.
        return in.bad() ? -1 : static_cast<std::int64_t>(in.gcount());
    });
    return read_compacted(buf, file_folder);
}

ProjectFileData read_project_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ProjectLoadError((file.errorString() + QStringLiteral(": '") + path +
                                QLatin1Char('\'')).toStdString());
    CompactingStreamBuf buf([&file](char* data, std::int64_t size) -> std::int64_t {
        return file.read(data, size);
    });
    // Absolute, because it may become the project folder and must not depend on the working
    // directory.
    const QString folder = QFileInfo(path).absolutePath();
    try {
        return read_compacted(buf, folder);
    } catch (const ProjectLoadError&) {
        // After a read error the parser sees only a text that stops early and complains about its
        // syntax. The flag shows the true cause, so the file's own error is reported instead.
        if (buf.failed())
            throw ProjectLoadError((QStringLiteral("could not read '") + path + QStringLiteral("': ") +
                                    file.errorString()).toStdString());
        throw;
    }
}
