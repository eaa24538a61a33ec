#pragma once

#include "core/models/records.h"
#include "core/support/ordered_pipeline.h"

#include <QString>
#include <array>
#include <string>
#include <vector>

// The TIN as a Wavefront OBJ mesh: one vertex per distinct (east, north, height) triple
// in order of first use, one face per triangle in its stored order.
namespace obj_export {

// The vertex table and the faces (1-based vertex numbers) of a triangle list; entries
// without three points are skipped. With workers the triples are numbered on them, to
// the same table. Throws std::runtime_error when a coordinate is not finite.
struct Mesh {
    std::vector<std::array<double, 3>> vertices;  // east, north, height
    std::vector<std::array<std::size_t, 3>> faces;
};
Mesh build_mesh(const std::vector<TinTriangle>& triangles, const ParallelWrite& parallel = {});

// The file's text: the header line, the "v" lines, the "f" lines, each ending in the
// platform's line end.
std::string mesh_text(const Mesh& mesh, const ParallelWrite& parallel = {});

// Writes the mesh of the triangles to path through a QSaveFile: an existing file is
// replaced only when the whole text was written. Throws std::runtime_error with a
// readable reason otherwise. The lines are formatted in pieces on worker threads and
// written in order by the calling thread.
void write_obj(const QString& path, const std::vector<TinTriangle>& triangles,
               const ParallelWrite& parallel = {});

}  // namespace obj_export
