#pragma once

#include "canvas/tools/tool.h"

#include <QString>
#include <vector>

// Deleting the survey points inside a rectangle drawn with two clicks: the rectangle
// follows the pointer and keeps its ground through wheel zooms and pans.
class DeleteRectTool : public Tool {
public:
    explicit DeleteRectTool(DrawingWidget& canvas);

    void started() override;
    void stopped() override;
    bool left_press(const ToolEvent& event) override;
    void right_press(const QPoint& pos) override;
    MoveResult move(const ToolEvent& event) override;
    void view_zoomed() override;
    // The rectangle over the points and the points inside it circled.
    void paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) override;

    // Finds the points of the rectangle on the ground, asks before deleting them and
    // ends the tool.
    void finish_selection();
};

// Picking survey points one by one to delete them.
class DeletePointTool : public Tool {
public:
    explicit DeletePointTool(DrawingWidget& canvas);

    void started() override;
    void stopped() override;
    bool left_press(const ToolEvent& event) override;
    void right_press(const QPoint& pos) override;
    // Each picked point circled in red.
    void paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) override;

    void show_menu(const QPoint& pos);
    // Deletes the picks in one command and ends the tool.
    void delete_selection();
};

// Giving one picked survey point a new height in a number dialog.
class EditHeightTool : public Tool {
public:
    explicit EditHeightTool(DrawingWidget& canvas);

    void started() override;
    void stopped() override;
    bool left_press(const ToolEvent& event) override;
    void right_press(const QPoint& pos) override;

    // The dialog for the point, then the change; the tool ends either way.
    void show_dialog(const PointPtr& point);
};

// Creating survey points where the user clicks, the height taken from the TIN.
class CreatePointTool : public Tool {
public:
    explicit CreatePointTool(DrawingWidget& canvas);

    void started() override;
    void stopped() override;
    bool left_press(const ToolEvent& event) override;
    void right_press(const QPoint& pos) override;

    // One new point at (north, east) in one command; true when it was created.
    bool create_at(double north, double east);
    void show_menu(const QPoint& pos);
};

// The name of the next point made on the canvas: one more than the largest name that
// reads as a whole decimal number (blanks around it and a sign allowed, negative names
// counting as 0), compared and counted as digit strings of any length; "1" when there is
// none.
QString generate_unique_point_name(const std::vector<PointPtr>& points);
