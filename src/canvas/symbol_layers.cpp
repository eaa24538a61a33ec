/*
 * Turns the area symbols of one kind into entries whose pattern needs no further computation at
 * paint time. For each area the pattern is generated within the budget still left, then its lines,
 * circles and triangles go into the entry in world coordinates while one bounding rectangle grows
 * around them for later culling. Areas with fewer than three outline points yield no entry, so an
 * entry's index need not match its area's.
 */
#include "canvas/symbol_layers.h"

#include <algorithm>

namespace {

QPointF world(const PlanPosition& p) { return QPointF(p.east, p.north); }

}  // namespace

std::vector<AreaPatternEntry> build_area_pattern_entries(AreaSymbolKind kind,
                                                         const std::vector<AreaSymbol>& areas,
                                                         const QString& scale_text,
                                                         double budget) {
    std::vector<AreaPatternEntry> out;
    const double k = symbol_scale_factor(scale_text);
    for (const AreaSymbol& area : areas) {
        if (area.contour.size() < 3)
            continue;
        const std::vector<PlanPosition> outline = area_outline(area);
        if (outline.size() < 3)
            continue;
        AreaPattern pattern = build_area_pattern(kind, PatternSink::Canvas, outline, k, budget);
        AreaPatternEntry e;
        e.refusal = pattern.refusal;
        e.primitives = pattern.primitive_count();
        // What this area used is gone for the next one: from a budget of 100, an area with 70
        // primitives leaves 30.
        budget -= double(e.primitives);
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
        // The circles are moved out of the pattern, so the loop that reads them for the bounds has
        // to run first.
        e.circles = std::move(pattern.circles);
        if (!pattern.triangles.empty()) {
            // Cells that keep all 12 triangles apart from the others: a frame zoomed out
            // stamps them whole.
            const PatternParameters p = pattern_parameters(kind, PatternSink::Canvas, k);
            e.cell_width = p.cell_width;
            e.cell_height = p.cell_height;
            // The triangles lie one after another, cell by cell, so next runs on across the cells
            // and advances once per set mask bit. The inner loop clears the lowest set bit each
            // round: mask 0x005 goes to 0x004 and then to 0, taking two triangles.
            std::size_t next = 0;
            for (std::size_t cell = 0; cell < pattern.nodes.size(); ++cell) {
                const std::uint16_t mask = pattern.tile_masks[cell];
                const bool whole = mask == 0xFFF;
                if (whole)
                    e.whole_cells.push_back(world(pattern.nodes[cell]));
                QPainterPath& path = whole ? e.whole_cell_stones : e.stones;
                for (std::uint16_t m = mask; m; m = std::uint16_t(m & (m - 1))) {
                    const PatternTriangle& t = pattern.triangles[next++];
                    path.moveTo(world(t[0]));
                    path.lineTo(world(t[1]));
                    path.lineTo(world(t[2]));
                    path.closeSubpath();
                }
            }
            bounds = bounds.united(e.stones.boundingRect()).united(e.whole_cell_stones.boundingRect());
        }
        e.bounds = bounds;
        out.push_back(std::move(e));
    }
    return out;
}
