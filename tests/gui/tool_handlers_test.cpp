// The menu handlers that start canvas tools, Edit edge, the View menu's re-opening and
// the window's side of the canvas context menu.
#include "canvas/canvas_events.h"
#include "canvas/drawing_widget.h"
#include "canvas/tools/tool_registry.h"
#include "core/support/debug_log.h"
#include "gui/crash_hook.h"
#include "gui/main_window.h"
#include "support/temp_cwd.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QStatusBar>
#include <gtest/gtest.h>
#include <algorithm>
#include <stdexcept>

namespace {

// Runs a real MainWindow with its boxes and tool starts diverted into vectors, so that a test can
// compare what was shown, what was started and in which order. The temporary directory is declared
// before the window, so it is set up first and removed last, and the debug log lands in it.
struct ToolHandlerTest : ::testing::Test {
    struct Box {
        QMessageBox::Icon icon;
        QString title, text;
        std::size_t starts_before;  // tool starts already made when the box showed
    };
    TempCwd cwd;
    std::unique_ptr<MainWindow> w;
    std::vector<Box> boxes;
    std::vector<ToolId> starts;
    std::vector<QString> crash_boxes;

    void SetUp() override {
        w = std::make_unique<MainWindow>();
        w->hooks.message = [this](QMessageBox::Icon i, const QString& t, const QString& x, Qt::TextFormat) {
            // Storing the number of starts so far puts boxes and starts on one time line: 0 means
            // that the box came before any tool start.
            boxes.push_back({i, t, x, starts.size()});
        };
        w->hooks.project_properties = [] { return false; };
        // The probe is called as part of a tool start, so a probe that throws makes the start
        // fail; the guard test relies on this.
        canvas().tool_start_probe = [this](ToolId id) { starts.push_back(id); };
        crash_hook::set_box_function(
            [this](const QString& title, const QString& text) { crash_boxes.push_back(title + "|" + text); });
    }
    // The box function is shared by the whole process and captures this fixture, so it must be
    // taken back before the fixture goes away.
    void TearDown() override { crash_hook::reset_box_function(); }

    DrawingWidget& canvas() { return *w->drawing_widget(); }
    ProjectDocument& doc() { return w->document(); }

    // An open project whose document meets every precondition; Delete symbol finds a lawn.
    void open_full_project(const char* language = "English") {
        w->settings().language = QString::fromUtf8(language);
        doc().properties.project_name = QStringLiteral("Участок");
        doc().properties.project_folder = cwd.path();
        const PointPtr a = make_point("1", 0, 0, 1), b = make_point("2", 0, 10, 2), c = make_point("3", 10, 0, 3);
        // Points are replaced while the other collections are appended to. After a second call
        // there are still three points but two triangles, so a test that needs a collection empty
        // must clear it after this call, with replace({}).
        doc().points.replace({a, b, c});
        doc().tin_triangles.push_back({a, b, c});
        doc().completed_contours.push_back({a, b, c});
        StructuralLine line;
        line.base = {a, b};
        doc().structural_lines.push_back(line);
        doc().lawn_areas.push_back(AreaSymbol{{a, b, c}});
    }
    // Runs a handler by its name under the crash hook's guard, whose box SetUp has turned into an
    // entry in crash_boxes.
    void run(const QString& handler) {
        crash_hook::run_guarded([&] { w->run_tool_handler(handler); });
    }
    // A command without a name reads as an empty string, so last_name().isEmpty() in the tests
    // means that nothing was recorded.
    QString last_name() const { return w->document().last_command.name.value_or(QString()); }
    QString status() const { return w->statusBar()->currentMessage(); }
};

TEST_F(ToolHandlerTest, WithoutAProjectOnlyTheWarningShows) {
    // With all tools counted as built, the missing project is the only reason left for a handler
    // to refuse.
    w->seams.every_tool_built = true;
    QStringList handlers = MainWindow::tool_handler_names();
    // The fixed count keeps the loop from passing on an empty list and makes a new handler show up
    // here.
    ASSERT_EQ(handlers.size(), 19);
    for (const QString& h : handlers) {
        SCOPED_TRACE(h.toStdString());
        boxes.clear();
        run(h);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
        EXPECT_EQ(boxes[0].title, QString("Проект не открыт"));
    }
    boxes.clear();
    // Edit edge is not among tool_handler_names(), so it is called on its own and must give the
    // same single box.
    w->on_edit_edge_action_triggered();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(starts.empty());
    EXPECT_TRUE(last_name().isEmpty());
    EXPECT_FALSE(QFile::exists(cwd.file(debug_log::file_name())));  // Edit edge logs nothing
}

TEST_F(ToolHandlerTest, EachHandlerShowsItsBoxThenStartsItsToolAndRecordsItself) {
    struct Row {
        const char* handler;
        const char* title;  // nullptr: no box
        const char* text_start;
        ToolId tool;
        const char* name;
    };
    // One row for each handler, in English. Box texts are compared by their beginning only. Two
    // recorded names, for deleting points in a contour and for deleting a structural line, are
    // expected in Russian although the language is English.
    const Row rows[] = {
        {"menu_points_create_new", "Create new point", "Specify location for the new point", ToolId::CreatePoint, "Create new point"},
        {"menu_points_delete", "Delete point", "Select points to delete", ToolId::DeletePoint, "Delete point"},
        {"menu_points_edit_height", "Edit height", "Select a point to change height", ToolId::EditHeight, "Edit height"},
        {"menu_points_delete_in_contour", nullptr, nullptr, ToolId::DeleteRect, "Удалить точки в контуре"},
        {"menu_surface_create_structural_line", "Structural line", "Select points with LMB. RMB — menu: Continue/Undo/Finish.",
         ToolId::StructLine, "Create structural line"},
        {"menu_surface_delete_structural_line", "Delete structural line", "Click base line to delete. RMB — exit.",
         ToolId::StructLineDelete, "Удалить структурную линию"},
        {"menu_surface_create_contour_manual", nullptr, nullptr, ToolId::ContourSelection, "Create boundary manually"},
        {"menu_surface_delete_contour", "Delete boundary", "Select one or more boundaries", ToolId::DeleteContour, "Delete boundary"},
        {"menu_surface_delete_tin", "Delete TIN", "Click anywhere inside the boundary to delete its surface",
         ToolId::DeleteTin, "Delete TIN"},
        {"menu_symbols_forest", "Forest", "Build the symbol boundary: pick points", ToolId::ForestContour, "Forest"},
        {"menu_symbols_grass", "Grass", "Build grass symbol boundary:", ToolId::GrassContour, "Grass"},
        {"menu_symbols_bushes", "Bushes", "Build bushes boundary:", ToolId::BushContour, "Bushes"},
        {"menu_symbols_lawn", "Lawn", "Build lawn boundary:", ToolId::LawnContour, "Lawn"},
        {"menu_symbols_stones", "Stones", "Build stones boundary:", ToolId::StoneContour, "Stones"},
        {"menu_symbols_cliff", "Cliff", "Build upper cliff edge:", ToolId::Cliff, "Cliff"},
        {"menu_symbols_rock", "Rock", "Build upper rock edge:", ToolId::Rock, "Rock"},
        {"menu_symbols_slope_unfortified", "Unfortified slope", "Build upper slope edge:", ToolId::Slope, "Unfortified slope"},
        {"menu_symbols_slope_fortified", "Fortified slope", "Build upper slope edge:", ToolId::SlopeFort, "Fortified slope"},
        {"menu_symbols_delete_symbol", "Delete symbol", "Click symbol boundary or element (Forest/Grass/Bushes/Lawn/Stones/Cliff/Rock/Slope)",
         ToolId::LawnDelete, "Delete symbol"},
    };
    // A handler added without a row would otherwise go untested in silence.
    ASSERT_EQ(std::size(rows), std::size_t(MainWindow::tool_handler_names().size()));
    open_full_project();
    w->seams.every_tool_built = true;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.handler);
        // Tools, boxes, starts and the last command are all cleared per row, so a tool still on or
        // a name left from the previous row cannot satisfy the checks below.
        canvas().reset_tools();
        boxes.clear();
        starts.clear();
        doc().last_command = LastCommand{};
        run(QString::fromUtf8(r.handler));
        if (r.title) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
            EXPECT_EQ(boxes[0].title, QString::fromUtf8(r.title));
            EXPECT_TRUE(boxes[0].text.startsWith(QString::fromUtf8(r.text_start))) << boxes[0].text.toStdString();
            EXPECT_EQ(boxes[0].starts_before, 0u);  // the tool starts once the box is closed
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        // Comparing the whole vector also rules out a second start or another tool started along
        // the way.
        EXPECT_EQ(starts, std::vector<ToolId>{r.tool});
        EXPECT_TRUE(canvas().is_tool_on(r.tool));
        EXPECT_EQ(last_name(), QString::fromUtf8(r.name));
        EXPECT_TRUE(doc().last_command.supports_redo);
        // Repeat runs the handler itself again.
        ASSERT_TRUE(doc().last_command.function);
        // The stored function is called without clearing the vectors, so the counts add up: one
        // start plus one gives 2, and the boxes go from 1 to 2 for a row with a box or stay at 0
        // without one.
        doc().last_command.function();
        EXPECT_EQ(starts.size(), 2u);
        EXPECT_EQ(boxes.size(), r.title ? 2u : 0u);
    }
    // The recorded name is the language's at the moment of the handler.
    w->settings().language = QStringLiteral("中國人");
    run(QStringLiteral("menu_symbols_rock"));
    EXPECT_EQ(last_name(), QString("岩石"));
}

TEST_F(ToolHandlerTest, AMissingPreconditionShowsItsBoxAndStartsNothing) {
    struct Row {
        const char* handler;
        // Empties a single collection of an otherwise complete project, so the box that appears
        // can be put down to that one precondition.
        std::function<void(ProjectDocument&)> take_away;
        QMessageBox::Icon icon;
        const char* title;
        const char* text;
    };
    const Row rows[] = {
        {"menu_surface_create_structural_line", [](ProjectDocument& d) { d.points.replace({}); },
         QMessageBox::Warning, "No points", "Load points first."},
        {"menu_surface_create_contour_manual", [](ProjectDocument& d) { d.points.replace({}); },
         QMessageBox::Warning, "No points", "Load points first to create boundary."},
        {"menu_surface_delete_structural_line", [](ProjectDocument& d) { d.structural_lines.replace({}); },
         QMessageBox::Information, "Delete structural line", "No structural lines present."},
        // Delete TIN's two refusals are Russian in every language.
        {"menu_surface_delete_tin", [](ProjectDocument& d) { d.tin_triangles.replace({}); },
         QMessageBox::Warning, "Нет поверхности", "TIN-поверхность не найдена для удаления."},
        {"menu_surface_delete_tin", [](ProjectDocument& d) { d.completed_contours.replace({}); },
         QMessageBox::Warning, "Нет контуров", "Контуры поверхности не найдены для удаления TIN."},
        {"menu_symbols_delete_symbol", [](ProjectDocument& d) { d.lawn_areas.replace({}); },
         QMessageBox::Information, "Delete symbol", "No symbol areas to delete."},
    };
    // The refusal must be the same whether or not the tools count as built, which means that the
    // precondition is checked ahead of the tool's availability.
    for (bool built : {true, false}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(r.handler) + (built ? " built" : " not built"));
            // Refills what the previous row took away; the order matters, as take_away has to act
            // on the filled document.
            open_full_project();
            w->seams.every_tool_built = built;
            r.take_away(doc());
            boxes.clear();
            starts.clear();
            doc().last_command = LastCommand{};
            run(QString::fromUtf8(r.handler));
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].icon, r.icon);
            EXPECT_EQ(boxes[0].title, QString::fromUtf8(r.title));
            EXPECT_EQ(boxes[0].text, QString::fromUtf8(r.text));
            EXPECT_TRUE(starts.empty());
            EXPECT_TRUE(last_name().isEmpty());
        }
    }
    // In Chinese the Delete symbol refusal follows the language.
    open_full_project("中國人");
    doc().lawn_areas.replace({});
    boxes.clear();
    run(QStringLiteral("menu_symbols_delete_symbol"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QString("沒有可刪除的符號區域。"));
}

// Every handler's tool is built: none leaves the not-available note; each starts its tool
// and records itself.
TEST_F(ToolHandlerTest, EveryHandlerStartsItsBuiltTool) {
    open_full_project();
    for (const QString& h : MainWindow::tool_handler_names()) {
        SCOPED_TRACE(h.toStdString());
        canvas().reset_tools();
        boxes.clear();
        starts.clear();
        doc().last_command = LastCommand{};
        // A message left in the status bar by the previous handler would otherwise be read as this
        // one's.
        w->statusBar()->clearMessage();
        run(h);
        EXPECT_FALSE(status().startsWith("Not available yet: "));
        EXPECT_LE(boxes.size(), 1u);  // Delete in contour and the manual boundary have none
        // Exactly one start is required before starts[0] is read, so a handler that starts nothing
        // stops the test here.
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_TRUE(canvas().is_tool_on(starts[0]));
        EXPECT_FALSE(last_name().isEmpty());
    }
}

// The rows together fix the order in which kinds are looked for: lawn, slope of either sort,
// cliff, rock, stones, bushes, grass, forest. Most rows pair a kind with one further down;
// "fortified slope and forest", for example, must start SlopeDelete and not ForestDelete.
TEST_F(ToolHandlerTest, DeleteSymbolStartsTheDeleteToolOfTheFirstKindPresent) {
    struct Row {
        const char* name;
        // Pointers to members let a row name the document collections to fill, so one loop serves
        // both the area and the line symbols.
        std::vector<Collection<AreaSymbol> ProjectDocument::*> areas;
        std::vector<Collection<LineSymbol> ProjectDocument::*> lines;
        ToolId tool;
    };
    using D = ProjectDocument;
    const Row rows[] = {
        {"lawn and cliff", {&D::lawn_areas}, {&D::cliff_symbols}, ToolId::LawnDelete},
        {"fortified slope and forest", {&D::forest_areas}, {&D::slope_fortified_symbols}, ToolId::SlopeDelete},
        {"slope, cliff and rock", {}, {&D::slope_symbols, &D::cliff_symbols, &D::rock_symbols}, ToolId::SlopeDelete},
        {"cliff and rock", {}, {&D::cliff_symbols, &D::rock_symbols}, ToolId::CliffDelete},
        {"rock and stones", {&D::stone_areas}, {&D::rock_symbols}, ToolId::RockDelete},
        {"stones and bushes", {&D::stone_areas, &D::bush_areas}, {}, ToolId::StoneDelete},
        {"bushes and grass", {&D::bush_areas, &D::grass_areas}, {}, ToolId::BushDelete},
        {"grass and forest", {&D::grass_areas, &D::forest_areas}, {}, ToolId::GrassDelete},
        {"forest only", {&D::forest_areas}, {}, ToolId::ForestDelete},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        open_full_project();
        w->seams.every_tool_built = true;
        // The full project brings a lawn, which comes first in the order and would hide all other
        // kinds. The first row puts one back through its own list.
        doc().lawn_areas.replace({});
        const PointPtr p = doc().points[0];
        for (auto member : r.areas)
            (doc().*member).push_back(AreaSymbol{{p, p, p}});
        // The symbols are built from one repeated point, since only their presence in the
        // collection matters here, not their shape.
        for (auto member : r.lines)
            (doc().*member).push_back(LineSymbol{{p, p}, {p, p}, {}, {}, false});
        canvas().reset_tools();
        starts.clear();
        run(QStringLiteral("menu_symbols_delete_symbol"));
        EXPECT_EQ(starts, std::vector<ToolId>{r.tool});
        EXPECT_EQ(canvas().active_tool(), r.tool);
        // open_full_project does not empty these collections. The cliff of the first row, if left
        // in place, would make "rock and stones" start CliffDelete.
        for (auto member : r.areas)
            (doc().*member).replace({});
        for (auto member : r.lines)
            (doc().*member).replace({});
    }
}

TEST_F(ToolHandlerTest, GuardRulesOfFailingBoxesAndStarts) {
    open_full_project();
    w->seams.every_tool_built = true;
    // This replaces the recording probe, so starts stays empty in the first half of the test and
    // failures are seen only through the boxes and the last command.
    canvas().tool_start_probe = [](ToolId) { throw std::runtime_error("no tool"); };

    // A Symbols handler: the failing start is ignored and nothing is recorded.
    crash_boxes.clear();
    // The menu action is triggered instead of calling run, so the error takes the same way as it
    // does from a click.
    w->action("forest_action")->trigger();
    EXPECT_EQ(boxes.size(), 1u);  // its instruction box came first
    EXPECT_TRUE(crash_boxes.empty());
    EXPECT_TRUE(last_name().isEmpty());
    // Delete symbol guards its start the same way.
    w->action("delete_symbol_action")->trigger();
    EXPECT_TRUE(crash_boxes.empty());
    EXPECT_TRUE(last_name().isEmpty());
    // The Points handlers let the error reach the uncaught-error box.
    w->action("delete_point_action")->trigger();
    ASSERT_EQ(crash_boxes.size(), 1u);
    // The recorder in SetUp joins title and text with "|", so this one string checks both.
    EXPECT_EQ(crash_boxes[0], QString("Ошибка|Необработанная ошибка: no tool"));
    EXPECT_TRUE(last_name().isEmpty());

    // A Symbols handler whose box fails still starts its tool; Delete symbol's box is
    // not guarded.
    canvas().tool_start_probe = [this](ToolId id) { starts.push_back(id); };
    // From here on each box throws, so nothing more is added to boxes and the outcome shows in
    // starts, the tool flags and crash_boxes.
    w->hooks.message = [](QMessageBox::Icon, const QString&, const QString&, Qt::TextFormat) {
        throw std::runtime_error("no box");
    };
    crash_boxes.clear();
    w->action("cliff_action")->trigger();
    EXPECT_TRUE(canvas().tools.cliff_mode);
    EXPECT_EQ(last_name(), QString("Cliff"));
    EXPECT_TRUE(crash_boxes.empty());
    // Drops the start made by Cliff, so that an empty vector below speaks for Delete symbol alone.
    starts.clear();
    w->action("delete_symbol_action")->trigger();
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(crash_boxes.size(), 1u);
    // Cliff is still the name recorded two steps earlier: the failed Delete symbol neither
    // replaced nor cleared it.
    EXPECT_EQ(last_name(), QString("Cliff"));
}

TEST_F(ToolHandlerTest, EditEdgeLogsItsStepsAndStartsTheFlipTool) {
    open_full_project();
    w->action("edit_edge_action")->trigger();
    // The whole log is compared, so the order of the steps counts too. The "enabled" line appears
    // once, although the handler logs both the menu call and the forced start.
    EXPECT_EQ(QString::fromUtf8(cwd.read(debug_log::file_name())),
              QString("[UI] on_edit_edge_action_triggered() BEGIN\n"
                      "[UI] on_edit_edge_action_triggered() called menu_surface_edit_edge OK\n"
                      "[UI] start_edit_edge_mode enabled\n"
                      "[UI] on_edit_edge_action_triggered() forced start_edit_edge_mode\n"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QString("Edit edge"));
    EXPECT_EQ(boxes[0].text, QString("Mode activated. Click an internal edge (LMB), RMB to exit."));
    EXPECT_TRUE(canvas().tools.edit_edge_mode);
    EXPECT_EQ(status(), QString("Выберите ребро TIN (ЛКМ). ПКМ — выход"));  // the tool's own
    EXPECT_TRUE(last_name().isEmpty());  // the flip records itself when applied
    // Strong focus lets the canvas take the keyboard by click as well as by Tab.
    EXPECT_EQ(canvas().focusPolicy(), Qt::StrongFocus);
}

TEST_F(ToolHandlerTest, EditEdgeFallsBackWhenItsCheckFails) {
    open_full_project();
    // The check throws before the instruction box is shown, which is why boxes stays empty below
    // while the mode is still switched on.
    w->seams.edit_edge_check = [] { throw std::runtime_error("check failed"); };
    // Called directly, without the crash hook's guard: an error that left the handler would fail
    // the test itself.
    w->on_edit_edge_action_triggered();
    EXPECT_EQ(QString::fromUtf8(cwd.read(debug_log::file_name())),
              QString("[UI] on_edit_edge_action_triggered() BEGIN\n"
                      "[UI][ERR] on_edit_edge_action_triggered: std::runtime_error('check failed')\n"
                      "[UI] start_edit_edge_mode enabled\n"));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(canvas().tools.edit_edge_mode);
}

TEST_F(ToolHandlerTest, EveryHandlerCanBeRepeatedByName) {
    QStringList expected = MainWindow::tool_handler_names();
    // These three can be repeated by name but are not in tool_handler_names(), which makes 19 + 3
    // = 22 names.
    expected << "on_edit_edge_action_triggered" << "menu_surface_edit_edge" << "menu_map_zoom_window";
    QStringList names = canvas().repeat_handlers.names();
    // Only the expected list is sorted, so the registry itself has to return its names in sorted
    // order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    canvas().repeat_handlers.get("menu_map_zoom_window")();
    EXPECT_TRUE(canvas().tools.zoom_window_mode);
}

// The context menu's Repeat after Forest runs the forest handler again, box included,
// once the menu has closed.
TEST_F(ToolHandlerTest, RepeatFromTheCanvasRunsTheHandlerAfterTheMenu) {
    open_full_project();
    w->seams.every_tool_built = true;
    std::vector<QStringList> menus;
    // Takes the place of the menu: it notes the entry texts and answers with index 0, which is the
    // Repeat entry.
    w->hooks.context_menu = [&](const std::vector<ContextMenuEntry>& entries, const QPoint&,
                                const QString&) -> std::optional<int> {
        QStringList texts;
        for (const ContextMenuEntry& e : entries)
            texts << e.text;
        menus.push_back(texts);
        return 0;
    };
    w->menu_symbols_forest();
    // Turns the forest tool off again, so that forest_contour_mode being on at the end can only
    // come from the repeat.
    canvas().stop_forest_contour_mode();
    boxes.clear();
    press(canvas(), QPoint(100, 100), Qt::RightButton);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0], (QStringList{"Repeat: Forest", "Undo: -"}));
    // The choice has been made, but the handler is only queued; it runs, and shows its box, when
    // the events are processed below.
    EXPECT_TRUE(boxes.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QString("Forest"));
    EXPECT_TRUE(canvas().tools.forest_contour_mode);
}

// ---- the View menu --------------------------------------------------------------------

TEST_F(ToolHandlerTest, AToggleShowsTheViewMenuAgainAtItsPlace) {
    w->show();
    doc().points.push_back(make_point("1", 1, 2, 3));
    QMenu* view = w->menu("view_menu");
    // Fills the points cache first, so that its being empty after the toggle proves a refresh and
    // not a cache that was never built.
    canvas()._get_points_cache();
    ASSERT_TRUE(canvas()._layer_caches.points.handle().has_value());
    w->action("action_contours")->trigger();
    EXPECT_FALSE(canvas()._layer_caches.points.handle().has_value());  // refreshed
    // The flag is already down while the menu is still hidden: the showing has been queued and
    // happens in processEvents below.
    EXPECT_FALSE(w->_reopen_view_menu_flag);
    EXPECT_FALSE(view->isVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->pos(), w->view_menu_position());
    view->hide();

    // A change from code (a project file) only sets the flag: no refresh, no menu yet;
    // the next dismissal of the menu shows it once more.
    canvas()._get_points_cache();
    // Changes one toggle in a copy and hands the whole set back, as a project load would, without
    // triggering an action.
    ViewToggles t = w->view_toggles();
    t.show_points = !t.show_points;
    w->set_view_toggles(t);
    EXPECT_TRUE(w->_reopen_view_menu_flag);
    EXPECT_TRUE(canvas()._layer_caches.points.handle().has_value());
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->isVisible());
    view->popup(w->view_menu_position());
    // The first hide finds the flag set, so the menu is visible again at once, without processing
    // events, and the flag is cleared. The second hide then finds it down and the menu stays
    // closed, which rules out an endless re-opening.
    view->hide();
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(w->_reopen_view_menu_flag);
    view->hide();
    EXPECT_FALSE(view->isVisible());
}

}  // namespace
