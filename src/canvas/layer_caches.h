#pragma once

#include "canvas/symbol_layers.h"
#include "core/contours/contour_smoothing.h"
#include "core/models/collection.h"
#include "core/models/records.h"

#include <QPointF>
#include <QPolygonF>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The key of a cached layer: the source collection's generation and length, and for
// the scale-dependent layers the survey scale text as stored.
struct LayerKey {
    std::uint64_t generation = 0;
    std::size_t size = 0;
    QString scale_text;

    bool operator==(const LayerKey& o) const {
        return generation == o.generation && size == o.size && scale_text == o.scale_text;
    }
    bool operator!=(const LayerKey& o) const { return !(*this == o); }
};

template <class T>
LayerKey layer_key(const Collection<T>& source, const QString& scale_text = {}) {
    return LayerKey{source.generation(), source.size(), scale_text};
}

// Prepared geometry of one layer, rebuilt only when its key changes.
template <class Payload>
class LayerCache {
public:
    // Runs the builder and keeps its result under the new key only when the key
    // differs from the stored one; returns the stored payload either way.
    template <class Builder>
    const Payload& update(const LayerKey& key, Builder&& builder) {
        if (!handle_ || *handle_ != key) {
            payload_ = builder();
            handle_ = key;
        }
        return payload_;
    }
    void invalidate() {
        handle_.reset();
        payload_ = Payload{};
    }
    const std::optional<LayerKey>& handle() const { return handle_; }
    const Payload& payload() const { return payload_; }

private:
    std::optional<LayerKey> handle_;
    Payload payload_{};
};

// A survey point with its world position (east, north).
struct PointEntry {
    PointPtr point;
    QPointF world;
};

// An undirected TIN edge between two world positions.
struct TinEdge {
    QPointF a;
    QPointF b;
};

// The base polyline of a structural line and the record's index in the list.
struct StructuralBase {
    int index = 0;
    QPolygonF polyline;
};

// A generated point of a structural line.
struct GeneratedPointEntry {
    QString name;
    double height = 0.0;
    QPointF world;
};

struct StructuralPayload {
    std::vector<StructuralBase> bases;
    std::vector<GeneratedPointEntry> generated;
};

// A cross of the coordinate grid: centre (east, north) and half the arm length in metres.
struct GridCross {
    QPointF center;
    double half = 0.0;
};

// Every point in order with its world position.
std::vector<PointEntry> build_points_payload(const std::vector<PointPtr>& points);
// Every undirected edge once: ends keyed at 6 decimals, first orientation kept.
std::vector<TinEdge> build_tin_edges(const std::vector<TinTriangle>& triangles);
StructuralPayload build_structural_payload(const std::vector<StructuralLine>& lines);
// Crosses 6 mm wide on paper: half = 6 x d / 1000 / 2 m, d the scale (1000 when unreadable).
std::vector<GridCross> build_grid_crosses(const std::vector<GridNode>& nodes,
                                          const QString& scale_text);

// The contours of one set, shared read-only between the GUI thread and the raster jobs:
// a job keeps its own reference, so emptying the cache never pulls the vertex arrays
// from under it.
using ContourSnapshot = std::shared_ptr<const std::vector<ContourPath>>;

// The cached contour paths and the key of the contour set they were built from.
struct ContourPathCache {
    std::optional<LayerKey> handle;
    ContourSnapshot snapshot;  // null when empty

    const std::vector<ContourPath>& paths() const {
        static const std::vector<ContourPath> kNone;
        return snapshot ? *snapshot : kNone;
    }
    void clear() {
        handle.reset();
        snapshot.reset();
    }
};

// The canvas's prepared layers.
struct LayerCaches {
    LayerCache<std::vector<PointEntry>> points;
    LayerCache<std::vector<TinEdge>> tin_edges;
    LayerCache<StructuralPayload> structural_lines;
    LayerCache<std::vector<GridCross>> grid;
    ContourPathCache contours;
    // The area patterns, indexed by AreaSymbolKind, keyed on the list and the scale text.
    std::array<LayerCache<std::vector<AreaPatternEntry>>, 5> areas;

    void invalidate_all() {
        points.invalidate();
        tin_edges.invalidate();
        structural_lines.invalidate();
        grid.invalidate();
        contours.clear();
        for (auto& area : areas)
            area.invalidate();
    }
};
