#include "canvas/symbol_painters.h"

#include <QPen>
#include <algorithm>
#include <cmath>

namespace {

QPen cosmetic(const QColor& color, double width, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(color, width, style);
    pen.setCosmetic(true);
    return pen;
}

QPen dashed_6_4(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setDashPattern({6.0, 4.0});
    return pen;
}

}  // namespace

// ---- area patterns ---------------------------------------------------------------------

double ensure_min_radius(double radius, const SceneState& state) {
    if (!(radius > 0.0) || !state.valid)
        return 0.0;
    const double s = std::max(state.scale, 1e-09);
    return radius * s >= 1.0 ? radius : 1.0 / s;
}

void paint_area_symbols(QPainter& painter, const PaintContext& ctx,
                        const std::vector<AreaPatternEntry>& entries) {
    const SceneState& st = ctx.state;
    if (!st.valid || !ctx.toggles.show_symbols || entries.empty())
        return;
    const QColor c = ctx.colors.area_symbol;
    const QPen outline_pen = cosmetic(c, 1, Qt::DashLine);
    const QPen pattern_pen = cosmetic(c, 1);
    // Pixels beyond the widget draw nothing: areas and circles are culled against it,
    // with a margin for the one-pixel floor and the pen.
    const auto box = world_cull_box(st, 4.0);
    const QRectF view(-4.0, -4.0, st.width + 8.0, st.height + 8.0);
    const QTransform to_widget = st.transform();

    painter.save();
    std::vector<QLineF> lines;
    for (const AreaPatternEntry& e : entries) {
        if (e.outline.size() < 2)
            continue;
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
                if (std::max(l.x1(), l.x2()) < view.left() || std::min(l.x1(), l.x2()) > view.right() ||
                    std::max(l.y1(), l.y2()) < view.top() || std::min(l.y1(), l.y2()) > view.bottom())
                    continue;
                lines.push_back(l);
            }
            if (!lines.empty())
                painter.drawLines(lines.data(), int(lines.size()));
        }
        bool filled = false;
        for (const PatternCircle& circle : e.circles) {
            const double r = ensure_min_radius(circle.radius, st) * st.scale;
            if (!(r > 0.0))
                continue;
            const QPointF centre = st.to_screen_coords(circle.centre);
            if (centre.x() + r < view.left() || centre.x() - r > view.right() ||
                centre.y() + r < view.top() || centre.y() - r > view.bottom())
                continue;
            if (circle.filled != filled) {
                filled = circle.filled;
                painter.setBrush(filled ? QBrush(c) : QBrush(Qt::NoBrush));
            }
            painter.drawEllipse(centre, r, r);
        }
        if (!e.stones.isEmpty()) {
            painter.save();
            painter.setTransform(to_widget, true);
            painter.setBrush(c);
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
        for (const Stroke& k : s.strokes)
            painter.drawLine(st.to_screen_coords({k[0], k[1]}), st.to_screen_coords({k[2], k[3]}));
    }
    if (circles && !s.circles.empty()) {
        painter.setPen(QPen(kBlack, 1));
        for (const SymbolCircle& c : s.circles) {
            const QPointF centre = st.to_screen_coords({c.e, c.n});
            const double edge = st.to_screen_coords({c.e + c.r, c.n}).x();
            const double r = std::max(1.0, std::fabs(edge - centre.x()));
            painter.drawEllipse(centre, r, r);
        }
    }
}

}  // namespace

HachureLists hachure_lists(const ProjectDocument& doc) {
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
