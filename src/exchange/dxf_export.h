#pragma once

#include "core/models/project_document.h"
#include "core/support/ordered_pipeline.h"
#include "exchange/dxf_writer.h"

#include <QIODevice>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The drawing's layers after "0", in table order; DxfProps::layer indexes this list.
enum DxfSceneLayer {
    kLayerBoundary,
    kLayerTinSurface,
    kLayerContourLine,
    kLayerIndexContours,
    kLayerElevationPoints,
    kLayerElevationPointsNum,
    kLayerElevationPointsHight,
    kLayerElevationPointsTxt,
    kLayerStructuralLine,
    kLayerStructuralLinePoint,
    kLayerStructuralLinePointHight,
    kLayerStructuralLinePointNum,
    kLayerVegetation,
    kLayerStones,
    kLayerCliff,
    kLayerRock,
    kLayerSlope,
    kLayerGrid,
};
const std::vector<DxfLayerDef>& dxf_scene_layers();

// 0.1 mm is no DXF lineweight (readers turn it into 0.13 mm): thin lines are written as 13.
constexpr int kDxfThinLineweight = 13;

// The text factor of the plan scale text: labels use t = s / 1000, where a text that is not
// a finite positive number counts as 1000, so that no label gets a height of zero or
// below. Symbols and grid crosses use k (symbol_scale_factor).
double dxf_text_factor(const QString& survey_scale);

// The plan vertices (east, north) of a list of points; missing points are left out.
std::vector<QPointF> dxf_plan_vertices(const std::vector<PointPtr>& points);

// How one export went.
struct DxfExportResult {
    enum class Status { Written, NoWritePermission, Failed };
    Status status = Status::Failed;
    QString error;                   // Failed: why, in English
    int refused_pattern_areas = 0;   // areas written with their outline only
    std::int64_t entities = 0;
    std::int64_t bytes = 0;

    bool ok() const { return status == Status::Written; }
};

// Writes the whole plan of the document as one drawing of the version to `path`, through a
// temporary file that replaces `path` only when everything was written: a failed export
// leaves no partial file and keeps an existing one.
DxfExportResult export_scene_to_dxf(const ProjectDocument& doc, const QString& path,
                                    DxfVersion version, const ParallelWrite& parallel = {});

// What write_scene_dxf reports besides the bytes.
struct DxfSceneStats {
    int refused_pattern_areas = 0;
    std::int64_t entities = 0;
};

// The same drawing streamed to any seekable device. Throws DxfWriteError (or what the
// geometry throws) on failure.
DxfSceneStats write_scene_dxf(const ProjectDocument& doc, QIODevice& out, DxfVersion version,
                              const ParallelWrite& parallel = {});

// A piece of model space and what its job noted.
struct DxfScenePiece {
    DxfEntityPiece entities;
    int refused_pattern_areas = 0;
};

// The model space of a drawing in the making: each job writes a piece of entities, on a
// worker thread, and the pieces go into the drawing in the order of their jobs. A job
// runs after add() returns: it must own, or only point to the document and to what
// outlives finish(). Begins the drawing.
class DxfScenePieces {
public:
    using Job = std::function<void(DxfScenePiece&)>;

    DxfScenePieces(DxfWriter& w, const ParallelWrite& parallel);

    void add(Job job);
    // Runs a job on this thread once every piece before it is written, its entities
    // streaming into the drawing: for a job whose piece would be large (see
    // ParallelWrite::streams).
    void write_here(const Job& job);
    const ParallelWrite& parallel() const { return parallel_; }
    // Jobs over the indices [0, n) of a list, cut where their weights (about the numbers
    // they write) reach the piece weight; write(piece, i) writes record i.
    template <class Weight, class Write>
    void add_ranges(std::size_t n, Weight&& weight, const Write& write) {
        split_by_weight(n, parallel_.piece_weight, weight, [&](std::size_t begin, std::size_t end) {
            add([write, begin, end](DxfScenePiece& piece) {
                for (std::size_t i = begin; i < end; ++i)
                    write(piece, i);
            });
        });
    }
    // Waits for every piece and finishes the drawing.
    DxfSceneStats finish();

    DxfVersion version() const { return w_.version(); }

private:
    DxfWriter& w_;
    const ParallelWrite parallel_;
    int refused_ = 0;
    OrderedPipeline<DxfScenePiece> pipeline_;
};
