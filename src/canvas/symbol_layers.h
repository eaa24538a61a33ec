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
    std::size_t primitives = 0;                     // segments, circles and triangles
};

// At most this many pattern primitives are kept for the canvas over all area kinds
// together (besides the budget of each area): a scale typed on its way to "2000" ("2",
// "20") or many large areas at a large plan scale must not fill the memory.
inline constexpr double kCanvasPatternTotal = 4000000.0;

// The canvas entries of one kind's list at the given scale text: one per area of at least
// 3 points, in list order (canvas parameter set). The areas share `budget` primitives in
// list order; an area whose estimate exceeds what is left is refused (OverBudget).
std::vector<AreaPatternEntry> build_area_pattern_entries(AreaSymbolKind kind,
                                                         const std::vector<AreaSymbol>& areas,
                                                         const QString& scale_text,
                                                         double budget = kCanvasPatternTotal);
