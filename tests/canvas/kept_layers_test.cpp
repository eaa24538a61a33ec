// Frames made from the kept layer images are the pixels of freshly painted frames.
#include "canvas/drawing_widget.h"
#include "canvas/kept_layers.h"
#include "canvas/plan_frame.h"
#include "core/commands/command_stack.h"
#include "core/commands/point_commands.h"
#include "support/fake_shell.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>

namespace {

// A lattice of 15 x 11 points 50 m apart with its TIN, contours across it and labels;
// every layer is kept (no size threshold).
struct KeptFixture : ::testing::Test {
    // The canvas is built on doc and shell, so both are declared before it and are destroyed after
    // it.
    ProjectDocument doc;
    FakeShell shell;
    std::unique_ptr<DrawingWidget> canvas;
    std::vector<PointPtr> lattice;

    void SetUp() override {
        canvas = std::make_unique<DrawingWidget>(doc, shell);
        canvas->resize(800, 600);
        canvas->set_view(1.0, 0.5, 0.5);
        canvas->mouse_position = QPointF(300, 200);
        canvas->parallel_layer_min_items = 0;
        lattice = add_lattice_plan(doc);
        // A forest, a grass area and a cliff with its strokes.
        auto ring = [&](double e0, double n0, double side) {
            // ring() takes east before north, while make_point() takes north before east.
            // ring(400, 300, 100) is the square from 400 to 500 east and from 300 to 400 north.
            return AreaSymbol{{make_point("", n0, e0, 0), make_point("", n0, e0 + side, 0),
                               make_point("", n0 + side, e0 + side, 0), make_point("", n0 + side, e0, 0)}};
        };
        doc.forest_areas.push_back(ring(60, 60, 120));
        doc.grass_areas.push_back(ring(400, 300, 100));
        LineSymbol cliff;
        cliff.upper = {make_point("", 400, 100, 0), make_point("", 420, 300, 0)};
        cliff.lower = {make_point("", 380, 100, 0), make_point("", 400, 300, 0)};
        // Eleven strokes, 20 m apart, start on the upper line and run 15 m towards the lower one.
        // For i = 5 the stroke at 200 east goes from north 410 to 395, while the lower line is at
        // 390 there.
        for (int i = 0; i <= 10; ++i)
            cliff.strokes.push_back({100.0 + 20 * i, 400.0 + 2 * i, 100.0 + 20 * i, 385.0 + 2 * i});
        doc.cliff_symbols.push_back(cliff);
        shell.toggles.show_point_names = true;
        shell.toggles.show_point_heights = true;
    }
    // Lets the worker jobs end before the document and the shell they may be reading are
    // destroyed.
    void TearDown() override { canvas->jobs().wait_for_workers(); }
    DrawingWidget& w() { return *canvas; }

    static QImage render_on(DrawingWidget& c) {
        QImage image(c.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents. Without the fill, pixels that the frame leaves
        // unpainted could differ between two renderings of the same state.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        c.paintFrame(painter, c.rect());
        painter.end();
        return image;
    }
    QImage render() { return render_on(w()); }
    // The same frame from a canvas that has kept nothing yet.
    QImage render_fresh() {
        // The second canvas shares the document and the shell but has its own kept layers. State
        // that lives in the widget and affects the pixels has to be copied here by hand; a new
        // setting of that kind that is not copied would show up as a false difference.
        DrawingWidget fresh(doc, shell);
        fresh.resize(w().size());
        fresh.set_view(w().zoom_factor(), w().offset_x(), w().offset_y());
        fresh.mouse_position = w().mouse_position;
        fresh.parallel_layer_min_items = w().parallel_layer_min_items;
        fresh._fast_path_override = w()._fast_path_override;
        fresh._interacting = w()._interacting;
        return render_on(fresh);
    }
    // Adds up the serials of six kept layers. The tests only ask whether the sum has changed,
    // which they take as a sign that some layer was painted anew; a layer missing from the sum
    // would go unnoticed.
    std::uint64_t paintings() const {
        const KeptLayers& k = canvas->_kept_layers;
        return k.tin.serial() + k.forest.serial() + k.later_areas.serial() + k.contours.serial() +
               k.hachures.serial() + k.points.serial();
    }
};

// Both images must have the same size, since the loops follow a and read b at the same positions.
// Each unequal pair adds 1, so two 800 x 600 frames give a number from 0 to 480000.
int differing_pixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

}  // namespace

TEST_F(KeptFixture, FramesFromKeptImagesEqualFreshFrames) {
    struct Change {
        const char* name;
        std::function<void()> apply;
        bool repaints;  // whether a kept layer must be painted anew
    };
    // The changes build on each other: each one starts from the state left by those above it, so
    // their order matters. Hiding and showing symbols or the TIN expects no painting, because the
    // kept images are still good when the layer comes back.
    const Change changes[] = {
        {"nothing", [] {}, false},
        {"pointer move", [&] { w().mouse_position = QPointF(420, 310); }, false},
        {"fast path on", [&] { w()._fast_path_override = true; }, false},
        {"fast path off", [&] { w()._fast_path_override = false; }, false},
        {"pan", [&] { w().set_view(1.0, 40.5, -12.25); }, true},
        {"zoom", [&] { w().set_view(1.3, 40.5, -12.25); }, true},
        {"pan step", [&] { w()._interacting = true; w().set_view(1.3, 41.5, -12.25); }, true},
        {"pan ends", [&] { w()._interacting = false; }, true},
        {"dark theme", [&] { shell.global_settings.is_dark_theme = true; }, true},
        {"heights off", [&] { shell.toggles.show_point_heights = false; }, true},
        {"symbols off", [&] { shell.toggles.show_symbols = false; }, false},
        {"symbols on", [&] { shell.toggles.show_symbols = true; }, false},
        {"TIN off", [&] { shell.toggles.show_tin_surface = false; }, false},
        {"TIN on", [&] { shell.toggles.show_tin_surface = true; }, false},
        {"plan scale", [&] { doc.properties.survey_scale = "2000"; }, true},
        {"structural lines off", [&] { shell.toggles.show_structure_lines = false; }, true},
        {"resize", [&] { w().resize(820, 600); }, true},
        {"height edited", [&] {
             // The "heights off" entry above hid the heights, so they have to be shown again
             // before an edited height can change any label.
             shell.toggles.show_point_heights = true;
             render();  // heights shown and kept
             execute_command(doc, std::make_shared<EditPointHeightCommand>(lattice[16], 99.5));
         }, true},
        {"refresh", [&] { w().refresh_view(); }, true},
    };
    QImage before = render();
    // The first frame must leave an image in every layer; an empty one would make the comparisons
    // below say nothing about that layer.
    w()._kept_layers.each([](KeptLayer& layer) { ASSERT_FALSE(layer.empty()); });
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // Read before apply(), because a change may itself render a frame.
        const std::uint64_t painted = paintings();
        change.apply();
        const QImage kept = render();
        EXPECT_EQ(paintings() != painted, change.repaints);
        // The fresh canvas is the reference for the state just reached. No tolerance is allowed:
        // one differing pixel fails the change named in the trace.
        const QImage fresh = render_fresh();
        ASSERT_EQ(differing_pixels(kept, fresh), 0);
        before = kept;
    }
}

// Complements the comparison with fresh frames by showing that an edit really reaches the picture.
// Names are switched off so that the edited height is the label that changes.
TEST_F(KeptFixture, AKeptFrameShowsWhatChanged) {
    shell.toggles.show_point_names = false;
    const QImage a = render();
    execute_command(doc, std::make_shared<EditPointHeightCommand>(lattice[16], 99.5));
    const QImage b = render();
    // The new height's label: "99.50" where "17.00" was.
    EXPECT_GT(differing_pixels(a, b), 20);
    w().mouse_position = QPointF(100, 100);
    const QImage c = render();
    EXPECT_GT(differing_pixels(b, c), 20);  // the cross moved
    // The upper bound shows that moving the pointer leaves the rest of the frame alone: fewer than
    // 800 of its 480000 pixels may differ.
    EXPECT_LT(differing_pixels(b, c), 800);
}

TEST(KeptKey, EqualOnlyForEqualValues) {
    KeptKey a, b, c;
    a.add(1.5).add(true).add(QStringLiteral("1000"));
    b.add(1.5).add(true).add(QStringLiteral("1000"));
    c.add(1.5).add(true).add(QStringLiteral("100"));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Both keys hold the characters "abc" in the same order, split differently. They must differ,
    // so a key has to keep the boundaries between its strings.
    KeptKey d, e;
    d.add(QStringLiteral("ab")).add(QStringLiteral("c"));
    e.add(QStringLiteral("a")).add(QStringLiteral("bc"));
    EXPECT_NE(d, e);
    KeptKey f, g;
    // As doubles, 0.0 == -0.0 is true, so comparing the added numbers by value would make these
    // two keys equal.
    f.add(0.0);
    g.add(-0.0);
    EXPECT_NE(f, g);  // a different bit pattern may give different pixels
}

TEST_F(KeptFixture, LaidOutLabelsAreKeptPerView) {
    render();
    // A copy of the list of slots, which still refers to the old slots after later frames. The
    // slots are reached through pointers, so comparing the lists asks whether they are the same
    // slots, not whether the labels look alike.
    const auto kept = w()._label_runs.parts;
    ASSERT_FALSE(kept.empty());
    for (const auto& slot : kept)
        ASSERT_TRUE(slot->run.has_value());
    std::size_t glyphs = 0;
    for (const auto& slot : kept)
        glyphs += slot->run->glyphs();
    // Guards against runs that exist but are nearly empty. The plan has 165 points with names and
    // heights switched on, and a single height such as "17.00" already has five characters.
    EXPECT_GT(glyphs, 100u);
    // A new theme repaints the points layer with the same laid-out labels.
    shell.global_settings.is_dark_theme = true;
    render();
    EXPECT_EQ(w()._label_runs.parts, kept);
    // Another view lays them out again.
    w().set_view(1.0, 10.5, 0.5);
    render();
    EXPECT_NE(w()._label_runs.parts, kept);
    w().refresh_view();
    // Refreshing empties the list at once; no frame is rendered in between.
    EXPECT_TRUE(w()._label_runs.parts.empty());
}

// Label texts depend on the points and the label switches, laid-out runs also on the view. Pan and
// zoom must therefore keep the text slots although they replace the runs. As in the frame test,
// the changes add up from one entry to the next.
TEST_F(KeptFixture, LabelTextsAreKeptAcrossViewsAndBuiltAnewForNewTexts) {
    struct Change {
        const char* name;
        std::function<void()> apply;
        bool new_texts;
    };
    const Change changes[] = {
        {"pan", [&] { w().set_view(1.0, 30.5, 4.5); }, false},
        {"zoom", [&] { w().set_view(1.7, 30.5, 4.5); }, false},
        {"dark theme", [&] { shell.global_settings.is_dark_theme = true; }, false},
        {"height edited", [&] {
             execute_command(doc, std::make_shared<EditPointHeightCommand>(lattice[3], 12.25));
         }, true},
        {"names off", [&] { shell.toggles.show_point_names = false; }, true},
        {"refresh", [&] { w().refresh_view(); }, true},
    };
    render();
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        // Copied, because the render below may replace the slots, whereas after refers to the live
        // list.
        const auto before = w()._label_texts.parts;
        change.apply();
        const QImage kept = render();
        const auto& after = w()._label_texts.parts;
        // A part with no label in view leaves its slot empty.
        ASSERT_TRUE(std::any_of(after.begin(), after.end(), [](const auto& s) { return s->texts.has_value(); }));
        for (const auto& slot : after) {
            if (!slot->texts)
                continue;
            // Each entry's text as the label rules make it.
            for (std::size_t i = 0; i < slot->texts->count(); ++i) {
                // A slot covers a consecutive stretch of the points cache, and text() takes the
                // index in that cache, not the position in the slot. With first = 40 and i = 2 the
                // text belongs to cache entry 42.
                const std::size_t entry = slot->texts->first + i;
                ASSERT_EQ(slot->texts->text(entry).toString(),
                          point_label_text(*w()._get_points_cache()[entry].point, shell.toggles));
            }
        }
        EXPECT_EQ(after != before, change.new_texts);
        ASSERT_EQ(differing_pixels(kept, render_fresh()), 0);
    }
}

// The parts of a kept layer are merged by runs of rows that hold any pixel; the result is
// the first image with every part drawn whole over it, in order, and the parts are left
// transparent for their next painting.
TEST(KeptLayerMerge, SameAsDrawingEachPartWholeAndPartsLeftClear) {
    // The fixed seed repeats the same pixels from run to run, so a failure can be reproduced.
    std::mt19937 rng(7);
    // In a premultiplied format no colour channel may exceed alpha, so the channels are drawn from
    // 0 to alpha; alpha 0 gives a fully clear pixel.
    auto premultiplied = [&](int alpha) {
        std::uniform_int_distribution<int> channel(0, alpha);
        return qRgba(channel(rng), channel(rng), channel(rng), alpha);
    };
    const QSize size(333, 257);
    // Per part: which rows hold pixels (every row, a few runs, none) and how dense.
    struct Part { int first_row, last_row, every; };
    // The rows run from 0 to 256. The list has parts that cover everything, one that ends at the
    // last row, a short run inside another part's rows, and {0, -1, 1}, whose loop never runs and
    // which stays empty.
    const Part parts[] = {{0, 256, 1}, {10, 40, 3}, {200, 256, 1}, {0, -1, 1}, {31, 33, 7}, {0, 256, 5}};
    QImage into(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            into.setPixel(x, y, premultiplied(std::uniform_int_distribution<int>(0, 255)(rng)));
    std::vector<QImage> images;
    for (const Part& part : parts) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // The first column shifts from row to row, so sparse parts do not form straight columns.
        // With every = 7, row 31 starts at 403 % 7 = 4 and row 32 at 416 % 7 = 3.
        for (int y = part.first_row; y <= part.last_row; ++y)
            for (int x = (y * 13) % part.every; x < size.width(); x += part.every) {
                // About one pixel in four is forced opaque and the rest get a random alpha, so the
                // merge meets both plain replacement and blending.
                const int alpha = std::uniform_int_distribution<int>(0, 3)(rng) == 0
                                      ? 255 : std::uniform_int_distribution<int>(0, 255)(rng);
                image.setPixel(x, y, premultiplied(alpha));
            }
        images.push_back(image);
    }
    // The reference has to be made before merge(), which writes into the first image and clears
    // the parts. Drawing with the painter's default mode, in list order, defines the right answer.
    QImage expected = into.copy();
    {
        QPainter painter(&expected);
        for (const QImage& image : images)
            painter.drawImage(0, 0, image);
    }
    // merge() gets pointers because it changes the parts as well as the target. They stay valid
    // since the vector does not grow any more.
    std::vector<QImage*> pointers;
    for (QImage& image : images)
        pointers.push_back(&image);
    ASSERT_TRUE(KeptLayer::merge(into, pointers));
    EXPECT_EQ(differing_pixels(into, expected), 0);
    QImage clear(size, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    for (const QImage& image : images)
        EXPECT_EQ(differing_pixels(image, clear), 0);
}
