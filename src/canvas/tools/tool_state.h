#pragma once

#include "core/models/point.h"
#include "core/models/records.h"

#include <QPoint>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

// (north, east) in metres, as the view conversions give it.
using NorthEast = std::pair<double, double>;

// The edge of a line symbol that the next pick of its tool extends.
enum class HachureEdge { Upper, Lower };

// The edge-flip tool's picked edge: the shared edge p1-p2, the positions of its two
// triangles in tin_triangles and the vertex of each that is not on the edge.
struct EdgePreview {
    PointPtr p1, p2;
    int i1 = -1, i2 = -1;
    PointPtr opp1, opp2;
};

// The tool modes of the canvas: one flag per tool and the tools' pick state. The
// canvas owns one instance (DrawingWidget::tools); the overlay painters read it.
struct ToolState {
    // ---- mode flags, in click-dispatch priority ------------------------------------
    bool delete_rect_mode = false;           // 1  delete points in a rectangle
    bool delete_contour_mode = false;        // 2  delete surface boundaries
    bool contour_selection_mode = false;     // 3  draw a surface boundary by hand
    bool zoom_window_mode = false;           // 4  zoom window
    bool delete_point_mode = false;          // 5  pick points to delete
    bool edit_height_mode = false;           // 6  edit a point's height
    bool create_point_mode = false;          // 7  create points
    bool struct_line_active = false;         // 8  build a structural line
    bool struct_line_delete_active = false;  // 9  delete a structural line
    bool forest_contour_mode = false;        // 10 forest area
    bool forest_delete_mode = false;         // 11 delete from forest
    bool grass_contour_mode = false;         // 12 grass area
    bool lawn_contour_mode = false;          // 13 lawn area
    bool stone_contour_mode = false;         // 14 stone area
    bool cliff_mode = false;                 // 15 cliff
    bool rock_mode = false;                  // 16 rock
    bool slope_mode = false;                 // 17 unfortified slope
    bool slope_fort_mode = false;            // 18 fortified slope
    bool bush_contour_mode = false;          // 19 bush area
    bool grass_delete_mode = false;          // 20 delete from grass
    bool bush_delete_mode = false;           // 21 delete from bushes
    bool stone_delete_mode = false;          // 22 delete from stones
    bool lawn_delete_mode = false;           // 23 delete from lawn
    bool cliff_delete_mode = false;          // 24 delete a cliff
    bool rock_delete_mode = false;           // 25 delete a rock
    bool slope_delete_mode = false;          // 26 delete from slopes
    bool slope_fort_delete_mode = false;     // 27 delete a fortified slope
    bool delete_tin_mode = false;            // 28 delete the TIN inside a boundary
    bool edit_edge_mode = false;             // 29 flip a TIN edge

    // ---- zoom window -----------------------------------------------------------------
    bool zoom_window_active = false;       // first corner placed, rectangle shown
    bool zoom_window_first_click = false;  // first corner taken
    QPoint zoom_window_start;              // widget pixels
    QPoint zoom_window_end;
    std::optional<NorthEast> zoom_window_world_start;
    std::optional<NorthEast> zoom_window_world_end;

    // ---- delete points in a rectangle --------------------------------------------
    std::optional<QPoint> delete_rect_start;
    std::optional<QPoint> delete_rect_end;
    std::optional<NorthEast> delete_rect_world_start;
    std::optional<NorthEast> delete_rect_world_end;
    std::vector<PointPtr> delete_rect_points;

    // ---- point tools ---------------------------------------------------------------
    std::vector<PointPtr> selected_points_for_delete;
    PointPtr point_for_edit_height;

    // ---- surface boundaries ------------------------------------------------------------
    std::vector<PointPtr> selected_contour_points;
    // The picked rings themselves (their points), not places in completed_contours: an
    // undo while the tool is on may remove or move a ring.
    std::vector<SurfaceBoundary> selected_contours_for_delete;

    // ---- structural lines ------------------------------------------------------------
    std::vector<PointPtr> struct_line_points;
    // The picked record, found again in structural_lines when it is used.
    std::optional<StructuralLine> struct_line_selected;

    // ---- area symbols ----------------------------------------------------------------
    std::vector<PointPtr> forest_selected_points;
    std::vector<PointPtr> grass_selected_points;
    std::vector<PointPtr> bush_selected_points;
    std::vector<PointPtr> stone_selected_points;
    std::vector<PointPtr> lawn_selected_points;

    // ---- hachure symbols (the edge state names the edge the next pick extends) ----
    HachureEdge cliff_state = HachureEdge::Upper;
    std::vector<PointPtr> cliff_upper_points, cliff_lower_points;
    HachureEdge rock_state = HachureEdge::Upper;
    std::vector<PointPtr> rock_upper_points, rock_lower_points;
    HachureEdge slope_state = HachureEdge::Upper;
    std::vector<PointPtr> slope_upper_points, slope_lower_points;
    HachureEdge slope_fort_state = HachureEdge::Upper;
    std::vector<PointPtr> slope_fort_upper_points, slope_fort_lower_points;

    // ---- TIN edge flip ---------------------------------------------------------------
    std::optional<EdgePreview> edge_preview;
};
