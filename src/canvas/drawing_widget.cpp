#include "canvas/drawing_widget.h"

#include "canvas/tools/tool.h"
#include "canvas/tools/tool_registry.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

DrawingWidget::DrawingWidget(ProjectDocument& doc, ShellPort& shell, QWidget* parent)
    : QWidget(parent), doc_(doc), shell_(shell), ctx_{doc, shell, *this} {
    setMinimumSize(800, 600);
    setStyleSheet(QStringLiteral("background-color: white;"));
    setMouseTracking(true);
    setCursor(Qt::BlankCursor);
    setAttribute(Qt::WA_StaticContents, false);
    // The canvas takes the keyboard focus on click, so that Escape reaches the tools.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Canvas"));
    mouse_position = QPointF(width() / 2.0, height() / 2.0);
    centred_position_ = mouse_position;
    registry_ = std::make_unique<ToolRegistry>(*this);
    jobs_ = std::make_unique<JobRunner>();
}

DrawingWidget::~DrawingWidget() {
    // Stops and waits for the raster jobs before anything they were given goes away.
    jobs_.reset();
}

void DrawingWidget::set_view(double zoom, double ox, double oy) {
    zoom_factor_ = zoom;
    offset_x_ = ox;
    offset_y_ = oy;
}

// ---- view mapping ---------------------------------------------------------------

const PointExtent& DrawingWidget::_point_extent() const {
    const std::uint64_t key[4] = {doc_.points.generation(), doc_.points.size(), _cache_epoch,
                                  doc_.edit_revision};
    if (!extent_cache_ || !std::equal(key, key + 4, extent_key_)) {
        extent_cache_ = point_extent(&doc_.points);
        std::copy(key, key + 4, extent_key_);
    }
    return *extent_cache_;
}

SceneState DrawingWidget::_build_scene_state() const {
    return build_scene_state(&doc_.points, _point_extent(), width(), height(), zoom_factor_,
                             offset_x_, offset_y_);
}

std::optional<std::pair<double, double>> DrawingWidget::screen_to_world_coordinates(
    const QPoint& pos) const {
    return _build_scene_state().to_world(pos.x(), pos.y());
}

std::optional<QPoint> DrawingWidget::world_to_screen_coordinates(
    const std::optional<std::pair<double, double>>& north_east) const {
    if (!north_east)
        return std::nullopt;
    return _build_scene_state().to_screen_pixel(from_north_east(*north_east));
}

void DrawingWidget::update_cursor_coordinates(const QPoint& pos) {
    const auto ne = screen_to_world_coordinates(pos);
    if (!ne)
        return;
    try {
        shell_.update_statusbar_coords(ne->first, ne->second);
    } catch (...) {
        // The readout is an optional step of a pointer move.
    }
}

void DrawingWidget::resizeEvent(QResizeEvent* event) {
    // The canvas is made at its minimum size and laid out afterwards: until the pointer
    // has moved over it, the cross stays at the centre of the size it has now.
    if (!pointer_moved_ && mouse_position == centred_position_) {
        mouse_position = QPointF(width() / 2.0, height() / 2.0);
        centred_position_ = mouse_position;
    }
    QWidget::resizeEvent(event);
}
