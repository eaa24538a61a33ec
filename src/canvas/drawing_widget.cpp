#include "canvas/drawing_widget.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

DrawingWidget::DrawingWidget(ProjectDocument& doc, ShellPort& shell, QWidget* parent)
    : QWidget(parent), doc_(doc), shell_(shell), ctx_{doc, shell, *this} {
    setMinimumSize(800, 600);
    setStyleSheet(QStringLiteral("background-color: white;"));
    setMouseTracking(true);
    setCursor(Qt::BlankCursor);
    mouse_position = QPointF(width() / 2.0, height() / 2.0);
}

DrawingWidget::~DrawingWidget() = default;

void DrawingWidget::fit_to_content() {
    zoom_factor_ = 1.0;
    offset_x_ = 0.0;
    offset_y_ = 0.0;
    update();
}
void DrawingWidget::set_view(double zoom, double ox, double oy) {
    zoom_factor_ = zoom;
    offset_x_ = ox;
    offset_y_ = oy;
}
void DrawingWidget::deactivate_all_modes() {}

SceneState DrawingWidget::_build_scene_state() const {
    SceneState s;
    s.width = std::max(1, width());
    s.height = std::max(1, height());
    s.offset_x = offset_x_;
    s.offset_y = offset_y_;
    s.scale = s.base_scale = zoom_factor_ == 0.0 ? 1.0 : zoom_factor_;
    if (doc_.points.empty())
        return s;
    s.valid = true;
    s.points = &doc_.points;
    s.min_east = s.max_east = doc_.points.front()->east;
    s.min_north = s.max_north = doc_.points.front()->north;
    for (const PointPtr& p : doc_.points) {
        s.min_east = std::min(s.min_east, p->east);
        s.max_east = std::max(s.max_east, p->east);
        s.min_north = std::min(s.min_north, p->north);
        s.max_north = std::max(s.max_north, p->north);
    }
    s.east_range = s.max_east - s.min_east;
    s.north_range = s.max_north - s.min_north;
    if (s.east_range == 0.0)
        s.east_range = 100.0;
    if (s.north_range == 0.0)
        s.north_range = 100.0;
    s.base_scale = std::min(std::max(1.0, s.width - 2 * s.padding) / s.east_range,
                            std::max(1.0, s.height - 2 * s.padding) / s.north_range);
    s.scale = std::max(1e-9, s.base_scale * zoom_factor_);
    return s;
}

std::optional<std::pair<double, double>> DrawingWidget::screen_to_world_coordinates(
    const QPoint& pos) const {
    const SceneState s = _build_scene_state();
    if (!s.valid)
        return std::nullopt;
    const double east = s.min_east + (pos.x() - s.offset_x - s.padding) / s.scale;
    const double north = s.min_north + (s.height - pos.y() - s.offset_y - s.padding) / s.scale;
    return std::make_pair(north, east);
}

std::optional<QPoint> DrawingWidget::world_to_screen_coordinates(
    const std::optional<std::pair<double, double>>& north_east) const {
    if (!north_east)
        return std::nullopt;
    const SceneState s = _build_scene_state();
    if (!s.valid)
        return std::nullopt;
    const QPointF p = s.to_screen_coords(north_east->second, north_east->first);
    return QPoint(int(std::trunc(p.x())), int(std::trunc(p.y())));
}

void DrawingWidget::update_cursor_coordinates(const QPoint& pos) {
    const auto ne = screen_to_world_coordinates(pos);
    if (!ne)
        return;
    shell_.update_statusbar_coords(ne->first, ne->second);
}

void DrawingWidget::mouseMoveEvent(QMouseEvent* event) {
    mouse_position = event->pos();
    update_cursor_coordinates(event->pos());
}

void DrawingWidget::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void DrawingWidget::zoom_in_view() {}
void DrawingWidget::zoom_out_view() {}
void DrawingWidget::start_zoom_window_mode() {}
