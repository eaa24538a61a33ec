#pragma once

#include <QString>
#include <memory>

// An undoable change of the document or the view. Redo calls execute() again.
class Command {
public:
    explicit Command(QString description = {}) : description_(std::move(description)) {}
    virtual ~Command() = default;

    virtual void execute() {}
    virtual void undo() {}

    const QString& description() const { return description_; }
    // The description when it is non-empty, else the command's type name.
    QString name() const;

protected:
    void set_description(QString d) { description_ = std::move(d); }

private:
    QString description_;
};

using CommandPtr = std::shared_ptr<Command>;
