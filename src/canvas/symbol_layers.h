#pragma once

#include "core/symbols/area_patterns.h"

#include <QLineF>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>
#include <QPointF>
#include <QString>
#include <vector>

// One area as the canvas draws it, in world coordinates (x east, y north).
struct AreaPatternEntry {
    QPolygonF outline;
    std::vector<QLineF> segments;
    std::vector<PatternCircle> circles;
    // The kept tile triangles, filled and stroked as one path each: those of the cells
    // that keep all 12 (whole_cells, their lower-left corners) and those of the others.
    QPainterPath stones;
    QPainterPath whole_cell_stones;
    std::vector<QPointF> whole_cells;
    double cell_width = 0.0, cell_height = 0.0;
    QRectF bounds;        // the outline and the pattern
    PatternRefusal refusal = PatternRefusal::None;  // refused: the outline alone is drawn
};

// The canvas entries of one kind's list at the given scale text: one per area of at least
// 3 points, in list order (canvas parameter set).
std::vector<AreaPatternEntry> build_area_pattern_entries(AreaSymbolKind kind,
                                                         const std::vector<AreaSymbol>& areas,
                                                         const QString& scale_text);
