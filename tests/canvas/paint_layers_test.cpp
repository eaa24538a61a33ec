// The widget-free builders and rules behind the data layers.
#include "canvas/layer_caches.h"
#include "canvas/painters.h"

#include <gtest/gtest.h>

namespace {

// Takes east before north, as x and y are read, while make_point takes north first, so the two are
// swapped here: pt("b", 10, 0) lies 10 m east and is expected as QPointF(10, 0).
PointPtr pt(const char* name, double east, double north, double height = 0.0) {
    return make_point(QString::fromLatin1(name), north, east, height);
}

}  // namespace

TEST(TinEdges, SharedEdgeOnceInItsFirstOrientation) {
    const PointPtr a = pt("a", 0, 0), b = pt("b", 10, 0), c = pt("c", 10, 10), d = pt("d", 0, 10);
    // The shared edge a-c appears as (c, a) in the first triangle and (a, c) in the second.
    const std::vector<TinTriangle> tris = {{b, c, a}, {a, c, d}};
    // Sides come out triangle by triangle, corner 0 to 1, 1 to 2, then 2 to 0. The first triangle
    // gives b-c, c-a and a-b; the second drops a-c as already seen and adds c-d and d-a, so six
    // sides become five edges.
    const auto edges = build_tin_edges(tris);
    ASSERT_EQ(edges.size(), 5u);
    EXPECT_EQ(edges[0].a, QPointF(10, 0));
    EXPECT_EQ(edges[0].b, QPointF(10, 10));
    EXPECT_EQ(edges[1].a, QPointF(10, 10));  // c -> a, as the first triangle lists it
    EXPECT_EQ(edges[1].b, QPointF(0, 0));
    EXPECT_EQ(edges[2].a, QPointF(0, 0));
    EXPECT_EQ(edges[2].b, QPointF(10, 0));
    EXPECT_EQ(edges[3].a, QPointF(10, 10));  // c -> d
    EXPECT_EQ(edges[4].a, QPointF(0, 10));   // d -> a
}

TEST(TinEdges, EndsKeyedAtSixDecimalsAndFullPrecisionKept) {
    // These eastings differ by 0.3 micrometres and both read 10.000000 at six decimals, so they
    // count as one end.
    const PointPtr a1 = pt("a", 10.0000001, 5), a2 = pt("a'", 10.0000004, 5);
    const PointPtr b = pt("b", 20, 5), c = pt("c", 15, 9), e = pt("e", 15, 1);
    const PointPtr far = pt("f", 10.000001, 5);  // a different micrometre
    const std::vector<TinTriangle> tris = {{a1, b, c}, {b, a2, e}, {far, b, e}};
    const auto edges = build_tin_edges(tris);
    // a1-b, b-c, c-a1; b-a2 is a1-b again; a2-e, e-b; far-b, (b-e seen), e-far.
    ASSERT_EQ(edges.size(), 7u);
    // Compared exactly, because the rounding may serve the key only: a kept edge carries the
    // unrounded coordinates of its own corner.
    EXPECT_EQ(edges[0].a.x(), 10.0000001);
    EXPECT_EQ(edges[3].a.x(), 10.0000004);  // a2 -> e keeps a2's own coordinates
    EXPECT_EQ(edges[5].a.x(), 10.000001);
}

TEST(TinEdges, IncompleteTrianglesAreSkipped) {
    const PointPtr a = pt("a", 0, 0), b = pt("b", 1, 0), c = pt("c", 0, 1);
    // The incomplete triangle comes first, so a null corner must skip that triangle without ending
    // the walk.
    const std::vector<TinTriangle> tris = {{a, nullptr, c}, {a, b, c}};
    EXPECT_EQ(build_tin_edges(tris).size(), 3u);
    EXPECT_TRUE(build_tin_edges({}).empty());
}

TEST(StructuralPayloadBuilder, BasesNeedTwoPointsAndCliffRecordsGiveNothing) {
    StructuralLine line;
    line.base = {pt("a", 0, 0, 1), pt("b", 10, 0, 2)};
    line.generated = {pt("SL_1_0_1", 5, 0, 1.5)};
    StructuralLine cliff;
    cliff.type = QStringLiteral("cliff");
    cliff.upper = {pt("u", 0, 0)};
    StructuralLine single;
    // One base point makes no line, but the record's generated points do not depend on that and
    // must still arrive, after those of the first record.
    single.base = {pt("s", 3, 3)};
    single.generated = {pt("SL_3_0_1", 4, 4, 7)};
    const auto payload = build_structural_payload({line, cliff, single});
    ASSERT_EQ(payload.bases.size(), 1u);
    EXPECT_EQ(payload.bases[0].index, 0);
    EXPECT_EQ(payload.bases[0].polyline, QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(10, 0)}));
    ASSERT_EQ(payload.generated.size(), 2u);
    EXPECT_EQ(payload.generated[0].name, QStringLiteral("SL_1_0_1"));
    EXPECT_EQ(payload.generated[1].height, 7.0);
    EXPECT_EQ(payload.generated[1].world, QPointF(4, 4));
}

TEST(GridCrosses, HalfArmFollowsTheScaleText) {
    const std::vector<GridNode> nodes = {{100, 200}};
    struct Case { const char* scale; double half; };
    // The half arm in metres is 0.003 times the scale number: 500 x 0.003 = 1.5. Text that is no
    // number, such as abc, falls back to the 3.0 of scale 1000.
    const Case cases[] = {{"1000", 3.0}, {"500", 1.5}, {"0.5", 0.0015}, {"abc", 3.0}, {"", 3.0}};
    for (const Case& c : cases) {
        const auto crosses = build_grid_crosses(nodes, QString::fromLatin1(c.scale));
        ASSERT_EQ(crosses.size(), 1u);
        EXPECT_DOUBLE_EQ(crosses[0].half, c.half) << c.scale;
        EXPECT_EQ(crosses[0].center, QPointF(100, 200));
    }
}

TEST(LayerCacheTest, RebuildsOnlyOnANewKey) {
    LayerCache<int> cache;
    int builds = 0;
    // The value tells which build made it: 10 from the first, 20 from the second, so a stale
    // payload shows as a wrong number.
    auto build = [&] { return ++builds * 10; };
    const LayerKey k1{1, 3, {}};
    EXPECT_EQ(cache.update(k1, build), 10);
    EXPECT_EQ(cache.update(k1, build), 10);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(cache.update(LayerKey{1, 4, {}}, build), 20);           // length changed
    EXPECT_EQ(cache.update(LayerKey{2, 4, {}}, build), 30);           // new collection
    EXPECT_EQ(cache.update(LayerKey{2, 4, QStringLiteral("500")}, build), 40);  // scale text
    EXPECT_EQ(builds, 4);
    // Forgets the key as well as the payload, so the key used just before builds a fifth time.
    cache.invalidate();
    EXPECT_FALSE(cache.handle());
    EXPECT_EQ(cache.payload(), 0);
    EXPECT_EQ(cache.update(LayerKey{2, 4, QStringLiteral("500")}, build), 50);
}

TEST(LayerKeyTest, FollowsReplaceButNotInPlaceEdits) {
    Collection<int> c{1, 2, 3};
    const LayerKey before = layer_key(c);
    // The key does not look at the elements, so a layer cached under it goes on showing the old
    // value until its cache is invalidated.
    c[0] = 7;
    EXPECT_EQ(layer_key(c), before);
    // Same length and same values as at the start, so only the identity part of the key can tell
    // the two apart.
    c.replace({1, 2, 3});
    EXPECT_NE(layer_key(c), before);
}

TEST(LabelRules, MetricsByScaleAndZoom) {
    struct Case { double d, ppm; int font; double dx, dy; };
    // The raw text size in pixels is 0.0016 x d x ppm. The font is that size rounded and held
    // within 4 to 64; dx and dy are 0.6 and 0.3 of the unrounded size, but at least 4 and 2. For d
    // = 1000 and ppm = 4.6875 the raw size is 7.5, giving font 8, dx 4.5 and dy 2.25.
    const Case cases[] = {
        {500, 10, 8, 4.8, 2.4},     // h = 0.8 m
        {100, 10, 4, 4.0, 2.0},     // 1.6 px: lower clamp and minimum offsets
        {1000, 100, 64, 96.0, 48.0},  // 160 px clamped to 64, offsets unclamped
        {1000, 1.5625, 4, 4.0, 2.0},   // 2.5 px -> clamp 4
        {1000, 4.0625, 6, 4.0, 2.0},  // 6.5 px -> 6 (half to even)
        {1000, 4.6875, 8, 4.5, 2.25}, // 7.5 px -> 8 (half to even)
        {1000, 0.0, 4, 4.0, 2.0},     // scale floored at 1e-06
    };
    for (const Case& c : cases) {
        const LabelMetrics m = label_metrics(c.d, c.ppm);
        EXPECT_EQ(m.font_px, c.font) << c.d << " " << c.ppm;
        EXPECT_DOUBLE_EQ(m.dx, c.dx) << c.d << " " << c.ppm;
        EXPECT_DOUBLE_EQ(m.dy, c.dy) << c.d << " " << c.ppm;
    }
}

TEST(LabelRules, TextFromTheThreeToggles) {
    Point p(QStringLiteral("17"), 0, 0, 5.126, QString());
    Point q(QStringLiteral("18"), 0, 0, -0.5, QStringLiteral("well"));
    ViewToggles t;
    t.show_point_names = true;
    t.show_point_heights = true;
    t.show_point_descriptions = false;
    EXPECT_EQ(point_label_text(p, t), QStringLiteral("17 | 5.13"));
    t.show_point_descriptions = true;
    EXPECT_EQ(point_label_text(q, t), QStringLiteral("18 | -0.50 | well"));
    // An exact tie rounds to even, as the C printer does.
    Point tie(QStringLiteral("19"), 0, 0, 12.125, QString());
    // 12.125 is exact in binary, so this is a true tie. Descriptions are still switched on here,
    // yet a point without one gets no trailing separator.
    EXPECT_EQ(point_label_text(tie, t), QStringLiteral("19 | 12.12"));
    t.show_point_names = t.show_point_heights = false;
    EXPECT_EQ(point_label_text(p, t), QString());
    EXPECT_EQ(point_label_text(q, t), QStringLiteral("well"));
}

TEST(PointThinning, EverySecondFromThreeThousandWhileInteracting) {
    EXPECT_EQ(point_thinning_step(1500, true), 1);
    EXPECT_EQ(point_thinning_step(2999, true), 1);
    EXPECT_EQ(point_thinning_step(3000, true), 2);
    // The step is the count divided by 1500, rounded down and at least 1: 100000 / 1500 = 66.7
    // gives 66. At rest the step stays 1 whatever the count.
    EXPECT_EQ(point_thinning_step(100000, true), 66);
    EXPECT_EQ(point_thinning_step(100000, false), 1);
}

TEST(CursorOnlyRepaint, OnlySmallRequestsThatCameFromTheCursorAlone) {
    const QRegion cursor(QRect(100, 100, 140, 140));
    struct Case { const char* what; QRegion region; QRegion pending; bool other, interacting, dragging, expected; };
    // In the two size rows the pending region equals the requested one, so size alone must refuse
    // them. The flag rows keep the accepted geometry and flip a single flag. The 160 wide region
    // reaches 20 px past the pending square.
    const Case cases[] = {
        {"cursor square", QRegion(QRect(100, 100, 140, 140)), cursor, false, false, false, true},
        {"300 wide is not small", QRegion(QRect(0, 0, 300, 100)), QRegion(QRect(0, 0, 300, 100)), false, false, false, false},
        {"250 x 250 is too large", QRegion(QRect(0, 0, 250, 250)), QRegion(QRect(0, 0, 250, 250)), false, false, false, false},
        {"another request pending", QRegion(QRect(100, 100, 140, 140)), cursor, true, false, false, false},
        {"region beyond the cursor squares", QRegion(QRect(100, 100, 160, 140)), cursor, false, false, false, false},
        {"no cursor request", QRegion(QRect(100, 100, 20, 20)), QRegion(), false, false, false, false},
        {"while interacting", QRegion(QRect(100, 100, 140, 140)), cursor, false, true, false, false},
        {"while panning", QRegion(QRect(100, 100, 140, 140)), cursor, false, false, true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(takes_cursor_only_repaint(c.region, c.pending, c.other, c.interacting, c.dragging),
                  c.expected)
            << c.what;
}
