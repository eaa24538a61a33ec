#pragma once

#include "canvas/layer_caches.h"
#include "canvas/scene_state.h"
#include "canvas/theme_colors.h"
#include "core/models/project_document.h"

#include <QFont>
#include <QGlyphRun>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QPolygonF>
#include <QRegion>
#include <QSet>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// What every layer painter reads besides its own records: the mapping of the frame,
// the theme, the View toggles, the interaction flag and the plan scale text.
struct PaintContext {
    SceneState state;
    bool dark = false;
    ThemeColors colors = theme_colors(false);
    ViewToggles toggles;
    bool interacting = false;
    QString survey_scale = QStringLiteral("1000");
    int point_size = 2;
};

// The frame's mapping from world (east, north) to widget pixels, the same arithmetic as
// SceneState::to_screen_coords without building a QTransform for every point. A plain
// copy of numbers, so a worker may keep one.
struct ScreenMap {
    double ox = 0.0, oy = 0.0, min_e = 0.0, min_n = 0.0, s = 1.0, h = 0.0, pad = 0.0;
    ScreenMap() = default;
    explicit ScreenMap(const SceneState& st)
        : ox(st.offset_x), oy(st.offset_y), min_e(st.min_east), min_n(st.min_north),
          s(st.scale), h(st.height), pad(st.padding) {}
    QPointF operator()(double east, double north) const {
        return QPointF(pad + (east - min_e) * s + ox, h - (pad + (north - min_n) * s + oy));
    }
    QPointF operator()(const QPointF& world) const { return (*this)(world.x(), world.y()); }
};

// The curve of one contour in widget pixels, flattened for the frame: each cubic
// segment longer than 3 px on screen is divided into pieces of about 3 px (segments
// whose control points lie wholly outside `view` are not divided), and points closer
// than min_step px (in x plus y) to the last one kept are dropped (the last vertex
// always stays). The result is the curve of the Bezier path that _build_polyline_path
// makes of the vertices, at the pixel resolution of the frame.
void flatten_contour(const Polyline& vertices, const ScreenMap& map, const QRectF& view,
                     double min_step, QPolygonF& out);

// The world box (east, north) of the widget grown by margin pixels on every side;
// no value when the mapping cannot be inverted.
std::optional<QRectF> world_cull_box(const SceneState& state, double margin);

// TIN edges, 1 px, culled against the widget grown by 100 px.
void paint_tin_edges(QPainter& painter, const PaintContext& ctx, const std::vector<TinEdge>& edges);
// The same for the edges [first, last) (a part of the list, painted on its own).
void paint_tin_edges(QPainter& painter, const PaintContext& ctx, const TinEdge* first,
                     const TinEdge* last);

// The names of the survey points.
QSet<QString> point_names(const std::vector<PointPtr>& points);

// Base polylines (2 px), the line picked for deletion (4 px) and the generated points
// that a survey point of the frame's point list still names (names_of_points: those
// names computed beforehand; else from the frame's points).
void paint_structural_lines(QPainter& painter, const PaintContext& ctx,
                            const StructuralPayload& payload, std::optional<int> selected_index,
                            const QSet<QString>* names_of_points = nullptr);

// Names of the survey points the points layer hides: with structural lines switched
// off, every generated point's name.
QSet<QString> hidden_point_names(const ViewToggles& toggles,
                                 const std::vector<StructuralLine>& lines);

// The size and placement of point labels for a scale denominator d and s px per metre.
struct LabelMetrics {
    double height_m = 0.0;  // 1.6 x d / 1000
    int font_px = 4;        // round-half-even of h x s clamped to [4, 64]
    double dx = 4.0;        // right of the point
    double dy = 2.0;        // above the point
};
LabelMetrics label_metrics(double scale_denominator, double pixels_per_metre);
// name | height | annotation, by the three label toggles; empty when no part is on.
QString point_label_text(const Point& point, const ViewToggles& toggles);
// The entries drawn for n points: every one, or while interacting above 1500 points
// every (n / 1500)-th starting with the first.
int point_thinning_step(std::size_t n, bool interacting);

// Point labels as laid out for one view: one glyph run in the label font, and the
// labels with a character the font lacks, drawn with drawText (font fallback).
struct LabelRun {
    QFont font;
    QGlyphRun run;
    std::vector<std::pair<QPoint, QString>> fallback;
    std::size_t glyphs() const;
};
LabelRun lay_out_labels(const QFont& font, std::vector<std::pair<QPoint, QString>> labels);
void draw_label_run(QPainter& painter, const LabelRun& labels);

// Where the laid-out labels of a part of the points are kept while the view and the
// labels stay the same; empty until the part is first painted, and left empty when the
// part has more than max_glyphs glyphs.
struct LabelRunSlot {
    std::optional<LabelRun> run;
    std::size_t max_glyphs = std::size_t(-1);
};

// The label texts of the entries [first, first + count) of the points layer, one after
// the other: they depend on the points and the label toggles, not on the view.
struct LabelTexts {
    std::size_t first = 0;
    QString chars;
    std::vector<int> ends;  // where each entry's text ends in chars

    std::size_t count() const { return ends.size(); }
    QStringView text(std::size_t entry) const {
        const std::size_t i = entry - first;
        const int begin = i == 0 ? 0 : ends[i - 1];
        return QStringView(chars).mid(begin, ends[i] - begin);
    }
};
LabelTexts label_texts(const std::vector<PointEntry>& points, std::size_t first, std::size_t last,
                       const ViewToggles& toggles);

// Where the label texts of a part of the points are kept while the points and the label
// toggles stay the same (a pan or zoom lays the labels out anew from them); empty until
// the part is first painted.
struct LabelTextSlot {
    std::optional<LabelTexts> texts;
};

// Survey points (dots) and, outside interaction, their labels; parts picks one of the
// two when they are painted separately (dots first, labels over them). Only the entries
// in [label_first, label_last) are labelled, and with Dots only those are dotted, so that
// both can be painted in parts in entry order. With kept_labels the labels come from, or
// are kept in, that slot; with kept_texts their texts.
enum class PointParts { DotsAndLabels, Dots, Labels };
void paint_points(QPainter& painter, const PaintContext& ctx, const std::vector<PointEntry>& points,
                  const QSet<QString>& hidden, PointParts parts = PointParts::DotsAndLabels,
                  std::size_t label_first = 0, std::size_t label_last = std::size_t(-1),
                  LabelRunSlot* kept_labels = nullptr, LabelTextSlot* kept_texts = nullptr);

// Grid crosses, 1 px.
void paint_grid(QPainter& painter, const PaintContext& ctx, const std::vector<GridCross>& crosses);

// Smoothed contours: index 2 px, others 1 px, culled against the widget grown by 100 px.
void paint_vector_contours(QPainter& painter, const PaintContext& ctx,
                           const std::vector<ContourPath>& paths);
void paint_vector_contours(QPainter& painter, const PaintContext& ctx, const ContourPath* first,
                           const ContourPath* last);

// Closed rings through the boundaries' points (rings of fewer than 2 points skipped).
void paint_boundary_rings(QPainter& painter, const PaintContext& ctx,
                          const std::vector<const SurfaceBoundary*>& boundaries, const QPen& pen);

// Whether a paint request is served by the cursor-only repaint: a region under
// 300 x 300 px and 50,000 px2, outside panning and the interaction phase, lying wholly
// inside the cursor-area requests, with no other request pending.
bool takes_cursor_only_repaint(const QRegion& region, const QRegion& pending_cursor_region,
                               bool other_request_pending, bool interacting, bool dragging);
