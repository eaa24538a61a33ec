/*
 * Adds, removes and edits survey points in the document. Loading and deleting snapshot the whole
 * point list before they change it, and undo puts that snapshot back. Creating a point and editing
 * a height keep no snapshot: they act on the one point they hold and leave repainting to their
 * caller.
 */
#include "core/commands/point_commands.h"

#include "core/commands/commands_util.h"

#include <algorithm>
#include <unordered_map>
#include <stdexcept>

LoadPointsCommand::LoadPointsCommand(ProjectDocument& doc, CanvasPort& canvas,
                                     std::vector<PointPtr> points)
    : Command(QStringLiteral("Загрузить %1 точек").arg(points.size())),
      doc_(doc),
      canvas_(canvas),
      points_(std::move(points)) {}

void LoadPointsCommand::execute() {
    // The snapshot is taken anew on each run, so a redo records the list as it is then. It holds
    // pointers, so undo restores which points are listed and their order, not values changed
    // inside a point.
    points_before_ = doc_.points.copy();
    doc_.points.insert(doc_.points.end(), points_.begin(), points_.end());
    command_util::refresh(canvas_);
}

void LoadPointsCommand::undo() {
    doc_.points.replace(points_before_);
    command_util::refresh(canvas_);
}

DeletePointsCommandBase::DeletePointsCommandBase(QString name_format, ProjectDocument& doc,
                                                 CanvasPort& canvas, std::vector<PointPtr> points)
    : doc_(doc), canvas_(canvas), points_(std::move(points)) {
    // The count comes from the member, because the parameter has already been moved from.
    set_description(name_format.arg(points_.size()));
}

void DeletePointsCommandBase::execute() {
    points_before_ = doc_.points.copy();
    // One pass, order kept: each given point removes its first remaining occurrence, as
    // a find and erase per point would, without the cost of one scan per point.
    std::unordered_map<const Point*, std::size_t> to_remove;
    to_remove.reserve(points_.size());
    // Counts how often each point is to be removed. Given A, A, B, the list A, B, A, A keeps only
    // its last A.
    for (const PointPtr& p : points_)
        ++to_remove[p.get()];
    doc_.points.erase(std::remove_if(doc_.points.begin(), doc_.points.end(),
                                     [&](const PointPtr& p) {
                                         // The counts are captured by reference, so copies of the
                                         // predicate made by the algorithm share them.
                                         const auto it = to_remove.find(p.get());
                                         if (it == to_remove.end() || it->second == 0)
                                             return false;
                                         --it->second;
                                         return true;
                                     }),
                      doc_.points.end());
    command_util::refresh(canvas_);
}

void DeletePointsCommandBase::undo() {
    doc_.points.replace(points_before_);
    command_util::refresh(canvas_);
}

DeletePointsInRectCommand::DeletePointsInRectCommand(ProjectDocument& doc, CanvasPort& canvas,
                                                     std::vector<PointPtr> points)
    : DeletePointsCommandBase(QStringLiteral("Удалить %1 точек в контуре"),
                              doc, canvas, std::move(points)) {}

DeleteSelectedPointsCommand::DeleteSelectedPointsCommand(ProjectDocument& doc, CanvasPort& canvas,
                                                         std::vector<PointPtr> points)
    : DeletePointsCommandBase(QStringLiteral("Удалить %1 выбранных точек"),
                              doc, canvas, std::move(points)) {}

// The height is read through the member, which is initialized first; the parameter is empty by
// then. A null point is accepted here and rejected when the command runs.
EditPointHeightCommand::EditPointHeightCommand(PointPtr point, double new_height)
    : Command(QStringLiteral("Изменить высоту")),
      point_(std::move(point)),
      old_height_(point_ ? point_->height : 0.0),
      new_height_(new_height) {}

void EditPointHeightCommand::execute() {
    if (!point_)
        throw std::invalid_argument("no point to change");
    point_->height = new_height_;
}

void EditPointHeightCommand::undo() {
    if (!point_)
        throw std::invalid_argument("no point to change");
    point_->height = old_height_;
}

// The base class is initialized before the members, so the name is read before `point` is moved
// away.
CreatePointCommand::CreatePointCommand(ProjectDocument& doc, PointPtr point)
    : Command(QStringLiteral("Создать точку ") + (point ? point->name : QString())),
      doc_(doc),
      point_(std::move(point)) {}

void CreatePointCommand::execute() {
    if (!point_)
        throw std::invalid_argument("no point to create");
    doc_.points.push_back(point_);
}

// The search compares pointers, so another point with the same name or coordinates is not taken.
// If the point is no longer listed, nothing happens.
void CreatePointCommand::undo() {
    auto it = std::find(doc_.points.begin(), doc_.points.end(), point_);
    if (it != doc_.points.end())
        doc_.points.erase(it);
}
