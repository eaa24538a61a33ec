/*
 * Stores a TIN together with the contours and coordinate grid that belong to it, as one undoable
 * step. The command holds its triangles as index triples and expands them when a surface has to be
 * computed. A run first obtains a complete PreparedSurface, either the one given to the
 * constructor or one computed from the document, and only then swaps its three lists into the
 * document. The lists swapped out on the first run become the records that undo copies back.
 */
#include "core/commands/build_tin_command.h"

#include "core/commands/commands_util.h"
#include "core/contours/contour_fallbacks.h"
#include "core/contours/contours.h"
#include "core/tin/grid.h"
#include "core/support/background_release.h"

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace {

// The steady clock is not moved by changes of the system time, so an interval can't come out
// negative.
double elapsed_ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// Gives a document list its new contents and returns the former ones.
template <class T>
std::vector<T> exchange_contents(Collection<T>& field, std::vector<T> items) {
    // Moving through the vector reference takes the old elements without copying them and leaves
    // the field empty until replace() fills it.
    std::vector<T> former = std::move(static_cast<std::vector<T>&>(field));
    field.replace(std::move(items));
    return former;
}

}  // namespace

// ---- compact triangles -------------------------------------------------------------------

std::vector<TinTriangle> CompactTriangles::triangles() const {
    // The result shares the points of `vertices`: a triple {0, 2, 1} gives vertices[0],
    // vertices[2], vertices[1], so the winding is kept.
    std::vector<TinTriangle> out;
    out.reserve(triples.size());
    for (const IndexTriple& t : triples)
        out.push_back({vertices[t[0]], vertices[t[1]], vertices[t[2]]});
    return out;
}

CompactTriangles compact_triangles(const std::vector<PointPtr>& points, std::vector<IndexTriple> triples) {
    CompactTriangles out;
    // Holds the new number of each point, or -1 until a triple uses it. Triples {5, 2, 7} and {2,
    // 7, 9} become {0, 1, 2} and {1, 2, 3}, with points 5, 2, 7, 9 as vertices.
    std::vector<int> place(points.size(), -1);
    for (IndexTriple& t : triples)
        for (int& v : t) {
            // at() throws for an index outside `points`; the unchecked access below relies on
            // that.
            int& p = place.at(std::size_t(v));
            if (p < 0) {
                p = int(out.vertices.size());
                out.vertices.push_back(points[std::size_t(v)]);
            }
            v = p;
        }
    out.triples = std::move(triples);
    return out;
}

CompactTriangles compact_triangles(const std::vector<TinTriangle>& triangles) {
    CompactTriangles out;
    // Vertices are matched by address, so two separate points with equal coordinates stay two
    // vertices.
    std::unordered_map<const Point*, int> place;
    out.triples.reserve(triangles.size());
    for (const TinTriangle& t : triangles) {
        IndexTriple triple{};
        for (int k = 0; k < 3; ++k) {
            // The current size is the next free place. For a point already seen, emplace changes
            // nothing and it->second is its earlier place.
            auto [it, added] = place.emplace(t[k].get(), int(out.vertices.size()));
            if (added)
                out.vertices.push_back(t[k]);
            triple[k] = it->second;
        }
        out.triples.push_back(triple);
    }
    return out;
}

// ---- the prepared surface ----------------------------------------------------------------

PreparedSurface prepare_surface(const ProjectDocument& doc, std::vector<TinTriangle> triangles) {
    PreparedSurface surface;
    const auto contour_start = std::chrono::steady_clock::now();
    const ContourSettings settings = contour_settings_with_fallbacks(doc.properties);
    // The generator's records, else those of the two fallback tracers.
    surface.contours = generate_contours_with_fallbacks(triangles, settings.interval);
    apply_index_rule(surface.contours, settings.index_step);
    surface.contours_ms = elapsed_ms(contour_start);

    const auto grid_start = std::chrono::steady_clock::now();
    surface.grid_nodes = compute_grid_nodes(doc.points, grid_step_for_scale(doc.properties.survey_scale));
    surface.grid_ms = elapsed_ms(grid_start);

    // Contour generation reads the triangles, so they can be moved out only after it.
    surface.triangles = std::move(triangles);
    return surface;
}

// ---- BuildTINCommand ------------------------------------------------------------------

BuildTINCommand::BuildTINCommand(ProjectDocument& doc, CanvasPort& canvas,
                                 const std::vector<TinTriangle>& new_triangles)
    : Command(QStringLiteral("Построить/Перестроить TIN-поверхность")),
      doc_(doc),
      canvas_(canvas),
      new_triangles_(compact_triangles(new_triangles)) {}

// `prepared` must come from the same triangles: the first run stores it as it stands, while a redo
// computes from `new_triangles`.
BuildTINCommand::BuildTINCommand(ProjectDocument& doc, CanvasPort& canvas, CompactTriangles new_triangles,
                                 PreparedSurface prepared)
    : Command(QStringLiteral("Построить/Перестроить TIN-поверхность")),
      doc_(doc),
      canvas_(canvas),
      new_triangles_(std::move(new_triangles)),
      prepared_(std::move(prepared)) {}

// The error text is cleared first, so that it describes this run only, and the exception is passed
// on so that the caller sees the failure.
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
    // Everything is computed before the document changes, so that a failure leaves it as
    // it was.
    PreparedSurface surface = prepared_ ? std::move(*prepared_)
                                        : prepare_surface(doc_, new_triangles_.triangles());
    // A moved-from optional still counts as filled; without the reset a redo would take the
    // emptied surface instead of computing a new one.
    prepared_.reset();

    // The replaced lists become the records of before, or (on a redo) are released on the
    // background thread: a TIN of millions of triangles takes a while to let go.
    std::vector<TinTriangle> former_tin = exchange_contents(doc_.tin_triangles, std::move(surface.triangles));
    std::vector<ElevationContour> former_elev =
        exchange_contents(doc_.elevation_contours, std::move(surface.contours));
    if (!recorded_) {
        old_triangles_ = std::move(former_tin);
        old_elev_ = std::move(former_elev);
        recorded_ = true;
    } else {
        release_value_in_background(std::move(former_tin));
        release_value_in_background(std::move(former_elev));
    }
    // Unlike the two records above, the grid record is renewed on every run; what goes to the
    // background is the record it replaces, empty on the first run.
    release_value_in_background(
        std::exchange(old_grid_nodes_, exchange_contents(doc_.grid_nodes, std::move(surface.grid_nodes))));
    contours_ms_ = surface.contours_ms;
    grid_ms_ = surface.grid_ms;

    doc_.project_dirty = true;
    command_util::refresh(canvas_);
}

// The records are copied and not moved, so that they still serve after a redo.
void BuildTINCommand::undo() {
    doc_.tin_triangles.replace(old_triangles_);
    doc_.elevation_contours.replace(old_elev_);
    doc_.grid_nodes.replace(old_grid_nodes_);
    doc_.project_dirty = true;
    command_util::refresh(canvas_);
}
