/*
 * Converts points to and from JSON and keeps them in an ordered collection that can be edited,
 * filtered and searched. JSON input is checked member by member and turned into a finished Point3D
 * before the collection is touched, so a rejected value leaves the stored points as they were.
 * Changes to points_ are followed by invalidate, because to_numpy hands out stored rows for as
 * long as array_valid_ holds. Visibility matters to some queries only: bounds and nearest-point
 * search skip hidden points, while removal by bounds and the elevation filter include them.
 */
#include "core/models/point_cloud.h"

#include "core/support/number_format.h"

#include <cmath>
#include <string>

namespace record_package {

namespace {

// A number held as text is refused, not converted.
double number_or_throw(const Json& value, const char* message) {
    if (!value.is_number())
        throw RecordTypeError(QString::fromUtf8(message));
    return value.get<double>();
}

// The result refers into values, so it must not outlive that object.
const Json& required_member(const Json& values, const char* key) {
    const auto it = values.find(key);
    if (it == values.end())
        throw RecordKeyError(QStringLiteral("Отсутствует обязательное поле %1").arg(QLatin1String(key)));
    return *it;
}

// A missing member gives empty text, but one that is present with another type, null included,
// throws.
QString text_member(const Json& values, const char* key) {
    const auto it = values.find(key);
    if (it == values.end())
        return {};
    if (!it->is_string())
        throw RecordTypeError(QStringLiteral("Поле %1 должно быть текстом").arg(QLatin1String(key)));
    return QString::fromStdString(it->get<std::string>());
}

// The fallback stands in for a missing member only; a number such as 0 or 1 is not taken as a
// flag.
bool flag_member(const Json& values, const char* key, bool fallback) {
    const auto it = values.find(key);
    if (it == values.end())
        return fallback;
    if (!it->is_boolean())
        throw RecordTypeError(QStringLiteral("Поле %1 должно быть логическим значением")
                                  .arg(QLatin1String(key)));
    return it->get<bool>();
}

// The caller's message covers only a value that is not an object; missing or wrong members raise
// the errors of from_dict.
Point3D point_from_element(const Json& value, const char* not_a_point) {
    if (!value.is_object())
        throw RecordTypeError(QString::fromUtf8(not_a_point));
    return Point3D::from_dict(value);
}

const char kNotAPoint[] = "Ожидается объект Point3D";
const char kNotAllPoints[] = "Все элементы должны быть объектами Point3D";

}  // namespace

// ---- Point3D ---------------------------------------------------------------------

Point3D Point3D::from_values(const Json& x, const Json& y, const Json& z, QString name,
                             QString description, bool is_visible) {
    // Checked in the order x, y, z, so the first bad coordinate is the one reported.
    const double vx = number_or_throw(x, "Координата X должна быть числом");
    const double vy = number_or_throw(y, "Координата Y должна быть числом");
    const double vz = number_or_throw(z, "Координата Z должна быть числом");
    return Point3D(vx, vy, vz, std::move(name), std::move(description), is_visible);
}

Point3D Point3D::from_dict(const Json& values) {
    if (!values.is_object())
        throw RecordTypeError(QString::fromUtf8(kNotAPoint));
    // All three members are looked up before any type is checked: with x as text and z absent, the
    // error is about the missing z.
    const Json& x = required_member(values, "x");
    const Json& y = required_member(values, "y");
    const Json& z = required_member(values, "z");
    // name, description and is_visible are read before from_values runs, so a name of the wrong
    // type is reported ahead of a coordinate that is not a number.
    return from_values(x, y, z, text_member(values, "name"), text_member(values, "description"),
                       flag_member(values, "is_visible", true));
}

// Uses the same keys that from_dict reads and writes all six, including empty texts.
Json Point3D::to_dict() const {
    Json out = Json::object();
    out["x"] = x;
    out["y"] = y;
    out["z"] = z;
    out["name"] = name.toStdString();
    out["description"] = description.toStdString();
    out["is_visible"] = is_visible;
    return out;
}

double Point3D::distance_to(const Point3D& o) const {
    const double dx = x - o.x, dy = y - o.y, dz = z - o.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double Point3D::distance_2d_to(const Point3D& o) const {
    const double dx = x - o.x, dy = y - o.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Coordinates get three decimals; the name follows in parentheses only when there is one.
QString Point3D::text() const {
    QString out = QStringLiteral("Point3D(%1, %2, %3)")
                      .arg(fixed_text(x, 3), fixed_text(y, 3), fixed_text(z, 3));
    if (!name.isEmpty())
        out += QStringLiteral(" (%1)").arg(name);
    return out;
}

// ---- PointCollection -------------------------------------------------------------

std::size_t PointCollection::checked_index(long long index) const {
    // Accepts 0 to size - 1, so an empty collection refuses every index. A negative index is an
    // error here and does not count from the end as it does in operator[].
    if (index < 0 || static_cast<unsigned long long>(index) >= points_.size())
        throw RecordIndexError(QStringLiteral("Индекс точки вне диапазона"));
    return static_cast<std::size_t>(index);
}

void PointCollection::add_point(const Point3D& point) {
    points_.push_back(point);
    invalidate();
}

void PointCollection::add_point(const Json& value) {
    add_point(point_from_element(value, kNotAPoint));
}

void PointCollection::add_points(const std::vector<Point3D>& points) {
    points_.insert(points_.end(), points.begin(), points.end());
    invalidate();
}

// All or nothing. The first pass refuses the list if an element is not an object, the second
// converts into a separate vector, and only then are the points appended. A good point followed by
// an empty object throws on the second and adds neither.
void PointCollection::add_points(const Json& values) {
    if (!values.is_array())
        throw RecordTypeError(QString::fromUtf8(kNotAllPoints));
    for (const Json& v : values)
        if (!v.is_object())
            throw RecordTypeError(QString::fromUtf8(kNotAllPoints));
    std::vector<Point3D> converted;
    converted.reserve(values.size());
    for (const Json& v : values)
        converted.push_back(Point3D::from_dict(v));
    add_points(converted);
}

// The point is moved out before its slot is erased. Points after it shift down, so an index held
// for a later point is then one too high.
Point3D PointCollection::remove_point(long long index) {
    const std::size_t i = checked_index(index);
    Point3D out = std::move(points_[i]);
    points_.erase(points_.begin() + static_cast<std::ptrdiff_t>(i));
    invalidate();
    return out;
}

// The reference points into the vector, so adding or removing points can make it dangle.
const Point3D& PointCollection::get_point(long long index) const {
    return points_[checked_index(index)];
}

void PointCollection::update_point(long long index, const Point3D& point) {
    points_[checked_index(index)] = point;
    invalidate();
}

void PointCollection::update_point(long long index, const Json& value) {
    // The index is checked first, so a bad index is reported even when the value is bad too. A
    // value that fails to convert throws before the assignment and the old point stays.
    const std::size_t i = checked_index(index);
    points_[i] = point_from_element(value, kNotAPoint);
    invalidate();
}

// Splits the points into two lists that both keep their order, and returns the removed one. The
// edges count as inside: with max_x 10, a point at x 10 is removed. A minimum above its maximum
// matches nothing.
std::vector<Point3D> PointCollection::remove_points_in_bounds(double min_x, double min_y,
                                                              double max_x, double max_y) {
    std::vector<Point3D> removed, kept;
    for (Point3D& p : points_) {
        const bool inside = min_x <= p.x && p.x <= max_x && min_y <= p.y && p.y <= max_y;
        (inside ? removed : kept).push_back(std::move(p));
    }
    points_ = std::move(kept);
    invalidate();
    return removed;
}

void PointCollection::clear() {
    points_.clear();
    invalidate();
}

// Rows are x, y, z and 1 or 0 for visible, in point order with hidden points included, so row i
// belongs to point i. The caller receives a copy and cannot alter the stored rows.
std::vector<PointCollection::Row> PointCollection::to_numpy() const {
    if (!array_valid_) {
        array_.clear();
        array_.reserve(points_.size());
        for (const Point3D& p : points_)
            array_.push_back(Row{p.x, p.y, p.z, p.is_visible ? 1.0 : 0.0});
        array_valid_ = true;
    }
    return array_;
}

std::vector<Point3D> PointCollection::get_visible_points() const {
    std::vector<Point3D> out;
    for (const Point3D& p : points_)
        if (p.is_visible)
            out.push_back(p);
    return out;
}

// Empty when there are no points or all are hidden, so callers must test the result.
std::optional<Bounds3D> PointCollection::get_bounds() const {
    std::optional<Bounds3D> b;
    for (const Point3D& p : points_) {
        if (!p.is_visible)
            continue;
        // The first visible point sets all six limits. Starting from zeros would be wrong: heights
        // 5 and 9 must give a minimum of 5, not 0.
        if (!b) {
            b = Bounds3D{p.x, p.y, p.z, p.x, p.y, p.z};
            continue;
        }
        b->min_x = std::min(b->min_x, p.x);
        b->min_y = std::min(b->min_y, p.y);
        b->min_z = std::min(b->min_z, p.z);
        b->max_x = std::max(b->max_x, p.x);
        b->max_y = std::max(b->max_y, p.y);
        b->max_z = std::max(b->max_z, p.z);
    }
    return b;
}

std::optional<BoundsXY> PointCollection::get_xy_bounds() const {
    const auto b = get_bounds();
    if (!b)
        return std::nullopt;
    return BoundsXY{b->min_x, b->min_y, b->max_x, b->max_y};
}

// Both limits are inclusive.
std::vector<Point3D> PointCollection::filter_by_elevation(double min_z, double max_z) const {
    std::vector<Point3D> out;
    for (const Point3D& p : points_)
        if (min_z <= p.z && p.z <= max_z)
            out.push_back(p);
    return out;
}

std::optional<NearestPoint3D> PointCollection::find_nearest_point(
    double x, double y, std::optional<double> max_distance) const {
    std::optional<NearestPoint3D> best;
    double best_distance = 0.0;
    // The height of 0 has no effect, since only the plan distance is measured.
    const Point3D probe(x, y, 0.0);
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const Point3D& p = points_[i];
        if (!p.is_visible)
            continue;
        const double d = p.distance_2d_to(probe);
        // A point exactly at max_distance is accepted. Written as a negation so that a NaN
        // distance is refused as well when a limit is given.
        if (max_distance && !(d <= *max_distance))
            continue;
        // The strict comparison keeps the earlier point on a tie: distances 5, 3, 3 give index 1.
        // That index counts hidden points too, so it can be passed to get_point.
        if (!best || d < best_distance) {
            best = NearestPoint3D{p, i};
            best_distance = d;
        }
    }
    return best;
}

const Point3D& PointCollection::operator[](long long index) const {
    const long long n = static_cast<long long>(points_.size());
    // Negative positions count from the end: with 4 points, -1 is index 3 and -4 is index 0, while
    // -5 and 4 throw.
    const long long i = index < 0 ? index + n : index;
    if (i < 0 || i >= n)
        throw RecordIndexError(QStringLiteral("Позиция вне коллекции"));
    return points_[static_cast<std::size_t>(i)];
}

}  // namespace record_package
