/*
 * Turns contour records into drawable paths. Each polyline loses its non-finite vertices, has its
 * corners cut in repeated passes, and then becomes a chain of cubic curves through the resulting
 * points. Smoothing keeps the ends of open lines fixed and treats rings as endless, so a ring
 * shows no special corner at its start.
 */
#include "core/contour_smoothing.h"

#include <algorithm>
#include <cmath>

namespace {

Polyline finite_vertices(const Polyline& polyline) {
    Polyline out;
    out.reserve(polyline.size());
    for (const PlanVertex& v : polyline)
        if (std::isfinite(v.x()) && std::isfinite(v.y()))
            out.push_back(v);
    return out;
}

}  // namespace

Polyline _smooth_contour_polyline(const Polyline& polyline, int iterations) {
    if (polyline.empty())
        return {};
    const Polyline pts = finite_vertices(polyline);
    if (pts.size() < 3)
        return pts;

    const QPointF first = pts.front();
    const QPointF last = pts.back();
    const bool closed = std::hypot(first.x() - last.x(), first.y() - last.y()) < 1e-07;
    // A ring's repeated end point is left out while smoothing; otherwise the closing segment would
    // have zero length and yield duplicate points.
    Polyline work(pts.begin(), closed ? pts.end() - 1 : pts.end());
    if (work.size() < 2)
        return pts;

    // At least one pass runs, even for a count of zero or less.
    const int passes = std::max(1, iterations);
    Polyline next;
    for (int pass = 0; pass < passes; ++pass) {
        const std::size_t n = work.size();
        const std::size_t segments = closed ? n : n - 1;
        next.clear();
        // Each segment yields two points and an open line adds its two ends, so either kind
        // doubles its point count per pass.
        next.reserve(2 * segments + 2);
        if (!closed)
            next.push_back(work.front());
        for (std::size_t i = 0; i < segments; ++i) {
            const QPointF p = work[i];
            const QPointF q = work[(i + 1) % n];
            // The cuts lie a quarter and three quarters along the segment: from (0,0) to (4,0)
            // they are (1,0) and (3,0).
            next.push_back(QPointF(0.75 * p.x() + 0.25 * q.x(), 0.75 * p.y() + 0.25 * q.y()));
            next.push_back(QPointF(0.25 * p.x() + 0.75 * q.x(), 0.25 * p.y() + 0.75 * q.y()));
        }
        if (!closed)
            next.push_back(work.back());
        work.swap(next);
    }

    // Corner cutting leaves the first and last points of a ring apart, so the first is appended to
    // close it.
    if (closed && !work.empty()) {
        const QPointF a = work.front();
        const QPointF b = work.back();
        if (std::fabs(a.x() - b.x()) > 1e-07 || std::fabs(a.y() - b.y()) > 1e-07)
            work.push_back(a);
    }
    return work;
}

QPainterPath _build_polyline_path(const Polyline& polyline) {
    const Polyline p = finite_vertices(polyline);
    QPainterPath path;
    if (p.empty())
        return path;
    path.moveTo(p.front());
    if (p.size() == 1)
        return path;
    if (p.size() == 2) {
        path.lineTo(p[1]);
        return path;
    }
    // The tangent scale is 0.5 / 6 = 1/12: for neighbours at x = 0 and 24 around a vertex at 12,
    // the control point lies at 14.
    const double k = 0.5 / 6.0;
    const std::size_t n = p.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // At either end the missing neighbour is replaced by the end point itself.
        const QPointF& p0 = i == 0 ? p[i] : p[i - 1];
        const QPointF& p1 = p[i];
        const QPointF& p2 = p[i + 1];
        const QPointF& p3 = i + 2 < n ? p[i + 2] : p[i + 1];
        const QPointF c1 = p1 + (p2 - p0) * k;
        const QPointF c2 = p2 - (p3 - p1) * k;
        path.cubicTo(c1, c2, p2);
    }
    return path;
}

std::vector<ContourPath> build_contour_paths(const std::vector<ElevationContour>& contours) {
    std::vector<ContourPath> out;
    for (const ElevationContour& contour : contours) {
        for (const Polyline& line : contour.polylines) {
            if (line.size() < 2)
                continue;
            ContourPath entry;
            entry.thick = contour.thick;
            entry.path = _build_polyline_path(_smooth_contour_polyline(line, 2));
            // Dropping non-finite vertices can leave an empty path or a bare move, which draws no
            // line.
            if (entry.path.elementCount() < 2)
                continue;
            // The control point box encloses the curve, though not always tightly, and needs no
            // search for the curve's extremes.
            entry.bounds = entry.path.controlPointRect();
            out.push_back(std::move(entry));
        }
    }
    return out;
}
