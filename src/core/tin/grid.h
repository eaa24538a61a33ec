#pragma once

#include "core/models/records.h"

#include <QString>
#include <vector>

// The coordinate grid laid by every TIN build.

// Above this many nodes the grid is left empty (a small scale over a wide extent).
constexpr long long kMaxGridNodes = 1000000;

// Step in metres for a scale text: max(1, scale / 10), the scale 1000 when it does not parse.
double grid_step_for_scale(const QString& survey_scale);

// Nodes over the bounding box of the points widened by one step on every side, rows from
// the south, each row from the west. Empty without points, or (with a line on standard
// output) when the grid would exceed kMaxGridNodes.
std::vector<GridNode> compute_grid_nodes(const std::vector<PointPtr>& points, double step);
