#pragma once

#include "canvas/canvas_events.h"
#include "support/temp_cwd.h"

#include <gtest/gtest.h>
#include <initializer_list>

// A canvas in English with survey points to pick: clicks on a point's own pixel and
// right presses whose context menu is answered with an entry's index.
struct PickFixture : ::testing::Test {
    TempCwd cwd;
    CanvasFixture f;

    PickFixture() { f.shell.global_settings.language = QStringLiteral("English"); }

    DrawingWidget& w() { return f.w(); }
    PointPtr add(double north, double east, const char* name) {
        f.add_point(north, east, QString::fromUtf8(name));
        return f.doc.points.back();
    }
    QPoint at(const PointPtr& p) { return w()._build_scene_state().to_screen_point(*p).toPoint(); }
    void click(const PointPtr& p) { press(w(), at(p)); }
    void clicks(std::initializer_list<PointPtr> points) {
        for (const PointPtr& p : points)
            click(p);
    }
    void menu(int entry) {
        f.shell.context_menu_answers.push_back(entry);
        press(w(), QPoint(400, 300), Qt::RightButton);
    }
};
