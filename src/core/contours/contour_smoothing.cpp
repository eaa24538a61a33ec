/*
 * Turns raw contour polylines into rounded lines ready for painting. build_contour_paths drives
 * the work: each line is filtered and corner-cut, then its bounds are taken from the smoothed
 * vertices and the Bezier control points. The path builder gets its control points from the same
 * helper, so bounds and drawn curve agree. Nothing is shared between calls; every function works
 * on its arguments alone.
 */
#include "core/contours/contour_smoothing.h"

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

Polyline contour_smoothing::_smooth_contour_polyline(const Polyline& polyline, int iterations) {
    if (polyline.empty())
        return {};
    const Polyline pts = finite_vertices(polyline);
    if (pts.size() < 3)
        return pts;

    const QPointF first = pts.front();
    const QPointF last = pts.back();
    const bool closed = std::hypot(first.x() - last.x(), first.y() - last.y()) < 1e-07;
    // A ring drops its repeated last point here, so the modulo below supplies the closing segment
    // once instead of adding a near-zero one.
    Polyline work(pts.begin(), closed ? pts.end() - 1 : pts.end());
    if (work.size() < 2)
        return pts;

    // Zero or negative iterations still give one pass.
    const int passes = std::max(1, iterations);
    Polyline next;
    for (int pass = 0; pass < passes; ++pass) {
        const std::size_t n = work.size();
        const std::size_t segments = closed ? n : n - 1;
        next.clear();
        next.reserve(2 * segments + 2);
        // An open line keeps its two end vertices, so smoothing never shortens it. Three vertices
        // become 1 + 2 * 2 + 1 = 6 after one pass and 12 after two.
        if (!closed)
            next.push_back(work.front());
        for (std::size_t i = 0; i < segments; ++i) {
            const QPointF p = work[i];
            const QPointF q = work[(i + 1) % n];
            // The corner at each vertex is replaced by points at a quarter and three quarters of
            // each segment: (0, 0) to (4, 0) gives (1, 0) and (3, 0).
            next.push_back(QPointF(0.75 * p.x() + 0.25 * q.x(), 0.75 * p.y() + 0.25 * q.y()));
            next.push_back(QPointF(0.25 * p.x() + 0.75 * q.x(), 0.25 * p.y() + 0.75 * q.y()));
        }
        if (!closed)
            next.push_back(work.back());
        work.swap(next);
    }

    if (closed && !work.empty()) {
        const QPointF a = work.front();
        const QPointF b = work.back();
        if (std::fabs(a.x() - b.x()) > 1e-07 || std::fabs(a.y() - b.y()) > 1e-07)
            work.push_back(a);
    }
    return work;
}

// Each control point is offset by a twelfth of the chord between the vertex's neighbours. For x
// values 0, 12, 24, 36 the middle segment gets 14 and 22. At either end of the line the missing
// neighbour is replaced by the end vertex itself.
std::pair<QPointF, QPointF> polyline_path_controls(const Polyline& p, std::size_t i) {
    const double k = 0.5 / 6.0;
    const std::size_t n = p.size();
    const QPointF& p0 = i == 0 ? p[i] : p[i - 1];
    const QPointF& p1 = p[i];
    const QPointF& p2 = p[i + 1];
    const QPointF& p3 = i + 2 < n ? p[i + 2] : p[i + 1];
    return {p1 + (p2 - p0) * k, p2 - (p3 - p1) * k};
}

QPainterPath contour_smoothing::_build_polyline_path(const Polyline& polyline) {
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
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
        const auto c = polyline_path_controls(p, i);
        path.cubicTo(c.first, c.second, p[i + 1]);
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
            entry.vertices = finite_vertices(contour_smoothing::_smooth_contour_polyline(line, 2));
            // Dropping non-finite vertices can leave a single point, so the result may hold fewer
            // entries than there are input lines.
            if (entry.vertices.size() < 2)
                continue;
            double min_x = entry.vertices[0].x(), max_x = min_x;
            double min_y = entry.vertices[0].y(), max_y = min_y;
            auto grow = [&](const QPointF& q) {
                min_x = std::min(min_x, q.x());
                max_x = std::max(max_x, q.x());
                min_y = std::min(min_y, q.y());
                max_y = std::max(max_y, q.y());
            };
            for (const QPointF& q : entry.vertices)
                grow(q);
            // A cubic stays within the hull of its ends and controls, so growing by both controls
            // suffices. Two vertices draw a straight segment without controls.
            if (entry.vertices.size() >= 3) {
                for (std::size_t i = 0; i + 1 < entry.vertices.size(); ++i) {
                    const auto c = polyline_path_controls(entry.vertices, i);
                    grow(c.first);
                    grow(c.second);
                }
            }
            entry.bounds = QRectF(QPointF(min_x, min_y), QPointF(max_x, max_y));
            out.push_back(std::move(entry));
        }
    }
    return out;
}
