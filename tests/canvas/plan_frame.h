#pragma once

#include "canvas/drawing_widget.h"
#include "support/fake_shell.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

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

// Whether a pixel's colour is within tol of the wanted one in each channel.
inline ::testing::AssertionResult colour_near(const QColor& got, const QColor& want, int tol = 12) {
    if (std::abs(got.red() - want.red()) <= tol && std::abs(got.green() - want.green()) <= tol &&
        std::abs(got.blue() - want.blue()) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.red() << "," << got.green() << ","
                                         << got.blue() << ") want (" << want.red() << ","
                                         << want.green() << "," << want.blue() << ")";
}
