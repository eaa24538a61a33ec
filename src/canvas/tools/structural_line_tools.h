#pragma once

#include "canvas/tools/tool.h"
#include "core/models/records.h"

#include <QString>
#include <optional>
#include <vector>

// Building a structural line from picked survey points: Finish densifies it into named
// points of `points`, through which every later TIN passes.
class StructLineTool : public Tool {
public:
    explicit StructLineTool(DrawingWidget& canvas);

    void started() override;
    void stopped() override;
    bool left_press(const ToolEvent& event) override;
    void right_press(const QPoint& pos) override;
    // The chain through the picks and a circle at each.
    void paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) override;

    void show_menu(const QPoint& pos);
    // With at least two picks: the line and its points in one command; ends the tool.
    void finish_build();
};

// Deleting one structural line picked near its base polyline, confirmed with the right
// button.
class StructLineDeleteTool : public Tool {
public:
    explicit StructLineDeleteTool(DrawingWidget& canvas);

    void started() override;
    void stopped() override;
    bool left_press(const ToolEvent& event) override;
    void right_press(const QPoint& pos) override;

    // The index in structural_lines of the line whose base passes nearest to a widget
    // position within 10 px; cliff records take no part.
    std::optional<int> pick_at(const QPointF& pos) const;
    // Deletes the selected line when it is still in the list; ends the tool.
    void delete_selection();
};

// The densification points of a line through `base`: along each segment every `step`
// metres from its start, never at its end, heights linear, named "SL_<n>_<i>_<k>" with
// n the line number, i the segment index and k the step from 1.
std::vector<PointPtr> densify_structural_line(const std::vector<PointPtr>& base, double step,
                                              int line_number);

// How many points densify_structural_line would make, counted without making them
// (infinite when a segment's length is).
double structural_line_point_count(const std::vector<PointPtr>& base, double step);

// At most this many densification points in one line: a long line at a large plan scale
// would otherwise take all memory.
inline constexpr double kMaxStructuralLinePoints = 200000.0;
inline constexpr const char* kTooManyLinePointsText =
    "Слишком много точек сгущения — структурная линия не создана.";

// The place of the record in the list, found by its contents; no value when it is gone.
std::optional<int> structural_line_index(const std::vector<StructuralLine>& lines,
                                         const StructuralLine& record);
