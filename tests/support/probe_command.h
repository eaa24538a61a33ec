#pragma once

#include "core/commands/command.h"
#include "core/models/project_document.h"
#include "support/fake_canvas.h"
#include "support/temp_cwd.h"
#include "core/support/debug_log.h"

#include <QStringList>
#include <memory>
#include <stdexcept>

// An error type with a plain name, so the log shows it as ValueError('...').
struct ValueError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace probe_command {

// A command that counts its calls and fails on request.
class Probe : public Command {
public:
    explicit Probe(QString description = QStringLiteral("Проба")) : Command(std::move(description)) {}
    int executed = 0;
    int undone = 0;
    bool fail_execute = false;
    bool fail_undo = false;
    int* shared = nullptr;  // changed before a failure, to show the change stays

    void execute() override {
        ++executed;
        if (shared)
            ++*shared;
        if (fail_execute)
            throw ValueError("bad value");
    }
    void undo() override {
        ++undone;
        if (fail_undo)
            throw std::runtime_error("cannot undo");
    }
};

inline std::shared_ptr<Probe> probe(QString description = QStringLiteral("Проба")) {
    return std::make_shared<Probe>(std::move(description));
}

// A document in a fresh working directory, with the lines its debug log received.
struct LoggedDocument {
    TempCwd cwd;
    ProjectDocument doc;
    FakeCanvas canvas;

    QStringList log() const {
        QString text = QString::fromUtf8(cwd.read(debug_log::file_name()));
        QStringList lines = text.split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
};

}  // namespace probe_command
