// The structural-line tools: picks, densification and its command, the line picker, and
// the deletion with its undo and redo.
#include "canvas/tools/structural_line_tools.h"
#include "actions/surface_handlers.h"
#include "canvas/tools/tool_fixture.h"
#include "canvas/tools/tool_registry.h"

#include <cmath>
#include <set>

namespace {

struct Generated {
    const char* name;
    double north, east, height;
};

void expect_generated(const std::vector<PointPtr>& got, const std::vector<Generated>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(got[i]->name, QString(want[i].name));
        EXPECT_DOUBLE_EQ(got[i]->north, want[i].north);
        EXPECT_DOUBLE_EQ(got[i]->east, want[i].east);
        EXPECT_DOUBLE_EQ(got[i]->height, want[i].height);
        EXPECT_EQ(got[i]->annotation, QString());
    }
}

struct StructLineTest : ToolTest {
    // Picks the points by clicking on them and finishes from the menu.
    void build(const std::vector<PointPtr>& picks) {
        w().start_struct_line_mode();
        for (const PointPtr& p : picks)
            click(p->north, p->east);
        right_click_answering(2);
    }
    // A right press that opens no menu (the delete tool's confirmation).
    void right_click() {
        press(w(), QPoint(400, 300), Qt::RightButton);
        release(w(), QPoint(400, 300), Qt::RightButton);
    }
};

TEST_F(StructLineTest, FinishDensifiesEveryTwoMetresAtOneToAThousand) {
    const PointPtr a = add("A", 0, 10, 10), b = add("B", 0, 15, 20);
    w().start_struct_line_mode();
    EXPECT_EQ(shell().last_status(), QString("Структурная линия: выбирайте точки (ЛКМ), ПКМ — меню"));
    click(0, 10);
    click(0, 15);
    EXPECT_EQ(shell().last_status(), QString("Выбрано точек: 2"));
    right_click_answering(2);
    EXPECT_EQ(last_menu(), (QStringList{"Продолжить", "Отменить", "Завершить"}));
    ASSERT_EQ(doc().structural_lines.size(), 1u);
    const StructuralLine& line = doc().structural_lines[0];
    EXPECT_EQ(line.base, (std::vector<PointPtr>{a, b}));
    expect_generated(line.generated, {{"SL_1_0_1", 0, 12, 14}, {"SL_1_0_2", 0, 14, 18}});
    EXPECT_EQ(doc().points.copy(), (std::vector<PointPtr>{c0, c1, a, b, line.generated[0], line.generated[1]}));
    EXPECT_FALSE(w().tools.struct_line_active);
    EXPECT_EQ(shell().last_status(), QString());
    EXPECT_EQ(last_command(), QString("Создать структурную линию"));
    EXPECT_TRUE(doc().project_dirty);

    undo();
    EXPECT_TRUE(doc().structural_lines.empty());
    EXPECT_EQ(doc().points.copy(), (std::vector<PointPtr>{c0, c1, a, b}));
    redo();
    EXPECT_EQ(doc().structural_lines.size(), 1u);
    EXPECT_EQ(doc().points.size(), 6u);
}

TEST(DensifyTest, SegmentsKeepTheirIndexAndNeverReachTheirEnd) {
    const PointPtr a = make_point("a", 0, 0, 0), b = make_point("b", 0, 4, 4), c = make_point("c", 3, 4, 7);
    // A repeat of a makes a zero-length segment 0 that yields nothing but counts; the
    // 4 m segment gives one point at 2 m; the 3 m one gives one at 2 m.
    expect_generated(densify_structural_line({a, a, b, c}, 2.0, 5),
                     {{"SL_5_1_1", 0, 2, 2}, {"SL_5_2_1", 2, 4, 6}});
    // A segment shorter than the step gives none.
    EXPECT_TRUE(densify_structural_line({a, make_point("n", 0, 1.9, 0)}, 2.0, 1).empty());
    expect_generated(densify_structural_line({a, make_point("n", 0, 0.25, 1)}, 0.1, 1),
                     {{"SL_1_0_1", 0, 0.1, 0.4}, {"SL_1_0_2", 0, 0.2, 0.8}});
}

TEST(DensifyTest, TheCountIsThePointsTheLineWouldTake) {
    const PointPtr a = make_point("a", 0, 0, 0), b = make_point("b", 0, 4, 4), c = make_point("c", 3, 4, 7);
    const struct {
        std::vector<PointPtr> base;
        double step;
    } cases[] = {
        {{a, a, b, c}, 2.0},
        {{a, b}, 0.1},
        {{a, c, a}, 0.3},
        {{a, make_point("n", 0, 1.9, 0)}, 2.0},
        {{a}, 2.0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.step);
        EXPECT_EQ(structural_line_point_count(k.base, k.step),
                  double(densify_structural_line(k.base, k.step, 1).size()));
    }
    const PointPtr huge = make_point("h", 0, 1e308, 0), minus = make_point("m", 0, -1e308, 0);
    EXPECT_FALSE(std::isfinite(structural_line_point_count({minus, huge}, 2.0)));
}

// A line that would take more points than one line may have (a long line at a large plan
// scale, or coordinates so far apart that the distance overflows) is refused with a
// reason instead of filling the memory; the tool ends and nothing changes.
TEST_F(StructLineTest, ALineOfTooManyPointsIsRefused) {
    const struct {
        const char* scale;
        double north, east;  // the far end; the line starts at "A" (0, 0)
        bool made;
    } cases[] = {
        {"1", 0, 19999.95, true},   // 199,999 points every 0.1 m
        {"1", 0, 30000, false},     // 299,999
        {"0", 30000, 0, false},
        {"1000", 0, 1e7, false},    // 4,999,999 points every 2 m
        {"1000", 1e308, -1e308, false},
    };
    const PointPtr a = add("A", 0, 0);
    for (const auto& k : cases) {
        SCOPED_TRACE(k.east);
        doc().properties.survey_scale = QString::fromUtf8(k.scale);
        const std::size_t lines = doc().structural_lines.size(), points = doc().points.size();
        const std::size_t undo_steps = doc().undo_stack.size();
        w().start_struct_line_mode();
        w().tools.struct_line_points = {a, make_point("far", k.north, k.east, 0)};
        right_click_answering(2);
        EXPECT_FALSE(w().tools.struct_line_active);
        EXPECT_TRUE(shell().boxes.empty());
        if (k.made) {
            EXPECT_EQ(doc().structural_lines.size(), lines + 1);
            EXPECT_EQ(doc().points.size(), points + 199999);
            EXPECT_EQ(shell().last_status(), QString());
        } else {
            EXPECT_EQ(doc().structural_lines.size(), lines);
            EXPECT_EQ(doc().points.size(), points);
            EXPECT_EQ(doc().undo_stack.size(), undo_steps);
            EXPECT_EQ(shell().last_status(), QString::fromUtf8(kTooManyLinePointsText));
        }
    }
}

TEST_F(StructLineTest, TheScaleSetsTheStepAndACliffCountsForTheNumber) {
    const PointPtr a = add("A", 50, 10, 0), b = add("B", 50, 20, 10);
    StructuralLine cliff;
    cliff.type = QStringLiteral("cliff");
    cliff.upper = {a, b};
    cliff.lower = {a, b};
    doc().structural_lines.push_back(cliff);
    const struct {
        const char* scale;
        std::size_t points;
        const char* first;
    } cases[] = {
        {"1000", 4, "SL_2_0_1"},  // 2 m
        {"abc", 4, "SL_3_0_1"},   // as 1:1000
        {"2500", 1, "SL_4_0_1"},  // 5 m: one point, none at the end
        {"50", 99, "SL_5_0_1"},   // 0.1 m
        {"-3", 99, "SL_6_0_1"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.scale);
        doc().properties.survey_scale = QString::fromUtf8(k.scale);
        build({a, b});
        const StructuralLine& line = doc().structural_lines.back();
        ASSERT_EQ(line.generated.size(), k.points);
        EXPECT_EQ(line.generated[0]->name, QString(k.first));
    }
}

TEST_F(StructLineTest, PicksRepeatAndTheMenuUndoesThem) {
    shell().global_settings.language = QStringLiteral("English");
    const PointPtr a = add("A", 50, 10);
    w().start_struct_line_mode();
    click(50, 10);
    click(50, 10);
    click(70, 70);  // no point there
    EXPECT_EQ(w().tools.struct_line_points, (std::vector<PointPtr>{a, a}));
    right_click_answering(1);
    EXPECT_EQ(last_menu(), (QStringList{"Continue", "Undo", "Finish"}));
    EXPECT_EQ(w().tools.struct_line_points, std::vector<PointPtr>{a});
    EXPECT_EQ(shell().last_status(), QString("Points selected: 1"));
    right_click_answering(0);
    right_click_answering(std::nullopt);
    EXPECT_TRUE(w().tools.struct_line_active);
    // Finish with one pick ends the tool without a line and without a message.
    right_click_answering(2);
    EXPECT_FALSE(w().tools.struct_line_active);
    EXPECT_TRUE(doc().structural_lines.empty());
    EXPECT_TRUE(shell().boxes.empty());
    EXPECT_TRUE(doc().undo_stack.empty());
}

// The TIN takes the line through its generated points alone: each is a vertex after a
// rebuild.
TEST_F(StructLineTest, ARebuiltTinPassesThroughEveryGeneratedPoint) {
    doc().properties.project_name = QStringLiteral("Участок");
    doc().properties.project_folder = cwd.path();
    const PointPtr a = add("a", 10, 10, 1), b = add("b", 10, 90, 2), c = add("c", 90, 90, 3),
                   d = add("d", 90, 10, 4), e = add("e", 30, 40, 9), f2 = add("f", 70, 60, 12);
    doc().completed_contours.push_back({a, b, c, d});
    build({e, f2});
    const std::vector<PointPtr> generated = doc().structural_lines[0].generated;
    ASSERT_EQ(generated.size(), 22u);  // 44.7 m, a point every 2 m
    menu_surface_build_tin(w().context());
    ASSERT_FALSE(doc().tin_triangles.empty());
    std::set<const Point*> vertices;
    for (const TinTriangle& t : doc().tin_triangles)
        for (const PointPtr& p : t)
            vertices.insert(p.get());
    for (const PointPtr& p : generated)
        EXPECT_TRUE(vertices.count(p.get())) << p->name.toStdString();
}

// ---- delete -------------------------------------------------------------------------------

struct StructDeleteTest : StructLineTest {
    PointPtr a, b, c, d;
    StructDeleteTest() {
        a = add("a", 20, 20, 0);   // pixel (150, 450)
        b = add("b", 20, 40, 10);  // pixel (250, 450)
        c = add("c", 60, 20, 0);
        d = add("d", 60, 40, 10);
    }
    StructLineDeleteTool& tool() { return static_cast<StructLineDeleteTool&>(w().tool(ToolId::StructLineDelete)); }
};

TEST_F(StructDeleteTest, PicksTheBaseWithinTenPixelsSkippingCliffs) {
    StructuralLine cliff;
    cliff.type = QStringLiteral("cliff");
    cliff.upper = {a, b};
    doc().structural_lines.push_back(cliff);
    build({a, b});
    w().start_delete_struct_line_mode();
    EXPECT_FALSE(tool().pick_at(QPointF(200, 461)));  // 11 px
    EXPECT_EQ(tool().pick_at(QPointF(200, 460)), 1);  // 10 px, the cliff record skipped
    EXPECT_EQ(tool().pick_at(QPointF(256, 458)), 1);  // beyond the end: 10 px from b
    EXPECT_FALSE(tool().pick_at(QPointF(257, 458)));
    press(w(), QPoint(200, 470));
    EXPECT_FALSE(w().tools.struct_line_selected);
    press(w(), QPoint(200, 455));
    ASSERT_TRUE(w().tools.struct_line_selected);
    EXPECT_EQ(*w().tools.struct_line_selected, doc().structural_lines[1]);
    EXPECT_EQ(shell().last_status(), QString("Выбрана структурная линия. ПКМ — подтвердить удаление"));
    press(w(), QPoint(200, 470));  // finds nothing: the selection stays
    EXPECT_TRUE(w().tools.struct_line_selected);
}

TEST_F(StructDeleteTest, DeleteUndoRedoOfALineWhoseNamesCollideLosesNothing) {
    build({a, b});  // SL_1_0_1 .. SL_1_0_9
    build({c, d});  // SL_2_...
    // Delete the first line: the next one is numbered 2 again.
    w().start_delete_struct_line_mode();
    click(20, 30);
    right_click();
    ASSERT_EQ(doc().structural_lines.size(), 1u);
    EXPECT_EQ(shell().last_status(), QString("Структурная линия удалена"));
    EXPECT_EQ(last_command(), QString("Удалить структурную линию"));
    const StructuralLine second = doc().structural_lines[0];
    build({a, b});  // SL_2_0_1 .. SL_2_0_9, the names of the second line's points
    const StructuralLine third = doc().structural_lines[1];
    ASSERT_EQ(third.generated[0]->name, second.generated[0]->name);
    // A surveyor's point that happens to carry one of the names.
    const PointPtr user = add("SL_2_0_3", 80, 80, 1);
    const std::vector<PointPtr> before = doc().points.copy();

    w().start_delete_struct_line_mode();
    click(20, 30);
    right_click();
    EXPECT_EQ(doc().structural_lines.copy(), std::vector<StructuralLine>{second});
    std::vector<PointPtr> expected;
    for (const PointPtr& p : before)
        if (std::find(third.generated.begin(), third.generated.end(), p) == third.generated.end() &&
            p != user)
            expected.push_back(p);
    EXPECT_EQ(doc().points.copy(), expected);  // the second line's points all stay

    undo();
    EXPECT_EQ(doc().points.copy(), before);
    EXPECT_EQ(doc().structural_lines.copy(), (std::vector<StructuralLine>{second, third}));
    redo();
    EXPECT_EQ(doc().points.copy(), expected);
    EXPECT_EQ(doc().structural_lines.copy(), std::vector<StructuralLine>{second});
    undo();
    EXPECT_EQ(doc().points.copy(), before);
    EXPECT_EQ(doc().structural_lines.size(), 2u);
}

// The selection is the picked line itself: an undo while the tool is on that puts an
// earlier line back does not turn the deletion onto that line.
TEST_F(StructDeleteTest, TheSelectionFollowsItsLineThroughAnUndo) {
    build({c, d});
    build({a, b});
    w().start_delete_struct_line_mode();
    click(60, 30);  // the first line
    right_click();
    ASSERT_EQ(doc().structural_lines.size(), 1u);
    const StructuralLine kept = doc().structural_lines[0];

    w().start_delete_struct_line_mode();
    click(20, 30);  // the line at index 0 now
    undo();         // the first line comes back at index 0
    ASSERT_EQ(doc().structural_lines.size(), 2u);
    right_click();
    ASSERT_EQ(doc().structural_lines.size(), 1u);
    EXPECT_FALSE(doc().structural_lines[0] == kept);
    EXPECT_EQ(doc().structural_lines[0].base, (std::vector<PointPtr>{c, d}));
    EXPECT_FALSE(w().tools.struct_line_delete_active);

    // Without a selection, or with one that is gone, a right press only ends the tool.
    w().start_delete_struct_line_mode();
    right_click();
    EXPECT_FALSE(w().tools.struct_line_delete_active);
    EXPECT_EQ(doc().structural_lines.size(), 1u);
}

}  // namespace
