#pragma once

#include "core/commands/canvas_port.h"
#include "core/commands/command.h"
#include "core/models/project_document.h"
#include "core/models/records.h"

#include <vector>

// Stores a built TIN, regenerates the contours (with the two fallback tracers) and lays
// the coordinate grid; undo brings back the TIN, contours and grid of before.
class BuildTINCommand : public Command {
public:
    BuildTINCommand(ProjectDocument& doc, CanvasPort& canvas, std::vector<TinTriangle> new_triangles);

    void execute() override;
    void undo() override;

    const std::vector<TinTriangle>& new_triangles() const { return new_triangles_; }
    const std::vector<TinTriangle>& old_triangles() const { return old_triangles_; }
    const std::vector<ElevationContour>& old_elev() const { return old_elev_; }
    const std::vector<ElevationContour>& new_elev() const { return new_elev_; }
    const std::vector<GridNode>& old_grid_nodes() const { return old_grid_nodes_; }

    // What the latest execute spent on contours and on the grid, and why it failed.
    double contours_ms() const { return contours_ms_; }
    double grid_ms() const { return grid_ms_; }
    const QString& last_error() const { return last_error_; }

private:
    void run();

    ProjectDocument& doc_;
    CanvasPort& canvas_;
    std::vector<TinTriangle> new_triangles_;
    std::vector<TinTriangle> old_triangles_;
    std::vector<ElevationContour> old_elev_;
    std::vector<ElevationContour> new_elev_;
    std::vector<GridNode> old_grid_nodes_;
    bool recorded_ = false;
    double contours_ms_ = 0.0;
    double grid_ms_ = 0.0;
    QString last_error_;
};
