/*
 * Lays a regular grid over the extent of the points, skipping null ones: the box is widened,
 * snapped outwards to multiples of the step and walked along both axes. Size is checked twice, by
 * an estimate before the axes are built and by the exact count before the nodes are; either
 * refusal prints a line and returns no nodes.
 */
#include "core/tin/grid.h"

#include "core/geometry/plan_geometry.h"
#include "core/support/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
constexpr double kTolerance = 1e-09;

// The axis values by repeated addition from start while at most end + tolerance.
std::vector<double> axis_values(double start, double end, double step) {
    std::vector<double> values;
    // Repeated addition drifts: three steps of 0.1 give slightly more than 0.3, and the tolerance
    // keeps that last value.
    for (double v = start; v <= end + kTolerance; v += step)
        values.push_back(v);
    return values;
}

// An upper estimate of the number of axis values, without building them.
double axis_estimate(double start, double end, double step) {
    // One is added for the start value and one as a reserve for rounding: 0 to 30 by 10 gives 5
    // for 4 values.
    return std::floor((end + kTolerance - start) / step) + 2.0;
}
}  // namespace

double grid_step_for_scale(const QString& survey_scale) {
    const double scale = parse_number_or(survey_scale, 1000.0);
    return std::max(1.0, scale / 10.0);
}

std::vector<GridNode> compute_grid_nodes(const std::vector<PointPtr>& points, double step) {
    std::vector<GridNode> nodes;
    double min_e = 0, max_e = 0, min_n = 0, max_n = 0;
    bool any = false;
    for (const PointPtr& p : points) {
        if (!p)
            continue;
        if (!any) {
            min_e = max_e = p->east;
            min_n = max_n = p->north;
            any = true;
        } else {
            min_e = std::min(min_e, p->east);
            max_e = std::max(max_e, p->east);
            min_n = std::min(min_n, p->north);
            max_n = std::max(max_n, p->north);
        }
    }
    // Written as !(step > 0) so that NaN is refused too, before the divisions by step.
    if (!any || !(step > 0) || !std::isfinite(step) || !finite_extent(min_e, max_e) ||
        !finite_extent(min_n, max_n))
        return nodes;
    min_e -= step;
    max_e += step;
    min_n -= step;
    max_n += step;
    // Eastings 12 to 47 with step 10 widen to 2 to 57 and snap to 0 to 60, seven columns.
    const double e0 = std::floor(min_e / step) * step, e1 = std::ceil(max_e / step) * step;
    const double n0 = std::floor(min_n / step) * step, n1 = std::ceil(max_n / step) * step;

    const double estimate = axis_estimate(e0, e1, step) * axis_estimate(n0, n1, step);
    // The estimate runs high, so the bound is loose and borderline grids go on to the exact count.
    if (!std::isfinite(estimate) || estimate > double(kMaxGridNodes) * 4.0 + 16.0) {
        std::printf("Сетка координат не построена: больше %lld узлов\n", kMaxGridNodes);
        std::fflush(stdout);
        return nodes;
    }
    const std::vector<double> columns = axis_values(e0, e1, step);
    const std::vector<double> rows = axis_values(n0, n1, step);
    const long long count = (long long)columns.size() * (long long)rows.size();
    if (count > kMaxGridNodes) {
        std::printf("Сетка координат не построена: %lld узлов, больше %lld\n", count, kMaxGridNodes);
        std::fflush(stdout);
        return nodes;
    }
    nodes.reserve(std::size_t(count));
    for (double n : rows)
        for (double e : columns)
            nodes.push_back({e, n});
    return nodes;
}
