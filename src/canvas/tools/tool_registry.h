#pragma once

#include "canvas/tools/tool_state.h"

#include <Qt>
#include <array>
#include <cstddef>

class DrawingWidget;
class QMouseEvent;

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

// Handles a left or right press of a tool (a middle press pans before it is asked);
// true when the press was handled, false to let it fall through to the default handling.
using ToolPressHandler = bool (*)(DrawingWidget& canvas, QMouseEvent& event);
// Tool-specific work of a start or stop (resetting picks, the status bar).
using ToolHook = void (*)(DrawingWidget& canvas);

// One row of the registry.
struct ToolDescriptor {
    ToolId id;
    const char* flag_name;
    bool ToolState::*flag;
    ToolPressHandler press;
    Qt::CursorShape cursor_on;
    Qt::CursorShape cursor_after_stop;
    bool deactivates_others;          // the start stops other tools first
    bool ignores_deactivation_errors; // ... and carries on when that fails
    ToolHook on_start;                // after the flag is set; may be null
    ToolHook on_stop;                 // after the flag is cleared; may be null
};

// Every tool in dispatch priority (index = priority - 1).
const std::array<ToolDescriptor, tool_count>& tool_registry();
const ToolDescriptor& tool_descriptor(ToolId id);

// The tools _deactivate_all_modes stops, in the order it stops them.
const std::array<ToolId, 16>& deactivation_order();
