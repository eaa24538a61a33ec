#pragma once

// A small record package for a point cloud and a project with its settings. It stands
// apart from the running document (ProjectDocument and its records): nothing in the
// editor reaches it, and it reads and writes no files.

#include <QString>
#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace record_package {

using Json = nlohmann::ordered_json;

// The version text the package carries.
inline constexpr const char* kPackageVersion = "1.0.0";

// Base of the package's errors; what() is the UTF-8 message.
class RecordError : public std::runtime_error {
public:
    explicit RecordError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// A value of the wrong kind came in (a coordinate that is not a number, an element
// that is not a point).
class RecordTypeError : public RecordError {
public:
    using RecordError::RecordError;
};

// A value of the right kind outside its allowed range.
class RecordValueError : public RecordError {
public:
    using RecordError::RecordError;
};

// A position outside the collection.
class RecordIndexError : public RecordError {
public:
    using RecordError::RecordError;
};

// A member missing from a map, or one the record does not have.
class RecordKeyError : public RecordError {
public:
    using RecordError::RecordError;
};

// A point of the cloud: plan position (x, y), height z, a name, a description and a
// visibility flag.
struct Point3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    QString name;
    QString description;
    bool is_visible = true;

    Point3D() = default;
    Point3D(double x_, double y_, double z_, QString name_ = {}, QString description_ = {},
            bool is_visible_ = true)
        : x(x_), y(y_), z(z_), name(std::move(name_)), description(std::move(description_)),
          is_visible(is_visible_) {}

    // From untyped values: each coordinate must be a JSON number (checked x, then y,
    // then z), else RecordTypeError.
    static Point3D from_values(const Json& x, const Json& y, const Json& z, QString name = {},
                               QString description = {}, bool is_visible = true);
    // From the map form {x, y, z[, name, description, is_visible]}: x, y and z are
    // required (RecordKeyError), the coordinates must be numbers, the texts strings and
    // the flag a boolean (RecordTypeError).
    static Point3D from_dict(const Json& values);
    Json to_dict() const;

    std::array<double, 3> coordinates() const { return {x, y, z}; }
    std::pair<double, double> xy() const { return {x, y}; }
    double distance_to(const Point3D& other) const;
    double distance_2d_to(const Point3D& other) const;

    // "Point3D(1.000, 2.000, 3.000)", then " (name)" when the name is non-empty.
    QString text() const;

    bool operator==(const Point3D& o) const {
        return x == o.x && y == o.y && z == o.z && name == o.name && description == o.description &&
               is_visible == o.is_visible;
    }
    bool operator!=(const Point3D& o) const { return !(*this == o); }
};

// Extents of the visible points.
struct Bounds3D {
    double min_x = 0.0, min_y = 0.0, min_z = 0.0;
    double max_x = 0.0, max_y = 0.0, max_z = 0.0;
};
struct BoundsXY {
    double min_x = 0.0, min_y = 0.0, max_x = 0.0, max_y = 0.0;
};

// A point and its position in the collection.
struct NearestPoint3D {
    Point3D point;
    std::size_t index = 0;
};

// An ordered set of points with a cached n x 4 array of [x, y, z, visible].
class PointCollection {
public:
    using Row = std::array<double, 4>;

    void add_point(const Point3D& point);
    // An untyped element: a JSON object in the point's map form; anything else gives
    // RecordTypeError "Ожидается объект Point3D".
    void add_point(const Json& value);
    void add_points(const std::vector<Point3D>& points);
    // An untyped list: every element is checked (and converted) before any is added;
    // an element that is not an object gives "Все элементы должны быть объектами Point3D".
    void add_points(const Json& values);

    // Range check first ("Индекс точки вне диапазона"), for negative positions too.
    Point3D remove_point(long long index);
    const Point3D& get_point(long long index) const;
    void update_point(long long index, const Point3D& point);
    // Range check, then the element's type check.
    void update_point(long long index, const Json& value);
    // Removes the points (visible or not) with min <= coordinate <= max in x and y and
    // returns them in order; the others keep their order.
    std::vector<Point3D> remove_points_in_bounds(double min_x, double min_y, double max_x,
                                                 double max_y);
    void clear();

    // A copy of the cached array, rebuilt first when a change made it invalid.
    std::vector<Row> to_numpy() const;
    std::vector<Point3D> get_visible_points() const;
    // Over the visible points; no value when none is visible.
    std::optional<Bounds3D> get_bounds() const;
    std::optional<BoundsXY> get_xy_bounds() const;
    std::vector<Point3D> filter_by_elevation(double min_z, double max_z) const;
    // The visible point nearest in plan; the first of equally near points wins, and with
    // max_distance only a point at most that far counts. The index is the point's
    // position in the whole collection.
    std::optional<NearestPoint3D> find_nearest_point(
        double x, double y, std::optional<double> max_distance = std::nullopt) const;

    std::size_t size() const { return points_.size(); }
    bool empty() const { return points_.empty(); }
    explicit operator bool() const { return !points_.empty(); }
    std::vector<Point3D>::const_iterator begin() const { return points_.begin(); }
    std::vector<Point3D>::const_iterator end() const { return points_.end(); }
    // A negative position counts from the end; outside the collection RecordIndexError.
    const Point3D& operator[](long long index) const;

private:
    std::size_t checked_index(long long index) const;
    void invalidate() { array_valid_ = false; }

    std::vector<Point3D> points_;
    mutable std::vector<Row> array_;
    mutable bool array_valid_ = false;
};

}  // namespace record_package
