// Re-imposition of locked edges: the indexed pass must make exactly the flips of the
// plain pair search (first pair i < j, first shared edge, strictly convex, names match).

#include "core/tin/tin_builder.h"
#include "support/tin_test_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace tin_test;

namespace {

// The pair search written out directly, quadratic in the number of triangles.
void reference_reimpose(std::vector<TinTriangle>& tris, const std::vector<PointPtr>& points,
                        const LockedEdgeSet& locked) {
    // With nothing to lock or no triangles the list stays as it came. This early return also
    // spares the name lookups below.
    if (locked.empty() || tris.empty())
        return;
    // Names need not be unique here, so one point bearing the name is enough. An edge with a name
    // that no point has is skipped rather than treated as an error.
    auto has_name = [&](const QString& n) {
        return std::any_of(points.begin(), points.end(), [&](const PointPtr& p) { return p->name == n; });
    };
    // Each axis is compared on its own with a tolerance of 1e-09, so two point objects laid on one
    // spot count as the same corner even though their pointers differ.
    auto same_pos = [](const Point& a, const Point& b) {
        return std::fabs(a.east - b.east) <= 1e-09 && std::fabs(a.north - b.north) <= 1e-09;
    };
    // Edges have no direction: a-b equals both c-d and d-c. Pointer identity is tried first, then
    // position, which lets triangles that hold different objects at one place still count as
    // neighbours.
    auto same_edge = [&](const PointPtr& a, const PointPtr& b, const PointPtr& c, const PointPtr& d) {
        if ((a == c && b == d) || (a == d && b == c))
            return true;
        return (same_pos(*a, *c) && same_pos(*b, *d)) || (same_pos(*a, *d) && same_pos(*b, *c));
    };
    // The two corner numbers of an edge and the number of the opposite corner add up to 3, which
    // the search below uses: for the edge {2, 0} the far corner is 3 - 2 - 0 = 1.
    const int edges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    // A flip made for one locked edge can bring together the two triangles that an earlier edge in
    // the set needed, so a second round gives those edges another chance. There is no third.
    for (int pass = 0; pass < 2; ++pass) {
        bool flipped = false;
        for (const LockedEdge& e : locked) {
            if (!has_name(e.first) || !has_name(e.second))
                continue;
            // Presence is judged by name alone. The corner names are put in ascending order before
            // the comparison, so it relies on the locked pair being stored with its smaller name
            // first.
            bool present = false;
            for (const TinTriangle& t : tris)
                for (const auto& ed : edges) {
                    QString x = t[ed[0]]->name, y = t[ed[1]]->name;
                    if (y < x)
                        std::swap(x, y);
                    if (x == e.first && y == e.second)
                        present = true;
                }
            if (present)
                continue;
            bool done = false;
            for (std::size_t i = 0; i < tris.size() && !done; ++i)
                for (std::size_t j = i + 1; j < tris.size() && !done; ++j) {
                    const TinTriangle ti = tris[i], tj = tris[j];
                    PointPtr s0, s1, o1, o2;
                    // The first match in corner order of ti, then of tj, decides the shared edge,
                    // and both loops stop there. Triangles lying on top of each other share more
                    // than one edge, so this order affects the result.
                    for (const auto& ei : edges) {
                        for (const auto& ej : edges)
                            if (same_edge(ti[ei[0]], ti[ei[1]], tj[ej[0]], tj[ej[1]])) {
                                s0 = ti[ei[0]];
                                s1 = ti[ei[1]];
                                o1 = ti[3 - ei[0] - ei[1]];
                                o2 = tj[3 - ej[0] - ej[1]];
                                break;
                            }
                        if (s0)
                            break;
                    }
                    if (!s0)
                        continue;
                    // The far corners must lie on opposite sides of the shared edge, and the
                    // shared corners on opposite sides of the new diagonal. A zero product means
                    // three corners in line, and the strict comparison refuses that flip too.
                    if (!(orient(*s0, *s1, *o1) * orient(*s0, *s1, *o2) < 0 &&
                          orient(*o1, *o2, *s0) * orient(*o1, *o2, *s1) < 0))
                        continue;
                    if (!((o1->name == e.first && o2->name == e.second) ||
                          (o1->name == e.second && o2->name == e.first)))
                        continue;
                    // The new triangles take the places of the old ones, so the length and order
                    // of the list hold and later pair searches meet them at the same indices. Both
                    // contain the new edge o1-o2.
                    tris[i] = {o1, s0, o2};
                    tris[j] = {o1, o2, s1};
                    flipped = done = true;
                }
        }
        // After a round without a flip the triangles are unchanged, so another round would find
        // the same nothing.
        if (!flipped)
            break;
    }
}

// Adapts the index-based function to triangles of pointers, so that its result can be compared
// with the reference. Corners are looked up by object, not by name or position, and each must be
// present in points.
std::vector<TinTriangle> indexed_reimpose(const std::vector<TinTriangle>& tris, const std::vector<PointPtr>& points,
                                          const LockedEdgeSet& locked) {
    std::vector<IndexTriple> triples;
    for (const TinTriangle& t : tris) {
        IndexTriple x{};
        for (int k = 0; k < 3; ++k)
            x[k] = int(std::find(points.begin(), points.end(), t[k]) - points.begin());
        triples.push_back(x);
    }
    reimpose_locked_edges(triples, points, locked);
    return triangles_from_triples(points, triples);
}

}  // namespace

// Both searches start from the same triangles, and their results must agree in triangle order and
// corner order as well as in the set of edges.
TEST(ReimposeLockedEdges, MatchesThePlainPairSearchOnRandomTins) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> u(0.0, 100.0);
        std::vector<PointPtr> points;
        // The count runs from 30 to 70 points. The last three take the names of the first three:
        // with n = 30, points 27, 28 and 29 are called 0, 1 and 2.
        const int n = 30 + int(seed % 5) * 10;
        for (int i = 0; i < n; ++i)  // a few names repeat
            points.push_back(make_point(QString::number(i % (n - 3)), u(rng), u(rng), 0));
        const SurfaceBoundary hull = compute_convex_hull_points(points);
        std::vector<SurfaceBoundary> boundaries{hull};
        if (seed % 3 == 0)
            boundaries.push_back(hull);  // overlapping boundaries: every edge has four triangles
        const std::vector<IndexTriple> triples = triangulate_boundaries(points, boundaries, {}).triples;
        std::vector<TinTriangle> tris = triangles_from_triples(points, triples);

        if (seed % 4 == 1) {
            // A second object at the position of a vertex: edges match by position too.
            PointPtr clone = make_point(QStringLiteral("clone"), tris[0][0]->north, tris[0][0]->east, 0);
            points.push_back(clone);
            // Only the second half of the list switches to the clone, so neighbours across that
            // divide share a corner by position but no longer by pointer.
            for (std::size_t t = tris.size() / 2; t < tris.size(); ++t)
                for (PointPtr& p : tris[t])
                    if (p == tris[0][0])
                        p = clone;
        }

        // Locked edges: the far diagonals of some adjacent pairs (flippable), plus random pairs.
        LockedEdgeSet locked;
        std::uniform_int_distribution<std::size_t> pick(0, tris.size() - 1);
        for (int k = 0; k < 12; ++k) {
            const TinTriangle& a = tris[pick(rng)];
            // The first triangle sharing exactly two corner objects with a is its partner, and the
            // two corners left over name the locked edge. The triangle itself, or its duplicate
            // from a second boundary, shares three and is passed over.
            for (const TinTriangle& b : tris) {
                int shared = 0;
                PointPtr oa, ob;
                for (const PointPtr& p : a)
                    if (std::find(b.begin(), b.end(), p) != b.end())
                        ++shared;
                    else
                        oa = p;
                for (const PointPtr& p : b)
                    if (std::find(a.begin(), a.end(), p) == a.end())
                        ob = p;
                if (shared == 2) {
                    locked.insert(make_locked_edge(oa->name, ob->name));
                    break;
                }
            }
        }
        std::uniform_int_distribution<int> any(0, n - 1);
        for (int k = 0; k < 6; ++k)
            locked.insert(make_locked_edge(points[any(rng)]->name, points[any(rng)]->name));
        // No point bears this name, so both searches have to pass over the edge without disturbing
        // the others.
        locked.insert(make_locked_edge("missing", points[0]->name));

        std::vector<TinTriangle> expected = tris;
        reference_reimpose(expected, points, locked);
        const std::vector<TinTriangle> got = indexed_reimpose(tris, points, locked);
        ASSERT_EQ(got.size(), expected.size());
        // Names are compared first because they make a readable message. The comparison of whole
        // lists after it is stricter, since it tells apart different objects that carry the same
        // name.
        for (std::size_t t = 0; t < got.size(); ++t)
            EXPECT_EQ(names_of(got[t]), names_of(expected[t])) << "triangle " << t;
        EXPECT_EQ(got, expected);
        if (boundaries.size() == 1)  // flips keep a valid triangulation of the hull
            expect_tin_invariant(got, hull);
        // Without a flip the two results would agree trivially, so each seed has to change at
        // least one triangle.
        EXPECT_NE(expected, tris) << "the fixture should flip something";
    }
}

TEST(ReimposeLockedEdges, EdgeNeedingTwoFlipsStaysAbsent) {
    // A strip: a-f crosses the edges b-c and d-e, so no single flip makes it.
    std::vector<PointPtr> points{make_point("a", 0, 0, 0),  make_point("b", 1, 1, 0),  make_point("c", -1, 1, 0),
                                 make_point("d", 1, 2, 0),  make_point("e", -1, 2, 0), make_point("f", 0, 3, 0)};
    auto at = [&](const char* n) {
        return int(std::find_if(points.begin(), points.end(), [&](const PointPtr& p) { return p->name == n; }) -
                   points.begin());
    };
    std::vector<IndexTriple> triples{{at("a"), at("b"), at("c")},
                                     {at("b"), at("c"), at("d")},
                                     {at("c"), at("d"), at("e")},
                                     {at("d"), at("e"), at("f")}};
    const auto before = triples;
    reimpose_locked_edges(triples, points, {make_locked_edge("a", "f")});
    EXPECT_EQ(triples, before);

    // b-e is one flip away (across c-d) and comes in; an edge already present is left alone.
    reimpose_locked_edges(triples, points, {make_locked_edge("b", "e"), make_locked_edge("a", "b")});
    // The pair b-c-d and c-d-e has the shared edge c-d with b and e opposite. The flip writes b,
    // c, e into the first place and b, e, d into the second.
    EXPECT_EQ(triples[1], (IndexTriple{at("b"), at("c"), at("e")}));
    EXPECT_EQ(triples[2], (IndexTriple{at("b"), at("e"), at("d")}));
    EXPECT_EQ(triples[0], before[0]);
}

TEST(ReimposeLockedEdges, ConcaveQuadrilateralIsNotFlipped) {
    // The shared edge a-c runs north; b lies beyond c, so b-d passes c's end of it and the
    // quadrilateral a-b-c-d is not strictly convex.
    std::vector<PointPtr> points{make_point("a", 0, 0, 0), make_point("b", 4, 0.5, 0), make_point("c", 3, 0, 0),
                                 make_point("d", 1.5, -3, 0)};
    std::vector<IndexTriple> triples{{0, 1, 2}, {0, 2, 3}};
    const auto before = triples;
    // Going from b to d, the line meets east 0 at north 4 - 2.5 / 7, about 3.64, while c lies at
    // north 3. The diagonal would run outside the quadrilateral, so the pair stays as it is.
    reimpose_locked_edges(triples, points, {make_locked_edge("b", "d")});
    EXPECT_EQ(triples, before);
}
