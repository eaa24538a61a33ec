#pragma once

#include "canvas/tools/tool_state.h"

#include <Qt>
#include <array>
#include <cstddef>
#include <memory>

class DrawingWidget;
class Tool;

// The canvas tools, in click-dispatch priority.
enum class ToolId {
    DeleteRect,
    DeleteContour,
    ContourSelection,
    ZoomWindow,
    DeletePoint,
    EditHeight,
    CreatePoint,
    StructLine,
    StructLineDelete,
    ForestContour,
    ForestDelete,
    GrassContour,
    LawnContour,
    StoneContour,
    Cliff,
    Rock,
    Slope,
    SlopeFort,
    BushContour,
    GrassDelete,
    BushDelete,
    StoneDelete,
    LawnDelete,
    CliffDelete,
    RockDelete,
    SlopeDelete,
    SlopeFortDelete,
    DeleteTin,
    EditEdge,
};

constexpr std::size_t tool_count = 29;

// One row of the registry: the tool's flag, its cursors and how its start treats the
// other tools.
struct ToolDescriptor {
    ToolId id;
    const char* flag_name;
    bool ToolState::*flag;
    Qt::CursorShape cursor_on;
    Qt::CursorShape cursor_after_stop;
    bool deactivates_others;           // the start stops other tools first
    bool ignores_deactivation_errors;  // ... and carries on when that fails
};

// Every tool in dispatch priority (index = priority - 1).
const std::array<ToolDescriptor, tool_count>& tool_registry();
const ToolDescriptor& tool_descriptor(ToolId id);

// The tools _deactivate_all_modes stops, in the order it stops them.
const std::array<ToolId, 16>& deactivation_order();

// The order in which the paint pipeline asks the tools that are on at each overlay step
// (it matters where several tools draw at one step: the five area previews).
const std::array<ToolId, tool_count>& overlay_order();

// The tool objects of one canvas, one per registry row.
class ToolRegistry {
public:
    explicit ToolRegistry(DrawingWidget& canvas);
    ~ToolRegistry();

    Tool& tool(ToolId id) const { return *tools_[static_cast<std::size_t>(id)]; }

private:
    std::array<std::unique_ptr<Tool>, tool_count> tools_;
};
