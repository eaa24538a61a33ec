#pragma once

#include "canvas/scene_state.h"
#include "canvas/tools/tool_state.h"
#include "core/geometry/plan_geometry.h"
#include "core/models/records.h"

#include <QPointF>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A vector whose growth leaves new elements of a plain type uninitialised, for the large
// arrays that are written in full right after (on several threads at once).
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <class T>
using RawVector = std::vector<T, UninitialisedAllocator<T>>;

// The interior edges of the TIN with the coordinates of their two triangles, and a uniform
// grid over them, taken once from tin_triangles and never changed afterwards, so that a
// pick worker may read it while the GUI thread goes on. Vertices are told apart by their
// exact coordinates.
class EdgeGridIndex {
public:
    // An edge shared by exactly two triangles: its ends (v0 the smaller position, by east
    // then north), the positions of the two triangles in tin_triangles (i1 the earlier)
    // and the vertex of each that is not on the edge; all vertices are rows of vertices().
    struct Edge {
        int v0, v1;
        int i1, i2;
        int o1, o2;
    };

    // The index of a triangle list. A triangle with a missing vertex or two vertices at
    // one position takes no part. Without triangles the index is empty. A large list is
    // taken apart on several threads (0: as many as its size is worth); the index is the
    // same whatever their number.
    static std::shared_ptr<const EdgeGridIndex> build(const std::vector<TinTriangle>& triangles,
                                                      int threads = 0);

    const RawVector<PlanPosition>& vertices() const { return vertices_; }
    // In the order of their first appearance in the triangles (a-b, b-c, c-a of each).
    const RawVector<Edge>& edges() const { return edges_; }
    bool empty() const { return edges_.empty(); }
    std::size_t distinct_edges() const { return distinct_edges_; }

    // The grid: a square cell of `cell` metres from (min east, min north); edges() rows
    // listed in every cell their bounding box touches.
    double cell_size() const { return cell_; }
    int columns() const { return columns_; }
    int rows() const { return rows_; }

    // The edges listed in the cells around a world position (east, north) within tol
    // metres: rows outer, columns inner, both ascending, each cell's edges in their order,
    // each edge at its first occurrence only.
    std::vector<int> candidates(double east, double north, double tol) const;

    // The grid's lists: cell (column c, row r) holds cell_edges()[cell_start()[i] ..
    // cell_start()[i + 1]) with i = r * columns() + c.
    const std::vector<int>& cell_start() const { return cell_start_; }
    const RawVector<int>& cell_edges() const { return cell_edges_; }
    // The memory the index holds, in bytes.
    std::size_t bytes() const;

private:
    RawVector<PlanPosition> vertices_;
    RawVector<Edge> edges_;
    std::size_t distinct_edges_ = 0;
    double min_e_ = 0.0, min_n_ = 0.0, cell_ = 0.0;
    int columns_ = 0, rows_ = 0;
    std::vector<int> cell_start_;  // columns_ * rows_ + 1 offsets into cell_edges_
    RawVector<int> cell_edges_;
};

// The edge a pick found: its distance from the press in pixels and its record's
// coordinates and triangle positions.
struct EdgePick {
    double distance = 0.0;
    PlanPosition k0, k1;
    int i1 = -1, i2 = -1;
    PlanPosition opp1, opp2;
};

// What one pick works on: the press, the view mapping, the tolerance and, optionally,
// the candidate edges of the grid. A plain copy, safe to hand to a worker.
struct EdgePickQuery {
    QPointF press;
    SceneState view;  // an invalid mapping maps by the identity (or, in whole pixels, not at all)
    double tol_px = 16.0;
    // The grid's candidates; none scans every edge for a triangle near the press.
    std::optional<std::vector<int>> candidates;
    // Screen positions truncated to whole pixels, as the canvas's world-to-screen
    // conversion gives them; a triangle with a vertex off the pixel range is not near.
    bool whole_pixels = false;
};

// The interior edge nearest to the press within the tolerance: a candidate is measured
// when the press lies in its ends' box grown by the tolerance, an edge of the full scan
// when the press lies in such a box around one of its triangles; the distance runs to the
// nearest point of the segment, and the first of equally near edges wins.
std::optional<EdgePick> pick_edge(const EdgeGridIndex& index, const EdgePickQuery& query);

// The picked edge resolved against the triangles as they are now: the triangles at i1
// and i2 must still hold the picked positions (k0, k1, opp1 and k0, k1, opp2); p1, p2
// and opp1 are taken from triangle i1, opp2 from triangle i2. No value when they differ.
std::optional<EdgePreview> resolve_edge_pick(const std::vector<TinTriangle>& triangles,
                                             const EdgePick& pick);

// Whether the quadrilateral p1, opp1, p2, opp2 is strictly convex, so that its diagonal
// p1-p2 can be replaced by opp1-opp2; collinear corners refuse.
bool flip_is_convex(const EdgePreview& edge);
