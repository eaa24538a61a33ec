/*
 * Builds two kinds of triangulation with CGAL: one bound to given segments, returned as index
 * triples of its enclosed faces, and a plain one that carries site heights to query positions. For
 * the first, vertices go in before segments, then mark_levels grades the faces and the grades
 * decide which are returned. For the second, each query is located and the three sites of its face
 * are weighted. Both keep table indices in the vertices, because insertion does not follow table
 * order.
 */
#include "core/tin/constrained_triangulation.h"

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Spatial_sort_traits_adapter_2.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <CGAL/property_map.h>
#include <CGAL/spatial_sort.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;

// The table index of a vertex; vertices the triangulator adds keep -1.
struct VertexIndex {
    int index = -1;
};

// Nesting level of a face: the number of segments crossed on the way in from outside.
struct FaceLevel {
    int level = -1;
};

using Vb = CGAL::Triangulation_vertex_base_with_info_2<VertexIndex, K>;
using Fbb = CGAL::Triangulation_face_base_with_info_2<FaceLevel, K>;
using Fb = CGAL::Constrained_triangulation_face_base_2<K, Fbb>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_predicates_tag>;
using Point2 = K::Point_2;

// Floods the faces from the infinite face outwards, one level further for each
// constraint crossed.
void mark_levels(Cdt& cdt) {
    // -1 means "not yet visited" to every test below, so levels of an earlier run must not remain.
    for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f)
        f->info().level = -1;

    std::vector<Cdt::Face_handle> seeds{cdt.infinite_face()};
    std::vector<Cdt::Face_handle> across;  // faces reached across a constraint
    std::vector<Cdt::Face_handle> stack;
    // Each pass floods one level and leaves the faces behind constraints to the next, so a face
    // gets the smallest number of crossings that leads to it. For a square inside a square, the
    // outside gets 0, the band between them 1 and the inner square 2.
    for (int level = 0; !seeds.empty(); ++level) {
        across.clear();
        stack.clear();
        for (Cdt::Face_handle s : seeds) {
            // A face may be queued twice, or be flooded later in the same pass by a way round a
            // loose segment; the level it already has stands.
            if (s->info().level == -1) {
                s->info().level = level;
                stack.push_back(s);
            }
        }
        while (!stack.empty()) {
            Cdt::Face_handle f = stack.back();
            stack.pop_back();
            for (int i = 0; i < 3; ++i) {
                Cdt::Face_handle n = f->neighbor(i);
                if (n->info().level != -1)
                    continue;
                if (cdt.is_constrained(Cdt::Edge(f, i))) {
                    across.push_back(n);
                } else {
                    n->info().level = level;
                    stack.push_back(n);
                }
            }
        }
        seeds.swap(across);
    }
}

}  // namespace

std::vector<IndexTriple> constrained_delaunay_triangles(const std::vector<PlanPosition>& vertices,
                                                        const std::vector<IndexPair>& segments) {
    std::vector<IndexTriple> out;
    if (vertices.size() < 3)
        return out;

    std::vector<Point2> points;
    points.reserve(vertices.size());
    for (const PlanPosition& v : vertices)
        points.emplace_back(v.east, v.north);

    std::vector<std::size_t> order(points.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    using SortTraits =
        CGAL::Spatial_sort_traits_adapter_2<K, CGAL::Pointer_property_map<Point2>::const_type>;
    // Sorts the indices and leaves the points in place, so each entry still names its table row.
    // Neighbours in this order lie close together, which keeps the search from the hint short.
    CGAL::spatial_sort(order.begin(), order.end(),
                       SortTraits(CGAL::make_property_map(static_cast<const std::vector<Point2>&>(points)), K()));

    Cdt cdt;
    std::vector<Cdt::Vertex_handle> handles(points.size());
    Cdt::Face_handle hint;
    for (std::size_t i : order) {
        Cdt::Vertex_handle v = cdt.insert(points[i], hint);
        // Inserting a position already present returns the existing vertex, which still carries
        // the earlier index; that is how a duplicate shows. Overwriting the index would leave two
        // table rows sharing one vertex.
        if (v->info().index != -1 && v->info().index != int(i))
            throw std::invalid_argument("vertex table holds the same position twice");
        v->info().index = int(i);
        handles[i] = v;
        // Read after the insertion, because inserting rebuilds the faces around the new vertex.
        hint = v->face();
    }
    for (const IndexPair& s : segments) {
        if (s.first < 0 || s.second < 0 || s.first >= int(handles.size()) ||
            s.second >= int(handles.size()))
            throw std::out_of_range("segment refers to a vertex outside the table");
        // A segment with equal ends has no length and is skipped. Where two segments cross, the
        // triangulator adds a vertex whose index stays -1, which the filter on the triples relies
        // on.
        if (s.first != s.second)
            cdt.insert_constraint(handles[s.first], handles[s.second]);
    }
    // Positions all on one line form no triangles, and mark_levels needs the three neighbours a
    // face has only in dimension 2.
    if (cdt.dimension() < 2)
        return out;

    mark_levels(cdt);

    out.reserve(cdt.number_of_faces());
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
        // Level 0 is open to the outside. Deeper levels all pass, so a closed ring inside another
        // does not cut a hole.
        if (f->info().level < 1)
            continue;
        IndexTriple t{f->vertex(0)->info().index, f->vertex(1)->info().index,
                      f->vertex(2)->info().index};
        if (t[0] < 0 || t[1] < 0 || t[2] < 0)
            continue;
        // Sorting gives up the winding: (7, 2, 5) becomes (2, 5, 7), so callers cannot read an
        // orientation from the triple.
        std::sort(t.begin(), t.end());
        out.push_back(t);
    }
    return out;
}

namespace {
using DelaunayVb = CGAL::Triangulation_vertex_base_with_info_2<int, K>;
using DelaunayTds = CGAL::Triangulation_data_structure_2<DelaunayVb>;
using Delaunay = CGAL::Delaunay_triangulation_2<K, DelaunayTds>;
}  // namespace

std::vector<double> interpolate_on_delaunay(const std::vector<PlanSite>& sites,
                                            const std::vector<PlanPosition>& queries,
                                            double origin_east, double origin_north) {
    if (sites.size() < 3)
        throw std::invalid_argument("fewer than three positions to interpolate");
    // The index travels with its point, since the range insertion reorders the points.
    std::vector<std::pair<K::Point_2, int>> input;
    input.reserve(sites.size());
    for (std::size_t i = 0; i < sites.size(); ++i)
        input.emplace_back(K::Point_2(sites[i].east, sites[i].north), int(i));
    Delaunay dt;
    dt.insert(input.begin(), input.end());
    if (dt.dimension() < 2)
        throw std::invalid_argument("the positions are collinear");

    auto barycentric = [&](Delaunay::Face_handle f, double x, double y) {
        const PlanSite& a = sites[std::size_t(f->vertex(0)->info())];
        const PlanSite& b = sites[std::size_t(f->vertex(1)->info())];
        const PlanSite& c = sites[std::size_t(f->vertex(2)->info())];
        // Taking off the origin and then vertex 0 keeps large world coordinates out of the
        // products, where they would cost precision.
        const double x0 = a.east - origin_east, y0 = a.north - origin_north;
        const double x1 = b.east - origin_east - x0, y1 = b.north - origin_north - y0;
        const double x2 = c.east - origin_east - x0, y2 = c.north - origin_north - y0;
        const double px = x - origin_east - x0, py = y - origin_north - y0;
        // Twice the signed area of the face; it can round to zero for a sliver, which then yields
        // NaN instead of a division by zero.
        const double det = x1 * y2 - x2 * y1;
        if (det == 0.0)
            return std::numeric_limits<double>::quiet_NaN();
        // For (0, 0), (4, 0), (0, 4) and the query (1, 2), det is 16, l1 = 4 / 16 = 0.25 and l2 =
        // 8 / 16 = 0.5; heights 10, 20, 30 then give 22.5.
        const double l1 = (px * y2 - x2 * py) / det;
        const double l2 = (x1 * py - px * y1) / det;
        return (1.0 - l1 - l2) * a.height + l1 * b.height + l2 * c.height;
    };

    std::vector<double> heights(queries.size(), std::numeric_limits<double>::quiet_NaN());
    Delaunay::Face_handle hint;
    for (std::size_t k = 0; k < queries.size(); ++k) {
        const PlanPosition& q = queries[k];
        Delaunay::Locate_type lt;
        int li = 0;
        Delaunay::Face_handle f = dt.locate(K::Point_2(q.east, q.north), lt, li, hint);
        if (lt == Delaunay::VERTEX) {
            heights[k] = sites[std::size_t(f->vertex(li)->info())].height;
        } else if (lt == Delaunay::FACE || lt == Delaunay::EDGE) {
            // On a hull edge the located face may be the infinite one. li is then the corner
            // opposite that edge, so the neighbour across it is the finite face.
            if (dt.is_infinite(f))
                f = f->neighbor(li);
            if (!dt.is_infinite(f))
                heights[k] = barycentric(f, q.east, q.north);
        }
        // The last finite face starts the next search, which is quick when successive queries lie
        // close together.
        if (f != Delaunay::Face_handle() && !dt.is_infinite(f))
            hint = f;
    }
    return heights;
}
