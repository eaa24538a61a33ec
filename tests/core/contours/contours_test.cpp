/*
 * Tests the contour generator in three ways: its small numeric rules alone, hand-made surfaces
 * with polylines worked out in advance, and random surfaces compared with a slow second
 * implementation in the namespace reference. Both generators go through the same steps: choose
 * levels, cut triangles, split segments at on-level vertices, snap ends, chain segments and insert
 * vertices. Records must agree in order and in coordinates, so the order of loops and of
 * arithmetic in the reference is part of what is tested. Its counters show whether the random
 * surfaces reached these steps.
 */
#include "core/contours/contours.h"
#include "core/support/numbers.h"
#include "support/tin_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>

namespace {

// ---------------------------------------------------------------------------------------
// A plain transcription of the generator, slow on purpose: every vertex is compared with
// every segment, levels are scanned for every triangle, lookups are linear. The fast
// generator must give exactly the same records.
// ---------------------------------------------------------------------------------------
namespace reference {

// x is east and y is north, as in the points of a Polyline.
struct P {
    double x, y;
};
// The direction from a to b matters: chaining starts from the first unused segment and runs from a
// to b, which fixes the order of the points in the record.
struct S {
    P a, b;
};

// How often the passes did something, so the random comparison can show it covers them.
struct Coverage {
    // A tie is a candidate exactly as far away as the best one so far. Snaps and rings count only
    // where coordinates really changed: an end already equal to the vertex, or a ring already
    // closed exactly, adds nothing.
    int splits = 0, split_ties = 0, snaps = 0, insertions = 0, insertion_ties = 0, rings = 0,
        merged_levels = 0;
};
// Shared by all calls in the process and not reset between them, so the totals also include calls
// made by other tests and by random_touching.
Coverage coverage;

// The tolerance applies to each axis separately and includes its limit, so two points up to tol *
// sqrt(2) apart can still match.
bool within(const P& p, const P& q, double tol) {
    return std::fabs(p.x - q.x) <= tol && std::fabs(p.y - q.y) <= tol;
}

// Projection parameter and distance from v to its nearest point on a-b.
void project(const P& v, const P& a, const P& b, double& t, double& d) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double px, py;
    // A segment no longer than 1e-09 counts as a point. Its t of 0 fails the strictly-inside tests
    // of the callers, so such a segment is neither split nor given an inserted vertex.
    if (len2 <= 1e-18) {
        t = 0.0;
        px = a.x;
        py = a.y;
    } else {
        // t is not clamped. Outside 0 to 1 the distance is measured to the extended line, so
        // callers must check t before they use d.
        t = ((v.x - a.x) * dx + (v.y - a.y) * dy) / len2;
        px = a.x + t * dx;
        py = a.y + t * dy;
    }
    d = std::sqrt((v.x - px) * (v.x - px) + (v.y - py) * (v.y - py));
}

template <class V>
V& entry(std::vector<std::pair<double, V>>& dict, double key) {
    // New keys go to the end, so the list keeps the order of first use, and that order becomes the
    // order of the records. Exact comparison of doubles works because the keys are the already
    // rounded levels.
    for (auto& kv : dict)
        if (kv.first == key)
            return kv.second;
    dict.emplace_back(key, V{});
    return dict.back().second;
}
template <class V>
V* find(std::vector<std::pair<double, V>>& dict, double key) {
    // Unlike entry, a miss adds nothing. The split pass relies on this: a level without segments
    // must not get its place in the list that early.
    for (auto& kv : dict)
        if (kv.first == key)
            return &kv.second;
    return nullptr;
}

std::vector<ElevationContour> generate(const std::vector<TinTriangle>& triangles, double step) {
    std::vector<ElevationContour> result;
    // Written as !(step > 0) so that NaN is refused too. The vertices are read without a null
    // check, so callers must pass complete triangles.
    if (triangles.empty() || !(step > 0))
        return result;
    std::vector<double> zs, es, ns;
    for (const auto& t : triangles)
        for (const auto& p : t) {
            zs.push_back(p->height);
            es.push_back(p->east);
            ns.push_back(p->north);
        }
    const double zmin = *std::min_element(zs.begin(), zs.end());
    const double zmax = *std::max_element(zs.begin(), zs.end());

    // levels
    std::vector<double> levels;
    // For a lowest height of 10.2 at step 0.5 the floor division gives 20, so the first level is
    // 10.0. The step down below covers a product that rounding puts above the lowest height.
    double z = floor_div(zmin, step) * step;
    if (z > zmin)
        z -= step;
    // The running sum is tested unrounded and with a slack of 1e-09: three additions of 0.1 give
    // 0.30000000000000004, which still counts for a highest height of 0.3. Only the stored level
    // is rounded, so the rounding does not feed back into the sum.
    while (z <= zmax + 1e-09 && levels.size() < 10000) {
        // With a step below 1e-06 neighbours can round to the same level. Both stay in the list,
        // so triangles are cut twice there and the segments gather under one key.
        if (!levels.empty() && levels.back() == round6(z))
            ++coverage.merged_levels;
        levels.push_back(round6(z));
        z += step;
    }
    // dead band
    const double eps = std::max(1e-06, std::fabs(step) * 1e-06);

    // cutting
    std::vector<std::pair<double, std::vector<S>>> segments;
    // Two lists with separate orders: segments holds levels that were cut, on_level holds levels
    // touched by a vertex. A level that is only touched is absent from segments until the snap
    // pass.
    std::vector<std::pair<double, std::vector<P>>> on_level;
    for (const auto& tri : triangles) {
        for (double level : levels) {
            const double hs[3] = {tri[0]->height, tri[1]->height, tri[2]->height};
            const double lo = std::min({hs[0], hs[1], hs[2]}), hi = std::max({hs[0], hs[1], hs[2]});
            // The margin keeps a level that a vertex misses by less than the dead band, so that a
            // summit or pit just short of it still counts as a touch.
            if (level < lo - eps || level > hi + eps)
                continue;
            bool on[3];
            P pos[3];
            for (int i = 0; i < 3; ++i) {
                on[i] = std::fabs(hs[i] - level) <= eps;
                pos[i] = {tri[i]->east, tri[i]->north};
            }
            // A vertex is noted again for each triangle that uses it, so a shared vertex appears
            // several times. The order of these entries decides which vertex is handled first in
            // the later passes.
            for (int i = 0; i < 3; ++i)
                if (on[i])
                    entry(on_level, level).push_back(pos[i]);
            // A triangle flat on the level gives its three edges and is done. Going on would add
            // nothing, since each edge already has both ends on the level.
            if (on[0] && on[1] && on[2]) {
                auto& list = entry(segments, level);
                list.push_back({pos[0], pos[1]});
                list.push_back({pos[1], pos[2]});
                list.push_back({pos[2], pos[0]});
                continue;
            }
            std::vector<P> vertex_points, crossing_points;
            const int edges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
            for (const auto& edge : edges) {
                const int p = edge[0], q = edge[1];
                if (on[p] && on[q]) {
                    // With two vertices on the level the edge comes out twice: here, and again
                    // below, because the other two edges each contribute one of the same vertices
                    // and so leave two distinct points.
                    entry(segments, level).push_back({pos[p], pos[q]});
                } else if (on[p] || on[q]) {
                    // A single vertex on the level is collected from both of its edges. The
                    // duplicate is merged below; if the opposite edge is not crossed, one point is
                    // left and no segment follows.
                    vertex_points.push_back(on[p] ? pos[p] : pos[q]);
                } else if ((hs[p] > level) != (hs[q] > level)) {
                    double t = std::fabs(hs[q] - hs[p]) < 1e-12 ? 0.5
                                                                 : (level - hs[p]) / (hs[q] - hs[p]);
                    // For heights 0 and 2 at level 1, t is 0.5. The formula starts from p, so a
                    // neighbour that walks the shared edge the other way can get a result
                    // differing in the last bits; chaining therefore matches ends by rounded keys.
                    t = std::min(1.0, std::max(0.0, t));
                    crossing_points.push_back({pos[p].x + t * (pos[q].x - pos[p].x),
                                               pos[p].y + t * (pos[q].y - pos[p].y)});
                }
            }
            // Vertex points go in before crossings, so a merged pair keeps the exact vertex and a
            // segment from a vertex to a crossing starts at the vertex.
            std::vector<P> distinct;
            std::vector<P> all = vertex_points;
            all.insert(all.end(), crossing_points.begin(), crossing_points.end());
            for (const P& p : all) {
                bool seen = false;
                for (const P& q : distinct)
                    if (within(p, q, 1e-07))
                        seen = true;
                if (!seen)
                    distinct.push_back(p);
            }
            // The second branch covers a crossing that lies within 1e-07 of the on-level vertex:
            // merging left one point, yet the level does pass through the triangle, so a very
            // short segment is emitted instead of a gap.
            if (distinct.size() == 2)
                entry(segments, level).push_back({distinct[0], distinct[1]});
            else if (!vertex_points.empty() && crossing_points.size() == 1)
                entry(segments, level).push_back({vertex_points[0], crossing_points[0]});
        }
    }

    // tolerances
    const double extent = std::max(*std::max_element(es.begin(), es.end()) -
                                       *std::min_element(es.begin(), es.end()),
                                   *std::max_element(ns.begin(), ns.end()) -
                                       *std::min_element(ns.begin(), ns.end()));
    // Both tolerances grow with the larger side of the surface. At 100 m the split tolerance is
    // 0.001 and the end tolerance 0.0005; at 1000 m they are 0.01 and 0.001.
    const double split_tol = std::max(0.001, extent * 1e-05);
    const double end_tol = std::max(0.0005, extent * 1e-06);

    // split pass
    for (auto& [level, verts] : on_level) {
        std::vector<S>* segs = find(segments, level);
        if (!segs || segs->empty())
            continue;
        for (const P& v : verts) {
            bool near_end = false;
            for (const S& s : *segs)
                if (within(v, s.a, end_tol) || within(v, s.b, end_tol))
                    near_end = true;
            // A vertex near a segment end is already a joint between segments. Splitting another
            // segment there is left out, and the insertion pass deals with such a vertex after
            // chaining.
            if (near_end)
                continue;
            int best = -1;
            double best_d = 0;
            for (std::size_t i = 0; i < segs->size(); ++i) {
                double t, d;
                project(v, (*segs)[i].a, (*segs)[i].b, t, d);
                if (t > 1e-06 && t < 0.999999 && d <= split_tol && best >= 0 && d == best_d)
                    ++coverage.split_ties;
                // The nearest segment wins, and the strict comparison gives a tie to the earlier
                // one. Using <= would pick another segment and change the polylines.
                if (t > 1e-06 && t < 0.999999 && d <= split_tol && (best < 0 || d < best_d)) {
                    best = int(i);
                    best_d = d;
                }
            }
            if (best >= 0) {
                ++coverage.splits;
                // The copy is needed because the next assignment overwrites the segment. Its two
                // halves stay side by side in the list, so later seeds and ties keep their order.
                const S old = (*segs)[std::size_t(best)];
                (*segs)[std::size_t(best)] = {old.a, v};
                segs->insert(segs->begin() + best + 1, S{v, old.b});
            }
        }
    }
    // snap pass
    for (auto& [level, verts] : on_level) {
        // Here entry also creates an empty list for a level that was only touched. That is why
        // such levels get a record without polylines, and why they come after the levels that were
        // cut.
        auto& segs = entry(segments, level);
        for (S& s : segs)
            for (P* end : {&s.a, &s.b})
                for (const P& v : verts)
                    if (within(*end, v, 0.001)) {
                        // The first vertex in list order within 0.001 wins, not the nearest one.
                        // The break keeps a vertex further down the list from moving the end
                        // again.
                        if (end->x != v.x || end->y != v.y)
                            ++coverage.snaps;
                        *end = v;
                        break;
                    }
    }
    // chaining
    auto key = [](const P& p) {
        // Points are matched by their place on a 0.001 grid. Equal keys do not bound the distance
        // the other way: two points closer than 0.001 can fall on either side of a rounding limit
        // and get different keys.
        return std::make_pair(round_half_even(p.x / 0.001) * 0.001,
                              round_half_even(p.y / 0.001) * 0.001);
    };
    for (auto& [level, segs] : segments) {
        std::map<std::pair<double, double>, std::vector<std::pair<int, int>>> at;
        for (std::size_t i = 0; i < segs.size(); ++i) {
            // Both ends are listed in segment order, so candidates at a joint are tried in that
            // order. A segment with both ends on one key appears there twice.
            at[key(segs[i].a)].push_back({int(i), 0});
            at[key(segs[i].b)].push_back({int(i), 1});
        }
        std::vector<bool> used(segs.size(), false);
        std::vector<Polyline> polylines;
        std::vector<std::vector<P>> chains;
        for (std::size_t i = 0; i < segs.size(); ++i) {
            if (used[i])
                continue;
            used[i] = true;
            // The first unused segment seeds a chain. It grows forwards from its end b until
            // nothing fits, then backwards from a; a ring is therefore normally closed during the
            // forward run.
            std::vector<P> chain{segs[i].a, segs[i].b};
            for (int direction = 0; direction < 2; ++direction) {
                P cur, prev;
                if (direction == 0) {
                    cur = segs[i].b;
                    prev = {segs[i].b.x - segs[i].a.x, segs[i].b.y - segs[i].a.y};
                } else {
                    // The forward run only appended, so the front is still the seed's a, and the
                    // direction from the second point to the first points out of the chain.
                    cur = chain.front();
                    prev = {chain[0].x - chain[1].x, chain[0].y - chain[1].y};
                }
                while (true) {
                    const auto ck = key(cur);
                    int best = -1;
                    double best_score = 0;
                    P best_far{}, best_step{};
                    auto it = at.find(ck);
                    if (it != at.end())
                        for (const auto& [idx, which] : it->second) {
                            (void)which;
                            if (used[std::size_t(idx)])
                                continue;
                            const S& s = segs[std::size_t(idx)];
                            P far;
                            // The segment is taken from whichever end lies on the current key, so
                            // its stored direction does not matter here. If both ends share the
                            // key, the walk goes to b.
                            if (key(s.a) == ck)
                                far = s.b;
                            else if (key(s.b) == ck)
                                far = s.a;
                            else
                                continue;
                            const P st{far.x - cur.x, far.y - cur.y};
                            const double len = std::sqrt(st.x * st.x + st.y * st.y);
                            // A step of no length has no direction to compare. The segment stays
                            // unused and later becomes a polyline of its own.
                            if (len <= 1e-09)
                                continue;
                            const double plen = std::sqrt(prev.x * prev.x + prev.y * prev.y);
                            double score;
                            if (plen > 1e-12) {
                                const double c = (st.x * prev.x + st.y * prev.y) / (len * plen);
                                // A cosine below -0.35 is a turn of more than about 110 degrees.
                                // Refusing it keeps a line from running straight back over an edge
                                // that was emitted twice.
                                if (c < -0.35)
                                    continue;
                                // Straight and short steps are preferred: going straight on for 1
                                // m scores 1 - 0.1 = 0.9, a right-angle turn of 0.5 m scores
                                // -0.05. Equal scores leave the first candidate in place.
                                score = c - 0.1 * len;
                            } else {
                                score = -len;
                            }
                            if (best < 0 || score > best_score) {
                                best = idx;
                                best_score = score;
                                best_far = far;
                                best_step = st;
                            }
                        }
                    if (best < 0)
                        break;
                    // Marking the segment at once makes the walk end: each step uses up one
                    // segment, and a closed ring stops when no unused one fits at its start.
                    used[std::size_t(best)] = true;
                    if (direction == 0)
                        chain.push_back(best_far);
                    else
                        chain.insert(chain.begin(), best_far);
                    prev = best_step;
                    cur = best_far;
                }
            }
            // Four points are the smallest ring, a triangle with its first corner repeated. The
            // last point is then overwritten by the first, since crossings computed from opposite
            // ends of an edge may differ slightly.
            if (chain.size() >= 4 && within(chain.back(), chain.front(), 0.001)) {
                if (chain.back().x != chain.front().x || chain.back().y != chain.front().y)
                    ++coverage.rings;
                chain.back() = chain.front();
            }
            chains.push_back(chain);
        }
        // vertex insertion
        std::vector<P>* verts = find(on_level, level);
        if (verts && !verts->empty() && !chains.empty()) {
            for (const P& v : *verts) {
                int best_line = -1, best_seg = -1;
                double best_d = 0;
                for (std::size_t li = 0; li < chains.size(); ++li)
                    for (std::size_t si = 0; si + 1 < chains[li].size(); ++si) {
                        double t, d;
                        project(v, chains[li][si], chains[li][si + 1], t, d);
                        if (t > 1e-06 && t < 0.999999 && best_line >= 0 && d == best_d && d <= 0.001)
                            ++coverage.insertion_ties;
                        // The nearest segment is sought over all chains without a distance limit,
                        // and only the winner is tested against 0.001 afterwards. As in the split
                        // pass, the earlier one keeps a tie.
                        if (t > 1e-06 && t < 0.999999 && (best_line < 0 || d < best_d)) {
                            best_line = int(li);
                            best_seg = int(si);
                            best_d = d;
                        }
                    }
                if (best_line >= 0 && best_d <= 0.001) {
                    ++coverage.insertions;
                    auto& line = chains[std::size_t(best_line)];
                    // The vertex becomes a point of the line, which may bend by up to 0.001.
                    // Vertices handled later see the changed line; a repeated entry then projects
                    // onto an end and is not inserted there again.
                    line.insert(line.begin() + best_seg + 1, v);
                }
            }
        }
        // record
        ElevationContour record;
        // Only the elevation and the lines are filled in; whether a contour is thick is decided
        // separately by apply_index_rule.
        record.elevation = level;
        for (const auto& chain : chains) {
            Polyline pl;
            for (const P& p : chain)
                pl.emplace_back(p.x, p.y);
            record.polylines.push_back(pl);
        }
        result.push_back(record);
    }
    return result;
}

}  // namespace reference

// ---------------------------------------------------------------------------------------

PointPtr pt(double east, double north, double height) {
    // The parameters follow the x, y order of the polylines, while make_point takes north first.
    // Passing them straight through would mirror the surface.
    return make_point(QString(), north, east, height);
}

TinTriangle tri(const PointPtr& a, const PointPtr& b, const PointPtr& c) { return {a, b, c}; }

std::string describe(const std::vector<ElevationContour>& records) {
    std::ostringstream out;
    // Seventeen significant digits tell any two different doubles apart, so a mismatch in the last
    // bit shows in the failure text.
    out.precision(17);
    for (const auto& r : records) {
        out << "level " << r.elevation << ":";
        for (const auto& line : r.polylines) {
            out << " [";
            for (const auto& p : line)
                out << "(" << p.x() << "," << p.y() << ")";
            out << "]";
        }
        out << "\n";
    }
    return out.str();
}

using tin_test::same_records;

Polyline line(std::initializer_list<std::pair<double, double>> pts) {
    Polyline out;
    for (const auto& p : pts)
        out.emplace_back(p.first, p.second);
    return out;
}

// ---------------------------------------------------------------------------------------
// The small rules
// ---------------------------------------------------------------------------------------

TEST(ContourLevels, FirstLevelByFloorDivisionAndRepeatedAddition) {
    struct Case {
        double zmin, zmax, interval;
        std::vector<double> levels;
    };
    // For -3.2 at 1.0 the floor is -4, below the lowest height, and the next levels run to -1
    // because 0 lies above -0.5. Where no level lies between the heights, as for 10.1 to 10.3, the
    // one below is still returned.
    const Case cases[] = {
        {10.2, 11.1, 0.5, {10.0, 10.5, 11.0}},
        {-3.2, -0.5, 1.0, {-4.0, -3.0, -2.0, -1.0}},
        // 0.3 // 0.1 is 2 with the exact remainder: the first level is one interval lower.
        {0.3, 0.5, 0.1, {0.2, 0.3, 0.4, 0.5}},
        {10.1, 10.3, 0.5, {10.0}},
        {5.0, 5.0, 1.0, {5.0}},
        // The running value is tested against zmax + 1e-09, not rounded first.
        {0.0, 0.3, 0.1, {0.0, 0.1, 0.2, 0.3}},
        {0.0, 1.0, 0.0, {}},
        {0.0, 1.0, -0.5, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(contour_detail::contour_levels(c.zmin, c.zmax, c.interval), c.levels)
            << c.zmin << ".." << c.zmax << " at " << c.interval;

    // The range would need 20001 levels. The limit cuts from the top, so the lowest 10000 remain,
    // 0 to 9999.
    const auto capped = contour_detail::contour_levels(0.0, 20000.0, 1.0);
    ASSERT_EQ(capped.size(), 10000u);
    EXPECT_EQ(capped.front(), 0.0);
    EXPECT_EQ(capped.back(), 9999.0);
    // Levels are rounded to six places: 0.1 added thrice is 0.30000000000000004.
    EXPECT_EQ(contour_detail::contour_levels(0.0, 0.35, 0.1)[3], 0.3);
}

TEST(ContourRules, DeadBandKeysAndProjection) {
    // A millionth of 0.5 is 5e-07, below the floor of 1e-06; at 10 the relative part takes over.
    EXPECT_EQ(contour_detail::dead_band(0.5), 1e-06);
    EXPECT_DOUBLE_EQ(contour_detail::dead_band(10.0), 1e-05);
    // Keys round half to even in units of 0.001.
    EXPECT_EQ(contour_detail::chain_key_units(0.0025), 2.0);
    // 3.5 units lie halfway between 3 and 4 and go to the even 4, just as 2.5 went to 2.
    EXPECT_EQ(contour_detail::chain_key_units(0.0035), 4.0);
    EXPECT_EQ(contour_detail::chain_key_units(-0.0025), -2.0);
    EXPECT_EQ(contour_detail::chain_key_units(1.0004), 1000.0);

    // The projection is (1 * 2 + 1 * 0) / 4 = 0.5 of the way along, straight below the point, 1
    // away.
    auto p = contour_detail::project_on_segment(1.0, 1.0, 0.0, 0.0, 2.0, 0.0);
    EXPECT_DOUBLE_EQ(p.t, 0.5);
    EXPECT_DOUBLE_EQ(p.distance, 1.0);
    p = contour_detail::project_on_segment(3.0, 4.0, 1.0, 1.0, 1.0, 1.0);  // a point segment
    EXPECT_EQ(p.t, 0.0);
    EXPECT_DOUBLE_EQ(p.distance, std::sqrt(13.0));
    // Both limits are excluded: a vertex on a segment's end, or within a millionth of its length
    // from it, must not cut off an empty piece.
    EXPECT_FALSE(contour_detail::strictly_inside(1e-06));
    EXPECT_TRUE(contour_detail::strictly_inside(0.5));
    EXPECT_FALSE(contour_detail::strictly_inside(0.999999));
}

TEST(IndexRule, TableOfElevationsAndSteps) {
    struct Case {
        double elevation, step;
        bool thick;
    };
    // The tolerance lies between 5e-07 and 1e-06: 4.9999995 still counts as a multiple of 5, while
    // 4.999999 does not. A step of zero or less makes no contour thick, not even level 0.
    const Case cases[] = {
        {0.0, 5.0, true},   {5.0, 5.0, true},    {-5.0, 5.0, true},   {10.0, 5.0, true},
        {2.5, 5.0, false},  {4.999999, 5.0, false}, {5.0000005, 5.0, true}, {4.9999995, 5.0, true},
        {-0.0000005, 5.0, true}, {7.5, 2.5, true}, {1.0, 0.0, false}, {5.0, -5.0, false},
        {0.0, -1.0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_index_contour(c.elevation, c.step), c.thick) << c.elevation << " / " << c.step;

    std::vector<ElevationContour> records(3);
    records[0].elevation = 10.0;
    records[1].elevation = 12.5;
    records[2].elevation = 15.0;
    apply_index_rule(records, 5.0);
    EXPECT_TRUE(records[0].thick);
    EXPECT_FALSE(records[1].thick);
    EXPECT_TRUE(records[2].thick);
    // The rule sets the flag on each record both ways, so applying it again with another step also
    // clears flags from before.
    apply_index_rule(records, 0.0);
    EXPECT_FALSE(records[0].thick || records[1].thick || records[2].thick);
}

TEST(ContourSettings, FallbacksForUnparsableTexts) {
    struct Case {
        const char* interval;
        const char* step;
        double want_interval, want_step;
    };
    // An interval that cannot be read becomes 0.5, a decimal comma included. The fallback for the
    // step depends on the interval: 10 for an interval of 2, but 5 for 0.25 and 0.5. A readable
    // negative step is kept; the index rule then marks nothing.
    const Case cases[] = {
        {"0.5", "5", 0.5, 5.0},  {"abc", "5", 0.5, 5.0}, {"2", "x", 2.0, 10.0},
        {"0.25", "", 0.25, 5.0}, {"1,5", "?", 0.5, 5.0}, {" 1 ", "-3", 1.0, -3.0},
    };
    for (const Case& c : cases) {
        ProjectProperties props;
        props.contour_height = QString::fromUtf8(c.interval);
        props.thick_contour_step = QString::fromUtf8(c.step);
        const ContourSettings s = contour_settings_with_fallbacks(props);
        EXPECT_EQ(s.interval, c.want_interval) << c.interval;
        EXPECT_EQ(s.index_step, c.want_step) << c.step;
    }
}

// ---------------------------------------------------------------------------------------
// The generator on hand-made surfaces
// ---------------------------------------------------------------------------------------

TEST(ElevationContours, EmptyForNoTrianglesOrBadInterval) {
    EXPECT_TRUE(generate_elevation_contours({}, 1.0).empty());
    const std::vector<TinTriangle> one{tri(pt(0, 0, 0), pt(1, 0, 1), pt(0, 1, 2))};
    EXPECT_TRUE(generate_elevation_contours(one, 0.0).empty());
    EXPECT_TRUE(generate_elevation_contours(one, -1.0).empty());
    // NaN fails every ordered comparison, so a plain test for interval <= 0 would let it through
    // to the level loop.
    EXPECT_TRUE(generate_elevation_contours(one, std::nan("")).empty());
    EXPECT_TRUE(generate_elevation_contours(one, INFINITY).empty());
    // A triangle with a missing vertex is passed over instead of failing.
    const std::vector<TinTriangle> broken{tri(pt(0, 0, 0), nullptr, pt(0, 1, 2))};
    EXPECT_TRUE(generate_elevation_contours(broken, 1.0).empty());
}

// The edge A-B is emitted first. B-C then contributes B and C-A contributes A, giving the second
// segment from B to A. The two are not chained, since joining them would be a full turn back.
TEST(ElevationContours, TwoVerticesOnALevelEmitTheEdgeTwice) {
    // A and B on level 1; C touches level 2 only, so that level's record comes last.
    const auto a = pt(0, 0, 1), b = pt(1, 0, 1), c = pt(0, 1, 2);
    const auto out = generate_elevation_contours({tri(a, b, c)}, 1.0);
    ASSERT_EQ(out.size(), 2u) << describe(out);
    EXPECT_EQ(out[0].elevation, 1.0);
    ASSERT_EQ(out[0].polylines.size(), 2u);
    EXPECT_EQ(out[0].polylines[0], line({{0, 0}, {1, 0}}));
    EXPECT_EQ(out[0].polylines[1], line({{1, 0}, {0, 0}}));
    EXPECT_EQ(out[1].elevation, 2.0);
    EXPECT_TRUE(out[1].polylines.empty());
}

// Level 0 is visited first but only notes the touching vertex. Level 1 is the first to store a
// segment, and level 0 gets its empty list afterwards, when ends are snapped.
TEST(ElevationContours, TouchOnlyLevelComesAfterTheCutLevels) {
    // A pit exactly on level 0 below a cut at level 1: the record order is 1, then 0.
    const auto out = generate_elevation_contours({tri(pt(0, 0, 0), pt(2, 0, 1.5), pt(0, 2, 1.5))}, 1.0);
    ASSERT_EQ(out.size(), 2u) << describe(out);
    EXPECT_EQ(out[0].elevation, 1.0);
    ASSERT_EQ(out[0].polylines.size(), 1u);
    EXPECT_EQ(out[1].elevation, 0.0);
    EXPECT_TRUE(out[1].polylines.empty());
}

TEST(ElevationContours, ChainsAcrossTriangles) {
    // Heights grow with east; two triangles sharing the diagonal B-C.
    const auto a = pt(0, 0, 0), b = pt(2, 0, 2), c = pt(0, 2, 0), d = pt(2, 2, 2);
    const auto out = generate_elevation_contours({tri(a, b, c), tri(b, d, c)}, 1.0);
    ASSERT_EQ(out.size(), 3u) << describe(out);
    EXPECT_EQ(out[0].elevation, 0.0);
    // C-A is found as an edge with both ends on the level, A-C from the vertices of the other two
    // edges. The cosine between them is -1, so they stay separate.
    EXPECT_EQ(out[0].polylines, (std::vector<Polyline>{line({{0, 2}, {0, 0}}), line({{0, 0}, {0, 2}})}));
    EXPECT_EQ(out[1].elevation, 1.0);
    // The second triangle yields its segment from (1, 2) to (1, 1). The chain enters it at (1, 1)
    // and so walks it backwards, giving one line through both triangles.
    EXPECT_EQ(out[1].polylines, (std::vector<Polyline>{line({{1, 0}, {1, 1}, {1, 2}})}));
    EXPECT_EQ(out[2].elevation, 2.0);
    EXPECT_EQ(out[2].polylines, (std::vector<Polyline>{line({{2, 0}, {2, 2}}), line({{2, 2}, {2, 0}})}));
}

TEST(ElevationContours, PyramidGivesOneRingEndingExactlyOnItsFirstPoint) {
    // Uneven coordinates, so the crossing on a shared edge is computed from either end.
    const auto p0 = pt(0.1, 0.3, 0.0), p1 = pt(10.7, 0.2, 0.0), p2 = pt(10.3, 9.9, 0.0),
               p3 = pt(0.2, 10.1, 0.0), apex = pt(5.3, 4.9, 3.0);
    const std::vector<TinTriangle> tris{tri(p0, p1, apex), tri(p1, p2, apex), tri(apex, p2, p3),
                                        tri(p3, p0, apex)};
    const auto out = generate_elevation_contours(tris, 1.0);
    ASSERT_TRUE(same_records(out, reference::generate(tris, 1.0))) << describe(out);
    for (const double level : {1.0, 2.0}) {
        const auto it = std::find_if(out.begin(), out.end(),
                                     [&](const ElevationContour& r) { return r.elevation == level; });
        ASSERT_NE(it, out.end());
        ASSERT_EQ(it->polylines.size(), 1u) << describe(out);
        const Polyline& ring = it->polylines[0];
        ASSERT_EQ(ring.size(), 5u) << describe(out);
        // The coordinates are compared one by one because == on QPointF is a fuzzy comparison, and
        // the ring has to end on exactly the same values.
        EXPECT_EQ(ring.front().x(), ring.back().x());
        EXPECT_EQ(ring.front().y(), ring.back().y());
        // Four faces give four distinct corners plus the closing point. The crossings on a shared
        // edge must have been joined; a near-duplicate left in the ring would fail this distance.
        for (std::size_t i = 0; i + 1 < ring.size(); ++i)
            for (std::size_t j = i + 1; j + 1 < ring.size(); ++j)
                EXPECT_GT(std::hypot(ring[i].x() - ring[j].x(), ring[i].y() - ring[j].y()), 1.0);
    }
    // The apex is a summit between levels; the base lies on level 0, each base edge twice.
    EXPECT_EQ(out.back().elevation, 3.0);
    EXPECT_TRUE(out.back().polylines.empty());
}

TEST(ElevationContours, FlatTriangleAtALevelGivesItsOutline) {
    const auto a = pt(0, 0, 5), b = pt(1, 0, 5), c = pt(0, 1, 5);
    const auto out = generate_elevation_contours({tri(a, b, c)}, 1.0);
    ASSERT_EQ(out.size(), 1u);
    // From A to B and on to C the cosine is -0.71, below the limit of -0.35. Backwards from A to C
    // it is 0, so that edge joins, and at C the turn is again -0.71.
    EXPECT_EQ(out[0].elevation, 5.0);
    // The turn at B is too sharp for one chain: C-A-B grows backwards, B-C stays apart.
    EXPECT_EQ(out[0].polylines,
              (std::vector<Polyline>{line({{0, 1}, {0, 0}, {1, 0}}), line({{1, 0}, {0, 1}})}));

    // Every corner of a lone triangle turns by more than the chaining allows somewhere:
    // the sharp corner at (10, 0) splits this outline into two polylines.
    const auto d = pt(0, 0, 5), e = pt(10, 0, 5), f = pt(5, 1, 5);
    // The turns at (0, 0) and (10, 0) both have a cosine near -0.98, so the first edge stays
    // alone. At (5, 1) it is 24 / 26, about 0.92, and the other two edges join.
    const auto flat = generate_elevation_contours({tri(d, e, f)}, 1.0);
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(flat[0].polylines,
              (std::vector<Polyline>{line({{0, 0}, {10, 0}}), line({{10, 0}, {5, 1}, {0, 0}})}))
        << describe(flat);

    // A flat square of two triangles at a level closes into a ring around its outline;
    // the shared diagonal, emitted twice, is left as polylines of its own.
    const auto p0 = pt(0, 0, 5), p1 = pt(4, 0, 5), p2 = pt(4, 4, 5), p3 = pt(0, 4, 5);
    const std::vector<TinTriangle> square{tri(p0, p1, p2), tri(p0, p2, p3)};
    const auto sq = generate_elevation_contours(square, 1.0);
    ASSERT_TRUE(same_records(sq, reference::generate(square, 1.0)));
    ASSERT_EQ(sq.size(), 1u);
    // The ring is searched for instead of being expected at a fixed place, because the diagonal's
    // polylines stand in the same record. Where outline and diagonal meet, the diagonal turns by
    // 135 degrees and is refused.
    bool ring = false;
    for (const auto& pl : sq[0].polylines)
        if (pl.size() == 5 && pl.front() == pl.back())
            ring = true;
    EXPECT_TRUE(ring) << describe(sq);
}

TEST(ElevationContours, NegativeHeights) {
    const auto out = generate_elevation_contours({tri(pt(0, 0, -3.2), pt(4, 0, -0.5), pt(0, 4, -2.0))}, 1.0);
    std::vector<double> levels;
    for (const auto& r : out)
        levels.push_back(r.elevation);
    // Level -4 lies below the lowest vertex by more than the dead band: no record.
    EXPECT_EQ(levels, (std::vector<double>{-3.0, -2.0, -1.0})) << describe(out);
    // Level -2 passes through the vertex at (0, 4) and crosses the opposite edge at 1.2 / 2.7 of
    // its length, so it also gives one segment, from vertex to crossing.
    for (const auto& r : out)
        EXPECT_EQ(r.polylines.size(), 1u) << r.elevation;
}

TEST(ElevationContours, CrossingOnTopOfTheOnLevelVertexStillGivesASegment) {
    // C lies on level 1; the crossing on A-B falls within 1e-07 of C. The segment is
    // emitted, and the snap pass then moves its far end onto C as well.
    const auto a = pt(0, 0, 0), b = pt(2e-8, 0, 2), c = pt(1e-8, 5e-8, 1);
    const auto out = generate_elevation_contours({tri(a, b, c)}, 1.0);
    const auto it = std::find_if(out.begin(), out.end(),
                                 [](const ElevationContour& r) { return r.elevation == 1.0; });
    ASSERT_NE(it, out.end());
    ASSERT_EQ(it->polylines.size(), 1u) << describe(out);
    // The crossing is (1e-8, 0), only 5e-8 from C, so merging leaves one point and the fallback
    // branch emits the segment. No step removes a line of zero length.
    EXPECT_EQ(it->polylines[0], line({{1e-8, 5e-8}, {1e-8, 5e-8}}));
}

TEST(ElevationContours, OnLevelVertexSplitsANearbySegment) {
    // The cut of the first triangle at level 1 runs from (1, 0) to (1, 1); a pit of the
    // second triangle touches level 1 at (1, 0.5) and splits it.
    const std::vector<TinTriangle> tris{tri(pt(0, 0, 0), pt(2, 0, 2), pt(0, 2, 0)),
                                        tri(pt(1, 0.5, 1), pt(5, 5, 3), pt(6, 5, 3))};
    const auto out = generate_elevation_contours(tris, 1.0);
    const auto it = std::find_if(out.begin(), out.end(),
                                 [](const ElevationContour& r) { return r.elevation == 1.0; });
    ASSERT_NE(it, out.end());
    // The vertex projects onto the cut at t = 0.5 with distance 0, and neither end is near it. The
    // two halves are then chained again, so one line with an extra point results.
    EXPECT_EQ(it->polylines, (std::vector<Polyline>{line({{1, 0}, {1, 0.5}, {1, 1}})})) << describe(out);
}

TEST(ElevationContours, OnLevelVertexIsInsertedIntoAPassingPolyline) {
    // V ends segments of its own (so the split pass leaves it), and lies 0.0005 beside
    // the cut of the first triangle: it is inserted there after chaining.
    const auto v = pt(1.0005, 0.5, 1), w = pt(3, 0.5, 1);
    const std::vector<TinTriangle> tris{tri(pt(0, 0, 0), pt(2, 0, 2), pt(0, 2, 0)),
                                        tri(v, w, pt(2, 3, 2))};
    const auto out = generate_elevation_contours(tris, 1.0);
    const auto it = std::find_if(out.begin(), out.end(),
                                 [](const ElevationContour& r) { return r.elevation == 1.0; });
    ASSERT_NE(it, out.end());
    // V projects onto the first cut at t = 0.5, 0.0005 away, and is inserted. W also projects
    // inside that cut but 2 m away, so the 0.001 limit refuses it. On their own two lines both are
    // ends.
    EXPECT_EQ(it->polylines, (std::vector<Polyline>{line({{1, 0}, {1.0005, 0.5}, {1, 1}}),
                                                    line({{1.0005, 0.5}, {3, 0.5}}),
                                                    line({{3, 0.5}, {1.0005, 0.5}})}))
        << describe(out);
}

TEST(ElevationContours, CapsTheLevelsAtTenThousand) {
    const auto out = generate_elevation_contours({tri(pt(0, 0, 0), pt(1, 0, 0), pt(0, 1, 20000))}, 1.0);
    // Ten thousand records include level 0, on which two corners lie; the heights above 9999 get
    // no contours at all.
    ASSERT_EQ(out.size(), 10000u);
    double highest = -1;
    for (const auto& r : out)
        highest = std::max(highest, r.elevation);
    EXPECT_EQ(highest, 9999.0);
}

TEST(ElevationContours, ExtremeCoordinatesStayFast) {
    // A triangle spanning 1e12 m beside small ones at the same level: the long cut lines
    // must not be spread over every grid cell they pass.
    std::vector<TinTriangle> tris{tri(pt(0, 0, 0), pt(1e12, 0, 2), pt(0, 1e12, 0))};
    for (int i = 0; i < 50; ++i)
        tris.push_back(tri(pt(i, 0.5, 1), pt(i + 0.5, 3, 2), pt(i + 0.7, 2, 2)));
    // There is no time limit in the assertions: spreading a line of 5e11 m over small cells would
    // show as a test that does not finish. The comparison checks that the shortcut leaves the
    // result unchanged.
    const auto out = generate_elevation_contours(tris, 1.0);
    EXPECT_TRUE(same_records(out, reference::generate(tris, 1.0))) << describe(out);
    EXPECT_FALSE(out.empty());
}

// Extents that overflow (east, north or height spanning beyond the largest double) give
// no contours instead of infinite tolerances and a walk over 1e31 cells; a huge but
// finite extent still ends.
TEST(ElevationContours, ExtentsThatAreNotFiniteGiveNothing) {
    const double big = 1e308;
    struct Case { std::vector<TinTriangle> tris; bool empty; };
    // From 1e308 to -1e308 the difference exceeds the largest double, about 1.8e308, and becomes
    // infinite, once each for north, east and height. The last case spans 1e308 from zero, which
    // is still finite, and must give contours.
    const Case cases[] = {
        {{tri(pt(0, big, 0), pt(0, -big, 1), pt(5, 0, 2))}, true},
        {{tri(pt(big, 0, 0), pt(-big, 0, 1), pt(0, 5, 2))}, true},
        {{tri(pt(0, 0, big), pt(1, 0, -big), pt(0, 1, 0))}, true},
        {{tri(pt(0, big, 0), pt(0, 0, 1), pt(5, 0, 2))}, false},
    };
    for (const Case& c : cases) {
        const auto out = generate_elevation_contours(c.tris, 0.5);
        EXPECT_EQ(out.empty(), c.empty) << describe(out);
    }
    EXPECT_TRUE(contour_detail::contour_levels(-big, big, 1.0).empty());
    EXPECT_TRUE(contour_detail::contour_levels(std::nan(""), 1.0, 1.0).empty());
    EXPECT_EQ(contour_detail::contour_levels(-1.0, 1.0, 1.0), (std::vector<double>{-1.0, 0.0, 1.0}));
}

TEST(ElevationContours, ReadsPointsWithoutChangingThem) {
    const auto a = pt(0, 0, 0.3), b = pt(1, 0, 1.7), c = pt(0, 1, 0.9);
    const std::vector<TinTriangle> tris{tri(a, b, c)};
    generate_elevation_contours(tris, 0.5);
    EXPECT_EQ(a->height, 0.3);
    EXPECT_EQ(b->east, 1.0);
    EXPECT_EQ(c->north, 1.0);
    // This compares pointers: the triangle must still refer to the same point object, not to an
    // equal copy.
    EXPECT_EQ(tris[0][0], a);
}

// ---------------------------------------------------------------------------------------
// The fast generator against the plain one on many small random surfaces
// ---------------------------------------------------------------------------------------

struct RandomSurface {
    std::vector<TinTriangle> triangles;
    double interval = 1.0;
};

double pick_height(std::mt19937& rng, double interval, int style) {
    std::uniform_int_distribution<int> level(-3, 3);
    std::uniform_real_distribution<double> uni(-3.5, 3.5);
    // Offsets of half the dead band still count as on the level, 1.5 times does not, so both sides
    // of the limit are hit. In this style three draws in five fall on or near a level and two fall
    // anywhere.
    const double eps = contour_detail::dead_band(interval);
    switch (style) {
    case 0:  // on levels, near them within and just outside the dead band, or anywhere
        switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
        case 0: return level(rng) * interval;
        case 1: return level(rng) * interval + (std::uniform_int_distribution<int>(0, 1)(rng) ? 0.5 : -0.5) * eps;
        case 2: return level(rng) * interval + 1.5 * eps;
        default: return uni(rng) * interval;
        }
    case 1:  // mostly flat at one level
        // Five vertices in six lie on one level, which produces many flat triangles and edges
        // emitted repeatedly.
        return std::uniform_int_distribution<int>(0, 5)(rng) ? 1.0 * interval : uni(rng) * interval;
    default:  // negative, off-grid
        return -10.0 + uni(rng);
    }
}

// A jittered grid mesh with shared vertices, random diagonals, random vertex order,
// a shuffled and partly duplicated triangle list.
RandomSurface random_mesh(std::mt19937& rng) {
    RandomSurface s;
    const double intervals[] = {1.0, 0.5, 0.25, 2.0};
    s.interval = intervals[std::uniform_int_distribution<int>(0, 3)(rng)];
    const int nx = std::uniform_int_distribution<int>(2, 6)(rng);
    const int ny = std::uniform_int_distribution<int>(2, 6)(rng);
    // A third of the meshes have nodes only 2 mm apart, so the 1 mm tolerances for snapping and
    // keys matter between neighbours.
    const double spacing = std::uniform_int_distribution<int>(0, 2)(rng) == 0 ? 0.002 : 1.0;
    // The shift stays within 0.4 of the spacing on each axis, so neighbouring nodes in a row or
    // column cannot change places.
    const double jitter = std::uniform_real_distribution<double>(0.0, 0.4)(rng) * spacing;
    const int style = std::uniform_int_distribution<int>(0, 2)(rng);
    // Survey-like coordinates in a third of the cases, where rounding in the grids shows.
    const bool survey = std::uniform_int_distribution<int>(0, 2)(rng) == 0;
    const double e0 = survey ? 512000.0 : 0.0, n0 = survey ? 6123000.0 : 0.0;
    std::uniform_real_distribution<double> jit(-jitter, jitter);
    std::vector<PointPtr> grid;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            grid.push_back(pt(e0 + i * spacing + jit(rng), n0 + j * spacing + jit(rng),
                              pick_height(rng, s.interval, style)));
    for (int j = 0; j + 1 < ny; ++j)
        for (int i = 0; i + 1 < nx; ++i) {
            const auto& a = grid[std::size_t(j * nx + i)];
            const auto& b = grid[std::size_t(j * nx + i + 1)];
            const auto& c = grid[std::size_t((j + 1) * nx + i)];
            const auto& d = grid[std::size_t((j + 1) * nx + i + 1)];
            if (std::uniform_int_distribution<int>(0, 1)(rng)) {
                s.triangles.push_back(tri(a, b, d));
                s.triangles.push_back(tri(a, d, c));
            } else {
                s.triangles.push_back(tri(a, b, c));
                s.triangles.push_back(tri(b, d, c));
            }
        }
    // Turning the vertex order keeps the orientation but changes which edge comes first, and with
    // it the direction in which crossings are computed and segments stored.
    for (auto& t : s.triangles)
        std::rotate(t.begin(), t.begin() + std::uniform_int_distribution<int>(0, 2)(rng), t.end());
    if (std::uniform_int_distribution<int>(0, 1)(rng))
        std::shuffle(s.triangles.begin(), s.triangles.end(), rng);
    const int duplicates = std::uniform_int_distribution<int>(0, 3)(rng);
    // A repeated triangle doubles its segments, so joints offer several equal candidates and the
    // tie rules come into play.
    for (int k = 0; k < duplicates; ++k)
        s.triangles.push_back(s.triangles[std::uniform_int_distribution<std::size_t>(0, s.triangles.size() - 1)(rng)]);
    return s;
}

// Triangles picked from a small pool of points crowded within a few millimetres, on a
// lattice of half keys, so that the tolerances, ties and key rounding all come into play.
RandomSurface random_soup(std::mt19937& rng) {
    RandomSurface s;
    s.interval = std::uniform_int_distribution<int>(0, 1)(rng) ? 1.0 : 0.5;
    const int pool_size = std::uniform_int_distribution<int>(4, 12)(rng);
    const bool lattice = std::uniform_int_distribution<int>(0, 1)(rng);
    const double span = std::uniform_int_distribution<int>(0, 1)(rng) ? 0.004 : 0.02;
    std::uniform_real_distribution<double> coord(0.0, span);
    // Steps of 0.0005 are half a key unit, so odd multiples fall halfway between two keys, where
    // rounding decides.
    std::uniform_int_distribution<int> cell(0, int(span / 0.0005));
    std::vector<PointPtr> pool;
    for (int i = 0; i < pool_size; ++i) {
        const double e = lattice ? cell(rng) * 0.0005 : coord(rng);
        const double n = lattice ? cell(rng) * 0.0005 : coord(rng);
        pool.push_back(pt(e, n, pick_height(rng, s.interval, std::uniform_int_distribution<int>(0, 1)(rng))));
    }
    const int count = std::uniform_int_distribution<int>(1, 14)(rng);
    std::uniform_int_distribution<int> any(0, pool_size - 1);
    // Corners are drawn with repetition, so a triangle may name the same point twice or three
    // times; both generators have to treat such degenerate ones alike.
    for (int k = 0; k < count; ++k)
        s.triangles.push_back(tri(pool[std::size_t(any(rng))], pool[std::size_t(any(rng))],
                                  pool[std::size_t(any(rng))]));
    return s;
}

// Many levels so close that rounding to six places makes several of them equal.
RandomSurface random_tiny_interval(std::mt19937& rng) {
    RandomSurface s;
    // From 0 the levels 0, 3e-07, 6e-07 and 9e-07 round to 0, 0, 1e-06 and 1e-06. The dead band of
    // 1e-06 is wider than the interval, so one vertex can be on several levels.
    s.interval = 3e-7;
    std::uniform_real_distribution<double> h(0.0, 6e-6), c(0.0, 1.0);
    std::vector<PointPtr> pool;
    for (int i = 0; i < 6; ++i)
        pool.push_back(pt(c(rng), c(rng), h(rng)));
    std::uniform_int_distribution<int> any(0, 5);
    for (int k = 0; k < 4; ++k)
        s.triangles.push_back(tri(pool[std::size_t(any(rng))], pool[std::size_t(any(rng))],
                                  pool[std::size_t(any(rng))]));
    return s;
}

// A surface plus small triangles that touch a level at one vertex placed on or just
// beside the surface's cut lines, so that the split pass has work to do.
RandomSurface random_touching(std::mt19937& rng) {
    RandomSurface s = random_mesh(rng);
    // The cut lines come from the plain generator, so the choice of surfaces does not depend on
    // the code being tested. These calls add to the coverage counters too.
    const auto records = reference::generate(s.triangles, s.interval);
    std::vector<std::pair<double, std::pair<QPointF, QPointF>>> cuts;
    for (const auto& r : records)
        for (const auto& pl : r.polylines)
            for (std::size_t k = 0; k + 1 < pl.size(); ++k)
                cuts.push_back({r.elevation, {pl[k], pl[k + 1]}});
    if (cuts.empty())
        return s;
    const double size = std::hypot(cuts[0].second.second.x() - cuts[0].second.first.x(),
                                   cuts[0].second.second.y() - cuts[0].second.first.y()) + 0.01;
    const int count = std::uniform_int_distribution<int>(1, 6)(rng);
    for (int k = 0; k < count; ++k) {
        const auto& cut = cuts[std::uniform_int_distribution<std::size_t>(0, cuts.size() - 1)(rng)];
        const QPointF a = cut.second.first, b = cut.second.second;
        const double t = std::uniform_real_distribution<double>(0.05, 0.95)(rng);
        const double len = std::hypot(b.x() - a.x(), b.y() - a.y());
        if (len < 1e-9)
            continue;
        // One vertex in three is put on the line itself, the others up to 0.9 mm beside it, which
        // is within the split tolerance of at least 1 mm.
        const double off = std::uniform_int_distribution<int>(0, 2)(rng) == 0
                               ? 0.0
                               : std::uniform_real_distribution<double>(-0.0009, 0.0009)(rng);
        // The point is t of the way from a to b, moved sideways by off along the unit normal (-dy,
        // dx) / len. This is why segments shorter than 1e-9 were passed over.
        const double qx = a.x() + t * (b.x() - a.x()) - off * (b.y() - a.y()) / len;
        const double qy = a.y() + t * (b.y() - a.y()) + off * (b.x() - a.x()) / len;
        const double dir = std::uniform_int_distribution<int>(0, 1)(rng) ? 1.0 : -1.0;
        const double r = size * 0.3;
        // The other two corners lie on the same side of the level, by 0.45 and 0.4 of the
        // interval: more than the dead band and less than the way to the next level. The triangle
        // so touches at one corner and emits no segment.
        TinTriangle touch = tri(pt(qx, qy, cut.first), pt(qx + r, qy + r * 0.3, cut.first + dir * 0.45 * s.interval),
                                pt(qx + r * 0.3, qy + r, cut.first + dir * 0.4 * s.interval));
        // A random place in the list varies when the touching vertex is noted, and with it the
        // order in which the split pass handles vertices.
        const std::size_t at = std::uniform_int_distribution<std::size_t>(0, s.triangles.size())(rng);
        s.triangles.insert(s.triangles.begin() + std::ptrdiff_t(at), touch);
    }
    return s;
}

TEST(ElevationContoursEquivalence, FastGeneratorEqualsThePlainOne) {
    // The fixed seed makes a reported round repeatable with the same build. All surfaces draw from
    // this one generator, so an added or removed draw changes every later surface.
    std::mt19937 rng(20240611);
    int with_lines = 0, compared = 0;
    for (int round = 0; round < 3000; ++round) {
        RandomSurface s;
        // Of six rounds two are touching meshes and two are crowded soups, the kinds that strain
        // splitting and key rounding; plain meshes and tiny intervals get one each.
        switch (round % 6) {
        case 0: s = random_mesh(rng); break;
        case 1: s = random_touching(rng); break;
        case 2:
        case 3: s = random_soup(rng); break;
        case 4: s = random_touching(rng); break;
        default: s = random_tiny_interval(rng); break;
        }
        const auto fast = generate_elevation_contours(s.triangles, s.interval);
        const auto slow = reference::generate(s.triangles, s.interval);
        ++compared;
        for (const auto& r : fast)
            if (!r.polylines.empty()) {
                ++with_lines;
                break;
            }
        // ASSERT stops at the first differing round, so the output holds one pair of record lists
        // instead of thousands.
        ASSERT_TRUE(same_records(fast, slow)) << "round " << round << "\nfast:\n"
                                              << describe(fast) << "plain:\n"
                                              << describe(slow);
    }
    // The surfaces must actually produce contours, and reach every pass, for the
    // comparison to mean anything.
    EXPECT_GT(with_lines, compared / 2);
    const auto& c = reference::coverage;
    // The counts are printed even on success. Insertion ties appear here only and are not required
    // below, while each of the other counters must be above zero.
    std::printf("splits %d (ties %d), snaps %d, insertions %d (ties %d), closed rings %d, "
                "merged levels %d\n",
                c.splits, c.split_ties, c.snaps, c.insertions, c.insertion_ties, c.rings,
                c.merged_levels);
    EXPECT_GT(c.splits, 0);
    EXPECT_GT(c.split_ties, 0);
    EXPECT_GT(c.snaps, 0);
    EXPECT_GT(c.insertions, 0);
    EXPECT_GT(c.rings, 0);
    EXPECT_GT(c.merged_levels, 0);
}

// Heights are whole in even rounds, so each vertex lies on a level, and multiples of 0.5 in odd
// rounds. With 13 x 13 cells a mesh has 338 triangles, enough for long chains and joints with many
// candidates.
TEST(ElevationContoursEquivalence, LargerMeshesWithManyOnLevelVertices) {
    std::mt19937 rng(77);
    for (int round = 0; round < 40; ++round) {
        RandomSurface s;
        s.interval = 1.0;
        const int n = 14;
        std::vector<PointPtr> grid;
        std::uniform_real_distribution<double> jit(-0.3, 0.3);
        std::uniform_int_distribution<int> h(0, 3);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                grid.push_back(pt(i + jit(rng), j + jit(rng), h(rng) * (round % 2 ? 0.5 : 1.0)));
        for (int j = 0; j + 1 < n; ++j)
            for (int i = 0; i + 1 < n; ++i) {
                s.triangles.push_back(tri(grid[j * n + i], grid[j * n + i + 1], grid[(j + 1) * n + i + 1]));
                s.triangles.push_back(tri(grid[j * n + i], grid[(j + 1) * n + i + 1], grid[(j + 1) * n + i]));
            }
        const auto fast = generate_elevation_contours(s.triangles, s.interval);
        const auto slow = reference::generate(s.triangles, s.interval);
        ASSERT_TRUE(same_records(fast, slow)) << "round " << round << "\nfast:\n"
                                              << describe(fast) << "plain:\n"
                                              << describe(slow);
    }
}

}  // namespace
