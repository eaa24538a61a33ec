// Writes the project that the symbol benchmarks open: a jittered lattice of survey points
// with its TIN, contours and grid, and every terrain-symbol kind many times over.
//
//   make_symbols_project OUT.json [--points N] [--areas N] [--hachures N] [--scale S]
//
// Defaults: 100,000 points about 5 m apart (rows of 317), 200 areas of each of the five kinds (12-vertex
// rings about 50 m across), 200 records of each hachure kind (10-vertex upper edges
// 100 m long with about 50 strokes; fortified slopes with a circle every fourth stroke),
// scale 500. The same arguments always give the same file.
#include "core/commands/build_tin_command.h"
#include "core/geometry/rings.h"
#include "core/io/project_file_writer.h"
#include "core/models/project_document.h"
#include "core/support/local_clock.h"
#include "survey_lattice.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

// The build command's canvas: nothing to show.
class NoCanvas : public CanvasPort {
public:
    void refresh_view() override {}
    void invalidate_layer_caches() override {}
    void request_repaint() override {}
};

PointPtr own_point(double east, double north, double height = 0.0) {
    return make_point(QString(), north, east, height);
}

}  // namespace

int main(int argc, char** argv) {
    QString out;
    int n_points = 100000, n_areas = 200, n_hachures = 200;
    QString scale = QStringLiteral("500");
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--points" && i + 1 < argc)
            n_points = std::atoi(argv[++i]);
        else if (a == "--areas" && i + 1 < argc)
            n_areas = std::atoi(argv[++i]);
        else if (a == "--hachures" && i + 1 < argc)
            n_hachures = std::atoi(argv[++i]);
        else if (a == "--scale" && i + 1 < argc)
            scale = QString::fromLocal8Bit(argv[++i]);
        else
            out = QString::fromLocal8Bit(argv[i]);
    }
    if (out.isEmpty() || n_points < 4 || n_areas < 0 || n_hachures < 0) {
        std::fprintf(stderr, "usage: make_symbols_project OUT.json [--points N] [--areas N] "
                             "[--hachures N] [--scale S]\n");
        return 2;
    }

    ProjectDocument doc;
    const QFileInfo info(out);
    doc.properties.project_name = info.completeBaseName();
    doc.properties.project_folder = info.absolutePath();
    doc.properties.survey_scale = scale;

    // Survey points and two triangles per lattice cell.
    std::vector<PointPtr> points;
    std::vector<TinTriangle> triangles;
    const int side = bench::survey_lattice(n_points, true, points, triangles);
    const double e0 = bench::kLatticeEast, n0 = bench::kLatticeNorth;
    const double extent = bench::kLatticeStep * (side - 1);
    std::mt19937 rng(20240614);
    doc.points.replace(points);
    const std::vector<PointPtr> hull = compute_convex_hull_points(points);
    doc.completed_contours.replace({SurfaceBoundary(hull.begin(), hull.end())});
    NoCanvas canvas;
    BuildTINCommand build(doc, canvas, triangles);
    build.execute();

    // Every symbol gets a cell of a square grid over the extent, in a shuffled order, and
    // lies near the cell's centre (neighbours overlap when the cells are small).
    const int symbols = 5 * n_areas + 4 * n_hachures;
    const int per_row = std::max(1, int(std::ceil(std::sqrt(double(std::max(1, symbols))))));
    const double cell = extent / per_row;
    std::vector<int> cells(std::size_t(per_row) * per_row);
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = int(i);
    std::shuffle(cells.begin(), cells.end(), rng);
    std::size_t next_cell = 0;
    std::uniform_real_distribution<double> wobble(-0.1, 0.1);
    auto place = [&](double& e, double& n) {
        const int c = cells[next_cell++ % cells.size()];
        e = e0 + cell * ((c % per_row) + 0.5 + wobble(rng));
        n = n0 + cell * ((c / per_row) + 0.5 + wobble(rng));
    };

    // Areas: 12-vertex rings of radius 20 to 30 m.
    std::uniform_real_distribution<double> radius(20.0, 30.0);
    for (Collection<AreaSymbol>* list : {&doc.forest_areas, &doc.grass_areas, &doc.bush_areas,
                                         &doc.stone_areas, &doc.lawn_areas}) {
        std::vector<AreaSymbol> areas;
        for (int i = 0; i < n_areas; ++i) {
            double ce, cn;
            place(ce, cn);
            AreaSymbol area;
            for (int v = 0; v < 12; ++v) {
                const double a = 2 * M_PI * v / 12, r = radius(rng);
                area.contour.push_back(own_point(ce + r * std::cos(a), cn + r * std::sin(a)));
            }
            areas.push_back(std::move(area));
        }
        list->replace(std::move(areas));
    }

    // Hachures: a gently bending upper edge of 10 vertices over 100 m, the lower edge
    // 8 m to its right, strokes every 2 m alternating between the full band and half of it.
    std::uniform_real_distribution<double> heading(0.0, 2 * M_PI);
    struct Kind { Collection<LineSymbol>* list; bool circles; };
    for (const Kind& kind : {Kind{&doc.cliff_symbols, false}, Kind{&doc.rock_symbols, false},
                             Kind{&doc.slope_symbols, false}, Kind{&doc.slope_fortified_symbols, true}}) {
        std::vector<LineSymbol> symbols;
        for (int i = 0; i < n_hachures; ++i) {
            const double h = heading(rng);
            const double ue = std::cos(h), un = std::sin(h);  // along the edge
            const double re = un, rn = -ue;                   // to its right
            double ce, cn;
            place(ce, cn);
            const double se = ce - 50.0 * ue - 4.0 * re, sn = cn - 50.0 * un - 4.0 * rn;
            auto upper_at = [&](double s, double& e, double& n) {
                const double bend = 3.0 * std::sin(s / 100.0 * M_PI);
                e = se + s * ue + bend * re;
                n = sn + s * un + bend * rn;
            };
            LineSymbol sym;
            for (int v = 0; v < 10; ++v) {
                double e, n;
                upper_at(100.0 * v / 9, e, n);
                sym.upper.push_back(own_point(e, n));
                sym.lower.push_back(own_point(e + 8.0 * re, n + 8.0 * rn));
            }
            for (int k = 0; k < 50; ++k) {
                double e, n;
                upper_at(1.0 + 2.0 * k, e, n);
                const double len = k % 2 == 0 ? 8.0 : 4.0;
                sym.strokes.push_back({e, n, e + len * re, n + len * rn});
                if (kind.circles && k % 4 == 0)
                    sym.circles.push_back({e + 6.0 * re + 1.0 * ue, n + 6.0 * rn + 1.0 * un, 0.3});
            }
            sym.has_circles = kind.circles;
            symbols.push_back(std::move(sym));
        }
        kind.list->replace(std::move(symbols));
    }

    try {
        write_project_file(out, ProjectFileInput{doc, ViewToggles{}, nullptr, ProjectFileForm::Save,
                                                 LocalDateTime{2024, 6, 14, 12, 0, 0, 0}});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(out), e.what());
        return 1;
    }
    std::printf("{\"file\": \"%s\", \"points\": %zu, \"triangles\": %zu, \"contours\": %zu, "
                "\"areas\": %d, \"hachures\": %d, \"scale\": \"%s\"}\n",
                qPrintable(out), doc.points.size(), doc.tin_triangles.size(),
                doc.elevation_contours.size(), 5 * n_areas, 4 * n_hachures, qPrintable(scale));
    return 0;
}
