/*
 * Clips pattern triangles against one area outline through GEOS. The constructor opens a context
 * and prepares the outline once, and both stay in State; each intersection then builds a
 * short-lived triangle polygon, cuts it with the outline and copies the resulting rings into plain
 * vectors, so no GEOS object leaves the class. A failure during construction does not throw but
 * leaves the outline null, which usable() reports and intersect() answers with nullopt. The calls
 * on one object share its context, so they must not run on several threads at once, although
 * intersect() is const.
 */
#include "exchange/geos_clip.h"

#include <geos_c.h>

#include <cmath>

namespace {

// GEOS reports through these; its messages are not shown anywhere.
void ignore_message(const char*, void*) {}

using Context = GEOSContextHandle_t;

// Takes n vertices without the closing one; n must not be zero, because of the remainder below.
// The polygon belongs to the caller, and null means that GEOS failed.
GEOSGeometry* make_polygon(Context ctx, const PlanPosition* v, std::size_t n) {
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, unsigned(n + 1), 2);
    if (!seq)
        return nullptr;
    for (std::size_t i = 0; i <= n; ++i) {
        // The remainder closes the ring that GEOS requires: for a triangle, i runs from 0 to 3 and
        // reads vertices 0, 1, 2, 0.
        const PlanPosition& p = v[i % n];
        if (!GEOSCoordSeq_setXY_r(ctx, seq, unsigned(i), p.east, p.north)) {
            GEOSCoordSeq_destroy_r(ctx, seq);
            return nullptr;
        }
    }
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(ctx, seq);  // owns seq, also on failure
    if (!shell)
        return nullptr;
    GEOSGeometry* polygon = GEOSGeom_createPolygon_r(ctx, shell, nullptr, 0);
    if (!polygon)
        GEOSGeom_destroy_r(ctx, shell);
    return polygon;
}

// The polygons of a geometry (itself, its parts, or the polygonal members of a collection).
void collect_polygons(Context ctx, const GEOSGeometry* g, std::vector<const GEOSGeometry*>& out) {
    // The collected pointers are borrowed from g and valid only while it lives. Points and lines,
    // such as those left where a triangle merely touches the outline, fall to the default case and
    // are dropped.
    switch (GEOSGeomTypeId_r(ctx, g)) {
    case GEOS_POLYGON:
        if (GEOSisEmpty_r(ctx, g) == 0)
            out.push_back(g);
        break;
    case GEOS_MULTIPOLYGON:
    case GEOS_GEOMETRYCOLLECTION: {
        const int n = GEOSGetNumGeometries_r(ctx, g);
        for (int i = 0; i < n; ++i)
            if (const GEOSGeometry* part = GEOSGetGeometryN_r(ctx, g, i))
                collect_polygons(ctx, part, out);
        break;
    }
    default:
        break;
    }
}

}  // namespace

struct GeosOutlineClip::State {
    Context ctx = nullptr;
    // Stays null until the constructor has succeeded; usable() and intersect() test only this.
    GEOSGeometry* outline = nullptr;  // a Polygon or a MultiPolygon

    ~State() {
        // The geometry goes before the context, whose handle is needed to destroy it. Either may
        // be null after an early return.
        if (outline)
            GEOSGeom_destroy_r(ctx, outline);
        if (ctx)
            GEOS_finish_r(ctx);
    }
};

GeosOutlineClip::GeosOutlineClip(const std::vector<PlanPosition>& outline) : state_(new State) {
    State& s = *state_;
    s.ctx = GEOS_init_r();
    if (!s.ctx || outline.size() < 3)
        return;
    GEOSContext_setErrorMessageHandler_r(s.ctx, ignore_message, nullptr);
    GEOSContext_setNoticeMessageHandler_r(s.ctx, ignore_message, nullptr);
    // Checked before any geometry is made: one infinite or NaN coordinate makes the whole outline
    // unusable.
    for (const PlanPosition& p : outline)
        if (!std::isfinite(p.east) || !std::isfinite(p.north))
            return;

    GEOSGeometry* polygon = make_polygon(s.ctx, outline.data(), outline.size());
    if (!polygon)
        return;
    // Only 1 means valid. Both 0 for invalid and 2 for an error inside GEOS go on to the repair
    // below.
    if (GEOSisValid_r(s.ctx, polygon) == 1) {
        s.outline = polygon;
        return;
    }
    // A self-crossing outline: the valid form keeps every lobe (a zero-width buffer would
    // drop the lobes of the other orientation). Lines and points it may add are dropped.
    GEOSGeometry* valid = GEOSMakeValid_r(s.ctx, polygon);
    GEOSGeom_destroy_r(s.ctx, polygon);
    if (!valid)
        return;
    // Borrowed from valid, which must therefore live until the parts are cloned.
    std::vector<const GEOSGeometry*> parts;
    collect_polygons(s.ctx, valid, parts);
    // The new collection takes over its members, while the parts still belong to valid, hence the
    // clones. The bow tie (0,0), (2,2), (2,0), (0,2) gives two triangles that meet at (1,1), and
    // both are kept.
    std::vector<GEOSGeometry*> copies;
    for (const GEOSGeometry* part : parts)
        if (GEOSGeometry* copy = GEOSGeom_clone_r(s.ctx, part))
            copies.push_back(copy);
    GEOSGeom_destroy_r(s.ctx, valid);
    if (copies.empty())
        return;
    s.outline = GEOSGeom_createCollection_r(s.ctx, GEOS_MULTIPOLYGON, copies.data(),
                                            unsigned(copies.size()));
    if (!s.outline)
        for (GEOSGeometry* copy : copies)
            GEOSGeom_destroy_r(s.ctx, copy);
}

// Defined here because the unique_ptr needs the complete State to delete it.
GeosOutlineClip::~GeosOutlineClip() = default;

bool GeosOutlineClip::usable() const { return state_->outline != nullptr; }

std::optional<std::vector<ClipRing>> GeosOutlineClip::intersect(const PatternTriangle& triangle) const {
    const State& s = *state_;
    if (!s.outline)
        return std::nullopt;
    GEOSGeometry* tri = make_polygon(s.ctx, triangle.data(), triangle.size());
    if (!tri)
        return std::nullopt;
    GEOSGeometry* result = GEOSIntersection_r(s.ctx, s.outline, tri);
    GEOSGeom_destroy_r(s.ctx, tri);
    if (!result)
        return std::nullopt;

    std::vector<const GEOSGeometry*> polygons;
    collect_polygons(s.ctx, result, polygons);
    std::vector<ClipRing> pieces;
    // A failure sets this flag and breaks instead of returning, so that result is destroyed on
    // every path. It must outlive the loop, as the polygons point into it.
    bool failed = false;
    for (const GEOSGeometry* polygon : polygons) {
        // Only the outer ring is read, so a hole inside a piece is not reported.
        const GEOSGeometry* ring = GEOSGetExteriorRing_r(s.ctx, polygon);
        const GEOSCoordSequence* seq = ring ? GEOSGeom_getCoordSeq_r(s.ctx, ring) : nullptr;
        unsigned size = 0;
        if (!seq || !GEOSCoordSeq_getSize_r(s.ctx, seq, &size)) {
            failed = true;
            break;
        }
        ClipRing piece;
        piece.reserve(size);
        // Written as i + 1 < size because the count is unsigned: size - 1 would wrap round for an
        // empty ring. A triangular piece has size 4 and gives 3 vertices.
        for (unsigned i = 0; i + 1 < size; ++i) {  // the last repeats the first
            double x = 0.0, y = 0.0;
            if (!GEOSCoordSeq_getXY_r(s.ctx, seq, i, &x, &y)) {
                failed = true;
                break;
            }
            piece.push_back({x, y});
        }
        if (failed)
            break;
        pieces.push_back(std::move(piece));
    }
    GEOSGeom_destroy_r(s.ctx, result);
    if (failed)
        return std::nullopt;
    return pieces;
}
