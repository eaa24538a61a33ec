/*
 * Wraps Qt's event delivery in a catch-all: an exception from a handler is reported and the event
 * counts as unhandled.
 */
#include "gui/application.h"

#include "gui/crash_hook.h"

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        crash_hook::report_current_exception();
        return false;
    }
}
