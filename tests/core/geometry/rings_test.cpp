// Ring geometry: the convex hull, the inside tests and the segment intersection test of
// the TIN build.

#include "core/geometry/rings.h"
#include "support/tin_test_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace tin_test;

namespace {
// Returns names in the order of the points, so a comparison with the expected list checks the
// start vertex and the direction of the hull as well as its members.
std::vector<std::string> names(const std::vector<PointPtr>& points) {
    std::vector<std::string> out;
    for (const PointPtr& p : points)
        out.push_back(p->name.toStdString());
    return out;
}
// Takes east first and swaps the two for make_point, which takes north first: pt("s", 5, 0) lies 5
// east and 0 north.
PointPtr pt(const char* name, double east, double north) { return make_point(name, north, east, 0); }
}  // namespace

TEST(ConvexHull, Cases) {
    struct Case {
        const char* what;
        std::vector<PointPtr> points;
        std::vector<std::string> hull;
    };
    // The expected lists fix the order too. Collinear input comes back sorted by position, so
    // norths 5, 1, 9, 7 give a, b, d, c. Points sharing a position count once: a and b at (0, 0)
    // with c leave two positions, hence an empty hull.
    const std::vector<Case> cases{
        {"square with centre, counter-clockwise from the south-west",
         {pt("ne", 10, 10), pt("c", 5, 5), pt("sw", 0, 0), pt("nw", 0, 10), pt("se", 10, 0)},
         {"sw", "se", "ne", "nw"}},
        {"points on hull edges are kept",
         {pt("sw", 0, 0), pt("s", 5, 0), pt("se", 10, 0), pt("e", 10, 4), pt("ne", 10, 10), pt("nw", 0, 10),
          pt("w", 0, 5), pt("in", 3, 3)},
         {"sw", "s", "se", "e", "ne", "nw", "w"}},
        {"three collinear points in sorted order", {pt("c", 2, 2), pt("a", 0, 0), pt("b", 1, 1)}, {"a", "b", "c"}},
        {"collinear along north", {pt("b", 0, 5), pt("a", 0, 1), pt("c", 0, 9), pt("d", 0, 7)},
         {"a", "b", "d", "c"}},
        {"the first point at a position stands for it",
         {pt("first", 0, 0), pt("x", 4, 0), pt("second", 0, 0), pt("y", 0, 4)},
         {"first", "x", "y"}},
        {"fewer than three distinct positions", {pt("a", 0, 0), pt("b", 0, 0), pt("c", 1, 1)}, {}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(names(compute_convex_hull_points(c.points)), c.hull);
    }
}

TEST(ConvexHull, RandomPointsAllLieInside) {
    std::mt19937 rng(11);
    std::normal_distribution<double> g(0, 100);
    std::vector<PointPtr> points;
    for (int i = 0; i < 2000; ++i)
        points.push_back(make_point(QString::number(i), 6123000 + g(rng), 512000 + g(rng), 0));
    const auto hull = compute_convex_hull_points(points);
    ASSERT_GE(hull.size(), 3u);
    // The indices wrap round, so the corners at the last and first vertices are checked too. The
    // strict sign relies on the random input: the hull keeps points lying on its edges, and three
    // collinear ones would give 0.
    for (std::size_t i = 0; i < hull.size(); ++i)  // strictly convex, counter-clockwise
        EXPECT_GT(orient(*hull[i], *hull[(i + 1) % hull.size()], *hull[(i + 2) % hull.size()]), 0);
    // The hull's own vertices are among these points, so this also needs point_in_contour to count
    // the boundary as inside.
    for (const PointPtr& p : points)
        EXPECT_TRUE(point_in_contour(p->east, p->north, hull));
}

// ---- inside tests ----------------------------------------------------------------------------

namespace {
// The same rule over every edge, for comparison.
bool brute_inside(const std::vector<PlanPosition>& ring, double e, double n, double radius) {
    bool inside = false;
    for (std::size_t k = 0; k < ring.size(); ++k) {
        const PlanPosition& a = ring[k];
        const PlanPosition& b = ring[(k + 1) % ring.size()];
        // An edge counts when exactly one end lies above n. A vertex at height n is therefore not
        // counted twice by a line passing through it, and a level edge is skipped, which keeps the
        // division below away from zero.
        if ((a.north > n) != (b.north > n)) {
            const double x = a.east + (n - a.north) * (b.east - a.east) / (b.north - a.north);
            if (e < x)
                inside = !inside;
        }
        const double de = b.east - a.east, dn = b.north - a.north, len2 = de * de + dn * dn;
        // Clamping gives the nearest place on the edge itself, not on its extension. An edge of
        // zero length uses t = 0, its start point.
        const double t = len2 > 0 ? std::clamp(((e - a.east) * de + (n - a.north) * dn) / len2, 0.0, 1.0) : 0.0;
        const double pe = a.east + t * de - e, pn = a.north + t * dn - n;
        // A hit within the radius decides at once, whatever the crossings so far. With radius 0
        // this step is off and edge points are left to the crossing rule.
        if (radius > 0 && pe * pe + pn * pn <= radius * radius)
            return true;
    }
    return inside;
}
}  // namespace

TEST(RingInsideTest, AgreesWithTheEdgeByEdgeRuleOnStarRings) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 1);
    for (int shape = 0; shape < 12; ++shape) {
        SCOPED_TRACE(shape);
        // Vertex counts run from 5 to 412 in steps of 37.
        const int n = 5 + shape * 37;
        std::vector<PlanPosition> ring;
        for (int k = 0; k < n; ++k) {  // a star-shaped, strongly concave ring at survey coordinates
            // The angle grows steadily while the radius stays between 50 and 90, so the ring is
            // jagged but does not cross itself.
            const double angle = 2 * M_PI * k / n;
            const double r = 50 + 40 * u(rng);
            ring.push_back({512000 + r * std::cos(angle), 6123000 + r * std::sin(angle)});
        }
        for (double radius : {0.0, 1e-07, 0.5}) {
            const RingInsideTest test(ring, radius);
            for (int q = 0; q < 3000; ++q) {
                // Queries cover a square reaching 100 from the centre, past the ring's largest
                // radius of 90, so both answers occur.
                const double e = 512000 - 100 + 200 * u(rng), no = 6123000 - 100 + 200 * u(rng);
                ASSERT_EQ(test.contains(PlanPosition{e, no}), brute_inside(ring, e, no, radius)) << e << " " << no;
            }
            // Ring vertices and edge midpoints count as inside once there is a radius.
            if (radius > 0)
                for (int k = 0; k < n; ++k) {
                    const PlanPosition& a = ring[k];
                    const PlanPosition& b = ring[(k + 1) % n];
                    EXPECT_TRUE(test.contains(a));
                    // A computed midpoint may be rounded off the edge. Near 6123000 doubles are
                    // about 1e-09 apart, well under the smaller radius of 1e-07.
                    EXPECT_TRUE(test.contains(PlanPosition{(a.east + b.east) / 2, (a.north + b.north) / 2}));
                }
        }
    }
}

TEST(RingInsideTest, ToleranceRadiusOfTheBuild) {
    const std::vector<PointPtr> square{pt("a", 0, 0), pt("b", 10, 0), pt("c", 10, 10), pt("d", 0, 10)};
    struct Case {
        double e, n;
        bool contour, polygon;
    };
    // The contour test accepts 5e-08 beyond an edge and refuses 2e-07. The polygon test has no
    // such margin: east 0 is inside and east 10 outside, as the crossing rule e < x gives.
    const std::vector<Case> cases{
        {5, 5, true, true},          {10, 5, true, false},       {10 + 5e-08, 5, true, false},
        {10 + 2e-07, 5, false, false}, {-5e-08, -5e-08, true, false}, {0, 5, true, true},
        {20, 20, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.e << "," << c.n);
        EXPECT_EQ(point_in_contour(c.e, c.n, square), c.contour);
        // The argument order differs here: point_in_polygon takes north first, point_in_contour
        // east first.
        EXPECT_EQ(point_in_polygon(c.n, c.e, square), c.polygon);
    }
    // The winding of the ring does not matter.
    const std::vector<PointPtr> clockwise(square.rbegin(), square.rend());
    EXPECT_TRUE(point_in_contour(10 + 5e-08, 5, clockwise));
    EXPECT_FALSE(point_in_contour(5, 5, {square[0], square[1]}));
}

// A ring whose extent overflows holds nothing: no strip index of infinite height and no
// NaN turned into a strip number.
TEST(RingInsideTest, ExtentThatIsNotFiniteContainsNothing) {
    // Each coordinate is finite, but the extent from -1e308 to 1e308 is 2e308, above the largest
    // double of about 1.8e308.
    const double big = 1e308;
    const std::vector<std::vector<PlanPosition>> rings = {
        {{0, big}, {0, -big}, {5, 0}},
        {{big, 0}, {-big, 0}, {0, 5}},
        {{0, 0}, {std::nan(""), 1}, {1, 1}},
    };
    for (const auto& ring : rings)
        for (double radius : {0.0, 1e-07}) {
            const RingInsideTest test(ring, radius);
            EXPECT_FALSE(test.usable());
            // Some of these positions are ring vertices, such as (0, big) in the first ring. They
            // must be refused even with a radius.
            for (const PlanPosition& at : {PlanPosition{1, 0}, PlanPosition{0, 0}, PlanPosition{0, big}})
                EXPECT_FALSE(test.contains(at));
        }
    // Huge but finite: still answers.
    const RingInsideTest huge({{0, 1e307}, {0, -1e307}, {1e307, 0}}, 1e-07);
    // The extent is 2e307, still finite. The west edge runs along east 0, so one unit to either
    // side decides the answer.
    EXPECT_TRUE(huge.contains(PlanPosition{1, 0}));
    EXPECT_FALSE(huge.contains(PlanPosition{-1, 0}));
}

TEST(SegmentIntersection, Table) {
    struct Case {
        const char* what;
        PlanPosition a, b, c, d;
        bool hit;
    };
    // Shared ends and overlaps count as hits. In the last case the second segment crosses the line
    // of the first at east 12, past its end at 10.
    const std::vector<Case> cases{
        {"proper crossing", {0, 0}, {10, 10}, {0, 10}, {10, 0}, true},
        {"apart", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false},
        {"touching at an end", {0, 0}, {10, 0}, {10, 0}, {10, 10}, true},
        {"end on the other segment", {0, 0}, {10, 0}, {5, 0}, {5, 5}, true},
        {"collinear, overlapping", {0, 0}, {10, 0}, {5, 0}, {15, 0}, true},
        {"collinear, apart", {0, 0}, {10, 0}, {11, 0}, {15, 0}, false},
        {"parallel", {0, 0}, {10, 0}, {0, 1}, {10, 1}, false},
        {"would meet beyond an end", {0, 0}, {10, 0}, {12, -1}, {12, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tin_segments_intersect(c.a, c.b, c.c, c.d), c.hit);
        // Swapping the segments must not change the answer.
        EXPECT_EQ(tin_segments_intersect(c.c, c.d, c.a, c.b), c.hit);
    }
}
