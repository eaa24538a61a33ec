// The canvas's contour rasters: which raster a frame shows, when jobs start, and what
// happens to their keys and results.
#include "canvas/drawing_widget.h"
#include "support/fake_shell.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

const QColor kThin(160, 100, 40), kThick(120, 72, 0);

// 800 x 600, extent 0..700 east and 0..500 north at 1 px per metre: pixel column
// 50 + east, row 549 - north.
struct RasterFixture : ::testing::Test {
    // The canvas is built from doc and shell, so they come first and are destroyed after it.
    ProjectDocument doc;
    FakeShell shell;
    std::unique_ptr<DrawingWidget> canvas;

    void SetUp() override {
        canvas = std::make_unique<DrawingWidget>(doc, shell);
        canvas->resize(800, 600);
        canvas->set_view(1.0, 0.5, 0.5);
        // This keeps the pointer outside the 800 x 600 frame.
        canvas->mouse_position = QPointF(-500, -500);
        // make_point takes north before east, so these corners span 500 m north and 700 m east.
        // With 50 pixels of padding per side that fills 800 x 600 at 1 px per metre.
        doc.points.push_back(make_point("c0", 0, 0, 0));
        doc.points.push_back(make_point("c1", 500, 700, 0));
        shell.toggles.show_point_names = false;
        shell.toggles.show_points = false;
        for (int k = 0; k < 10; ++k) {
            ElevationContour c;
            c.elevation = k;
            c.thick = k % 5 == 0;
            c.polylines = {{{20, 20.0 + 45 * k}, {680, 30.0 + 45 * k}}};
            doc.elevation_contours.push_back(c);
        }
    }
    void TearDown() override {
        // The workers must finish before the fixture's members go. The check is needed because one
        // test destroys the canvas itself.
        if (canvas)
            canvas->jobs().wait_for_workers();
    }
    DrawingWidget& w() { return *canvas; }

    // Paints straight into an image, with no paint event involved. Both flags stay set on the
    // canvas after the call.
    QImage frame(bool fast, bool interacting = false) {
        w()._fast_path_override = fast;
        w()._interacting = interacting;
        QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        w().paintFrame(painter, QRect(0, 0, 800, 600));
        painter.end();
        return image;
    }
    // Only exact matches count, so pixels blended by antialiasing are left out.
    static int count(const QImage& img, const QColor& c) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixelColor(x, y) == c;
        return n;
    }
    std::uint64_t serial() const { return canvas->_contour_rasters.interact_serial; }
    bool idle() { return w().jobs().in_flight() == 0; }
    LodKey current_lod() const { return LodKey{canvas->_scale_bucket(), false}; }
};

}  // namespace

TEST_F(RasterFixture, FastPathBlitsTheInteractionRasterWithThePenColours) {
    const QImage vector = frame(false);
    const QImage fast = frame(true);
    ASSERT_TRUE(w()._contour_rasters.has_interact());
    // Aliased: the exact pen colours, a few hundred pixels of each.
    EXPECT_GT(count(fast, kThin), 1000);
    EXPECT_GT(count(fast, kThick), 500);
    EXPECT_LT(count(vector, kThin), count(fast, kThin));  // antialiased edges blend
    // Row 100 is north 449, above the highest line, which reaches north 435, so the background
    // shows here.
    EXPECT_EQ(fast.pixelColor(400, 100), QColor(255, 255, 255));
}

TEST_F(RasterFixture, TheSameKeyKeepsTheRasterAPanZoomOrResizeRebuildsIt) {
    frame(true);
    const auto s0 = serial();
    frame(true);
    EXPECT_EQ(serial(), s0);
    // The offsets change from 0.5 and 0.5 to 0.9 and 0.2, but their whole parts remain 0.
    w().set_view(1.0, 0.9, 0.2);  // the same whole-pixel offsets
    frame(true);
    EXPECT_EQ(serial(), s0);

    struct Step { const char* name; std::function<void()> change; };
    const Step steps[] = {
        {"pan", [&] { w().set_view(w().zoom_factor(), w().offset_x() + 3, w().offset_y()); }},
        {"zoom", [&] { w().set_view(w().zoom_factor() * 1.1, w().offset_x(), w().offset_y()); }},
        {"resize", [&] { w().resize(900, 600); }},
        {"dark", [&] { shell.global_settings.is_dark_theme = true; }},
        // Rescales the view without a change of zoom or offsets.
        {"point outside the extent", [&] { doc.points.push_back(make_point("far", 900, 1500, 0)); }},
        {"refresh", [&] { w().refresh_view(); }},
    };
    // The steps build on one another: the canvas stays resized and the theme dark for those that
    // follow. The serial is therefore read anew before each change.
    for (const Step& step : steps) {
        const auto before = serial();
        step.change();
        frame(true);
        EXPECT_NE(serial(), before) << step.name;
    }
}

TEST_F(RasterFixture, PanAndWheelStepsShowNoContoursUntilTheyEnd) {
    const QImage img = frame(false, true);
    EXPECT_TRUE(w()._contour_rasters.has_interact());  // kept, but empty
    EXPECT_EQ(count(img, kThin) + count(img, kThick), 0);
    // Without paths no bucket or tile job starts.
    EXPECT_TRUE(idle());
    // Ending the interaction has to drop the empty raster; if it were kept, the next fast frame
    // would go on showing no contours.
    w()._end_interaction();
    EXPECT_FALSE(w()._contour_rasters.has_interact());
    EXPECT_GT(count(frame(true), kThin), 1000);
}

TEST_F(RasterFixture, ContoursToggleOffSchedulesAndShowsNothing) {
    shell.toggles.show_contours = false;
    const QImage img = frame(true);
    EXPECT_FALSE(w()._contour_rasters.has_interact());
    EXPECT_TRUE(idle());
    // The timer may not have been created yet, hence the null check.
    EXPECT_FALSE(w()._contour_lod_timer && w()._contour_lod_timer->isActive());
    EXPECT_EQ(count(img, kThin) + count(img, kThick), 0);
}

TEST_F(RasterFixture, TilesAndTheBucketRasterAreBuiltAndShownWithoutTheInteractionRaster) {
    // The waits below run the event loop, which lets the timer fire and finished jobs deliver
    // their images.
    frame(true);
    // Four tiles for 800 x 600, then the bucket raster 180 ms after the last frame.
    QTRY_COMPARE_WITH_TIMEOUT(w()._contour_rasters.tile_cache.size(), std::size_t(4), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(w()._contour_rasters.lod_cache.count(current_lod()) == 1, 5000);

    // Without the interaction raster the bucket raster shows the same contours.
    w()._contour_rasters.drop_interact();
    QImage img(800, 600, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        // The drawing step is called directly, so only the cached rasters can supply the lines,
        // not a raster made by a full frame.
        w()._draw_contour_rasters(p, w()._build_scene_state(), false);
    }
    EXPECT_GT(count(img, kThin), 1000);
    // Tiles alone as well.
    w()._contour_rasters.lod_cache.clear();
    QImage tiles(800, 600, QImage::Format_ARGB32_Premultiplied);
    tiles.fill(Qt::white);
    {
        QPainter p(&tiles);
        w()._draw_contour_rasters(p, w()._build_scene_state(), false);
    }
    // Tiles and bucket raster must agree pixel for pixel, or the lines would jump when one takes
    // over from the other.
    EXPECT_EQ(tiles, img);

    // A kept raster of contours that are gone is not shown.
    doc.elevation_contours.replace({});
    // The tile cache is left filled and no refresh is called, so it is the drawing itself that
    // must notice that the contours are gone.
    QImage none(800, 600, QImage::Format_ARGB32_Premultiplied);
    none.fill(Qt::white);
    {
        QPainter p(&none);
        w()._draw_contour_rasters(p, w()._build_scene_state(), false);
    }
    EXPECT_EQ(count(none, kThin), 0);
}

TEST_F(RasterFixture, AFailingJobFreesItsKeyAndTheNextSchedulingRetries) {
    // The counter is atomic because the probe runs on worker threads. Only tile keys reach the
    // increment, so the first four tile jobs fail and later ones succeed.
    std::atomic<int> calls{0};
    w().raster_job_probe = [&](const QString& key) {
        if (key.startsWith("tile") && calls++ < 4)
            throw std::runtime_error("out of memory");
    };
    frame(true);
    // Both conditions are needed: the fourth call happens before its failure has been dealt with,
    // and only an idle queue shows that the keys are free again.
    QTRY_VERIFY_WITH_TIMEOUT(idle() && calls.load() >= 4, 5000);
    EXPECT_TRUE(w()._contour_rasters.tile_cache.empty());
    frame(true);  // schedules the four tiles again
    QTRY_COMPARE_WITH_TIMEOUT(w()._contour_rasters.tile_cache.size(), std::size_t(4), 5000);
}

TEST_F(RasterFixture, AStaleResultIsDroppedAndFreesItsKey) {
    // The semaphore starts with no permits, so jobs block in the probe until the release. The
    // probe shares ownership of it, which keeps it alive for as long as a job may use it.
    auto gate = std::make_shared<QSemaphore>();
    w().raster_job_probe = [gate](const QString&) { gate->acquire(); };
    frame(true);
    EXPECT_EQ(w().jobs().in_flight(), 4u);  // the tiles
    w().refresh_view();  // the contours as they were are gone
    // Stopping the timer keeps a new bucket job from starting and muddling the wait for an idle
    // queue.
    w()._contour_lod_timer->stop();
    // The key is free at once, while the worker is still blocked, so a new job for the same tile
    // would not have to wait for the outdated one.
    EXPECT_FALSE(w().jobs().busy(tile_job_key(TileKey{current_lod().bucket, false, 0, 0})));
    // 100 permits are far more than the waiting jobs need, so none stays blocked.
    gate->release(100);
    QTRY_VERIFY_WITH_TIMEOUT(idle(), 5000);
    EXPECT_TRUE(w()._contour_rasters.tile_cache.empty());
}

TEST_F(RasterFixture, TheFlipHookStartsABucketJobWithoutPointerActivity) {
    frame(false);  // paths built, no raster yet
    QElapsedTimer clock;
    clock.start();
    // -1 means not started yet; a worker thread writes the value, hence the atomic.
    std::atomic<qint64> started_at{-1};
    w().raster_job_probe = [&](const QString& key) {
        if (key.startsWith("lod"))
            started_at = clock.elapsed();
    };
    w().contour_rasters_after_flip();
    QTRY_VERIFY_WITH_TIMEOUT(started_at.load() >= 0, 2000);
    // The delay is measured from just before the hook. Its lower bound lies above the 180 ms wait
    // that follows a frame.
    EXPECT_GE(started_at.load(), 190);
    EXPECT_LE(started_at.load(), 500);
    QTRY_VERIFY_WITH_TIMEOUT(w()._contour_rasters.lod_cache.count(current_lod()) == 1, 5000);
}

TEST_F(RasterFixture, OnlyTheCurrentBucketIsKept) {
    frame(true);
    QTRY_COMPARE_WITH_TIMEOUT(w()._contour_rasters.tile_cache.size(), std::size_t(4), 5000);
    // Zoom 2.0 falls into another bucket than 1.0, so the four tiles just built are out of date.
    w().set_view(2.0, 0.5, 0.5);
    frame(true);
    // The loop also passes on an empty cache: right after the frame it only matters that no old
    // tile is left. The four new ones are counted once the jobs are done.
    for (const auto& [key, piece] : w()._contour_rasters.tile_cache)
        EXPECT_EQ(key.bucket, zoom_bucket(2.0));
    QTRY_VERIFY_WITH_TIMEOUT(idle(), 5000);
    EXPECT_EQ(w()._contour_rasters.tile_cache.size(), 4u);
}

// Run under a sanitizer build too: the canvas goes away with raster jobs running.
TEST_F(RasterFixture, DestroyingTheCanvasWithJobsInFlightDoesNotCrash) {
    // The pause keeps jobs running while the canvas is being destroyed.
    w().raster_job_probe = [](const QString&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    };
    frame(true);
    // Starts the bucket job directly, without waiting for the timer, so that it joins the four
    // tiles in flight.
    w()._rebuild_contour_lod_async();
    EXPECT_GE(w().jobs().in_flight(), 4u);
    canvas.reset();
    // Handles events still queued after the canvas is gone; a late job result must not reach the
    // destroyed widget.
    QCoreApplication::processEvents();
    SUCCEED();
}
