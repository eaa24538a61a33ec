// The hachure strokes of cliffs, rocks and slopes: the samples, the even targets, the
// cliff's normal hits and blend, the slope alternation and the refusals.
#include "core/symbols/hachure_strokes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace hachure;

namespace {

using Line = std::vector<PlanPosition>;

const Line kUpper = {{0, 0}, {10, 0}};
const Line kLower = {{0, -3}, {10, -3}};

void expect_stroke(const Stroke& s, double e1, double n1, double e2, double n2) {
    EXPECT_NEAR(s[0], e1, 1e-9);
    EXPECT_NEAR(s[1], n1, 1e-9);
    EXPECT_NEAR(s[2], e2, 1e-9);
    EXPECT_NEAR(s[3], n2, 1e-9);
}

void expect_at(const PlanPosition& p, double east, double north) {
    EXPECT_NEAR(p.east, east, 1e-9);
    EXPECT_NEAR(p.north, north, 1e-9);
}

}  // namespace

TEST(ArcSample, SamplesRunOnAcrossVerticesAndSkipZeroLengthSegments) {
    // Path lengths 2, 4 and 6 from the start; 6 is the end, a multiple of 2.
    for (const Line& upper : {Line{{0, 0}, {3, 0}, {3, 3}}, Line{{0, 0}, {3, 0}, {3, 0}, {3, 3}}}) {
        const Line samples = arc_sample(upper, 2.0);
        ASSERT_EQ(samples.size(), 4u);
        expect_at(samples[0], 0, 0);
        expect_at(samples[1], 2, 0);
        expect_at(samples[2], 3, 1);
        expect_at(samples[3], 3, 3);
    }
    // An edge just short of a multiple keeps its last pick out, one within 1e-9 keeps it in.
    EXPECT_EQ(arc_sample({{0, 0}, {9.99, 0}}, 2.0).size(), 5u);
    EXPECT_EQ(arc_sample({{0, 0}, {10.0 - 1e-10, 0}}, 2.0).size(), 6u);
    EXPECT_EQ(arc_sample({{0, 0}, {1, 0}}, 2.0).size(), 1u);
}

TEST(DistributeOn, EvenArcPositionsWithTheEndsAsPicked) {
    const Line lower = {{0, 0}, {4, 0}, {4, 4}};
    const Line t = distribute_on(lower, 5, false);
    ASSERT_EQ(t.size(), 5u);
    expect_at(t[0], 0, 0);
    expect_at(t[1], 2, 0);
    expect_at(t[2], 4, 0);
    expect_at(t[3], 4, 2);
    expect_at(t[4], 4, 4);
    // The slope rules: an edge without length gives n copies of its first pick.
    const Line dot = distribute_on({{1, 1}, {1, 1}}, 4, true);
    ASSERT_EQ(dot.size(), 4u);
    for (const PlanPosition& p : dot)
        expect_at(p, 1, 1);
}

TEST(ArcAtPointAndPointAtArc, ClampedAndZeroLengthSegmentsMeasureToTheirStart) {
    const Line lower = {{0, 0}, {0, 0}, {10, 0}};
    EXPECT_DOUBLE_EQ(arc_at_point(lower, {0, 5}), 0.0);   // the zero-length segment wins the tie
    EXPECT_DOUBLE_EQ(arc_at_point(lower, {4, -2}), 4.0);
    EXPECT_DOUBLE_EQ(arc_at_point(lower, {15, 1}), 10.0);
    expect_at(point_at_arc(lower, 0.0), 0, 0);
    expect_at(point_at_arc(lower, 2.5), 2.5, 0);
    expect_at(point_at_arc(lower, 12.0), 10, 0);
    expect_at(point_at_arc(lower, -1.0), 0, 0);
}

// The example edges at scale 1000: samples at east 0, 2, ..., 10 above targets on the lower
// edge.
TEST(ComputeHachure, TheWorkedExampleForEveryKind) {
    const double k = symbol_scale_factor("1000");
    const Result cliff = compute_hachure(HachureSymbolKind::Cliff, kUpper, kLower, k);
    const Result rock = compute_hachure(HachureSymbolKind::Rock, kUpper, kLower, k);
    const Result slope = compute_hachure(HachureSymbolKind::Slope, kUpper, kLower, k);
    const Result fort = compute_hachure(HachureSymbolKind::FortifiedSlope, kUpper, kLower, k);
    for (const Result* r : {&cliff, &rock, &slope, &fort}) {
        EXPECT_EQ(r->outcome, Outcome::Made);
        ASSERT_EQ(r->strokes.size(), 6u);
    }
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const double e = 2.0 * i;
        expect_stroke(cliff.strokes[i], e, 0, e, -2.25);
        expect_stroke(rock.strokes[i], e, 0, e, -0.45);
        expect_stroke(slope.strokes[i], e, 0, e, i % 2 == 0 ? -2.7 : -0.6);
        expect_stroke(fort.strokes[i], e, 0, e, i % 2 == 0 ? -2.7 : -0.6);
    }
    EXPECT_TRUE(cliff.circles.empty());
    EXPECT_TRUE(slope.circles.empty());
    ASSERT_EQ(fort.circles.size(), 3u);
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(fort.circles[j].e, 2.0 + 4.0 * j, 1e-9);
        EXPECT_NEAR(fort.circles[j].n, -1.1, 1e-9);
        EXPECT_NEAR(fort.circles[j].r, 0.1, 1e-12);
    }
}

// A gap of 1 m (below 2 m) makes the short strokes half the gap and the circles close.
TEST(ComputeHachure, TheWorkedExampleWithTheLowerEdgeAtMinusOne) {
    const Line lower = {{0, -1}, {10, -1}};
    const Result fort = compute_hachure(HachureSymbolKind::FortifiedSlope, kUpper, lower, 1.0);
    ASSERT_EQ(fort.strokes.size(), 6u);
    for (int i = 0; i < 6; ++i)
        expect_stroke(fort.strokes[i], 2.0 * i, 0, 2.0 * i, i % 2 == 0 ? -0.9 : -0.5);
    ASSERT_EQ(fort.circles.size(), 3u);
    for (const SymbolCircle& c : fort.circles)
        EXPECT_NEAR(c.n, -0.75, 1e-9);
    const Result cliff = compute_hachure(HachureSymbolKind::Cliff, kUpper, lower, 1.0);
    ASSERT_EQ(cliff.strokes.size(), 6u);
    expect_stroke(cliff.strokes[3], 6, 0, 6, -0.75);
}

TEST(ComputeHachure, AnUpperEdgeShorterThanTheSpacing) {
    const Line upper = {{0, 0}, {1, 0}};
    const Result cliff = compute_hachure(HachureSymbolKind::Cliff, upper, kLower, 1.0);
    EXPECT_EQ(cliff.outcome, Outcome::Made);
    EXPECT_TRUE(cliff.strokes.empty());
    EXPECT_EQ(compute_hachure(HachureSymbolKind::Rock, upper, kLower, 1.0).outcome,
              Outcome::NothingToMake);
    // The slopes use the first and the last pick: a long stroke straight down, then a
    // short one of 0.2 g towards (10, -3) with g = sqrt(90).
    const Result fort = compute_hachure(HachureSymbolKind::FortifiedSlope, upper, kLower, 1.0);
    ASSERT_EQ(fort.strokes.size(), 2u);
    expect_stroke(fort.strokes[0], 0, 0, 0, -2.7);
    expect_stroke(fort.strokes[1], 1, 0, 2.8, -0.6);
    ASSERT_EQ(fort.circles.size(), 1u);
    const double g = std::sqrt(90.0);
    EXPECT_NEAR(fort.circles[0].e, 2.8 + 0.5 * 9 / g, 1e-9);
    EXPECT_NEAR(fort.circles[0].n, -0.6 - 0.5 * 3 / g, 1e-9);
    const Result slope = compute_hachure(HachureSymbolKind::Slope, upper, kLower, 1.0);
    ASSERT_EQ(slope.strokes.size(), 2u);
    EXPECT_TRUE(slope.circles.empty());
}

// A sample on its own target makes no stroke, and the next sample keeps its odd index.
TEST(ComputeHachure, AZeroGapSkipsTheStrokeButKeepsTheParity) {
    const Line upper = {{0, 0}, {4, 0}};
    const Line lower = {{0, 0}, {4, -3}};
    const Result fort = compute_hachure(HachureSymbolKind::FortifiedSlope, upper, lower, 1.0);
    ASSERT_EQ(fort.strokes.size(), 2u);
    expect_stroke(fort.strokes[0], 2, 0, 2, -0.75);  // index 1: short, 0.5 of g = 1.5
    expect_stroke(fort.strokes[1], 4, 0, 4, -2.7);   // index 2: long
    ASSERT_EQ(fort.circles.size(), 1u);
    EXPECT_NEAR(fort.circles[0].n, -0.75 - 0.25 * 1.5, 1e-9);
}

// k = max(1, d) / 1000 from the one scale helper: s = 2k and the circles' radius 0.1k.
TEST(ComputeHachure, TheScaleSetsSpacingAndRadius) {
    struct Case {
        const char* scale;
        double s, r;
    };
    const Case cases[] = {{"500", 1.0, 0.05}, {"2000", 4.0, 0.2}, {"abc", 2.0, 0.1}, {"0.5", 0.002, 0.0001}};
    const Line upper = {{0, 0}, {8, 0}};
    const Line lower = {{0, -3}, {8, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        const Result fort = compute_hachure(HachureSymbolKind::FortifiedSlope, upper, lower,
                                            symbol_scale_factor(c.scale));
        ASSERT_EQ(fort.outcome, Outcome::Made);
        ASSERT_EQ(fort.strokes.size(), std::size_t(std::llround(8.0 / c.s)) + 1);
        EXPECT_NEAR(fort.strokes[1][0] - fort.strokes[0][0], c.s, 1e-9);
        ASSERT_FALSE(fort.circles.empty());
        EXPECT_NEAR(fort.circles[0].r, c.r, 1e-12);
    }
}

// The ray from (0, 0) straight down meets the far segment first in pick order and the
// near one later: the far one gives the hit.
TEST(ProjectNormal, TheEarlierSegmentInPickOrderWins) {
    const Line upper = {{-1, 0}, {1, 0}};
    const Line lower = {{-1, -10}, {1, -10}, {1, -2}, {-1, -2}};
    expect_at(project_normal({0, 0}, upper, lower, {{0, -5}}), 0, -10);
    // The normal turns towards the nearest even point: upwards it meets nothing, and the
    // nearest lower pick stands in.
    expect_at(project_normal({0, 0}, upper, {{-1, 2}, {-1, 8}}, {{0, 5}}), -1, 2);
}

// Beyond a sharp peak the normal hits jump back along the lower edge; the targets still
// move forward by at least 1e-6 m per sample.
TEST(CliffStrokes, CrossingNormalsKeepTheTargetsMovingForward) {
    const Line upper = {{0, 0}, {5, 5}, {10, 0}};
    const Line lower = {{-1, -3}, {11, -3}};
    const Line samples = arc_sample(upper, 0.2);
    const std::vector<Stroke> strokes = _compute_strokes_auto(samples, upper, lower);
    ASSERT_EQ(strokes.size(), samples.size());
    double previous = -1.0;
    bool raised = false;
    for (const Stroke& s : strokes) {
        const PlanPosition target{s[0] + (s[2] - s[0]) / kCliffStrokeFactor,
                                  s[1] + (s[3] - s[1]) / kCliffStrokeFactor};
        EXPECT_NEAR(target.north, -3.0, 1e-9);
        const double at = arc_at_point(lower, target);
        if (previous >= 0.0) {
            EXPECT_GE(at, previous + 1e-6 - 1e-9);
            raised = raised || at - previous < 2e-6;
        }
        previous = at;
    }
    EXPECT_TRUE(raised);
}

TEST(ComputeHachure, ARepeatedLowerPickChangesNoCliffStroke) {
    const Result plain = compute_hachure(HachureSymbolKind::Cliff, kUpper, kLower, 1.0);
    const Result repeated =
        compute_hachure(HachureSymbolKind::Cliff, kUpper, {{0, -3}, {0, -3}, {10, -3}}, 1.0);
    ASSERT_EQ(repeated.outcome, Outcome::Made);
    ASSERT_EQ(repeated.strokes.size(), plain.strokes.size());
    for (std::size_t i = 0; i < plain.strokes.size(); ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(repeated.strokes[i][c], plain.strokes[i][c], 1e-9);
}

// Cliffs and rocks would divide 0 by 0 on a lower edge without length; the slopes aim
// every stroke at its one point.
TEST(ComputeHachure, ALowerEdgeWithoutLength) {
    const Line spot = {{5, -3}, {5, -3}, {5, -3}};
    EXPECT_EQ(compute_hachure(HachureSymbolKind::Cliff, kUpper, spot, 1.0).outcome,
              Outcome::ZeroLengthLower);
    EXPECT_EQ(compute_hachure(HachureSymbolKind::Rock, kUpper, spot, 1.0).outcome,
              Outcome::ZeroLengthLower);
    const Result slope = compute_hachure(HachureSymbolKind::Slope, kUpper, spot, 1.0);
    ASSERT_EQ(slope.outcome, Outcome::Made);
    ASSERT_EQ(slope.strokes.size(), 6u);
    for (const Stroke& s : slope.strokes) {
        const double gx = 5 - s[0], gy = -3 - s[1];
        EXPECT_NEAR((s[2] - s[0]) * gy - (s[3] - s[1]) * gx, 0.0, 1e-9);  // along u -> spot
    }
}

// A lower edge of 1e-12 m starting with a repeated pick: the rock's targets come out as
// 0 / 0, and no record is offered.
TEST(ComputeHachure, NonFiniteStrokesAreNeverGiven) {
    const Result r = compute_hachure(HachureSymbolKind::Rock, kUpper,
                                     {{0, -3}, {0, -3}, {1e-12, -3}}, 1.0);
    EXPECT_EQ(r.outcome, Outcome::NonFinite);
    EXPECT_TRUE(r.strokes.empty());
    EXPECT_TRUE(r.circles.empty());
}

TEST(ComputeHachure, AtMostTwoHundredThousandStrokes) {
    // floor(399,998 / 2) + 1 = 200,000 strokes pass; one more does not.
    const Result most = compute_hachure(HachureSymbolKind::Rock, {{0, 0}, {399998, 0}},
                                        {{0, -3}, {399998, -3}}, 1.0);
    EXPECT_EQ(most.outcome, Outcome::Made);
    EXPECT_EQ(most.strokes.size(), 200000u);
    EXPECT_EQ(compute_hachure(HachureSymbolKind::Slope, {{0, 0}, {400000, 0}},
                              {{0, -3}, {400000, -3}}, 1.0)
                  .outcome,
              Outcome::TooManyStrokes);
    // Scale 1: a 2 mm spacing, 500,001 strokes along one kilometre.
    EXPECT_EQ(estimated_stroke_count({{0, 0}, {1000, 0}}, sample_spacing(symbol_scale_factor("1"))),
              500001.0);
    EXPECT_EQ(compute_hachure(HachureSymbolKind::Cliff, {{0, 0}, {1000, 0}}, {{0, -3}, {1000, -3}},
                              symbol_scale_factor("1"))
                  .outcome,
              Outcome::TooManyStrokes);
}
