/*
 * Draws area patterns and hachure symbols through the mapping of a SceneState. Area entries are
 * culled against the widget, then outlined and filled with their lines, circles and stone
 * triangles; small circles and whole stone cells come from a per-thread image cache when the
 * painter sits on whole device pixels. Hachures take two passes over the same table of kinds, and
 * the fills have to be painted before the lines because their opaque masks would cover them. Rocks
 * also have a pass of their own that does both per record.
 */
#include "canvas/symbol_painters.h"

#include <QPen>
#include <QTransform>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace {

// A cosmetic pen keeps its width in pixels under any transform, which the stone paths rely on:
// they are drawn in metres with a scaling transform active.
QPen cosmetic(const QColor& color, double width, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(color, width, style);
    pen.setCosmetic(true);
    return pen;
}

// Qt counts dash lengths in pen widths, so at the width of 2 used for lower edges the dashes are
// 12 pixels long and the gaps 8.
QPen dashed_6_4(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setDashPattern({6.0, 4.0});
    return pen;
}

// Small pattern elements stamped from images drawn once: a zoomed-out pattern holds many
// circles of a few pixel radii and many stone cells a few pixels wide, and drawing each
// costs a path and a stroke apiece. A stamp is the same antialiased circle, or the 12
// filled and outlined triangles of a whole stone cell, drawn into a small transparent
// image at a quarter-pixel position; source-over compositing of the stamp gives the
// pixels of drawing it in place (positions within an eighth of a pixel). Each paint
// thread keeps its own stamps.
class PatternStamps {
public:
    static constexpr double kMaxRadius = 8.0;     // larger circles are drawn directly
    static constexpr double kMaxCellSide = 24.0;  // larger stone cells likewise

    // Draws the circle at (x, y) device pixels; false when the painter does not map
    // logical to device pixels by a whole-pixel translation (the caller draws it then).
    static bool usable(const QPainter& painter) {
        // A stamp is copied pixel for pixel. Scaling, rotation, a fractional shift or a device
        // pixel ratio other than 1 would resample it and blur or misplace the pattern.
        const QTransform t = painter.deviceTransform();
        return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) &&
               t.dy() == std::floor(t.dy()) && painter.device() &&
               painter.device()->devicePixelRatioF() == 1.0;
    }

    void draw(QPainter& painter, const QPointF& centre, double radius, bool filled,
              const QColor& color) {
        const QuarterPixel at(centre);
        // Radii are rounded to eighths of a pixel so that near-equal circles share a stamp: 2.3
        // gives 18, drawn as 2.25.
        const int r8 = int(std::lround(radius * 8.0));
        const QImage& stamp = get(r8, at.fx, at.fy, filled, color);
        // The padding must come from the same function that get() uses, since it locates the
        // centre within the image. For r8 = 18 it is 25 / 8 + 2 = 5, in an image 11 pixels wide.
        const int pad = pad_of(r8);
        painter.drawImage(QPointF(at.ix - pad, at.iy - pad), stamp);
    }

    // The whole stone cell of w x h pixels with its lower-left corner at `corner`.
    void draw_cell(QPainter& painter, const QPointF& corner, double w, double h,
                   const QColor& color) {
        const QuarterPixel at(corner);
        const int fx = at.fx, fy = at.fy;
        // All sixteen images belong to one cell size and colour, so a change of any of these drops
        // the whole set. The size follows the scale, so zooming redraws the stamps on demand.
        if (w != cell_w_ || h != cell_h_ || color != cell_color_) {
            for (QImage& image : cells_)
                image = QImage();
            cell_w_ = w, cell_h_ = h, cell_color_ = color;
        }
        const int hc = int(std::ceil(h));
        // One slot per quarter-pixel position: fx = 1 and fy = 2 give slot 9.
        QImage& stamp = cells_[std::size_t(fy * 4 + fx)];
        if (stamp.isNull()) {
            // The extra pixel leaves room for the quarter shift: a cell 10.3 pixels wide gets 11 +
            // 4 + 1 = 16 pixels.
            stamp = QImage(int(std::ceil(w)) + 2 * kCellPad + 1, hc + 2 * kCellPad + 1,
                           QImage::Format_ARGB32_Premultiplied);
            stamp.fill(Qt::transparent);
            // This is the cell's lower-left corner inside the image. Image y grows downward, so
            // the tile's heights are subtracted from oy.
            const double ox = kCellPad + fx / 4.0, oy = kCellPad + hc + fy / 4.0;
            QPainterPath path;
            for (const auto& t : kStoneTile) {
                path.moveTo(ox + t[0] / kStoneTileWidth * w, oy - t[1] / kStoneTileHeight * h);
                path.lineTo(ox + t[2] / kStoneTileWidth * w, oy - t[3] / kStoneTileHeight * h);
                path.lineTo(ox + t[4] / kStoneTileWidth * w, oy - t[5] / kStoneTileHeight * h);
                path.closeSubpath();
            }
            QPainter p(&stamp);
            p.setRenderHint(QPainter::Antialiasing, true);
            QPen pen(color, 1);
            pen.setCosmetic(true);
            p.setPen(pen);
            p.setBrush(color);
            p.drawPath(path);
        }
        // Shifts the image so that the corner's whole pixel within it, (kCellPad, kCellPad + hc),
        // lands on (ix, iy).
        painter.drawImage(QPointF(at.ix - kCellPad, at.iy - kCellPad - hc), stamp);
    }

private:
    // A position rounded to a quarter pixel: the whole pixel and the quarters beyond it.
    struct QuarterPixel {
        double ix, iy;
        int fx, fy;
        explicit QuarterPixel(const QPointF& p) {
            // Rounding comes before the split, so a position can carry into the next pixel: 3.9
            // becomes 4.0, pixel 4 with no quarters. Using floor instead of a cast keeps the
            // quarters in 0 to 3 for negative positions too: -0.3 becomes -0.25, pixel -1 with 3
            // quarters.
            const double x = std::floor(p.x() * 4.0 + 0.5) / 4.0;
            const double y = std::floor(p.y() * 4.0 + 0.5) / 4.0;
            ix = std::floor(x), iy = std::floor(y);
            fx = int((x - ix) * 4.0), fy = int((y - iy) * 4.0);
        }
    };

    static constexpr int kCellPad = 2;
    double cell_w_ = 0.0, cell_h_ = 0.0;
    QColor cell_color_;
    std::array<QImage, 16> cells_;

    // Room around the centre for the radius and the antialiased pen.
    static int pad_of(int r8) { return (r8 + 7) / 8 + 2; }

    const QImage& get(int r8, int fx, int fy, bool filled, const QColor& color) {
        // The fields must not overlap, or different circles would share a stamp: colour from bit
        // 32, radius from bit 8, fx in bits 5 and 6, fy in bits 2 and 3, filled in bit 0.
        const std::uint64_t key = (std::uint64_t(color.rgba()) << 32) | (std::uint64_t(r8) << 8) |
                                  (std::uint64_t(fx) << 5) | (std::uint64_t(fy) << 2) |
                                  std::uint64_t(filled);
        auto it = stamps_.find(key);
        if (it != stamps_.end())
            return it->second;
        // Bounds the memory by dropping everything at once. This also ends the life of references
        // returned earlier, so a caller has to use its stamp before asking for another one.
        if (stamps_.size() > 4096)
            stamps_.clear();
        const int pad = pad_of(r8);
        QImage image(2 * pad + 1, 2 * pad + 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, true);
        QPen pen(color, 1);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.setBrush(filled ? QBrush(color) : QBrush(Qt::NoBrush));
        const double r = r8 / 8.0;
        p.drawEllipse(QPointF(pad + fx / 4.0, pad + fy / 4.0), r, r);
        // Ended by hand because the image is moved into the map while the painter is still in
        // scope.
        p.end();
        return stamps_.emplace(key, std::move(image)).first->second;
    }

    std::unordered_map<std::uint64_t, QImage> stamps_;
};

std::atomic<bool> g_stamps_enabled{true};

// The cache has no lock; it relies on each thread using only its own instance, so the reference
// must not be handed to another thread.
PatternStamps& pattern_stamps() {
    thread_local PatternStamps stamps;
    return stamps;
}

}  // namespace

// ---- area patterns ---------------------------------------------------------------------

double ensure_min_radius(double radius, const SceneState& state) {
    // Written as a negation so that a NaN radius also gives 0.
    if (!(radius > 0.0) || !state.valid)
        return 0.0;
    const double s = std::max(state.scale, 1e-09);
    // At 0.25 pixels per metre a radius of 2 m spans half a pixel, so 1 / 0.25 = 4 m is returned
    // instead.
    return radius * s >= 1.0 ? radius : 1.0 / s;
}

// The switch covers the stamps of whole stone cells as well as circles. It is read once per
// paint_area_symbols call, so a change does not affect a call already past that point.
void set_circle_stamps_enabled(bool on) { g_stamps_enabled = on; }

double area_entry_weight(const AreaPatternEntry& e) {
    // Whole cells count with their full path even though painting may stamp them, which keeps the
    // weight independent of the zoom.
    return double(e.outline.size() + e.segments.size() + 2 * e.circles.size()) +
           double(e.stones.elementCount() + e.whole_cell_stones.elementCount());
}

void paint_area_symbols(QPainter& painter, const PaintContext& ctx,
                        const std::vector<AreaPatternEntry>& entries) {
    std::vector<const AreaPatternEntry*> all;
    all.reserve(entries.size());
    for (const AreaPatternEntry& e : entries)
        all.push_back(&e);
    paint_area_symbols(painter, ctx, all.data(), all.data() + all.size());
}

void paint_area_symbols(QPainter& painter, const PaintContext& ctx,
                        const AreaPatternEntry* const* first, const AreaPatternEntry* const* last) {
    const SceneState& st = ctx.state;
    if (!st.valid || !ctx.toggles.show_symbols || first == last)
        return;
    const QColor c = ctx.colors.area_symbol;
    const QPen outline_pen = cosmetic(c, 1, Qt::DashLine);
    const QPen pattern_pen = cosmetic(c, 1);
    // Pixels beyond the widget draw nothing: areas and circles are culled against it,
    // with a margin for the one-pixel floor and the pen.
    const auto box = world_cull_box(st, 4.0);
    // The same margin as the box above, but in widget pixels, for testing single lines, circles
    // and cells after mapping.
    const QRectF view(-4.0, -4.0, st.width + 8.0, st.height + 8.0);
    const QTransform to_widget = st.transform();

    painter.save();
    // Decided once for the whole call; a null pointer sends every circle and cell down the direct
    // drawing path.
    PatternStamps* stamps =
        g_stamps_enabled && PatternStamps::usable(painter) ? &pattern_stamps() : nullptr;
    std::vector<QLineF> lines;
    for (const AreaPatternEntry* const* it = first; it != last; ++it) {
        const AreaPatternEntry& e = **it;
        if (e.outline.size() < 2)
            continue;
        // Both rectangles are in world coordinates, so top() is the smallest north. Plain
        // comparisons keep an area whose bounds are flat in one direction, which
        // QRectF::intersects would reject.
        if (box && (e.bounds.right() < box->left() || e.bounds.left() > box->right() ||
                    e.bounds.bottom() < box->top() || e.bounds.top() > box->bottom()))
            continue;
        // The outline and the lines in widget pixels: with cosmetic pens the same pixels
        // as drawing them in metres through the view transform.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(outline_pen);
        painter.drawPolygon(to_widget.map(e.outline));
        if (e.refusal != PatternRefusal::None)
            continue;
        painter.setPen(pattern_pen);
        if (!e.segments.empty()) {
            lines.clear();
            lines.reserve(e.segments.size());
            for (const QLineF& s : e.segments) {
                const QLineF l(st.to_screen_coords({s.x1(), s.y1()}), st.to_screen_coords({s.x2(), s.y2()}));
                // Only lines wholly beyond one side are dropped. A diagonal passing outside a
                // corner is still drawn, but no visible line is lost.
                if (std::max(l.x1(), l.x2()) < view.left() || std::min(l.x1(), l.x2()) > view.right() ||
                    std::max(l.y1(), l.y2()) < view.top() || std::min(l.y1(), l.y2()) > view.bottom())
                    continue;
                lines.push_back(l);
            }
            if (!lines.empty())
                painter.drawLines(lines.data(), int(lines.size()));
        }
        // Mirrors the painter's brush, which was set to NoBrush above, so that it changes only
        // between hollow and filled circles. Stamped circles leave both untouched.
        bool filled = false;
        for (const PatternCircle& circle : e.circles) {
            // The floor is applied in metres and the product is in pixels, so r is about 1 or
            // more, or 0 for a circle to be skipped.
            const double r = ensure_min_radius(circle.radius, st) * st.scale;
            if (!(r > 0.0))
                continue;
            const QPointF centre = st.to_screen_coords(circle.centre);
            if (centre.x() + r < view.left() || centre.x() - r > view.right() ||
                centre.y() + r < view.top() || centre.y() - r > view.bottom())
                continue;
            if (stamps && r <= PatternStamps::kMaxRadius) {
                stamps->draw(painter, centre, r, circle.filled, c);
                continue;
            }
            if (circle.filled != filled) {
                filled = circle.filled;
                painter.setBrush(filled ? QBrush(c) : QBrush(Qt::NoBrush));
            }
            painter.drawEllipse(centre, r, r);
        }
        if (!e.stones.isEmpty() || !e.whole_cells.empty()) {
            const double w = e.cell_width * st.scale, h = e.cell_height * st.scale;
            const bool stamp_cells =
                stamps && w <= PatternStamps::kMaxCellSide && h <= PatternStamps::kMaxCellSide;
            if (stamp_cells) {
                for (const QPointF& corner : e.whole_cells) {
                    const QPointF at = st.to_screen_coords({corner.x(), corner.y()});
                    // The position is the lower-left corner, so on screen the cell reaches from
                    // at.y() up to at.y() - h.
                    if (at.x() + w < view.left() || at.x() > view.right() ||
                        at.y() < view.top() || at.y() - h > view.bottom())
                        continue;
                    stamps->draw_cell(painter, at, w, h, c);
                }
            }
            // The inner save confines the metre transform to the stone paths; the next entry's
            // outline and lines are already in pixels and would be mapped twice under it.
            painter.save();
            painter.setTransform(to_widget, true);
            painter.setBrush(c);
            // Skipped when the cells were stamped, as they would otherwise be painted twice. The
            // partly kept cells have no stamp and always go through their path.
            if (!stamp_cells && !e.whole_cell_stones.isEmpty())
                painter.drawPath(e.whole_cell_stones);
            if (!e.stones.isEmpty())
                painter.drawPath(e.stones);
            painter.restore();
        }
    }
    painter.restore();
}

// ---- hachure symbols -------------------------------------------------------------------

namespace {

const QColor kBrown(139, 69, 19);
const QColor kBlack(0, 0, 0);
const QColor kMask(254, 254, 254);

// The look of one hachure kind; the same in both themes.
struct HachureStyle {
    HachureSymbolKind kind;
    QColor color;
};

// Masks and lines are drawn in this order of kinds.
const HachureStyle kHachureOrder[] = {
    {HachureSymbolKind::Cliff, kBrown},
    {HachureSymbolKind::Slope, kBlack},
    {HachureSymbolKind::Rock, kBrown},
    {HachureSymbolKind::FortifiedSlope, kBlack},
};

// Null points are left out, so the polygon can be shorter than pts; callers loop over the
// polygon's size, not the vector's.
QPolygonF screen_of(const SceneState& st, const std::vector<PointPtr>& pts) {
    QPolygonF poly;
    poly.reserve(int(pts.size()));
    for (const PointPtr& p : pts)
        if (p)
            poly << st.to_screen_point(*p);
    return poly;
}

void draw_band(QPainter& painter, const SceneState& st, const LineSymbol& s) {
    if (s.upper.size() < 2 || s.lower.size() < 2)
        return;
    QPolygonF band = screen_of(st, s.upper);
    const QPolygonF lower = screen_of(st, s.lower);
    // The lower edge is added backwards so that the polygon runs round the band. With upper A, B
    // and lower C, D the ring is A, B, D, C; in forward order the sides would cross and leave
    // parts unmasked.
    for (int i = lower.size() - 1; i >= 0; --i)
        band << lower[i];
    painter.setPen(Qt::NoPen);
    painter.setBrush(kMask);
    painter.drawPolygon(band, Qt::OddEvenFill);
}

// Upper edge, lower edge and strokes; circles for the kinds that carry them.
void draw_lines(QPainter& painter, const SceneState& st, const LineSymbol& s, const QColor& color,
                bool circles) {
    painter.setBrush(Qt::NoBrush);
    // Segment by segment, so that the lower edge's dashes start afresh at each vertex.
    if (s.upper.size() >= 2) {
        const QPolygonF upper = screen_of(st, s.upper);
        painter.setPen(QPen(color, 2));
        for (int i = 0; i + 1 < upper.size(); ++i)
            painter.drawLine(upper[i], upper[i + 1]);
    }
    if (s.lower.size() >= 2) {
        const QPolygonF lower = screen_of(st, s.lower);
        painter.setPen(dashed_6_4(color, 2));
        for (int i = 0; i + 1 < lower.size(); ++i)
            painter.drawLine(lower[i], lower[i + 1]);
    }
    if (!s.strokes.empty()) {
        painter.setPen(QPen(color, 1));
        // A stroke holds its two ends as consecutive east and north pairs.
        for (const Stroke& k : s.strokes)
            painter.drawLine(st.to_screen_coords({k[0], k[1]}), st.to_screen_coords({k[2], k[3]}));
    }
    if (circles && !s.circles.empty()) {
        painter.setPen(QPen(kBlack, 1));
        for (const SymbolCircle& c : s.circles) {
            const QPointF centre = st.to_screen_coords({c.e, c.n});
            // The radius is measured by mapping a point c.r further east, then held to at least
            // one pixel: 1 m at a scale of 0.5 would span 0.5 and is drawn as 1.
            const double edge = st.to_screen_coords({c.e + c.r, c.n}).x();
            const double r = std::max(1.0, std::fabs(edge - centre.x()));
            painter.drawEllipse(centre, r, r);
        }
    }
}

}  // namespace

HachureLists hachure_lists(const ProjectDocument& doc) {
    // Value initialisation makes every slot null, which the painters read as no symbols of that
    // kind.
    HachureLists lists{};
    for (HachureSymbolKind kind : {HachureSymbolKind::Cliff, HachureSymbolKind::Rock, HachureSymbolKind::Slope,
                             HachureSymbolKind::FortifiedSlope})
        lists[std::size_t(kind)] = &hachure_list(doc, kind);
    return lists;
}

void paint_hachure_fills(QPainter& painter, const PaintContext& ctx, const HachureLists& lists) {
    const SceneState& st = ctx.state;
    if (!st.valid || !ctx.toggles.show_symbols)
        return;
    painter.save();
    for (const HachureStyle& style : kHachureOrder) {
        const std::vector<LineSymbol>* list = lists[std::size_t(style.kind)];
        if (!list)
            continue;
        for (const LineSymbol& s : *list) {
            // Catching per record also ensures that the restore below is reached and balances the
            // save.
            try {
                draw_band(painter, st, s);
            } catch (...) {
            }
        }
    }
    painter.restore();
}

void paint_hachure_lines(QPainter& painter, const PaintContext& ctx, const HachureLists& lists) {
    const SceneState& st = ctx.state;
    if (!st.valid || !ctx.toggles.show_symbols)
        return;
    painter.save();
    // One handler spans all kinds, so a failure in a slope leaves the cliffs already drawn but
    // drops the remaining slopes, the rocks and the fortified slopes.
    try {
        for (const HachureStyle& style : kHachureOrder) {
            const std::vector<LineSymbol>* list = lists[std::size_t(style.kind)];
            if (!list)
                continue;
            const bool circles = style.kind == HachureSymbolKind::FortifiedSlope;
            for (const LineSymbol& s : *list)
                draw_lines(painter, st, s, style.color, circles);
        }
    } catch (...) {
    }
    painter.restore();
}

void paint_rock_symbols(QPainter& painter, const PaintContext& ctx,
                        const std::vector<LineSymbol>& rocks) {
    const SceneState& st = ctx.state;
    if (!st.valid || !ctx.toggles.show_symbols)
        return;
    painter.save();
    try {
        for (const LineSymbol& rock : rocks) {
            // The band has its own handler so that the rock's edges and strokes are still drawn
            // without it. Since band and lines alternate per record, a later rock's mask can cover
            // lines of an earlier one, unlike in the two separate hachure passes.
            try {
                draw_band(painter, st, rock);
            } catch (...) {
            }
            draw_lines(painter, st, rock, kBrown, false);
        }
    } catch (...) {
    }
    painter.restore();
}
