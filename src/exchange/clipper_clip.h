#pragma once

#include "exchange/geos_clip.h"

#include <optional>
#include <vector>

// The integer intersection of a triangle with a ring through Clipper: coordinates times
// 1,000,000 rounded to 64-bit integers, even-odd fill for both. Every ring of the result
// (outer and hole) with at least 3 vertices comes back divided by 1,000,000; nullopt
// when Clipper failed.
std::optional<std::vector<ClipRing>> clipper_intersect(const PatternTriangle& triangle,
                                                       const std::vector<PlanPosition>& ring);
