#include "exchange/dxf_symbols.h"

#include "core/symbols/area_patterns.h"
#include "core/symbols/symbol_kinds.h"
#include "exchange/dxf_export.h"
#include "exchange/stone_pieces.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int32_t kMaskTrueColor = 0xFEFEFE;
constexpr double kDashedScale = 0.05;

constexpr std::size_t kMaxStoneHatchPaths = 1200;
// About the numbers a pattern primitive writes (a stone triangle: its SOLIDs and its path).
constexpr double kNumbersPerPrimitive = 16.0;
constexpr int kDiscVertices = 32;

// The area kinds in the order the drawing holds them.
const AreaSymbolKind kDxfAreaOrder[] = {AreaSymbolKind::Forest, AreaSymbolKind::Grass, AreaSymbolKind::Lawn,
                                  AreaSymbolKind::Stone, AreaSymbolKind::Bush};

// How one hachure kind is written, in the order the drawing holds them.
struct HachureLayout {
    HachureSymbolKind kind;
    int layer;
    int color;
    bool strokes_with_symbol;  // rock strokes follow every symbol in a pass of their own
    bool circles;
};

const HachureLayout kHachureLayouts[] = {
    {HachureSymbolKind::Cliff, kLayerCliff, 33, true, false},
    {HachureSymbolKind::Rock, kLayerRock, 33, false, false},
    {HachureSymbolKind::Slope, kLayerSlope, 7, true, false},
    {HachureSymbolKind::FortifiedSlope, kLayerSlope, 7, true, true},
};

void write_strokes(DxfEntityPiece& w, const DxfProps& p, const LineSymbol& symbol) {
    for (const Stroke& s : symbol.strokes)
        w.line(p, {s[0], s[1], 0.0}, {s[2], s[3], 0.0});
}

void write_hachure(DxfEntityPiece& w, const HachureLayout& kind, const LineSymbol& symbol, double k) {
    const std::vector<QPointF> upper = dxf_plan_vertices(symbol.upper);
    const std::vector<QPointF> lower = dxf_plan_vertices(symbol.lower);

    if (upper.size() >= 2 && lower.size() >= 2) {
        DxfProps mask;
        mask.layer = kind.layer;
        if (w.version() == DxfVersion::R2000) {
            mask.color = 9;
        } else {
            mask.color = 7;
            mask.true_color = kMaskTrueColor;
        }
        std::vector<QPointF> ring = upper;
        ring.insert(ring.end(), lower.rbegin(), lower.rend());
        w.hatch(mask, {ring}, 2);
    }

    const DxfProps edge = DxfProps::on(kind.layer, kind.color, kDxfThinLineweight);
    w.lwpolyline(edge, upper.data(), upper.size(), 0.0, false);
    DxfProps dashed = edge;
    dashed.dashed = true;
    dashed.linetype_scale = kDashedScale;
    w.lwpolyline(dashed, lower.data(), lower.size(), 0.0, false);

    if (kind.strokes_with_symbol)
        write_strokes(w, edge, symbol);
    if (kind.circles)
        for (const SymbolCircle& c : symbol.circles)
            w.circle(edge, c.e, c.n, c.r > 0.0 ? c.r : 0.1 * k);
}

// The stone pieces of one area: each piece as a fan of SOLIDs and as a path of the area's
// stone HATCH, which is written when it holds its most paths and at the end of the area.
void write_stones(DxfEntityPiece& w, const DxfProps& p, const AreaPattern& pattern,
                  const std::vector<PlanPosition>& outline) {
    StonePieceCutter cutter(outline);
    std::vector<std::vector<QPointF>> pieces, paths;
    for (const PatternTriangle& triangle : pattern.triangles) {
        pieces.clear();
        cutter.cut(triangle, pieces);
        for (std::vector<QPointF>& q : pieces) {
            for (std::size_t i = 1; i + 1 < q.size(); ++i)
                w.solid(p, q[0], q[i], q[i + 1], q[i + 1]);
            paths.push_back(std::move(q));
            if (paths.size() == kMaxStoneHatchPaths) {
                w.hatch(p, paths, 2);
                paths.clear();
            }
        }
    }
    w.hatch(p, paths, 2);
}

// A filled pattern circle: a solid HATCH over its 32-gon.
void write_disc(DxfEntityPiece& w, const DxfProps& p, const PatternCircle& c) {
    std::vector<QPointF> ring;
    ring.reserve(kDiscVertices);
    for (int j = 0; j < kDiscVertices; ++j) {
        const double a = 2.0 * M_PI * j / kDiscVertices;
        ring.emplace_back(c.centre.east + c.radius * std::cos(a), c.centre.north + c.radius * std::sin(a));
    }
    w.hatch(p, {ring}, 0);
}

// The pattern of one area; false when the symbols module refused it.
bool write_area_pattern(DxfEntityPiece& w, AreaSymbolKind kind, int layer, const std::vector<PlanPosition>& outline,
                        double k) {
    const AreaPattern pattern = build_area_pattern(kind, PatternSink::Dxf, outline, k);
    if (pattern.refused())
        return false;
    const DxfProps p = DxfProps::on(layer, 7);
    if (kind == AreaSymbolKind::Stone) {
        write_stones(w, p, pattern, outline);
        return true;
    }
    for_each_in_motif_order(
        pattern,
        [&](const PatternSegment& s) {
            w.line(p, {s.a.east, s.a.north, 0.0}, {s.b.east, s.b.north, 0.0});
        },
        [&](const PatternCircle& c) {
            if (c.filled)
                write_disc(w, p, c);
            else
                w.circle(p, c.centre.east, c.centre.north, c.radius);
        },
        [&](const PatternTriangle&) {});
    return true;
}

// An area's outline and pattern; false when the pattern was refused.
bool write_area(DxfEntityPiece& w, AreaSymbolKind kind, const AreaSymbol& area, double k) {
    DxfProps outline = DxfProps::on(kind == AreaSymbolKind::Stone ? kLayerStones : kLayerVegetation, 7,
                                    kDxfThinLineweight);
    outline.dashed = true;
    outline.linetype_scale = kDashedScale;
    const std::vector<QPointF> ring = dxf_plan_vertices(area.contour);
    if (ring.size() < 3)
        return true;
    w.lwpolyline(outline, ring.data(), ring.size(), 0.0, true);
    std::vector<PlanPosition> positions;
    positions.reserve(ring.size());
    for (const QPointF& v : ring)
        positions.push_back({v.x(), v.y()});
    return write_area_pattern(w, kind, outline.layer, positions, k);
}

// About the numbers a line symbol writes.
std::size_t symbol_weight(const LineSymbol& s) {
    return 4 * (s.upper.size() + s.lower.size()) + 6 * s.strokes.size() + 3 * s.circles.size() + 8;
}

}  // namespace

void write_dxf_symbols(DxfScenePieces& pieces, const ProjectDocument& doc, double k) {
    // One job per area, and a large pattern is written straight into the file.
    for (AreaSymbolKind kind : kDxfAreaOrder)
        for (const AreaSymbol& area : area_list(doc, kind)) {
            const AreaSymbol* record = &area;
            const DxfScenePieces::Job job = [kind, record, k](DxfScenePiece& out) {
                if (!write_area(out.entities, kind, *record, k))
                    ++out.refused_pattern_areas;
            };
            const double primitives = estimated_pattern_primitives(kind, PatternSink::Dxf, area_outline(area), k);
            if (primitives <= kPatternBudget && pieces.parallel().streams(kNumbersPerPrimitive * primitives))
                pieces.write_here(job);
            else
                pieces.add(job);
        }

    for (const HachureLayout& layout : kHachureLayouts) {
        const HachureLayout* kind = &layout;
        const Collection<LineSymbol>* list = &hachure_list(doc, layout.kind);
        pieces.add_ranges(list->size(), [list](std::size_t i) { return symbol_weight((*list)[i]); },
                          [kind, list, k](DxfScenePiece& out, std::size_t i) {
                              write_hachure(out.entities, *kind, (*list)[i], k);
                          });
    }

    const Collection<LineSymbol>* rocks = &doc.rock_symbols;
    pieces.add_ranges(rocks->size(), [rocks](std::size_t i) { return 6 * (*rocks)[i].strokes.size() + 1; },
                      [rocks](DxfScenePiece& out, std::size_t i) {
                          const DxfProps rock = DxfProps::on(kLayerRock, 33, kDxfThinLineweight);
                          write_strokes(out.entities, rock, (*rocks)[i]);
                      });
}
