// The paint order of the tool overlays among themselves and between the data layers,
// fixed by probe pixels: in each row two things cross at the probe, the one painted
// later must show there, and the earlier one alone must show there too.
#include "canvas/plan_frame.h"
#include "canvas/tools/tool_registry.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// The default plan frame: pixel column 50 + east, pixel row 549 - north.
constexpr double kE = 300.0, kN = 250.0;  // the probe
const QPoint kProbe(50 + int(kE), 549 - int(kN));

const QColor kBrown(139, 69, 19), kBlack(0, 0, 0), kRed(255, 0, 0), kMagenta(255, 0, 255),
    kBandWhite(254, 254, 254), kTinBlue(100, 149, 237), kAreaGreen(0, 200, 0),
    kBushGreen(0, 150, 0), kStoneGrey(128, 128, 128), kContourThin(160, 100, 40),
    kGridGreen(46, 125, 50), kRectGreen(0, 200, 0), kEdgeOrange(255, 140, 0);

struct Frame : PlanFrame {
    explicit Frame(bool dark) { shell.global_settings.is_dark_theme = dark; }
    ToolState& t() { return canvas->tools; }
    QColor probe() { return render().pixelColor(kProbe); }
};

PointPtr at(double east, double north) { return make_point("x", north, east, 0); }
// Two picks whose segment crosses the probe horizontally, or vertically.
std::vector<PointPtr> across() { return {at(kE - 50, kN), at(kE + 50, kN)}; }
std::vector<PointPtr> upright() { return {at(kE, kN - 50), at(kE, kN + 50)}; }

using OverlaySetup = std::function<void(Frame&)>;

void boundary_ring(Frame& f) {
    f.doc.completed_contours.push_back({at(kE - 50, kN), at(kE + 50, kN), at(kE, kN + 80)});
}
void boundary_picked_for_delete(Frame& f) {
    if (f.doc.completed_contours.empty())
        boundary_ring(f);
    f.t().delete_contour_mode = true;
    f.t().selected_contours_for_delete = {f.doc.completed_contours.front()};
}
void manual_boundary_picks(Frame& f) {
    f.t().contour_selection_mode = true;
    f.t().selected_contour_points = across();
}
void cliff_across(Frame& f) {
    f.t().cliff_mode = true;
    f.t().cliff_upper_points = across();
}
void cliff_upright(Frame& f) {
    f.t().cliff_mode = true;
    f.t().cliff_upper_points = upright();
}
void rock_across(Frame& f) {
    f.t().rock_mode = true;
    f.t().rock_upper_points = across();
}
// A rock symbol whose white band covers the probe.
void rock_symbol_band(Frame& f) {
    LineSymbol rock;
    rock.upper = {at(kE - 30, kN + 20), at(kE + 30, kN + 20)};
    rock.lower = {at(kE - 30, kN - 20), at(kE + 30, kN - 20)};
    f.doc.rock_symbols.push_back(rock);
}
void slope_across(Frame& f) {
    f.t().slope_mode = true;
    f.t().slope_upper_points = across();
}
void slope_upright(Frame& f) {
    f.t().slope_mode = true;
    f.t().slope_upper_points = upright();
}
// The slope preview while panning: the rock symbols then show only from their early pass
// (outside the interaction phase the hachure painters draw them again over the previews).
void slope_upright_while_panning(Frame& f) {
    slope_upright(f);
    f.canvas->_interacting = true;
}
// A triangle with one edge upright through the probe.
void tin_upright(Frame& f) {
    f.doc.tin_triangles.push_back({at(kE, kN - 50), at(kE, kN + 50), at(kE + 60, kN)});
}
void structural_line_across(Frame& f) {
    StructuralLine line;
    line.base = across();
    f.doc.structural_lines.push_back(line);
}
void fortified_slope_across(Frame& f) {
    f.t().slope_fort_mode = true;
    f.t().slope_fort_upper_points = across();
}
void fortified_slope_upright(Frame& f) {
    f.t().slope_fort_mode = true;
    f.t().slope_fort_upper_points = upright();
}
OverlaySetup area_preview(bool ToolState::*flag, std::vector<PointPtr> ToolState::*picks, bool upright_chain) {
    return [=](Frame& f) {
        f.t().*flag = true;
        f.t().*picks = upright_chain ? upright() : across();
    };
}
void struct_line_drawn_across(Frame& f) {
    f.t().struct_line_active = true;
    f.t().struct_line_points = across();
}
void struct_line_drawn_upright(Frame& f) {
    f.t().struct_line_active = true;
    f.t().struct_line_points = upright();
}
// The edge-flip tool's picked edge through the probe.
OverlaySetup edge_preview(bool upright_edge) {
    return [=](Frame& f) {
        const std::vector<PointPtr> edge = upright_edge ? upright() : across();
        f.t().edit_edge_mode = true;
        f.t().edge_preview = EdgePreview{edge[0], edge[1], 0, 1, at(kE - 40, kN - 40),
                                         at(kE + 40, kN - 45)};
    };
}
void contour_upright(Frame& f) {
    ElevationContour c;
    c.elevation = 1.0;
    c.polylines = {{{kE, kN - 60}, {kE, kN + 60}}};
    f.doc.elevation_contours.push_back(c);
}
void grid_cross_on_probe(Frame& f) { f.doc.grid_nodes.push_back({kE, kN}); }
void survey_point_on_probe(Frame& f) { f.doc.points.push_back(make_point("p", kN, kE, 0)); }
// The rectangle's left edge runs through the probe.
void delete_rectangle(Frame& f) {
    f.t().delete_rect_mode = true;
    f.t().delete_rect_start = QPoint(kProbe.x(), kProbe.y() - 40);
    f.t().delete_rect_end = QPoint(kProbe.x() + 60, kProbe.y() + 40);
}
// A picked point whose circle (radius 6) passes through the probe.
void point_picked_for_delete(Frame& f) {
    f.t().delete_point_mode = true;
    f.t().selected_points_for_delete = {at(kE - 6, kN)};
}
// The zoom rectangle's top edge runs through the probe, inside its first dash.
void zoom_window(Frame& f) {
    f.t().zoom_window_mode = true;
    f.t().zoom_window_active = true;
    f.t().zoom_window_start = QPoint(kProbe.x() - 2, kProbe.y());
    f.t().zoom_window_end = QPoint(kProbe.x() + 60, kProbe.y() + 40);
}
// The mode arrow's black fill covers the probe (anchor 10 px right of and below the
// pointer, the probe 2 px into it and 8 px down).
void mode_arrow(Frame& f) {
    f.t().delete_point_mode = true;
    f.canvas->mouse_position = QPointF(kProbe.x() - 12, kProbe.y() - 18);
}

struct Row {
    const char* name;
    bool dark;
    OverlaySetup lower, upper;
    QColor lower_colour, upper_colour;
};

TEST(OverlayOrderTest, EachOverlayIsPaintedBetweenItsNeighbours) {
    using S = ToolState;
    const std::vector<Row> rows = {
        {"boundary under the boundary picked for deletion", false, boundary_ring,
         boundary_picked_for_delete, kMagenta, kRed},
        {"boundary picked for deletion under the cliff being drawn", false,
         boundary_picked_for_delete, cliff_upright, kRed, kBrown},
        {"manual boundary picks under the cliff being drawn", false, manual_boundary_picks,
         cliff_upright, kRed, kBrown},
        {"cliff being drawn under the rock symbols", true, cliff_across, rock_symbol_band, kBrown,
         kBandWhite},
        {"rock being drawn under the rock symbols", true, rock_across, rock_symbol_band, kBrown,
         kBandWhite},
        {"rock symbols under the slope being drawn", true, rock_symbol_band,
         slope_upright_while_panning, kBandWhite, kBlack},
        {"slope being drawn under the TIN", false, slope_across, tin_upright, kBlack, kTinBlue},
        {"TIN under the structural lines", false, tin_upright, structural_line_across, kTinBlue,
         kMagenta},
        {"structural lines under the fortified slope being drawn", false, structural_line_across,
         fortified_slope_upright, kMagenta, kBlack},
        {"fortified slope being drawn under the area previews", false, fortified_slope_across,
         area_preview(&S::forest_contour_mode, &S::forest_selected_points, true), kBlack,
         kAreaGreen},
        {"forest preview under the bush preview", false,
         area_preview(&S::forest_contour_mode, &S::forest_selected_points, false),
         area_preview(&S::bush_contour_mode, &S::bush_selected_points, true), kAreaGreen,
         kBushGreen},
        {"bush preview under the stone preview", false,
         area_preview(&S::bush_contour_mode, &S::bush_selected_points, false),
         area_preview(&S::stone_contour_mode, &S::stone_selected_points, true), kBushGreen,
         kStoneGrey},
        {"stone preview under the lawn preview", false,
         area_preview(&S::stone_contour_mode, &S::stone_selected_points, false),
         area_preview(&S::lawn_contour_mode, &S::lawn_selected_points, true), kStoneGrey,
         kAreaGreen},
        {"area preview under the structural line being drawn", false,
         area_preview(&S::grass_contour_mode, &S::grass_selected_points, false),
         struct_line_drawn_upright, kAreaGreen, kMagenta},
        {"structural line being drawn under the edge-flip preview", false,
         struct_line_drawn_across, edge_preview(true), kMagenta, kEdgeOrange},
        {"edge-flip preview under the contours", false, edge_preview(false), contour_upright,
         kEdgeOrange, kContourThin},
        {"contours under the grid", false, contour_upright, grid_cross_on_probe, kContourThin,
         kGridGreen},
        {"survey points under the delete rectangle", false, survey_point_on_probe,
         delete_rectangle, kBlack, kRectGreen},
        {"delete rectangle under the points picked for deletion", false, delete_rectangle,
         point_picked_for_delete, kRectGreen, kRed},
        {"delete rectangle under the zoom window", false, delete_rectangle, zoom_window,
         kRectGreen, kRed},
        {"zoom window under the mode arrow", false, zoom_window, mode_arrow, kRed, kBlack},
        {"cliff being drawn under the slope being drawn", false, cliff_upright,
         slope_across, kBrown, kBlack},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        {
            Frame f(row.dark);
            row.lower(f);
            EXPECT_TRUE(colour_near(f.probe(), row.lower_colour)) << "alone";
        }
        Frame f(row.dark);
        row.lower(f);
        row.upper(f);
        EXPECT_TRUE(colour_near(f.probe(), row.upper_colour)) << "on top";
    }
}

// An overlay belongs to its tool: with the flag off nothing of it shows, and the manual
// boundary's picks follow the Boundary toggle.
TEST(OverlayOrderTest, OverlaysShowOnlyWhileTheirToolIsOn) {
    using S = ToolState;
    const std::vector<std::pair<const char*, OverlaySetup>> overlays = {
        {"manual boundary", manual_boundary_picks},
        {"cliff", cliff_across},
        {"rock", rock_across},
        {"slope", slope_across},
        {"fortified slope", fortified_slope_across},
        {"forest", area_preview(&S::forest_contour_mode, &S::forest_selected_points, false)},
        {"lawn", area_preview(&S::lawn_contour_mode, &S::lawn_selected_points, false)},
        {"structural line", struct_line_drawn_across},
        {"edge flip", edge_preview(false)},
        {"delete rectangle", delete_rectangle},
        {"points for deletion", point_picked_for_delete},
        {"zoom window", zoom_window},
    };
    for (const auto& [name, setup] : overlays) {
        SCOPED_TRACE(name);
        Frame f(false);
        setup(f);
        ASSERT_FALSE(colour_near(f.probe(), Qt::white));
        for (const ToolDescriptor& d : tool_registry())
            f.t().*(d.flag) = false;
        EXPECT_TRUE(colour_near(f.probe(), Qt::white));
    }
    Frame f(false);
    manual_boundary_picks(f);
    f.shell.toggles.show_surface_contours = false;
    EXPECT_TRUE(colour_near(f.probe(), Qt::white));
}

}  // namespace
