/*
 * Turns contour paths into pixel strokes and paints them, aliased, into whole images, tiles or
 * bands. Contours are flattened and sorted into strokes by collect_raster_strokes, drawn by
 * draw_raster_strokes, and wrapped into an image that covers a little more than it shows;
 * RasterPiece::draw later copies out only the shown part. BandedRaster runs the same two steps on
 * the paint pool: parts collect strokes side by side, and the part that finishes last starts the
 * bands, which all read the strokes of every part. The strokes must therefore be complete and
 * sorted before any band draws.
 */
#include "canvas/contour_rasters.h"

#include "core/support/numbers.h"

#include <QPen>
#include <atomic>
#include <algorithm>
#include <climits>
#include <cmath>

int zoom_bucket(double zoom_factor) {
    const double v = round_half_even(zoom_factor * 100.0 / 15.0);
    // The range is tested on the double, because converting a value that int cannot hold is
    // undefined. NaN and infinity also give 0, the bucket that very small zooms share: 0.07 gives
    // 0.47, rounded to 0.
    if (!std::isfinite(v) || v > double(INT_MAX) || v < double(INT_MIN))
        return 0;
    return int(v);
}

// Tiles at the right and bottom may reach past the widget: 1000 x 600 gives corners at x 0 and 512
// and y 0 and 512, four tiles. A zero or negative side gives no tiles.
std::vector<QPoint> contour_tiles_covering(int width, int height) {
    std::vector<QPoint> out;
    for (int y = 0; y < height; y += kContourTileSize)
        for (int x = 0; x < width; x += kContourTileSize)
            out.emplace_back(x, y);
    return out;
}

namespace {

QPen raster_pen(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCosmetic(true);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// The pixel box of a world rectangle under the mapping (y grows downwards).
QRectF pixel_box(const ScreenMap& map, const QRectF& world) {
    // The mapping flips y, so the mapped top can lie below the mapped bottom. Taking the minimum
    // and maximum gives a normalised box, which meets() needs for its comparisons.
    const QPointF a = map(world.left(), world.top());
    const QPointF b = map(world.right(), world.bottom());
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                  QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

}  // namespace

namespace {

// The cuts of the segment p-q where it crosses a multiple of `cell` in x or y (and, for
// edges, the widget's right or bottom edge), in order along the segment. A cut point
// lies exactly on its grid line.
int segment_cuts(const QPointF& p, const QPointF& q, double cell, const QSizeF* edges,
                 QPointF* out, int capacity) {
    struct Cut {
        double t;
        QPointF at;
    };
    Cut cuts[64];
    int n = 0;
    // Each cut is added only while n is below room, which keeps the writes inside both the local
    // array and the caller's buffer.
    const int room = std::min(capacity, 62);
    auto add_cuts = [&](double a, double b, double edge, bool vertical) {
        // A segment parallel to these grid lines crosses none of them, and the division by b - a
        // below would be by zero.
        if (a == b)
            return;
        auto cut_at = [&](double g) {
            // With cell 16, the segment (10,0)-(40,15) crosses x = 16 at t = 0.2 and x = 32 at t =
            // 0.73, giving the cuts (16,3) and (32,11). Only the other coordinate is interpolated;
            // g is stored as it is, so rounding cannot move the cut off its line.
            const double t = (g - a) / (b - a);
            cuts[n++] = Cut{t, vertical ? QPointF(g, p.y() + (q.y() - p.y()) * t)
                                        : QPointF(p.x() + (q.x() - p.x()) * t, g)};
        };
        const double lo = std::min(a, b), hi = std::max(a, b);
        // Starts at the first multiple strictly above lo (lo = 16 gives 32) and stops before hi,
        // so an end point that already lies on a grid line is not cut again.
        for (double g = std::floor(lo / cell + 1.0) * cell; g < hi && n < room; g += cell)
            cut_at(g);
        // An edge that is a multiple of the cell was already cut by the loop: a width of 800 adds
        // nothing here, a width of 1000 adds one cut.
        if (edges && lo < edge && edge < hi && std::fmod(edge, cell) != 0.0 && n < room)
            cut_at(edge);
    };
    add_cuts(p.x(), q.x(), edges ? edges->width() : 0.0, true);
    add_cuts(p.y(), q.y(), edges ? edges->height() : 0.0, false);
    // The x cuts and the y cuts were gathered separately; sorting by t puts them in walking order.
    // A segment through a grid corner, such as (8,8)-(24,24), yields the point (16,16) twice and
    // so a piece of zero length between them.
    std::sort(cuts, cuts + n, [](const Cut& a, const Cut& b) { return a.t < b.t; });
    for (int i = 0; i < n; ++i)
        out[i] = cuts[i].at;
    return n;
}

// The comparisons include equality, so boxes without width or height, as horizontal and vertical
// segments have, still count. QRectF::intersects would reject those.
bool meets(const QRectF& box, const QRectF& hit) {
    return box.right() >= hit.left() && box.left() <= hit.right() && box.bottom() >= hit.top() &&
           box.top() <= hit.bottom();
}

QRectF segment_box(const QLineF& l) {
    return QRectF(QPointF(std::min(l.x1(), l.x2()), std::min(l.y1(), l.y2())),
                  QPointF(std::max(l.x1(), l.x2()), std::max(l.y1(), l.y2())));
}

}  // namespace

void collect_raster_strokes(const ContourPath* first, const ContourPath* last, const ScreenMap& map,
                            const QSize& widget_size, const QRect& area, RasterStrokes& out,
                            const JobToken* token) {
    const QSizeF edges(widget_size);
    // This rectangle depends on the widget and not on area, so a contour is flattened the same way
    // whichever tile or band asks for it. Deriving it from area could make neighbouring pieces
    // disagree at their seams.
    const QRectF view(-10.0, -10.0, edges.width() + 20.0, edges.height() + 20.0);
    // The margin leaves room for the pen's width around the centre line; draw_raster_strokes uses
    // the same one.
    const QRectF hit = QRectF(area).adjusted(-2.0, -2.0, 2.0, 2.0);
    QPolygonF screen;
    QPointF cuts[64];
    std::vector<int> rows;  // the cell row of each thin segment, as they come
    // rows starts empty in each call and must match thin index by index, so thin has to start
    // empty too. Thick pieces are appended.
    out.thin.clear();
    std::size_t n = 0;
    for (const ContourPath* c = first; c != last; ++c) {
        // The token is looked at once in 32 contours. A cancelled call returns before the sort, so
        // the thin segments have no matching row_start and the result must not be drawn.
        if (token && (++n & 31) == 0 && token->cancelled())
            return;
        if (!meets(pixel_box(map, c->bounds), hit))
            continue;
        flatten_contour(c->vertices, map, view, c->thick ? 2.0 : 1.0, screen);
        if (screen.size() < 2)
            continue;
        if (!c->thick) {
            for (int i = 0; i + 1 < screen.size(); ++i) {
                const int k = segment_cuts(screen[i], screen[i + 1], kRasterCell, &edges, cuts, 64);
                QPointF from = screen[i];
                // k cuts make k + 1 pieces; the last one ends at the segment's own end point.
                for (int j = 0; j <= k; ++j) {
                    const QPointF to = j < k ? cuts[j] : screen[i + 1];
                    const QLineF line(from, to);
                    if (meets(segment_box(line), hit)) {
                        out.thin.push_back(line);
                        // A piece stays within one row of cells, so its upper end names the row: y
                        // = -3 gives row 0, y = 15.9 row 1 and y = 16 row 2.
                        rows.push_back(RasterStrokes::row_of(std::min(from.y(), to.y())));
                    }
                    from = to;
                }
            }
            continue;
        }
        RasterStrokes::Piece piece;
        piece.box = screen.boundingRect();
        piece.line = screen;
        out.thick.push_back(std::move(piece));
    }
    out.sort_thin_by_rows(rows);
}

void RasterStrokes::sort_thin_by_rows(const std::vector<int>& rows) {
    // A counting sort: few allocations, however many segments.
    int top = 0;
    for (int r : rows)
        top = std::max(top, r);
    // One extra entry holds the end of the last row. Rows {2, 0, 2} give counts {0, 1, 0, 2} and,
    // once summed, {0, 1, 1, 3}: row 0 is [0, 1), row 1 is empty and row 2 is [1, 3). Without
    // segments it is {0, 0}, an empty row 0.
    row_start.assign(std::size_t(top) + 2, 0);
    for (int r : rows)
        ++row_start[std::size_t(r) + 1];
    for (std::size_t r = 1; r < row_start.size(); ++r)
        row_start[r] += row_start[r - 1];
    // The write positions advance in a copy, so row_start keeps the start of each row. Segments of
    // one row stay in the order they were collected.
    std::vector<std::size_t> next(row_start.begin(), row_start.end() - 1);
    std::vector<QLineF> sorted(thin.size());
    for (std::size_t i = 0; i < thin.size(); ++i)
        sorted[next[std::size_t(rows[i])]++] = thin[i];
    thin = std::move(sorted);
}

void draw_raster_strokes(QPainter& painter, const std::vector<const RasterStrokes*>& sets,
                         const QRect& area) {
    const QRectF hit = QRectF(area).adjusted(-2.0, -2.0, 2.0, 2.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    // A thin segment lies within one cell: the rows of cells that meet the area, one row
    // more on each side, hold every segment that can reach it. Drawing a few more is
    // harmless: a segment outside the painted area changes no pixel a cell inside it.
    const std::size_t first_row = std::size_t(RasterStrokes::row_of(hit.top()) > 0 ? RasterStrokes::row_of(hit.top()) - 1 : 0);
    // For an area from y = 160 to 176, hit spans 158 to 178, which are rows 10 to 12; with the
    // extra row on each side, rows 9 to 13 are drawn.
    const std::size_t last_row = std::size_t(RasterStrokes::row_of(hit.bottom()) + 1);
    painter.setPen(raster_pen(QColor(160, 100, 40), 1));
    for (const RasterStrokes* set : sets)
        if (set->row_start.size() >= 2) {
            // row_start ends at the highest row this set uses. Clamping both indices to its last
            // entry makes lo equal hi for an area below all segments, and nothing is drawn.
            const std::size_t lo = set->row_start[std::min(first_row, set->row_start.size() - 1)];
            const std::size_t hi = set->row_start[std::min(last_row + 1, set->row_start.size() - 1)];
            if (hi > lo)
                painter.drawLines(set->thin.data() + lo, int(hi - lo));
        }
    // Index contours over the others. A 2 px pen fills the outline of its stroke, and a
    // vertex's join depends on its two segments only: the runs of segments that meet
    // the area give the pixels of the whole polyline there.
    painter.setPen(raster_pen(QColor(120, 72, 0), 2));
    QPolygonF run;
    for (const RasterStrokes* set : sets)
        for (const RasterStrokes::Piece& piece : set->thick) {
            if (!meets(piece.box, hit))
                continue;
            if (hit.contains(piece.box)) {
                painter.drawPolyline(piece.line);
                continue;
            }
            const QPolygonF& line = piece.line;
            run.clear();
            // Consecutive segments that meet the area are gathered into one polyline, so their
            // joins are still drawn. If segments 1, 2 and 4 of a six-point line meet it, the runs
            // are points 1-2-3 and points 4-5.
            for (int i = 0; i + 1 < line.size(); ++i) {
                if (meets(segment_box(QLineF(line[i], line[i + 1])), hit)) {
                    if (run.isEmpty())
                        run << line[i];
                    run << line[i + 1];
                } else if (!run.isEmpty()) {
                    painter.drawPolyline(run);
                    run.clear();
                }
            }
            // A run that reaches the end of the line has not been drawn by the loop.
            if (run.size() >= 2)
                painter.drawPolyline(run);
        }
    painter.restore();
}

void stroke_raster_contours(QPainter& painter, const std::vector<ContourPath>& paths,
                            const ScreenMap& map, const QSize& widget_size, const QRect& area,
                            const JobToken* token) {
    RasterStrokes strokes;
    collect_raster_strokes(paths.data(), paths.data() + paths.size(), map, widget_size, area,
                           strokes, token);
    // Cancelled collecting may have left incomplete strokes, so nothing is painted.
    // paint_contour_raster then still returns a valid, fully transparent image, and its caller has
    // to check the token before keeping it.
    if (token && token->cancelled())
        return;
    draw_raster_strokes(painter, {&strokes}, area);
}

namespace {

// A transparent ARGB32-premultiplied image of `area` (widget pixels) at the device pixel
// ratio, painted in widget coordinates.
template <class Paint>
QImage transparent_image(const QRect& area, qreal dpr, Paint&& paint) {
    // Rounds up so that a fractional ratio loses no pixels: 101 at 1.5 gives 152. At least one
    // pixel is kept, so an empty area does not look like the failed allocation tested below.
    const QSize px(std::max(1, int(std::ceil(area.width() * dpr))),
                   std::max(1, int(std::ceil(area.height() * dpr))));
    QImage image(px, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw std::bad_alloc();
    // The ratio must be set before the painter is opened, since the painter takes its coordinate
    // scale from it. The fill is needed because a new QImage holds uninitialised pixels.
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(-area.topLeft());
    paint(painter);
    painter.end();
    return image;
}

}  // namespace

QImage paint_contour_raster(const std::vector<ContourPath>& paths, const ScreenMap& map,
                            const QSize& widget_size, const QRect& area, qreal dpr,
                            const JobToken* token) {
    return transparent_image(area, dpr, [&](QPainter& painter) {
        stroke_raster_contours(painter, paths, map, widget_size, area, token);
    });
}

// In a 1000 x 600 widget, a tile showing x 512 to 999 and y 0 to 511 is painted from x 496 to 999
// and y 0 to 527: only the left and bottom sides lie inside the widget. QRect's right() and
// bottom() are inclusive, hence the + 1 and - 1.
QRect raster_painted_area(const QRect& shown, const QSize& widget_size) {
    const int m = kRasterCell;
    const int left = shown.left() <= 0 ? shown.left() : shown.left() - m;
    const int top = shown.top() <= 0 ? shown.top() : shown.top() - m;
    const int right = shown.right() + 1 >= widget_size.width() ? shown.right() + 1 : shown.right() + 1 + m;
    const int bottom =
        shown.bottom() + 1 >= widget_size.height() ? shown.bottom() + 1 : shown.bottom() + 1 + m;
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

RasterPiece paint_raster_piece(const std::vector<ContourPath>& paths, const ScreenMap& map,
                               const QSize& widget_size, const QRect& shown, qreal dpr,
                               const JobToken* token) {
    RasterPiece piece;
    piece.shown = shown;
    piece.painted = raster_painted_area(shown, widget_size);
    piece.image = paint_contour_raster(paths, map, widget_size, piece.painted, dpr, token);
    return piece;
}

void RasterPiece::draw(QPainter& painter) const {
    if (image.isNull())
        return;
    const qreal dpr = image.devicePixelRatio();
    const QPoint offset = shown.topLeft() - painted.topLeft();
    // The source rectangle is in image pixels, so offset and size are scaled by the ratio: a 16 px
    // margin on the left at ratio 2 starts the copy at x = 32.
    const QRectF source(offset.x() * dpr, offset.y() * dpr, shown.width() * dpr,
                        shown.height() * dpr);
    painter.drawImage(QRectF(shown), image, source);
}

std::vector<QRect> raster_bands(int width, int height, int count) {
    // Height 600 with count 4 makes 38 rows and 10 rows a band: three bands of 160 px and a last
    // one of 120. A low widget can give fewer bands than asked for, and a count below 1 is taken
    // as 1.
    const int rows = (height + kRasterCell - 1) / kRasterCell;
    const int band_rows = std::max(1, (rows + std::max(1, count) - 1) / std::max(1, count));
    std::vector<QRect> out;
    for (int top = 0; top < height; top += band_rows * kRasterCell)
        out.emplace_back(0, top, width, std::min(band_rows * kRasterCell, height - top));
    return out;
}

// State shared by the object and its queued tasks, each of which holds a reference to it. No lock
// is needed: each part writes only its own strokes entry and each band only its own image, the
// vectors are sized before the first task is queued, and the atomic parts_left makes the finished
// strokes visible to the bands.
struct BandedRaster::Shared {
    ContourSnapshot paths;
    ScreenMap map;
    QSize widget;
    qreal dpr = 1.0;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;  // contour ranges of the parts
    std::vector<RasterStrokes> strokes;                       // per part
    std::vector<QRect> shown, painted;                        // per band
    std::vector<QImage> images;                               // per band
    std::vector<std::promise<void>> band_promises;
    std::atomic<int> parts_left{0};
    std::atomic<bool> failed{false};

    // Settles the band's promise on success and on failure alike, since a waiter would otherwise
    // hang. The image is stored before set_value, so whoever sees the future ready can read it.
    void paint_band(std::size_t b) {
        try {
            // A failed part fails every band, so a raster with contours missing is never handed
            // out.
            if (failed.load())
                throw std::runtime_error("contour strokes missing");
            std::vector<const RasterStrokes*> sets;
            for (const RasterStrokes& set : strokes)
                sets.push_back(&set);
            images[b] = transparent_image(painted[b], dpr, [&](QPainter& p) {
                draw_raster_strokes(p, sets, painted[b]);
            });
            band_promises[b].set_value();
        } catch (...) {
            band_promises[b].set_exception(std::current_exception());
        }
    }
};

BandedRaster::BandedRaster(ContourSnapshot paths, const ScreenMap& map, const QSize& widget,
                           qreal dpr, int parts, const std::vector<QRect>& bands)
    : shared_(std::make_shared<Shared>()) {
    Shared& s = *shared_;
    s.paths = std::move(paths);
    s.map = map;
    s.widget = widget;
    s.dpr = dpr;
    s.shown = bands;
    for (const QRect& band : bands)
        s.painted.push_back(raster_painted_area(band, widget));
    s.images.resize(bands.size());
    s.band_promises.resize(bands.size());
    // The futures are taken before any task is queued, because a band may finish while the
    // constructor is still running.
    for (std::promise<void>& p : s.band_promises)
        bands_done_.push_back(p.get_future());
    // Parts of about equal vertex counts, in contour order.
    const std::vector<ContourPath>& all = *s.paths;
    std::size_t total = 0;
    for (const ContourPath& c : all)
        total += c.vertices.size();
    // The + 1 keeps the target above zero and the number of ranges within parts. Four contours of
    // 5 vertices in 2 parts give a target of 11: the first range closes at 15 with three contours,
    // the second takes the last one.
    const std::size_t per_part = total / std::size_t(std::max(1, parts)) + 1;
    std::size_t begin = 0, acc = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        acc += all[i].vertices.size();
        if (acc >= per_part || i + 1 == all.size()) {
            s.ranges.emplace_back(begin, i + 1);
            begin = i + 1;
            acc = 0;
        }
    }
    s.strokes.resize(s.ranges.size());
    // Set to the full count before the first part is queued; counting up while queuing could let
    // an early part reach zero and start the bands too soon.
    s.parts_left = int(s.ranges.size());
    auto launch_bands = [](const std::shared_ptr<Shared>& shared) {
        for (std::size_t b = 0; b < shared->images.size(); ++b) {
            try {
                // The frame waits for the bands: they go ahead of the parts still queued.
                run_on_paint_pool([shared, b] { shared->paint_band(b); }, 1);
            } catch (...) {
                // A band that could not be queued will never run paint_band, so its promise is
                // settled here.
                shared->band_promises[b].set_exception(std::current_exception());
            }
        }
    };
    // Without contours there is no last part to start the bands, so they start now and give
    // transparent images.
    if (s.ranges.empty()) {
        launch_bands(shared_);
        return;
    }
    for (std::size_t k = 0; k < s.ranges.size(); ++k) {
        const std::shared_ptr<Shared> shared = shared_;
        auto part = [shared, k, launch_bands] {
            try {
                const auto& range = shared->ranges[k];
                const ContourPath* first = shared->paths->data() + range.first;
                // Strokes are collected for the whole widget, so one set serves every band.
                collect_raster_strokes(first, shared->paths->data() + range.second, shared->map,
                                       shared->widget, QRect(QPoint(0, 0), shared->widget),
                                       shared->strokes[k]);
            } catch (...) {
                shared->failed = true;
            }
            // Counted down after a failure too. If a failing part skipped this, the bands would
            // never start and take() and the destructor would wait forever.
            if (--shared->parts_left == 0)
                launch_bands(shared);
        };
        try {
            run_on_paint_pool(part);
        } catch (...) {
            // Not started: counted as failed and done here.
            s.failed = true;
            if (--s.parts_left == 0)
                launch_bands(shared_);
        }
    }
}

BandedRaster::~BandedRaster() {
    for (std::future<void>& f : bands_done_)
        if (f.valid())
            f.wait();
}

std::optional<std::vector<RasterPiece>> BandedRaster::take() {
    if (!wait_all(bands_done_))
        return std::nullopt;
    std::vector<RasterPiece> out;
    // The images are moved out of the shared state, so the bands can be taken only once.
    for (std::size_t b = 0; b < shared_->images.size(); ++b)
        out.push_back(RasterPiece{shared_->shown[b], shared_->painted[b], std::move(shared_->images[b])});
    return out;
}

void ContourRasters::keep_only_bucket(int bucket) {
    // Entries are filtered only when the bucket changes; one added for another bucket in between
    // stays until the next change. Both dark and light entries of the kept bucket survive, and the
    // interaction raster is not touched.
    if (bucket == kept_bucket)
        return;
    kept_bucket = bucket;
    for (auto it = lod_cache.begin(); it != lod_cache.end();)
        it = it->first.bucket == bucket ? std::next(it) : lod_cache.erase(it);
    for (auto it = tile_cache.begin(); it != tile_cache.end();)
        it = it->first.bucket == bucket ? std::next(it) : tile_cache.erase(it);
}

std::size_t ContourRasters::bytes() const {
    std::size_t total = 0;
    for (const RasterPiece& b : interact_bands)
        total += std::size_t(b.image.sizeInBytes());
    for (const auto& [key, piece] : lod_cache)
        total += std::size_t(piece.image.sizeInBytes());
    for (const auto& [key, piece] : tile_cache)
        total += std::size_t(piece.image.sizeInBytes());
    return total;
}

QString lod_job_key(const LodKey& key) {
    // Each field is set off by a colon so that different keys cannot give the same text: column
    // 12, row 3 and column 1, row 23 stay distinct in the tile keys below.
    return QStringLiteral("lod:%1:%2").arg(key.bucket).arg(int(key.dark));
}

QString tile_job_key(const TileKey& key) {
    return QStringLiteral("tile:%1:%2:%3:%4")
        .arg(key.bucket)
        .arg(int(key.dark))
        .arg(key.column)
        .arg(key.row);
}
