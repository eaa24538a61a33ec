#pragma once

#include <QString>
#include <QTemporaryDir>

// Runs a test in a fresh temporary working directory and restores the old one after.
// Tests that write the settings file or a log use it, since ctest runs them in parallel.
class TempCwd {
public:
    TempCwd();
    ~TempCwd();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    QByteArray read(const QString& name) const;

private:
    QTemporaryDir dir_;
    QString previous_;
};
