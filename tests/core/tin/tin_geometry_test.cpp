// The geometry under the TIN build: the Qhull gate, the constrained triangulation, the
// grid and height interpolation.

#include "core/tin/constrained_triangulation.h"
#include "core/tin/grid.h"
#include "core/tin/height_interpolation.h"
#include "core/tin/qhull_gate.h"
#include "core/commands/boundary_commands.h"
#include "core/commands/build_tin_command.h"
#include "core/commands/tin_edit_commands.h"
#include "support/tin_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

using namespace tin_test;
using Fixture = OpenProjectFixture;

// ---- Qhull gate -------------------------------------------------------------------------

TEST(QhullGate, OutcomesByInput) {
    struct Case {
        const char* what;
        std::vector<PlanPosition> positions;
        bool passes;
    };
    const double e0 = 512000, n0 = 6123000;
    std::vector<PlanPosition> survey;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 2000);
    for (int i = 0; i < 2000; ++i)
        survey.push_back({e0 + u(rng), n0 + u(rng)});
    const std::vector<Case> cases{
        {"three points spanning a triangle", {{0, 0}, {10, 0}, {0, 10}}, true},
        {"three collinear points", {{0, 0}, {1, 1}, {2, 2}}, false},
        {"three points, two at one position", {{0, 0}, {0, 0}, {5, 1}}, false},
        {"four points", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true},
        {"two points", {{0, 0}, {1, 0}}, false},
        {"survey coordinates", survey, true},
        {"a coordinate that is not a number", {{0, 0}, {10, 0}, {10, 10}, {std::nan(""), 1}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QhullGateResult r = run_qhull_gate(c.positions);
        EXPECT_EQ(r.passed, c.passes);
        if (!c.passes) {
            ASSERT_EQ(r.failures.size(), 6u);
            for (int i = 0; i < 6; ++i) {
                EXPECT_EQ(r.failures[i].options, qhull_gate_option_strings()[i]);
                EXPECT_FALSE(r.failures[i].message.isEmpty());
            }
        }
    }
}

// The whole verdict: passed, the option string that passed and every failed attempt.
std::string verdict_text(const QhullGateResult& r) {
    std::string text = r.passed ? "passed " + r.passed_options.toStdString() : "failed";
    for (const QhullAttempt& a : r.failures)
        text += "\n  " + a.options.toStdString() + ": " + a.message.toStdString();
    return text;
}

// The inputs the gate must judge alike whatever order it hands the points to Qhull in:
// what fails (fewer than four points, collinear or repeated positions, values that are not
// finite, extents whose lifted squares overflow) and what passes (degenerate but jogglable
// sets, survey-sized coordinates). Each failure lists the code of every attempt: QH6214
// too few points, QH6035 the option Qhull rejects ("Qbbound-last"), QH6019 no scale for the
// lifted coordinate, "input" the pre-check of non-finite values.
TEST(QhullGate, VerdictTableInBothPointOrders) {
    struct Case {
        const char* what;
        std::vector<PlanPosition> positions;
        const char* passed_options;  // nullptr: every attempt fails
        std::vector<const char*> codes;
    };
    const double e0 = 512000, n0 = 6123000, inf = std::numeric_limits<double>::infinity();
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 2000);
    std::vector<PlanPosition> survey, line, lattice, same(50, PlanPosition{e0, n0}), overflowing, dupes;
    for (int i = 0; i < 2000; ++i)
        survey.push_back({e0 + u(rng), n0 + u(rng)});
    for (int i = 0; i < 1000; ++i) {
        const double t = u(rng);
        line.push_back({e0 + t, n0 + 0.5 * t});
    }
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            lattice.push_back({e0 + 10.0 * i, n0 + 10.0 * j});
    for (int i = 0; i < 500; ++i)
        overflowing.push_back({u(rng) * 5e296, u(rng) * 5e296});
    for (int i = 0; i < 60; ++i)
        dupes.push_back(i % 2 ? PlanPosition{e0, n0} : PlanPosition{e0 + 7, n0 + 3});
    const std::vector<const char*> too_few{"QH6214", "QH6035", "QH6214", "QH6214", "QH6035", "QH6035"};
    const std::vector<const char*> no_scale{"QH6019", "QH6035", "QH6019", "QH6019", "QH6035", "QH6035"};
    const std::vector<const char*> not_finite(6, "input error");
    const std::vector<Case> cases{
        {"three points spanning a triangle", {{0, 0}, {10, 0}, {0, 10}}, "", {}},
        {"three collinear points", {{0, 0}, {1, 1}, {2, 2}}, nullptr, too_few},
        {"three points, two at one position", {{0, 0}, {0, 0}, {5, 1}}, nullptr, too_few},
        {"three points at one position", {{3, 3}, {3, 3}, {3, 3}}, nullptr, too_few},
        {"two points", {{0, 0}, {1, 0}}, nullptr, too_few},
        {"one point", {{1, 2}}, nullptr, too_few},
        {"four points", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, "QJ", {}},
        {"four collinear points", {{0, 0}, {1, 2}, {2, 4}, {3, 6}}, "QJ", {}},
        {"a thousand collinear survey points", line, "QJ", {}},
        {"fifty points at one position", same, "QJ", {}},
        {"two positions sixty times", dupes, "QJ", {}},
        {"an exact lattice (cocircular fours)", lattice, "QJ", {}},
        {"survey coordinates", survey, "QJ", {}},
        {"a coordinate that is not a number", {{0, 0}, {10, 0}, {10, 10}, {std::nan(""), 1}}, nullptr, not_finite},
        {"an infinite north", {{0, 0}, {10, 0}, {10, 10}, {1, -inf}}, nullptr, not_finite},
        {"extents near 1e300", overflowing, nullptr, no_scale},
        {"north from -1e308 to 1e308", {{0, 1e308}, {0, -1e308}, {1, 0}, {2, 5}}, nullptr, no_scale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QhullGateResult given = run_qhull_gate(c.positions, QhullPointOrder::Given);
        const QhullGateResult spatial = run_qhull_gate(c.positions, QhullPointOrder::Spatial);
        EXPECT_EQ(verdict_text(spatial), verdict_text(given));
        EXPECT_EQ(verdict_text(run_qhull_gate(c.positions)), verdict_text(spatial));  // the default order
        EXPECT_EQ(given.passed, c.passed_options != nullptr);
        if (c.passed_options) {
            EXPECT_EQ(given.passed_options, QString::fromLatin1(c.passed_options));
            EXPECT_TRUE(given.failures.empty());
            continue;
        }
        ASSERT_EQ(given.failures.size(), 6u);
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(given.failures[i].options, qhull_gate_option_strings()[i]);
            EXPECT_TRUE(given.failures[i].message.startsWith(QLatin1String(c.codes[i])))
                << given.failures[i].message.toStdString();
        }
    }
}

// Small sets of collinear, repeated and lattice positions at several scales, at the
// origin and at survey coordinates: the Hilbert order never changes a verdict or a message.
TEST(QhullGate, SpatialOrderKeepsEveryVerdictOnDegenerateSets) {
    std::mt19937 rng(11);
    int failures = 0;
    for (int trial = 0; trial < 1500; ++trial) {
        const int n = 3 + int(rng() % 12), side = 1 + int(rng() % 4), kind = int(rng() % 4);
        const double e0 = rng() % 2 ? 512000 : 0, n0 = rng() % 2 ? 6123000 : 0;
        const double scale = std::pow(10.0, int(rng() % 13) - 4);
        std::vector<PlanPosition> v;
        for (int i = 0; i < n; ++i) {
            double x = double(rng() % unsigned(side + 1)), y = double(rng() % unsigned(side + 1));
            if (kind == 0)
                y = 2 * x;  // on one line
            else if (kind == 1)
                y = 0;  // on a parallel
            else if (kind == 2 && i % 2 && !v.empty())
                x = (v[0].east - e0) / scale, y = (v[0].north - n0) / scale;  // repeats of the first
            v.push_back({e0 + x * scale, n0 + y * scale});
        }
        const QhullGateResult given = run_qhull_gate(v, QhullPointOrder::Given);
        failures += given.passed ? 0 : 1;
        ASSERT_EQ(verdict_text(run_qhull_gate(v, QhullPointOrder::Spatial)), verdict_text(given))
            << "trial " << trial;
    }
    EXPECT_GT(failures, 0);  // the sets include failing ones
}

TEST(QhullGate, FailureCarriesQhullErrorLineAndLogFormat) {
    const QhullGateResult r = run_qhull_gate({{0, 0}, {1, 1}, {2, 2}});
    ASSERT_FALSE(r.passed);
    for (const QhullAttempt& a : r.failures)
        EXPECT_TRUE(a.message.startsWith(QStringLiteral("QH6"))) << a.message.toStdString();
    const QStringList log = qhull_gate_failure_log(r);
    ASSERT_EQ(log.size(), 7);
    EXPECT_EQ(log[0], QStringLiteral("[TIN][QHULL][FAIL] attempts=6"));
    EXPECT_EQ(log[2], QStringLiteral("  opts=\"Qbbound-last QJ\": ") + r.failures[1].message);
}

// ---- constrained triangulation ------------------------------------------------------------

TEST(ConstrainedTriangulation, KeepsOnlyFacesEnclosedBySegments) {
    // A square ring with a vertex of the table outside it: nothing outside the ring stays.
    const std::vector<PlanPosition> v{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}, {20, 5}};
    const std::vector<IndexPair> ring{{0, 1}, {1, 2}, {2, 3}, {3, 0}};
    const auto t = constrained_delaunay_triangles(v, ring);
    EXPECT_EQ(t.size(), 4u);
    for (const IndexTriple& x : t) {
        EXPECT_TRUE(x[0] < x[1] && x[1] < x[2]);
        EXPECT_TRUE(std::find(x.begin(), x.end(), 5) == x.end());
        EXPECT_TRUE(std::find(x.begin(), x.end(), 4) != x.end());
    }
    // Without segments nothing is enclosed.
    EXPECT_TRUE(constrained_delaunay_triangles(v, {}).empty());
}

TEST(ConstrainedTriangulation, DropsFacesAtAddedCrossingVertices) {
    // Both diagonals as segments cross at the centre, where a vertex is added: every face
    // touches it.
    const std::vector<PlanPosition> v{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const std::vector<IndexPair> segs{{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}, {1, 3}};
    EXPECT_TRUE(constrained_delaunay_triangles(v, segs).empty());
    // One diagonal is honoured even where Delaunay would pick the other.
    const std::vector<PlanPosition> kite{{0, -3}, {2, 0}, {0, 1}, {-2, 0}};
    const auto t = constrained_delaunay_triangles(kite, {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {1, 3}});
    EXPECT_EQ(t, (std::vector<IndexTriple>{{0, 1, 3}, {1, 2, 3}}));
}

TEST(ConstrainedTriangulation, DegenerateInput) {
    EXPECT_TRUE(constrained_delaunay_triangles({{0, 0}, {1, 1}}, {{0, 1}}).empty());
    EXPECT_TRUE(constrained_delaunay_triangles({{0, 0}, {1, 1}, {2, 2}}, {{0, 1}, {1, 2}, {2, 0}}).empty());
    EXPECT_THROW(constrained_delaunay_triangles({{0, 0}, {1, 0}, {0, 1}}, {{0, 7}}), std::exception);
}

// ---- grid ---------------------------------------------------------------------------------

TEST(Grid, ExampleAtTwoScales) {
    const std::vector<PointPtr> points{make_point("a", 55, 120, 0), make_point("b", 90, 180, 0)};

    EXPECT_EQ(grid_step_for_scale("500"), 50.0);
    const auto nodes = compute_grid_nodes(points, grid_step_for_scale("500"));
    ASSERT_EQ(nodes.size(), 20u);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 5; ++col) {
            EXPECT_EQ(nodes[row * 5 + col].east, 50.0 + 50.0 * col);
            EXPECT_EQ(nodes[row * 5 + col].north, 50.0 * row);
        }

    EXPECT_EQ(grid_step_for_scale("abc"), 100.0);
    const auto fallback = compute_grid_nodes(points, grid_step_for_scale("abc"));
    ASSERT_EQ(fallback.size(), 16u);
    EXPECT_EQ(fallback.front().east, 0.0);
    EXPECT_EQ(fallback.front().north, -100.0);
    EXPECT_EQ(fallback.back().east, 300.0);
    EXPECT_EQ(fallback.back().north, 200.0);
}

TEST(Grid, StepAndLimits) {
    EXPECT_EQ(grid_step_for_scale("5"), 1.0);      // never below 1 m
    EXPECT_EQ(grid_step_for_scale(" 2000 "), 200.0);
    EXPECT_TRUE(compute_grid_nodes({}, 100).empty());
    // A single point: the box is one step wide on each side.
    EXPECT_EQ(compute_grid_nodes({make_point("p", 0, 0, 0)}, 10).size(), 9u);
    // 3 km by 3 km at a 1 m step would be about 9 million crosses: the grid is left out.
    EXPECT_TRUE(compute_grid_nodes({make_point("a", 0, 0, 0), make_point("b", 3000, 3000, 0)}, 1).empty());
    // An extent that overflows gives no grid (and no message about its size).
    EXPECT_TRUE(compute_grid_nodes({make_point("a", 1e308, 0, 0), make_point("b", -1e308, 0, 0)}, 100).empty());
    // Just under the cap it is laid.
    const auto big = compute_grid_nodes({make_point("a", 0, 0, 0), make_point("b", 995, 995, 0)}, 1);
    EXPECT_EQ(big.size(), 998u * 998u);
}

TEST(Grid, BuildCommandLaysTheGridAndRestoresItOnUndo) {
    Fixture f;
    f.add("a", 120, 55);
    f.add("b", 180, 90);
    f.doc.properties.survey_scale = QStringLiteral("500");
    f.doc.grid_nodes.push_back({7, 7});
    BuildTINCommand command(f.doc, f.canvas, {});
    command.execute();
    EXPECT_EQ(f.doc.grid_nodes.size(), 20u);
    EXPECT_TRUE(f.doc.elevation_contours.empty());
    command.undo();
    ASSERT_EQ(f.doc.grid_nodes.size(), 1u);
    EXPECT_EQ(f.doc.grid_nodes[0].east, 7.0);
}

// ---- height interpolation ---------------------------------------------------------------------

TEST(InterpolateHeight, Cases) {
    const PointPtr a = make_point("A", 0, 0, 10), b = make_point("B", 0, 10, 20), c = make_point("C", 10, 0, 30);
    const std::vector<TinTriangle> one{{a, b, c}};
    EXPECT_DOUBLE_EQ(interpolate_height_from_surface(one, 3, 2), 18.0);
    EXPECT_DOUBLE_EQ(interpolate_height_from_surface(one, 0, 0), 10.0);   // a vertex
    EXPECT_DOUBLE_EQ(interpolate_height_from_surface(one, 0, 5), 15.0);   // an edge
    EXPECT_EQ(interpolate_height_from_surface(one, 20, 20), 0.0);         // outside
    EXPECT_EQ(interpolate_height_from_surface({}, 3, 2), 0.0);

    // On an edge shared by two triangles the earlier one wins; its own points carry other
    // heights here, so the two would disagree.
    const PointPtr b2 = make_point("B", 0, 10, 50), c2 = make_point("C", 10, 0, 70), d = make_point("D", 10, 10, 0);
    const std::vector<TinTriangle> two{{b2, d, c2}, {a, b, c}};
    EXPECT_DOUBLE_EQ(interpolate_height_from_surface(two, 5, 5), 60.0);
    const std::vector<TinTriangle> swapped{{a, b, c}, {b2, d, c2}};
    EXPECT_DOUBLE_EQ(interpolate_height_from_surface(swapped, 5, 5), 25.0);

    // A triangle of zero area that holds the position gives its first vertex's height.
    const PointPtr p = make_point("p", 0, 0, 4), q = make_point("q", 0, 5, 6), r = make_point("r", 0, 10, 8);
    EXPECT_EQ(interpolate_height_from_surface({{p, q, r}}, 0, 7), 4.0);
}
