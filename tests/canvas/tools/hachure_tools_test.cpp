// The line-symbol tools on the canvas: picking both edges, their context menu, the
// symbol each makes and the refusals of the second Finish.
#include "canvas/tools/hachure_tools.h"
#include "canvas/tools/tool_registry.h"
#include "actions/stack_actions.h"
#include "canvas/tools/pick_fixture.h"

#include <gtest/gtest.h>

namespace {

enum Entry { kUndo = 0, kContinue = 1, kFinish = 2 };

// The example edges: upper from (0, 0) to (10, 0), lower from (0, -3) to (10, -3), as
// survey points (north, east).
struct HachureToolTest : PickFixture {
    PointPtr u0, u1, l0, l1;

    HachureToolTest() {
        u0 = add(0, 0, "1");
        u1 = add(0, 10, "2");
        l0 = add(-3, 0, "3");
        l1 = add(-3, 10, "4");
    }
    // Starts the tool, picks the upper edge, finishes it and picks the lower edge.
    void pick_edges(ToolId id, std::initializer_list<PointPtr> upper,
                    std::initializer_list<PointPtr> lower) {
        w().start_tool(id);
        clicks(upper);
        menu(kFinish);
        clicks(lower);
    }
    void pick_example(ToolId id) { pick_edges(id, {u0, u1}, {l0, l1}); }
};

}  // namespace

TEST_F(HachureToolTest, TheSecondFinishMakesOneSymbolOfItsKindAndEndsTheTool) {
    struct Row {
        ToolId tool;
        Collection<LineSymbol> ProjectDocument::*list;
        QString command;
        std::size_t circles;
        double first_stroke_end;  // north of the first stroke's end
    };
    using D = ProjectDocument;
    const Row rows[] = {
        {ToolId::Cliff, &D::cliff_symbols, "Создать обрыв", 0, -2.25},
        {ToolId::Rock, &D::rock_symbols, "Создать скалу", 0, -0.45},
        {ToolId::Slope, &D::slope_symbols, "Создать откос", 0, -2.7},
        {ToolId::SlopeFort, &D::slope_fortified_symbols, "Создать откос укреплённый", 3, -2.7},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(tool_descriptor(r.tool).flag_name);
        f.doc.undo_stack.clear();
        f.doc.project_dirty = false;
        pick_example(r.tool);
        EXPECT_TRUE(w().is_tool_on(r.tool));
        menu(kFinish);
        EXPECT_FALSE(w().is_tool_on(r.tool));
        EXPECT_EQ(w().cursor().shape(), Qt::ArrowCursor);
        ASSERT_EQ((f.doc.*r.list).size(), 1u);
        const LineSymbol& s = (f.doc.*r.list)[0];
        // The record holds the picked points themselves.
        EXPECT_EQ(s.upper, (std::vector<PointPtr>{u0, u1}));
        EXPECT_EQ(s.lower, (std::vector<PointPtr>{l0, l1}));
        ASSERT_EQ(s.strokes.size(), 6u);
        EXPECT_NEAR(s.strokes[0][3], r.first_stroke_end, 1e-9);
        EXPECT_EQ(s.circles.size(), r.circles);
        EXPECT_EQ(s.has_circles, r.tool == ToolId::SlopeFort);
        ASSERT_EQ(f.doc.undo_stack.size(), 1u);
        EXPECT_EQ(f.doc.undo_stack.back()->name(), r.command);
        EXPECT_TRUE(f.doc.project_dirty);
        EXPECT_TRUE(f.shell.last_status().isEmpty());
    }
    // The cliff's record in the structural lines comes and goes with it.
    ASSERT_EQ(f.doc.structural_lines.size(), 1u);
    EXPECT_TRUE(f.doc.structural_lines[0].is_cliff());
    f.doc.undo_stack.clear();
    pick_example(ToolId::Cliff);
    menu(kFinish);
    ASSERT_EQ(f.doc.cliff_symbols.size(), 2u);
    undo_last_action(w().context());
    EXPECT_EQ(f.doc.cliff_symbols.size(), 1u);
    EXPECT_EQ(f.doc.structural_lines.size(), 1u);
}

TEST_F(HachureToolTest, TheFirstFinishAsksForTheLowerEdge) {
    w().start_slope_fortified_mode();
    EXPECT_EQ(f.shell.last_status(), QString("Fortified slope mode: build upper edge. RMB — menu."));
    EXPECT_EQ(w().cursor().shape(), Qt::CrossCursor);
    click(u0);
    menu(kFinish);  // one pick: nothing
    EXPECT_EQ(w().tools.slope_fort_state, HachureEdge::Upper);
    EXPECT_TRUE(f.shell.boxes.empty());
    click(u1);
    menu(kFinish);
    EXPECT_EQ(w().tools.slope_fort_state, HachureEdge::Lower);
    EXPECT_EQ(f.shell.last_status(), QString("Build lower edge. RMB — menu."));
    ASSERT_EQ(f.shell.boxes.size(), 1u);
    EXPECT_EQ(f.shell.boxes[0].kind, QString("information"));
    EXPECT_EQ(f.shell.boxes[0].title, QString("Fortified slope"));
    EXPECT_EQ(f.shell.boxes[0].text,
              QString("Build the lower slope edge: LMB to pick points, RMB menu (Undo/Continue/Finish). MMB to pan."));
    // The menu's entries in the current language.
    ASSERT_FALSE(f.shell.context_menus.empty());
    EXPECT_EQ(f.shell.context_menus.back().texts(), (QStringList{"Undo", "Continue", "Finish"}));
    EXPECT_EQ(f.shell.context_menus.back().global_pos, w().mapToGlobal(QPoint(400, 300)));
    // Further picks go to the lower edge; one lower pick is not enough to finish.
    click(l0);
    menu(kFinish);
    EXPECT_TRUE(w().tools.slope_fort_mode);
    EXPECT_EQ(w().tools.slope_fort_lower_points, std::vector<PointPtr>{l0});
    EXPECT_TRUE(f.doc.slope_fortified_symbols.empty());
}

TEST_F(HachureToolTest, CliffAndRockKeepARepeatedPickTheSlopesSkipIt) {
    for (ToolId id : {ToolId::Cliff, ToolId::Rock, ToolId::Slope, ToolId::SlopeFort}) {
        SCOPED_TRACE(tool_descriptor(id).flag_name);
        const HachureKind& k = hachure_kind(id);
        w().start_tool(id);
        click(u0);
        click(u0);
        EXPECT_EQ((w().tools.*(k.upper)).size(), k.keeps_repeated_picks ? 2u : 1u);
        click(u1);
        menu(kFinish);
        click(l0);
        click(l0);
        EXPECT_EQ((w().tools.*(k.lower)).size(), k.keeps_repeated_picks ? 2u : 1u);
        // A click far from every point picks nothing.
        press(w(), QPoint(at(l0).x() + 100, at(l0).y() + 40));
        EXPECT_EQ((w().tools.*(k.lower)).size(), k.keeps_repeated_picks ? 2u : 1u);
        w().stop_tool(id);
    }
    EXPECT_TRUE(hachure_kind(ToolId::Cliff).keeps_repeated_picks);
    EXPECT_FALSE(hachure_kind(ToolId::Slope).keeps_repeated_picks);
}

// A cliff whose lower edge repeats its first pick still gets the example's strokes.
TEST_F(HachureToolTest, ARepeatedLowerPickInACliff) {
    pick_edges(ToolId::Cliff, {u0, u1}, {l0, l0, l1});
    menu(kFinish);
    ASSERT_EQ(f.doc.cliff_symbols.size(), 1u);
    EXPECT_EQ(f.doc.cliff_symbols[0].lower, (std::vector<PointPtr>{l0, l0, l1}));
    ASSERT_EQ(f.doc.cliff_symbols[0].strokes.size(), 6u);
    EXPECT_NEAR(f.doc.cliff_symbols[0].strokes[5][2], 10.0, 1e-9);
    EXPECT_NEAR(f.doc.cliff_symbols[0].strokes[5][3], -2.25, 1e-9);
}

TEST_F(HachureToolTest, UndoTakesBackPicksOfTheCurrentEdgeOnly) {
    w().start_cliff_mode();
    click(u0);
    click(u1);
    click(u1);
    menu(kUndo);
    EXPECT_EQ(w().tools.cliff_upper_points, (std::vector<PointPtr>{u0, u1}));
    menu(kContinue);
    EXPECT_EQ(w().tools.cliff_upper_points.size(), 2u);
    menu(kFinish);
    // In the lower state with no lower picks Undo does nothing: the upper edge stays.
    menu(kUndo);
    EXPECT_EQ(w().tools.cliff_state, HachureEdge::Lower);
    EXPECT_EQ(w().tools.cliff_upper_points.size(), 2u);
    click(l0);
    menu(kUndo);
    EXPECT_TRUE(w().tools.cliff_lower_points.empty());
    EXPECT_EQ(w().tools.cliff_state, HachureEdge::Lower);
    // A dismissed menu changes nothing.
    click(l0);
    f.shell.context_menu_answers.push_back(std::nullopt);
    press(w(), QPoint(400, 300), Qt::RightButton);
    EXPECT_EQ(w().tools.cliff_lower_points.size(), 1u);
    EXPECT_TRUE(w().tools.cliff_mode);
}

// The stop keeps the picks (the overlay is gone with the flag); the next start empties
// them, and the full reset of a project change forgets them.
TEST_F(HachureToolTest, TheStopKeepsThePicksUntilTheNextStart) {
    w().start_rock_mode();
    click(u0);
    click(u1);
    menu(kFinish);
    click(l0);
    w().stop_rock_mode();
    EXPECT_FALSE(w().tools.rock_mode);
    EXPECT_TRUE(f.shell.last_status().isEmpty());
    EXPECT_EQ(w().tools.rock_upper_points.size(), 2u);
    EXPECT_EQ(w().tools.rock_lower_points.size(), 1u);
    w().start_rock_mode();
    EXPECT_TRUE(w().tools.rock_upper_points.empty());
    EXPECT_TRUE(w().tools.rock_lower_points.empty());
    EXPECT_EQ(w().tools.rock_state, HachureEdge::Upper);
    click(u0);
    w().stop_rock_mode();
    w().reset_tools();
    EXPECT_TRUE(w().tools.rock_upper_points.empty());
}

TEST_F(HachureToolTest, ARockTooShortForTwoSamplesEndsWithoutASymbol) {
    const PointPtr near = add(0, 1, "5");  // 1 m from u0: one sample at scale 1000
    pick_edges(ToolId::Rock, {u0, near}, {l0, l1});
    menu(kFinish);
    EXPECT_FALSE(w().tools.rock_mode);
    EXPECT_TRUE(f.doc.rock_symbols.empty());
    EXPECT_TRUE(f.doc.undo_stack.empty());
    EXPECT_TRUE(f.shell.last_status().isEmpty());
    // The cliff is made all the same, without strokes.
    pick_edges(ToolId::Cliff, {u0, near}, {l0, l1});
    menu(kFinish);
    ASSERT_EQ(f.doc.cliff_symbols.size(), 1u);
    EXPECT_TRUE(f.doc.cliff_symbols[0].strokes.empty());
}

// A lower edge on one spot and a scale whose spacing makes too many strokes: no symbol,
// the tool ends and says why.
TEST_F(HachureToolTest, TheSecondFinishRefusesWithAReason) {
    for (ToolId id : {ToolId::Cliff, ToolId::Rock}) {
        SCOPED_TRACE(tool_descriptor(id).flag_name);
        pick_edges(id, {u0, u1}, {l0, l0});
        menu(kFinish);
        EXPECT_FALSE(w().is_tool_on(id));
        EXPECT_EQ(f.shell.last_status(), QString::fromUtf8(kZeroLengthLowerText));
    }
    EXPECT_TRUE(f.doc.cliff_symbols.empty());
    EXPECT_TRUE(f.doc.rock_symbols.empty());
    EXPECT_TRUE(f.doc.structural_lines.empty());

    // Scale 1: a spacing of 2 mm; a 500 m upper edge would take 250,001 strokes.
    f.doc.properties.survey_scale = QStringLiteral("1");
    const PointPtr far = add(0, 500, "7");
    pick_edges(ToolId::Slope, {u0, far}, {l0, l1});
    menu(kFinish);
    EXPECT_FALSE(w().tools.slope_mode);
    EXPECT_TRUE(f.doc.slope_symbols.empty());
    EXPECT_TRUE(f.doc.undo_stack.empty());
    EXPECT_EQ(f.shell.last_status(), QString::fromUtf8(kTooManyStrokesText));
}

TEST_F(HachureToolTest, ALanguageChangeShowsTheStatusOfTheCurrentEdgeAgain) {
    w().start_cliff_mode();
    f.shell.global_settings.language = QStringLiteral("Русский");
    w().retext_tools();
    EXPECT_EQ(f.shell.last_status(), QString("Режим Обрыв: постройте верхнюю бровку. ПКМ — меню."));
    click(u0);
    click(u1);
    menu(kFinish);
    f.shell.global_settings.language = QStringLiteral("中國人");
    w().retext_tools();
    EXPECT_EQ(f.shell.last_status(), QString("建立下邊緣。右鍵菜單。"));
}
