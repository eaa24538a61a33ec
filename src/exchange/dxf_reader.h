#pragma once

#include "exchange/point_readers.h"

#include <QByteArray>

// A strict reader of ASCII DXF drawings that yields the survey points of the model-space
// entities. Anything it cannot read (empty, truncated, binary or garbled data, an entity
// whose values are malformed) fails the whole file: no partial result.
namespace dxf {

PointReadResult read_points(const QByteArray& bytes);

}  // namespace dxf
