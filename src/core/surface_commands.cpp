/*
 * Applies and reverses edits to the document's triangles, elevation contours, grid nodes,
 * boundaries and locked edges, then asks the canvas to redraw. A command saves what it is about to
 * change during execute, so undo depends on an earlier execute. Contours are derived from the
 * triangles, so the triangles are stored before contours are regenerated. A boundary lives in two
 * lists, as a ring of points in completed_contours and as a record of names and time in
 * surface_contours, and the boundary commands update both. The TIN build and the boundary deletion
 * use contour settings with fallbacks, while the other TIN edits need both settings to parse.
 */
#include "core/surface_commands.h"

#include "core/boundaries.h"
#include "core/contour_fallbacks.h"
#include "core/contours.h"
#include "core/grid.h"
#include "core/numbers.h"

#include <QDateTime>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace {

// Swallows any exception from the redraw: the document has already changed by then, and a drawing
// failure must not make execute or undo look failed.
void refresh(CanvasPort& canvas) {
    try {
        canvas.refresh_view();
    } catch (...) {
    }
}

// Regeneration of the TIN edits: no change when the interval or index-step text does not
// parse; an empty TIN gives no contours.
void regenerate_contours_strict(ProjectDocument& doc) {
    const auto interval = parse_number(doc.properties.contour_height);
    const auto index_step = parse_number(doc.properties.thick_contour_step);
    if (!interval || !index_step)
        return;
    std::vector<ElevationContour> contours;
    // The generator is skipped for an empty TIN, but the replace below still runs, so contours of
    // removed triangles do not linger.
    if (!doc.tin_triangles.empty())
        contours = generate_elevation_contours(doc.tin_triangles, *interval);
    apply_index_rule(contours, *index_step);
    doc.elevation_contours.replace(std::move(contours));
}

// The creation time is compared too, so two boundaries drawn over the same point names at
// different moments stay distinct.
bool same_record(const BoundaryRecord& a, const BoundaryRecord& b) {
    return a.points == b.points && a.creation_time == b.creation_time;
}

// A null point gives an empty name instead of being skipped, so the list keeps the length and
// order of the ring.
QStringList point_names(const std::vector<PointPtr>& ring) {
    QStringList names;
    for (const PointPtr& p : ring)
        names << (p ? p->name : QString());
    return names;
}

// Uses the steady clock, so a change of the system time during a build cannot distort the
// duration.
double elapsed_ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

QString iso_local_time_now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const long long us = duration_cast<microseconds>(now.time_since_epoch()).count();
    long long seconds = us / 1000000;
    long long micro = us % 1000000;
    // Division truncates towards zero, so a time before the epoch leaves a negative remainder. For
    // us = -1, seconds is 0 and micro is -1; the correction gives seconds -1 and micro 999999, the
    // same instant with a valid fraction.
    if (micro < 0) {
        micro += 1000000;
        --seconds;
    }
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds);
    QString text = local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    // The fraction is padded to six digits, so 42 microseconds is written as .000042 and not as
    // .42.
    if (micro != 0)
        text += QStringLiteral(".%1").arg(micro, 6, 10, QLatin1Char('0'));
    return text;
}

// ---- BuildTINCommand ------------------------------------------------------------------

BuildTINCommand::BuildTINCommand(ProjectDocument& doc, CanvasPort& canvas,
                                 std::vector<TinTriangle> new_triangles)
    : Command(QStringLiteral("Построить/Перестроить TIN-поверхность")),
      doc_(doc),
      canvas_(canvas),
      new_triangles_(std::move(new_triangles)) {}

// Wraps run() to keep the text of a failure for last_error() and still passes the exception on to
// the caller. The text is cleared first, so it describes the latest execute only.
void BuildTINCommand::execute() {
    last_error_.clear();
    try {
        run();
    } catch (const std::exception& e) {
        last_error_ = QString::fromUtf8(e.what());
        throw;
    } catch (...) {
        last_error_ = QStringLiteral("unknown error");
        throw;
    }
}

void BuildTINCommand::run() {
    // The old triangles and contours are saved on the first execute only; a redo keeps that first
    // snapshot. It must be taken before the replace below overwrites the document.
    if (!recorded_) {
        old_triangles_ = doc_.tin_triangles.copy();
        old_elev_ = doc_.elevation_contours.copy();
        recorded_ = true;
    }
    doc_.tin_triangles.replace(new_triangles_);

    const auto contour_start = std::chrono::steady_clock::now();
    const ContourSettings settings = contour_settings_with_fallbacks(doc_.properties);
    // The generator's records, else those of the two fallback tracers.
    std::vector<ElevationContour> contours = generate_contours_with_fallbacks(new_triangles_, settings.interval);
    apply_index_rule(contours, settings.index_step);
    // Copied before the next line moves the contours into the document; afterwards the local
    // vector can no longer be relied on.
    new_elev_ = contours;
    doc_.elevation_contours.replace(std::move(contours));
    contours_ms_ = elapsed_ms(contour_start);

    const auto grid_start = std::chrono::steady_clock::now();
    // Unlike the triangles and contours, the previous grid is saved again on each execute, just
    // before the new one replaces it.
    old_grid_nodes_ = doc_.grid_nodes.copy();
    doc_.grid_nodes.replace(
        compute_grid_nodes(doc_.points, grid_step_for_scale(doc_.properties.survey_scale)));
    grid_ms_ = elapsed_ms(grid_start);

    doc_.project_dirty = true;
    refresh(canvas_);
}

// Puts back saved copies and recomputes nothing, so the contours return as they were even if the
// contour settings have changed since. The snapshots are not moved out, so they survive for
// another undo after a redo.
void BuildTINCommand::undo() {
    doc_.tin_triangles.replace(old_triangles_);
    doc_.elevation_contours.replace(old_elev_);
    doc_.grid_nodes.replace(old_grid_nodes_);
    doc_.project_dirty = true;
    refresh(canvas_);
}

// ---- CreateContourCommand ------------------------------------------------------------------

CreateContourCommand::CreateContourCommand(ProjectDocument& doc, CanvasPort& canvas,
                                           std::vector<PointPtr> contour_points)
    : Command(QStringLiteral("Создать контур поверхности")),
      doc_(doc),
      canvas_(canvas),
      contour_points_(std::move(contour_points)) {}

// Adds the ring and its record together. A redo creates the record anew with the current time, so
// contour_data_ is overwritten for undo to find the record that was added last.
void CreateContourCommand::execute() {
    doc_.completed_contours.push_back(contour_points_);
    contour_data_ = BoundaryRecord{point_names(contour_points_), iso_local_time_now()};
    doc_.surface_contours.push_back(contour_data_);
    refresh(canvas_);
}

void CreateContourCommand::undo() {
    if (!doc_.completed_contours.empty()) {
        // Vector equality needs the same points in the same order, so a ring starting at another
        // point does not match. The first equal ring is taken.
        auto it = std::find(doc_.completed_contours.begin(), doc_.completed_contours.end(),
                            contour_points_);
        // Thrown before anything is erased, so the record in surface_contours stays as well. An
        // empty boundary list is not an error and skips this check.
        if (it == doc_.completed_contours.end())
            throw std::runtime_error("boundary is no longer present");
        doc_.completed_contours.erase(it);
    }
    auto rec = std::find_if(doc_.surface_contours.begin(), doc_.surface_contours.end(),
                            [&](const BoundaryRecord& r) { return same_record(r, contour_data_); });
    // A record that has already gone is tolerated; only the ring's absence is reported.
    if (rec != doc_.surface_contours.end())
        doc_.surface_contours.erase(rec);
    refresh(canvas_);
}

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
    // The same rule as for the old edge: locked_pair dereferences both points without checking, so
    // an incomplete edge must never be stored.
    if (new_edge && new_edge->first && new_edge->second)
        new_edge_ = std::move(new_edge);
}

namespace {
// With 5 triangles, indices 0 to 4 pass, while 5, -1 and an absent index fail.
bool inside_range(const std::optional<int>& i, std::size_t size) {
    return i && *i >= 0 && std::size_t(*i) < size;
}
// Locked edges are identified by point names, not by triangle indices. Both points must be
// non-null, which the constructor ensures for the stored edges.
LockedEdge locked_pair(const EdgeFlipCommand::Edge& e) {
    return make_locked_edge(e.first->name, e.second->name);
}
}  // namespace

void EdgeFlipCommand::execute() {
    // Without both indices the flip does nothing at all: no triangle, contour or locked edge
    // changes.
    if (!i1_ || !i2_)
        return;
    auto& tin = doc_.tin_triangles;
    // Cleared so that a redo with an index now out of range leaves no triangle from an earlier run
    // for undo to write back.
    old_t1_.reset();
    old_t2_.reset();
    // Both old triangles are read before either slot is written, so even equal indices would save
    // the original triangle twice. Each index is checked separately, and one out of range does not
    // stop the other replacement.
    if (inside_range(i1_, tin.size()))
        old_t1_ = tin[*i1_];
    if (inside_range(i2_, tin.size()))
        old_t2_ = tin[*i2_];
    if (inside_range(i1_, tin.size()))
        tin[*i1_] = new_t1_;
    if (inside_range(i2_, tin.size()))
        tin[*i2_] = new_t2_;
    doc_.project_dirty = true;
    // Must follow the replacements, because it reads the triangles from the document.
    regenerate_contours_strict(doc_);
    refresh(canvas_);
    try {
        // The old edge is erased before the new one is inserted, so if both name the same edge it
        // ends up locked. A failure here is ignored and leaves the finished flip in place.
        if (old_edge_)
            doc_.locked_edges.erase(locked_pair(*old_edge_));
        if (new_edge_)
            doc_.locked_edges.insert(locked_pair(*new_edge_));
    } catch (...) {
    }
}

void EdgeFlipCommand::undo() {
    auto& tin = doc_.tin_triangles;
    // A slot that execute did not replace has no saved triangle and is left alone. The index is
    // checked again because the list may have a different size by now.
    if (old_t1_ && inside_range(i1_, tin.size()))
        tin[*i1_] = *old_t1_;
    if (old_t2_ && inside_range(i2_, tin.size()))
        tin[*i2_] = *old_t2_;
    doc_.project_dirty = true;
    regenerate_contours_strict(doc_);
    refresh(canvas_);
    try {
        // Mirror of execute: the new diagonal loses its lock first, then the old edge is inserted.
        if (new_edge_)
            doc_.locked_edges.erase(locked_pair(*new_edge_));
        if (old_edge_)
            doc_.locked_edges.insert(locked_pair(*old_edge_));
    } catch (...) {
    }
}

// ---- DeleteSelectedContoursCommand ----------------------------------------------------------

DeleteSelectedContoursCommand::DeleteSelectedContoursCommand(ProjectDocument& doc, CanvasPort& canvas,
                                                             std::vector<SurfaceBoundary> contours_to_delete)
    : Command(QStringLiteral("Удалить %1 контур(ов)").arg(contours_to_delete.size())),
      doc_(doc),
      canvas_(canvas),
      contours_to_delete_(std::move(contours_to_delete)) {}

// Saves all four lists whole on each execute, so undo can restore them without working out which
// boundaries or triangles were removed.
void DeleteSelectedContoursCommand::execute() {
    contours_before_ = doc_.completed_contours.copy();
    surface_contours_before_ = doc_.surface_contours.copy();
    tin_before_ = doc_.tin_triangles.copy();
    elev_before_ = doc_.elevation_contours.copy();

    for (const SurfaceBoundary& ring : contours_to_delete_) {
        // Each ring removes at most one equal boundary, and a ring no longer in the list is
        // skipped.
        auto it = std::find(doc_.completed_contours.begin(), doc_.completed_contours.end(), ring);
        if (it != doc_.completed_contours.end())
            doc_.completed_contours.erase(it);
    }

    if (!doc_.surface_contours.empty()) {
        std::vector<QStringList> deleted_names;
        for (const SurfaceBoundary& ring : contours_to_delete_) {
            QStringList names = point_names(ring);
            // Names are sorted on both sides, so the starting point and direction of a ring do not
            // matter: B, C, A matches A, B, C. Every record with the same set of names is dropped,
            // whatever its creation time.
            names.sort();
            deleted_names.push_back(names);
        }
        std::vector<BoundaryRecord> kept;
        for (const BoundaryRecord& r : doc_.surface_contours) {
            QStringList names = r.points;
            names.sort();
            if (std::find(deleted_names.begin(), deleted_names.end(), names) == deleted_names.end())
                kept.push_back(r);
        }
        doc_.surface_contours.replace(std::move(kept));
    }

    // The boundaries are already gone at this point; an exception in the triangle or contour work
    // is dropped and does not bring them back.
    try {
        if (!doc_.tin_triangles.empty()) {
            // The inside tests are prepared once per ring and reused for every triangle. Rings of
            // fewer than 3 points enclose no area and are left out.
            std::vector<RingInsideTest> tests;
            for (const SurfaceBoundary& ring : contours_to_delete_)
                if (ring.size() >= 3)
                    tests.emplace_back(ring_positions(ring), 1e-07);
            auto& tin = doc_.tin_triangles;
            tin.erase(std::remove_if(tin.begin(), tin.end(),
                                     [&](const TinTriangle& t) {
                                         // A triangle with a null vertex has no centroid to test,
                                         // so it is kept.
                                         if (!t[0] || !t[1] || !t[2])
                                             return false;
                                         // The centroid alone decides for a triangle crossing the
                                         // boundary. Vertices (0,0), (3,0) and (0,3) give (1,1),
                                         // and the triangle goes if any deleted ring contains that
                                         // point.
                                         const double e = (t[0]->east + t[1]->east + t[2]->east) / 3.0;
                                         const double n = (t[0]->north + t[1]->north + t[2]->north) / 3.0;
                                         for (const RingInsideTest& test : tests)
                                             if (test.contains(e, n))
                                                 return true;
                                         return false;
                                     }),
                      tin.end());
            if (!tin.empty()) {
                const ContourSettings settings = contour_settings_with_fallbacks(doc_.properties);
                std::vector<ElevationContour> contours = generate_elevation_contours(tin, settings.interval);
                apply_index_rule(contours, settings.index_step);
                doc_.elevation_contours.replace(std::move(contours));
            } else {
                // No triangles are left to contour, so the old contours are cleared.
                doc_.elevation_contours.replace({});
            }
        }
    } catch (...) {
    }
    refresh(canvas_);
}

// Restores the contours from the snapshot along with the triangles, with no regeneration.
void DeleteSelectedContoursCommand::undo() {
    doc_.completed_contours.replace(contours_before_);
    doc_.surface_contours.replace(surface_contours_before_);
    doc_.tin_triangles.replace(tin_before_);
    doc_.elevation_contours.replace(elev_before_);
    refresh(canvas_);
}

// ---- DeleteTINInContourCommand ------------------------------------------------------------

DeleteTINInContourCommand::DeleteTINInContourCommand(ProjectDocument& doc, CanvasPort& canvas,
                                                     std::vector<TinTriangle> new_tris)
    : Command(QStringLiteral("Удалить TIN в контуре")),
      doc_(doc),
      canvas_(canvas),
      new_tris_(std::move(new_tris)) {}

void DeleteTINInContourCommand::execute() {
    // Taken before the replace and on each execute, so undo returns to the triangles found by the
    // latest run.
    old_tris_ = doc_.tin_triangles.copy();
    doc_.tin_triangles.replace(new_tris_);
    regenerate_contours_strict(doc_);
    doc_.project_dirty = true;
    refresh(canvas_);
}

// Only the triangles are saved; contours are regenerated from them with the settings in force at
// the time of undo, and stay unchanged if those do not parse.
void DeleteTINInContourCommand::undo() {
    doc_.tin_triangles.replace(old_tris_);
    regenerate_contours_strict(doc_);
    doc_.project_dirty = true;
    refresh(canvas_);
}
