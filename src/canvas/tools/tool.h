#pragma once

#include "canvas/tools/tool_state.h"

#include <QPoint>
#include <QString>
#include <Qt>
#include <optional>

class DrawingWidget;
class QPainter;
struct PaintContext;
enum class ToolId;

// The places in the canvas's paint order where tools draw their overlays, in paint order.
enum class OverlayStep {
    Boundaries,                 // with the completed surface boundaries (Boundary toggle on)
    BoundariesPickedForDelete,  // over the boundaries
    CliffDrawn,
    RockDrawn,
    SlopeDrawn,                 // after the early pass of the rock symbols
    FortifiedSlopeDrawn,        // between the forest and the grass areas, not while interacting
    AreaPreviews,               // over the area patterns
    StructuralLineDrawn,
    EdgeFlipPreview,            // under the contours
    DeleteRectangle,            // over the points
    PointsPickedForDelete,
    ZoomWindow,                 // under the mode arrow only
};

// One pointer or key event as a tool receives it: the widget position, the buttons and
// modifiers, and, computed on first use, the world position and the snapped survey point.
class ToolEvent {
public:
    ToolEvent(const DrawingWidget& canvas, const QPoint& pos, Qt::MouseButton button,
              Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int key = 0);

    QPoint pos;                      // widget pixels
    Qt::MouseButton button;          // the button that changed (none for moves and keys)
    Qt::MouseButtons buttons;        // the buttons held
    Qt::KeyboardModifiers modifiers;
    int key;                         // the key of a key press, else 0

    // (north, east) under the position; no value without points.
    const std::optional<NorthEast>& world() const;
    // The survey point within the canvas's snap distance of the position, or empty.
    const PointPtr& snapped() const;
    // A middle-button pan is in progress and the middle button is held.
    bool panning() const;

private:
    const DrawingWidget& canvas_;
    mutable bool world_done_ = false;
    mutable std::optional<NorthEast> world_;
    mutable bool snap_done_ = false;
    mutable PointPtr snapped_;
};

// What a tool made of a pointer move.
enum class MoveResult {
    NotHandled,  // the next tool, else the canvas's own pan
    Handled,     // no other tool; the canvas still tracks the pointer and its readout
    Finished,    // the tool did everything, the move ends here
};

// A canvas tool: takes the presses, moves and keys the dispatch gives it while its flag is
// on, paints its overlay at its own steps of the paint order from its own state, and
// knows how to end and to re-text itself. It reaches the shell only through the ports.
class Tool {
public:
    Tool(DrawingWidget& canvas, ToolId id);
    virtual ~Tool();
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    ToolId id() const { return id_; }
    DrawingWidget& canvas() const { return canvas_; }
    // Whether the tool's flag is on.
    bool is_on() const;

    // After the canvas's start set the flag: the tool's initial state and status text.
    virtual void started() {}
    // After the canvas's stop cleared the flag: the picks are dropped.
    virtual void stopped() {}

    // A left or right press (the canvas pans on a middle press before asking); true when
    // the tool handled it, false to let it fall through to the default handling. A right
    // press is always the tool's: right_press, by default the end of the tool.
    bool press(const ToolEvent& event);
    virtual bool left_press(const ToolEvent& event) { return false; }
    virtual void right_press(const QPoint& pos) { cancel(); }
    virtual MoveResult move(const ToolEvent& event) { return MoveResult::NotHandled; }
    virtual void release(const ToolEvent& event) {}
    // A key press; true when the tool used the key.
    virtual bool key(const ToolEvent& event) { return false; }
    // After a wheel zoom: what the tool shows keeps its place on the ground.
    virtual void view_zoomed() {}

    // Draws what the tool shows at this step of the paint order (most steps: nothing).
    virtual void paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) {}

    // Ends the tool as the user's abort does.
    virtual void cancel();
    // The interface language changed: shows the tool's texts again.
    virtual void retext() {}
    // Forgets everything the tool holds besides the canvas's pick lists (the full reset
    // after a project change).
    virtual void reset() {}

protected:
    // One of three UTF-8 texts by the interface language, as the shell chooses it.
    QString tr(const char* ru, const char* en, const char* zh) const;

private:
    DrawingWidget& canvas_;
    ToolId id_;
};
