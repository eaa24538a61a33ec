#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Files of the tests: the committed fixtures in tests/data and whatever a test wrote.
namespace test_files {

// The whole file, or empty bytes when it cannot be read.
inline QByteArray read_all(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The path of a fixture of tests/data by its file name.
inline QString fixture_path(const QString& name) { return QStringLiteral(MIRVEL_TEST_DATA "/") + name; }

// A fixture of tests/data by its file name.
inline QByteArray fixture(const QString& name) { return read_all(fixture_path(name)); }

}  // namespace test_files
