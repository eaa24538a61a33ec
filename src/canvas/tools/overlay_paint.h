#pragma once

#include "canvas/scene_state.h"

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QPolygonF>
#include <vector>

class QPainter;

// Drawing helpers shared by the tools' overlays: pick chains and pick circles in
// fractional widget pixels of the frame's mapping.
namespace overlay {

inline const QColor kRed(255, 0, 0);
inline const QColor kBrown(139, 69, 19);
inline const QColor kBlack(0, 0, 0);

// A pen dashed 6 widths on, 4 off.
QPen dashed_6_4(const QColor& color, double width);

// The open polyline through the picks in pick order.
QPolygonF screen_chain(const SceneState& state, const std::vector<PointPtr>& picks);

// A circle of the given radius around each pick.
void draw_pick_circles(QPainter& painter, const SceneState& state,
                       const std::vector<PointPtr>& picks, double radius, const QPen& pen,
                       const QBrush& brush = Qt::NoBrush);

// The open chain through the picks (at least two), without fill.
void draw_chain(QPainter& painter, const SceneState& state, const std::vector<PointPtr>& picks,
                const QPen& pen);

}  // namespace overlay
