#include "exchange/dxf_symbols.h"

#include "exchange/dxf_export.h"

#include <algorithm>

namespace {

constexpr std::int32_t kMaskTrueColor = 0xFEFEFE;
constexpr double kDashedScale = 0.05;

std::vector<QPointF> plan_vertices(const std::vector<PointPtr>& points) {
    std::vector<QPointF> out;
    out.reserve(points.size());
    for (const PointPtr& p : points)
        if (p)
            out.emplace_back(p->east, p->north);
    return out;
}

// One of the five area kinds in the order they are written.
struct AreaKind {
    const Collection<AreaSymbol> ProjectDocument::*list;
    int layer;
};

const AreaKind kAreaKinds[] = {
    {&ProjectDocument::forest_areas, kLayerVegetation},
    {&ProjectDocument::grass_areas, kLayerVegetation},
    {&ProjectDocument::lawn_areas, kLayerVegetation},
    {&ProjectDocument::stone_areas, kLayerStones},
    {&ProjectDocument::bush_areas, kLayerVegetation},
};

// One of the four hachure kinds in the order they are written.
struct HachureKind {
    const Collection<LineSymbol> ProjectDocument::*list;
    int layer;
    int color;
    bool strokes_with_symbol;  // rock strokes follow every symbol in a pass of their own
    bool circles;
};

const HachureKind kHachureKinds[] = {
    {&ProjectDocument::cliff_symbols, kLayerCliff, 33, true, false},
    {&ProjectDocument::rock_symbols, kLayerRock, 33, false, false},
    {&ProjectDocument::slope_symbols, kLayerSlope, 7, true, false},
    {&ProjectDocument::slope_fortified_symbols, kLayerSlope, 7, true, true},
};

void write_strokes(DxfWriter& w, const DxfProps& p, const LineSymbol& symbol) {
    for (const Stroke& s : symbol.strokes)
        w.line(p, {s[0], s[1], 0.0}, {s[2], s[3], 0.0});
}

void write_hachure(DxfWriter& w, const HachureKind& kind, const LineSymbol& symbol, double k) {
    const std::vector<QPointF> upper = plan_vertices(symbol.upper);
    const std::vector<QPointF> lower = plan_vertices(symbol.lower);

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

    DxfProps edge;
    edge.layer = kind.layer;
    edge.color = kind.color;
    edge.lineweight = kDxfThinLineweight;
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

}  // namespace

int write_dxf_symbols(DxfWriter& w, const ProjectDocument& doc, double k) {
    int refused = 0;
    for (const AreaKind& kind : kAreaKinds) {
        DxfProps outline;
        outline.layer = kind.layer;
        outline.color = 7;
        outline.lineweight = kDxfThinLineweight;
        outline.dashed = true;
        outline.linetype_scale = kDashedScale;
        for (const AreaSymbol& area : doc.*kind.list) {
            const std::vector<QPointF> ring = plan_vertices(area.contour);
            if (ring.size() < 3)
                continue;
            w.lwpolyline(outline, ring.data(), ring.size(), 0.0, true);
        }
    }

    for (const HachureKind& kind : kHachureKinds)
        for (const LineSymbol& symbol : doc.*kind.list)
            write_hachure(w, kind, symbol, k);

    DxfProps rock;
    rock.layer = kLayerRock;
    rock.color = 33;
    rock.lineweight = kDxfThinLineweight;
    for (const LineSymbol& symbol : doc.rock_symbols)
        write_strokes(w, rock, symbol);
    return refused;
}
