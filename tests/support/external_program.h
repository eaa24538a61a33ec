#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// Independent readers that the export tests run as programs (GDAL, qpdf, poppler, assimp).
namespace external_program {

struct Run {
    bool found = false;
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program from PATH to its end; found is false when it is not installed.
inline Run run(const QString& program, const QStringList& args, int timeout_ms = 120000) {
    Run r;
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return r;
    r.found = true;
    QProcess proc;
    proc.start(path, args);
    if (!proc.waitForFinished(timeout_ms)) {
        proc.kill();
        proc.waitForFinished();
        return r;
    }
    r.exit_code = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    r.out = proc.readAllStandardOutput();
    r.err = proc.readAllStandardError();
    return r;
}

// The same, failing the calling test with a clear message when the program is missing
// or does not exit with 0; returns standard output.
#define RUN_READER(out_var, program, ...)                                                        \
    QByteArray out_var;                                                                          \
    {                                                                                            \
        const external_program::Run run_ = external_program::run(program, __VA_ARGS__);          \
        ASSERT_TRUE(run_.found) << qPrintable(QString(program))                                  \
                                << " is not installed (the scripts' package list installs it)";  \
        ASSERT_EQ(run_.exit_code, 0) << qPrintable(QString(program)) << ": " << run_.err.toStdString() \
                                     << run_.out.toStdString();                                  \
        out_var = run_.out;                                                                      \
    }

}  // namespace external_program
