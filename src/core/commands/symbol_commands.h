#pragma once

#include "core/commands/canvas_port.h"
#include "core/models/project_document.h"
#include "core/commands/command.h"
#include "core/models/records.h"

#include <optional>

// The list of line symbols a command works on.
using LineSymbolList = Collection<LineSymbol> ProjectDocument::*;

// Appends a line symbol to one of the hachure lists; undo removes the entry it appended.
class LineSymbolCreateCommand : public Command {
public:
    void execute() override;
    void undo() override;

    const LineSymbol& symbol() const { return symbol_; }
    int insert_index() const { return insert_index_; }

protected:
    LineSymbolCreateCommand(QString description, LineSymbolList list, ProjectDocument& doc,
                            CanvasPort& canvas, LineSymbol symbol);

    // Called after the symbol was appended (execute) and after undo took it out.
    virtual void after_append() {}
    virtual void after_unappend() {}

    ProjectDocument& doc_;
    CanvasPort& canvas_;

private:
    LineSymbolList list_;
    LineSymbol symbol_;
    int insert_index_ = -1;
};

// Removes the line symbol at an index; an index outside the list leaves everything as it is.
class LineSymbolDeleteCommand : public Command {
public:
    void execute() override;
    void undo() override;

    int index() const { return index_; }
    const std::optional<LineSymbol>& removed_symbol() const { return removed_symbol_; }

protected:
    LineSymbolDeleteCommand(QString description, LineSymbolList list, ProjectDocument& doc,
                            CanvasPort& canvas, int index);

    // Called after the symbol was taken out (execute) or put back (undo).
    virtual void after_remove() {}
    virtual void after_restore() {}

    ProjectDocument& doc_;
    CanvasPort& canvas_;

private:
    LineSymbolList list_;
    int index_;
    std::optional<LineSymbol> removed_symbol_;
};

// An unfortified slope.
class SlopeCreateCommand : public LineSymbolCreateCommand {
public:
    SlopeCreateCommand(ProjectDocument& doc, CanvasPort& canvas, LineSymbol symbol);
};

class SlopeDeleteCommand : public LineSymbolDeleteCommand {
public:
    SlopeDeleteCommand(ProjectDocument& doc, CanvasPort& canvas, int index);
};

// A fortified slope.
class SlopeFortifiedCreateCommand : public LineSymbolCreateCommand {
public:
    SlopeFortifiedCreateCommand(ProjectDocument& doc, CanvasPort& canvas, LineSymbol symbol);
};

class SlopeFortifiedDeleteCommand : public LineSymbolDeleteCommand {
public:
    SlopeFortifiedDeleteCommand(ProjectDocument& doc, CanvasPort& canvas, int index);
};

// A rock.
class RockCreateCommand : public LineSymbolCreateCommand {
public:
    RockCreateCommand(ProjectDocument& doc, CanvasPort& canvas, LineSymbol symbol);
};

class RockDeleteCommand : public LineSymbolDeleteCommand {
public:
    RockDeleteCommand(ProjectDocument& doc, CanvasPort& canvas, int index);
};

// A cliff: the symbol plus its cliff record in the structural lines.
class CliffCreateCommand : public LineSymbolCreateCommand {
public:
    CliffCreateCommand(ProjectDocument& doc, CanvasPort& canvas, LineSymbol symbol);

    const StructuralLine& struct_record() const { return struct_record_; }

protected:
    void after_append() override;
    void after_unappend() override;

private:
    StructuralLine struct_record_;
};

// Deletes a cliff and the first cliff record of the structural lines. Undo appends that
// record again only when one was removed (a freshly opened project has none).
class CliffDeleteCommand : public LineSymbolDeleteCommand {
public:
    CliffDeleteCommand(ProjectDocument& doc, CanvasPort& canvas, int index);

    const std::optional<StructuralLine>& struct_record() const { return struct_record_; }

protected:
    void after_remove() override;
    void after_restore() override;

private:
    std::optional<StructuralLine> struct_record_;
};
