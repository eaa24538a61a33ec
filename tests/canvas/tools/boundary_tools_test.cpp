// The surface boundary tools: the manual boundary, the boundary delete and the delete-TIN
// tool.
#include "canvas/tools/boundary_tools.h"
#include "canvas/tools/tool_fixture.h"
#include "canvas/tools/tool_registry.h"
#include "core/commands/boundary_commands.h"
#include "core/support/debug_log.h"
#include "core/support/local_clock.h"

#include <iostream>
#include <sstream>
#include <stdexcept>

namespace {

// ---- manual boundary -------------------------------------------------------------------

struct ManualTest : ToolTest {
    PointPtr a, b, c, d;
    ManualTest() {
        a = add("a", 20, 20);
        b = add("b", 20, 60);
        c = add("c", 60, 60);
        d = add("d", 60, 20);
        w().enter_contour_selection_mode();
    }
    ~ManualTest() override { set_local_clock({}); }
};

TEST_F(ManualTest, TheFirstPickClosesTheRingOnlyAfterThreePicks) {
    EXPECT_EQ(shell().last_status(),
              QString("Режим выбора контура: щелкните левой кнопкой мыши для выбора точек, правой - для завершения"));
    click(20, 20);
    click(20, 60);
    click(20, 20);  // the first pick with two picks: ignored
    click(20, 60);  // a repeat: ignored
    EXPECT_EQ(w().tools.selected_contour_points, (std::vector<PointPtr>{a, b}));
    EXPECT_EQ(shell().last_status(), QString("Выбрано точек контура: 2"));
    click(60, 60);
    click(20, 20);
    ASSERT_EQ(doc().completed_contours.size(), 1u);
    EXPECT_EQ(doc().completed_contours[0], (SurfaceBoundary{a, b, c}));
    EXPECT_EQ(doc().surface_contours.size(), 1u);
    EXPECT_FALSE(w().tools.contour_selection_mode);
    EXPECT_TRUE(w().tools.selected_contour_points.empty());
    EXPECT_EQ(w().cursor().shape(), Qt::BlankCursor);
    EXPECT_EQ(shell().last_status(), QString("Контур завершен"));
    EXPECT_EQ(last_command(), QString("Создать контур поверхности вручную"));
    undo();
    EXPECT_TRUE(doc().completed_contours.empty());
}

// The recorded name is the one of the tool; the idle menu's rules then name its Undo.
TEST_F(ManualTest, UndoAfterTheBoundaryIsNamedByTheIdleMenuRules) {
    const struct {
        const char* language;
        const char* repeat;
        const char* undo;
    } cases[] = {
        {"English", "Repeat: Create boundary manually", "Undo: Create boundary manually"},
        {"Русский", "Повторить: Создать контур поверхности вручную", "Отменить: создать контур поверхности"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.language);
        shell().global_settings.language = QString::fromUtf8(k.language);
        w().enter_contour_selection_mode();
        click(20, 20);
        click(20, 60);
        click(60, 60);
        click(20, 20);
        right_click_answering(std::nullopt);  // no tool on: the idle menu
        EXPECT_EQ(last_menu(), (QStringList{QString::fromUtf8(k.repeat), QString::fromUtf8(k.undo)}));
    }
}

TEST_F(ManualTest, MenuFollowsTheThemeUndoesPicksAndExitMakesNothing) {
    right_click_answering(0);  // Undo is disabled without picks
    EXPECT_FALSE(shell().context_menus.back().entries[0].enabled);
    EXPECT_EQ(last_menu(), (QStringList{"Отменить", "Продолжить", "-", "Выйти"}));
    EXPECT_EQ(shell().context_menus.back().style_sheet, manual_boundary_menu_style(false));
    EXPECT_TRUE(manual_boundary_menu_style(false).contains("background-color: #FFFFFF"));
    EXPECT_TRUE(manual_boundary_menu_style(false).contains("QMenu::item:selected { background-color: #E1E1E1"));
    EXPECT_TRUE(manual_boundary_menu_style(true).contains("QMenu::item:disabled { color: #888888; }"));

    shell().global_settings.is_dark_theme = true;
    click(20, 20);
    click(20, 60);
    click(60, 60);
    right_click_answering(0);
    EXPECT_EQ(shell().context_menus.back().style_sheet, manual_boundary_menu_style(true));
    EXPECT_EQ(w().tools.selected_contour_points, (std::vector<PointPtr>{a, b}));
    EXPECT_EQ(shell().last_status(), QString("Точка c удалена. Выбрано точек: 2"));
    right_click_answering(1);
    EXPECT_TRUE(w().tools.contour_selection_mode);
    right_click_answering(3);
    EXPECT_FALSE(w().tools.contour_selection_mode);
    EXPECT_TRUE(w().tools.selected_contour_points.empty());
    EXPECT_TRUE(doc().completed_contours.empty());
    EXPECT_EQ(shell().last_status(), QString("Режим выбора контура завершен"));
}

// A command that fails ends the tool without its success text, and leaves no boundary.
TEST_F(ManualTest, AFailedCloseEndsTheToolWithAnEmptyStatus) {
    set_local_clock([]() -> LocalDateTime { throw std::runtime_error("no clock"); });
    click(20, 20);
    click(20, 60);
    click(60, 60);
    click(20, 20);
    EXPECT_FALSE(w().tools.contour_selection_mode);
    EXPECT_EQ(shell().last_status(), QString());
    EXPECT_TRUE(doc().completed_contours.empty());
    EXPECT_TRUE(doc().surface_contours.empty());
    EXPECT_TRUE(doc().undo_stack.empty());
    EXPECT_TRUE(QString::fromUtf8(cwd.read(debug_log::file_name())).contains("[EXEC][ERR] Создать контур поверхности"));
}

// ---- boundary delete ---------------------------------------------------------------------

struct DeleteBoundaryTest : ToolTest {
    PointPtr a, b, c, d, e, m;
    SurfaceBoundary square, far;
    DeleteBoundaryTest() {
        a = add("a", 20, 20);  // pixel (150, 450)
        b = add("b", 20, 60);  // pixel (350, 450)
        c = add("c", 60, 60);  // pixel (350, 250)
        d = add("d", 60, 20);  // pixel (150, 250)
        e = add("e", 90, 90);
        m = add("m", 40, 40, 5);
        square = {a, b, c, d};
        far = {e, c1, b};
        doc().completed_contours.replace({square, far});
        w().start_delete_contour_mode();
    }
};

TEST_F(DeleteBoundaryTest, PicksWithinTwentyTwoAndAHalfPixelsClosingSegmentIncluded) {
    EXPECT_EQ(shell().last_status(), QString("Выберите контуры для удаления (ЛКМ), ПКМ — меню"));
    // The closing segment d-a runs at x = 150 from y = 250 to 450.
    press(w(), QPoint(173, 350));  // 23 px away: nothing
    EXPECT_TRUE(w().tools.selected_contours_for_delete.empty());
    w().set_view(1.0, 0.5, 0.0);  // the segment at x = 150.5: 22.5 px from x = 173
    press(w(), QPoint(173, 350));
    EXPECT_EQ(w().tools.selected_contours_for_delete, std::vector<SurfaceBoundary>{square});
    EXPECT_EQ(shell().last_status(), QString("Выбрано контуров для удаления: 1"));
    press(w(), QPoint(150, 300));  // the same ring again: one entry
    EXPECT_EQ(w().tools.selected_contours_for_delete.size(), 1u);
    w().set_view(1.0, 0.0, 0.0);
    // Beyond the end of the edge a-b (x = 150..350, y = 450) the distance is to a.
    const auto beyond = [&](int dx, int dy) {
        const auto ring = static_cast<DeleteBoundaryTool&>(w().tool(ToolId::DeleteContour))
                              .find_nearest_contour(QPointF(150 - dx, 450 + dy));
        return ring.has_value();
    };
    EXPECT_TRUE(beyond(13, 18));   // 22.2 px from a
    EXPECT_FALSE(beyond(14, 18));  // 22.8 px
}

TEST_F(DeleteBoundaryTest, DeletionReportsWhatTheCommandRemovedAndUndoRestoresIt) {
    // Four triangles inside the square around m, one of the far ring.
    doc().tin_triangles.replace({{a, b, m}, {b, c, m}, {c, d, m}, {d, a, m}, {e, c1, b}});
    w().start_delete_contour_mode();
    press(w(), QPoint(250, 450));
    right_click_answering(std::nullopt);
    EXPECT_EQ(last_menu(), (QStringList{"Отменить последний выбор", "Продолжить выбор", "-",
                                        "Удалить выбранные контуры", "Выйти из режима"}));
    EXPECT_TRUE(shell().context_menus.back().style_sheet.isEmpty());
    right_click_answering(3);
    EXPECT_EQ(doc().completed_contours.copy(), std::vector<SurfaceBoundary>{far});
    EXPECT_EQ(doc().tin_triangles.size(), 1u);
    EXPECT_FALSE(w().tools.delete_contour_mode);
    EXPECT_EQ(shell().last_status(), QString("Удалено контуров: 1 и 4 треугольников в них"));
    EXPECT_EQ(last_command(), QString("Удалить контур"));
    undo();
    EXPECT_EQ(doc().completed_contours.copy(), (std::vector<SurfaceBoundary>{square, far}));
    EXPECT_EQ(doc().tin_triangles.size(), 5u);

    // Without triangles inside only the boundaries are counted; a picked ring that an
    // undo took away meanwhile is not.
    doc().tin_triangles.replace({});
    w().start_delete_contour_mode();
    press(w(), QPoint(250, 450));
    click(90, 95);  // near the far ring's edge e-c1
    ASSERT_EQ(w().tools.selected_contours_for_delete.size(), 2u);
    doc().completed_contours.replace({square});
    right_click_answering(3);
    EXPECT_TRUE(doc().completed_contours.empty());
    EXPECT_EQ(shell().last_status(), QString("Удалено контуров: 1"));
}

TEST_F(DeleteBoundaryTest, MenuUndoesTheLastPickAndExits) {
    press(w(), QPoint(250, 450));
    click(90, 95);
    right_click_answering(0);
    EXPECT_EQ(w().tools.selected_contours_for_delete, std::vector<SurfaceBoundary>{square});
    right_click_answering(1);
    EXPECT_TRUE(w().tools.delete_contour_mode);
    right_click_answering(4);
    EXPECT_FALSE(w().tools.delete_contour_mode);
    EXPECT_TRUE(w().tools.selected_contours_for_delete.empty());
    EXPECT_EQ(doc().completed_contours.size(), 2u);
    EXPECT_EQ(w().cursor().shape(), Qt::ArrowCursor);
}

// ---- delete TIN ----------------------------------------------------------------------------

struct DeleteTinTest : DeleteBoundaryTest {
    std::vector<TinTriangle> inside, outside;
    DeleteTinTest() {
        w().stop_delete_contour_mode();
        inside = {{a, b, m}, {b, c, m}, {c, d, m}, {d, a, m}};
        outside = {{e, c1, c}, {c0, a, b}};
        doc().tin_triangles.replace({inside[0], outside[0], inside[1], inside[2], outside[1], inside[3]});
    }
    void start() {
        std::ostringstream out;
        std::streambuf* old = std::cout.rdbuf(out.rdbuf());
        w().start_delete_tin_mode();
        std::cout.rdbuf(old);
        printed = out.str();
    }
    std::string printed;
};

TEST_F(DeleteTinTest, RemovesTheTrianglesOfTheBoundaryUnderTheClick) {
    shell().global_settings.language = QStringLiteral("English");
    start();
    EXPECT_EQ(printed, "DEBUG: start_delete_tin_mode called\nDEBUG: delete_tin_mode set to True\n");
    EXPECT_EQ(w().cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(shell().last_status(), QString("Укажите любое место внутри контура удаляемой поверхности (ЛКМ)"));
    click(30, 30);
    EXPECT_EQ(doc().tin_triangles.copy(), outside);
    EXPECT_EQ(doc().completed_contours.size(), 2u);
    EXPECT_FALSE(w().tools.delete_tin_mode);
    EXPECT_EQ(w().cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(shell().last_status(), QString());
    EXPECT_EQ(last_command(), QString("Delete TIN"));
    undo();
    EXPECT_EQ(doc().tin_triangles.size(), 6u);
}

TEST_F(DeleteTinTest, ChecksInOrderEachEndingTheTool) {
    // Outside every boundary.
    start();
    click(5, 80);
    EXPECT_EQ(shell().last_status(), QString("Точка не находится внутри контура поверхности"));
    EXPECT_FALSE(w().tools.delete_tin_mode);
    // No boundaries.
    doc().completed_contours.replace({});
    start();
    click(30, 30);
    EXPECT_EQ(shell().last_status(), QString("Контуры поверхности не найдены"));
    EXPECT_FALSE(w().tools.delete_tin_mode);
    // No TIN comes first.
    doc().tin_triangles.replace({});
    start();
    click(30, 30);
    EXPECT_EQ(shell().last_status(), QString("TIN-поверхность не найдена"));
    EXPECT_FALSE(w().tools.delete_tin_mode);
    EXPECT_TRUE(doc().undo_stack.empty());
    // A right press only ends the tool.
    start();
    click(30, 30, Qt::RightButton);
    EXPECT_FALSE(w().tools.delete_tin_mode);
}

// With two overlapping boundaries the first in the list is taken, and the triangles of
// the other whose centroid lies in it go too; a click inside with nothing to remove
// still makes its (empty) command.
TEST_F(DeleteTinTest, TheFirstBoundaryHoldingTheClickDecides) {
    const PointPtr p = add("p", 30, 30), q = add("q", 30, 90), r = add("r", 50, 90);
    const TinTriangle of_other{p, q, r};  // centroid (36.7, 70): outside the square
    const TinTriangle in_both{p, m, c};   // centroid (43.3, 43.3): inside the square
    const SurfaceBoundary wide{p, q, r, d};
    doc().completed_contours.replace({square, wide});
    doc().tin_triangles.replace({of_other, in_both});
    start();
    click(35, 35);  // in both rings
    EXPECT_EQ(doc().tin_triangles.copy(), std::vector<TinTriangle>{of_other});
    start();
    click(35, 35);
    EXPECT_EQ(doc().tin_triangles.copy(), std::vector<TinTriangle>{of_other});
    EXPECT_EQ(doc().undo_stack.size(), 2u);
}

}  // namespace
