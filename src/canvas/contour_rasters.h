#pragma once

#include "canvas/job_runner.h"
#include "canvas/layer_caches.h"
#include "canvas/layer_jobs.h"
#include "canvas/painters.h"
#include "core/contours/contour_smoothing.h"

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <algorithm>
#include <cmath>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

// Side of a contour tile in widget pixels.
inline constexpr int kContourTileSize = 512;
// The raster strokes keep every thin segment within one cell of this many pixels.
inline constexpr int kRasterCell = 16;

// The zoom bucket of a zoom factor: zoom x 100 / 15 rounded half to even (1.0 -> 7,
// 1.5 -> 10, 0.375 -> 2); 0 when it cannot be computed.
int zoom_bucket(double zoom_factor);

// The top-left corners of the tiles that cover a widget of width x height pixels,
// row by row.
std::vector<QPoint> contour_tiles_covering(int width, int height);

// The raster strokes of some contours in widget pixels. A thin pen draws an aliased
// polyline pixel by pixel, each step depending on the steps before it and on where the
// device clipped it, so the other contours are kept as independent segments that never
// leave a cell of kRasterCell pixels (the widget's right and bottom edges cut them too);
// drawn into a piece painted a cell beyond what it shows (raster_painted_area), they
// give the same pixels in a tile, a band and the widget-size raster. The 2 px pen of the
// index contours fills its outline, which clipping does not change; they stay whole.
struct RasterStrokes {
    struct Piece {
        QPolygonF line;
        QRectF box;
    };
    // The thin segments ordered by the row of cells they lie in (row 0: above the
    // widget); those of row r are [row_start[r], row_start[r + 1]).
    std::vector<QLineF> thin;
    std::vector<std::size_t> row_start;
    std::vector<Piece> thick;
    static int row_of(double y) { return std::max(0, int(std::floor(y / kRasterCell)) + 1); }
    // Orders the segments collected so far by their rows (rows[i]: the row of thin[i]).
    void sort_thin_by_rows(const std::vector<int>& rows);
};

// Flattens the contours in [first, last) whose bounds, mapped to pixels and widened by
// 2 px, meet `area`, against the whole widget (widget_size), and keeps the strokes that
// meet it. A token that turns cancelled stops the work between contours.
void collect_raster_strokes(const ContourPath* first, const ContourPath* last, const ScreenMap& map,
                            const QSize& widget_size, const QRect& area, RasterStrokes& out,
                            const JobToken* token = nullptr);
// Draws the strokes that meet `area` without antialiasing: index contours RGB(120,72,0)
// 2 px over the others RGB(160,100,40) 1 px, round joins and caps.
void draw_raster_strokes(QPainter& painter, const std::vector<const RasterStrokes*>& sets,
                         const QRect& area);
// Both in one: the raster contours of `area`.
void stroke_raster_contours(QPainter& painter, const std::vector<ContourPath>& paths,
                            const ScreenMap& map, const QSize& widget_size, const QRect& area,
                            const JobToken* token = nullptr);

// A transparent ARGB32-premultiplied image of `area` (widget pixels; device pixel ratio
// dpr) with the raster contours of the widget painted into it.
QImage paint_contour_raster(const std::vector<ContourPath>& paths, const ScreenMap& map,
                            const QSize& widget_size, const QRect& area, qreal dpr,
                            const JobToken* token = nullptr);

// A part of a contour raster: the widget rectangle it shows and the larger one it was
// painted from.
struct RasterPiece {
    QRect shown;
    QRect painted;
    QImage image;  // of `painted`
    // Draws the shown part at its place, in widget coordinates.
    void draw(QPainter& painter) const;
};

// What a piece showing `shown` is painted from: `shown` grown by one cell on each side
// that lies inside the widget, so that no contour segment next to the shown part is
// clipped by the image's edge.
QRect raster_painted_area(const QRect& shown, const QSize& widget_size);
RasterPiece paint_raster_piece(const std::vector<ContourPath>& paths, const ScreenMap& map,
                               const QSize& widget_size, const QRect& shown, qreal dpr,
                               const JobToken* token = nullptr);

// Key of a zoom-bucket raster: (bucket, dark).
struct LodKey {
    int bucket = 0;
    bool dark = false;
    bool operator<(const LodKey& o) const { return std::tie(bucket, dark) < std::tie(o.bucket, o.dark); }
    bool operator==(const LodKey& o) const { return bucket == o.bucket && dark == o.dark; }
};

// Key of a contour tile: (bucket, dark, column, row).
struct TileKey {
    int bucket = 0;
    bool dark = false;
    int column = 0;
    int row = 0;
    bool operator<(const TileKey& o) const {
        return std::tie(bucket, dark, column, row) < std::tie(o.bucket, o.dark, o.column, o.row);
    }
    bool operator==(const TileKey& o) const {
        return bucket == o.bucket && dark == o.dark && column == o.column && row == o.row;
    }
};

// What decides the pixels of the interaction raster: the widget size and pixel ratio,
// the zoom factor, the whole-pixel offsets, the theme, the contour set and the view
// transform's scale and origin (which a new point outside the old extent changes).
struct InteractKey {
    int width = 0, height = 0;
    qreal dpr = 1.0;
    double zoom = 0.0;
    long long offset_x = 0, offset_y = 0;
    bool dark = false;
    std::uint64_t contours_generation = 0;
    std::size_t contours_size = 0;
    std::uint64_t cache_epoch = 0;
    double scale = 0.0, min_east = 0.0, min_north = 0.0;
    bool has_paths = false;

    bool operator==(const InteractKey& o) const {
        return width == o.width && height == o.height && dpr == o.dpr && zoom == o.zoom &&
               offset_x == o.offset_x && offset_y == o.offset_y && dark == o.dark &&
               contours_generation == o.contours_generation && contours_size == o.contours_size &&
               cache_epoch == o.cache_epoch && scale == o.scale && min_east == o.min_east &&
               min_north == o.min_north && has_paths == o.has_paths;
    }
    bool operator!=(const InteractKey& o) const { return !(*this == o); }
};

// A widget-size raster painted on the frame-paint pool while the frame paints its other
// layers: the contours are flattened in parts of about equal size, and once the last
// part is done each band of whole cells is painted from the strokes of all parts.
class BandedRaster {
public:
    BandedRaster(ContourSnapshot paths, const ScreenMap& map, const QSize& widget, qreal dpr,
                 int parts, const std::vector<QRect>& bands);
    // Waits for the work still running.
    ~BandedRaster();
    BandedRaster(const BandedRaster&) = delete;
    BandedRaster& operator=(const BandedRaster&) = delete;

    // Waits for every band: the bands, or no value when a part or a band failed.
    std::optional<std::vector<RasterPiece>> take();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::vector<std::future<void>> bands_done_;
};

// The bands of a widget-size raster: whole cells high, about `count` of them.
std::vector<QRect> raster_bands(int width, int height, int count);

// An interaction raster being painted for a frame (no raster: one without contours).
struct PendingInteractRaster {
    InteractKey key;
    std::unique_ptr<BandedRaster> raster;
};

// The canvas's contour rasters: the interaction raster (painted in bands as part of a
// frame), the zoom-bucket rasters and the tiles of the current bucket (built on the job
// runner), and the timer that starts a bucket job.
struct ContourRasters {
    std::optional<InteractKey> interact_key;
    std::vector<RasterPiece> interact_bands;  // empty: a raster without contours
    std::uint64_t interact_serial = 0;       // changes with every (re)built interaction raster

    std::map<LodKey, RasterPiece> lod_cache;
    std::map<TileKey, RasterPiece> tile_cache;
    int kept_bucket = 0;  // the bucket whose rasters and tiles are kept
    int tile_size = kContourTileSize;

    bool has_interact() const { return interact_key.has_value(); }
    void drop_interact() {
        interact_key.reset();
        interact_bands.clear();
    }
    // Keeps only the rasters and tiles of one bucket.
    void keep_only_bucket(int bucket);
    void drop_all() {
        drop_interact();
        lod_cache.clear();
        tile_cache.clear();
    }
    // Bytes held by every raster and tile.
    std::size_t bytes() const;
};

// Runner keys of the raster jobs.
QString lod_job_key(const LodKey& key);
QString tile_job_key(const TileKey& key);
