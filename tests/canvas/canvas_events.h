/*
 * Sets up a canvas for a test and feeds widgets synthetic mouse, wheel and key events. The mouse
 * helpers go through one function that builds the event. QApplication::sendEvent delivers
 * directly, so a helper returns once the widget has handled its event; a QApplication must exist
 * first.
 */
#pragma once

#include "canvas/drawing_widget.h"
#include "support/fake_shell.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <memory>

// A canvas on a fresh document with a recording shell, sized and shown offscreen.
struct CanvasFixture {
    // The document and shell are declared before the canvas, so they outlive it on destruction.
    ProjectDocument doc;
    FakeShell shell;
    std::unique_ptr<DrawingWidget> canvas;

    explicit CanvasFixture(int width = 800, int height = 600) {
        canvas = std::make_unique<DrawingWidget>(doc, shell);
        canvas->resize(width, height);
        canvas->show();
    }
    DrawingWidget& w() { return *canvas; }

    void add_point(double north, double east, const QString& name = QStringLiteral("p")) {
        doc.points.push_back(make_point(name, north, east, 0.0));
    }
};

inline void send_mouse(QWidget& w, QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
                       Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(pos), QPointF(w.mapToGlobal(pos)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

inline void press(QWidget& w, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton) {
    send_mouse(w, QEvent::MouseButtonPress, pos, button, button);
}

// Qt reports the buttons still held after a release, so the released one is not among them.
inline void release(QWidget& w, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton) {
    send_mouse(w, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

// A move has no button of its own; pass the held ones in buttons to simulate a drag.
inline void move(QWidget& w, const QPoint& pos, Qt::MouseButtons buttons = Qt::NoButton) {
    send_mouse(w, QEvent::MouseMove, pos, Qt::NoButton, buttons);
}

inline void double_click(QWidget& w, const QPoint& pos, Qt::MouseButton button) {
    send_mouse(w, QEvent::MouseButtonDblClick, pos, button, button);
}

// One wheel notch (120 eighths of a degree) up (+1) or down (-1), or no vertical delta (0).
inline void wheel(QWidget& w, const QPoint& pos, int notches) {
    // The pixel delta stays null, so only the angle carries the turn: -1 gives -120.
    QWheelEvent event(QPointF(pos), QPointF(w.mapToGlobal(pos)), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&w, &event);
}

inline void key(QWidget& w, int k) {
    QKeyEvent event(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}
