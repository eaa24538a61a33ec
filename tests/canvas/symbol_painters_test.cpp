// Terrain symbols on the canvas: area patterns and hachure symbols in rendered frames.
#include "canvas/plan_frame.h"
#include "canvas/symbol_painters.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QColor kWhite(255, 255, 255), kBlack(0, 0, 0), kBrown(139, 69, 19), kMask(254, 254, 254);
const QColor kDarkBackground(30, 30, 30), kDarkArea(200, 200, 200);

// The plan 0..70 m east and 0..50 m north at 10 px per metre: pixel column
// 50 + 10 east, pixel row 549 - 10 north.
struct SymbolPaint : ::testing::Test, PlanFrame {
    SymbolPaint() : PlanFrame(70, 50) {}

    static QPoint pixel(double east, double north) {
        return QPoint(int(std::lround(50 + 10 * east)), int(std::lround(549 - 10 * north)));
    }
    static QColor at(const QImage& image, double east, double north) {
        return image.pixelColor(pixel(east, north));
    }
    static std::vector<PointPtr> ring(std::initializer_list<std::pair<double, double>> en) {
        std::vector<PointPtr> out;
        for (const auto& p : en)
            out.push_back(make_point("", p.second, p.first, 0));
        return out;
    }
    static AreaSymbol area(std::initializer_list<std::pair<double, double>> en) {
        return AreaSymbol{ring(en)};
    }
    // A band from (e0, n) east to (e1, n) above a lower edge 4 m further south, with a
    // stroke down its middle.
    static LineSymbol band(double e0, double e1, double n) {
        LineSymbol s;
        s.upper = ring({{e0, n}, {e1, n}});
        s.lower = ring({{e0, n - 4}, {(e0 + e1) / 2, n - 4}, {e1, n - 4}});
        s.strokes.push_back({(e0 + e1) / 2, n, (e0 + e1) / 2, n - 2});
        return s;
    }
};

bool inked(const QColor& c, const QColor& background) { return !colour_near(c, background, 40); }

// How two frames of the same size differ: the largest difference of a channel, the mean
// difference of the grey levels, and the pixels that are dark in the first.
struct FrameDifference {
    int worst = 0;
    double mean = 0.0;
    int dark = 0;
};
FrameDifference difference(const QImage& a, const QImage& b) {
    FrameDifference d;
    long total = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            d.worst = std::max({d.worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
            total += std::abs(qGray(p) - qGray(q));
            d.dark += qGray(p) < 128;
        }
    d.mean = double(total) / (double(a.width()) * a.height());
    return d;
}

ElevationContour contour_at_north(double north) {
    ElevationContour c;
    c.elevation = 1.0;
    c.polylines = {{{1, north}, {69, north}}};
    return c;
}

}  // namespace

TEST(SymbolRadiusFloor, OnePixelInMetres) {
    SceneState st;
    st.valid = true;
    st.scale = 4.0;  // px per metre
    struct Case { double radius, want; };
    const Case cases[] = {{0.5, 0.5}, {0.25, 0.25}, {0.1, 0.25}, {0.0, 0.0}, {-1.0, 0.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ensure_min_radius(c.radius, st), c.want) << c.radius;
    st.scale = 0.0;  // floored at 1e-9 px per metre
    EXPECT_DOUBLE_EQ(ensure_min_radius(0.5, st), 1e9);
    st.valid = false;
    EXPECT_EQ(ensure_min_radius(0.5, st), 0.0);
}

TEST_F(SymbolPaint, DashedOutlineAndFilledStonesInBothThemes) {
    // A grass square whose bottom side between its tufts shows only the dashed outline.
    doc.grass_areas.push_back(area({{5, 5}, {25, 5}, {25, 25}, {5, 25}}));
    // A stone area at scale 2000, so that a tile triangle spans some 20 px.
    doc.stone_areas.push_back(area({{35, 5}, {65, 5}, {65, 45}, {35, 45}}));
    doc.properties.survey_scale = QStringLiteral("2000");
    const AreaPattern stones = build_area_pattern(
        AreaSymbolKind::Stone, PatternSink::Canvas, area_outline(doc.stone_areas[0]), 2.0);
    ASSERT_FALSE(stones.triangles.empty());
    const PatternTriangle& t = stones.triangles[stones.triangles.size() / 2];
    const double ce = (t[0].east + t[1].east + t[2].east) / 3, cn = (t[0].north + t[1].north + t[2].north) / 3;

    struct Case { bool dark; QColor background, ink; };
    for (const Case& k : {Case{false, kWhite, kBlack}, Case{true, kDarkBackground, kDarkArea}}) {
        SCOPED_TRACE(k.dark ? "dark" : "light");
        shell.global_settings.is_dark_theme = k.dark;
        const QImage img = render();
        int on = 0, off = 0;
        for (int x = pixel(8, 5).x(); x <= pixel(15, 5).x(); ++x) {
            const QColor c = img.pixelColor(x, pixel(8, 5).y());
            if (colour_near(c, k.ink, 30))
                ++on;
            else if (colour_near(c, k.background, 30))
                ++off;
        }
        EXPECT_GT(on, 20);  // dashes
        EXPECT_GT(off, 6);  // and gaps
        EXPECT_TRUE(colour_near(at(img, 6.6, 5.6), k.ink, 30));  // a tuft at the corner node
        EXPECT_TRUE(colour_near(at(img, ce, cn), k.ink, 30));    // a stone, filled
        EXPECT_TRUE(colour_near(at(img, 50, 49), k.background, 0));
    }
}

TEST_F(SymbolPaint, CachedPerKindUntilTheKeyChanges) {
    doc.forest_areas.push_back(area({{5, 5}, {25, 5}, {25, 25}, {5, 25}}));
    render();
    const auto& cache = canvas->_layer_caches.areas[std::size_t(AreaSymbolKind::Forest)];
    ASSERT_TRUE(cache.handle());
    ASSERT_EQ(cache.payload().size(), 1u);
    EXPECT_EQ(cache.payload()[0].circles.size(), 6u);
    // An edit in place is seen only after refresh_view.
    doc.forest_areas[0].contour[1]->east = 45;
    render();
    EXPECT_EQ(cache.payload()[0].circles.size(), 6u);
    canvas->refresh_view();
    render();
    EXPECT_GT(cache.payload()[0].circles.size(), 6u);
    const std::size_t at1000 = cache.payload()[0].circles.size();
    // A new scale text rebuilds at once; "1000.0" gives a new key with the same pattern.
    doc.properties.survey_scale = QStringLiteral("2000");
    render();
    EXPECT_LT(cache.payload()[0].circles.size(), at1000);
    doc.properties.survey_scale = QStringLiteral("1000.0");
    render();
    EXPECT_EQ(cache.payload()[0].circles.size(), at1000);
    EXPECT_EQ(cache.handle()->scale_text, QStringLiteral("1000.0"));
    // An emptied list drops its entry.
    doc.forest_areas.clear_in_place();
    EXPECT_TRUE(canvas->_get_symbol_cache(AreaSymbolKind::Forest).empty());
    EXPECT_FALSE(cache.handle());
}

TEST_F(SymbolPaint, AnAreaOverTheBudgetShowsItsOutlineOnly) {
    // 300 m of stones at 1:1 would be some 2e10 triangles.
    doc.points.push_back(make_point("far", 300, 300, 0));
    doc.stone_areas.push_back(area({{0, 0}, {300, 0}, {300, 300}, {0, 300}}));
    doc.forest_areas.push_back(area({{0, 0}, {3, 0}, {3, 3}}));
    doc.properties.survey_scale = QStringLiteral("1");
    testing::internal::CaptureStdout();
    const QImage img = render();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("1 stone area(s) drawn without their pattern at scale 1"), std::string::npos) << out;
    EXPECT_EQ(out.find("forest"), std::string::npos) << out;
    const auto& stones = canvas->_layer_caches.areas[std::size_t(AreaSymbolKind::Stone)].payload();
    ASSERT_EQ(stones.size(), 1u);
    EXPECT_EQ(stones[0].refusal, PatternRefusal::OverBudget);
    EXPECT_TRUE(stones[0].stones.isEmpty());
    // The outline is there (along the bottom side), the inside stays empty.
    int outline = 0;
    for (int x = 60; x < 200; ++x)
        outline += inked(img.pixelColor(x, 549), kWhite);
    EXPECT_GT(outline, 50);
    EXPECT_TRUE(colour_near(img.pixelColor(400, 300), kWhite, 0));
    // Reported once per rebuild, not at every frame.
    testing::internal::CaptureStdout();
    render();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(SymbolPaint, MaskHidesContoursButNotGridOrPoints) {
    doc.slope_symbols.push_back(band(10, 40, 30));
    doc.elevation_contours.push_back(contour_at_north(28));  // through the band
    doc.elevation_contours.push_back(contour_at_north(10));  // away from it
    doc.grid_nodes.push_back({20, 28});
    doc.points.push_back(make_point("p", 28, 34, 0));
    shell.toggles.show_grid = true;
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        shell.global_settings.is_dark_theme = dark;
        const ThemeColors colors = theme_colors(dark);
        const QImage img = render();
        EXPECT_TRUE(colour_near(at(img, 12, 28), kMask, 2));  // contour under the mask
        EXPECT_TRUE(colour_near(at(img, 50, 28), QColor(160, 100, 40)));  // beyond the band
        EXPECT_TRUE(colour_near(at(img, 30, 10), QColor(160, 100, 40)));
        EXPECT_TRUE(colour_near(at(img, 20.2, 28), colors.grid, 30));  // grid arm over the mask
        EXPECT_TRUE(colour_near(at(img, 34, 28), colors.point, 40));   // the point over the mask
        EXPECT_TRUE(colour_near(at(img, 15, 30), kBlack, 30));  // upper edge, black in both themes
        EXPECT_TRUE(colour_near(at(img, 25, 29), kBlack, 30));  // the stroke
        // The lower edge: dashes of 12 px and gaps of 8 px, starting afresh at each vertex
        // (a dash pattern running on would be in a gap 5 px after the middle vertex).
        EXPECT_TRUE(colour_near(at(img, 10.5, 26), kBlack, 30));
        EXPECT_FALSE(colour_near(at(img, 11.6, 26), kBlack, 60));
        EXPECT_TRUE(colour_near(at(img, 25.5, 26), kBlack, 30));
        EXPECT_FALSE(colour_near(at(img, 26.6, 26), kBlack, 60));
    }
}

TEST_F(SymbolPaint, KindsColoursAndCircles) {
    doc.cliff_symbols.push_back(band(5, 20, 45));
    doc.rock_symbols.push_back(band(25, 40, 45));
    LineSymbol fort = band(45, 65, 45);
    fort.circles = {{55, 35, 0.0}, {60, 35, 1.0}};
    fort.has_circles = true;
    doc.slope_fortified_symbols.push_back(fort);
    // A lower edge of one point: no mask and no lower edge, the rest drawn.
    LineSymbol one = band(10, 30, 20);
    one.lower.resize(1);
    doc.slope_symbols.push_back(one);
    doc.elevation_contours.push_back(contour_at_north(18));

    // r = 0 is drawn at 1 px: the pixels around the centre are inked, 4 px off not.
    QImage img = render();
    const QPoint c = pixel(55, 35);
    int ring = 0;
    for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)})
        ring += inked(img.pixelColor(c + d), kWhite);
    EXPECT_GE(ring, 3);
    EXPECT_TRUE(colour_near(img.pixelColor(c + QPoint(4, 0)), kWhite, 10));
    EXPECT_TRUE(inked(at(img, 61, 35), kWhite));  // the 1 m circle, 10 px
    EXPECT_TRUE(colour_near(at(img, 60, 35), kWhite, 10));

    // The dark theme keeps the hachure colours and the near-white masks.
    shell.global_settings.is_dark_theme = true;
    img = render();
    EXPECT_TRUE(colour_near(at(img, 10, 45), kBrown, 30));   // cliff upper
    EXPECT_TRUE(colour_near(at(img, 30, 45), kBrown, 30));   // rock upper
    EXPECT_TRUE(colour_near(at(img, 50, 45), kBlack, 30));   // fortified slope upper
    EXPECT_TRUE(colour_near(at(img, 8, 43), kMask, 2));
    EXPECT_FALSE(colour_near(at(img, 61, 35), kDarkBackground, 20));
    // The one-point lower edge: the contour shows where a mask would be, no lower edge.
    EXPECT_TRUE(colour_near(at(img, 12, 18), QColor(160, 100, 40)));
    EXPECT_TRUE(colour_near(at(img, 14, 16), kDarkBackground, 10));
    EXPECT_TRUE(colour_near(at(img, 15, 20), kBlack, 30));
    EXPECT_TRUE(colour_near(at(img, 20, 19), kBlack, 30));
}

TEST_F(SymbolPaint, SymbolsOffOrPanning) {
    doc.rock_symbols.push_back(band(10, 30, 40));
    doc.slope_symbols.push_back(band(40, 60, 40));
    doc.forest_areas.push_back(area({{5, 5}, {25, 5}, {25, 25}, {5, 25}}));
    const QImage on = render();
    ASSERT_TRUE(colour_near(at(on, 15, 40), kBrown, 30));
    ASSERT_TRUE(colour_near(at(on, 45, 40), kBlack, 30));
    ASSERT_TRUE(inked(at(on, 14, 11), kWhite));  // a tree's circle

    // While panning only the rocks stay (their early pass).
    canvas->_interacting = true;
    const QImage panning = render();
    EXPECT_TRUE(colour_near(at(panning, 15, 40), kBrown, 30));
    EXPECT_TRUE(colour_near(at(panning, 12, 37), kMask, 2));
    EXPECT_TRUE(colour_near(at(panning, 45, 40), kWhite, 0));
    EXPECT_TRUE(colour_near(at(panning, 14, 11), kWhite, 0));
    canvas->_interacting = false;

    shell.toggles.show_symbols = false;
    shell.toggles.show_points = false;
    for (bool interacting : {false, true}) {
        canvas->_interacting = interacting;
        const QImage off = render();
        for (int y = 0; y < 600; y += 3)
            for (int x = 0; x < 800; x += 3)
                ASSERT_TRUE(colour_near(off.pixelColor(x, y), kWhite, 0)) << x << "," << y;
    }
}

TEST_F(SymbolPaint, WithoutPointsNothingIsDrawn) {
    doc.rock_symbols.push_back(band(10, 30, 40));
    doc.forest_areas.push_back(area({{5, 5}, {25, 5}, {25, 25}, {5, 25}}));
    doc.points.replace({});
    const QImage img = render();
    for (int y = 0; y < 600; y += 3)
        for (int x = 0; x < 800; x += 3)
            ASSERT_TRUE(colour_near(img.pixelColor(x, y), kWhite, 0)) << x << "," << y;
}

TEST_F(SymbolPaint, WorkerPaintedSymbolsGiveTheSameFrame) {
    // Every area kind, with circles from the one-pixel floor up to several pixels (the
    // bush discs at scale 5000 are 15 px and 8 px across), and every hachure kind.
    doc.forest_areas.push_back(area({{2, 2}, {30, 3}, {28, 24}, {4, 22}}));
    doc.grass_areas.push_back(area({{35, 2}, {68, 2}, {68, 20}, {35, 20}}));
    doc.bush_areas.push_back(area({{2, 26}, {30, 26}, {30, 48}, {2, 48}}));
    doc.stone_areas.push_back(area({{35, 26}, {50, 26}, {50, 48}, {35, 48}}));
    doc.lawn_areas.push_back(area({{52, 26}, {68, 26}, {68, 48}, {52, 48}}));
    doc.cliff_symbols.push_back(band(5, 30, 15));
    doc.rock_symbols.push_back(band(10, 40, 40));
    doc.slope_symbols.push_back(band(36, 60, 12));
    LineSymbol fort = band(40, 66, 35);
    fort.circles = {{50, 33, 0.5}};
    doc.slope_fortified_symbols.push_back(fort);
    for (const char* scale : {"500", "5000"}) {
        SCOPED_TRACE(scale);
        doc.properties.survey_scale = QString::fromLatin1(scale);
        canvas->parallel_layer_min_items = std::size_t(-1);
        const QImage sequential = render();
        canvas->parallel_layer_min_items = 0;
        const FrameDifference d = difference(sequential, render());
        EXPECT_LE(d.worst, 3);
        EXPECT_GT(d.dark, 2000);
    }
}

TEST(PatternStampsTest, StampedCirclesMatchCirclesDrawnInPlace) {
    // The same pattern circles stamped and drawn in place differ by no more than the
    // stamps' quarter-pixel placement.
    SceneState st;
    st.valid = true;
    st.scale = 1.0;
    st.padding = 0.0;  // pixel (e, 200 - n)
    st.width = 200, st.height = 200;
    PaintContext ctx;
    ctx.state = st;
    AreaPatternEntry e;
    e.outline = QPolygonF({QPointF(-500, -500), QPointF(-499, -500), QPointF(-499, -499)});
    e.bounds = QRectF(0, 0, 200, 200);
    for (int i = 0; i < 60; ++i) {
        const double r = 0.6 + 0.12 * i;  // 0.6 px (floored to 1 px) up to 7.7 px
        e.circles.push_back({{15.0 + (i % 8) * 23.3 + 0.13 * i, 15.0 + (i / 8) * 23.7 + 0.07 * i},
                             r, i % 3 == 0});
    }
    const std::vector<AreaPatternEntry> entries = {e};
    auto paint = [&](bool stamped) {
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        set_circle_stamps_enabled(stamped);
        paint_area_symbols(p, ctx, entries);
        set_circle_stamps_enabled(true);
        p.end();
        return image;
    };
    const QImage stamped = paint(true), direct = paint(false);
    const FrameDifference d = difference(stamped, direct);
    EXPECT_LT(d.worst, 90);
    EXPECT_LT(d.mean, 1.5);
    EXPECT_LT(qGray(stamped.pixel(15 + 1, 200 - 15)), 230);  // the first circle is there
}

TEST_F(SymbolPaint, StampedStoneCellsMatchTrianglesDrawnInPlace) {
    // At scale 200 a stone cell is 20 x 10.5 px: the cells inside the outline are stamped.
    doc.stone_areas.push_back(area({{3, 3}, {40, 5}, {45, 40}, {20, 47}, {5, 30}}));
    doc.bush_areas.push_back(area({{48, 3}, {68, 3}, {68, 47}, {48, 47}}));
    doc.properties.survey_scale = QStringLiteral("200");
    set_circle_stamps_enabled(false);
    const QImage direct = render();
    set_circle_stamps_enabled(true);
    const QImage stamped = render();
    ASSERT_FALSE(canvas->_get_symbol_cache(AreaSymbolKind::Stone).at(0).whole_cells.empty());
    const FrameDifference d = difference(direct, stamped);
    EXPECT_GT(d.dark, 10000);
    EXPECT_LT(d.worst, 110);
    EXPECT_LT(d.mean, 1.5);
}

TEST_F(SymbolPaint, AllKindsShareTheCanvasTotal) {
    // Three grass squares of 20 m: 16 strokes each at scale 1000, each estimated at
    // 4 columns x 2 rows x 2 = 16.
    for (int i = 0; i < 3; ++i)
        doc.grass_areas.push_back(area({{5.0 + 21 * i, 5}, {25.0 + 21 * i, 5}, {25.0 + 21 * i, 25}, {5.0 + 21 * i, 25}}));
    doc.forest_areas.push_back(area({{5, 28}, {25, 28}, {25, 48}, {5, 48}}));  // 6 trees
    canvas->pattern_total_budget = 6 + 2 * 16;
    testing::internal::CaptureStdout();
    render();
    const std::string out = testing::internal::GetCapturedStdout();
    const auto& grass = canvas->_get_symbol_cache(AreaSymbolKind::Grass);
    ASSERT_EQ(grass.size(), 3u);
    EXPECT_EQ(grass[0].refusal, PatternRefusal::None);
    EXPECT_EQ(grass[1].refusal, PatternRefusal::None);
    EXPECT_EQ(grass[2].refusal, PatternRefusal::OverBudget);  // the forest came first
    EXPECT_EQ(grass[2].segments.size(), 0u);
    EXPECT_NE(out.find("1 grass area(s) drawn without their pattern at scale 1000"), std::string::npos) << out;
    // A new scale gives every kind the whole total again, the forest first.
    doc.properties.survey_scale = QStringLiteral("1000.0");
    render();
    EXPECT_EQ(canvas->_get_symbol_cache(AreaSymbolKind::Forest).at(0).primitives, 6u);
    EXPECT_EQ(canvas->_get_symbol_cache(AreaSymbolKind::Grass).at(2).refusal, PatternRefusal::OverBudget);
}

TEST_F(SymbolPaint, AScaleTypedOnItsWayToTwoThousandStaysWithinTheTotal) {
    for (int i = 0; i < 4; ++i) {
        doc.stone_areas.push_back(area({{2.0 + 17 * i, 2}, {17.0 + 17 * i, 2}, {17.0 + 17 * i, 48}, {2.0 + 17 * i, 48}}));
        doc.bush_areas.push_back(area({{2.0 + 17 * i, 2}, {17.0 + 17 * i, 2}, {17.0 + 17 * i, 48}, {2.0 + 17 * i, 48}}));
    }
    canvas->pattern_total_budget = 300000;
    testing::internal::CaptureStdout();
    for (const char* scale : {"2", "20", "200", "2000"}) {
        SCOPED_TRACE(scale);
        doc.properties.survey_scale = QString::fromLatin1(scale);
        render();
        std::size_t total = 0;
        for (AreaSymbolKind kind : kAreaSymbolKinds)
            for (const AreaPatternEntry& e : canvas->_get_symbol_cache(kind))
                total += e.primitives;
        EXPECT_LE(double(total), canvas->pattern_total_budget);
        if (std::string(scale) == "2000") {
            EXPECT_GT(total, 0u);
            for (AreaSymbolKind kind : {AreaSymbolKind::Stone, AreaSymbolKind::Bush})
                for (const AreaPatternEntry& e : canvas->_get_symbol_cache(kind))
                    EXPECT_EQ(e.refusal, PatternRefusal::None);
        }
    }
    testing::internal::GetCapturedStdout();
}
