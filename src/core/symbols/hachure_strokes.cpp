/*
 * Turns a picked upper and lower edge into the strokes, and for fortified slopes the circles, of
 * one line symbol. compute_hachure drives the work: it rejects unusable edges and oversized
 * results first, samples the upper edge with arc_sample, hands the samples to the function for the
 * kind, and checks the numbers last. Those functions pair sample i with target i on the lower edge
 * and draw part of the way between them. Cliffs bend their targets towards the normals of the
 * upper edge, while rocks and slopes use the even targets of distribute_on directly. The functions
 * share no state, so the order of checks inside compute_hachure is what protects the later steps
 * from empty edges and divisions by zero.
 */
#include "core/symbols/hachure_strokes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace hachure {

namespace {

// t is not clamped here: the tolerances in arc_sample and distribute_on can pass a value a hair
// above 1, which lands just beyond b.
PlanPosition lerp(const PlanPosition& a, const PlanPosition& b, double t) {
    return {a.east + t * (b.east - a.east), a.north + t * (b.north - a.north)};
}

double distance(const PlanPosition& a, const PlanPosition& b) {
    return std::hypot(b.east - a.east, b.north - a.north);
}

double squared_distance(const PlanPosition& a, const PlanPosition& b) {
    const double de = b.east - a.east, dn = b.north - a.north;
    return de * de + dn * dn;
}

// The projection parameter of p on the segment a-b clamped to [0, 1]; 0 on a segment
// without length, which thus measures to its start.
double clamped_parameter(const PlanPosition& p, const PlanPosition& a, const PlanPosition& b) {
    const double de = b.east - a.east, dn = b.north - a.north;
    const double l2 = de * de + dn * dn;
    // Written as a negation so that a NaN length also takes this exit instead of reaching the
    // division.
    if (!(l2 > 0.0))
        return 0.0;
    const double t = ((p.east - a.east) * de + (p.north - a.north) * dn) / l2;
    return std::clamp(t, 0.0, 1.0);
}

// The first segment of the line nearest to p, with p's clamped parameter on it.
struct NearestSegment {
    std::size_t index = 0;
    double t = 0.0;
    bool found = false;
};

NearestSegment nearest_segment(const std::vector<PlanPosition>& line, const PlanPosition& p) {
    NearestSegment best;
    double best_d2 = std::numeric_limits<double>::infinity();
    for (std::size_t j = 0; j + 1 < line.size(); ++j) {
        const double t = clamped_parameter(p, line[j], line[j + 1]);
        const double d2 = squared_distance(p, lerp(line[j], line[j + 1], t));
        // found lets the first segment in even when its distance is not a finite number, so a line
        // of two or more positions yields a valid index.
        if (!best.found || d2 < best_d2) {
            best = {j, t, true};
            best_d2 = d2;
        }
    }
    return best;
}

// The first of the positions nearest to p (none for an empty list).
const PlanPosition* nearest_of(const std::vector<PlanPosition>& candidates, const PlanPosition& p) {
    const PlanPosition* best = nullptr;
    double best_d2 = std::numeric_limits<double>::infinity();
    for (const PlanPosition& c : candidates) {
        const double d2 = squared_distance(p, c);
        if (!best || d2 < best_d2) {
            best = &c;
            best_d2 = d2;
        }
    }
    return best;
}

Stroke stroke_towards(const PlanPosition& u, const PlanPosition& target, double fraction) {
    const PlanPosition end = lerp(u, target, fraction);
    return {u.east, u.north, end.east, end.north};
}

// A stroke holds start east, start north, end east, end north, in that order.
bool finite(const Stroke& s) {
    return std::isfinite(s[0]) && std::isfinite(s[1]) && std::isfinite(s[2]) &&
           std::isfinite(s[3]);
}

bool finite(const SymbolCircle& c) {
    return std::isfinite(c.e) && std::isfinite(c.n) && std::isfinite(c.r);
}

}  // namespace

double polyline_length(const std::vector<PlanPosition>& line) {
    double total = 0.0;
    for (std::size_t j = 0; j + 1 < line.size(); ++j)
        total += distance(line[j], line[j + 1]);
    return total;
}

// remaining is the path length still to go to the next sample and carries over from one segment to
// the next. With s = 2 and segments of 3 and 5, the first gives a sample at 2 and leaves remaining
// = 1; the second then gives samples 1, 3 and 5 along itself, which are path lengths 4, 6 and 8.
std::vector<PlanPosition> arc_sample(const std::vector<PlanPosition>& upper, double s) {
    std::vector<PlanPosition> out;
    if (upper.empty())
        return out;
    out.push_back(upper.front());
    if (!(s > 0.0) || !std::isfinite(s))
        return out;
    double remaining = s;
    for (std::size_t j = 0; j + 1 < upper.size(); ++j) {
        const PlanPosition& a = upper[j];
        const PlanPosition& b = upper[j + 1];
        const double length = distance(a, b);
        if (!(length > 0.0))
            continue;
        double t = 0.0;
        while (length - t >= remaining - 1e-9) {
            out.push_back(lerp(a, b, (t + remaining) / length));
            const double next = t + remaining;
            // Once t is so large that adding the spacing rounds back to t, the loop would never
            // end.
            if (!(next > t))  // far beyond what the stroke bound lets through
                return out;
            t = next;
            remaining = s;
        }
        // When the tolerance placed a sample slightly past the segment's end, length - t is
        // negative and remaining grows by that overshoot, so the spacing does not drift.
        remaining -= length - t;
    }
    return out;
}

// Walks the edge with two arc positions: segment_start, where segment j begins, and last_target,
// where the latest target was put. With segments of 3 and 3 and n = 4, step is 2: the targets fall
// at 2/3 of the first segment and 1/3 of the second, between the two end picks. Without
// slope_rules the edge must have a length, which compute_hachure checks beforehand.
std::vector<PlanPosition> distribute_on(const std::vector<PlanPosition>& lower, std::size_t n,
                                        bool slope_rules) {
    std::vector<PlanPosition> out;
    if (lower.empty() || n == 0)
        return out;
    const double total = polyline_length(lower);
    // A single target must leave here, because the step below divides by n - 1.
    if (n == 1 || (slope_rules && total <= 1e-12))
        return std::vector<PlanPosition>(n, lower.front());
    const double step = total / double(n - 1);
    out.reserve(n);
    out.push_back(lower.front());
    double segment_start = 0.0;
    double last_target = 0.0;
    std::size_t j = 0;
    while (out.size() < n - 1 && j + 1 < lower.size()) {
        const PlanPosition& a = lower[j];
        const PlanPosition& b = lower[j + 1];
        const double length = distance(a, b);
        if (slope_rules && length <= 1e-12) {
            // The skipped length still counts, so that segment_start stays in line with the total
            // the step was derived from.
            segment_start += length;
            ++j;
            continue;
        }
        // j stays put after a hit, since one long segment can hold several targets.
        if (segment_start + length >= last_target + step - 1e-9) {
            out.push_back(lerp(a, b, (last_target + step - segment_start) / length));
            last_target += step;
        } else {
            segment_start += length;
            ++j;
        }
    }
    // The last pick is appended as it is, not interpolated, so rounding cannot move the final
    // target off the end of the edge.
    out.push_back(lower.back());
    return out;
}

PlanPosition project_normal(const PlanPosition& u, const std::vector<PlanPosition>& upper,
                            const std::vector<PlanPosition>& lower,
                            const std::vector<PlanPosition>& even_points) {
    // The unit direction of the nearest upper segment, turned 90 degrees counter-clockwise.
    double ne = 0.0, nn = 0.0;
    // Without a nearest segment, or with one of no length, the normal stays zero; every
    // denominator below is then zero and the result falls back to the nearest lower pick.
    const NearestSegment seg = nearest_segment(upper, u);
    if (seg.found) {
        const PlanPosition& a = upper[seg.index];
        const PlanPosition& b = upper[seg.index + 1];
        const double length = distance(a, b);
        if (length > 0.0) {
            const double de = (b.east - a.east) / length, dn = (b.north - a.north) / length;
            ne = -dn;
            nn = de;
        }
    }
    if (const PlanPosition* even = nearest_of(even_points, u)) {
        // A negative dot product means the normal points away from the lower edge. For an upper
        // edge running east the turned normal is north (0, 1); with the even point 5 m to the
        // south the product is -5 and the normal flips to (0, -1).
        if (ne * (even->east - u.east) + nn * (even->north - u.north) < 0.0) {
            ne = -ne;
            nn = -nn;
        }
    }
    // The ray is given by a second point 1e6 m along the normal, and ua is a fraction of that
    // distance. From u = (4, 0) facing south, against a lower segment (0, -5) to (10, -5), den is
    // 1e7, ua is 5e-6 and ub is 0.4, so the hit is (4, -5). ua has no upper limit, so hits farther
    // out count too.
    const double fe = u.east + 1e6 * ne, fn = u.north + 1e6 * nn;
    for (std::size_t j = 0; j + 1 < lower.size(); ++j) {
        const PlanPosition& c = lower[j];
        const PlanPosition& d = lower[j + 1];
        const double den = (d.north - c.north) * (fe - u.east) - (d.east - c.east) * (fn - u.north);
        // Skips segments parallel to the ray or without length, which have no single crossing
        // point.
        if (std::abs(den) < 1e-12)
            continue;
        const double ua =
            ((d.east - c.east) * (u.north - c.north) - (d.north - c.north) * (u.east - c.east)) / den;
        const double ub =
            ((fe - u.east) * (u.north - c.north) - (fn - u.north) * (u.east - c.east)) / den;
        if (ua >= 0.0 && ub >= 0.0 && ub <= 1.0)
            return {u.east + ua * (fe - u.east), u.north + ua * (fn - u.north)};
    }
    if (const PlanPosition* pick = nearest_of(lower, u))
        return *pick;
    // Reached only when the lower edge is empty.
    return u;
}

double arc_at_point(const std::vector<PlanPosition>& lower, const PlanPosition& p) {
    const NearestSegment seg = nearest_segment(lower, p);
    if (!seg.found)
        return 0.0;
    double before = 0.0;
    for (std::size_t j = 0; j < seg.index; ++j)
        before += distance(lower[j], lower[j + 1]);
    return before + seg.t * distance(lower[seg.index], lower[seg.index + 1]);
}

PlanPosition point_at_arc(const std::vector<PlanPosition>& lower, double position) {
    if (lower.empty())
        return {};
    const double total = polyline_length(lower);
    position = std::clamp(position, 0.0, total);
    double start = 0.0;
    for (std::size_t j = 0; j + 1 < lower.size(); ++j) {
        const double length = distance(lower[j], lower[j + 1]);
        if (start + length >= position - 1e-12) {
            // Guards the division below, for example at position 0 when the first two picks
            // coincide.
            if (!(length > 0.0))
                return lower[j];
            return lerp(lower[j], lower[j + 1], (position - start) / length);
        }
        start += length;
    }
    // A single pick has no segments, so the loop is skipped and that pick is the answer.
    return lower.back();
}

std::vector<Stroke> _compute_strokes_auto(const std::vector<PlanPosition>& samples,
                                          const std::vector<PlanPosition>& upper,
                                          const std::vector<PlanPosition>& lower,
                                          double stroke_factor, double fan_strength) {
    std::vector<Stroke> strokes;
    const std::size_t n = samples.size();
    if (n < 2 || lower.empty())
        return strokes;
    const double total = polyline_length(lower);
    // These even points only tell project_normal which side the lower edge is on; the strokes aim
    // at the blended positions instead.
    const std::vector<PlanPosition> even = distribute_on(lower, n, false);
    // The default strength 0.8 gives alpha = 0.2. With an even position of 4 m and a normal hit at
    // 7 m, the target lies at 0.8 * 4 + 0.2 * 7 = 4.6 m. A strength above 1 has no further effect.
    const double alpha = std::min(0.25, 0.25 * fan_strength);
    std::vector<double> mixed(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double even_position = double(i) * total / double(n - 1);
        const double normal_position =
            arc_at_point(lower, project_normal(samples[i], upper, lower, even));
        mixed[i] = std::min(total, std::max(0.0, (1.0 - alpha) * even_position + alpha * normal_position));
    }
    // Crossing normals must not make the strokes cross: the positions strictly grow.
    for (std::size_t i = 1; i < n; ++i)
        if (mixed[i] < mixed[i - 1] + 1e-6)
            mixed[i] = mixed[i - 1] + 1e-6;
    strokes.reserve(n);
    // Forced growth can push the last positions slightly beyond the edge's length; point_at_arc
    // clamps them, so those strokes may share the end point.
    for (std::size_t i = 0; i < n; ++i)
        strokes.push_back(stroke_towards(samples[i], point_at_arc(lower, mixed[i]), stroke_factor));
    return strokes;
}

std::vector<Stroke> rock_strokes(const std::vector<PlanPosition>& samples,
                                 const std::vector<PlanPosition>& lower) {
    std::vector<Stroke> strokes;
    if (samples.size() < 2)
        return strokes;
    const std::vector<PlanPosition> targets = distribute_on(lower, samples.size(), false);
    if (targets.empty())
        return strokes;
    strokes.reserve(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // distribute_on may return fewer targets than samples, in which case the remaining samples
        // share the last one.
        const PlanPosition& target = i < targets.size() ? targets[i] : targets.back();
        strokes.push_back(stroke_towards(samples[i], target, kRockStrokeFactor));
    }
    return strokes;
}

SlopeHachure slope_strokes(const std::vector<PlanPosition>& samples,
                           const std::vector<PlanPosition>& upper,
                           const std::vector<PlanPosition>& lower, bool fortified, double k) {
    SlopeHachure out;
    std::vector<PlanPosition> u = samples;
    if (u.size() < 2) {
        if (upper.empty())
            return out;
        u = {upper.front(), upper.back()};
    }
    std::vector<PlanPosition> targets = distribute_on(lower, u.size(), true);
    if (targets.empty())
        return out;
    // Pads a short target list with its last entry so that the loop can index both lists with i.
    targets.resize(u.size(), targets.back());
    for (std::size_t i = 0; i < u.size(); ++i) {
        const double de = targets[i].east - u[i].east, dn = targets[i].north - u[i].north;
        const double g = std::hypot(de, dn);
        if (g <= 1e-12)
            continue;
        const bool short_stroke = i % 2 == 1;
        // For g = 3 a long stroke is 2.7 m and a short one 0.6 m; for g = 1.5 the short one is
        // 0.75 m.
        const double length = !short_stroke ? 0.9 * g : (g < 2.0 ? 0.5 * g : 0.2 * g);
        const PlanPosition end{u[i].east + length / g * de, u[i].north + length / g * dn};
        out.strokes.push_back({u[i].east, u[i].north, end.east, end.north});
        if (fortified && short_stroke) {
            // The distance is measured from the stroke's end, along the same direction. With g = 3
            // the centre lies 0.6 + 0.5 = 1.1 m from the upper edge, with g = 1.5 it lies 0.75 +
            // 0.375 = 1.125 m from it.
            const double d = g < 2.0 ? 0.25 * g : 0.5;
            out.circles.push_back({end.east + d * de / g, end.north + d * dn / g, 0.1 * k});
        }
    }
    return out;
}

double estimated_stroke_count(const std::vector<PlanPosition>& upper, double s) {
    // A length of 7 with s = 2 gives floor(3.5) + 1 = 4, matching samples at 0, 2, 4 and 6. A zero
    // spacing gives infinity or NaN, and both come back as infinity.
    const double count = std::floor(polyline_length(upper) / s) + 1.0;
    return std::isfinite(count) ? count : std::numeric_limits<double>::infinity();
}

Result compute_hachure(HachureSymbolKind kind, const std::vector<PlanPosition>& upper,
                       const std::vector<PlanPosition>& lower, double k) {
    Result r;
    if (upper.size() < 2 || lower.size() < 2)
        return r;
    const bool hachured_by_targets =
        kind == HachureSymbolKind::Cliff || kind == HachureSymbolKind::Rock;
    // Every target of a cliff or a rock would sit at 0 / 0 along an edge without length.
    if (hachured_by_targets && !(polyline_length(lower) > 0.0)) {
        r.outcome = Outcome::ZeroLengthLower;
        return r;
    }
    const double s = sample_spacing(k);
    // Must run before arc_sample, which would otherwise allocate the samples of an oversized edge.
    // This also turns away an infinite estimate.
    if (!(estimated_stroke_count(upper, s) <= kMaxStrokes)) {
        r.outcome = Outcome::TooManyStrokes;
        return r;
    }
    const std::vector<PlanPosition> samples = arc_sample(upper, s);
    // An upper edge too short for two samples is handled by kind: a cliff ends as Made without
    // strokes, a rock returns NothingToMake, and a slope falls back to its end picks.
    switch (kind) {
    case HachureSymbolKind::Cliff:
        r.strokes = _compute_strokes_auto(samples, upper, lower);
        break;
    case HachureSymbolKind::Rock:
        if (samples.size() < 2)
            return r;
        r.strokes = rock_strokes(samples, lower);
        break;
    case HachureSymbolKind::Slope:
    case HachureSymbolKind::FortifiedSlope: {
        SlopeHachure slope = slope_strokes(samples, upper, lower,
                                           kind == HachureSymbolKind::FortifiedSlope, k);
        r.strokes = std::move(slope.strokes);
        r.circles = std::move(slope.circles);
        break;
    }
    }
    const bool all_finite =
        std::all_of(r.strokes.begin(), r.strokes.end(), [](const Stroke& s) { return finite(s); }) &&
        std::all_of(r.circles.begin(), r.circles.end(),
                    [](const SymbolCircle& c) { return finite(c); });
    if (!all_finite) {
        // Resetting the whole result drops the strokes already computed, since only Made may carry
        // any.
        r = Result{};
        r.outcome = Outcome::NonFinite;
        return r;
    }
    r.outcome = Outcome::Made;
    return r;
}

}  // namespace hachure
