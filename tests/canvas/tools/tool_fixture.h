#pragma once

#include "actions/stack_actions.h"
#include "canvas/canvas_events.h"
#include "support/temp_cwd.h"

#include <gtest/gtest.h>

// A canvas of 800 x 600 px whose two corner points "c0" (0, 0) and "c1" (100, 100) fix
// the extent at 0..100 m north and east: 5 px per metre, (north 0, east 0) at pixel
// (50, 550). The working folder is a temporary one, for the debug log of the commands.
struct ToolTest : ::testing::Test {
    TempCwd cwd;
    CanvasFixture f;
    PointPtr c0, c1;

    ToolTest() {
        c0 = make_point("c0", 0, 0, 0);
        c1 = make_point("c1", 100, 100, 0);
        f.doc.points.replace({c0, c1});
    }
    DrawingWidget& w() { return f.w(); }
    ProjectDocument& doc() { return f.doc; }
    FakeShell& shell() { return f.shell; }

    // A point appended to `points`.
    PointPtr add(const char* name, double north, double east, double height = 0.0) {
        PointPtr p = make_point(QString::fromUtf8(name), north, east, height);
        f.doc.points.push_back(p);
        return p;
    }
    // The widget pixel of a ground position (exact for whole metres).
    static QPoint px(double north, double east) {
        return QPoint(int(50 + 5 * east), int(550 - 5 * north));
    }
    void click(double north, double east, Qt::MouseButton b = Qt::LeftButton) {
        press(w(), px(north, east), b);
        release(w(), px(north, east), b);
    }
    void right_click_answering(std::optional<int> answer, const QPoint& at = QPoint(400, 300)) {
        f.shell.context_menu_answers.push_back(answer);
        press(w(), at, Qt::RightButton);
        release(w(), at, Qt::RightButton);
    }
    QStringList last_menu() const {
        return f.shell.context_menus.empty() ? QStringList() : f.shell.context_menus.back().texts();
    }
    void undo() { undo_last_action(w().context()); }
    void redo() { redo_last_action(w().context()); }
    QString last_command() const { return f.doc.last_command.name.value_or(QString()); }
};
