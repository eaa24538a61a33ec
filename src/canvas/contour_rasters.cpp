#include "canvas/contour_rasters.h"

#include "core/support/numbers.h"

#include <QPen>
#include <algorithm>
#include <climits>
#include <cmath>

int zoom_bucket(double zoom_factor) {
    const double v = round_half_even(zoom_factor * 100.0 / 15.0);
    if (!std::isfinite(v) || v > double(INT_MAX) || v < double(INT_MIN))
        return 0;
    return int(v);
}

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
    const QPointF a = map(world.left(), world.top());
    const QPointF b = map(world.right(), world.bottom());
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                  QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

}  // namespace

namespace {

// Appends the segment p-q to out, cut where it crosses a multiple of kRasterCell or the
// widget's right or bottom edge, so that every piece lies within one cell. A cut point
// lies exactly on its grid line.
void append_cut_segment(const QPointF& p, const QPointF& q, double w, double h,
                        std::vector<QLineF>& out) {
    struct Cut {
        double t;
        bool vertical;  // on a line of constant x
        double at;
    };
    Cut cuts[64];
    int n = 0;
    auto add_cuts = [&](double a, double b, double edge, bool vertical) {
        if (a == b)
            return;
        const double lo = std::min(a, b), hi = std::max(a, b);
        for (double g = std::floor(lo / kRasterCell + 1.0) * kRasterCell; g < hi && n < 60;
             g += kRasterCell)
            cuts[n++] = Cut{(g - a) / (b - a), vertical, g};
        if (lo < edge && edge < hi && std::fmod(edge, kRasterCell) != 0.0 && n < 62)
            cuts[n++] = Cut{(edge - a) / (b - a), vertical, edge};
    };
    add_cuts(p.x(), q.x(), w, true);
    add_cuts(p.y(), q.y(), h, false);
    if (n == 0) {
        out.emplace_back(p, q);
        return;
    }
    std::sort(cuts, cuts + n, [](const Cut& a, const Cut& b) { return a.t < b.t; });
    QPointF from = p;
    for (int i = 0; i < n; ++i) {
        const Cut& c = cuts[i];
        const QPointF at = c.vertical ? QPointF(c.at, p.y() + (q.y() - p.y()) * c.t)
                                      : QPointF(p.x() + (q.x() - p.x()) * c.t, c.at);
        out.emplace_back(from, at);
        from = at;
    }
    out.emplace_back(from, q);
}

}  // namespace

void stroke_raster_contours(QPainter& painter, const std::vector<ContourPath>& paths,
                            const ScreenMap& map, const QSize& widget_size, const QRect& area,
                            const JobToken* token) {
    const QPen thin = raster_pen(QColor(160, 100, 40), 1);
    const QPen thick = raster_pen(QColor(120, 72, 0), 2);
    const double w = widget_size.width(), h = widget_size.height();
    const QRectF view(-10.0, -10.0, w + 20.0, h + 20.0);
    const QRectF hit = QRectF(area).adjusted(-2.0, -2.0, 2.0, 2.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    // A thin pen draws an aliased polyline pixel by pixel, each step depending on the
    // steps before it and on where the device clipped it. Drawn as independent segments
    // that never leave a cell, into a piece painted a cell beyond what it shows (see
    // paint_raster_piece), a contour gets the same pixels in a tile, a band and the
    // widget-size raster. The 2 px pen fills its outline, which clipping does not change,
    // so index contours stay whole polylines.
    std::vector<QLineF> thin_lines;
    QPolygonF screen;
    std::vector<QPolygonF> thick_lines;
    std::size_t n = 0;
    for (const ContourPath& c : paths) {
        if (token && (++n & 31) == 0 && token->cancelled())
            break;
        const QRectF box = pixel_box(map, c.bounds);
        if (box.right() < hit.left() || box.left() > hit.right() || box.bottom() < hit.top() ||
            box.top() > hit.bottom())
            continue;
        flatten_contour(c.vertices, map, view, c.thick ? 2.0 : 1.0, screen);
        if (screen.size() < 2)
            continue;
        if (c.thick) {
            thick_lines.push_back(screen);
        } else {
            for (int i = 0; i + 1 < screen.size(); ++i)
                append_cut_segment(screen[i], screen[i + 1], w, h, thin_lines);
        }
    }
    if (token && token->cancelled()) {
        painter.restore();
        return;
    }
    // Index contours over the others.
    if (!thin_lines.empty()) {
        painter.setPen(thin);
        painter.drawLines(thin_lines.data(), int(thin_lines.size()));
    }
    painter.setPen(thick);
    for (const QPolygonF& line : thick_lines)
        painter.drawPolyline(line);
    painter.restore();
}

QImage paint_contour_raster(const std::vector<ContourPath>& paths, const ScreenMap& map,
                            const QSize& widget_size, const QRect& area, qreal dpr,
                            const JobToken* token) {
    const QSize px(std::max(1, int(std::ceil(area.width() * dpr))),
                   std::max(1, int(std::ceil(area.height() * dpr))));
    QImage image(px, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw std::bad_alloc();
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.translate(-area.topLeft());
    stroke_raster_contours(painter, paths, map, widget_size, area, token);
    painter.end();
    return image;
}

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
    const QRectF source(offset.x() * dpr, offset.y() * dpr, shown.width() * dpr,
                        shown.height() * dpr);
    painter.drawImage(QRectF(shown), image, source);
}

void ContourRasters::keep_only_bucket(int bucket) {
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
    return QStringLiteral("lod:%1:%2").arg(key.bucket).arg(int(key.dark));
}

QString tile_job_key(const TileKey& key) {
    return QStringLiteral("tile:%1:%2:%3:%4")
        .arg(key.bucket)
        .arg(int(key.dark))
        .arg(key.column)
        .arg(key.row);
}
