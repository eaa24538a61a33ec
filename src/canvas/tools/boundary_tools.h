#pragma once

#include "canvas/tools/tool.h"
#include "core/models/records.h"

#include <QString>
#include <optional>

// Drawing a surface boundary by hand: picks snap to survey points, the first pick again
// after three closes the ring; Escape ends it.
class ManualBoundaryTool : public Tool {
public:
    explicit ManualBoundaryTool(DrawingWidget& canvas);

    void started() override;
    void stopped() override;
    bool left_press(const ToolEvent& event) override;
    void right_press(const QPoint& pos) override;
    MoveResult move(const ToolEvent& event) override;
    bool key(const ToolEvent& event) override;
    // With the boundaries: each pick circled, the chain, and the dashed closing line.
    void paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) override;

    void show_menu(const QPoint& pos);
    // Drops the last pick.
    void remove_last_point();
    // With at least three picks: the boundary through them in one command; ends the tool.
    void close_contour();

private:
    bool closing_ = false;  // the stop comes from close_contour, which has its own text
};

// The context menu's style sheet of the manual boundary tool in the light or dark theme.
QString manual_boundary_menu_style(bool dark);

// Deleting surface boundaries picked one by one, with the triangles inside them.
class DeleteBoundaryTool : public Tool {
public:
    explicit DeleteBoundaryTool(DrawingWidget& canvas);

    void started() override;
    void stopped() override;
    bool left_press(const ToolEvent& event) override;
    void right_press(const QPoint& pos) override;
    // The picked boundaries in red over the others.
    void paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) override;

    // The boundary whose outline (closing segment included) passes nearest to a widget
    // position within 22.5 px; no value without boundaries or points.
    std::optional<SurfaceBoundary> find_nearest_contour(const QPointF& pos) const;
    void show_menu(const QPoint& pos);
    // Deletes the picked boundaries in one command and ends the tool.
    void delete_selection();
};

// Deleting the triangles inside the boundary under a click; the boundary stays.
class DeleteTinTool : public Tool {
public:
    explicit DeleteTinTool(DrawingWidget& canvas);

    void started() override;
    void stopped() override;
    bool left_press(const ToolEvent& event) override;
    void right_press(const QPoint& pos) override;

    // Removes the triangles whose centroid lies in the first boundary that holds
    // (north, east), in one command; every outcome ends the tool.
    void delete_at(double north, double east);
};
