#pragma once

#include "core/app_context.h"
#include "core/command.h"
#include "core/models/records.h"

#include <optional>
#include <utility>
#include <vector>

// The undoable commands of the surface engine: the TIN build, the boundaries and the TIN
// edits between builds.

// Stores a built TIN, regenerates the contours (with the two fallback tracers) and lays
// the coordinate grid; undo brings back the TIN, contours and grid of before.
class BuildTINCommand : public Command {
public:
    BuildTINCommand(ProjectDocument& doc, CanvasPort& canvas, std::vector<TinTriangle> new_triangles);
    BuildTINCommand(AppContext& ctx, std::vector<TinTriangle> new_triangles)
        : BuildTINCommand(ctx.doc, ctx.canvas, std::move(new_triangles)) {}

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

// Adds a surface boundary and its record in `surface_contours`.
class CreateContourCommand : public Command {
public:
    CreateContourCommand(ProjectDocument& doc, CanvasPort& canvas, std::vector<PointPtr> contour_points);
    CreateContourCommand(AppContext& ctx, std::vector<PointPtr> contour_points)
        : CreateContourCommand(ctx.doc, ctx.canvas, std::move(contour_points)) {}

    void execute() override;
    // Throws std::runtime_error when boundaries exist but none equals this one.
    void undo() override;

    const std::vector<PointPtr>& contour_points() const { return contour_points_; }
    const BoundaryRecord& contour_data() const { return contour_data_; }

private:
    ProjectDocument& doc_;
    CanvasPort& canvas_;
    std::vector<PointPtr> contour_points_;
    BoundaryRecord contour_data_;
};

// Replaces two adjacent triangles by the two across the other diagonal, in place, and
// records the new diagonal as a locked edge.
class EdgeFlipCommand : public Command {
public:
    using Edge = std::pair<PointPtr, PointPtr>;

    EdgeFlipCommand(ProjectDocument& doc, CanvasPort& canvas, std::optional<int> i1,
                    std::optional<int> i2, TinTriangle new_t1, TinTriangle new_t2,
                    std::optional<Edge> old_edge = std::nullopt,
                    std::optional<Edge> new_edge = std::nullopt);
    EdgeFlipCommand(AppContext& ctx, std::optional<int> i1, std::optional<int> i2, TinTriangle new_t1,
                    TinTriangle new_t2, std::optional<Edge> old_edge = std::nullopt,
                    std::optional<Edge> new_edge = std::nullopt)
        : EdgeFlipCommand(ctx.doc, ctx.canvas, i1, i2, std::move(new_t1), std::move(new_t2),
                          std::move(old_edge), std::move(new_edge)) {}

    void execute() override;
    void undo() override;

    std::optional<int> i1() const { return i1_; }
    std::optional<int> i2() const { return i2_; }
    const TinTriangle& new_t1() const { return new_t1_; }
    const TinTriangle& new_t2() const { return new_t2_; }
    const std::optional<TinTriangle>& old_t1() const { return old_t1_; }
    const std::optional<TinTriangle>& old_t2() const { return old_t2_; }
    const std::optional<Edge>& old_edge() const { return old_edge_; }
    const std::optional<Edge>& new_edge() const { return new_edge_; }

private:
    ProjectDocument& doc_;
    CanvasPort& canvas_;
    std::optional<int> i1_, i2_;
    TinTriangle new_t1_, new_t2_;
    std::optional<TinTriangle> old_t1_, old_t2_;
    std::optional<Edge> old_edge_, new_edge_;
};

// Deletes boundaries with their records and the triangles whose centroid lies inside them.
class DeleteSelectedContoursCommand : public Command {
public:
    DeleteSelectedContoursCommand(ProjectDocument& doc, CanvasPort& canvas,
                                  std::vector<SurfaceBoundary> contours_to_delete);
    DeleteSelectedContoursCommand(AppContext& ctx, std::vector<SurfaceBoundary> contours_to_delete)
        : DeleteSelectedContoursCommand(ctx.doc, ctx.canvas, std::move(contours_to_delete)) {}

    void execute() override;
    void undo() override;

    const std::vector<SurfaceBoundary>& contours_to_delete() const { return contours_to_delete_; }

private:
    ProjectDocument& doc_;
    CanvasPort& canvas_;
    std::vector<SurfaceBoundary> contours_to_delete_;
    std::vector<SurfaceBoundary> contours_before_;
    std::vector<BoundaryRecord> surface_contours_before_;
    std::vector<TinTriangle> tin_before_;
    std::vector<ElevationContour> elev_before_;
};

// Keeps only the given triangles (the delete-TIN tool removed those of one boundary).
class DeleteTINInContourCommand : public Command {
public:
    DeleteTINInContourCommand(ProjectDocument& doc, CanvasPort& canvas, std::vector<TinTriangle> new_tris);
    DeleteTINInContourCommand(AppContext& ctx, std::vector<TinTriangle> new_tris)
        : DeleteTINInContourCommand(ctx.doc, ctx.canvas, std::move(new_tris)) {}

    void execute() override;
    void undo() override;

    const std::vector<TinTriangle>& new_tris() const { return new_tris_; }
    const std::vector<TinTriangle>& old_tris() const { return old_tris_; }

private:
    ProjectDocument& doc_;
    CanvasPort& canvas_;
    std::vector<TinTriangle> new_tris_;
    std::vector<TinTriangle> old_tris_;
};

// The local date and time in ISO 8601 form with microseconds (left out when zero).
QString iso_local_time_now();
