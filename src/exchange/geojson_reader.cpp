/*
 * Pulls points out of GeoJSON bytes with a streaming parse, so no JSON tree is built. The parser's
 * events drive one Handler, which keeps a stack of open containers, each with a role that decides
 * what the values inside it mean. Geometry members are gathered until the geometry's closing
 * brace, and only then are Point and MultiPoint positions turned into points; other geometry types
 * add nothing. The same handler serves both entry points: read_points turns its outcome into a
 * result or an error, and looks_like_geojson looks only at the root's shape. A handler carries its
 * state from event to event, so each parse takes a new one.
 */
#include "exchange/geojson_reader.h"

#include "core/support/error_repr.h"
#include "core/support/numbers.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace geojson {
namespace {

using json = nlohmann::json;

// One member of a position as far as it matters: a number, a null, or anything else.
struct Member {
    // Invalid is the default, so Member{} serves throughout as "something is here, but neither a
    // number nor a null".
    enum Kind : std::uint8_t { Number, Null, Invalid } kind = Invalid;
    double value = 0.0;
};

// The first three members of a position and how many it has.
struct Position {
    Member members[3];
    // Counts members beyond the three stored ones too, so a fourth member neither overwrites
    // anything nor invalidates the position.
    std::uint32_t count = 0;
    bool is_array = true;

    void add(Member m) {
        if (count < 3)
            members[count] = m;
        // The count stops at its maximum instead of wrapping to 0, which would make a huge array
        // look too short and let later members overwrite the first ones.
        if (count < UINT32_MAX)
            ++count;
    }
};

// A position that can become a point: east, north and the height when it has one.
struct Candidate {
    double east = 0.0, north = 0.0, height = 0.0;
    bool has_height = false;
};

// The position a point is made from, when the position is one: an array of at least two
// numbers, the third (if any) a number or null.
std::optional<Candidate> candidate_of(const Position& p) {
    if (!p.is_array || p.count < 2)
        return std::nullopt;
    if (p.members[0].kind != Member::Number || p.members[1].kind != Member::Number)
        return std::nullopt;
    Candidate c{p.members[0].value, p.members[1].value, 0.0, false};
    // A null third member means "no height" and keeps the point, while a string that is no number,
    // a boolean or a container there rejects the whole position. So [5, 6, null] gives a point
    // without height and [5, 6, true] gives none.
    if (p.count >= 3 && p.members[2].kind != Member::Null) {
        if (p.members[2].kind != Member::Number)
            return std::nullopt;
        c.height = p.members[2].value;
        c.has_height = true;
    }
    return c;
}

// The geometry being read. Its members come in any order, so the positions are kept
// while the type is unknown, but only those that can become points and in their compact
// form: the memory they take is what the points themselves will need.
struct GeometryState {
    // Empty while no type has been read, and also when the type was not a string.
    std::string type;
    bool has_coordinates = false;
    bool coordinates_is_array = false;
    Position single;                     // the coordinates as one position (Point)
    Position item;                       // the position of coordinates being read
    std::vector<Candidate> candidates;   // the coordinates' positions (MultiPoint)
};

// What a value means, given where it stands.
enum class Role {
    Root, Features, FeatureItem, Geometry, GeometryType, Coordinates, CoordinateItem,
    PositionMember, Ignored,
};

// One open container. For an object, key() sets `next` and the value that follows consumes it; an
// array's children get their role from the array's own role.
struct Frame {
    Role role;          // the role of this container
    bool is_object;
    Role next = Role::Ignored;  // objects: the role of the value after the current key
};

// Consulted by looks_like_geojson only when the root has no "features" member.
const char* const kGeoJsonTypes[] = {"FeatureCollection", "Feature", "Point", "MultiPoint",
                                     "LineString", "MultiLineString", "Polygon",
                                     "MultiPolygon", "GeometryCollection"};

class Handler : public nlohmann::json_sax<json> {
public:
    explicit Handler(int current_count) : current_count_(current_count) {}

    // The outcome.
    std::string syntax_error;
    // Kept apart from syntax_error because parsing goes on after it: a later syntax error is still
    // found, and read_points reports that one first.
    std::string structure_error;  // the first one met
    bool root_is_object = false;
    bool has_features = false;
    bool has_project_info = false;
    std::string root_type;
    std::vector<PointPtr> points;
    int with_height = 0;

    bool null() override { return scalar(Member{Member::Null, 0.0}, nullptr); }
    bool boolean(bool) override { return scalar(Member{}, nullptr); }
    bool number_integer(number_integer_t v) override { return number(double(v)); }
    bool number_unsigned(number_unsigned_t v) override { return number(double(v)); }
    bool number_float(number_float_t v, const string_t&) override { return number(v); }
    // The text goes along with the parsed number because its role is not known yet: as a position
    // member "12.5" can count as a number, as a type the text itself is needed.
    bool string(string_t& s) override {
        const auto v = parse_number(s.data(), s.data() + s.size());
        return scalar(v ? Member{Member::Number, *v} : Member{}, &s);
    }
    bool binary(binary_t&) override { return scalar(Member{}, nullptr); }

    bool start_object(std::size_t) override { return open(true); }
    bool start_array(std::size_t) override { return open(false); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& k) override {
        Frame& f = stack_.back();
        // Reset first, so a key that is not recognised leaves its value, and everything nested in
        // it, ignored.
        f.next = Role::Ignored;
        switch (f.role) {
        case Role::Root:
            if (stack_.size() == 1) {
                if (k == "features") {
                    f.next = Role::Features;
                    has_features = true;
                } else if (k == "type") {
                    f.next = Role::GeometryType;  // the root's own type, see scalar()
                } else if (k == "project_info") {
                    has_project_info = true;
                }
            }
            break;
        case Role::FeatureItem:
            if (k == "geometry")
                f.next = Role::Geometry;
            break;
        case Role::Geometry:
            if (k == "type")
                f.next = Role::GeometryType;
            else if (k == "coordinates")
                f.next = Role::Coordinates;
            break;
        default:
            break;
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
        std::string what = e.what();
        // Cuts the library's "[json.exception...] " prefix, so that the message begins with the
        // description itself.
        const auto bracket = what.find("] ");
        if (what.rfind("[json.exception", 0) == 0 && bracket != std::string::npos)
            what = what.substr(bracket + 2);
        syntax_error = shorten_parser_message(what);
        return false;
    }

private:
    void structure(const std::string& message) {
        if (structure_error.empty())
            structure_error = message;
    }

    // The role of the value that starts now.
    Role role_of_next_value() {
        // Nothing is open yet, so this value is the document's root.
        if (stack_.empty())
            return Role::Root;
        Frame& f = stack_.back();
        if (f.is_object) {
            const Role r = f.next;
            // The role is used up by one value; the next key has to set it again.
            f.next = Role::Ignored;
            return r;
        }
        switch (f.role) {
        case Role::Features: return Role::FeatureItem;
        case Role::Coordinates: return Role::CoordinateItem;
        case Role::CoordinateItem: return Role::PositionMember;
        // Children of an ignored array are ignored as well, so a whole subtree is skipped without
        // further checks.
        default: return Role::Ignored;
        }
    }

    bool number(double v) {
        return scalar(std::isfinite(v) ? Member{Member::Number, v} : Member{}, nullptr);
    }

    bool scalar(Member m, const std::string* text) {
        const Role role = role_of_next_value();
        switch (role) {
        case Role::Root:
            break;  // valid JSON, but not an object
        case Role::Features:
            structure("\"features\" is not an array");
            break;
        case Role::FeatureItem:
            structure("feature " + std::to_string(feature_index_++ + 1) + " is not an object");
            break;
        case Role::GeometryType:
            // With only the root open this is the root's own type; a geometry's type always sits
            // deeper.
            if (stack_.size() == 1) {
                root_type = text ? *text : std::string();
            } else if (geometry_) {
                geometry_->type = text ? *text : std::string();
                // The type is now known to need no list of positions. Swapping with an empty
                // vector gives the memory back, where clear() would keep the capacity.
                if (!keep_items())
                    std::vector<Candidate>().swap(geometry_->candidates);
            }
            break;
        case Role::Coordinates:
            if (geometry_) {
                geometry_->has_coordinates = true;
                geometry_->coordinates_is_array = false;
            }
            break;
        case Role::CoordinateItem:
            if (geometry_)
                geometry_->single.add(m);  // a bare number is no position of a MultiPoint
            break;
        case Role::PositionMember:
            if (geometry_)
                geometry_->item.add(m);
            break;
        default:
            break;
        }
        return true;
    }

    bool open(bool is_object) {
        // Tested before the push, so exactly kMaxDepth containers may be open at once. Returning
        // false stops the parser without a call to parse_error, hence the message is set here.
        if (int(stack_.size()) >= kMaxDepth) {
            syntax_error = "the JSON nests deeper than " + std::to_string(kMaxDepth) + " levels";
            return false;
        }
        Role role = role_of_next_value();
        switch (role) {
        case Role::Root:
            root_is_object = is_object;
            if (!is_object)
                role = Role::Ignored;
            break;
        case Role::Features:
            if (is_object) {
                structure("\"features\" is not an array");
                role = Role::Ignored;
            } else {
                points.clear();  // a repeated key: the last one counts
                with_height = 0;
                feature_index_ = 0;
            }
            break;
        case Role::FeatureItem:
            if (!is_object) {
                // The index is raised only after the message is built, so the second element of
                // "features" is reported as feature 2.
                structure("feature " + std::to_string(feature_index_ + 1) + " is not an object");
                role = Role::Ignored;
            }
            ++feature_index_;
            break;
        case Role::Geometry:
            // Each geometry starts from a blank state, so no type or coordinates carry over from
            // the feature before.
            if (is_object)
                geometry_.emplace();
            else
                role = Role::Ignored;
            break;
        case Role::Coordinates:
            if (geometry_) {
                geometry_->has_coordinates = true;
                // Everything gathered from an earlier "coordinates" key of this geometry is
                // dropped, but the type stays, as it may have come first.
                geometry_->coordinates_is_array = !is_object;
                geometry_->single = Position{};
                geometry_->candidates.clear();
            }
            if (is_object)
                role = Role::Ignored;
            break;
        case Role::CoordinateItem:
            if (geometry_) {
                // A nested container also counts as an invalid member of the single position. Thus
                // [[1, 2], [3, 4]] yields two candidates for a MultiPoint but no position for a
                // Point.
                geometry_->single.add(Member{});
                geometry_->item = Position{};
            }
            if (is_object)
                role = Role::Ignored;
            break;
        case Role::PositionMember:
            if (geometry_)
                geometry_->item.add(Member{});
            // The container's content is skipped; it has already been counted as one invalid
            // member, which rejects the position if it stands among the first three.
            role = Role::Ignored;
            break;
        case Role::GeometryType:
            if (stack_.size() == 1)
                root_type.clear();
            else if (geometry_)
                geometry_->type.clear();
            role = Role::Ignored;
            break;
        default:
            role = Role::Ignored;
            break;
        }
        // The frame stores the role as changed above, so a container of the wrong kind is pushed
        // as Ignored and its children follow suit.
        stack_.push_back(Frame{role, is_object});
        return true;
    }

    bool close() {
        // Copied, since the frame is still needed after the pop.
        const Frame f = stack_.back();
        stack_.pop_back();
        if (f.role == Role::CoordinateItem && geometry_ && keep_items())
            if (const auto c = candidate_of(geometry_->item))
                geometry_->candidates.push_back(*c);
        // Only at the closing brace are both type and coordinates certain to have been seen,
        // whatever their order.
        if (f.role == Role::Geometry && geometry_) {
            finish_geometry(*geometry_);
            geometry_.reset();
        }
        return true;
    }

    // MultiPoint positions are kept while the type is unknown or MultiPoint.
    bool keep_items() const {
        return geometry_->type.empty() || geometry_->type == "MultiPoint";
    }

    void add_point(const Candidate& c) {
        // Names continue the existing numbering: with current_count 10 and two points already
        // read, the next is "13". The sum is done in long long so it cannot overflow an int.
        const long long name = static_cast<long long>(current_count_) + 1 +
                               static_cast<long long>(points.size());
        // North is passed before east, the reverse of the order in the file: [500, 200, 7] becomes
        // north 200, east 500. Without a height the point gets 0.0 and is not counted in
        // with_height.
        points.push_back(make_point(QString::number(name), c.north, c.east, c.height));
        if (c.has_height)
            ++with_height;
    }

    // Unusable coordinates are treated differently by type: a Point is skipped silently, whereas a
    // MultiPoint whose coordinates are missing or not an array records a structure error. Single
    // bad positions within a MultiPoint are just left out.
    void finish_geometry(const GeometryState& g) {
        if (g.type == "Point") {
            if (g.has_coordinates && g.coordinates_is_array)
                if (const auto c = candidate_of(g.single))
                    add_point(*c);
        } else if (g.type == "MultiPoint") {
            if (!g.has_coordinates)
                structure("a MultiPoint geometry without \"coordinates\"");
            else if (!g.coordinates_is_array)
                structure("the \"coordinates\" of a MultiPoint geometry are not an array");
            else
                for (const Candidate& c : g.candidates)
                    add_point(c);
        }
    }

    const int current_count_;
    std::vector<Frame> stack_;
    std::optional<GeometryState> geometry_;
    int feature_index_ = 0;
};

// False means the parse stopped early. Exceptions thrown during the parse end up as a message too,
// unless a more specific one is already set.
bool run(Handler& handler, const QByteArray& bytes) {
    try {
        return json::sax_parse(bytes.constData(), bytes.constData() + bytes.size(), &handler);
    } catch (const std::exception& e) {
        if (handler.syntax_error.empty())
            handler.syntax_error = shorten_parser_message(e.what());
        return false;
    }
}

}  // namespace

// The checks run from the general to the particular: syntax, then the root's shape, then
// structure. {"features": 5} therefore fails with a structure error, not as not_geojson. Points
// are handed over only on full success, and an empty "features" array succeeds with none.
PointReadResult read_points(const QByteArray& bytes, int current_count) {
    Handler handler(current_count);
    PointReadResult r;
    const bool parsed = run(handler, bytes);
    if (!parsed || !handler.syntax_error.empty()) {
        r.error = QString::fromStdString(handler.syntax_error.empty() ? "the file is not JSON"
                                                                      : handler.syntax_error);
        return r;
    }
    if (!handler.root_is_object || !handler.has_features) {
        r.not_geojson = true;
        r.error = QStringLiteral("no \"features\" member at the top level");
        return r;
    }
    if (!handler.structure_error.empty()) {
        r.error = QString::fromStdString(handler.structure_error);
        return r;
    }
    r.ok = true;
    r.points = std::move(handler.points);
    r.points_with_height = handler.with_height;
    return r;
}

// Parses the whole input, so a syntax error near the end still answers false, while structure
// errors do not matter. A root "project_info" member rules the file out even beside "features". A
// bare {"type": "Point"} answers true, although read_points requires "features".
bool looks_like_geojson(const QByteArray& bytes) {
    Handler handler(0);
    if (!run(handler, bytes) || !handler.syntax_error.empty())
        return false;
    if (!handler.root_is_object || handler.has_project_info)
        return false;
    if (handler.has_features)
        return true;
    for (const char* type : kGeoJsonTypes)
        if (handler.root_type == type)
            return true;
    return false;
}

}  // namespace geojson
