#pragma once

#include "core/io/json_stream_writer.h"
#include "core/models/project_document.h"
#include "core/support/ordered_pipeline.h"

#include <QString>

// The whole plan as one GeoJSON FeatureCollection: survey points, boundaries, contours,
// TIN, structural lines, area symbols with their patterns, line symbols and the grid,
// each element a feature tagged by a "layer" (and for symbols a "symbol") property.
namespace geojson_export {

// What the file left out that the user should know of.
struct WriteResult {
    int refused_areas = 0;  // areas written with their outline only: their pattern was too large
};

// Streams the collection into the sink, feature by feature, with a two-space indent and
// no newline after the closing brace. A record that cannot give a valid geometry (a
// line of one position, a ring of fewer than four) is left out. Throws
// std::domain_error when a number is not finite. The features are written in pieces on
// worker threads and joined in order on the calling thread, which alone writes to the sink.
WriteResult write_collection(JsonSink& sink, const ProjectDocument& doc, const ParallelWrite& parallel = {});

// Writes the collection to path through a QSaveFile: an existing file is replaced only
// when everything was written. Throws std::runtime_error (std::domain_error for a number
// that is not finite) with a readable reason.
WriteResult write_geojson(const QString& path, const ProjectDocument& doc, const ParallelWrite& parallel = {});

}  // namespace geojson_export
