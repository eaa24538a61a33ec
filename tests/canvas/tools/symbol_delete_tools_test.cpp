// The symbol delete tools: each mode's cascade of pickers, the pickers' tolerances, band
// and circle rules, the mapping without survey points, and the deletions with undo and
// redo.
#include "canvas/tools/symbol_delete_tools.h"
#include "canvas/tools/tool_registry.h"
#include "core/commands/symbol_commands.h"
#include "canvas/tools/tool_fixture.h"

#include <gtest/gtest.h>

namespace {

using NE = std::pair<double, double>;  // (north, east)

std::vector<PointPtr> own_points(std::initializer_list<NE> at) {
    std::vector<PointPtr> out;
    for (const NE& p : at)
        out.push_back(make_point("s", p.first, p.second, 0));
    return out;
}

AreaSymbol square(double n0, double e0, double n1, double e1) {
    return AreaSymbol{own_points({{n0, e0}, {n0, e1}, {n1, e1}, {n1, e0}})};
}

// A line symbol between two horizontal edges at north `upper` and `lower` from east e0 to
// e1, with one stroke down the middle.
LineSymbol band(double upper, double lower, double e0, double e1) {
    LineSymbol s;
    s.upper = own_points({{upper, e0}, {upper, e1}});
    s.lower = own_points({{lower, e0}, {lower, e1}});
    const double mid = (e0 + e1) / 2;
    s.strokes.push_back({mid, upper, mid, lower});
    return s;
}

struct SymbolDeleteTest : ToolTest {
    SymbolDeleteTest() { shell().global_settings.language = QStringLiteral("English"); }

    // Sizes of the nine lists: forest, grass, bush, stone, lawn, cliff, rock, slope, fortified.
    std::vector<std::size_t> sizes() const {
        const ProjectDocument& d = f.doc;
        return {d.forest_areas.size(), d.grass_areas.size(), d.bush_areas.size(),
                d.stone_areas.size(),  d.lawn_areas.size(),  d.cliff_symbols.size(),
                d.rock_symbols.size(), d.slope_symbols.size(), d.slope_fortified_symbols.size()};
    }
    void press_at(const QPointF& at) { press(w(), at.toPoint()); }
};

// One click at (50, 50): inside a forest, a grass and a bush area and inside a slope's
// band; every other symbol lies far away. Each mode deletes the first kind of its order
// that is hit, or nothing.
TEST_F(SymbolDeleteTest, EachModeDeletesTheFirstKindOfItsCascadeThatIsHit) {
    struct Row {
        ToolId mode;
        int deleted;  // the list that loses its symbol (as in sizes()), -1: none
    };
    const Row rows[] = {
        {ToolId::ForestDelete, 0}, {ToolId::GrassDelete, 1}, {ToolId::BushDelete, 2},
        {ToolId::StoneDelete, 7},  {ToolId::LawnDelete, 7},  {ToolId::CliffDelete, -1},
        {ToolId::RockDelete, -1},  {ToolId::SlopeDelete, 7}, {ToolId::SlopeFortDelete, 7},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(tool_descriptor(r.mode).flag_name);
        doc().forest_areas.replace({square(40, 40, 60, 60)});
        doc().grass_areas.replace({square(42, 42, 58, 58)});
        doc().bush_areas.replace({square(44, 44, 56, 56)});
        doc().stone_areas.replace({square(0, 0, 10, 10)});
        doc().lawn_areas.replace({square(0, 85, 10, 95)});
        doc().cliff_symbols.replace({band(90, 85, 0, 10)});
        doc().rock_symbols.replace({band(90, 85, 85, 95)});
        doc().slope_symbols.replace({band(53, 47, 45, 55)});
        doc().slope_fortified_symbols.replace({band(20, 15, 85, 95)});
        doc().undo_stack.clear();
        w().reset_tools();
        w().start_tool(r.mode);
        click(50, 50);
        std::vector<std::size_t> expected(9, 1);
        if (r.deleted >= 0)
            expected[std::size_t(r.deleted)] = 0;
        EXPECT_EQ(sizes(), expected);
        EXPECT_EQ(w().is_tool_on(r.mode), r.deleted < 0);  // a miss leaves the mode on
        EXPECT_EQ(doc().undo_stack.size(), r.deleted < 0 ? 0u : 1u);
    }
}

TEST_F(SymbolDeleteTest, AreaPickersTakeAnEdgeWithinEightPixelsElseTheRingAroundTheClick) {
    struct Row {
        const char* name;
        double dx;  // pixels right of the area's left edge at east 40
        bool deleted;
    };
    const Row rows[] = {
        {"8 px outside", -8, true},
        {"9 px outside", -9, false},
        {"9 px inside", 9, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        doc().forest_areas.replace({square(40, 40, 60, 60)});
        w().start_delete_forest_mode();
        press_at(QPointF(px(50, 40)) + QPointF(r.dx, 0));
        EXPECT_EQ(doc().forest_areas.empty(), r.deleted);
        EXPECT_EQ(w().tools.forest_delete_mode, !r.deleted);
        w().stop_delete_forest_mode();
    }
    // Overlapping rings hit far from their edges: the earlier one goes.
    const AreaSymbol first = square(0, 0, 80, 80), second = square(10, 10, 90, 90);
    doc().grass_areas.replace({first, second});
    w().start_delete_grass_mode();
    click(45, 45);
    ASSERT_EQ(doc().grass_areas.size(), 1u);
    EXPECT_EQ(doc().grass_areas[0].contour, second.contour);
    // Edges of two areas at the same distance: the one listed first goes.
    doc().grass_areas.replace({square(20, 0, 30, 10), square(20, 12, 30, 22)});
    const AreaSymbol right = doc().grass_areas[1];
    w().start_delete_grass_mode();
    click(25, 11);
    ASSERT_EQ(doc().grass_areas.size(), 1u);
    EXPECT_EQ(doc().grass_areas[0].contour, right.contour);
}

TEST_F(SymbolDeleteTest, AClickInsideALaterBandBeatsANearerElementOfAnEarlierSymbol) {
    // The first slope's stroke runs along its band's side at east 50, 1 m (5 px) left of
    // the click at east 51, which lies in the second slope's band only.
    LineSymbol near = band(60, 40, 48, 50);
    near.strokes = {{50, 60, 50, 40}};
    doc().slope_symbols.replace({near, band(53, 47, 50.5, 60)});
    w().start_delete_slope_mode();
    click(50, 51);
    ASSERT_EQ(doc().slope_symbols.size(), 1u);
    EXPECT_EQ(doc().slope_symbols[0].upper, near.upper);
}

TEST_F(SymbolDeleteTest, AClickInsideAFortifiedSlopesCircleScoresNothing) {
    LineSymbol s = band(90, 85, 80, 90);
    s.circles = {{50.0, 50.0, 3.0}};  // east, north, radius: 200 px from every edge
    s.has_circles = true;
    doc().slope_fortified_symbols.replace({s});
    w().start_delete_slope_mode();
    click(52, 51);
    EXPECT_TRUE(doc().slope_fortified_symbols.empty());
    // A rock's circles are not scored.
    LineSymbol r = s;
    doc().rock_symbols.replace({r});
    w().start_delete_rock_mode();
    click(52, 51);
    EXPECT_EQ(doc().rock_symbols.size(), 1u);
    EXPECT_TRUE(w().tools.rock_delete_mode);
}

TEST_F(SymbolDeleteTest, RocksAreTakenWithinFortyEightPixelsCliffsWithinThirty) {
    struct Row {
        ToolId mode;
        Collection<LineSymbol> ProjectDocument::*list;
        bool deleted;
    };
    const Row rows[] = {
        {ToolId::RockDelete, &ProjectDocument::rock_symbols, true},
        {ToolId::CliffDelete, &ProjectDocument::cliff_symbols, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(tool_descriptor(r.mode).flag_name);
        LineSymbol s = band(60, 55, 20, 40);
        s.strokes.clear();
        (doc().*r.list).replace({s});
        w().start_tool(r.mode);
        click(68, 30);  // 8 m = 40 px above the upper edge, outside the band
        EXPECT_EQ((doc().*r.list).empty(), r.deleted);
        EXPECT_EQ(w().is_tool_on(r.mode), !r.deleted);
    }
    // The cliff mode deletes nothing but cliffs.
    doc().cliff_symbols.replace({});
    doc().forest_areas.replace({square(40, 40, 60, 60)});
    w().start_delete_cliff_mode();
    click(50, 50);
    EXPECT_EQ(doc().forest_areas.size(), 1u);
    EXPECT_TRUE(w().tools.cliff_delete_mode);
}

// Without survey points the cliff and slope pickers map by their own symbols' extent; the
// rock and area pickers find nothing.
TEST_F(SymbolDeleteTest, WithoutSurveyPointsOnlyCliffsAndSlopesCanBePicked) {
    doc().points.replace({});
    struct Row {
        ToolId mode;
        bool picked;
    };
    const Row rows[] = {
        {ToolId::CliffDelete, true},
        {ToolId::SlopeDelete, true},
        {ToolId::RockDelete, false},
        {ToolId::ForestDelete, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(tool_descriptor(r.mode).flag_name);
        const LineSymbol s = band(10, 0, 0, 20);
        doc().cliff_symbols.replace({s});
        doc().slope_symbols.replace({s});
        doc().rock_symbols.replace({s});
        doc().forest_areas.replace({square(0, 0, 10, 20)});
        // The extent of the picks, 20 m by 10 m, fills the widget: (north 10, east 10) on
        // the upper edge maps here.
        PointExtent extent{true, 0, 20, 0, 10};
        const QPointF at = build_scene_state(nullptr, extent, 800, 600, 1, 0, 0)
                               .to_screen_coords({10, 10});
        w().reset_tools();
        w().start_tool(r.mode);
        press_at(at);
        EXPECT_EQ(w().is_tool_on(r.mode), !r.picked);
    }
}

TEST_F(SymbolDeleteTest, AFortifiedSlopeDeletedUndoneRedoneAndUndoneIsBackOnceAtItsPlace) {
    doc().slope_fortified_symbols.replace({band(90, 85, 0, 10), band(53, 47, 45, 55), band(20, 15, 85, 95)});
    const LineSymbol middle = doc().slope_fortified_symbols[1];
    w().start_delete_slope_mode();
    click(50, 50);
    ASSERT_EQ(doc().slope_fortified_symbols.size(), 2u);
    EXPECT_EQ(doc().undo_stack.back()->description(), QString("Удалить откос укрепленный"));
    EXPECT_TRUE(doc().project_dirty);
    undo();
    ASSERT_EQ(doc().slope_fortified_symbols.size(), 3u);
    EXPECT_EQ(doc().slope_fortified_symbols[1].upper, middle.upper);
    redo();
    ASSERT_EQ(doc().slope_fortified_symbols.size(), 2u);
    undo();
    ASSERT_EQ(doc().slope_fortified_symbols.size(), 3u);
    int copies = 0;
    for (const LineSymbol& s : doc().slope_fortified_symbols)
        copies += s.upper == middle.upper;
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(doc().slope_fortified_symbols[1].upper, middle.upper);
}

// The deletion takes out only the record it was made for: not another one that has come
// to its place, nor anything past the end of the list.
TEST_F(SymbolDeleteTest, TheFortifiedDeletionRemovesOnlyItsOwnRecord) {
    doc().slope_fortified_symbols.replace({band(90, 85, 0, 10), band(53, 47, 45, 55)});
    const LineSymbol other = band(20, 15, 85, 95);
    symbol_delete::UndoFortified cmd(doc(), w(), 1, doc().slope_fortified_symbols[1]);
    cmd.execute();
    ASSERT_EQ(doc().slope_fortified_symbols.size(), 1u);
    cmd.undo();
    ASSERT_EQ(doc().slope_fortified_symbols.size(), 2u);
    doc().slope_fortified_symbols[1] = other;
    cmd.execute();
    EXPECT_EQ(doc().slope_fortified_symbols.size(), 2u);
    cmd.undo();  // nothing was removed, nothing comes back
    EXPECT_EQ(doc().slope_fortified_symbols.size(), 2u);
    doc().slope_fortified_symbols.pop_back();
    cmd.execute();
    EXPECT_EQ(doc().slope_fortified_symbols.size(), 1u);
}

TEST_F(SymbolDeleteTest, AnAreaDeletionIsUndoneAtItsOldPlace) {
    doc().stone_areas.replace({square(0, 0, 10, 10), square(40, 40, 60, 60), square(80, 80, 90, 90)});
    const AreaSymbol middle = doc().stone_areas[1];
    w().start_delete_stone_mode();
    click(50, 50);
    ASSERT_EQ(doc().stone_areas.size(), 2u);
    EXPECT_EQ(doc().undo_stack.back()->description(), QString("Удалить условный знак"));
    undo();
    ASSERT_EQ(doc().stone_areas.size(), 3u);
    EXPECT_EQ(doc().stone_areas[1].contour, middle.contour);
    redo();
    EXPECT_EQ(doc().stone_areas.size(), 2u);
    // An index outside the list changes nothing.
    symbol_delete::DeleteAreaSymbolCommand outside(doc(), AreaSymbolKind::Stone, 5);
    outside.execute();
    outside.undo();
    EXPECT_EQ(doc().stone_areas.size(), 2u);
}

TEST_F(SymbolDeleteTest, TheSlopeModeRecordsDeleteSymbolAndWritesItsDiagnostics) {
    doc().slope_symbols.replace({band(53, 47, 45, 55)});
    w().start_delete_slope_mode();
    testing::internal::CaptureStdout();
    click(50, 50);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("DEBUG: Slope delete mode -> fortified pick fidx=None, fortified slopes: 0\n"), std::string::npos);
    EXPECT_NE(out.find("DEBUG: Slope delete mode -> unfortified pick idx=0, slopes: 1\n"), std::string::npos);
    EXPECT_TRUE(doc().slope_symbols.empty());
    EXPECT_EQ(last_command(), QString("Delete symbol"));
    EXPECT_TRUE(doc().last_command.supports_redo);
    EXPECT_TRUE(std::dynamic_pointer_cast<SlopeDeleteCommand>(doc().undo_stack.back()));

    // The fortified-slope mode deletes through the global command and says where it was
    // clicked; no other mode records anything.
    doc().last_command = LastCommand{};
    doc().slope_fortified_symbols.replace({band(53, 47, 45, 55)});
    w().start_delete_slope_fort_mode();
    testing::internal::CaptureStdout();
    click(50, 50);
    const std::string fort = testing::internal::GetCapturedStdout();
    EXPECT_NE(fort.find("DEBUG: Fortified delete click at (300.0, 300.0) -> fidx=0, fortified slopes: 1\n"),
              std::string::npos);
    EXPECT_TRUE(doc().slope_fortified_symbols.empty());
    EXPECT_TRUE(std::dynamic_pointer_cast<SlopeFortifiedDeleteCommand>(doc().undo_stack.back()));
    EXPECT_TRUE(last_command().isEmpty());
}

TEST_F(SymbolDeleteTest, StatusTextsAndTheRightButton) {
    struct Row {
        ToolId mode;
        const char* text;  // nullptr: the mode leaves the status bar alone
    };
    const Row rows[] = {
        {ToolId::CliffDelete, "Delete cliff: LMB delete, RMB exit."},
        {ToolId::RockDelete, "Delete rock: LMB delete, RMB exit."},
        {ToolId::SlopeDelete, "Delete slope: LMB delete, RMB exit."},
        {ToolId::SlopeFortDelete, "Delete fortified slope: LMB delete, RMB exit."},
        {ToolId::LawnDelete, nullptr},
    };
    doc().lawn_areas.replace({square(40, 40, 60, 60)});
    for (const Row& r : rows) {
        SCOPED_TRACE(tool_descriptor(r.mode).flag_name);
        shell().statuses.clear();
        w().start_tool(r.mode);
        EXPECT_EQ(shell().statuses, r.text ? QStringList{r.text} : QStringList{});
        click(50, 50, Qt::RightButton);
        EXPECT_FALSE(w().is_tool_on(r.mode));
        EXPECT_EQ(shell().statuses, r.text ? (QStringList{r.text, ""}) : QStringList{});
    }
    EXPECT_EQ(doc().lawn_areas.size(), 1u);
    EXPECT_TRUE(doc().undo_stack.empty());
}

}  // namespace
