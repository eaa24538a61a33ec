/*
 * Creates and deletes surface boundaries as undoable steps. A boundary lives in two lists, as a
 * ring of points in completed_contours and as a record of point names in surface_contours, and
 * both commands keep the two in step. Creation is undone by finding its own ring and record again;
 * deletion also removes the triangles inside the rings and rebuilds the elevation contours, so it
 * is undone from copies of all four lists. Both end by refreshing the canvas.
 */
#include "core/commands/boundary_commands.h"

#include "core/commands/commands_util.h"
#include "core/contours/contours.h"
#include "core/geometry/rings.h"
#include "core/support/local_clock.h"

#include <algorithm>
#include <stdexcept>

namespace {

// The creation time is compared as well, so records with the same point names but made at
// different times stay distinct.
bool same_record(const BoundaryRecord& a, const BoundaryRecord& b) {
    return a.points == b.points && a.creation_time == b.creation_time;
}

QStringList point_names(const std::vector<PointPtr>& ring) {
    QStringList names;
    for (const PointPtr& p : ring)
        names << (p ? p->name : QString());
    return names;
}

}  // namespace

QString iso_local_time_now() { return format_iso_date_time(local_now()); }

// ---- CreateContourCommand ------------------------------------------------------------------

CreateContourCommand::CreateContourCommand(ProjectDocument& doc, CanvasPort& canvas,
                                           std::vector<PointPtr> contour_points)
    : Command(QStringLiteral("Создать контур поверхности")),
      doc_(doc),
      canvas_(canvas),
      contour_points_(std::move(contour_points)) {}

void CreateContourCommand::execute() {
    // The record first: a failure there leaves no boundary behind without its undo step.
    contour_data_ = BoundaryRecord{point_names(contour_points_), iso_local_time_now()};
    doc_.completed_contours.push_back(contour_points_);
    // A redo stamps a new time; contour_data_ holds the latest record, so the next undo still
    // finds it.
    doc_.surface_contours.push_back(contour_data_);
    command_util::refresh(canvas_);
}

void CreateContourCommand::undo() {
    // An empty list is accepted and skips the search. A list that has other rings but not this one
    // throws before anything has been changed.
    if (!doc_.completed_contours.empty()) {
        auto it = std::find(doc_.completed_contours.begin(), doc_.completed_contours.end(),
                            contour_points_);
        if (it == doc_.completed_contours.end())
            throw std::runtime_error("boundary is no longer present");
        doc_.completed_contours.erase(it);
    }
    auto rec = std::find_if(doc_.surface_contours.begin(), doc_.surface_contours.end(),
                            [&](const BoundaryRecord& r) { return same_record(r, contour_data_); });
    if (rec != doc_.surface_contours.end())
        doc_.surface_contours.erase(rec);
    command_util::refresh(canvas_);
}

// ---- DeleteSelectedContoursCommand ----------------------------------------------------------

DeleteSelectedContoursCommand::DeleteSelectedContoursCommand(ProjectDocument& doc, CanvasPort& canvas,
                                                             std::vector<SurfaceBoundary> contours_to_delete)
    : Command(QStringLiteral("Удалить %1 контур(ов)").arg(contours_to_delete.size())),
      doc_(doc),
      canvas_(canvas),
      contours_to_delete_(std::move(contours_to_delete)) {}

void DeleteSelectedContoursCommand::execute() {
    // Copied before the first change and again on each redo, so undo returns to the state just
    // before the latest run.
    contours_before_ = doc_.completed_contours.copy();
    surface_contours_before_ = doc_.surface_contours.copy();
    tin_before_ = doc_.tin_triangles.copy();
    elev_before_ = doc_.elevation_contours.copy();

    for (const SurfaceBoundary& ring : contours_to_delete_) {
        auto it = std::find(doc_.completed_contours.begin(), doc_.completed_contours.end(), ring);
        // A ring that is no longer in the list is passed over; its triangles and records are still
        // handled below.
        if (it != doc_.completed_contours.end())
            doc_.completed_contours.erase(it);
    }

    if (!doc_.surface_contours.empty()) {
        std::vector<QStringList> deleted_names;
        for (const SurfaceBoundary& ring : contours_to_delete_) {
            QStringList names = point_names(ring);
            // Records hold names and not points, so both sides are sorted and compared as lists: a
            // ring A, C, B matches a record B, A, C, since both become A, B, C. Each record with
            // those names is dropped, whatever its creation time.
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

    // Errors in the surface part are swallowed: the boundaries stay deleted, the canvas is still
    // refreshed, and undo can restore all four lists.
    try {
        if (!doc_.tin_triangles.empty()) {
            std::vector<RingInsideTest> tests;
            // Fewer than three points enclose no area, so such a ring removes no triangles.
            for (const SurfaceBoundary& ring : contours_to_delete_)
                if (ring.size() >= 3)
                    tests.emplace_back(ring_positions(ring), 1e-07);
            auto& tin = doc_.tin_triangles;
            tin.erase(std::remove_if(tin.begin(), tin.end(),
                                     [&](const TinTriangle& t) {
                                         // A triangle that lacks a vertex has no centroid to test
                                         // and is kept.
                                         if (!t[0] || !t[1] || !t[2])
                                             return false;
                                         // The centroid decides for the whole triangle, even one
                                         // that crosses the ring. Corners (0,0), (3,0) and (0,3)
                                         // give (1,1), and the triangle goes if that point lies in
                                         // at least one deleted ring.
                                         const double e = (t[0]->east + t[1]->east + t[2]->east) / 3.0;
                                         const double n = (t[0]->north + t[1]->north + t[2]->north) / 3.0;
                                         for (const RingInsideTest& test : tests)
                                             if (test.contains(PlanPosition{e, n}))
                                                 return true;
                                         return false;
                                     }),
                      tin.end());
            // Elevation contours are generated afresh from the triangles that remain; with none
            // left the list is emptied, so no lines stay behind without a surface.
            if (!tin.empty()) {
                const ContourSettings settings = contour_settings_with_fallbacks(doc_.properties);
                std::vector<ElevationContour> contours = generate_elevation_contours(tin, settings.interval);
                apply_index_rule(contours, settings.index_step);
                doc_.elevation_contours.replace(std::move(contours));
            } else {
                doc_.elevation_contours.replace({});
            }
        }
    } catch (...) {
    }
    command_util::refresh(canvas_);
}

void DeleteSelectedContoursCommand::undo() {
    // Whole lists are put back, not single entries, which also restores the original order. It
    // relies on later commands having been undone first, as their changes to these lists would be
    // overwritten.
    doc_.completed_contours.replace(contours_before_);
    doc_.surface_contours.replace(surface_contours_before_);
    doc_.tin_triangles.replace(tin_before_);
    doc_.elevation_contours.replace(elev_before_);
    command_util::refresh(canvas_);
}
