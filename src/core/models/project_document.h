#pragma once

#include "core/commands/command.h"
#include "core/models/collection.h"
#include "core/models/records.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The five project properties, kept as the text the user typed.
struct ProjectProperties {
    QString project_name = QStringLiteral("Новый проект");
    QString project_folder;
    QString survey_scale = QStringLiteral("1000");
    QString contour_height = QStringLiteral("0.5");
    QString thick_contour_step = QStringLiteral("5");
};

// The placeholder name a project has before the properties dialog names it.
inline QString default_project_name() { return QStringLiteral("Новый проект"); }

// A project is open when it has a name and a folder and the name is not the placeholder.
bool is_project_open(const ProjectProperties& properties);

// The record behind the context menu's "Repeat" entry.
struct LastCommand {
    std::optional<QString> name;
    std::function<void()> function;
    bool supports_redo = false;
};

// The ten View toggles; all but show_grid are stored in the project file.
struct ViewToggles {
    bool show_points = true;
    bool show_point_names = true;
    bool show_point_heights = false;
    bool show_point_descriptions = false;
    bool show_structure_lines = true;
    bool show_surface_contours = true;
    bool show_tin_surface = true;
    bool show_contours = true;
    bool show_symbols = true;
    bool show_grid = true;
};

// The global settings kept in "mirvel_settings.json".
struct GlobalSettings {
    QString autosave_path;         // the default folder is filled in by the shell at start-up
    int autosave_interval = 5;     // minutes, 1..60
    int cross_cursor_size = 50;    // pixels, 5..10000
    QString language = QStringLiteral("Русский");
    bool is_dark_theme = false;
};

// The document state of one run: every collection, the properties and the stacks.
struct ProjectDocument {
    Collection<PointPtr> points;
    Collection<TinTriangle> tin_triangles;
    LockedEdgeSet locked_edges;
    Collection<ElevationContour> elevation_contours;
    Collection<StructuralLine> structural_lines;

    Collection<AreaSymbol> forest_areas;
    Collection<AreaSymbol> grass_areas;
    Collection<AreaSymbol> bush_areas;
    Collection<AreaSymbol> lawn_areas;
    Collection<AreaSymbol> stone_areas;

    Collection<LineSymbol> cliff_symbols;
    Collection<LineSymbol> rock_symbols;
    Collection<LineSymbol> slope_symbols;
    Collection<LineSymbol> slope_fortified_symbols;

    Collection<GridNode> grid_nodes;
    Collection<BoundaryRecord> surface_contours;

    // The surface boundaries (completed_contours): document data, drawn and edited by the canvas.
    Collection<SurfaceBoundary> completed_contours;

    ProjectProperties properties;
    bool project_dirty = false;
    // Counts the commands executed, recorded, undone and redone. A command may change a
    // record in place (a point's height); what the canvas keeps between frames of values
    // read from records keys on this count.
    std::uint64_t edit_revision = 0;

    std::vector<CommandPtr> undo_stack;
    std::vector<CommandPtr> redo_stack;
    LastCommand last_command;
};
