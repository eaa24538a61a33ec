#pragma once

#include "core/geometry/plan_geometry.h"

#include <QString>
#include <QStringList>
#include <vector>

// The Qhull check that opens every TIN build: the Delaunay triangulation of all points
// is tried with six option strings in order until one succeeds.

// One failed attempt: the option string and Qhull's error line.
struct QhullAttempt {
    QString options;
    QString message;
};

struct QhullGateResult {
    bool passed = false;
    QString passed_options;               // the option string that succeeded
    std::vector<QhullAttempt> failures;   // every failed attempt, in order
};

// "QJ", "Qbbound-last QJ", "QJ Pp", "QJ Qx", "Qbbound-last QJ Pp", "QJ Qx Qbbound-last".
const QStringList& qhull_gate_option_strings();

// The order in which the gate hands the positions to Qhull: as given, or along a Hilbert
// curve over their bounding box, which Qhull triangulates markedly faster.
enum class QhullPointOrder { Given, Spatial };

// Runs the gate on raw survey positions (they are moved to a local origin at the minimum
// east and north first). Exactly three points that are not collinear pass without Qhull;
// a non-finite coordinate fails every attempt without calling Qhull. Qhull's memory of a
// passed attempt is freed in the background (see background_release.h). Thread-safe.
QhullGateResult run_qhull_gate(std::vector<PlanPosition> positions,
                               QhullPointOrder order = QhullPointOrder::Spatial);

// The debug-log lines of a gate that failed: "[TIN][QHULL][FAIL] attempts=N" and one
// indented line per attempt.
QStringList qhull_gate_failure_log(const QhullGateResult& result);
