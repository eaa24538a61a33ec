#include "canvas/tools/tool_registry.h"

#include "canvas/drawing_widget.h"
#include "core/support/debug_log.h"
#include "core/support/number_format.h"

#include <QMouseEvent>

namespace {

// A tool whose own handling is not there yet: its right press ends it, other
// presses fall through to the default handling.
bool press_plain_tool(DrawingWidget& canvas, QMouseEvent& event) {
    if (event.button() != Qt::RightButton)
        return false;
    if (const auto id = canvas.active_tool())
        canvas.stop_tool(*id);
    return true;
}

bool press_zoom_window(DrawingWidget& canvas, QMouseEvent& event) {
    ToolState& t = canvas.tools;
    if (event.button() == Qt::LeftButton) {
        const QPoint pos = event.pos();
        if (!t.zoom_window_first_click) {
            t.zoom_window_start = pos;
            t.zoom_window_end = pos;
            t.zoom_window_active = true;
            t.zoom_window_first_click = true;
            if (const auto w = canvas.screen_to_world_coordinates(pos))
                t.zoom_window_world_start = w;
            canvas.shell().show_status(QStringLiteral("Выберите второй угол прямоугольника"));
            canvas.update();
        } else {
            t.zoom_window_end = pos;
            if (const auto w = canvas.screen_to_world_coordinates(pos))
                t.zoom_window_world_end = w;
            canvas.complete_zoom_window();
        }
        return true;
    }
    if (event.button() == Qt::RightButton) {
        canvas.cancel_zoom_window();
        return true;
    }
    return false;
}

void start_zoom_window_state(DrawingWidget& canvas) {
    canvas.tools.zoom_window_active = false;
    canvas.tools.zoom_window_first_click = false;
    canvas.shell().show_status(QStringLiteral("Выберите первый угол прямоугольника"));
}

void stop_zoom_window_state(DrawingWidget& canvas) {
    ToolState& t = canvas.tools;
    t.zoom_window_active = false;
    t.zoom_window_first_click = false;
    t.zoom_window_world_start.reset();
    t.zoom_window_world_end.reset();
    canvas.shell().show_status(QString());
}

// The edge-flip tool logs every left press with its world position before picking.
void log_click(DrawingWidget& canvas, const QPoint& pos) {
    try {
        QString text = QStringLiteral("[CLICK] screen=(%1,%2)").arg(pos.x()).arg(pos.y());
        if (const auto w = canvas.screen_to_world_coordinates(pos))
            text += QStringLiteral(" world=(N=%1,E=%2)")
                        .arg(fixed_text(w->first, 6), fixed_text(w->second, 6));
        else
            text += QStringLiteral(" world=None");
        debug_log::line(text);
    } catch (...) {
    }
}

bool press_edit_edge(DrawingWidget& canvas, QMouseEvent& event) {
    if (event.button() == Qt::RightButton) {
        canvas.stop_edit_edge_mode();
        return true;
    }
    if (event.button() == Qt::LeftButton) {
        log_click(canvas, event.pos());
        return false;  // the edge pick itself belongs to the edge-flip tool
    }
    return false;
}

constexpr Qt::CursorShape B = Qt::BlankCursor;
constexpr Qt::CursorShape C = Qt::CrossCursor;
constexpr Qt::CursorShape A = Qt::ArrowCursor;

// clang-format off
const std::array<ToolDescriptor, tool_count> kRegistry{{
    // id                        flag name                    flag                                  press              on  stop  D      ignore start hook                stop hook
    {ToolId::DeleteRect,       "delete_rect_mode",          &ToolState::delete_rect_mode,          press_plain_tool,  B,  B,  false, false, nullptr,                 nullptr},
    {ToolId::DeleteContour,    "delete_contour_mode",       &ToolState::delete_contour_mode,       press_plain_tool,  B,  A,  false, false, nullptr,                 nullptr},
    {ToolId::ContourSelection, "contour_selection_mode",    &ToolState::contour_selection_mode,    press_plain_tool,  B,  B,  false, false, nullptr,                 nullptr},
    {ToolId::ZoomWindow,       "zoom_window_mode",          &ToolState::zoom_window_mode,          press_zoom_window, C,  B,  false, false, start_zoom_window_state, stop_zoom_window_state},
    {ToolId::DeletePoint,      "delete_point_mode",         &ToolState::delete_point_mode,         press_plain_tool,  B,  A,  false, false, nullptr,                 nullptr},
    {ToolId::EditHeight,       "edit_height_mode",          &ToolState::edit_height_mode,          press_plain_tool,  B,  A,  false, false, nullptr,                 nullptr},
    {ToolId::CreatePoint,      "create_point_mode",         &ToolState::create_point_mode,         press_plain_tool,  B,  A,  false, false, nullptr,                 nullptr},
    {ToolId::StructLine,       "struct_line_active",        &ToolState::struct_line_active,        press_plain_tool,  B,  A,  true,  false, nullptr,                 nullptr},
    {ToolId::StructLineDelete, "struct_line_delete_active", &ToolState::struct_line_delete_active, press_plain_tool,  B,  A,  true,  false, nullptr,                 nullptr},
    {ToolId::ForestContour,    "forest_contour_mode",       &ToolState::forest_contour_mode,       press_plain_tool,  B,  A,  true,  false, nullptr,                 nullptr},
    {ToolId::ForestDelete,     "forest_delete_mode",        &ToolState::forest_delete_mode,        press_plain_tool,  B,  A,  true,  false, nullptr,                 nullptr},
    {ToolId::GrassContour,     "grass_contour_mode",        &ToolState::grass_contour_mode,        press_plain_tool,  B,  A,  true,  false, nullptr,                 nullptr},
    {ToolId::LawnContour,      "lawn_contour_mode",         &ToolState::lawn_contour_mode,         press_plain_tool,  B,  A,  true,  false, nullptr,                 nullptr},
    {ToolId::StoneContour,     "stone_contour_mode",        &ToolState::stone_contour_mode,        press_plain_tool,  B,  A,  true,  false, nullptr,                 nullptr},
    {ToolId::Cliff,            "cliff_mode",                &ToolState::cliff_mode,                press_plain_tool,  C,  A,  true,  true,  nullptr,                 nullptr},
    {ToolId::Rock,             "rock_mode",                 &ToolState::rock_mode,                 press_plain_tool,  C,  A,  true,  true,  nullptr,                 nullptr},
    {ToolId::Slope,            "slope_mode",                &ToolState::slope_mode,                press_plain_tool,  C,  A,  true,  true,  nullptr,                 nullptr},
    {ToolId::SlopeFort,        "slope_fort_mode",           &ToolState::slope_fort_mode,           press_plain_tool,  C,  A,  true,  true,  nullptr,                 nullptr},
    {ToolId::BushContour,      "bush_contour_mode",         &ToolState::bush_contour_mode,         press_plain_tool,  B,  A,  true,  false, nullptr,                 nullptr},
    {ToolId::GrassDelete,      "grass_delete_mode",         &ToolState::grass_delete_mode,         press_plain_tool,  B,  A,  true,  false, nullptr,                 nullptr},
    {ToolId::BushDelete,       "bush_delete_mode",          &ToolState::bush_delete_mode,          press_plain_tool,  B,  A,  true,  false, nullptr,                 nullptr},
    {ToolId::StoneDelete,      "stone_delete_mode",         &ToolState::stone_delete_mode,         press_plain_tool,  B,  A,  true,  false, nullptr,                 nullptr},
    {ToolId::LawnDelete,       "lawn_delete_mode",          &ToolState::lawn_delete_mode,          press_plain_tool,  B,  A,  true,  false, nullptr,                 nullptr},
    {ToolId::CliffDelete,      "cliff_delete_mode",         &ToolState::cliff_delete_mode,         press_plain_tool,  B,  A,  true,  false, nullptr,                 nullptr},
    {ToolId::RockDelete,       "rock_delete_mode",          &ToolState::rock_delete_mode,          press_plain_tool,  B,  A,  true,  false, nullptr,                 nullptr},
    {ToolId::SlopeDelete,      "slope_delete_mode",         &ToolState::slope_delete_mode,         press_plain_tool,  B,  A,  true,  false, nullptr,                 nullptr},
    {ToolId::SlopeFortDelete,  "slope_fort_delete_mode",    &ToolState::slope_fort_delete_mode,    press_plain_tool,  C,  A,  true,  false, nullptr,                 nullptr},
    {ToolId::DeleteTin,        "delete_tin_mode",           &ToolState::delete_tin_mode,           press_plain_tool,  C,  A,  false, false, nullptr,                 nullptr},
    {ToolId::EditEdge,         "edit_edge_mode",            &ToolState::edit_edge_mode,            press_edit_edge,   B,  A,  true,  true,  nullptr,                 nullptr},
}};

const std::array<ToolId, 16> kDeactivationOrder{{
    ToolId::DeleteRect, ToolId::DeleteContour, ToolId::ContourSelection, ToolId::ZoomWindow,
    ToolId::DeletePoint, ToolId::EditHeight, ToolId::CreatePoint, ToolId::DeleteTin,
    ToolId::ForestContour, ToolId::GrassContour, ToolId::LawnContour, ToolId::StoneContour,
    ToolId::Cliff, ToolId::Rock, ToolId::SlopeDelete, ToolId::SlopeFortDelete,
}};
// clang-format on

}  // namespace

const std::array<ToolDescriptor, tool_count>& tool_registry() { return kRegistry; }

const ToolDescriptor& tool_descriptor(ToolId id) { return kRegistry[static_cast<std::size_t>(id)]; }

const std::array<ToolId, 16>& deactivation_order() { return kDeactivationOrder; }
