#include "core/commands/build_tin_command.h"

#include "core/commands/commands_util.h"
#include "core/contours/contour_fallbacks.h"
#include "core/contours/contours.h"
#include "core/tin/grid.h"
#include "core/support/numbers.h"

#include <chrono>
#include <cmath>
#include <stdexcept>

namespace {

double elapsed_ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

// ---- BuildTINCommand ------------------------------------------------------------------

BuildTINCommand::BuildTINCommand(ProjectDocument& doc, CanvasPort& canvas,
                                 std::vector<TinTriangle> new_triangles)
    : Command(QStringLiteral("Построить/Перестроить TIN-поверхность")),
      doc_(doc),
      canvas_(canvas),
      new_triangles_(std::move(new_triangles)) {}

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
    new_elev_ = contours;
    doc_.elevation_contours.replace(std::move(contours));
    contours_ms_ = elapsed_ms(contour_start);

    const auto grid_start = std::chrono::steady_clock::now();
    old_grid_nodes_ = doc_.grid_nodes.copy();
    doc_.grid_nodes.replace(
        compute_grid_nodes(doc_.points, grid_step_for_scale(doc_.properties.survey_scale)));
    grid_ms_ = elapsed_ms(grid_start);

    doc_.project_dirty = true;
    command_util::refresh(canvas_);
}

void BuildTINCommand::undo() {
    doc_.tin_triangles.replace(old_triangles_);
    doc_.elevation_contours.replace(old_elev_);
    doc_.grid_nodes.replace(old_grid_nodes_);
    doc_.project_dirty = true;
    command_util::refresh(canvas_);
}
