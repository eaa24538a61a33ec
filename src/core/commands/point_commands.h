#pragma once

#include "core/commands/canvas_port.h"
#include "core/models/project_document.h"
#include "core/commands/command.h"
#include "core/models/point.h"

#include <vector>

// Appends imported points; undo gives `points` back the collection it had before.
class LoadPointsCommand : public Command {
public:
    LoadPointsCommand(ProjectDocument& doc, CanvasPort& canvas, std::vector<PointPtr> points);

    void execute() override;
    void undo() override;

    const std::vector<PointPtr>& points_to_add() const { return points_; }
    const std::vector<PointPtr>& points_before() const { return points_before_; }

private:
    ProjectDocument& doc_;
    CanvasPort& canvas_;
    std::vector<PointPtr> points_;
    std::vector<PointPtr> points_before_;
};

// Removes the given points from `points`; undo gives back the former collection.
// The two point-deletion commands differ only by their names.
class DeletePointsCommandBase : public Command {
public:
    void execute() override;
    void undo() override;

    const std::vector<PointPtr>& points_to_delete() const { return points_; }
    const std::vector<PointPtr>& points_before() const { return points_before_; }

protected:
    // name_format holds %1 for the number of points given.
    DeletePointsCommandBase(QString name_format, ProjectDocument& doc, CanvasPort& canvas,
                            std::vector<PointPtr> points);

private:
    ProjectDocument& doc_;
    CanvasPort& canvas_;
    std::vector<PointPtr> points_;
    std::vector<PointPtr> points_before_;
};

// The points that lay inside the rectangle of the delete-points tool.
class DeletePointsInRectCommand : public DeletePointsCommandBase {
public:
    DeletePointsInRectCommand(ProjectDocument& doc, CanvasPort& canvas,
                              std::vector<PointPtr> points);
};

// The points picked one by one on the canvas.
class DeleteSelectedPointsCommand : public DeletePointsCommandBase {
public:
    DeleteSelectedPointsCommand(ProjectDocument& doc, CanvasPort& canvas,
                                std::vector<PointPtr> points);
};

// Gives one point a new height; the old height is taken when the command is built.
// Holds only its point; the height tool repaints.
class EditPointHeightCommand : public Command {
public:
    EditPointHeightCommand(PointPtr point, double new_height);

    void execute() override;
    void undo() override;

    const PointPtr& point() const { return point_; }
    double old_height() const { return old_height_; }
    double new_height() const { return new_height_; }

private:
    PointPtr point_;
    double old_height_ = 0.0;
    double new_height_ = 0.0;
};

// Appends a point made on the canvas; the create-point tool repaints.
class CreatePointCommand : public Command {
public:
    CreatePointCommand(ProjectDocument& doc, PointPtr point);

    void execute() override;
    void undo() override;

    const PointPtr& point() const { return point_; }

private:
    ProjectDocument& doc_;
    PointPtr point_;
};
