#pragma once

#include "canvas/tools/tool.h"

#include <QString>
#include <memory>
#include <optional>

class EdgeGridIndex;
struct EdgePick;

// Flipping the diagonal of two TIN triangles: a left press picks the interior edge
// nearest to it on the canvas's job runner (one pick at a time), the picked edge and its
// new diagonal are shown and a small menu confirms the flip, which locks the new edge;
// the right press ends the tool.
class EdgeFlipTool : public Tool {
public:
    // The job runner key of the picks.
    static const QString kPickJobKey;

    explicit EdgeFlipTool(DrawingWidget& canvas);

    void started() override;
    void stopped() override;
    bool left_press(const ToolEvent& event) override;
    // The picked edge and, dashed, the diagonal that would replace it.
    void paint(OverlayStep step, QPainter& painter, const PaintContext& ctx) override;

    // A pick is running; presses are ignored until its result or failure is handled.
    bool pick_busy() const { return busy_; }

    // The canvas's edge index, built from tin_triangles when there is none.
    std::shared_ptr<const EdgeGridIndex> ensure_edge_index();

private:
    // The pick of one press on the job runner; false when the runner refused it.
    bool start_pick(const QPoint& pos);
    // The worker's outcome, on the GUI thread.
    void pick_finished(std::optional<EdgePick> pick, const QString& error, bool failed,
                       const QPoint& global_pos);
    // The synchronous picker, with its lines in the debug log.
    void pick_here(const QPoint& pos);
    // The edge the pick gave, checked against the triangles as they are now; false (with
    // the status message) when they no longer hold it or it cannot be flipped.
    bool take_pick(const EdgePick& pick, bool log_lines);
    void show_confirm_menu(const QPoint& fallback_global_pos);
    void apply_flip();

    bool busy_ = false;
};
