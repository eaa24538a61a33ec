/*
 * Applies and reverts edits to the document's triangles, by index for a flip and as a whole list
 * for a deletion. Execute saves what it is about to overwrite, writes the new triangles, rebuilds
 * the contours from them, marks the project dirty and refreshes the canvas; undo takes the same
 * path with the saved triangles. A flip also exchanges the locked edges.
 */
#include "core/commands/tin_edit_commands.h"

#include "core/commands/commands_util.h"
#include "core/contours/contours.h"
#include "core/support/numbers.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Regeneration of the TIN edits: no change when the interval or index-step text does not
// parse; an empty TIN gives no contours.
void regenerate_contours_strict(ProjectDocument& doc) {
    const auto interval = parse_number(doc.properties.contour_height);
    const auto index_step = parse_number(doc.properties.thick_contour_step);
    if (!interval || !index_step)
        return;
    std::vector<ElevationContour> contours;
    if (!doc.tin_triangles.empty())
        contours = generate_elevation_contours(doc.tin_triangles, *interval);
    // The flags are set on the local list before it is moved, so the document receives finished
    // records in a single replace.
    apply_index_rule(contours, *index_step);
    doc.elevation_contours.replace(std::move(contours));
}

}  // namespace

// ---- EdgeFlipCommand ------------------------------------------------------------------------

EdgeFlipCommand::EdgeFlipCommand(ProjectDocument& doc, CanvasPort& canvas, std::optional<int> i1,
                                 std::optional<int> i2, TinTriangle new_t1, TinTriangle new_t2,
                                 std::optional<Edge> old_edge, std::optional<Edge> new_edge)
    : Command(QStringLiteral("Изменить ребро")),
      doc_(doc),
      canvas_(canvas),
      i1_(i1),
      i2_(i2),
      new_t1_(std::move(new_t1)),
      new_t2_(std::move(new_t2)) {
    // An edge is kept only when both of its points are given.
    if (old_edge && old_edge->first && old_edge->second)
        old_edge_ = std::move(old_edge);
    if (new_edge && new_edge->first && new_edge->second)
        new_edge_ = std::move(new_edge);
}

namespace {
bool inside_range(const std::optional<int>& i, std::size_t size) {
    return i && *i >= 0 && std::size_t(*i) < size;
}
// Needs both points non-null; the constructor ensures this by keeping an edge only when both are
// given. The lock is built from point names, not triangle indices.
LockedEdge locked_pair(const EdgeFlipCommand::Edge& e) {
    return make_locked_edge(e.first->name, e.second->name);
}
}  // namespace

void EdgeFlipCommand::execute() {
    if (!i1_ || !i2_)
        return;
    auto& tin = doc_.tin_triangles;
    // Cleared first, so a repeated execute whose index is now out of range cannot leave an earlier
    // run's triangle for undo to write back.
    old_t1_.reset();
    old_t2_.reset();
    // Both old triangles are saved before either is written; with equal indices, saving after the
    // first write would keep new_t1_ instead of the original.
    if (inside_range(i1_, tin.size()))
        old_t1_ = tin[*i1_];
    if (inside_range(i2_, tin.size()))
        old_t2_ = tin[*i2_];
    if (inside_range(i1_, tin.size()))
        tin[*i1_] = new_t1_;
    if (inside_range(i2_, tin.size()))
        tin[*i2_] = new_t2_;
    doc_.project_dirty = true;
    regenerate_contours_strict(doc_);
    command_util::refresh(canvas_);
    // An exception while updating the locks is swallowed, so the triangles and contours changed
    // above stay in place.
    try {
        if (old_edge_)
            doc_.locked_edges.erase(locked_pair(*old_edge_));
        if (new_edge_)
            doc_.locked_edges.insert(locked_pair(*new_edge_));
    } catch (...) {
    }
}

void EdgeFlipCommand::undo() {
    auto& tin = doc_.tin_triangles;
    // The range is checked again because the list may have become shorter since execute saved the
    // triangle.
    if (old_t1_ && inside_range(i1_, tin.size()))
        tin[*i1_] = *old_t1_;
    if (old_t2_ && inside_range(i2_, tin.size()))
        tin[*i2_] = *old_t2_;
    doc_.project_dirty = true;
    regenerate_contours_strict(doc_);
    command_util::refresh(canvas_);
    try {
        if (new_edge_)
            doc_.locked_edges.erase(locked_pair(*new_edge_));
        if (old_edge_)
            doc_.locked_edges.insert(locked_pair(*old_edge_));
    } catch (...) {
    }
}

// ---- DeleteTINInContourCommand ------------------------------------------------------------

DeleteTINInContourCommand::DeleteTINInContourCommand(ProjectDocument& doc, CanvasPort& canvas,
                                                     std::vector<TinTriangle> new_tris)
    : Command(QStringLiteral("Удалить TIN в контуре")),
      doc_(doc),
      canvas_(canvas),
      new_tris_(std::move(new_tris)) {}

void DeleteTINInContourCommand::execute() {
    old_tris_ = doc_.tin_triangles.copy();
    // The new list is passed without a move, so the command still holds it for another execute.
    doc_.tin_triangles.replace(new_tris_);
    regenerate_contours_strict(doc_);
    doc_.project_dirty = true;
    command_util::refresh(canvas_);
}

void DeleteTINInContourCommand::undo() {
    doc_.tin_triangles.replace(old_tris_);
    regenerate_contours_strict(doc_);
    doc_.project_dirty = true;
    command_util::refresh(canvas_);
}
