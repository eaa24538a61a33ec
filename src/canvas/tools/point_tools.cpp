/*
 * Lets the user delete, re-height and create survey points with the mouse, one tool per task.
 * Presses gather corners or points in the canvas's ToolState, which paint reads back for the two
 * deleting tools, and the changes to the document go through execute_command. The rectangle is
 * kept both in pixels and on the ground, the ground corners taking precedence. Helpers at the top
 * convert positions to pixels and do decimal arithmetic on point names held as text.
 */
#include "canvas/tools/point_tools.h"

#include "actions/stack_actions.h"
#include "canvas/drawing_widget.h"
#include "canvas/painters.h"
#include "canvas/tools/overlay_paint.h"
#include "canvas/tools/tool_registry.h"
#include "core/commands/command_stack.h"
#include "core/commands/point_commands.h"
#include "core/geometry/plan_selection.h"
#include "core/support/number_format.h"
#include "core/tin/height_interpolation.h"

#include <algorithm>

namespace {

// Whole widget pixels, as world_to_screen_coordinates gives them, from the frame's mapping.
std::optional<QPoint> pixel_of(const SceneState& state, const PointPtr& p) {
    if (!p)
        return std::nullopt;
    return state.to_screen_pixel(plan_position(*p));
}

std::optional<QPoint> pixel_of(const SceneState& state, const std::optional<NorthEast>& w) {
    if (!w)
        return std::nullopt;
    return state.to_screen_pixel(from_north_east(*w));
}

// The digits of a whole decimal number's magnitude without leading zeros ("0" for zero),
// and whether it is negative; no value for a name that is not a whole number.
std::optional<std::pair<QString, bool>> whole_number_digits(const QString& name) {
    // The number stays text, so a name of any length is handled without integer overflow. " -007 "
    // gives "7" and true, "000" gives "0" and false, and "12a" gives no value.
    QString text = name.trimmed();
    bool negative = false;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) {
        negative = text.startsWith(QLatin1Char('-'));
        text = text.mid(1);
    }
    // Catches a blank name as well as a lone sign.
    if (text.isEmpty())
        return std::nullopt;
    // Only the ASCII digits count; digits of other scripts, which QChar::isDigit would accept,
    // make the name a non-number.
    for (const QChar ch : text)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return std::nullopt;
    int first = 0;
    // Stopping one short of the end keeps the last digit, so a string of zeros becomes "0" and not
    // an empty text.
    while (first < text.size() - 1 && text[first] == QLatin1Char('0'))
        ++first;
    return std::make_pair(text.mid(first), negative);
}

// Digit strings without leading zeros: the longer is the larger, else the later in order.
bool digits_less(const QString& a, const QString& b) {
    // Length has to be compared first: by text order alone "10" would come before "9". At equal
    // length text order and numeric order agree.
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Adds one with a carry from the right: in "199" both nines become 0 and the 1 becomes 2, giving
// "200". The argument is taken by value and edited in place.
QString digits_plus_one(QString digits) {
    int i = digits.size() - 1;
    while (i >= 0 && digits[i] == QLatin1Char('9'))
        digits[i--] = QLatin1Char('0');
    // Every digit was a nine, so the carry adds a place: "99" has become "00" and the result is
    // "100".
    if (i < 0)
        return QLatin1Char('1') + digits;
    digits[i] = QChar(digits[i].unicode() + 1);
    return digits;
}

// The rectangle's corners on the ground: the stored world corners when both exist, for
// they are what the overlay shows (after a pan between the two clicks the pixel start
// corner no longer lies over the ground it was clicked on), else the pixel corners
// converted; no value without a mapping.
std::optional<std::pair<PlanPosition, PlanPosition>> ground_corners(const DrawingWidget& c) {
    const ToolState& t = c.tools;
    if (t.delete_rect_world_start && t.delete_rect_world_end)
        return std::make_pair(from_north_east(*t.delete_rect_world_start),
                              from_north_east(*t.delete_rect_world_end));
    // Fallback for when a ground corner was not recorded, for instance because the press had no
    // world position. Both corners then come from pixels, so the two sources are never mixed.
    if (!t.delete_rect_start || !t.delete_rect_end)
        return std::nullopt;
    const auto a = c.screen_to_world_coordinates(*t.delete_rect_start);
    const auto b = c.screen_to_world_coordinates(*t.delete_rect_end);
    if (!a || !b)
        return std::nullopt;
    return std::make_pair(from_north_east(*a), from_north_east(*b));
}

}  // namespace

// The result is one above the largest non-negative whole number among the names, so no existing
// name can equal it. Names "7", "012" and "A5" give "13": the second counts as 12 and the third is
// ignored. Without any numeric name the result is "1".
QString generate_unique_point_name(const std::vector<PointPtr>& points) {
    QString largest = QStringLiteral("0");
    for (const PointPtr& p : points) {
        if (!p)
            continue;
        const auto number = whole_number_digits(p->name);
        if (!number || number->second)  // a negative name never raises the largest
            continue;
        if (digits_less(largest, number->first))
            largest = number->first;
    }
    return digits_plus_one(largest);
}

// ---- delete in a rectangle ------------------------------------------------------------

DeleteRectTool::DeleteRectTool(DrawingWidget& canvas) : Tool(canvas, ToolId::DeleteRect) {}

// An empty delete_rect_start is what left_press takes as "the next press is the first corner", so
// a leftover corner here would make the first press complete a rectangle.
void DeleteRectTool::started() {
    ToolState& t = canvas().tools;
    t.delete_rect_start.reset();
    t.delete_rect_end.reset();
    t.delete_rect_world_start.reset();
    t.delete_rect_world_end.reset();
    t.delete_rect_points.clear();
    canvas().shell().show_status(
        QStringLiteral("Выделите прямоугольник для удаления точек (2 клика ЛКМ)"));
}

void DeleteRectTool::stopped() {
    ToolState& t = canvas().tools;
    t.delete_rect_start.reset();
    t.delete_rect_end.reset();
    t.delete_rect_world_start.reset();
    t.delete_rect_world_end.reset();
    t.delete_rect_points.clear();
    canvas().shell().show_status(QString());
}

void DeleteRectTool::right_press(const QPoint&) { canvas().cancel_delete_rect_mode(); }

bool DeleteRectTool::left_press(const ToolEvent& event) {
    DrawingWidget& c = canvas();
    ToolState& t = c.tools;
    // The first press sets both pixel corners to the same place, giving paint an empty rectangle
    // that move then stretches. The ground end is cleared, so until a later event supplies one the
    // pixel corners are drawn.
    if (!t.delete_rect_start) {
        t.delete_rect_start = event.pos;
        t.delete_rect_end = event.pos;
        t.delete_rect_world_start = event.world();
        t.delete_rect_world_end.reset();
        c.update();
        return true;
    }
    t.delete_rect_end = event.pos;
    if (event.world())
        t.delete_rect_world_end = event.world();
    // The second press runs the whole selection, questions included, before it returns.
    finish_selection();
    return true;
}

MoveResult DeleteRectTool::move(const ToolEvent& event) {
    DrawingWidget& c = canvas();
    ToolState& t = c.tools;
    c.mouse_position = event.pos;
    // Before the first press there is no rectangle to stretch, and only the mouse position is
    // updated. Afterwards the end corner follows the cursor, and a pan in progress is carried on
    // from here, so the view can be moved between the two presses.
    if (t.delete_rect_start) {
        if (event.panning())
            c.pan_step_to(event.pos);
        t.delete_rect_end = event.pos;
        if (event.world())
            t.delete_rect_world_end = event.world();
    }
    c.update();
    return MoveResult::Finished;
}

// Recomputes the pixel corners from the ground corners under the new zoom, so that they lie over
// the same ground as before. It needs all four corners and otherwise leaves the pixels alone.
void DeleteRectTool::view_zoomed() {
    const DrawingWidget& c = canvas();
    ToolState& t = canvas().tools;
    if (!(t.delete_rect_start && t.delete_rect_end && t.delete_rect_world_start &&
          t.delete_rect_world_end))
        return;
    const auto a = c.world_to_screen_coordinates(t.delete_rect_world_start);
    const auto b = c.world_to_screen_coordinates(t.delete_rect_world_end);
    // Both corners are replaced or neither, so the rectangle never has corners from two different
    // mappings.
    if (a && b) {
        t.delete_rect_start = *a;
        t.delete_rect_end = *b;
    }
}

void DeleteRectTool::finish_selection() {
    DrawingWidget& c = canvas();
    ToolState& t = c.tools;
    const auto corners = ground_corners(c);
    // Without corners on the ground nothing can be selected, and the mode ends without a message.
    if (!corners) {
        c.cancel_delete_rect_mode();
        return;
    }
    // The result goes into ToolState and not a local variable, so that paint can highlight the
    // points; the update requested next lets them appear while the question is open.
    t.delete_rect_points = points_in_rectangle(c.document().points, corners->first, corners->second);
    c.update();

    ShellPort& shell = c.shell();
    if (t.delete_rect_points.empty()) {
        shell.show_information(tr("Нет точек", "No points", "沒有點"),
                               tr("В выбранном прямоугольнике нет точек.",
                                   "No points in the selected rectangle.", "所選矩形中沒有點。"));
        c.cancel_delete_rect_mode();
        return;
    }
    const QString count = QString::number(t.delete_rect_points.size());
    const auto answer = shell.ask_question(
        tr("Удалить точки", "Delete points", "刪除點"),
        shell.tr(QStringLiteral("Удалить ") + count + QStringLiteral(" выбранных точек?"),
                 QStringLiteral("Delete ") + count + QStringLiteral(" selected points?"),
                 QStringLiteral("刪除 ") + count + QStringLiteral(" 個所選點嗎?")),
        false, ShellPort::Answer::Yes);
    // Any answer other than Yes changes nothing in the document.
    if (answer == ShellPort::Answer::Yes) {
        execute_command(c.document(), std::make_shared<DeletePointsInRectCommand>(
                                          c.document(), c, t.delete_rect_points));
        c.record_last_command(QStringLiteral("Удалить точки в контуре"),
                              QStringLiteral("menu_points_delete_in_contour"));
    }
    // The mode ends last, on Yes and No alike, because stopped() empties the list from which the
    // command is built.
    c.cancel_delete_rect_mode();
}

void DeleteRectTool::paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) {
    if (step != OverlayStep::DeleteRectangle || !ctx.state.valid)
        return;
    const SceneState& st = ctx.state;
    const ToolState& t = canvas().tools;
    // Layers go from bottom to top: yellow discs, the translucent rectangle, then red rings. The
    // rings are drawn in a second pass so that the rectangle's fill does not tint them.
    painter.setPen(QPen(QColor(255, 255, 0), 3));
    painter.setBrush(QColor(255, 255, 0, 120));
    for (const PointPtr& p : t.delete_rect_points)
        if (const auto px = pixel_of(st, p))
            painter.drawEllipse(QPointF(*px), 8, 8);
    // Without both corners only the yellow discs are drawn.
    if (!(t.delete_rect_start && t.delete_rect_end))
        return;
    // The stored ground corners, when both exist and convert, else the screen corners.
    QPoint a = *t.delete_rect_start, b = *t.delete_rect_end;
    if (t.delete_rect_world_start && t.delete_rect_world_end) {
        const auto wa = pixel_of(st, t.delete_rect_world_start);
        const auto wb = pixel_of(st, t.delete_rect_world_end);
        // If either ground corner fails to convert, both pixel corners are used, so the rectangle
        // is not drawn between unrelated places.
        if (wa && wb) {
            a = *wa;
            b = *wb;
        }
    }
    painter.setPen(QPen(ctx.colors.delete_rect_outline, 2));
    painter.setBrush(QColor(255, 255, 180, 80));
    // The second corner may lie left of or above the first, which gives the rectangle a negative
    // size; normalizing swaps the sides.
    painter.drawRect(QRect(a, b).normalized());
    painter.setPen(QPen(overlay::kRed, 3));
    painter.setBrush(Qt::NoBrush);
    for (const PointPtr& p : t.delete_rect_points)
        if (const auto px = pixel_of(st, p))
            painter.drawEllipse(QPointF(*px), 8, 8);
}

// ---- pick points to delete --------------------------------------------------------------

DeletePointTool::DeletePointTool(DrawingWidget& canvas) : Tool(canvas, ToolId::DeletePoint) {}

void DeletePointTool::started() {
    canvas().tools.selected_points_for_delete.clear();
    canvas().shell().show_status(QStringLiteral("Выберите точки для удаления (ЛКМ), ПКМ — меню"));
}

void DeletePointTool::stopped() {
    canvas().tools.selected_points_for_delete.clear();
    canvas().shell().show_status(QString());
}

void DeletePointTool::right_press(const QPoint& pos) { show_menu(pos); }

bool DeletePointTool::left_press(const ToolEvent& event) {
    DrawingWidget& c = canvas();
    // Searches with this tool's own snap distance instead of taking the event's snapped point.
    const auto nearest =
        c.find_nearest_point(QPointF(event.pos), double(c.snap_distance_delete_point));
    if (!nearest || !nearest->point)
        return false;
    auto& picks = c.tools.selected_points_for_delete;
    // A point is stored once however often it is pressed, so the number shown is that of distinct
    // points and undoing removes exactly one of them. A repeated press still returns true.
    if (std::find(picks.begin(), picks.end(), nearest->point) == picks.end()) {
        picks.push_back(nearest->point);
        c.update();
        c.shell().show_status(QStringLiteral("Выбрано точек для удаления: ") +
                              QString::number(picks.size()));
    }
    return true;
}

void DeletePointTool::show_menu(const QPoint& pos) {
    DrawingWidget& c = canvas();
    auto& picks = c.tools.selected_points_for_delete;
    // Taken before the menu opens; it goes into the undo and delete entries and is tested again
    // when either is chosen.
    const bool any = !picks.empty();
    const std::vector<ContextMenuEntry> entries = {
        {tr("Отменить последний выбор", "Undo last selection", "撤銷上次選擇"), any},
        {tr("Продолжить выбор", "Continue selection", "繼續選擇")},
        {tr("Выйти из режима", "Exit mode", "退出模式")},
        ContextMenuEntry::line(),
        {tr("Удалить выбранные точки", "Delete selected points", "刪除所選點"), any},
    };
    // The result is compared with positions in the list above, where the separator counts too: it
    // is number 3, which makes deletion number 4.
    const std::optional<int> chosen = c.shell().exec_context_menu(entries, c.mapToGlobal(pos));
    // The test of any keeps pop_back away from an empty vector, where it would be undefined
    // behaviour.
    if (chosen == 0 && any) {
        picks.pop_back();
        c.update();
        c.shell().show_status(
            tr("Выбрано точек для удаления: ", "Points selected for deletion: ", "已選擇要刪除的點：") +
            QString::number(picks.size()));
    } else if (chosen == 2) {
        c.stop_delete_point_mode();
    } else if (chosen == 4 && any) {
        delete_selection();
    }
}

void DeletePointTool::delete_selection() {
    DrawingWidget& c = canvas();
    ProjectDocument& doc = c.document();
    // The number reported at the end is the drop in the document's point count, not the number of
    // picks: 120 points before and 117 after are reported as 3.
    const std::size_t before = doc.points.size();
    const bool done = execute_command(
        doc, std::make_shared<DeleteSelectedPointsCommand>(doc, c, c.tools.selected_points_for_delete));
    c.record_last_command(tr("Удалить точку", "Delete point", "刪除點"),
                          QStringLiteral("menu_points_delete"));
    // The stop comes after the command has been built from the picks, which stopped() clears, and
    // before the final status, which stopped() would blank.
    c.stop_delete_point_mode();
    if (done)
        c.shell().show_status(tr("Удалено точек: ", "Points deleted: ", "已刪除點數：") +
                              QString::number(before - doc.points.size()));
}

void DeletePointTool::paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) {
    const auto& picks = canvas().tools.selected_points_for_delete;
    if (step != OverlayStep::PointsPickedForDelete || picks.empty() || !ctx.state.valid)
        return;
    painter.setPen(QPen(overlay::kRed, 3));
    painter.setBrush(Qt::NoBrush);
    for (const PointPtr& p : picks)
        if (const auto px = pixel_of(ctx.state, p))
            painter.drawEllipse(QPointF(*px), 6, 6);
}

// ---- edit a point's height ------------------------------------------------------------------

EditHeightTool::EditHeightTool(DrawingWidget& canvas) : Tool(canvas, ToolId::EditHeight) {}

void EditHeightTool::started() {
    canvas().tools.point_for_edit_height.reset();
    canvas().shell().show_status(QStringLiteral("Выберите точку для изменения высоты (ЛКМ)"));
}

void EditHeightTool::stopped() {
    canvas().tools.point_for_edit_height.reset();
    canvas().shell().show_status(QString());
}

void EditHeightTool::right_press(const QPoint&) { canvas().stop_edit_height_mode(); }

// Returns false when no point is near enough to snap to, and the tool goes on waiting. With a
// point, the dialog runs within this call and the mode ends after it.
bool EditHeightTool::left_press(const ToolEvent& event) {
    if (!event.snapped())
        return false;
    canvas().tools.point_for_edit_height = event.snapped();
    show_dialog(event.snapped());
    return true;
}

// The point must not be null, as its name and height are read at once; left_press checks that
// first.
void EditHeightTool::show_dialog(const PointPtr& point) {
    DrawingWidget& c = canvas();
    ShellPort& shell = c.shell();
    const QString name = point->name;
    const double current = point->height;
    const QString height = fixed_text(current, 3);
    NumberRequest request;
    request.title = tr("Изменить высоту", "Edit height", "修改高程");
    request.label = shell.tr(
        QStringLiteral("Введите новую высоту для точки ") + name + QStringLiteral(" (текущая: ") +
            height + QStringLiteral(" м)"),
        QStringLiteral("Enter new height for point ") + name + QStringLiteral(" (current: ") + height +
            QStringLiteral(" m)"),
        QStringLiteral("輸入點 ") + name + QStringLiteral(" 的新高程（當前：") + height +
            QStringLiteral(" m）"));
    request.value = current;
    // The range takes in the current height, so that OK without an edit keeps a height
    // beyond the usual bounds instead of clamping it to them.
    request.minimum = std::min(-10000.0, current);
    // A height of 12500 gives the range -10000 to 12500, while one of 150 leaves the usual -10000
    // to 10000.
    request.maximum = std::max(10000.0, current);
    request.decimals = 3;
    // In the dark theme the dialog is given black text on white fields explicitly.
    if (shell.settings().is_dark_theme)
        request.style_sheet = QStringLiteral(
            "QLabel { color: #000000; }\n"
            "QLineEdit { color: #000000; background-color: #FFFFFF; }\n"
            "QDoubleSpinBox { color: #000000; background-color: #FFFFFF; }");
    const std::optional<double> value = shell.ask_number(request);
    // No value means that the dialog was dismissed, and the height is left alone. The mode ends in
    // both cases, so another point needs a new start of the tool.
    if (value) {
        execute_command(c.document(), std::make_shared<EditPointHeightCommand>(point, *value));
        c.record_last_command(request.title, QStringLiteral("menu_points_edit_height"));
    }
    c.stop_edit_height_mode();
}

// ---- create points ----------------------------------------------------------------------

CreatePointTool::CreatePointTool(DrawingWidget& canvas) : Tool(canvas, ToolId::CreatePoint) {}

void CreatePointTool::started() {
    canvas().shell().show_status(QStringLiteral("Укажите место новой точки (ЛКМ)"));
}

void CreatePointTool::stopped() { canvas().shell().show_status(QString()); }

void CreatePointTool::right_press(const QPoint& pos) { show_menu(pos); }

// The world pair holds north first and east second, the order create_at expects. The tool stays
// active afterwards, so further presses create further points.
bool CreatePointTool::left_press(const ToolEvent& event) {
    if (!event.world())
        return false;
    create_at(event.world()->first, event.world()->second);
    return true;
}

bool CreatePointTool::create_at(double north, double east) {
    DrawingWidget& c = canvas();
    ProjectDocument& doc = c.document();
    // The height is interpolated from the TIN at the new position; without triangles it is 0.
    const double height =
        doc.tin_triangles.empty() ? 0.0 : interpolate_height_from_surface(doc.tin_triangles, north, east);
    // The name is derived from the document's points at this moment, so it must be generated
    // before the new point is added; points created in a row get rising numbers.
    const QString name = generate_unique_point_name(doc.points);
    const PointPtr point = make_point(name, north, east, height);
    const bool done = execute_command(doc, std::make_shared<CreatePointCommand>(doc, point));
    c.update();
    // A failed command clears the status, so no message claims a point that was not created.
    c.shell().show_status(done ? QStringLiteral("Создана точка ") + name + QStringLiteral(": N=") +
                                     fixed_text(north, 3) + QStringLiteral(", E=") +
                                     fixed_text(east, 3) + QStringLiteral(", H=") +
                                     fixed_text(height, 3)
                               : QString());
    return done;
}

void CreatePointTool::show_menu(const QPoint& pos) {
    DrawingWidget& c = canvas();
    const std::vector<ContextMenuEntry> entries = {
        {tr("Отменить", "Undo", "撤銷")},
        {tr("Продолжить", "Continue", "繼續")},
        {tr("Завершить", "Finish", "完成")},
    };
    const std::optional<int> chosen = c.shell().exec_context_menu(entries, c.mapToGlobal(pos));
    if (chosen == 0) {
        // Only a point creation is undone here, never another command.
        try {
            const auto& stack = c.document().undo_stack;
            // Only the newest command on the stack is examined. If a command of another kind lies
            // above a point creation, this entry does nothing, so that later work is not undone. A
            // failure is swallowed and the tool stays active.
            if (!stack.empty() && std::dynamic_pointer_cast<CreatePointCommand>(stack.back())) {
                undo_last_action(c.context());
                c.update();
            }
        } catch (...) {
        }
    } else if (chosen == 2) {
        c.stop_create_point_mode();
    }
}
