/*
 * Holds the fixed tables that describe the canvas tools and builds one set of tool objects for a
 * canvas. The row table is indexed by the numeric value of a ToolId, so its rows must stand in the
 * order of the enum; the two order lists hold ids, which lead back to a row or an object through
 * that same index. A ToolRegistry walks the rows once, lets a factory choose the class for each id
 * and keeps the results in slots under that index. The tables are shared constants, while the tool
 * objects belong to their registry.
 */
#include "canvas/tools/tool_registry.h"

#include "canvas/tools/area_tools.h"
#include "canvas/tools/boundary_tools.h"
#include "canvas/tools/edge_flip_tool.h"
#include "canvas/tools/hachure_tools.h"
#include "canvas/tools/point_tools.h"
#include "canvas/tools/structural_line_tools.h"
#include "canvas/tools/symbol_delete_tools.h"
#include "canvas/tools/zoom_window_tool.h"

namespace {

// One-letter names keep the table below in narrow columns. They fill cursor_on and then
// cursor_after_stop: the ZoomWindow row has C, B, a cross while the tool is on and a blank cursor
// once it has stopped.
constexpr Qt::CursorShape B = Qt::BlankCursor;
constexpr Qt::CursorShape C = Qt::CrossCursor;
constexpr Qt::CursorShape A = Qt::ArrowCursor;

// clang-format off
const std::array<ToolDescriptor, tool_count> kRegistry{{
    // id                        flag name                    flag                                   on stop  D      ignore
    {ToolId::DeleteRect,       "delete_rect_mode",          &ToolState::delete_rect_mode,          B, B,  false, false},
    {ToolId::DeleteContour,    "delete_contour_mode",       &ToolState::delete_contour_mode,       B, A,  false, false},
    {ToolId::ContourSelection, "contour_selection_mode",    &ToolState::contour_selection_mode,    B, B,  false, false},
    {ToolId::ZoomWindow,       "zoom_window_mode",          &ToolState::zoom_window_mode,          C, B,  false, false},
    {ToolId::DeletePoint,      "delete_point_mode",         &ToolState::delete_point_mode,         B, A,  false, false},
    {ToolId::EditHeight,       "edit_height_mode",          &ToolState::edit_height_mode,          B, A,  false, false},
    {ToolId::CreatePoint,      "create_point_mode",         &ToolState::create_point_mode,         B, A,  false, false},
    {ToolId::StructLine,       "struct_line_active",        &ToolState::struct_line_active,        B, A,  true,  false},
    {ToolId::StructLineDelete, "struct_line_delete_active", &ToolState::struct_line_delete_active, B, A,  true,  false},
    {ToolId::ForestContour,    "forest_contour_mode",       &ToolState::forest_contour_mode,       B, A,  true,  false},
    {ToolId::ForestDelete,     "forest_delete_mode",        &ToolState::forest_delete_mode,        B, A,  true,  false},
    {ToolId::GrassContour,     "grass_contour_mode",        &ToolState::grass_contour_mode,        B, A,  true,  false},
    {ToolId::LawnContour,      "lawn_contour_mode",         &ToolState::lawn_contour_mode,         B, A,  true,  false},
    {ToolId::StoneContour,     "stone_contour_mode",        &ToolState::stone_contour_mode,        B, A,  true,  false},
    {ToolId::Cliff,            "cliff_mode",                &ToolState::cliff_mode,                C, A,  true,  true},
    {ToolId::Rock,             "rock_mode",                 &ToolState::rock_mode,                 C, A,  true,  true},
    {ToolId::Slope,            "slope_mode",                &ToolState::slope_mode,                C, A,  true,  true},
    {ToolId::SlopeFort,        "slope_fort_mode",           &ToolState::slope_fort_mode,           C, A,  true,  true},
    {ToolId::BushContour,      "bush_contour_mode",         &ToolState::bush_contour_mode,         B, A,  true,  false},
    {ToolId::GrassDelete,      "grass_delete_mode",         &ToolState::grass_delete_mode,         B, A,  true,  false},
    {ToolId::BushDelete,       "bush_delete_mode",          &ToolState::bush_delete_mode,          B, A,  true,  false},
    {ToolId::StoneDelete,      "stone_delete_mode",         &ToolState::stone_delete_mode,         B, A,  true,  false},
    {ToolId::LawnDelete,       "lawn_delete_mode",          &ToolState::lawn_delete_mode,          B, A,  true,  false},
    {ToolId::CliffDelete,      "cliff_delete_mode",         &ToolState::cliff_delete_mode,         B, A,  true,  false},
    {ToolId::RockDelete,       "rock_delete_mode",          &ToolState::rock_delete_mode,          B, A,  true,  false},
    {ToolId::SlopeDelete,      "slope_delete_mode",         &ToolState::slope_delete_mode,         B, A,  true,  false},
    {ToolId::SlopeFortDelete,  "slope_fort_delete_mode",    &ToolState::slope_fort_delete_mode,    C, A,  true,  false},
    {ToolId::DeleteTin,        "delete_tin_mode",           &ToolState::delete_tin_mode,           C, A,  false, false},
    {ToolId::EditEdge,         "edit_edge_mode",            &ToolState::edit_edge_mode,            B, A,  true,  true},
}};

// A subset with its own sequence, 16 of the 29 tools, so neither its length nor its positions
// match the registry: DeleteTin is eighth here but 28th there. The size is part of the array type,
// so adding or dropping an id also means changing the 16 here, in deactivation_order() and in the
// header.
const std::array<ToolId, 16> kDeactivationOrder{{
    ToolId::DeleteRect, ToolId::DeleteContour, ToolId::ContourSelection, ToolId::ZoomWindow,
    ToolId::DeletePoint, ToolId::EditHeight, ToolId::CreatePoint, ToolId::DeleteTin,
    ToolId::ForestContour, ToolId::GrassContour, ToolId::LawnContour, ToolId::StoneContour,
    ToolId::Cliff, ToolId::Rock, ToolId::SlopeDelete, ToolId::SlopeFortDelete,
}};

// The overlays in the order they are drawn where they meet at one step; the tools that
// draw nothing follow in registry order.
const std::array<ToolId, tool_count> kOverlayOrder{{
    ToolId::ContourSelection, ToolId::DeleteContour, ToolId::Cliff, ToolId::Rock, ToolId::Slope,
    ToolId::SlopeFort, ToolId::ForestContour, ToolId::GrassContour, ToolId::BushContour,
    ToolId::StoneContour, ToolId::LawnContour, ToolId::StructLine, ToolId::EditEdge,
    ToolId::DeleteRect, ToolId::DeletePoint, ToolId::ZoomWindow,
    ToolId::EditHeight, ToolId::CreatePoint, ToolId::StructLineDelete, ToolId::ForestDelete,
    ToolId::GrassDelete, ToolId::BushDelete, ToolId::StoneDelete, ToolId::LawnDelete,
    ToolId::CliffDelete, ToolId::RockDelete, ToolId::SlopeDelete, ToolId::SlopeFortDelete,
    ToolId::DeleteTin,
}};
// clang-format on

// The tool object of a registry row; a tool whose own handling is not built yet is the
// plain tool, which its right press ends.
std::unique_ptr<Tool> make_tool(ToolId id, DrawingWidget& canvas) {
    // The class is chosen by id alone. Tools that differ only in the symbol they work on share a
    // class and get the id as a second argument; the others have a class of their own, which needs
    // only the canvas.
    switch (id) {
    case ToolId::DeleteRect: return std::make_unique<DeleteRectTool>(canvas);
    case ToolId::DeleteContour: return std::make_unique<DeleteBoundaryTool>(canvas);
    case ToolId::ContourSelection: return std::make_unique<ManualBoundaryTool>(canvas);
    case ToolId::ZoomWindow: return std::make_unique<ZoomWindowTool>(canvas);
    case ToolId::DeletePoint: return std::make_unique<DeletePointTool>(canvas);
    case ToolId::EditHeight: return std::make_unique<EditHeightTool>(canvas);
    case ToolId::CreatePoint: return std::make_unique<CreatePointTool>(canvas);
    case ToolId::StructLine: return std::make_unique<StructLineTool>(canvas);
    case ToolId::StructLineDelete: return std::make_unique<StructLineDeleteTool>(canvas);
    // Five area kinds, one class: the id passed on is what tells a forest tool from a lawn tool.
    case ToolId::ForestContour:
    case ToolId::GrassContour:
    case ToolId::LawnContour:
    case ToolId::StoneContour:
    case ToolId::BushContour: return std::make_unique<AreaTool>(canvas, id);
    case ToolId::Cliff:
    case ToolId::Rock:
    case ToolId::Slope:
    case ToolId::SlopeFort: return std::make_unique<HachureTool>(canvas, id);
    case ToolId::DeleteTin: return std::make_unique<DeleteTinTool>(canvas);
    // The nine tools that delete from a symbol kind share one class too. DeleteContour,
    // DeletePoint, StructLineDelete and DeleteTin are not among them and have their own cases.
    case ToolId::ForestDelete:
    case ToolId::GrassDelete:
    case ToolId::BushDelete:
    case ToolId::StoneDelete:
    case ToolId::LawnDelete:
    case ToolId::CliffDelete:
    case ToolId::RockDelete:
    case ToolId::SlopeDelete:
    case ToolId::SlopeFortDelete: return std::make_unique<SymbolDeleteTool>(canvas, id);
    case ToolId::EditEdge: return std::make_unique<EdgeFlipTool>(canvas);
    // The cases above name all 29 ids, so this is reached only by an id without a case, such as a
    // newly added enumerator. Because a default exists, compilers usually do not warn about the
    // missing case; the new tool would simply run as a plain Tool.
    default: return std::make_unique<Tool>(canvas, id);
    }
}

}  // namespace

const std::array<ToolDescriptor, tool_count>& tool_registry() { return kRegistry; }

// Direct indexing without a range check: the enum counts from 0 in registry order, so ZoomWindow
// has the value 3 and finds the fourth row. A row moved without its enumerator would hand out
// another tool's flag and cursors.
const ToolDescriptor& tool_descriptor(ToolId id) { return kRegistry[static_cast<std::size_t>(id)]; }

const std::array<ToolId, 16>& deactivation_order() { return kDeactivationOrder; }

const std::array<ToolId, tool_count>& overlay_order() { return kOverlayOrder; }

// Fills the slots that tool() later dereferences without a null check, so each id needs exactly
// one row. A duplicated id would overwrite one slot and leave another empty.
ToolRegistry::ToolRegistry(DrawingWidget& canvas) {
    // The slot comes from the row's id and not from its position in the table. The tools are
    // created in row order, and each receives the same canvas reference, so the canvas has to
    // outlive the registry.
    for (const ToolDescriptor& d : kRegistry)
        tools_[static_cast<std::size_t>(d.id)] = make_tool(d.id, canvas);
}

// Defaulted here and not in the header, where Tool is only declared: destroying the unique_ptr
// elements needs the complete type, which the tool headers included above supply.
ToolRegistry::~ToolRegistry() = default;
