#pragma once

#include "core/commands/canvas_port.h"
#include "core/commands/command.h"
#include "core/geometry/plan_geometry.h"
#include "core/models/project_document.h"
#include "core/models/records.h"

#include <optional>
#include <vector>

// Triangles held compactly: their distinct vertices in order of first use and triples of
// places in that list (a quarter of the triangles' own size).
struct CompactTriangles {
    std::vector<PointPtr> vertices;
    std::vector<IndexTriple> triples;

    // The triangles, each listing its vertices in the order it was given.
    std::vector<TinTriangle> triangles() const;
};

// Triples of places in `points` (as a build makes them) in compact form.
CompactTriangles compact_triangles(const std::vector<PointPtr>& points, std::vector<IndexTriple> triples);
CompactTriangles compact_triangles(const std::vector<TinTriangle>& triangles);

// What a build stores, computed for the document as it stands without changing it: a
// build prepares it while the Qhull gate is still deciding, and its command stores it.
struct PreparedSurface {
    std::vector<TinTriangle> triangles;       // what tin_triangles becomes
    std::vector<ElevationContour> contours;   // with the index rule applied
    std::vector<GridNode> grid_nodes;
    double contours_ms = 0.0;
    double grid_ms = 0.0;
};

// The contours (with the two fallback tracers and the index rule) and the grid for these
// triangles from the document's properties and points. Throws what the contour tracers
// or the grid throw.
PreparedSurface prepare_surface(const ProjectDocument& doc, std::vector<TinTriangle> triangles);

// Stores a built TIN, regenerates the contours (with the two fallback tracers) and lays
// the coordinate grid; undo brings back the TIN, contours and grid of before. Given the
// surface prepared for its triangles, the first execute stores that; every other execute
// computes the contours and the grid anew. The contours it stores are kept by the
// document alone: nothing reads a second copy, and making one would add to the build's
// memory while Qhull's is still held.
class BuildTINCommand : public Command {
public:
    BuildTINCommand(ProjectDocument& doc, CanvasPort& canvas, const std::vector<TinTriangle>& new_triangles);
    BuildTINCommand(ProjectDocument& doc, CanvasPort& canvas, CompactTriangles new_triangles,
                    PreparedSurface prepared);

    void execute() override;
    void undo() override;

    std::vector<TinTriangle> new_triangles() const { return new_triangles_.triangles(); }
    const std::vector<TinTriangle>& old_triangles() const { return old_triangles_; }
    const std::vector<ElevationContour>& old_elev() const { return old_elev_; }
    const std::vector<GridNode>& old_grid_nodes() const { return old_grid_nodes_; }

    // What the latest execute spent on contours and on the grid (those of the prepared
    // surface when it was stored), and why it failed.
    double contours_ms() const { return contours_ms_; }
    double grid_ms() const { return grid_ms_; }
    const QString& last_error() const { return last_error_; }

private:
    void run();

    ProjectDocument& doc_;
    CanvasPort& canvas_;
    CompactTriangles new_triangles_;
    std::optional<PreparedSurface> prepared_;
    std::vector<TinTriangle> old_triangles_;
    std::vector<ElevationContour> old_elev_;
    std::vector<GridNode> old_grid_nodes_;
    bool recorded_ = false;
    double contours_ms_ = 0.0;
    double grid_ms_ = 0.0;
    QString last_error_;
};
