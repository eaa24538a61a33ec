#pragma once

#include <QApplication>

// The GUI application object: an error escaping any event handler goes to the crash hook
// instead of ending the program.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
