// The area-symbol tools on the canvas: picking a ring, closing it on its first pick, the
// context menu, Escape and the undo of the area made.
#include "canvas/tools/area_tools.h"
#include "canvas/tools/tool_registry.h"
#include "actions/stack_actions.h"
#include "canvas/tools/pick_fixture.h"

#include <gtest/gtest.h>

namespace {

enum Entry { kUndo = 0, kContinue = 1, kThird = 2 };

struct AreaToolTest : PickFixture {
    PointPtr a, b, c, d;
    int repeats = 0;

    AreaToolTest() {
        a = add(0, 0, "1");
        b = add(0, 10, "2");
        c = add(10, 10, "3");
        d = add(10, 0, "4");
        for (const AreaKind& k : area_kinds())
            w().repeat_handlers.set(QString::fromUtf8(k.handler), [this] { ++repeats; });
    }
    std::vector<PointPtr>& picks(ToolId id) { return w().tools.*(area_kind(id).picks); }
    Collection<AreaSymbol>& areas(ToolId id) { return area_list(f.doc, area_kind(id).symbol); }
};

const ToolId kAreaTools[] = {ToolId::ForestContour, ToolId::GrassContour, ToolId::BushContour,
                             ToolId::StoneContour, ToolId::LawnContour};

}  // namespace

TEST_F(AreaToolTest, ClickingTheFirstPickAfterThreeClosesTheRing) {
    const std::pair<ToolId, const char*> names[] = {
        {ToolId::ForestContour, "Лес"}, {ToolId::GrassContour, "Трава"}, {ToolId::BushContour, "Кусты"},
        {ToolId::StoneContour, "Камни"}, {ToolId::LawnContour, "Газон"}};
    for (const auto& [id, name] : names) {
        SCOPED_TRACE(name);
        w().start_tool(id);
        EXPECT_EQ(w().cursor().shape(), Qt::BlankCursor);
        click(a);
        click(a);  // the last pick again: no pick
        click(b);
        click(c);
        EXPECT_EQ(picks(id), (std::vector<PointPtr>{a, b, c}));
        click(a);
        EXPECT_FALSE(w().is_tool_on(id));
        EXPECT_TRUE(picks(id).empty());
        ASSERT_EQ(areas(id).size(), 1u);
        EXPECT_EQ(areas(id)[0].contour, (std::vector<PointPtr>{a, b, c}));  // not closed by a repeat
        ASSERT_FALSE(f.doc.undo_stack.empty());
        EXPECT_EQ(f.doc.undo_stack.back()->name(), QString::fromUtf8(name));
        // The last command is the Russian name with the kind's menu handler.
        EXPECT_EQ(f.doc.last_command.name.value_or(QString()), QString::fromUtf8(name));
        EXPECT_TRUE(f.doc.last_command.supports_redo);
        const int before = repeats;
        ASSERT_TRUE(f.doc.last_command.function);
        f.doc.last_command.function();
        EXPECT_EQ(repeats, before + 1);
    }
}

// One pick and the same point again: nothing. A, B and A again: A is a new pick, and a
// further A closes the ring A, B, A.
TEST_F(AreaToolTest, ClosingNeedsThreePicksAndARingMayRepeatAPoint) {
    w().start_grass_contour_mode();
    click(a);
    click(a);
    EXPECT_EQ(picks(ToolId::GrassContour), std::vector<PointPtr>{a});
    click(b);
    click(a);
    EXPECT_EQ(picks(ToolId::GrassContour), (std::vector<PointPtr>{a, b, a}));
    click(a);
    EXPECT_FALSE(w().tools.grass_contour_mode);
    ASSERT_EQ(f.doc.grass_areas.size(), 1u);
    EXPECT_EQ(f.doc.grass_areas[0].contour, (std::vector<PointPtr>{a, b, a}));

    // A, B, C and B again: B is appended.
    w().start_lawn_contour_mode();
    clicks({a, b, c, b});
    EXPECT_EQ(picks(ToolId::LawnContour), (std::vector<PointPtr>{a, b, c, b}));
    // A click far from every point picks nothing.
    press(w(), at(a) + QPoint(60, 0));
    EXPECT_EQ(picks(ToolId::LawnContour).size(), 4u);
}

TEST_F(AreaToolTest, TheMenuUndoesAPickOrEndsTheToolWithoutAnArea) {
    for (ToolId id : kAreaTools) {
        SCOPED_TRACE(tool_descriptor(id).flag_name);
        w().start_tool(id);
        menu(kUndo);  // no picks: nothing, the tool stays on
        EXPECT_TRUE(w().is_tool_on(id));
        click(a);
        click(b);
        click(c);
        menu(kUndo);
        EXPECT_EQ(picks(id), (std::vector<PointPtr>{a, b}));
        menu(kContinue);
        EXPECT_EQ(picks(id).size(), 2u);
        const bool exits = id == ToolId::ForestContour || id == ToolId::GrassContour;
        EXPECT_EQ(f.shell.context_menus.back().texts(),
                  (QStringList{"Undo", "Continue", exits ? "Exit" : "Finish"}));
        click(c);
        // Exit and Finish alike drop the picks: Finish makes no area either.
        menu(kThird);
        EXPECT_FALSE(w().is_tool_on(id));
        EXPECT_TRUE(picks(id).empty());
        EXPECT_TRUE(areas(id).empty());
        EXPECT_EQ(w().cursor().shape(), Qt::ArrowCursor);
    }
    EXPECT_TRUE(f.doc.undo_stack.empty());
}

// Two areas with the same ring, then Undo: the later one goes, the list shortened in
// place; Redo brings it back.
TEST_F(AreaToolTest, UndoAfterTwoEqualRingsRemovesTheLaterOne) {
    for (int round = 0; round < 2; ++round) {
        w().start_stone_contour_mode();
        clicks({a, b, c, a});
    }
    ASSERT_EQ(f.doc.stone_areas.size(), 2u);
    ASSERT_EQ(f.doc.undo_stack.size(), 2u);
    undo_last_action(w().context());
    ASSERT_EQ(f.doc.stone_areas.size(), 1u);
    EXPECT_EQ(f.doc.stone_areas[0].contour, (std::vector<PointPtr>{a, b, c}));
    redo_last_action(w().context());
    EXPECT_EQ(f.doc.stone_areas.size(), 2u);
}

TEST_F(AreaToolTest, EscapeStopsTheForestToolOnly) {
    for (ToolId id : kAreaTools) {
        SCOPED_TRACE(tool_descriptor(id).flag_name);
        w().start_tool(id);
        click(a);
        key(w(), Qt::Key_Escape);
        EXPECT_EQ(w().is_tool_on(id), id != ToolId::ForestContour);
        w().stop_tool(id);
    }
}

// The bush tool stays on when the forest tool starts; the forest tool takes the clicks
// until it ends, then the bush tool has them again with its picks kept.
TEST_F(AreaToolTest, TheBushToolOutlivesAnotherStart) {
    w().start_bush_contour_mode();
    click(a);
    w().start_forest_contour_mode();
    EXPECT_TRUE(w().tools.bush_contour_mode);
    click(b);
    EXPECT_EQ(picks(ToolId::ForestContour), std::vector<PointPtr>{b});
    w().stop_forest_contour_mode();
    click(c);
    EXPECT_EQ(picks(ToolId::BushContour), (std::vector<PointPtr>{a, c}));
}
