#pragma once

// The hachure strokes of the four line symbols (cliff, rock, unfortified and fortified
// slope), computed once from the picked upper and lower edges when a symbol is made and
// stored in its record; nothing recomputes them later.
//
// Every function works on plain (east, north) positions in metres. An edge is the
// polyline through its picks in pick order; where a search takes "the first" of equal
// candidates, a later one replaces the best only when it is strictly better.

#include "core/geometry/plan_geometry.h"
#include "core/models/records.h"
#include "core/symbols/symbol_kinds.h"

#include <cstddef>
#include <vector>

namespace hachure {

// The cliff's stroke length as a fraction of the way to its target, and the strength of
// the pull towards the normal hits (the blend weight is min(0.25, 0.25 x strength)).
inline constexpr double kCliffStrokeFactor = 0.75;
inline constexpr double kCliffFanStrength = 0.8;
// A rock stroke runs this fraction of the way to its target.
inline constexpr double kRockStrokeFactor = 0.15;
// At most this many strokes in one symbol.
inline constexpr double kMaxStrokes = 200000.0;

// The sample spacing along the upper edge: 2 k metres.
inline double sample_spacing(double k) { return 2.0 * k; }

// The total length of a polyline (0 for fewer than two positions).
double polyline_length(const std::vector<PlanPosition>& line);

// The upper samples: the first pick, then the points at path lengths s, 2s, 3s, ...
// counted continuously across the vertices (a remainder within 1e-9 of s still counts, so
// the last pick is a sample when the length is a multiple of s). A zero-length segment
// gives no sample. Empty for an empty edge; just the first pick when s is not a positive
// number.
std::vector<PlanPosition> arc_sample(const std::vector<PlanPosition>& upper, double s);

// n targets at even arc length along the lower edge: its first pick, the points at
// step, 2 step, ..., (n - 2) step with step = length / (n - 1), and its last pick. With
// slope_rules, an edge of length <= 1e-12 gives n copies of the first pick and segments
// of length <= 1e-12 are skipped. Floating-point rounding may end the walk early, and
// then fewer than n positions come back.
std::vector<PlanPosition> distribute_on(const std::vector<PlanPosition>& lower, std::size_t n,
                                        bool slope_rules);

// The normal hit of an upper sample: the ray from u along the normal of the nearest upper
// segment (turned towards the nearest even point) meets the lower edge, on the first
// lower segment in pick order that it meets; the nearest lower pick when it meets none.
PlanPosition project_normal(const PlanPosition& u, const std::vector<PlanPosition>& upper,
                            const std::vector<PlanPosition>& lower,
                            const std::vector<PlanPosition>& even_points);

// The arc position along the lower edge of the edge point nearest to p (the first
// segment with the smallest distance; a zero-length segment measures to its start).
double arc_at_point(const std::vector<PlanPosition>& lower, const PlanPosition& p);

// The point of the lower edge at an arc position, clamped to [0, length]: on the first
// segment whose end position is at least the position - 1e-12, at the segment's start when
// the segment has no length.
PlanPosition point_at_arc(const std::vector<PlanPosition>& lower, double position);

// The cliff's strokes from its upper samples: each aims at a point of the lower edge
// whose arc position blends the sample's even position with its normal hit, the
// positions forced to grow by at least 1e-6 m per sample, and runs stroke_factor of the
// way there. Empty for fewer than two samples.
std::vector<Stroke> _compute_strokes_auto(const std::vector<PlanPosition>& samples,
                                          const std::vector<PlanPosition>& upper,
                                          const std::vector<PlanPosition>& lower,
                                          double stroke_factor = kCliffStrokeFactor,
                                          double fan_strength = kCliffFanStrength);

// The rock's strokes: kRockStrokeFactor of the way to the even targets. Empty for fewer
// than two samples.
std::vector<Stroke> rock_strokes(const std::vector<PlanPosition>& samples,
                                 const std::vector<PlanPosition>& lower);

// The strokes of a slope, and the circles of a fortified one.
struct SlopeHachure {
    std::vector<Stroke> strokes;
    std::vector<SymbolCircle> circles;
};

// Slope strokes from the samples (the first and the last upper pick when there are
// fewer than two): alternately long (0.9 of the gap g to the even target) and short (0.5 g
// below 2 m, else 0.2 g); no stroke where g <= 1e-12, the alternation still counting the
// index. Fortified: each short stroke gets a circle of radius 0.1 k beyond its end, at
// 0.25 g below 2 m, else 0.5 m.
SlopeHachure slope_strokes(const std::vector<PlanPosition>& samples,
                           const std::vector<PlanPosition>& upper,
                           const std::vector<PlanPosition>& lower, bool fortified, double k);

// Why a symbol was not made.
enum class Outcome {
    Made,             // strokes (and circles) computed
    NothingToMake,    // a rock whose upper edge holds fewer than two samples, or an edge of
                      // fewer than two picks
    ZeroLengthLower,  // a cliff or a rock whose lower picks all lie on one spot
    TooManyStrokes,   // the upper edge would take more than kMaxStrokes strokes
    NonFinite,        // a stroke or circle came out as a non-finite number
};

struct Result {
    Outcome outcome = Outcome::NothingToMake;
    std::vector<Stroke> strokes;
    std::vector<SymbolCircle> circles;
};

// floor(upper length / s) + 1: the number of strokes the upper edge will take (infinite
// when that is not a finite number).
double estimated_stroke_count(const std::vector<PlanPosition>& upper, double s);

// The strokes and circles of one symbol at the scale factor k, or why there are none.
// Strokes or circles are only ever given with Made, and then all finite.
Result compute_hachure(HachureSymbolKind kind, const std::vector<PlanPosition>& upper,
                       const std::vector<PlanPosition>& lower, double k);

}  // namespace hachure
