// The menu handlers that start canvas tools: one table for the Points, Surface and Symbols
// entries, Delete symbol's choice of tool, Edit edge, and the handlers that Repeat runs.
#include "gui/main_window.h"

#include "actions/not_built.h"
#include "canvas/drawing_widget.h"
#include "core/commands/command_stack.h"
#include "core/support/debug_log.h"
#include "core/support/error_repr.h"
#include "gui/crash_hook.h"

namespace {

// One text in Russian, English and Chinese, held as bare pointers to string literals encoded in
// UTF-8. Nothing is copied or freed, so anything a Texts points at has to outlive the table.
struct Texts {
    const char* ru = nullptr;
    const char* en = nullptr;
    const char* zh = nullptr;

    // Judged by the Russian text alone, so a Texts that fills only the other languages still
    // counts as empty. A default {} is empty, which is how a row says that its box has no title of
    // its own.
    bool empty() const { return ru == nullptr; }
};
// The same text in every language.
constexpr Texts russian(const char* text) { return {text, text, text}; }

// A precondition of a handler and the box that refuses it.
struct Check {
    // A plain function pointer, so a check cannot carry state: it answers from the document it is
    // given, at the moment the handler runs.
    bool (*holds)(const ProjectDocument& doc);
    bool warning;  // else information
    Texts title;
    Texts text;
};

// How the handler treats a failure: Plain lets it reach the uncaught-error hook; the
// Symbols handlers ignore a failing box (the tool still starts) and a failing start (then
// nothing is recorded); Delete symbol guards only the start and the recording.
enum class Guard { Plain, Symbols, DeleteSymbol };

// One menu entry as data; run_tool_handler reads it and does the work. Rows are filled by
// position, so a field added, moved or removed here has to change in every row of the table as
// well.
struct ToolHandler {
    const char* handler;  // the method's name, also its name for Repeat
    Texts name;           // the last command's name
    // Tested in this order; the first one that does not hold shows its own box and ends the run,
    // so put the more basic requirement first.
    std::vector<Check> checks;
    // Whether an information box with instructions comes before the tool. When false, box_title
    // and box_text are never read.
    bool box;
    Texts box_title;  // empty: the name
    Texts box_text;
    void (DrawingWidget::*start)();  // empty: Delete symbol chooses its tool
    Guard guard;
    bool built;  // the tool exists; otherwise the entry leaves a status note
};

// These predicates have the signature Check::holds expects, and true means that the handler may go
// on. They look only at whether a list has entries, not at what the entries contain.
bool has_points(const ProjectDocument& d) { return !d.points.empty(); }
bool has_structural_lines(const ProjectDocument& d) { return !d.structural_lines.empty(); }
bool has_tin(const ProjectDocument& d) { return !d.tin_triangles.empty(); }
bool has_boundaries(const ProjectDocument& d) { return !d.completed_contours.empty(); }
// Covers nine lists, the same nine that delete_symbol_start goes through. Keep the two in step: a
// kind added only here would pass the check and then find no delete tool, and a kind added only
// there would be refused as if the document had no symbols.
bool has_symbols(const ProjectDocument& d) {
    return !d.forest_areas.empty() || !d.grass_areas.empty() || !d.bush_areas.empty() ||
           !d.lawn_areas.empty() || !d.stone_areas.empty() || !d.cliff_symbols.empty() ||
           !d.rock_symbols.empty() || !d.slope_symbols.empty() ||
           !d.slope_fortified_symbols.empty();
}

// Shared by the two slope rows, so a change of wording reaches both. The cliff and rock rows carry
// texts of their own because these name the symbol in Russian and English.
const Texts kUpperEdgeMenu{
    "Постройте верхнюю бровку откоса: ЛКМ — выбирать точки, ПКМ — меню (Отменить/Продолжить/Завершить). Средняя кнопка — панорамирование.",
    "Build upper slope edge: LMB to pick points, RMB menu (Undo/Continue/Finish). MMB to pan.",
    "構建上邊緣：左鍵選點，右鍵菜單（撤銷/繼續/完成），中鍵平移。"};

using W = DrawingWidget;

// clang-format off
const std::vector<ToolHandler>& tool_handlers() {
    // Built on the first call and never changed afterwards, so references to its rows stay valid
    // for the rest of the run. A new entry needs a row here and a menu method that passes the same
    // handler name; Repeat and tool_handler_names pick the row up by themselves. The row order is
    // also the order of the names they see.
    static const std::vector<ToolHandler> table = {
        {"menu_points_create_new", {"Создать новую точку", "Create new point", "創建新點"}, {}, true, {},
         {"Укажите место новой точки", "Specify location for the new point", "指定新點的位置"},
         &W::start_create_point_mode, Guard::Plain, true},
        {"menu_points_delete", {"Удалить точку", "Delete point", "刪除點"}, {}, true, {},
         {"Выберите точки для удаления", "Select points to delete", "選擇要刪除的點"},
         &W::start_delete_point_mode, Guard::Plain, true},
        {"menu_points_edit_height", {"Изменить высоту", "Edit height", "修改高程"}, {}, true, {},
         {"Выберите точку для изменения высоты", "Select a point to change height", "選擇要修改高程的點"},
         &W::start_edit_height_mode, Guard::Plain, true},
        {"menu_points_delete_in_contour", russian("Удалить точки в контуре"), {}, false, {}, {},
         &W::start_delete_rect_mode, Guard::Plain, true},
        {"menu_surface_create_structural_line", {"Создать структурную линию", "Create structural line", "創建結構線"},
         {{has_points, true, {"Нет точек", "No points", "沒有點"},
           {"Сначала загрузите точки.", "Load points first.", "請先加載點。"}}},
         true, {"Структурная линия", "Structural line", "結構線"},
         {"Выберите точки ЛКМ. ПКМ — меню: Продолжить/Отменить/Завершить.",
          "Select points with LMB. RMB — menu: Continue/Undo/Finish.", "用左鍵選擇點。右鍵菜單：繼續/撤銷/完成。"},
         &W::start_struct_line_mode, Guard::Plain, true},
        {"menu_surface_delete_structural_line", russian("Удалить структурную линию"),
         {{has_structural_lines, false, {"Удалить структурную линию", "Delete structural line", "刪除結構線"},
           {"Структурные линии отсутствуют.", "No structural lines present.", "沒有結構線。"}}},
         true, {"Удалить структурную линию", "Delete structural line", "刪除結構線"},
         {"Щёлкните по базовой линии для удаления. ПКМ — выход.", "Click base line to delete. RMB — exit.",
          "點擊基線以刪除。右鍵退出。"},
         &W::start_delete_struct_line_mode, Guard::Plain, true},
        {"menu_surface_create_contour_manual", {"Создать контур вручную", "Create boundary manually", "手動創建邊界"},
         {{has_points, true, {"Нет точек", "No points", "沒有點"},
           {"Сначала загрузите точки для создания контура поверхности.", "Load points first to create boundary.",
            "請先加載點以創建邊界。"}}},
         false, {}, {}, &W::enter_contour_selection_mode, Guard::Plain, true},
        {"menu_surface_delete_contour", {"Удалить контур", "Delete boundary", "刪除邊界"}, {}, true, {},
         {"Выберите один или несколько контуров", "Select one or more boundaries", "選擇一個或多個邊界"},
         &W::start_delete_contour_mode, Guard::Plain, true},
        {"menu_surface_delete_tin", {"Удалить TIN", "Delete TIN", "刪除 TIN"},
         {{has_tin, true, russian("Нет поверхности"), russian("TIN-поверхность не найдена для удаления.")},
          {has_boundaries, true, russian("Нет контуров"), russian("Контуры поверхности не найдены для удаления TIN.")}},
         true, {},
         {"Укажите любое место внутри контура удаляемой поверхности",
          "Click anywhere inside the boundary to delete its surface", "在邊界內任意點擊以刪除其表面"},
         &W::start_delete_tin_mode, Guard::Plain, true},
        {"menu_symbols_forest", {"Лес", "Forest", "森林"}, {}, true, {},
         {"Постройте контур условного знака: выбирайте точки ЛКМ. ПКМ — меню: Отменить/Продолжить/Выйти.",
          "Build the symbol boundary: pick points with LMB. RMB menu: Undo/Continue/Exit.",
          "構建符號邊界：左鍵選點。右鍵菜單：撤銷/繼續/退出。"},
         &W::start_forest_contour_mode, Guard::Symbols, true},
        {"menu_symbols_grass", {"Трава", "Grass", "草地"}, {}, true, {},
         {"Постройте контур знака Трава: ЛКМ — выбирать точки, ПКМ — меню (Отменить/Продолжить/Выйти). Замкните на первую точку для завершения.",
          "Build grass symbol boundary: LMB to pick points, RMB menu (Undo/Continue/Exit). Close on the first point to finish.",
          "構建草地符號邊界：左鍵選點。右鍵菜單：撤銷/繼續/退出。"},
         &W::start_grass_contour_mode, Guard::Symbols, true},
        {"menu_symbols_bushes", {"Кусты", "Bushes", "灌木"}, {}, true, {},
         {"Постройте контур знака Кусты: ЛКМ — выбирать точки, ПКМ — меню (Отменить/Продолжить/Завершить). Замкните на первую точку для завершения.",
          "Build bushes boundary: LMB to pick points, RMB menu (Undo/Continue/Finish). Close on the first point to finish.",
          "構建灌木邊界：左鍵選點。右鍵菜單：撤銷/繼續/完成。"},
         &W::start_bush_contour_mode, Guard::Symbols, true},
        {"menu_symbols_lawn", {"Газон", "Lawn", "草坪"}, {}, true, {},
         {"Постройте контур знака Газон: ЛКМ — выбирать точки, ПКМ — меню (Отменить/Продолжить/Завершить). Замкните на первую точку для завершения.",
          "Build lawn boundary: LMB to pick points, RMB menu (Undo/Continue/Finish). Close on the first point to finish.",
          "構建草坪邊界：左鍵選點。右鍵菜單：撤銷/繼續/完成。"},
         &W::start_lawn_contour_mode, Guard::Symbols, true},
        {"menu_symbols_stones", {"Камни", "Stones", "石頭"}, {}, true, {},
         {"Постройте контур знака Камни: ЛКМ — выбирать точки, ПКМ — меню (Отменить/Продолжить/Завершить). Замкните на первую точку для завершения.",
          "Build stones boundary: LMB to pick points, RMB menu (Undo/Continue/Finish). Close on the first point to finish.",
          "構建石頭邊界：左鍵選點。右鍵菜單：撤銷/繼續/完成。"},
         &W::start_stone_contour_mode, Guard::Symbols, true},
        {"menu_symbols_cliff", {"Обрыв", "Cliff", "懸崖"}, {}, true, {},
         {"Постройте верхнюю бровку обрыва: ЛКМ — выбирать точки, ПКМ — меню (Отменить/Продолжить/Завершить). Средняя кнопка — панорамирование.",
          "Build upper cliff edge: LMB to pick points, RMB menu (Undo/Continue/Finish). MMB to pan.",
          "構建上邊緣：左鍵選點，右鍵菜單（撤銷/繼續/完成），中鍵平移。"},
         &W::start_cliff_mode, Guard::Symbols, true},
        {"menu_symbols_rock", {"Скала", "Rock", "岩石"}, {}, true, {},
         {"Постройте верхнюю бровку скалы: ЛКМ — выбирать точки, ПКМ — меню (Отменить/Продолжить/Завершить). Средняя кнопка — панорамирование.",
          "Build upper rock edge: LMB to pick points, RMB menu (Undo/Continue/Finish). MMB to pan.",
          "構建上邊緣：左鍵選點，右鍵菜單（撤銷/繼續/完成），中鍵平移。"},
         &W::start_rock_mode, Guard::Symbols, true},
        {"menu_symbols_slope_unfortified", {"Откос неукрепленный", "Unfortified slope", "未加固坡"}, {}, true, {},
         kUpperEdgeMenu, &W::start_slope_mode, Guard::Symbols, true},
        {"menu_symbols_slope_fortified", {"Откос укрепленный", "Fortified slope", "已加固坡"}, {}, true, {},
         kUpperEdgeMenu, &W::start_slope_fortified_mode, Guard::Symbols, true},
        {"menu_symbols_delete_symbol", {"Удалить условный знак", "Delete symbol", "刪除符號"},
         {{has_symbols, false, {"Удалить условный знак", "Delete symbol", "刪除符號"},
           {"Нет участков для удаления.", "No symbol areas to delete.", "沒有可刪除的符號區域。"}}},
         true, {},
         {"Щёлкните по границе или элементу знака (Лес/Трава/Кусты/Газон/Камни/Обрыв/Скала/Откос) для удаления. ПКМ — выход.",
          "Click symbol boundary or element (Forest/Grass/Bushes/Lawn/Stones/Cliff/Rock/Slope) to delete. RMB — exit.",
          "單擊符號邊界或元素（森林/草地/灌木/草坪/石頭/懸崖/岩石/坡面）以刪除。右鍵退出。"},
         nullptr, Guard::DeleteSymbol, true},
    };
    return table;
}
// clang-format on

const ToolHandler& tool_handler(const QString& name) {
    // The match is exact and case-sensitive. The first row wins, so a handler name must occur only
    // once in the table.
    for (const ToolHandler& h : tool_handlers())
        if (name == QLatin1String(h.handler))
            return h;
    // A name without a row means that a caller's literal and the table disagree. Throwing shows
    // this at once, before any check or box, where a default row would start the wrong tool.
    throw std::invalid_argument("unknown tool handler");
}

// The one delete tool Delete symbol starts: the first non-empty kind in this order,
// which decides the kind that wins where symbols overlap.
void (DrawingWidget::*delete_symbol_start(const ProjectDocument& d))() {
    // With one lawn and ten forests the lawn tool is chosen; the forest tool comes up only when
    // the other eight lists are empty.
    if (!d.lawn_areas.empty())
        return &W::start_delete_lawn_mode;
    // Plain and fortified slopes share one delete tool, so either list is enough to choose it.
    if (!d.slope_symbols.empty() || !d.slope_fortified_symbols.empty())
        return &W::start_delete_slope_mode;
    if (!d.cliff_symbols.empty())
        return &W::start_delete_cliff_mode;
    if (!d.rock_symbols.empty())
        return &W::start_delete_rock_mode;
    if (!d.stone_areas.empty())
        return &W::start_delete_stone_mode;
    if (!d.bush_areas.empty())
        return &W::start_delete_bush_mode;
    if (!d.grass_areas.empty())
        return &W::start_delete_grass_mode;
    if (!d.forest_areas.empty())
        return &W::start_delete_forest_mode;
    // Nothing to delete. The caller does not test the result, and relies on the row's has_symbols
    // check, which looks at the same lists first and refuses such a document.
    return nullptr;
}

// Writes to the debug log and drops any exception from it. Edit edge depends on this: a throwing
// log call inside its try block would look like a failed handler and lead to the fallback, and one
// inside its catch block would escape.
void log_line(const QString& text) {
    try {
        debug_log::line(text);
    } catch (...) {
    }
}

}  // namespace

// The names of the table's rows, in table order. Edit edge and the zoom window are not among them,
// as register_repeat_handlers adds those separately.
QStringList MainWindow::tool_handler_names() {
    QStringList names;
    for (const ToolHandler& h : tool_handlers())
        names << QLatin1String(h.handler);
    return names;
}

// Runs one row in a fixed order: project, the row's checks, the built flag, the box, the tool, the
// recording. Recording comes last, so a run that is refused or fails on the way records nothing
// here. The menu methods and Repeat both come through this method.
void MainWindow::run_tool_handler(const QString& handler) {
    const ToolHandler& row = tool_handler(handler);
    // The literals hold Cyrillic and Chinese, so they must be read as UTF-8; the Latin-1
    // conversion used for the handler names would garble them.
    auto text = [this](const Texts& t) {
        return tr(QString::fromUtf8(t.ru), QString::fromUtf8(t.en), QString::fromUtf8(t.zh));
    };
    // Comes before the row's own checks, so without a project the user is not told about missing
    // points or surfaces. This method adds no message of its own here.
    if (!check_project_exists(*ctx_))
        return;
    // Deleting a TIN shows the order: with no triangles the box speaks of the missing surface and
    // the boundaries are not looked at; with triangles but no completed contours the second box
    // appears.
    for (const Check& check : row.checks) {
        if (check.holds(doc_))
            continue;
        if (check.warning)
            show_warning(text(check.title), text(check.text));
        else
            show_information(text(check.title), text(check.text));
        return;
    }
    // Converted once, in the language of this run; the same string goes into the status note for a
    // tool that is not built and into the recorded command.
    const QString name = text(row.name);
    // Placed before the box, so the user does not get instructions for a tool that will not start.
    // The seam makes every row count as built.
    if (!row.built && !seams.every_tool_built) {
        report_not_built(*ctx_, name);
        return;
    }
    if (row.box) {
        // Delete point has no box title, so its box is headed by its name, "Delete point". Create
        // structural line has one, so the box says "Structural line" while the recorded name stays
        // "Create structural line".
        const QString title = text(row.box_title.empty() ? row.name : row.box_title);
        if (row.guard == Guard::Symbols) {
            // The box only informs, so for the symbol tools an exception from it is dropped and
            // the start below still happens.
            try {
                show_information(title, text(row.box_text));
            } catch (...) {
            }
        } else {
            // For the other two guards an exception from the box leaves the method here, before
            // the tool is started or anything is recorded.
            show_information(title, text(row.box_text));
        }
    }
    // Delete symbol's tool is chosen only now, after the checks and the box, from what the
    // document holds at this point. Every other row brings its own start method.
    void (DrawingWidget::*start)() = row.start ? row.start : delete_symbol_start(doc_);
    // Stores the command's name with the callback that Repeat will run, looked up under the
    // handler name that register_repeat_handlers used as its key. The lambda captures locals by
    // reference and must not outlive this call.
    auto record = [&] {
        set_last_command(doc_, name, drawing_widget_->repeat_handlers.get(row.handler), true);
    };
    // No try block here: if the start throws, record() is skipped and the exception goes on to the
    // caller.
    if (row.guard == Guard::Plain) {
        (drawing_widget_->*start)();
        record();
        return;
    }
    // Shared by the symbol tools and Delete symbol. The exception stops here, so the caller cannot
    // tell a failed start from a successful one.
    try {
        (drawing_widget_->*start)();
    } catch (...) {
        return;
    }
    record();
}

// Fills the canvas widget's table of repeatable handlers, keyed by method name. A repeated command
// enters through the same handler as the menu entry, so the project and the row's checks are
// tested again and the box is shown again.
void MainWindow::register_repeat_handlers() {
    RepeatHandlers& table = drawing_widget_->repeat_handlers;
    for (const ToolHandler& h : tool_handlers()) {
        // Captured by value below, since the callback is run long after this loop has ended. The
        // callback also holds a bare pointer to the window, which therefore must still exist when
        // Repeat calls it.
        const QString name = QLatin1String(h.handler);
        table.set(name, crash_hook::guarded([this, name] { run_tool_handler(name); }));
    }
    // The remaining entries have no row in the table, so run_tool_handler would throw for their
    // names; they are bound straight to their methods.
    table.set(QStringLiteral("on_edit_edge_action_triggered"),
              crash_hook::guarded([this] { on_edit_edge_action_triggered(); }));
    // What an applied flip records; Repeat takes on_edit_edge_action_triggered by its name.
    table.set(QStringLiteral("menu_surface_edit_edge"),
              crash_hook::guarded([this] { menu_surface_edit_edge(); }));
    // Calls the method directly, so repeating the zoom window shows no box and tests no project
    // here.
    table.set(QStringLiteral("menu_map_zoom_window"),
              crash_hook::guarded([this] { menu_map_zoom_window(); }));
}

// These methods only give each menu entry a member function of its own. The string has to equal
// the handler field of a row letter for letter; a mistake still compiles, and throws
// std::invalid_argument when the entry is used.
void MainWindow::menu_points_create_new() { run_tool_handler(QStringLiteral("menu_points_create_new")); }
void MainWindow::menu_points_delete() { run_tool_handler(QStringLiteral("menu_points_delete")); }
void MainWindow::menu_points_edit_height() { run_tool_handler(QStringLiteral("menu_points_edit_height")); }
void MainWindow::menu_points_delete_in_contour() {
    run_tool_handler(QStringLiteral("menu_points_delete_in_contour"));
}
void MainWindow::menu_surface_create_structural_line() {
    run_tool_handler(QStringLiteral("menu_surface_create_structural_line"));
}
void MainWindow::menu_surface_delete_structural_line() {
    run_tool_handler(QStringLiteral("menu_surface_delete_structural_line"));
}
void MainWindow::menu_surface_create_contour_manual() {
    run_tool_handler(QStringLiteral("menu_surface_create_contour_manual"));
}
void MainWindow::menu_surface_delete_contour() { run_tool_handler(QStringLiteral("menu_surface_delete_contour")); }
void MainWindow::menu_surface_delete_tin() { run_tool_handler(QStringLiteral("menu_surface_delete_tin")); }
void MainWindow::menu_symbols_forest() { run_tool_handler(QStringLiteral("menu_symbols_forest")); }
void MainWindow::menu_symbols_grass() { run_tool_handler(QStringLiteral("menu_symbols_grass")); }
void MainWindow::menu_symbols_bushes() { run_tool_handler(QStringLiteral("menu_symbols_bushes")); }
void MainWindow::menu_symbols_lawn() { run_tool_handler(QStringLiteral("menu_symbols_lawn")); }
void MainWindow::menu_symbols_stones() { run_tool_handler(QStringLiteral("menu_symbols_stones")); }
void MainWindow::menu_symbols_cliff() { run_tool_handler(QStringLiteral("menu_symbols_cliff")); }
void MainWindow::menu_symbols_rock() { run_tool_handler(QStringLiteral("menu_symbols_rock")); }
void MainWindow::menu_symbols_slope_unfortified() {
    run_tool_handler(QStringLiteral("menu_symbols_slope_unfortified"));
}
void MainWindow::menu_symbols_slope_fortified() {
    run_tool_handler(QStringLiteral("menu_symbols_slope_fortified"));
}
void MainWindow::menu_symbols_delete_symbol() { run_tool_handler(QStringLiteral("menu_symbols_delete_symbol")); }

// Does not go through run_tool_handler, so there is no project check, no box and no recording at
// this point.
void MainWindow::menu_map_zoom_window() { drawing_widget_->start_zoom_window(); }

// ---- Edit edge ---------------------------------------------------------------------------

void MainWindow::menu_surface_edit_edge() {
    // Runs before the project check. An exception from it passes through to
    // on_edit_edge_action_triggered, which then takes its fallback path.
    if (seams.edit_edge_check)
        seams.edit_edge_check();
    // The result is not needed, as nothing follows. This method does not start the mode;
    // on_edit_edge_action_triggered does so after calling it.
    check_project_exists(*ctx_);
}

// Does not record itself: the flip records "Изменить ребро" when it is applied, and Repeat
// comes back here by that name.
void MainWindow::on_edit_edge_action_triggered() {
    // Without a project the handler ends before its first log line, so a BEGIN line in the log
    // means that this check was passed.
    if (!check_project_exists(*ctx_))
        return;
    log_line(QStringLiteral("[UI] on_edit_edge_action_triggered() BEGIN"));
    // An exception in this block selects the fallback below. The box, the status text and the
    // start of the mode have guards of their own, so their failures do not lead there.
    try {
        menu_surface_edit_edge();
        log_line(QStringLiteral("[UI] on_edit_edge_action_triggered() called menu_surface_edit_edge OK"));
    } catch (...) {
        // The description has to be taken inside the catch block, while the exception is still the
        // current one.
        log_line(QStringLiteral("[UI][ERR] on_edit_edge_action_triggered: ") + current_exception_repr());
        // The fallback shows no box, only a status text marked as fallback. It has its own try
        // block so that a failing status bar cannot keep the mode from starting.
        try {
            show_status(tr(QStringLiteral("Режим: Изменить ребро (fallback) — выберите ребро ЛКМ"),
                           QStringLiteral("Mode: Edit edge (fallback) — select an edge with LMB"),
                           QStringLiteral("模式：編輯邊（後備）— 用左鍵選擇一條邊")));
        } catch (...) {
        }
        // The mode is started even though the handler failed. An exception here is dropped without
        // a log line.
        try {
            drawing_widget_->start_edit_edge_mode();
        } catch (...) {
        }
        // Without this return the normal path would follow, with its box and a second start of the
        // mode.
        return;
    }
    // Guarded by itself: if the box fails, the status text and the mode still follow.
    try {
        show_information(tr(QStringLiteral("Изменить ребро"), QStringLiteral("Edit edge"),
                            QStringLiteral("編輯邊")),
                         tr(QStringLiteral("Режим активирован. Кликните по внутреннему ребру (ЛКМ), ПКМ — выход."),
                            QStringLiteral("Mode activated. Click an internal edge (LMB), RMB to exit."),
                            QStringLiteral("模式已啟用。點擊內部邊（左鍵），右鍵退出。")));
    } catch (...) {
    }
    // Set after the box call has returned and before the mode starts; a failure here does not hold
    // up the start either.
    try {
        show_status(tr(QStringLiteral("Режим: Изменить ребро — кликните по внутреннему ребру двух треугольников"),
                       QStringLiteral("Mode: Edit edge — click an internal edge of two triangles"),
                       QStringLiteral("模式：編輯邊 — 點擊兩個三角形的內部邊")));
    } catch (...) {
    }
    // One try block for all three steps: if the start throws, the refresh and the log line are
    // skipped. The "forced" line therefore appears only after both calls have returned.
    try {
        drawing_widget_->start_edit_edge_mode();
        drawing_widget_->refresh_view();
        log_line(QStringLiteral("[UI] on_edit_edge_action_triggered() forced start_edit_edge_mode"));
    } catch (...) {
    }
}
