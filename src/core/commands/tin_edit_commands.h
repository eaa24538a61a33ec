/*
 * Two undoable edits of the document's triangles: one exchanges a pair of triangles by index
 * together with the lock on their diagonal, the other exchanges the whole list. Each holds the new
 * triangles from construction and fills in the old ones during execute, for undo to write back.
 */
#pragma once

#include "core/commands/canvas_port.h"
#include "core/commands/command.h"
#include "core/models/project_document.h"
#include "core/models/records.h"

#include <optional>
#include <utility>
#include <vector>

// Replaces two adjacent triangles by the two across the other diagonal, in place, and
// records the new diagonal as a locked edge.
class EdgeFlipCommand : public Command {
public:
    using Edge = std::pair<PointPtr, PointPtr>;

    EdgeFlipCommand(ProjectDocument& doc, CanvasPort& canvas, std::optional<int> i1,
                    std::optional<int> i2, TinTriangle new_t1, TinTriangle new_t2,
                    std::optional<Edge> old_edge = std::nullopt,
                    std::optional<Edge> new_edge = std::nullopt);

    void execute() override;
    void undo() override;

    std::optional<int> i1() const { return i1_; }
    std::optional<int> i2() const { return i2_; }
    const TinTriangle& new_t1() const { return new_t1_; }
    const TinTriangle& new_t2() const { return new_t2_; }
    const std::optional<TinTriangle>& old_t1() const { return old_t1_; }
    const std::optional<TinTriangle>& old_t2() const { return old_t2_; }
    // Empty when no edge was passed or when either of its points was null.
    const std::optional<Edge>& old_edge() const { return old_edge_; }
    const std::optional<Edge>& new_edge() const { return new_edge_; }

private:
    // Held by reference, so the document and the canvas must outlive the command.
    ProjectDocument& doc_;
    CanvasPort& canvas_;
    std::optional<int> i1_, i2_;
    TinTriangle new_t1_, new_t2_;
    // Filled by execute; one stays empty when its index lies outside the triangle list, and undo
    // then skips that triangle.
    std::optional<TinTriangle> old_t1_, old_t2_;
    std::optional<Edge> old_edge_, new_edge_;
};

// Keeps only the given triangles (the delete-TIN tool removed those of one boundary).
class DeleteTINInContourCommand : public Command {
public:
    DeleteTINInContourCommand(ProjectDocument& doc, CanvasPort& canvas, std::vector<TinTriangle> new_tris);

    void execute() override;
    void undo() override;

    const std::vector<TinTriangle>& new_tris() const { return new_tris_; }
    const std::vector<TinTriangle>& old_tris() const { return old_tris_; }

private:
    ProjectDocument& doc_;
    CanvasPort& canvas_;
    std::vector<TinTriangle> new_tris_;
    // Empty until execute copies the document's list, so undo must follow an execute.
    std::vector<TinTriangle> old_tris_;
};
