/*
 * Points the process-wide working directory at a temporary folder for the object's lifetime.
 */
#include "support/temp_cwd.h"

#include <QDir>
#include <QFile>

TempCwd::TempCwd() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
// Runs before dir_ is destroyed, so the folder is no longer current when it is removed.
TempCwd::~TempCwd() { QDir::setCurrent(previous_); }

QByteArray TempCwd::read(const QString& name) const {
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
