/*
 * Checks the point record and its ordered collection through what they return and which error they
 * raise. Most collection tests start from a shared three-point fixture, change or query it, then
 * read it back through indexing, iteration or the numeric rows. Failing calls run inside a helper
 * that turns the thrown error into its message, so both the error type and the exact text are
 * compared. Points arrive either as built objects or as JSON values, and the JSON path is where
 * coordinate types are checked.
 */
#include "core/models/point_cloud.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>

using namespace record_package;

namespace {

// Runs f and returns the message of the RecordError of type E it throws ("" if none).
template <class E>
QString message_of(const std::function<void()>& f) {
    // The handler for E must stay first. An error of another type yields a marker text, so a
    // comparison with an expected message fails instead of the exception escaping the test.
    try {
        f();
    } catch (const E& e) {
        return e.message();
    } catch (...) {
        return QStringLiteral("<other error>");
    }
    return {};
}

// The planar distances from the origin are 0, 5 and 10 and the elevations 10, 20 and 30. Only the
// middle point is hidden, and later tests rely on these values and this order.
PointCollection three_points() {
    PointCollection c;
    c.add_point(Point3D(0, 0, 10, "a"));
    c.add_point(Point3D(3, 4, 20, "b", "", false));
    c.add_point(Point3D(6, 8, 30, "c"));
    return c;
}

}  // namespace

TEST(Point3D, GeometryEqualityAndText) {
    const Point3D a(1, 2, 3), b(4, 6, 15, "P1");
    // The differences are 3, 4 and 12: the planar distance is sqrt(9 + 16) = 5, and with elevation
    // sqrt(25 + 144) = 13.
    EXPECT_DOUBLE_EQ(a.distance_2d_to(b), 5.0);
    EXPECT_DOUBLE_EQ(a.distance_to(b), 13.0);
    EXPECT_EQ(a.xy(), std::make_pair(1.0, 2.0));
    EXPECT_EQ(b.coordinates(), (std::array<double, 3>{4, 6, 15}));
    // Omitted arguments mean an empty name, an empty description and a visible point. Visibility
    // and description both take part in equality.
    EXPECT_EQ(a, Point3D(1, 2, 3, "", "", true));
    EXPECT_NE(a, Point3D(1, 2, 3, "", "", false));
    EXPECT_NE(a, Point3D(1, 2, 3, "", "d"));

    EXPECT_EQ(a.text(), "Point3D(1.000, 2.000, 3.000)");
    EXPECT_EQ(b.text(), "Point3D(4.000, 6.000, 15.000) (P1)");
    // Three decimals rounded from the binary value, a tie to even.
    EXPECT_EQ(Point3D(12.0625, -0.0005, 1e6 + 0.1235).text(), "Point3D(12.062, -0.001, 1000000.123)");
}

TEST(Point3D, UntypedCoordinatesCheckedInOrder) {
    // A JSON boolean is not accepted as a number, nor is null or numeric text. When several
    // coordinates are wrong, the first in x, y, z order is reported.
    const Json num = 1.5, text = "1", flag = true, none = nullptr;
    struct Case { Json x, y, z; const char* message; };
    const Case cases[] = {
        {text, text, text, "Координата X должна быть числом"},
        {num, none, text, "Координата Y должна быть числом"},
        {num, num, flag, "Координата Z должна быть числом"},
        {flag, num, num, "Координата X должна быть числом"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(message_of<RecordTypeError>([&] { Point3D::from_values(c.x, c.y, c.z); }),
                  QString::fromUtf8(c.message));
    // Signed, unsigned and floating JSON numbers are all accepted and end up as doubles.
    const Point3D p = Point3D::from_values(Json(2), Json(3u), Json(4.5), "n");
    EXPECT_EQ(p, Point3D(2, 3, 4.5, "n"));
}

TEST(Point3D, MapFormRoundTripAndRequiredMembers) {
    const Point3D p(1.25, -2, 3, "Имя", "описание", false);
    const Json d = p.to_dict();
    // The comparison is on the exact text, so member order matters, and -2 appears as -2.0 because
    // coordinates are stored as floating values.
    EXPECT_EQ(d.dump(), R"({"x":1.25,"y":-2.0,"z":3.0,"name":"Имя","description":"описание","is_visible":false})");
    EXPECT_EQ(Point3D::from_dict(d), p);
    // Only the three coordinates are required; the other members fall back to the constructor
    // defaults. A missing coordinate is a key error, while a present one of the wrong type is a
    // type error.
    EXPECT_EQ(Point3D::from_dict(Json::parse(R"({"x":1,"y":2,"z":3})")), Point3D(1, 2, 3));
    EXPECT_FALSE(message_of<RecordKeyError>([] { Point3D::from_dict(Json::parse(R"({"x":1,"z":3})")); }).isEmpty());
    EXPECT_EQ(message_of<RecordTypeError>([] { Point3D::from_dict(Json::parse(R"({"x":1,"y":"2","z":3})")); }),
              "Координата Y должна быть числом");
    EXPECT_FALSE(message_of<RecordTypeError>([] {
                     Point3D::from_dict(Json::parse(R"({"x":1,"y":2,"z":3,"name":5})"));
                 }).isEmpty());
}

TEST(PointCollection, AddRemoveUpdateAndTheirErrors) {
    PointCollection c = three_points();
    EXPECT_EQ(message_of<RecordTypeError>([&] { c.add_point(Json(5)); }), "Ожидается объект Point3D");
    // One wrong element adds nothing at all.
    const Json mixed = Json::parse(R"([{"x":1,"y":1,"z":1}, 7, {"x":2,"y":2,"z":2}])");
    EXPECT_EQ(message_of<RecordTypeError>([&] { c.add_points(mixed); }),
              "Все элементы должны быть объектами Point3D");
    // Here both elements are objects, so the failure comes from reading a coordinate, with that
    // coordinate's own message.
    const Json bad_coordinate = Json::parse(R"([{"x":1,"y":1,"z":1}, {"x":2,"y":"s","z":2}])");
    EXPECT_EQ(message_of<RecordTypeError>([&] { c.add_points(bad_coordinate); }),
              "Координата Y должна быть числом");
    // Both rejected batches began with a valid point, so a size still at 3 shows that nothing was
    // added before the error.
    EXPECT_EQ(c.size(), 3u);
    c.add_points(Json::parse(R"([{"x":9,"y":9,"z":9,"name":"d"}])"));
    ASSERT_EQ(c.size(), 4u);
    // Indexing with brackets counts negative positions from the end, so with four points -1 is
    // position 3. The named accessors below reject -1.
    EXPECT_EQ(c[-1].name, "d");
    EXPECT_EQ(c[0].name, "a");

    for (long long bad : {-1LL, 4LL, 100LL}) {
        EXPECT_EQ(message_of<RecordIndexError>([&] { c.get_point(bad); }), "Индекс точки вне диапазона");
        EXPECT_EQ(message_of<RecordIndexError>([&] { c.remove_point(bad); }), "Индекс точки вне диапазона");
    }
    // The range check comes before the type check.
    EXPECT_EQ(message_of<RecordIndexError>([&] { c.update_point(9, Json("x")); }), "Индекс точки вне диапазона");
    EXPECT_EQ(message_of<RecordTypeError>([&] { c.update_point(0, Json("x")); }), "Ожидается объект Point3D");
    // With four points the brackets accept -4 to 3; these are the first values beyond each end.
    EXPECT_THROW(c[4], RecordIndexError);
    EXPECT_THROW(c[-5], RecordIndexError);

    c.update_point(0, Point3D(0, 0, 11, "a2"));
    EXPECT_EQ(c.get_point(0).name, "a2");
    // Removal hands back the removed point and closes the gap, so "c" and "d" move down one
    // position.
    EXPECT_EQ(c.remove_point(1).name, "b");
    std::vector<QString> names;
    for (const Point3D& p : c)
        names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<QString>{"a2", "c", "d"}));
    c.clear();
    EXPECT_FALSE(c);
    EXPECT_TRUE(c.to_numpy().empty());
}

TEST(PointCollection, CachedArrayFollowsEveryChange) {
    PointCollection c = three_points();
    // Reading the rows before any change matters: an array kept from this call and not refreshed
    // would show up in the checks below.
    auto rows = c.to_numpy();
    ASSERT_EQ(rows.size(), 3u);
    // The fourth column is visibility as a number: 0.0 for the hidden point, 1.0 for a visible
    // one.
    EXPECT_EQ(rows[1], (PointCollection::Row{3, 4, 20, 0.0}));
    EXPECT_EQ(rows[2][3], 1.0);
    c.update_point(1, Point3D(5, 5, 5));
    EXPECT_EQ(c.to_numpy()[1], (PointCollection::Row{5, 5, 5, 1.0}));
    // Only the point just moved to (5, 5) lies in this box; (6, 8) matches in x but not in y, so
    // two rows remain.
    c.remove_points_in_bounds(4, 4, 6, 6);
    EXPECT_EQ(c.to_numpy().size(), 2u);
    c.add_point(Point3D(1, 1, 1));
    EXPECT_EQ(c.to_numpy().size(), 3u);
}

TEST(PointCollection, BoundsFiltersAndRemovalInBounds) {
    PointCollection c = three_points();
    const auto b = c.get_bounds();  // the hidden (3, 4, 20) does not count
    ASSERT_TRUE(b);
    EXPECT_EQ(b->min_x, 0);
    EXPECT_EQ(b->max_y, 8);
    EXPECT_EQ(b->min_z, 10);
    EXPECT_EQ(b->max_z, 30);
    const auto xy = c.get_xy_bounds();
    ASSERT_TRUE(xy);
    EXPECT_EQ(xy->max_x, 6);

    EXPECT_EQ(c.get_visible_points().size(), 2u);
    const auto mid = c.filter_by_elevation(20, 30);  // inclusive, hidden points too
    ASSERT_EQ(mid.size(), 2u);
    EXPECT_EQ(mid[0].name, "b");

    // A collection with only hidden points has no bounds, just like an empty one, so callers must
    // test the result before using it.
    PointCollection hidden;
    hidden.add_point(Point3D(1, 1, 1, "", "", false));
    EXPECT_FALSE(hidden.get_bounds());
    EXPECT_FALSE(hidden.get_xy_bounds());
    EXPECT_FALSE(PointCollection().get_bounds());

    // Inclusive on every side, hidden points too; the rest keep their order.
    c.add_point(Point3D(10, 10, 0, "e"));
    // The points (3, 4) and (6, 8) sit exactly on opposite corners of the box, so both limits are
    // exercised. The removed points come back in collection order.
    const auto removed = c.remove_points_in_bounds(3, 4, 6, 8);
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].name, "b");
    EXPECT_EQ(removed[1].name, "c");
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].name, "a");
    EXPECT_EQ(c[1].name, "e");
}

TEST(PointCollection, NearestVisiblePointWithItsPosition) {
    PointCollection c;
    c.add_point(Point3D(0, 0, 0, "hidden", "", false));
    c.add_point(Point3D(10, 0, 0, "far"));
    c.add_point(Point3D(3, 4, 0, "first"));   // 5 from the origin
    c.add_point(Point3D(-3, 4, 0, "second"));  // also 5: the first one wins
    // The hidden point lies at distance 0 and would win if visibility were ignored.
    auto n = c.find_nearest_point(0, 0);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->point.name, "first");
    EXPECT_EQ(n->index, 2u);  // position in the whole collection, hidden point included
    n = c.find_nearest_point(0, 0, 5.0);  // inclusive
    ASSERT_TRUE(n);
    EXPECT_EQ(n->point.name, "first");
    EXPECT_FALSE(c.find_nearest_point(0, 0, 4.99));
    // From (9, 0) the point at (10, 0) is exactly 1 away, on the limit, while the others are
    // farther.
    n = c.find_nearest_point(9, 0, 1.0);
    ASSERT_TRUE(n);
    EXPECT_EQ(n->index, 1u);
    EXPECT_FALSE(PointCollection().find_nearest_point(0, 0));
}
