#pragma once

#include "canvas/contour_rasters.h"
#include "canvas/job_runner.h"
#include "canvas/kept_layers.h"
#include "canvas/layer_caches.h"
#include "canvas/painters.h"
#include "canvas/layer_jobs.h"
#include "canvas/scene_state.h"
#include "canvas/tools/repeat_handlers.h"
#include "canvas/tools/tool_state.h"
#include "actions/app_context.h"
#include "actions/shell_port.h"
#include "core/commands/canvas_port.h"

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

enum class ToolId;
class EdgeGridIndex;
class QTimer;
class Tool;
class ToolRegistry;

// The drawing canvas: shows the plan and hosts the editing tools.
class DrawingWidget : public QWidget, public CanvasPort {
    Q_OBJECT
public:
    DrawingWidget(ProjectDocument& doc, ShellPort& shell, QWidget* parent = nullptr);
    ~DrawingWidget() override;

    // CanvasPort
    void refresh_view() override;
    void invalidate_layer_caches() override;
    void request_repaint() override;
    void fit_to_content() override;
    double zoom_factor() const override { return zoom_factor_; }
    double offset_x() const override { return offset_x_; }
    double offset_y() const override { return offset_y_; }
    void set_view(double zoom_factor, double offset_x, double offset_y) override;
    void reset_tools() override;

    AppContext& context() { return ctx_; }
    ProjectDocument& document() { return doc_; }
    ShellPort& shell() { return shell_; }

    // ---- view mapping -------------------------------------------------------
    SceneState _build_scene_state() const;
    // The points' extent, computed once per change of the points (their collection,
    // their count, a cache invalidation or a command).
    const PointExtent& _point_extent() const;
    // (north, east) under a widget position; no value without points.
    std::optional<std::pair<double, double>> screen_to_world_coordinates(const QPoint& pos) const;
    // Widget position of (north, east), truncated toward zero; no value without points.
    std::optional<QPoint> world_to_screen_coordinates(
        const std::optional<std::pair<double, double>>& north_east) const;
    void update_cursor_coordinates(const QPoint& pos);

    // ---- painting -------------------------------------------------------------
    // Paints one frame; paintEvent calls it, tests render into a QImage with it.
    void paintFrame(QPainter& painter, const QRect& rect);

    // The settings dialog's new cross size, shown at once.
    void update_cursor_size(int size) {
        cross_cursor_size = size;
        request_repaint();
    }

    // ---- navigation (Map menu) -------------------------------------------------
    void zoom_in_view();
    void zoom_out_view();

    int cross_cursor_size = 15;
    // The centre of the canvas until the pointer first moves over it.
    QPointF mouse_position;

    // ==== painting (drawing_widget_paint.cpp) ==================================
    // The repaint states and _update_cursor_area (declared with navigation below) are
    // defined in drawing_widget_paint.cpp.
    // A partial repaint for anything but the cursor (tiles, previews): such a request
    // never takes the cursor-only branch.
    void request_repaint_rect(const QRect& rect);

    // Layer caches (rebuilt only when their key changes or after refresh_view).
    const std::vector<PointEntry>& _get_points_cache();
    const std::vector<TinEdge>& _get_tin_edges();
    const StructuralPayload& _get_structural_cache();
    const std::vector<GridCross>& _get_grid_cache();
    const std::vector<ContourPath>& _get_contour_paths();
    // The names of the survey points, once per change of the points.
    const QSet<QString>& _point_names();
    // The same paths as a shared snapshot that a raster job may keep (null for none).
    ContourSnapshot _contour_paths_snapshot();
    // The canvas patterns of one area kind; an area refused by the pattern budget is
    // reported on standard output once per rebuild and drawn as its outline alone.
    const std::vector<AreaPatternEntry>& _get_symbol_cache(AreaSymbolKind kind);

    void draw_cross_cursor(QPainter& painter);
    void _draw_cursor_fast(QPainter& painter);
    void draw_rect_mode_arrow(QPainter& painter);

    bool _interacting = false;
    bool _fast_path_override = false;
    QTimer* _interaction_end_timer = nullptr;  // created on first use, single-shot 150 ms
    QTimer* _fast_path_timer = nullptr;        // created on first use, single-shot
    bool _cursor_updating = false;
    bool _cached_dark_theme = false;
    QRect _last_cursor_rect;
    int point_size = 2;
    LayerCaches _layer_caches;
    QRegion _pending_cursor_region;   // cursor-area requests since the last paint
    bool _pending_other_request = false;  // any other repaint request since the last paint
    // From this many edges, contour vertices or points a heavy layer of a frame is
    // painted on worker threads (0 paints every layer that way).
    std::size_t parallel_layer_min_items = 20000;
    // The heavy layers of a large plan, kept between frames.
    KeptLayers _kept_layers;
    // The area patterns' primitives over all kinds together.
    double pattern_total_budget = kCanvasPatternTotal;
    // What each part of the points layer keeps for its next painting while a key holds.
    template <class Slot>
    struct PartSlots {
        std::optional<KeptKey> key;
        std::vector<std::shared_ptr<Slot>> parts;
        // Whether the key changed; the slots are then count empty ones.
        bool hold(const KeptKey& k, int count) {
            if (key && *key == k)
                return false;
            key = k;
            parts.clear();
            for (int i = 0; i < count; ++i)
                parts.push_back(std::make_shared<Slot>());
            return true;
        }
    };
    // The laid-out labels, kept while the view and the labels stay the same.
    PartSlots<LabelRunSlot> _label_runs;
    // Their texts, kept while the points and the label toggles stay the same.
    PartSlots<LabelTextSlot> _label_texts;
    // ==== end of painting =======================================================

    // ==== contour rasters (drawing_widget_rasters.cpp) ==========================
    // The canvas's job runner: a pool of its own for the raster jobs and the edge picks,
    // never the frame-paint pool.
    JobRunner& jobs() { return *jobs_; }
    // Bumped by every cache invalidation; what is kept between frames keys on it.
    std::uint64_t _cache_epoch = 1;
    ContourRasters _contour_rasters;
    QTimer* _contour_lod_timer = nullptr;  // created on first use, single-shot
    // Runs on the worker at the start of each raster job with its runner key (a test
    // makes a job fail or wait with it); copied into the job when it is created.
    std::function<void(const QString&)> raster_job_probe;

    // The zoom bucket of the current zoom factor.
    int _scale_bucket() const;
    // Builds the interaction raster for the snapshot, or keeps it when its key is
    // unchanged; dropped when the Contours toggle is off, there are no contours or the
    // snapshot is invalid.
    void _ensure_contour_interact_cache(const SceneState& state, bool dark);
    // Arms the bucket timer (180 ms) when the current bucket's raster is neither kept
    // nor being built.
    void _rebuild_contour_lod_async_if_needed();
    // The bucket timer's timeout: starts the current bucket's raster job.
    void _rebuild_contour_lod_async();
    void _on_contour_lod_ready(const LodKey& key, RasterPiece piece);
    void _on_contour_lod_failed(const LodKey& key, const QString& message);
    // Starts a job for each tile of the widget that is neither kept nor being built.
    void _schedule_contour_tiles_for_view(const SceneState& state, bool dark);
    void _on_contour_tile_ready(const TileKey& key, RasterPiece piece);
    void _on_contour_tile_failed(const TileKey& key, const QString& message);
    // Draws the raster the fast path and the interaction phase show: the interaction
    // raster, else the current bucket's raster, else its tiles.
    void _draw_contour_rasters(QPainter& painter, const SceneState& state, bool dark);
    // After an edge flip was applied: the bucket rasters and the interaction raster are
    // dropped and a bucket job follows 200 ms later, without further pointer activity.
    void contour_rasters_after_flip();

    // The interaction raster of a frame is painted in bands on the frame-paint pool
    // while the frame's other layers are painted; the frame collects it at its step.
    std::unique_ptr<PendingInteractRaster> _begin_contour_interact_cache(const SceneState& state,
                                                                         bool dark, qreal dpr);
    void _finish_contour_interact_cache(std::unique_ptr<PendingInteractRaster> pending);
    void _start_contour_lod_timer(int ms);
    // ==== end of contour rasters ==================================================

    // ---- repaint states (navigation and presses call into them) -----------------
    // Defined with the paint pipeline in drawing_widget_paint.cpp.
    void _begin_interaction();
    void _end_interaction();
    void _enter_fast_path(int ms = 200);
    void _clear_fast_path_override();
    // Repaints the cross cursor's area between two pointer positions.
    void _update_cursor_area(const QPointF& old_position, const QPointF& new_position);

    // ---- navigation (navigation.cpp) ---------------------------------------------
    void _pan_by(double dx, double dy);
    // One pan step from last_mouse_pos to pos; pos becomes last_mouse_pos.
    void pan_step_to(const QPoint& pos);
    void zoom_at_point(int direction, const QPoint& pos);
    void start_zoom_window();
    void cancel_zoom_window();
    void complete_zoom_window();
    void zoom_to_screen_rect(const QRect& rect);
    void zoom_step(double factor);
    // "Показать в рамке" with the window's zoom-window handler (start_zoom_window
    // when the window set none).
    void record_zoom_window_last_command();

    bool dragging = false;
    QPoint last_mouse_pos;
    double pan_start_offset_x = 0.0;
    double pan_start_offset_y = 0.0;

    // ---- tools (tools/tool_registry.cpp, tool_modes.cpp) -------------------------
    // Every flag and pick list; the overlay painters read it.
    ToolState tools;
    int snap_distance = 15;
    int snap_distance_delete_point = 30;

    // The survey point nearest to a widget position within a pixel radius.
    struct NearestPoint {
        PointPtr point;                 // empty when nothing lies within the radius
        std::optional<double> distance; // pixels
    };
    // No value without points; otherwise the nearest point (or an empty pair).
    std::optional<NearestPoint> find_nearest_point(
        const QPointF& screen_pos, std::optional<double> snap_override = std::nullopt) const;

    void _deactivate_all_modes();

    // Generic start/stop by registry entry; the named methods below wrap them.
    void start_tool(ToolId id);
    void stop_tool(ToolId id);
    bool is_tool_on(ToolId id) const;
    // The first tool that is on in dispatch order, or none.
    std::optional<ToolId> active_tool() const;
    // The tool object of a registry entry.
    Tool& tool(ToolId id) const;
    // Every tool that is on shows its texts in the current language again.
    void retext_tools();

    // The edge-flip tool's index of the interior TIN edges with their coordinates, built
    // on its first pick and dropped by every cache invalidation.
    std::shared_ptr<const EdgeGridIndex> _edge_grid_index;

    // The window's menu handlers by name, for the last command that "Repeat" runs.
    RepeatHandlers repeat_handlers;
    // Records the last command with the handler of that name (Repeat disabled when the
    // window set none).
    void record_last_command(const QString& name, const QString& handler_name);

    // The idle context menu at a widget position: Repeat runs the last command again
    // after the menu has closed, Undo undoes the newest command; errors go to the
    // context-menu log and the status bar.
    void show_context_menu(const QPoint& position);

    // Called with the tool's id before every start; a test makes a start fail by
    // throwing from it.
    std::function<void(ToolId)> tool_start_probe;

    void start_delete_rect_mode();
    void cancel_delete_rect_mode();
    void start_delete_contour_mode();
    void stop_delete_contour_mode();
    void enter_contour_selection_mode();
    void exit_contour_selection_mode();
    // start_zoom_window / cancel_zoom_window above
    void start_delete_point_mode();
    void stop_delete_point_mode();
    void start_edit_height_mode();
    void stop_edit_height_mode();
    void start_create_point_mode();
    void stop_create_point_mode();
    void start_struct_line_mode();
    void stop_struct_line_mode();
    void start_delete_struct_line_mode();
    void stop_delete_struct_line_mode();
    void start_forest_contour_mode();
    void stop_forest_contour_mode();
    void start_delete_forest_mode();
    void stop_delete_forest_mode();
    void start_grass_contour_mode();
    void stop_grass_contour_mode();
    void start_lawn_contour_mode();
    void stop_lawn_contour_mode();
    void start_stone_contour_mode();
    void stop_stone_contour_mode();
    void start_cliff_mode();
    void stop_cliff_mode();
    void start_rock_mode();
    void stop_rock_mode();
    void start_slope_mode();
    void stop_slope_mode();
    void start_slope_fortified_mode();
    void stop_slope_fortified_mode();
    void start_bush_contour_mode();
    void stop_bush_contour_mode();
    void start_delete_grass_mode();
    void stop_delete_grass_mode();
    void start_delete_bush_mode();
    void stop_delete_bush_mode();
    void start_delete_stone_mode();
    void stop_delete_stone_mode();
    void start_delete_lawn_mode();
    void stop_delete_lawn_mode();
    void start_delete_cliff_mode();
    void stop_delete_cliff_mode();
    void start_delete_rock_mode();
    void stop_delete_rock_mode();
    void start_delete_slope_mode();
    void stop_delete_slope_mode();
    void start_delete_slope_fort_mode();
    void stop_delete_slope_fort_mode();
    void start_delete_tin_mode();
    void stop_delete_tin_mode();
    void start_edit_edge_mode();
    void stop_edit_edge_mode();

    // Qt event handlers, public so that tool handlers and tests can reach them.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // The base widget's press handling (the fall-through of the click dispatch).
    void default_press(QMouseEvent* event) { QWidget::mousePressEvent(event); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ProjectDocument& doc_;
    ShellPort& shell_;
    AppContext ctx_;
    std::unique_ptr<ToolRegistry> registry_;
    std::unique_ptr<JobRunner> jobs_;
    bool pointer_moved_ = false;  // a pointer move has set mouse_position
    QPointF centred_position_;    // the centre mouse_position was last given
    std::optional<QSet<QString>> point_names_;
    std::uint64_t point_names_key_[4] = {};
    mutable std::optional<PointExtent> extent_cache_;
    mutable std::uint64_t extent_key_[4] = {};

    double zoom_factor_ = 1.0;
    double offset_x_ = 0.0;
    double offset_y_ = 0.0;
};
