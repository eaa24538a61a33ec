#include "canvas/symbol_layers.h"

#include <algorithm>

namespace {

QPointF world(const PlanPosition& p) { return QPointF(p.east, p.north); }

}  // namespace

std::vector<AreaPatternEntry> build_area_pattern_entries(AreaSymbolKind kind,
                                                         const std::vector<AreaSymbol>& areas,
                                                         const QString& scale_text) {
    std::vector<AreaPatternEntry> out;
    const double k = symbol_scale_factor(scale_text);
    for (const AreaSymbol& area : areas) {
        if (area.contour.size() < 3)
            continue;
        const std::vector<PlanPosition> outline = area_outline(area);
        if (outline.size() < 3)
            continue;
        AreaPattern pattern = build_area_pattern(kind, PatternSink::Canvas, outline, k);
        AreaPatternEntry e;
        e.refusal = pattern.refusal;
        e.outline.reserve(int(outline.size()));
        for (const PlanPosition& v : outline)
            e.outline << world(v);
        QRectF bounds = e.outline.boundingRect();
        auto grow = [&bounds](double x0, double y0, double x1, double y1) {
            bounds = bounds.united(QRectF(QPointF(x0, y0), QPointF(x1, y1)));
        };
        e.segments.reserve(pattern.segments.size());
        for (const PatternSegment& s : pattern.segments) {
            e.segments.emplace_back(world(s.a), world(s.b));
            grow(std::min(s.a.east, s.b.east), std::min(s.a.north, s.b.north),
                 std::max(s.a.east, s.b.east), std::max(s.a.north, s.b.north));
        }
        for (const PatternCircle& c : pattern.circles)
            grow(c.centre.east - c.radius, c.centre.north - c.radius, c.centre.east + c.radius,
                 c.centre.north + c.radius);
        e.circles = std::move(pattern.circles);
        if (!pattern.triangles.empty()) {
            e.stones.reserve(int(pattern.triangles.size() * 4));
            for (const PatternTriangle& t : pattern.triangles) {
                e.stones.moveTo(world(t[0]));
                e.stones.lineTo(world(t[1]));
                e.stones.lineTo(world(t[2]));
                e.stones.closeSubpath();
            }
            bounds = bounds.united(e.stones.boundingRect());
        }
        e.bounds = bounds;
        out.push_back(std::move(e));
    }
    return out;
}
