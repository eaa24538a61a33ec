/*
 * Turns a project document into one drawing. drawing_setup prepares the layers and the first view
 * for the writer; SceneWriter then cuts each group of records into jobs, which DxfScenePieces runs
 * through a pipeline that appends the finished pieces in the order of their jobs.
 * export_scene_to_dxf adds the temporary file and turns errors into a status. The jobs refer to
 * the document and to the SceneWriter, so both must stay alive, and the document unchanged, until
 * finish() returns.
 */
#include "exchange/dxf_export.h"

#include "core/contours/contour_smoothing.h"
#include "core/support/number_format.h"
#include "core/support/numbers.h"
#include "core/symbols/symbol_kinds.h"
#include "exchange/dxf_symbols.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>

// The rows have to stay in the order of DxfSceneLayer: kLayerGrid, for example, is 17 and selects
// the eighteenth row.
const std::vector<DxfLayerDef>& dxf_scene_layers() {
    static const std::vector<DxfLayerDef> layers = {
        {"Boundary", 1, kDxfThinLineweight},
        {"TIN_surface", 8, kDxfThinLineweight},
        {"Contour_line", 33, kDxfThinLineweight},
        {"Index_contours", 33, 30},
        {"Elevation_points", 7, 0},
        {"Elevation_points_num", 5, 0},
        {"Elevation_points_hight", 7, 0},
        {"Elevation_points_txt", 3, 0},
        {"Structural_line", 6, kDxfThinLineweight},
        {"Structural_line_point", 7, 0},
        {"Structural_line_point_hight", 7, 0},
        {"Structural_line_point_num", 7, 0},
        {"Vegetation", 7, kDxfThinLineweight},
        {"Stones", 7, kDxfThinLineweight},
        {"Cliff", 7, 25},
        {"Rock", 7, 25},
        {"Slope", 7, 25},
        {"Grid", 3, kDxfThinLineweight},
    };
    return layers;
}

std::vector<QPointF> dxf_plan_vertices(const std::vector<PointPtr>& points) {
    std::vector<QPointF> out;
    out.reserve(points.size());
    for (const PointPtr& p : points)
        if (p)
            out.emplace_back(p->east, p->north);
    return out;
}

double dxf_text_factor(const QString& survey_scale) {
    const std::optional<double> s = parse_number(survey_scale);
    return s && *s > 0.0 ? *s / 1000.0 : 1.0;
}

namespace {

// The box the drawing's initial view shows: every point the plan is drawn from.
class PlanBox {
public:
    // A coordinate that is not finite would make the view's centre or height infinite or NaN, so
    // the whole pair is left out.
    void add(double x, double y) {
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        min_x_ = std::min(min_x_, x);
        max_x_ = std::max(max_x_, x);
        min_y_ = std::min(min_y_, y);
        max_y_ = std::max(max_y_, y);
    }
    void add(const PointPtr& p) {
        if (p)
            add(p->east, p->north);
    }
    void add(const std::vector<PointPtr>& ring) {
        for (const PointPtr& p : ring)
            add(p);
    }
    void set_view(DxfDrawingSetup& setup) const {
        if (min_x_ > max_x_)
            return;
        setup.view_center_x = 0.5 * (min_x_ + max_x_);
        setup.view_center_y = 0.5 * (min_y_ + max_y_);
        // The width counts as width / 1.6, for a window wider than high, and a tenth is added as
        // margin: a plan 320 wide and 100 high gives max(100, 200) * 1.1 = 220. A single point
        // gives 0, which the next line replaces by 100.
        const double height = std::max(max_y_ - min_y_, (max_x_ - min_x_) / 1.6) * 1.1;
        setup.view_height = height > 0.0 ? height : 100.0;
    }

private:
    // Starting inverted lets the first point set all four bounds, and min above max then marks an
    // empty box.
    double min_x_ = std::numeric_limits<double>::infinity();
    double max_x_ = -std::numeric_limits<double>::infinity();
    double min_y_ = std::numeric_limits<double>::infinity();
    double max_y_ = -std::numeric_limits<double>::infinity();
};

DxfDrawingSetup drawing_setup(const ProjectDocument& doc, DxfVersion version) {
    DxfDrawingSetup setup;
    setup.version = version;
    setup.layers = dxf_scene_layers();
    PlanBox box;
    for (const PointPtr& p : doc.points)
        box.add(p);
    for (const SurfaceBoundary& ring : doc.completed_contours)
        box.add(ring);
    for (const auto* list : {&doc.forest_areas, &doc.grass_areas, &doc.bush_areas, &doc.lawn_areas,
                             &doc.stone_areas})
        for (const AreaSymbol& area : *list)
            box.add(area.contour);
    for (const auto* list : {&doc.cliff_symbols, &doc.rock_symbols, &doc.slope_symbols,
                             &doc.slope_fortified_symbols})
        for (const LineSymbol& symbol : *list) {
            box.add(symbol.upper);
            box.add(symbol.lower);
        }
    for (const GridNode& node : doc.grid_nodes)
        box.add(node.east, node.north);
    box.set_view(setup);
    return setup;
}

// The first point of a list that is set, for a polyline's elevation.
const Point* first_point(const std::vector<PointPtr>& points) {
    for (const PointPtr& p : points)
        if (p)
            return p.get();
    return nullptr;
}

// The plan's groups in the drawing's order, each cut into pieces of model space.
class SceneWriter {
public:
    // Members are initialized in the order of their declaration, so t_ is ready when h_ uses it.
    // pieces_ comes last and begins the drawing.
    SceneWriter(const ProjectDocument& doc, DxfWriter& w, const ParallelWrite& parallel)
        : doc_(doc), t_(dxf_text_factor(doc.properties.survey_scale)),
          k_(symbol_scale_factor(doc.properties.survey_scale)), h_(1.6 * t_), pieces_(w, parallel) {}

    // The calls fix the order of the entities in the drawing, as the pieces keep the order in
    // which they are added. finish() has to run while this object still lives, because jobs read
    // its members.
    DxfSceneStats write() {
        boundaries();
        tin_faces();
        contours();
        structural_lines();
        write_dxf_symbols(pieces_, doc_, k_);
        grid();
        survey_points();
        return pieces_.finish();
    }

private:
    static std::string text_value(const DxfEntityPiece& out, const QString& s) {
        return dxf_string_value(s, out.version());
    }

    // Each group's jobs write its records through `this`.
    void boundaries() {
        // Only the weight may refer to this local name: it stays in add_ranges, while the write
        // function is copied into jobs that can run after this method has returned and so goes
        // through doc_.
        const auto& rings = doc_.completed_contours;
        // The weight only decides where pieces are cut: two numbers a vertex plus 8 for the rest,
        // so a ring of 100 points counts 208.
        pieces_.add_ranges(rings.size(), [&](std::size_t i) { return 2 * rings[i].size() + 8; },
                           [this](DxfScenePiece& out, std::size_t i) {
                               boundary(out.entities, doc_.completed_contours[i]);
                           });
    }

    void tin_faces() {
        pieces_.add_ranges(doc_.tin_triangles.size(), [](std::size_t) { return 12; },
                           [this](DxfScenePiece& out, std::size_t i) {
                               tin_face(out.entities, doc_.tin_triangles[i]);
                           });
    }

    void contours() {
        for (const ElevationContour& contour : doc_.elevation_contours) {
            const ElevationContour* level = &contour;
            // Smoothing doubles the vertices twice.
            pieces_.add_ranges(level->polylines.size(),
                               [level](std::size_t i) { return 8 * level->polylines[i].size() + 8; },
                               [level](DxfScenePiece& out, std::size_t i) {
                                   contour_line(out.entities, *level, level->polylines[i]);
                               });
        }
    }

    void structural_lines() {
        const auto& records = doc_.structural_lines;
        pieces_.add_ranges(records.size(),
                           [&](std::size_t i) {
                               // A record with 10 base points and 3 generated ones weighs 20 + 36
                               // + 1 = 57; the 1 gives an empty record a weight too.
                               return 2 * records[i].base.size() + 12 * records[i].generated.size() + 1;
                           },
                           [this](DxfScenePiece& out, std::size_t i) {
                               structural_line(out.entities, doc_.structural_lines[i]);
                           });
    }

    void grid() {
        pieces_.add_ranges(doc_.grid_nodes.size(), [](std::size_t) { return 12; },
                           [this](DxfScenePiece& out, std::size_t i) {
                               grid_cross(out.entities, doc_.grid_nodes[i]);
                           });
    }

    void survey_points() {
        // The set must be complete before the jobs below are added, since they read it without a
        // lock. Jobs of earlier groups may still be running, but their record functions do not
        // touch it.
        for (const StructuralLine& record : doc_.structural_lines)
            for (const PointPtr& g : record.generated)
                if (g)
                    generated_.insert(g->name);
        pieces_.add_ranges(doc_.points.size(), [](std::size_t) { return 10; },
                           [this](DxfScenePiece& out, std::size_t i) {
                               survey_point(out.entities, doc_.points[i]);
                           });
    }

    // ---- one record each

    static void boundary(DxfEntityPiece& out, const SurfaceBoundary& ring) {
        const DxfProps p = DxfProps::on(kLayerBoundary, 1, kDxfThinLineweight);
        const std::vector<QPointF> v = dxf_plan_vertices(ring);
        // The polyline has one elevation for all vertices, so the first set point speaks for the
        // ring; without one it is 0.
        const Point* first = first_point(ring);
        out.lwpolyline(p, v.data(), v.size(), first ? first->height : 0.0, true);
    }

    static void tin_face(DxfEntityPiece& out, const TinTriangle& tri) {
        if (!tri[0] || !tri[1] || !tri[2])
            return;
        const DxfProps p = DxfProps::on(kLayerTinSurface, 8);
        const DxfVec3 a{tri[0]->east, tri[0]->north, tri[0]->height};
        const DxfVec3 b{tri[1]->east, tri[1]->north, tri[1]->height};
        const DxfVec3 c{tri[2]->east, tri[2]->north, tri[2]->height};
        // A 3DFACE has four corners; repeating the third makes it a triangle.
        out.face3d(p, a, b, c, c);
    }

    static void contour_line(DxfEntityPiece& out, const ElevationContour& contour, const Polyline& line) {
        // The weights here are in hundredths of a millimetre and are the entity's own, 0.25 and
        // 0.40 mm, in place of the 13 and 30 in the layer table.
        const DxfProps thin = DxfProps::on(kLayerContourLine, 33, 25);
        const DxfProps index = DxfProps::on(kLayerIndexContours, 33, 40);
        const Polyline smooth = contour_smoothing::_smooth_contour_polyline(line, 2);
        out.lwpolyline(contour.thick ? index : thin, smooth.data(), smooth.size(), contour.elevation, false);
    }

    void structural_line(DxfEntityPiece& out, const StructuralLine& record) const {
        if (record.is_cliff())
            return;
        const DxfProps line = DxfProps::on(kLayerStructuralLine);
        const DxfProps point = DxfProps::on(kLayerStructuralLinePoint);
        const DxfProps height = DxfProps::on(kLayerStructuralLinePointHight);
        const DxfProps name = DxfProps::on(kLayerStructuralLinePointNum);
        if (record.base.size() >= 2) {
            const std::vector<QPointF> v = dxf_plan_vertices(record.base);
            const Point* first = first_point(record.base);
            out.lwpolyline(line, v.data(), v.size(), first ? first->height : 0.0, false);
        }
        for (const PointPtr& g : record.generated) {
            if (!g)
                continue;
            out.point(point, {g->east, g->north, g->height});
            DxfText label;
            label.height = h_;
            // Both labels start one label height to the right, the height below the point and the
            // name above it. With h_ = 1.6, a point at (100, 200) gets them at (101.6, 198.4) and
            // (101.6, 201.6).
            label.at = {g->east + h_, g->north - h_, g->height};
            label.value = format_fixed(g->height, 2);
            out.text(height, label);
            label.at = {g->east + h_, g->north + h_, g->height};
            label.value = text_value(out, g->name);
            if (!label.value.empty())
                out.text(name, label);
        }
    }

    void grid_cross(DxfEntityPiece& out, const GridNode& node) const {
        const DxfProps p = DxfProps::on(kLayerGrid, 3);
        const double half = 3.0 * k_;
        const double e = node.east, n = node.north;
        if (!std::isfinite(e - half) || !std::isfinite(e + half) || !std::isfinite(n - half) ||
            !std::isfinite(n + half))
            return;
        out.line(p, {e - half, n, 0.0}, {e + half, n, 0.0});
        out.line(p, {e, n - half, 0.0}, {e, n + half, 0.0});
    }

    void survey_point(DxfEntityPiece& out, const PointPtr& p) const {
        // The match is by name, not by object: a point that shares its name with a generated point
        // of a structural line is left out here.
        if (!p || (!generated_.isEmpty() && generated_.contains(p->name)))
            return;
        const DxfProps point = DxfProps::on(kLayerElevationPoints);
        const DxfProps name = DxfProps::on(kLayerElevationPointsNum);
        const DxfProps height = DxfProps::on(kLayerElevationPointsHight);
        const DxfProps annotation = DxfProps::on(kLayerElevationPointsTxt);
        out.point(point, {p->east, p->north, p->height});

        DxfText label;
        label.height = h_;
        label.mirvel_style = true;
        label.value = text_value(out, p->name);
        if (!label.value.empty()) {
            // With t_ = 0.5 and a point at (100, 200), the name ends at (99.5, 200), the height
            // starts at (100.5, 200.25) and an annotation at (100.5, 199.5).
            label.at = {p->east - t_, p->north, 0.0};
            label.align_right = true;
            out.text(name, label);
            // The same label object goes on to the height and the annotation, which start right of
            // the point and must not inherit the alignment.
            label.align_right = false;
        }

        label.at = {p->east + t_, p->north + 0.5 * t_, 0.0};
        label.value = format_fixed(p->height, 2);
        out.text(height, label);

        if (!p->annotation.isEmpty()) {
            label.value = text_value(out, p->annotation);
            label.at = {p->east + t_, p->north - t_, 0.0};
            out.text(annotation, label);
        }
    }

    const ProjectDocument& doc_;
    const double t_;  // text factor
    const double k_;  // symbol factor
    const double h_;  // label height
    QSet<QString> generated_;  // the names of the structural lines' points
    DxfScenePieces pieces_;    // last: its jobs end before the rest goes
};

}  // namespace

DxfScenePieces::DxfScenePieces(DxfWriter& w, const ParallelWrite& parallel)
    : w_(w), parallel_(parallel), pipeline_(parallel, [this](DxfScenePiece& piece) {
          w_.append(piece.entities);
          refused_ += piece.refused_pattern_areas;
      }) {
    w_.begin();
}

void DxfScenePieces::add(Job job) {
    // The worker gets the writer's context and the job, not this object; the writer must therefore
    // outlive the pipeline.
    const DxfEntityContext* context = &w_.entity_context();
    pipeline_.submit([context, job = std::move(job)] {
        DxfScenePiece piece{DxfEntityPiece(*context)};
        job(piece);
        return piece;
    });
}

void DxfScenePieces::write_here(const Job& job) {
    // The job below writes straight into the drawing, so the pieces queued before it have to be in
    // first.
    pipeline_.finish();
    DxfScenePiece piece{DxfEntityPiece(w_.entity_context())};
    // Parts that the piece spills while the job runs go out at once; the append after the job
    // writes what is left.
    piece.entities.spill_to([this](const DxfEntityPiece& part) { w_.append(part); });
    job(piece);
    w_.append(piece.entities);
    refused_ += piece.refused_pattern_areas;
}

DxfSceneStats DxfScenePieces::finish() {
    // The writer may only close the drawing after the last piece, and refused_ and the entity
    // count are final only then.
    pipeline_.finish();
    w_.finish();
    DxfSceneStats stats;
    stats.refused_pattern_areas = refused_;
    stats.entities = w_.entity_count();
    return stats;
}

DxfSceneStats write_scene_dxf(const ProjectDocument& doc, QIODevice& out, DxfVersion version,
                              const ParallelWrite& parallel) {
    DxfWriter writer(out, drawing_setup(doc, version));
    // The temporary SceneWriter, and with it the pipeline, ends before `writer` does, also when
    // write() throws.
    return SceneWriter(doc, writer, parallel).write();
}

DxfExportResult export_scene_to_dxf(const ProjectDocument& doc, const QString& path,
                                    DxfVersion version, const ParallelWrite& parallel) {
    DxfExportResult result;
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    // A folder that does not exist passes this test and is left to open() to report.
    if (folder.isDir() && !folder.isWritable()) {
        result.status = DxfExportResult::Status::NoWritePermission;
        return result;
    }
    QSaveFile file(path);
    // Cleared first, so that a value left by an earlier call is not taken for the reason of this
    // failure.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        const int reason = errno;
        result.status = reason == EACCES || reason == EPERM || reason == EROFS ||
                                file.error() == QFileDevice::PermissionsError
                            ? DxfExportResult::Status::NoWritePermission
                            : DxfExportResult::Status::Failed;
        result.error = file.errorString();
        return result;
    }
    // The status is still Failed from its default, so the handlers only add the message;
    // cancelWriting() makes QSaveFile discard the temporary file.
    try {
        const DxfSceneStats stats = write_scene_dxf(doc, file, version, parallel);
        result.refused_pattern_areas = stats.refused_pattern_areas;
        result.entities = stats.entities;
    } catch (const std::exception& e) {
        file.cancelWriting();
        result.error = QString::fromUtf8(e.what());
        return result;
    } catch (...) {
        file.cancelWriting();
        result.error = QStringLiteral("unknown error");
        return result;
    }
    result.bytes = file.size();
    // The target is replaced only here, and a write error that QSaveFile noted earlier makes this
    // call fail.
    if (!file.commit()) {
        result.status = file.error() == QFileDevice::PermissionsError
                            ? DxfExportResult::Status::NoWritePermission
                            : DxfExportResult::Status::Failed;
        result.error = file.errorString();
        return result;
    }
    result.status = DxfExportResult::Status::Written;
    return result;
}
