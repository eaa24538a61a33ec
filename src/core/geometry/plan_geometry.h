#pragma once

#include <array>
#include <cmath>
#include <utility>
#include <vector>

// Plain geometry handed to and from the triangulation engines: positions in metres
// (east is x, north is y) and index triples into a vertex table.
struct PlanPosition {
    double east = 0.0;
    double north = 0.0;
};

// The plan position of anything with east and north members (a survey point).
template <class T>
PlanPosition plan_position(const T& p) {
    return PlanPosition{p.east, p.north};
}

// The plan position of a (north, east) pair, the order the canvas conversions give.
inline PlanPosition from_north_east(const std::pair<double, double>& north_east) {
    return PlanPosition{north_east.second, north_east.first};
}

// No survey comes near this many metres from its origin in north or east; the surface
// engine refuses positions beyond it (their differences overflow its tolerances).
constexpr double kMaxSurveyCoordinate = 1e12;

inline bool beyond_survey_range(const PlanPosition& p) {
    return std::fabs(p.east) > kMaxSurveyCoordinate || std::fabs(p.north) > kMaxSurveyCoordinate;
}

// Whether hi - lo is a usable extent: both ends and their difference finite.
inline bool finite_extent(double lo, double hi) {
    return std::isfinite(lo) && std::isfinite(hi) && std::isfinite(hi - lo);
}

using IndexTriple = std::array<int, 3>;
using IndexPair = std::pair<int, int>;

// (b - a) x (c - a): positive when a, b, c turn counter-clockwise.
inline double plan_orient(const PlanPosition& a, const PlanPosition& b, const PlanPosition& c) {
    return (b.east - a.east) * (c.north - a.north) - (b.north - a.north) * (c.east - a.east);
}
