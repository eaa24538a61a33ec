#pragma once

#include "core/commands/canvas_port.h"
#include "core/commands/command.h"
#include "core/models/project_document.h"
#include "core/models/records.h"

#include <vector>

// Adds a surface boundary and its record in `surface_contours`.
class CreateContourCommand : public Command {
public:
    CreateContourCommand(ProjectDocument& doc, CanvasPort& canvas, std::vector<PointPtr> contour_points);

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

// Deletes boundaries with their records and the triangles whose centroid lies inside them.
class DeleteSelectedContoursCommand : public Command {
public:
    DeleteSelectedContoursCommand(ProjectDocument& doc, CanvasPort& canvas,
                                  std::vector<SurfaceBoundary> contours_to_delete);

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

// The local date and time of the injectable clock in ISO 8601 form with microseconds
// (left out when zero).
QString iso_local_time_now();
