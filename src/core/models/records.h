#pragma once

#include "core/models/collection.h"
#include "core/models/point.h"

#include <QPointF>
#include <QString>
#include <QStringList>
#include <array>
#include <set>
#include <utility>
#include <vector>

// A TIN triangle: three references to survey points, in no defined winding.
using TinTriangle = std::array<PointPtr, 3>;

// A vertex of a contour polyline: x is east, y is north.
using PlanVertex = QPointF;
using Polyline = std::vector<PlanVertex>;

// One elevation level of the contour set.
struct ElevationContour {
    double elevation = 0.0;
    std::vector<Polyline> polylines;
    bool thick = false;
};

// A structural line (base and generated points) or, with type "cliff", the record a
// cliff adds to the structural lines (upper and lower, no points of its own).
struct StructuralLine {
    QString type;                     // empty for a structural line, "cliff" for a cliff record
    std::vector<PointPtr> base;
    std::vector<PointPtr> generated;
    std::vector<PointPtr> upper;      // cliff records only
    std::vector<PointPtr> lower;      // cliff records only

    bool is_cliff() const { return type == QLatin1String("cliff"); }
    bool operator==(const StructuralLine& o) const {
        return type == o.type && base == o.base && generated == o.generated && upper == o.upper &&
               lower == o.lower;
    }
};

// An area symbol: a ring of at least three points, first not repeated at the end.
struct AreaSymbol {
    std::vector<PointPtr> contour;
};

// A circle of a fortified slope, in metres.
struct SymbolCircle {
    double e = 0.0;
    double n = 0.0;
    double r = 0.0;
};

// A hachure stroke (east1, north1, east2, north2), drawn from the upper towards the lower edge.
using Stroke = std::array<double, 4>;

// A line symbol (cliff, rock, slope, fortified slope) with its stored strokes.
struct LineSymbol {
    std::vector<PointPtr> upper;
    std::vector<PointPtr> lower;
    std::vector<Stroke> strokes;
    std::vector<SymbolCircle> circles;  // fortified slopes only
    bool has_circles = false;           // the record carries a circles member
};

// A cross of the coordinate grid.
struct GridNode {
    double east = 0.0;
    double north = 0.0;
};

// An edge fixed by an operator's flip: the two point names in ascending order.
using LockedEdge = std::pair<QString, QString>;
inline LockedEdge make_locked_edge(const QString& a, const QString& b) {
    return a < b ? LockedEdge{a, b} : LockedEdge{b, a};
}
using LockedEdgeSet = std::set<LockedEdge>;

// A surface boundary: an open ring of at least three points.
using SurfaceBoundary = std::vector<PointPtr>;

// The record CreateContourCommand keeps for each boundary it adds (never saved).
struct BoundaryRecord {
    QStringList points;      // the boundary's point names in ring order
    QString creation_time;   // ISO 8601 local time
};
