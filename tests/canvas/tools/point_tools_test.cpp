// The point tools: delete in a rectangle, pick to delete, edit height, create points, and
// the next point name.
#include "canvas/tools/point_tools.h"
#include "canvas/tools/tool_fixture.h"
#include "canvas/tools/tool_registry.h"
#include "core/commands/point_commands.h"
#include "core/commands/view_commands.h"

#include <QStatusBar>

namespace {

using Answer = ShellPort::Answer;

// ---- delete in a rectangle -----------------------------------------------------------

struct RectTest : ToolTest {
    PointPtr in1, edge_e, edge_n, corner, out1, out2;
    RectTest() {
        in1 = add("in", 40, 40);
        edge_e = add("edge_e", 30, 20);  // on the west edge
        edge_n = add("edge_n", 60, 50);  // on the north edge
        corner = add("corner", 60, 60);  // on the north-east corner
        out1 = add("out1", 61, 40);
        out2 = add("out2", 40, 19.5);
    }
};

TEST_F(RectTest, EveryCornerOrderFindsTheSamePointsAndUndoRestoresThem) {
    // Corners of the rectangle north 20..60, east 20..60, as (north, east) pairs.
    const std::pair<NorthEast, NorthEast> orders[] = {
        {{60, 20}, {20, 60}},  // top left, then bottom right
        {{20, 60}, {60, 20}},  // bottom right, then top left
        {{60, 60}, {20, 20}},  // top right, then bottom left
        {{20, 20}, {60, 60}},  // bottom left, then top right
    };
    for (const auto& [a, b] : orders) {
        SCOPED_TRACE(QString("%1,%2 -> %3,%4").arg(a.first).arg(a.second).arg(b.first).arg(b.second).toStdString());
        const std::vector<PointPtr> before = doc().points.copy();
        w().start_delete_rect_mode();
        EXPECT_EQ(shell().last_status(), QString("Выделите прямоугольник для удаления точек (2 клика ЛКМ)"));
        shell().answers.push_back(Answer::Yes);
        click(a.first, a.second);
        EXPECT_TRUE(w().tools.delete_rect_start);
        click(b.first, b.second);
        ASSERT_EQ(shell().boxes.size(), 1u);
        EXPECT_EQ(shell().boxes[0].kind, QString("question"));
        EXPECT_EQ(shell().boxes[0].text, QString("Удалить 4 выбранных точек?"));
        EXPECT_EQ(doc().points.copy(), (std::vector<PointPtr>{c0, c1, out1, out2}));
        EXPECT_FALSE(w().tools.delete_rect_mode);
        EXPECT_TRUE(w().tools.delete_rect_points.empty() && !w().tools.delete_rect_start);
        EXPECT_EQ(shell().last_status(), QString());
        EXPECT_EQ(last_command(), QString("Удалить точки в контуре"));
        undo();
        EXPECT_EQ(doc().points.copy(), before);  // the same objects in the same order
        shell().boxes.clear();
    }
}

TEST_F(RectTest, AnEmptyRectangleShowsItsBoxAndNoKeepsEverything) {
    shell().global_settings.language = QStringLiteral("English");
    w().start_delete_rect_mode();
    click(80, 80);
    click(90, 90);
    ASSERT_EQ(shell().boxes.size(), 1u);
    EXPECT_EQ(shell().boxes[0].kind, QString("information"));
    EXPECT_EQ(shell().boxes[0].title, QString("No points"));
    EXPECT_EQ(shell().boxes[0].text, QString("No points in the selected rectangle."));
    EXPECT_FALSE(w().tools.delete_rect_mode);

    const std::vector<PointPtr> before = doc().points.copy();
    w().start_delete_rect_mode();
    shell().answers.push_back(Answer::No);
    click(20, 20);
    click(60, 60);
    ASSERT_EQ(shell().boxes.size(), 2u);
    EXPECT_EQ(shell().boxes[1].title, QString("Delete points"));
    EXPECT_EQ(shell().boxes[1].text, QString("Delete 4 selected points?"));
    EXPECT_EQ(doc().points.copy(), before);
    EXPECT_TRUE(doc().undo_stack.empty());
    EXPECT_FALSE(w().tools.delete_rect_mode);
    EXPECT_TRUE(last_command().isEmpty());

    // A right press cancels at any stage.
    w().start_delete_rect_mode();
    click(20, 20);
    click(50, 50, Qt::RightButton);
    EXPECT_FALSE(w().tools.delete_rect_mode);
    EXPECT_FALSE(w().tools.delete_rect_start || w().tools.delete_rect_world_start);
    EXPECT_EQ(shell().boxes.size(), 2u);
}

// A pan between the two clicks moves the ground under the first pixel corner: the points
// deleted are those of the rectangle the overlay shows on the ground.
TEST_F(RectTest, APanBetweenTheClicksKeepsTheFirstCornerOnTheGround) {
    w().start_delete_rect_mode();
    shell().answers.push_back(Answer::Yes);
    click(60, 20);
    // Drag the plan 100 px to the right with the middle button (20 m of ground).
    press(w(), QPoint(400, 300), Qt::MiddleButton);
    move(w(), QPoint(500, 300), Qt::MiddleButton);
    release(w(), QPoint(500, 300), Qt::MiddleButton);
    ASSERT_EQ(w().offset_x(), 100.0);
    // The second corner at the ground position (20, 60), now 100 px further right.
    const QPoint second = px(20, 60) + QPoint(100, 0);
    press(w(), second);
    EXPECT_EQ(doc().points.copy(), (std::vector<PointPtr>{c0, c1, out1, out2}));
}

// ---- pick points to delete ------------------------------------------------------------

TEST_F(ToolTest, DeletePointPicksWithinThirtyPixelsAndOnlyOnce) {
    const PointPtr a = add("a", 50, 50);  // pixel (300, 300)
    w().start_delete_point_mode();
    EXPECT_EQ(shell().last_status(), QString("Выберите точки для удаления (ЛКМ), ПКМ — меню"));
    // Half a pixel of offset puts the point at x = 300.5: 30.5 px from x = 270.
    w().set_view(1.0, 0.5, 0.0);
    press(w(), QPoint(270, 300));
    EXPECT_TRUE(w().tools.selected_points_for_delete.empty());
    press(w(), QPoint(331, 300));  // 30.5 px the other side
    EXPECT_TRUE(w().tools.selected_points_for_delete.empty());
    w().set_view(1.0, 0.0, 0.0);
    press(w(), QPoint(270, 300));  // 30.0 px
    EXPECT_EQ(w().tools.selected_points_for_delete, std::vector<PointPtr>{a});
    EXPECT_EQ(shell().last_status(), QString("Выбрано точек для удаления: 1"));
    press(w(), QPoint(300, 300));
    EXPECT_EQ(w().tools.selected_points_for_delete, std::vector<PointPtr>{a});
}

TEST_F(ToolTest, DeletePointMenuUndoesPicksAndDeletesWhatIsStillThere) {
    shell().global_settings.language = QStringLiteral("English");
    const PointPtr a = add("a", 50, 50), b = add("b", 50, 70), c = add("c", 70, 50);
    w().start_delete_point_mode();
    right_click_answering(std::nullopt);
    EXPECT_EQ(last_menu(), (QStringList{"Undo last selection", "Continue selection", "Exit mode", "-",
                                        "Delete selected points"}));
    EXPECT_FALSE(shell().context_menus.back().entries[0].enabled);
    EXPECT_FALSE(shell().context_menus.back().entries[4].enabled);

    click(50, 50);
    click(50, 70);
    click(70, 50);
    right_click_answering(0);  // undo the last pick
    EXPECT_EQ(w().tools.selected_points_for_delete, (std::vector<PointPtr>{a, b}));
    EXPECT_EQ(shell().last_status(), QString("Points selected for deletion: 2"));
    right_click_answering(1);  // continue
    EXPECT_TRUE(w().tools.delete_point_mode);

    // An undo while the tool is on takes b away (its creation is undone): the deletion
    // then removes only a and says so.
    auto create_b = std::make_shared<CreatePointCommand>(doc(), b);
    doc().undo_stack.push_back(create_b);
    undo();
    right_click_answering(4);
    EXPECT_EQ(doc().points.copy(), (std::vector<PointPtr>{c0, c1, c}));
    EXPECT_FALSE(w().tools.delete_point_mode);
    EXPECT_EQ(shell().last_status(), QString("Points deleted: 1"));
    EXPECT_EQ(last_command(), QString("Delete point"));
    ASSERT_TRUE(std::dynamic_pointer_cast<DeleteSelectedPointsCommand>(doc().undo_stack.back()));
    undo();
    EXPECT_EQ(doc().points.copy(), (std::vector<PointPtr>{c0, c1, a, c}));

    w().start_delete_point_mode();
    click(50, 50);
    right_click_answering(2);  // exit
    EXPECT_FALSE(w().tools.delete_point_mode);
    EXPECT_TRUE(w().tools.selected_points_for_delete.empty());
    EXPECT_EQ(doc().points.size(), 4u);
}

// ---- edit height ----------------------------------------------------------------------

TEST_F(ToolTest, EditHeightAsksThroughTheNumberPortAndEndsAfterOneDialog) {
    const PointPtr a = add("A7", 50, 50, 12.3456);
    w().start_edit_height_mode();
    EXPECT_EQ(shell().last_status(), QString("Выберите точку для изменения высоты (ЛКМ)"));
    press(w(), QPoint(316, 300));  // 16 px: nothing
    EXPECT_TRUE(shell().number_requests.empty());
    shell().number_answers.push_back(20.5);
    press(w(), QPoint(315, 300));  // 15 px
    ASSERT_EQ(shell().number_requests.size(), 1u);
    const NumberRequest& r = shell().number_requests[0];
    EXPECT_EQ(r.title, QString("Изменить высоту"));
    EXPECT_EQ(r.label, QString("Введите новую высоту для точки A7 (текущая: 12.346 м)"));
    EXPECT_EQ(r.value, 12.3456);
    EXPECT_EQ(r.minimum, -10000.0);
    EXPECT_EQ(r.maximum, 10000.0);
    EXPECT_EQ(r.decimals, 3);
    EXPECT_TRUE(r.style_sheet.isEmpty());
    EXPECT_EQ(a->height, 20.5);
    EXPECT_FALSE(w().tools.edit_height_mode);
    EXPECT_FALSE(w().tools.point_for_edit_height);
    EXPECT_EQ(last_command(), QString("Изменить высоту"));
    undo();
    EXPECT_EQ(a->height, 12.3456);

    // Cancel changes nothing and ends the tool too.
    w().start_edit_height_mode();
    press(w(), QPoint(300, 300));
    EXPECT_EQ(a->height, 12.3456);
    EXPECT_FALSE(w().tools.edit_height_mode);
    EXPECT_EQ(doc().undo_stack.size(), 0u);
}

// A height beyond the field's usual range widens it, so that OK without an edit keeps
// the height instead of clamping it.
TEST_F(ToolTest, EditHeightRangeTakesInTheCurrentHeight) {
    shell().global_settings.language = QStringLiteral("English");
    shell().global_settings.is_dark_theme = true;
    const PointPtr high = add("h", 50, 50, 12000.25), low = add("l", 50, 70, -10500.5);
    for (const PointPtr& p : {high, low}) {
        w().start_edit_height_mode();
        shell().number_answers.push_back(p->height);  // OK on the value shown
        click(p->north, p->east);
    }
    EXPECT_EQ(high->height, 12000.25);
    EXPECT_EQ(low->height, -10500.5);
    ASSERT_EQ(shell().number_requests.size(), 2u);
    const NumberRequest& h = shell().number_requests[0];
    EXPECT_EQ(h.label, QString("Enter new height for point h (current: 12000.250 m)"));
    EXPECT_EQ(h.minimum, -10000.0);
    EXPECT_EQ(h.maximum, 12000.25);
    EXPECT_EQ(shell().number_requests[1].minimum, -10500.5);
    EXPECT_EQ(shell().number_requests[1].maximum, 10000.0);
    EXPECT_EQ(h.style_sheet, QString("QLabel { color: #000000; }\n"
                                     "QLineEdit { color: #000000; background-color: #FFFFFF; }\n"
                                     "QDoubleSpinBox { color: #000000; background-color: #FFFFFF; }"));
}

// ---- create points ----------------------------------------------------------------------

TEST_F(ToolTest, CreatedPointsTakeTheirHeightFromTheTinAndTheNextName) {
    const PointPtr a = add("7", 0, 0, 10), b = add("12", 0, 40, 30), c = add("A3", 40, 0, 50);
    doc().tin_triangles.push_back({a, b, c});
    w().start_create_point_mode();
    EXPECT_EQ(shell().last_status(), QString("Укажите место новой точки (ЛКМ)"));
    click(10, 20);  // inside: 10 + 20/40 * (30 - 10) + 10/40 * (50 - 10)
    ASSERT_EQ(doc().points.size(), 6u);
    const PointPtr made = doc().points.back();
    EXPECT_EQ(made->name, QString("13"));
    EXPECT_EQ(made->north, 10.0);
    EXPECT_EQ(made->east, 20.0);
    EXPECT_DOUBLE_EQ(made->height, 30.0);
    EXPECT_EQ(made->annotation, QString());
    EXPECT_EQ(shell().last_status(), QString("Создана точка 13: N=10.000, E=20.000, H=30.000"));
    EXPECT_TRUE(w().tools.create_point_mode);  // on for the next point

    click(80, 80);  // outside every triangle
    EXPECT_EQ(doc().points.back()->name, QString("14"));
    EXPECT_EQ(doc().points.back()->height, 0.0);
    EXPECT_EQ(doc().undo_stack.size(), 2u);
}

TEST_F(ToolTest, CreatePointMenuUndoesOnlyAPointCreation) {
    shell().global_settings.language = QStringLiteral("English");
    w().start_create_point_mode();
    click(10, 10);
    click(20, 20);
    click(30, 30);
    ASSERT_EQ(doc().points.size(), 5u);
    const PointPtr second = doc().points[3];
    right_click_answering(0);
    EXPECT_EQ(last_menu(), (QStringList{"Undo", "Continue", "Finish"}));
    ASSERT_EQ(doc().points.size(), 4u);
    EXPECT_EQ(doc().points.back(), second);
    EXPECT_EQ(doc().redo_stack.size(), 1u);

    // After a pan the top of the stack is not a point creation: Undo does nothing.
    doc().undo_stack.push_back(std::make_shared<PanCommand>(w(), 0, 0, 10, 10));
    right_click_answering(0);
    EXPECT_EQ(doc().points.size(), 4u);
    EXPECT_EQ(doc().undo_stack.size(), 3u);

    right_click_answering(1);
    EXPECT_TRUE(w().tools.create_point_mode);
    right_click_answering(2);
    EXPECT_FALSE(w().tools.create_point_mode);
    EXPECT_EQ(shell().last_status(), QString());
}

TEST_F(ToolTest, WithoutPointsThePointToolsFindNothing) {
    doc().points.replace({});
    w().start_create_point_mode();
    click(10, 10);
    w().stop_create_point_mode();
    w().start_delete_rect_mode();
    click(10, 10);
    click(20, 20);
    EXPECT_FALSE(w().tools.delete_rect_mode);  // cancelled at the evaluation
    EXPECT_TRUE(doc().points.empty());
    EXPECT_TRUE(doc().undo_stack.empty());
    EXPECT_TRUE(shell().boxes.empty());
}

// ---- the next point name ----------------------------------------------------------------

TEST(NextPointNameTest, LargestWholeNumberPlusOneAsDigitStrings) {
    struct Case {
        std::vector<const char*> names;
        const char* next;
    };
    const Case cases[] = {
        {{" 7 ", "12", "A3", " 20 "}, "21"},
        {{}, "1"},
        {{"-5"}, "1"},
        {{"+3"}, "4"},
        {{"007"}, "8"},
        {{"-0", "0"}, "1"},
        {{"1.5", "2e3", "1 2", "", "+", "x9"}, "1"},
        {{"9", "99", "8"}, "100"},
        {{"1234567890123456789012345", "99999999999999999999"}, "1234567890123456789012346"},
        {{"99999999999999999999999999", "3"}, "100000000000000000000000000"},
    };
    for (const Case& c : cases) {
        std::vector<PointPtr> points;
        for (const char* n : c.names)
            points.push_back(make_point(QString::fromUtf8(n), 0, 0, 0));
        EXPECT_EQ(generate_unique_point_name(points), QString(c.next)) << c.next;
    }
}

}  // namespace
