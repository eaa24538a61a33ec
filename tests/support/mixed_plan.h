/*
 * Fills a document with plan data whose random part comes from a fixed seed, so repeated runs of
 * one build get the same plan. Points are made first, because the triangles, the boundary and the
 * structural line bases hold pointers to those same objects. Areas, hachures and generated points
 * create their own points, which are not added to doc.points. The shapes are only material for
 * writers: triangles and contour lines through random positions may cross.
 */
#pragma once

#include "core/models/project_document.h"

#include <QPointF>
#include <QString>
#include <random>
#include <vector>

// A plan of a few thousand records with every kind the exporters write: points with
// Cyrillic, empty and multi-line names and annotations, a TIN with shared and incomplete
// entries, contours, a boundary, structural lines with their points, every area kind
// (one with a pattern of megabytes, one too large for a pattern), every hachure kind and
// the grid. Enough records
// for the writers to cut each group into several pieces.
inline void fill_mixed_plan(ProjectDocument& doc, int points = 3000) {
    doc.properties.survey_scale = QStringLiteral("500");
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> along(0.0, 400.0), height(90.0, 130.0);
    std::vector<PointPtr> p;
    for (int i = 0; i < points; ++i) {
        QString name = QString::number(i + 1);
        // Indexes 1, 98 and 195 get the prefixed name, 2 and 213 an empty one, 3 and 404 one with
        // a line break. With the default count no index meets two of these tests.
        if (i % 97 == 1)
            name = QStringLiteral("Репер %1").arg(i);
        if (i % 211 == 2)
            name.clear();
        if (i % 401 == 3)
            name = QStringLiteral("два\nряда ^ %1").arg(i);
        const QString annotation = i % 13 == 0 ? QStringLiteral("колодец \"А\"") : QString();
        p.push_back(make_point(name, along(rng), along(rng), height(rng), annotation));
        doc.points.push_back(p.back());
    }
    // Each triangle shares two points with the next: (0, 1, 2), then (1, 2, 3). The default 3000
    // points give 2998 triangles, of which six, from i = 7 to i = 2512, lack their third vertex.
    for (int i = 0; i + 2 < points; ++i) {
        TinTriangle t{p[std::size_t(i)], p[std::size_t(i + 1)], p[std::size_t(i + 2)]};
        if (i % 501 == 7)
            t[2] = nullptr;
        doc.tin_triangles.push_back(t);
    }
    for (int level = 0; level < 40; ++level) {
        ElevationContour c;
        c.elevation = 90.0 + 0.5 * level;
        c.thick = level % 10 == 0;
        for (int line = 0; line < 6; ++line) {
            Polyline poly;
            // The six lines of a level have 5, 12, 19, 26, 33 and 40 vertices.
            for (int v = 0; v < 5 + 7 * line; ++v)
                poly.push_back(QPointF(along(rng), along(rng)));
            c.polylines.push_back(poly);
        }
        doc.elevation_contours.push_back(c);
    }
    doc.completed_contours.push_back({p[0], p[1], p[2], p[3]});
    for (int s = 0; s < 30; ++s) {
        StructuralLine line;
        // The last line reads p[59], so the function needs at least 60 points.
        line.base = {p[std::size_t(10 + s)], p[std::size_t(20 + s)], p[std::size_t(30 + s)]};
        for (int g = 0; g < 4; ++g)
            line.generated.push_back(make_point(QStringLiteral("SL_%1_%2").arg(s).arg(g), 50.0 + s, 50.0 + g, 100.0 + g));
        doc.structural_lines.push_back(line);
    }
    // Takes east before north, while make_point takes north first. For (0, 0, 20) the corners are,
    // as (east, north), (0, 0), (20, 0), (24, 20) and (-6, 16).
    const auto area = [](double east, double north, double size) {
        AreaSymbol a;
        a.contour = {make_point(QStringLiteral("a"), north, east, 0.0),
                     make_point(QStringLiteral("b"), north, east + size, 0.0),
                     make_point(QStringLiteral("c"), north + size, east + 1.2 * size, 0.0),
                     make_point(QStringLiteral("d"), north + 0.8 * size, east - 0.3 * size, 0.0)};
        return a;
    };
    // The largest size here, 22, spans 33 from west to east, so a step of 40 keeps neighbours in a
    // row apart.
    for (int i = 0; i < 3; ++i) {
        doc.forest_areas.push_back(area(40.0 * i, 0.0, 20.0 + i));
        doc.grass_areas.push_back(area(40.0 * i, 40.0, 20.0 + i));
        doc.bush_areas.push_back(area(40.0 * i, 80.0, 20.0 + i));
        doc.lawn_areas.push_back(area(40.0 * i, 120.0, 20.0 + i));
        doc.stone_areas.push_back(area(40.0 * i, 160.0, 20.0 + i));
    }
    doc.stone_areas.push_back(area(200.0, 0.0, 100.0));     // a pattern of megabytes
    doc.grass_areas.push_back(area(0.0, 1000.0, 50000.0));  // too large for a pattern
    const auto line_symbol = [](double east, bool circles) {
        LineSymbol s;
        // The upper edge has three points and the lower two, so a reader of this data cannot pair
        // them by index.
        s.upper = {make_point(QStringLiteral("u1"), 300.0, east, 5.0), make_point(QStringLiteral("u2"), 300.0, east + 10.0, 5.0),
                   make_point(QStringLiteral("u3"), 302.0, east + 20.0, 5.0)};
        s.lower = {make_point(QStringLiteral("l1"), 297.0, east, 4.0), make_point(QStringLiteral("l2"), 297.0, east + 10.0, 4.0)};
        for (int k = 0; k < 8; ++k)
            s.strokes.push_back({east + k, 300.0, east + k, 297.0});
        if (circles) {
            s.circles = {{east, 301.0, 0.3}, {east + 1.0, 301.0, 0.0}};
            s.has_circles = true;
        }
        return s;
    };
    for (int i = 0; i < 25; ++i) {
        doc.cliff_symbols.push_back(line_symbol(30.0 * i, false));
        doc.rock_symbols.push_back(line_symbol(30.0 * i + 5.0, false));
        doc.slope_symbols.push_back(line_symbol(30.0 * i + 10.0, false));
        doc.slope_fortified_symbols.push_back(line_symbol(30.0 * i + 15.0, true));
    }
    // Integer division picks the row: i = 45 gives (50, 20), in a grid of 20 by 20 nodes.
    for (int i = 0; i < 400; ++i)
        doc.grid_nodes.push_back({10.0 * (i % 20), 10.0 * (i / 20)});
}
