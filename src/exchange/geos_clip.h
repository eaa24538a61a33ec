#pragma once

#include "core/geometry/plan_geometry.h"
#include "core/symbols/area_patterns.h"

#include <memory>
#include <optional>
#include <vector>

// A polygon's ring of (east, north) vertices, the closing vertex not repeated.
using ClipRing = std::vector<PlanPosition>;

// The exact intersection of triangles with one area outline, through GEOS. The outline
// is made valid once (a self-crossing ring keeps every lobe); each intersection keeps the
// polygonal members of its result.
class GeosOutlineClip {
public:
    explicit GeosOutlineClip(const std::vector<PlanPosition>& outline);
    ~GeosOutlineClip();
    GeosOutlineClip(const GeosOutlineClip&) = delete;
    GeosOutlineClip& operator=(const GeosOutlineClip&) = delete;

    // False when the outline gave no polygon.
    bool usable() const;

    // The exterior rings of the polygonal pieces of triangle and outline, in the order
    // GEOS gives them (empty when they do not overlap); nullopt when GEOS failed.
    std::optional<std::vector<ClipRing>> intersect(const PatternTriangle& triangle) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
