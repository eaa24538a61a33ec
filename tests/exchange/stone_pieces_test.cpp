#include "exchange/stone_pieces.h"

#include "exchange/clipper_clip.h"
#include "exchange/geos_clip.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Ring = std::vector<PlanPosition>;
using Pieces = std::vector<std::vector<QPointF>>;

double area(const std::vector<QPointF>& v) {
    double a = 0.0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const QPointF& p = v[i];
        const QPointF& q = v[(i + 1) % v.size()];
        a += p.x() * q.y() - q.x() * p.y();
    }
    return std::fabs(a) / 2.0;
}

double total_area(const Pieces& pieces) {
    double a = 0.0;
    for (const auto& p : pieces)
        a += area(p);
    return a;
}

// The area of a triangle within an axis-parallel box, by clipping against its four sides
// (written here independently of the exporter's clipping).
double area_in_box(const PatternTriangle& t, double x0, double y0, double x1, double y1) {
    std::vector<QPointF> poly;
    for (const PlanPosition& p : t)
        poly.emplace_back(p.east, p.north);
    auto clip = [&](auto inside, auto cross) {
        std::vector<QPointF> out;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const QPointF a = poly[i], b = poly[(i + 1) % poly.size()];
            if (inside(a))
                out.push_back(a);
            if (inside(a) != inside(b))
                out.push_back(cross(a, b));
        }
        poly = out;
    };
    auto at_x = [](double x) {
        return [x](QPointF a, QPointF b) { return QPointF(x, a.y() + (b.y() - a.y()) * (x - a.x()) / (b.x() - a.x())); };
    };
    auto at_y = [](double y) {
        return [y](QPointF a, QPointF b) { return QPointF(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()), y); };
    };
    clip([&](QPointF p) { return p.x() >= x0; }, at_x(x0));
    clip([&](QPointF p) { return p.x() <= x1; }, at_x(x1));
    clip([&](QPointF p) { return p.y() >= y0; }, at_y(y0));
    clip([&](QPointF p) { return p.y() <= y1; }, at_y(y1));
    return poly.size() < 3 ? 0.0 : area(poly);
}

const Ring kSquare = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};

}  // namespace

TEST(StonePieces, TrianglesWhollyInsideOrOutsideNeedNoIntersection) {
    StonePieceCutter cutter(kSquare);
    Pieces pieces;
    const PatternTriangle inside = {{{5.1234567, 5}, {6, 7}, {4, 6}}};
    cutter.cut(inside, pieces);
    ASSERT_EQ(pieces.size(), 1u);
    // Its own vertices in tile order, rounded to 6 decimals.
    EXPECT_EQ(pieces[0], (std::vector<QPointF>{{5.123457, 5}, {6, 7}, {4, 6}}));
    cutter.cut({{{25, 5}, {26, 7}, {24, 6}}}, pieces);       // beside the square
    cutter.cut({{{-9, -9}, {-8, -9}, {-8.5, -8}}}, pieces);  // beyond its box
    EXPECT_EQ(pieces.size(), 1u);
    EXPECT_EQ(cutter.counts().inside, 1);
    EXPECT_EQ(cutter.counts().outside, 2);
    EXPECT_EQ(cutter.counts().geos, 0);

    // Inside a concave outline's notch is outside, though within its box.
    const Ring u = {{0, 0}, {20, 0}, {20, 20}, {15, 20}, {15, 5}, {5, 5}, {5, 20}, {0, 20}};
    StonePieceCutter notch(u);
    notch.cut({{{8, 10}, {12, 10}, {10, 14}}}, pieces);
    EXPECT_EQ(pieces.size(), 1u);
    EXPECT_EQ(notch.counts().outside, 1);
}

TEST(StonePieces, CrossedTrianglesKeepExactlyTheirInsidePart) {
    StonePieceCutter cutter(kSquare);
    const std::vector<PatternTriangle> crossing = {
        {{{18, 5}, {23, 6}, {19, 9}}},   // over the right side
        {{{-2, -2}, {3, -1}, {1, 4}}},   // over the corner
        {{{5, 19}, {8, 22}, {3, 21}}},   // over the top
        {{{-5, 10}, {25, 10}, {10, 12}}} // right across
    };
    for (const PatternTriangle& t : crossing) {
        Pieces pieces;
        cutter.cut(t, pieces);
        ASSERT_EQ(pieces.size(), 1u);
        EXPECT_NEAR(total_area(pieces), area_in_box(t, 0, 0, 20, 20), 1e-5);
        for (const QPointF& q : pieces[0]) {
            EXPECT_GE(q.x(), -1e-9);
            EXPECT_LE(q.x(), 20 + 1e-9);
            EXPECT_GE(q.y(), -1e-9);
            EXPECT_LE(q.y(), 20 + 1e-9);
        }
    }
    EXPECT_EQ(cutter.counts().geos, 4);

    // A concave outline (an L): the inside part is what lies in its two boxes.
    const Ring ell = {{0, 0}, {20, 0}, {20, 8}, {8, 8}, {8, 20}, {0, 20}};
    StonePieceCutter l_cutter(ell);
    const PatternTriangle over_corner = {{{6, 6}, {14, 6}, {10, 14}}};
    Pieces pieces;
    l_cutter.cut(over_corner, pieces);
    ASSERT_FALSE(pieces.empty());
    EXPECT_NEAR(total_area(pieces),
                area_in_box(over_corner, 0, 0, 20, 8) + area_in_box(over_corner, 0, 8, 8, 20), 1e-5);
}

TEST(StonePieces, TouchingAlongASegmentKeepsThePolygonalPart) {
    // The triangle overlaps the left arm of a U and lies along the right arm's top edge:
    // the intersection is a polygon and a line.
    const Ring u = {{-5, -10}, {20, -10}, {20, 0}, {6, 0}, {6, -5}, {2, -5}, {2, 20}, {-5, 20}};
    StonePieceCutter cutter(u);
    Pieces pieces;
    const PatternTriangle t = {{{0, 0}, {10, 0}, {0, 10}}};
    cutter.cut(t, pieces);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_NEAR(area(pieces[0]), 18.0, 1e-9);  // x from 0 to 2 under the hypotenuse
}

TEST(StonePieces, BowTieOutlineKeepsBothLobes) {
    // Edges (0,0)-(10,10) and (10,0)-(0,10) cross at (5,5): a left and a right lobe.
    const Ring bow = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    GeosOutlineClip geos(bow);
    ASSERT_TRUE(geos.usable());
    StonePieceCutter cutter(bow);
    Pieces left, right;
    const PatternTriangle in_left = {{{0.5, 4}, {3, 5}, {0.5, 6}}};
    const PatternTriangle in_right = {{{9.5, 4}, {9.5, 6}, {7, 5}}};
    const PatternTriangle across = {{{-1, 4.5}, {11, 4.5}, {5, 5.6}}};
    cutter.cut(in_left, left);
    cutter.cut(in_right, right);
    EXPECT_EQ(left.size(), 1u);
    EXPECT_EQ(right.size(), 1u);
    Pieces both;
    cutter.cut(across, both);
    ASSERT_EQ(both.size(), 2u);
    auto mean_x = [](const std::vector<QPointF>& v) {
        double x = 0.0;
        for (const QPointF& q : v)
            x += q.x();
        return x / double(v.size());
    };
    EXPECT_TRUE((mean_x(both[0]) < 5) != (mean_x(both[1]) < 5));
    // Each lobe keeps what lies in it: the strip from y 4.5 up to the sloped side.
    EXPECT_NEAR(total_area(both), total_area(Pieces{both[0]}) * 2, 1e-9);
}

TEST(StonePieces, SubstitutesAgreeWhereTheyAreExact) {
    const PatternTriangle t = {{{18, 5}, {23, 6}, {19, 9}}};
    const double exact = area_in_box(t, 0, 0, 20, 20);
    Ring clockwise(kSquare.rbegin(), kSquare.rend());
    for (const Ring* ring : std::vector<const Ring*>{&kSquare, &clockwise}) {
        Pieces by_clipper, by_rule;
        EXPECT_TRUE(substitute_stone_pieces(t, *ring, true, by_clipper));
        EXPECT_FALSE(substitute_stone_pieces(t, *ring, false, by_rule));
        ASSERT_EQ(by_clipper.size(), 1u);
        ASSERT_EQ(by_rule.size(), 1u);
        EXPECT_NEAR(total_area(by_clipper), exact, 1e-5);
        EXPECT_NEAR(total_area(by_rule), exact, 1e-9);
    }
    // An empty Clipper answer is the answer.
    Pieces none;
    EXPECT_TRUE(substitute_stone_pieces({{{30, 30}, {31, 30}, {30, 31}}}, kSquare, true, none));
    EXPECT_TRUE(none.empty());
    // Parallel clip lines give the edge's end vertex; a triangle on a side is kept flat out.
    EXPECT_TRUE(clip_triangle_by_ring({{{30, 30}, {31, 30}, {30, 31}}}, kSquare).empty());
}

TEST(StonePieces, ClipperWorksAtSurveyCoordinates) {
    const double e0 = 512000.0, n0 = 6123000.0;
    const Ring ring = {{e0, n0}, {e0 + 20, n0}, {e0 + 20, n0 + 20}, {e0, n0 + 20}};
    const PatternTriangle t = {{{e0 + 18, n0 + 5}, {e0 + 23, n0 + 6}, {e0 + 19, n0 + 9}}};
    const auto pieces = clipper_intersect(t, ring);
    ASSERT_TRUE(pieces.has_value());
    ASSERT_EQ(pieces->size(), 1u);
    std::vector<QPointF> v;
    for (const PlanPosition& p : pieces->front())
        v.emplace_back(p.east - e0, p.north - n0);
    EXPECT_NEAR(area(v), area_in_box({{{18, 5}, {23, 6}, {19, 9}}}, 0, 0, 20, 20), 1e-5);
}
