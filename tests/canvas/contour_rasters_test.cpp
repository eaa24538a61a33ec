/*
 * Checks how contour lines are turned into raster images and how these are cached. Paths built
 * from contours are painted once as a whole-widget raster, which then serves as the reference for
 * tiles and bands painted separately. The other tests pin the zoom buckets, the tile grid, the pen
 * colours, the band geometry and the cache's handling of a change of bucket.
 */
#include "canvas/contour_rasters.h"

#include "core/models/collection.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// Rings round (500, 350) and a few wavy lines, thick every fifth, smoothed as the
// canvas smooths them.
std::vector<ContourPath> sample_contours() {
    std::vector<ElevationContour> contours;
    for (int k = 1; k <= 30; ++k) {
        ElevationContour c;
        c.elevation = k;
        c.thick = k % 5 == 0;
        Polyline ring;
        const double r = 12.0 * k;
        // Step 48 repeats the angle of step 0, which closes the ring. For k = 5 the radius is 60
        // north and 60 * 1.3 = 78 east.
        for (int i = 0; i <= 48; ++i) {
            const double a = 2 * M_PI * i / 48;
            ring.push_back({500 + r * std::cos(a) * 1.3, 350 + r * std::sin(a)});
        }
        c.polylines.push_back(ring);
        Polyline wave;
        // The waves run from east -50 to 1150, past both sides of the world, so lines are also cut
        // off at the edges.
        for (int i = 0; i <= 60; ++i)
            wave.push_back({-50.0 + i * 20.0, 20.0 * k + 8.0 * std::sin(i * 0.7)});
        c.polylines.push_back(wave);
        contours.push_back(c);
    }
    return build_contour_paths(contours);
}

// World (0..1000 east, 0..700 north) on a widget of 1100 x 800 at 1 px per metre.
ScreenMap sample_map() {
    ScreenMap m;
    m.pad = 50;
    m.h = 800;
    m.s = 1.0;
    m.ox = 0.25;
    m.oy = -0.5;
    return m;
}

bool transparent(const QColor& c) { return c.alpha() == 0; }

}  // namespace

TEST(ContourRasters, ZoomBuckets) {
    // The finite cases fit zoom / 0.15 rounded to the nearest integer, ties to even: 0.375 gives
    // 2.5 and bucket 2, 0.525 gives 3.5 and bucket 4. NaN and a quotient too large for a bucket
    // give 0.
    const struct { double zoom; int bucket; } cases[] = {
        {1.0, 7}, {1.5, 10}, {0.67, 4}, {0.375, 2}, {0.525, 4}, {0.225, 2},
        {0.0, 0}, {1e300, 0}, {std::nan(""), 0}, {-1.0, -7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zoom_bucket(c.zoom), c.bucket) << c.zoom;
}

TEST(ContourRasters, TilesCoveringTheWidget) {
    // Tiles have a 512-pixel side and are listed row by row. 1920 / 512 is 3.75 and 1080 / 512
    // about 2.1, hence 4 columns and 3 rows below; a side of exactly 512 needs no second tile.
    EXPECT_EQ(contour_tiles_covering(800, 600),
              (std::vector<QPoint>{{0, 0}, {512, 0}, {0, 512}, {512, 512}}));
    const auto hd = contour_tiles_covering(1920, 1080);
    EXPECT_EQ(hd.size(), 12u);  // 4 columns, 3 rows
    EXPECT_EQ(hd.back(), QPoint(1536, 1024));
    EXPECT_EQ(contour_tiles_covering(512, 512), (std::vector<QPoint>{{0, 0}}));
    EXPECT_TRUE(contour_tiles_covering(0, 600).empty());
}

TEST(ContourRasters, PenColoursOnATransparentBackground) {
    ElevationContour thin, thick;
    thin.elevation = 1;
    thin.polylines = {{{100, 100}, {300, 100}}};
    thick.elevation = 5;
    thick.thick = true;
    thick.polylines = {{{100, 200}, {300, 200}}};
    const auto paths = build_contour_paths({thin, thick});
    ScreenMap m;  // pixel (50 + east, 800 - 50 - north)
    m.pad = 50;
    m.h = 800;
    const QImage img = paint_contour_raster(paths, m, QSize(400, 800), QRect(0, 0, 400, 800), 1.0);
    ASSERT_EQ(img.size(), QSize(400, 800));
    EXPECT_EQ(img.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(img.pixelColor(250, 650), QColor(160, 100, 40));  // thin at north 100
    EXPECT_EQ(img.pixelColor(250, 550), QColor(120, 72, 0));    // thick at north 200
    // Without antialiasing every pixel is either the pen or clear.
    int thick_rows = 0;
    for (int y = 545; y <= 555; ++y)
        thick_rows += img.pixelColor(250, y) == QColor(120, 72, 0);
    EXPECT_EQ(thick_rows, 2);
    EXPECT_TRUE(transparent(img.pixelColor(250, 600)));
    EXPECT_TRUE(transparent(img.pixelColor(10, 10)));
    // Rows 640 to 659 surround the thin line at row 650; one blended shade among them would show
    // antialiasing.
    for (int y = 640; y < 660; ++y) {
        const QColor c = img.pixelColor(250, y);
        EXPECT_TRUE(transparent(c) || c == QColor(160, 100, 40)) << y;
    }
}

TEST(ContourRasters, TilesAndBandsMatchTheWidgetRaster) {
    const auto paths = sample_contours();
    // The maps cover 1:1, enlarged and reduced views, with fractional offsets, so that a piece
    // which rounded positions by its own origin would differ from the whole raster.
    for (const auto& [scale, ox, oy] : {std::tuple{1.0, 0.25, -0.5}, {1.37, -123.3, 45.71},
                                        {0.61, 7.9, 3.3}}) {
        SCOPED_TRACE(scale);
        ScreenMap m = sample_map();
        m.s = scale;
        m.ox = ox;
        m.oy = oy;
        const QSize widget(1100, 800);
        const QRect all(QPoint(0, 0), widget);
        const QImage whole = paint_contour_raster(paths, m, widget, all, 1.0);
        // Every piece drawn at its place gives the whole raster where it shows.
        int inked = 0;
        // The piece is drawn on an empty widget-sized image and compared only inside the area it
        // claims to show, clipped to the widget. The first differing pixel ends the check; inked
        // counts the non-transparent ones.
        auto check = [&](const RasterPiece& piece) {
            QImage out(widget, QImage::Format_ARGB32_Premultiplied);
            out.fill(Qt::transparent);
            QPainter p(&out);
            piece.draw(p);
            p.end();
            const QRect shown = piece.shown.intersected(all);
            for (int y = shown.top(); y <= shown.bottom(); ++y)
                for (int x = shown.left(); x <= shown.right(); ++x) {
                    if (whole.pixel(x, y) != out.pixel(x, y))
                        return ::testing::AssertionFailure() << "pixel " << x << "," << y;
                    inked += qAlpha(out.pixel(x, y)) != 0;
                }
            return ::testing::AssertionSuccess();
        };
        for (const QPoint& at : contour_tiles_covering(widget.width(), widget.height())) {
            const RasterPiece tile =
                paint_raster_piece(paths, m, widget, QRect(at, QSize(512, 512)), 1.0);
            EXPECT_TRUE(check(tile)) << "tile " << at.x() << "," << at.y();
        }
        // 800 rows make four bands of 192 and a last one of 32, so the height has to be cut with
        // min.
        for (int top = 0; top < widget.height(); top += 192) {
            const QRect band(0, top, widget.width(), std::min(192, widget.height() - top));
            EXPECT_TRUE(check(paint_raster_piece(paths, m, widget, band, 1.0))) << "band " << top;
        }
        // The frame's raster: the contours flattened in parts, the bands painted from them.
        const auto snapshot = std::make_shared<const std::vector<ContourPath>>(paths);
        BandedRaster banded(snapshot, m, widget, 1.0, 3, raster_bands(widget.width(), widget.height(), 5));
        const auto bands = banded.take();
        // The result has to be tested before it is dereferenced below.
        ASSERT_TRUE(bands);
        ASSERT_EQ(bands->size(), 5u);
        for (const RasterPiece& band : *bands)
            EXPECT_TRUE(check(band)) << "frame band " << band.shown.top();
        // Two empty images would match as well, so this proves that contours were really compared.
        // The factor 3 stands for the three passes over the widget.
        EXPECT_GT(inked, 3 * 10000);  // each inked pixel seen in a tile and in two bands
    }
    const QSize widget(1100, 800);
    // Cells are 16 pixels high: 17 rows make 272 and the last 16 make 256, and 544 + 256 = 800
    // ends exactly at the widget's edge.
    const auto bands = raster_bands(1100, 800, 3);  // 50 rows of cells: 17, 17 and 16
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_EQ(bands[1], QRect(0, 272, 1100, 272));
    EXPECT_EQ(bands[2], QRect(0, 544, 1100, 256));
    // A piece is painted with 16 pixels more on every side, cut to the widget: the tile at x 512
    // starts at 496 and is 16 + 512 + 16 wide, but gains height only at the bottom, as it already
    // touches the top.
    EXPECT_EQ(raster_painted_area(QRect(512, 0, 512, 512), widget), QRect(496, 0, 528 + 16, 528));
    EXPECT_EQ(raster_painted_area(QRect(0, 0, 1100, 800), widget), QRect(0, 0, 1100, 800));
}

TEST(ContourRasters, KeepingOneBucketDropsTheOthers) {
    ContourRasters r;
    r.kept_bucket = 7;
    auto piece = [](int side) {
        RasterPiece p;
        p.image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        return p;
    };
    r.lod_cache[{7, false}] = piece(4);
    r.lod_cache[{7, true}] = piece(4);
    r.tile_cache[{7, false, 0, 0}] = piece(2);
    r.keep_only_bucket(8);
    EXPECT_TRUE(r.lod_cache.empty());
    EXPECT_TRUE(r.tile_cache.empty());
    r.lod_cache[{8, false}] = piece(4);
    // Asking again for the bucket already kept must leave its rasters alone. One 4 x 4 image at 4
    // bytes a pixel remains, 64 bytes.
    r.keep_only_bucket(8);
    EXPECT_EQ(r.lod_cache.size(), 1u);
    EXPECT_EQ(r.bytes(), 64u);
}
