// Frames rendered offscreen into a QImage through paintFrame.
#include "canvas/painters.h"
#include "canvas/plan_frame.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QColor kWhite(255, 255, 255), kBlack(0, 0, 0);

// The default plan frame: pixel column 50 + east, pixel row 549 - north.
struct PaintFixture : ::testing::Test, PlanFrame {
    DrawingWidget& w() { return *canvas; }

    // make_point takes north before east, so the arguments swap places here. The handle returned
    // is the one the document's points now hold, so a triangle or line built from it uses the very
    // point that is in the collection.
    PointPtr add_point(const QString& name, double east, double north, double height = 0) {
        doc.points.push_back(make_point(name, north, east, height));
        return doc.points.back();
    }
    // Fractions are cut off, not rounded: north 102 gives row 447, two rows above north 100 at row
    // 449. The mapping holds only while the points keep the default plan extent, which is why some
    // tests add a corner point or avoid this helper.
    static QColor at(const QImage& image, double east, double north) {
        return image.pixelColor(int(50 + east), int(549 - north));
    }
};

// A diagonal antialiased edge tints its pixel with the TIN blue.
bool inked(const QColor& c) { return c.red() < 200 && c.blue() > 200; }

// A level line from east 400 to east 600. Polyline vertices are written east first, the reverse of
// make_point.
ElevationContour straight_contour(double elevation, double north, bool thick) {
    ElevationContour c;
    c.elevation = elevation;
    c.thick = thick;
    c.polylines = {{{400, north}, {600, north}}};
    return c;
}

}  // namespace

TEST_F(PaintFixture, ThemeColoursAtProbePixels) {
    const PointPtr a = add_point("a", 100, 100), b = add_point("b", 300, 100), c = add_point("c", 100, 250);
    doc.tin_triangles.push_back({a, b, c});
    doc.elevation_contours.push_back(straight_contour(1.0, 50, false));
    doc.elevation_contours.push_back(straight_contour(5.0, 80, true));
    StructuralLine line;
    line.base = {add_point("s1", 400, 200), add_point("s2", 600, 200)};
    doc.structural_lines.push_back(line);
    doc.completed_contours.push_back({add_point("q1", 50, 400), add_point("q2", 250, 400),
                                      add_point("q3", 250, 480)});
    doc.grid_nodes.push_back({600, 300});
    add_point("lone", 200, 300);
    // The cross is centred on point b, where the TIN edge a-b ends. The cursor probe at east 310
    // lies beyond that edge, so only the horizontal arm can colour it.
    w().mouse_position = QPointF(350.5, 449.5);  // east 300, north 100 (pixel centre)

    struct Case {
        bool dark;
        QColor background, tin, structural, point, grid, cursor;
    };
    const Case cases[] = {
        {false, kWhite, {100, 149, 237}, {255, 0, 255}, kBlack, {46, 125, 50}, {0, 200, 0}},
        {true, {30, 30, 30}, {173, 216, 230}, {255, 105, 180}, kWhite, {144, 238, 144}, {255, 255, 0}},
    };
    for (const Case& k : cases) {
        // Both themes are rendered by the same widget from the same document, so the dark pass
        // also fails if a layer keeps the colours of the light frame before it.
        shell.global_settings.is_dark_theme = k.dark;
        const QImage img = render();
        SCOPED_TRACE(k.dark ? "dark" : "light");
        // East 650 is past the ends of both contours, which stop at 600, so nothing but the
        // background can show here.
        EXPECT_TRUE(colour_near(at(img, 650, 50), k.background));
        EXPECT_TRUE(colour_near(at(img, 200, 100), k.tin));
        EXPECT_TRUE(colour_near(at(img, 500, 200), k.structural));
        EXPECT_TRUE(colour_near(at(img, 200, 300), k.point));
        // The grid node is probed 2 px to the right and 2 px below its centre, so both arms of its
        // cross have to be there.
        EXPECT_TRUE(colour_near(at(img, 602, 300), k.grid));
        EXPECT_TRUE(colour_near(at(img, 600, 298), k.grid));
        EXPECT_TRUE(colour_near(at(img, 310, 100), k.cursor));
        // The same in both themes: boundaries and contours.
        EXPECT_TRUE(colour_near(at(img, 150, 400), QColor(255, 0, 255)));
        EXPECT_TRUE(colour_near(at(img, 500, 50), QColor(160, 100, 40)));
        EXPECT_TRUE(colour_near(at(img, 500, 80), QColor(120, 72, 0)));
    }
}

TEST_F(PaintFixture, PointIsDrawnOverTheCrossCursorAndTinOverTheBoundary) {
    add_point("p", 200, 300);
    // Pixel column 250 and row 249 are east 200, north 300, the place of p. The cross runs through
    // it and reaches the probe at east 205, where the point's symbol no longer covers it.
    w().mouse_position = QPointF(250.5, 249.5);  // on the point
    const PointPtr a = add_point("a", 100, 100), b = add_point("b", 300, 100), c = add_point("c", 100, 250);
    // Boundary and triangle share the same three points, so their edges coincide and the colour at
    // the middle of a-b tells which layer was painted last.
    doc.completed_contours.push_back({a, b, c});
    doc.tin_triangles.push_back({a, b, c});

    const QImage img = render();
    EXPECT_TRUE(colour_near(at(img, 200, 300), kBlack));
    EXPECT_TRUE(colour_near(at(img, 200, 100), QColor(100, 149, 237)));
    // Each lower layer is there where the upper one is absent.
    EXPECT_TRUE(colour_near(at(img, 205, 300), QColor(0, 200, 0)));
    shell.toggles.show_tin_surface = false;
    EXPECT_TRUE(colour_near(at(render(), 200, 100), QColor(255, 0, 255)));
}

TEST_F(PaintFixture, InPlaceChangeIsSeenOnlyAfterRefreshView) {
    shell.toggles.show_points = false;
    const PointPtr a = add_point("a", 100, 100), b = add_point("b", 300, 100);
    const PointPtr m = add_point("m", 200, 200);
    doc.tin_triangles.push_back({a, b, m});
    // This first frame also builds the cached TIN paths that the next steps rely on. The edge a-m
    // runs from (100, 100) to (200, 200), so (150, 150) is its midpoint.
    EXPECT_TRUE(inked(at(render(), 150, 150)));  // on a-m

    m->east = 300;  // in place: same collection, same length
    // The frame must still show the old edge, since the cache is not told of changes inside a
    // point. Code that moves a point in place therefore has to call refresh_view itself.
    EXPECT_TRUE(inked(at(render(), 150, 150)));
    EXPECT_FALSE(inked(at(render(), 200, 150)));

    w().refresh_view();
    EXPECT_FALSE(inked(at(render(), 150, 150)));
    // With m at east 300 the edge a-m climbs 100 over 200, so it passes north 150 at east 200, and
    // at east 150 it is only at north 125.
    EXPECT_TRUE(inked(at(render(), 200, 150)));  // on a-m at its new place
}

TEST_F(PaintFixture, ANewCollectionOrLengthRebuildsWithoutRefresh) {
    shell.toggles.show_points = false;
    const PointPtr a = add_point("a", 100, 100), b = add_point("b", 300, 100);
    const PointPtr m = add_point("m", 200, 200), n = add_point("n", 400, 200);
    doc.tin_triangles.push_back({a, b, m});
    // Fills the cache with the first triangle; without this frame the checks below would not show
    // that anything was rebuilt.
    render();
    // The length stays at one, so only the change of collection can trigger the rebuild. The edge
    // a-n climbs 100 over 300 and passes north 150 at east 250.
    doc.tin_triangles.replace({{a, b, n}});
    EXPECT_TRUE(inked(at(render(), 250, 150)));   // on a-n
    EXPECT_FALSE(inked(at(render(), 150, 150)));  // a-m is gone
    // Here the collection stays and the length goes from one to two. The new triangle brings back
    // the edge a-m, so the earlier probe is inked again.
    doc.tin_triangles.push_back({a, m, n});           // length changed
    EXPECT_TRUE(inked(at(render(), 150, 150)));
}

TEST_F(PaintFixture, StructuralLinesOffHidesGeneratedNamesAndGeneratedPointsNeedTheirPoint) {
    StructuralLine line;
    line.base = {add_point("b1", 100, 100), add_point("b2", 300, 100)};
    const PointPtr g1 = make_point("SL_1_0_1", 100, 200, 0);
    const PointPtr g2 = make_point("SL_1_0_2", 100, 250, 0);
    line.generated = {g1, g2};
    doc.structural_lines.push_back(line);
    doc.points.push_back(g1);                  // g2 was deleted from the points
    add_point("SL_1_0_2", 500, 300);           // a survey point that happens to bear a generated name
    add_point("plain", 400, 300);

    shell.global_settings.is_dark_theme = true;  // generated points are pale yellow on dark
    shell.toggles.show_points = false;
    // With the points layer off, a ring at g1 can only come from the structural lines layer.
    QImage img = render();
    // g1 is named by a point: its circle (radius 1.5) shows; its centre stays background.
    EXPECT_TRUE(colour_near(at(img, 200, 101.5 + 0.5), QColor(255, 255, 150), 60) ||
                colour_near(at(img, 200, 102), QColor(255, 255, 150), 60));
    shell.toggles.show_points = true;
    img = render();
    // While structural lines are on, a survey point with a generated name is drawn like any other,
    // in the white of the dark theme.
    EXPECT_TRUE(colour_near(at(img, 500, 300), kWhite));
    EXPECT_TRUE(colour_near(at(img, 400, 300), kWhite));

    // Points stay on, so what vanishes below goes because of this toggle alone: the base line, g1
    // and the survey point that merely has a generated name. The point called plain must survive.
    shell.toggles.show_structure_lines = false;
    img = render();
    EXPECT_TRUE(colour_near(at(img, 500, 300), QColor(30, 30, 30)));  // hidden by name
    EXPECT_TRUE(colour_near(at(img, 200, 100), QColor(30, 30, 30)));  // g1 hidden as well
    EXPECT_TRUE(colour_near(at(img, 400, 300), kWhite));
    EXPECT_TRUE(colour_near(at(img, 150, 100), QColor(30, 30, 30)));  // base line gone
}

TEST_F(PaintFixture, GeneratedPointWithoutItsSurveyPointIsNotDrawn) {
    StructuralLine line;
    line.base = {add_point("b1", 100, 100), add_point("b2", 300, 100)};
    const PointPtr g = make_point("SL_1_0_1", 300, 200, 0);  // away from the base line
    line.generated = {g};
    doc.structural_lines.push_back(line);
    shell.toggles.show_points = false;
    // Renders afresh at each call, so it sees changes to the document. It scans 7 by 7 pixels
    // around (250, 249), the place of east 200, north 300; with the points layer off, any ink
    // there is the generated point's ring.
    auto ring_drawn = [&] {
        const QImage img = render();
        int coloured = 0;
        for (int dx = -3; dx <= 3; ++dx)
            for (int dy = -3; dy <= 3; ++dy)
                if (!colour_near(img.pixelColor(250 + dx, 249 + dy), kWhite, 30))
                    ++coloured;
        return coloured > 0;
    };
    EXPECT_FALSE(ring_drawn());
    // The line and its generated list are unchanged. Only the presence of g among the survey
    // points makes the ring appear.
    doc.points.push_back(g);
    EXPECT_TRUE(ring_drawn());
}

TEST_F(PaintFixture, ThinningWhileInteracting) {
    // A 60 x 50 lattice, 10 px apart: every point has its own pixel.
    auto lattice = [&](int count) {
        // Starts from an empty collection so that entry i of the collection is lattice point i,
        // which the test of even and odd entries below depends on. The corner goes in last and
        // adds one to the total.
        doc.points.replace({});
        for (int i = 0; i < count; ++i)
            doc.points.push_back(make_point(QString::number(i), 10.0 * (i / 60), 10.0 * (i % 60), 0));
        doc.points.push_back(make_point("corner", 500, 700, 0));  // keeps the extent
    };
    auto drawn = [&](const QImage& img, int i) {
        return colour_near(at(img, 10.0 * (i % 60), 10.0 * (i / 60)), kBlack, 40);
    };
    // Set directly and not through _begin_interaction, so no timer can end the phase while the
    // frames are being rendered and counted.
    w()._interacting = true;
    // One below the limit: 2999 points are still drawn in full.
    lattice(2998);  // with the corner: 2999 points
    QImage img = render();
    int missing = 0;
    for (int i = 0; i < 2998; ++i)
        missing += drawn(img, i) ? 0 : 1;
    EXPECT_EQ(missing, 0);

    lattice(2999);  // 3000 points: entries 0, 2, 4, ...
    img = render();
    // Counts both kinds of error, an even entry that is missing and an odd entry that is drawn.
    // Point 61, for example, lies at east 10, north 10 and must be absent, while point 62 beside
    // it must show.
    int wrong = 0;
    for (int i = 0; i < 2999; ++i)
        wrong += drawn(img, i) == (i % 2 == 0) ? 0 : 1;
    EXPECT_EQ(wrong, 0);

    w()._interacting = false;
    // The same 3000 points outside the interaction phase: thinning must leave no trace in the next
    // normal frame.
    img = render();
    for (int i = 0; i < 2999; ++i)
        missing += drawn(img, i) ? 0 : 1;
    EXPECT_EQ(missing, 0);
}

TEST_F(PaintFixture, InteractionDropsContoursGridAndLabelsTheFastPathKeepsThem) {
    doc.elevation_contours.push_back(straight_contour(5.0, 80, true));
    doc.grid_nodes.push_back({600, 300});
    shell.toggles.show_point_names = true;
    add_point("label", 200, 300);
    // Counts the inked pixels to the right of and above the point at (250, 249). The box starts at
    // column 252 to leave out the point's own symbol, so a count of zero means no label.
    auto label_pixels = [&](const QImage& img) {
        int n = 0;
        for (int x = 252; x < 290; ++x)
            for (int y = 230; y < 250; ++y)
                n += colour_near(img.pixelColor(x, y), kWhite, 60) ? 0 : 1;
        return n;
    };
    const QColor thick(120, 72, 0), grid(46, 125, 50);

    QImage img = render();
    EXPECT_TRUE(colour_near(at(img, 500, 80), thick));
    EXPECT_TRUE(colour_near(at(img, 602, 300), grid));
    EXPECT_GT(label_pixels(img), 0);

    w()._fast_path_override = true;
    img = render();
    EXPECT_TRUE(colour_near(at(img, 500, 80), thick));
    EXPECT_TRUE(colour_near(at(img, 602, 300), grid));

    // The fast path override is still on here, so this also shows that the interaction phase takes
    // precedence and drops the layers that the fast path keeps.
    w()._interacting = true;
    img = render();
    EXPECT_TRUE(colour_near(at(img, 500, 80), kWhite));
    EXPECT_TRUE(colour_near(at(img, 602, 300), kWhite));
    EXPECT_EQ(label_pixels(img), 0);
    EXPECT_TRUE(colour_near(at(img, 200, 300), kBlack));  // the point itself stays
}

TEST_F(PaintFixture, WithoutPointsNoLayerIsDrawn) {
    const PointPtr a = make_point("a", 100, 100, 0), b = make_point("b", 100, 300, 0),
                   c = make_point("c", 250, 100, 0);
    doc.tin_triangles.push_back({a, b, c});
    doc.grid_nodes.push_back({600, 300});
    // The triangle's corners were never added to the document, so the TIN and the grid node have
    // data while the point collection is empty. That alone must keep the frame blank.
    doc.points.replace({});
    const QImage img = render();
    for (int y = 0; y < 600; y += 7)
        for (int x = 0; x < 800; x += 7)
            ASSERT_TRUE(colour_near(img.pixelColor(x, y), kWhite, 0)) << x << "," << y;
}

TEST_F(PaintFixture, ContoursToggleOffKeepsThePathsForLater) {
    doc.elevation_contours.push_back(straight_contour(5.0, 80, true));
    render();
    // An assertion that stops the test, because the later count means nothing unless the first
    // frame has built the path.
    ASSERT_EQ(w()._layer_caches.contours.paths().size(), 1u);
    shell.toggles.show_contours = false;
    EXPECT_TRUE(colour_near(at(render(), 500, 80), kWhite));
    // The frame with the toggle off must skip the painting without clearing the cache, so that
    // switching contours back on can reuse the path.
    EXPECT_EQ(w()._layer_caches.contours.paths().size(), 1u);
    shell.toggles.show_contours = true;
    EXPECT_TRUE(colour_near(at(render(), 500, 80), QColor(120, 72, 0)));
}

TEST_F(PaintFixture, LabelsAtPlanScaleMatchTextDrawnByQt) {
    // 10 px per metre: scale 500 gives 8 px italic labels 4.8 px right and 2.4 px up.
    doc.points.replace({make_point("c0", 0, 0, 0), make_point("c1", 50, 70, 0)});
    doc.properties.survey_scale = QStringLiteral("500");
    shell.toggles.show_point_names = true;
    shell.toggles.show_point_heights = true;
    // The height 5.126 must appear rounded to two decimals, after the name and a separator: "17 |
    // 5.13".
    doc.points.push_back(make_point("17", 25, 35, 5.126));
    w().set_view(1.0, 0.0, 0.0);
    const QImage img = render();
    // The point sits at (400, 300); its label's baseline starts at (404, 297).
    QImage ref(800, 600, QImage::Format_ARGB32_Premultiplied);
    // The expected label is painted by Qt itself at whole pixels: 400 + 4.8 and 300 - 2.4 cut down
    // to 404 and 297. Comparing boxes of ink leaves room for small differences in antialiasing.
    ref.fill(Qt::white);
    {
        QPainter p(&ref);
        QFont font(QStringLiteral("Arial Narrow"));
        font.setItalic(true);
        font.setPixelSize(8);
        p.setFont(font);
        p.setPen(QPen(kBlack, 1));
        p.drawText(QPoint(404, 297), QStringLiteral("17 | 5.13"));
    }
    // Grows a rectangle over each pixel darker than grey 160. It starts as a null rectangle, which
    // united ignores, so the first dark pixel sets the box; an area without ink returns null.
    auto ink_box = [](const QImage& im, const QRect& area) {
        QRect box;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(im.pixel(x, y)) < 160)
                    box = box.united(QRect(x, y, 1, 1));
        return box;
    };
    // Begins at column 403 to keep the point's symbol at column 400 out of the measured ink.
    const QRect area(403, 280, 120, 22);
    const QRect got = ink_box(img, area), want = ink_box(ref, area);
    // Without ink in the reference, two null boxes would agree and the comparison would pass while
    // proving nothing.
    ASSERT_FALSE(want.isNull());
    EXPECT_LE(std::abs(got.left() - want.left()), 1);
    EXPECT_LE(std::abs(got.right() - want.right()), 2);
    EXPECT_LE(std::abs(got.top() - want.top()), 1);
    EXPECT_LE(std::abs(got.bottom() - want.bottom()), 1);
}

TEST_F(PaintFixture, FastPathHoldsAtLeastFiftyMilliseconds) {
    // A request below the minimum is raised to 50 ms, while the longer one of 220 ms below is
    // taken as it is.
    w()._enter_fast_path(10);
    EXPECT_TRUE(w()._fast_path_override);
    ASSERT_NE(w()._fast_path_timer, nullptr);
    EXPECT_EQ(w()._fast_path_timer->interval(), 50);
    EXPECT_TRUE(w()._fast_path_timer->isSingleShot());
    w()._enter_fast_path(220);
    EXPECT_EQ(w()._fast_path_timer->interval(), 220);
    w()._enter_fast_path(10);
    // 20 ms is past the 10 ms asked for but short of the 50 ms minimum, so the override must still
    // be on.
    QTest::qWait(20);
    EXPECT_TRUE(w()._fast_path_override);
    QTRY_VERIFY_WITH_TIMEOUT(!w()._fast_path_override, 1000);
}

TEST_F(PaintFixture, InteractionPhaseEndsOnItsTimerOrAtRefresh) {
    w()._begin_interaction();
    EXPECT_TRUE(w()._interacting);
    ASSERT_NE(w()._interaction_end_timer, nullptr);
    EXPECT_EQ(w()._interaction_end_timer->interval(), 150);
    QTest::qWait(100);
    // Without the restart the phase would end 150 ms after the first call. The check below comes
    // about 200 ms after it but only 100 ms after this one, so it passes only if the timer began
    // again.
    w()._begin_interaction();  // prolongs
    QTest::qWait(100);
    EXPECT_TRUE(w()._interacting);
    QTRY_VERIFY_WITH_TIMEOUT(!w()._interacting, 1000);

    w()._begin_interaction();
    // A refresh ends the phase at once, without waiting for the timer.
    w().refresh_view();
    EXPECT_FALSE(w()._interacting);
}

TEST_F(PaintFixture, CursorAreaRequestCoversBothSquaresAndTheLastCross) {
    w().cross_cursor_size = 50;
    // An empty last square adds nothing to the region, so the first result comes from the old and
    // new positions alone.
    w()._last_cursor_rect = QRect();
    w()._update_cursor_area(QPointF(200, 200), QPointF(203, 201));
    // Each requested square reaches 70 px from its position, the cursor size plus 20. Left and top
    // are 200 - 70 = 130, right is 203 + 70 = 273 and bottom 201 + 70 = 271, hence 143 by 141.
    EXPECT_EQ(w()._pending_cursor_region.boundingRect(), QRect(130, 130, 143, 141));

    // Cleared so that the second request is measured without the first.
    w()._pending_cursor_region = QRegion();
    w().mouse_position = QPointF(400, 300);
    render();  // a full frame records the cross square: half side 60
    EXPECT_EQ(w()._last_cursor_rect, QRect(340, 240, 120, 120));
    w()._update_cursor_area(QPointF(200, 200), QPointF(200, 200));
    // The cross last painted around (400, 300) must be included even though it is far from both
    // positions, or it would stay on screen. Its square ends at 460 and 360, so the union from 130
    // measures 330 by 230.
    EXPECT_EQ(w()._pending_cursor_region.boundingRect(), QRect(130, 130, 330, 230));
}

TEST_F(PaintFixture, NewCursorSizeIsDrawnAtOnce) {
    // Cleared first, so that the flag found set below can only come from the change of size.
    w()._pending_other_request = false;
    w().update_cursor_size(40);
    EXPECT_EQ(w().cross_cursor_size, 40);
    EXPECT_TRUE(w()._pending_other_request);  // a full repaint, not the cursor-only one
    w().mouse_position = QPointF(400.5, 300.5);
    const QImage img = render();
    // With size 40 the arm must cover the pixel 38 px from the centre and must have ended before
    // the one at 44 px.
    EXPECT_TRUE(colour_near(img.pixelColor(400 + 38, 300), QColor(0, 200, 0), 60));
    EXPECT_TRUE(colour_near(img.pixelColor(400 + 44, 300), kWhite, 0));
}

TEST_F(PaintFixture, ModeArrowStaysInsideTheWidget) {
    w().tools.delete_point_mode = true;
    w().mouse_position = QPointF(799, 300);
    const QImage img = render();
    // Anchor x = min(809, 800 - 14) = 786: the arrow's tip column is black.
    EXPECT_TRUE(colour_near(img.pixelColor(787, 318), kBlack, 60));
    // The same pixel is plain white with the tool off, so the black above came from the arrow and
    // not from the cross cursor.
    w().tools.delete_point_mode = false;
    EXPECT_TRUE(colour_near(render().pixelColor(787, 318), kWhite, 0));
}

TEST_F(PaintFixture, WorkerPaintedLayersGiveTheSameFrame) {
    add_lattice_plan(doc);  // TIN, thin and index contours, points, labels
    shell.toggles.show_point_names = true;
    shell.toggles.show_point_heights = true;

    // Both phases are compared because they do not draw the same set of layers.
    for (const bool interacting : {false, true}) {
        SCOPED_TRACE(interacting ? "interacting" : "normal");
        w()._interacting = interacting;
        // The largest possible threshold keeps every layer on the sequential way; the zero below
        // lets even the smallest layer go to a worker.
        w().parallel_layer_min_items = std::size_t(-1);
        const QImage sequential = render();
        w().parallel_layer_min_items = 0;
        const QImage parallel = render();
        // Holds the largest difference found in any colour channel of any pixel. Up to 3 of 255 is
        // accepted, so small blending differences pass but a missing or misplaced stroke does not.
        int worst = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const QColor a = sequential.pixelColor(x, y), b = parallel.pixelColor(x, y);
                worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                  std::abs(a.blue() - b.blue())});
            }
        EXPECT_LE(worst, 3);
        // Two blank frames would match perfectly, so one pixel known to carry ink is checked as
        // well.
        EXPECT_FALSE(colour_near(at(parallel, 100, 50), kWhite, 0));  // something was drawn at all
    }
}
