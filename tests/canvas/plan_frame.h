#pragma once

#include "canvas/drawing_widget.h"
#include "support/fake_shell.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// An 800 x 600 canvas on a fresh document whose two corner points fix the extent at
// 0..max_east east and 0..max_north north, the view shifted half a pixel so that the
// mapping's whole pixels land on pixel centres (for the default extent, 1 px per metre:
// pixel column 50 + east, pixel row 549 - north); the cross cursor out of the way and
// no point names. Frames are rendered offscreen through paintFrame.
struct PlanFrame {
    ProjectDocument doc;
    FakeShell shell;
    std::unique_ptr<DrawingWidget> canvas;

    explicit PlanFrame(double max_east = 700, double max_north = 500) {
        canvas = std::make_unique<DrawingWidget>(doc, shell);
        canvas->resize(800, 600);
        canvas->set_view(1.0, 0.5, 0.5);
        canvas->mouse_position = QPointF(-500, -500);
        doc.points.push_back(make_point("c0", 0, 0, 0));
        doc.points.push_back(make_point("c1", max_north, max_east, 0));
        shell.toggles.show_point_names = false;
    }

    QImage render() {
        QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        canvas->paintFrame(painter, QRect(0, 0, 800, 600));
        painter.end();
        return image;
    }
};

// A small plan with every heavy layer: a lattice of 15 x 11 points 50 m apart (height
// row + column), its TIN of two triangles a cell and 12 contours across it, an index
// contour every fifth. Returns the lattice in row order.
inline std::vector<PointPtr> add_lattice_plan(ProjectDocument& doc) {
    std::vector<PointPtr> lattice;
    for (int r = 0; r <= 10; ++r)
        for (int c = 0; c <= 14; ++c) {
            doc.points.push_back(make_point(QString::number(r * 15 + c), 50.0 * r, 50.0 * c, r + c));
            lattice.push_back(doc.points.back());
        }
    auto at = [&](int r, int c) { return lattice[std::size_t(r * 15 + c)]; };
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 14; ++c) {
            doc.tin_triangles.push_back({at(r, c), at(r, c + 1), at(r + 1, c + 1)});
            doc.tin_triangles.push_back({at(r, c), at(r + 1, c + 1), at(r + 1, c)});
        }
    for (int k = 0; k < 12; ++k) {
        ElevationContour c;
        c.elevation = k;
        c.thick = k % 5 == 0;
        c.polylines = {{{10.0 + 40 * k, 20}, {30.0 + 40 * k, 200}, {60.0 + 40 * k, 260}, {20.0 + 40 * k, 480}}};
        doc.elevation_contours.push_back(c);
    }
    return lattice;
}

// Whether a pixel's colour is within tol of the wanted one in each channel.
inline ::testing::AssertionResult colour_near(const QColor& got, const QColor& want, int tol = 12) {
    if (std::abs(got.red() - want.red()) <= tol && std::abs(got.green() - want.green()) <= tol &&
        std::abs(got.blue() - want.blue()) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.red() << "," << got.green() << ","
                                         << got.blue() << ") want (" << want.red() << ","
                                         << want.green() << "," << want.blue() << ")";
}
