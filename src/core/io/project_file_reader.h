#pragma once

#include "core/models/project_document.h"

#include <QString>
#include <cstddef>
#include <istream>
#include <stdexcept>
#include <vector>

// A project file that cannot be loaded; what() is the text the load-error box shows.
class ProjectLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Deepest nesting of arrays and objects a project file may have (its records need 7).
constexpr int kMaxProjectNesting = 128;

// Everything a project file holds, read into fresh records. Nothing here is linked to
// the current document: Open replaces the document with it only when the whole file
// was read.
struct ProjectFileData {
    ProjectProperties properties;
    std::vector<PointPtr> points;  // the file's points, then appended triangle and
                                   // generated structural-line vertices
    std::vector<SurfaceBoundary> boundaries;
    std::vector<TinTriangle> triangles;
    std::vector<ElevationContour> contours;
    std::vector<StructuralLine> structural_lines;
    std::vector<AreaSymbol> forest_areas, grass_areas, bush_areas, lawn_areas, stone_areas;
    std::vector<LineSymbol> cliff_symbols, rock_symbols, slope_symbols, slope_fortified_symbols;
    std::vector<GridNode> grid_nodes;
    ViewToggles toggles;  // show_grid is not stored and keeps its default here

    std::size_t file_points = 0;                  // records of graphics.points
    std::size_t appended_triangle_vertices = 0;   // triangle vertices without a namesake
};

// Reads a project file (UTF-8 JSON, streamed: a file of millions of records never sits
// in memory as one tree). file_folder stands in for a missing folder and for a stored
// folder that is not an absolute path here. Throws ProjectLoadError.
ProjectFileData read_project_stream(std::istream& in, const QString& file_folder);
ProjectFileData read_project_file(const QString& path);
