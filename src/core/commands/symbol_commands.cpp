/*
 * Adds and deletes line symbols in document lists, with one shared implementation for each
 * direction. A pointer to member selects the list, so most concrete commands supply just that and
 * a description. Symbols are addressed by position, which makes undo depend on later changes to
 * the list having been undone first. The cliff commands also use hooks, called right after the
 * symbol list changes and before the repaint, to update `structural_lines`.
 */
#include "core/commands/symbol_commands.h"

#include "core/commands/commands_util.h"

#include <algorithm>

namespace {
// Accepts 0 to size - 1: for three symbols 0, 1 and 2, and for an empty list nothing.
bool inside(int index, std::size_t size) {
    return index >= 0 && static_cast<std::size_t>(index) < size;
}
}  // namespace

LineSymbolCreateCommand::LineSymbolCreateCommand(QString description, LineSymbolList list,
                                                 ProjectDocument& doc, CanvasPort& canvas,
                                                 LineSymbol symbol)
    : Command(std::move(description)),
      doc_(doc),
      canvas_(canvas),
      list_(list),
      symbol_(std::move(symbol)) {}

void LineSymbolCreateCommand::execute() {
    Collection<LineSymbol>& list = doc_.*list_;
    // The size before the append is the position of the new symbol: with four symbols present it
    // lands at 4. It is taken again on a redo, when the list may have another length.
    insert_index_ = static_cast<int>(list.size());
    list.push_back(symbol_);
    after_append();
    doc_.project_dirty = true;
    command_util::refresh(canvas_);
}

void LineSymbolCreateCommand::undo() {
    Collection<LineSymbol>& list = doc_.*list_;
    // A position past the end of a list that has since shrunk is skipped, as erasing there would
    // be undefined behaviour.
    if (inside(insert_index_, list.size()))
        list.erase(list.begin() + insert_index_);
    after_unappend();
    doc_.project_dirty = true;
    command_util::refresh(canvas_);
}

LineSymbolDeleteCommand::LineSymbolDeleteCommand(QString description, LineSymbolList list,
                                                 ProjectDocument& doc, CanvasPort& canvas,
                                                 int index)
    : Command(std::move(description)), doc_(doc), canvas_(canvas), list_(list), index_(index) {}

void LineSymbolDeleteCommand::execute() {
    Collection<LineSymbol>& list = doc_.*list_;
    // Cleared before the range check, so that undoing a run that found no symbol inserts nothing.
    removed_symbol_.reset();
    if (!inside(index_, list.size()))
        return;
    // The copy must be made before the erase, since it is what undo puts back.
    removed_symbol_ = list[static_cast<std::size_t>(index_)];
    list.erase(list.begin() + index_);
    after_remove();
    doc_.project_dirty = true;
    command_util::refresh(canvas_);
}

void LineSymbolDeleteCommand::undo() {
    Collection<LineSymbol>& list = doc_.*list_;
    if (removed_symbol_) {
        // The list may have shrunk since; then the symbol goes at the end.
        const std::size_t at = std::min(static_cast<std::size_t>(index_), list.size());
        // With index 5 and three symbols left, `at` is 3, the end of the list. The index can't be
        // negative here, because a symbol is held only after inside() accepted it.
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), *removed_symbol_);
        // Emptied so that a second undo without a run between them does not insert the symbol
        // twice.
        removed_symbol_.reset();
        after_restore();
    }
    doc_.project_dirty = true;
    command_util::refresh(canvas_);
}

// The pointer to member is what ties a command to its list; the create and delete commands of one
// kind must name the same one.
SlopeCreateCommand::SlopeCreateCommand(ProjectDocument& doc, CanvasPort& canvas, LineSymbol symbol)
    : LineSymbolCreateCommand(QStringLiteral("Создать откос"), &ProjectDocument::slope_symbols,
                              doc, canvas, std::move(symbol)) {}

SlopeDeleteCommand::SlopeDeleteCommand(ProjectDocument& doc, CanvasPort& canvas, int index)
    : LineSymbolDeleteCommand(QStringLiteral("Удалить откос"), &ProjectDocument::slope_symbols, doc,
                              canvas, index) {}

SlopeFortifiedCreateCommand::SlopeFortifiedCreateCommand(ProjectDocument& doc, CanvasPort& canvas,
                                                         LineSymbol symbol)
    : LineSymbolCreateCommand(QStringLiteral("Создать откос укреплённый"),
                              &ProjectDocument::slope_fortified_symbols, doc, canvas,
                              std::move(symbol)) {}

SlopeFortifiedDeleteCommand::SlopeFortifiedDeleteCommand(ProjectDocument& doc, CanvasPort& canvas,
                                                         int index)
    : LineSymbolDeleteCommand(QStringLiteral("Удалить откос укреплённый"),
                              &ProjectDocument::slope_fortified_symbols, doc, canvas, index) {}

RockCreateCommand::RockCreateCommand(ProjectDocument& doc, CanvasPort& canvas, LineSymbol symbol)
    : LineSymbolCreateCommand(QStringLiteral("Создать скалу"), &ProjectDocument::rock_symbols, doc,
                              canvas, std::move(symbol)) {}

RockDeleteCommand::RockDeleteCommand(ProjectDocument& doc, CanvasPort& canvas, int index)
    : LineSymbolDeleteCommand(QStringLiteral("Удалить скалу"), &ProjectDocument::rock_symbols, doc,
                              canvas, index) {}

CliffCreateCommand::CliffCreateCommand(ProjectDocument& doc, CanvasPort& canvas, LineSymbol symbol)
    : LineSymbolCreateCommand(QStringLiteral("Создать обрыв"), &ProjectDocument::cliff_symbols, doc,
                              canvas, std::move(symbol)) {}

// The record is rebuilt from the symbol on each run and kept as a member, so that undo can search
// for an equal one.
void CliffCreateCommand::after_append() {
    struct_record_ = StructuralLine{};
    struct_record_.type = QStringLiteral("cliff");
    struct_record_.upper = symbol().upper;
    struct_record_.lower = symbol().lower;
    doc_.structural_lines.push_back(struct_record_);
}

// The record is found by value and not by position, so other structural lines may have been added
// or removed meanwhile. If no equal record is left, the list stays as it is.
void CliffCreateCommand::after_unappend() {
    auto& lines = doc_.structural_lines;
    auto it = std::find(lines.begin(), lines.end(), struct_record_);
    if (it != lines.end())
        lines.erase(it);
}

CliffDeleteCommand::CliffDeleteCommand(ProjectDocument& doc, CanvasPort& canvas, int index)
    : LineSymbolDeleteCommand(QStringLiteral("Удалить обрыв"), &ProjectDocument::cliff_symbols, doc,
                              canvas, index) {}

void CliffDeleteCommand::after_remove() {
    // Cleared first, so that a run that finds no cliff record leaves after_restore() nothing to
    // add.
    struct_record_.reset();
    auto& lines = doc_.structural_lines;
    auto it = std::find_if(lines.begin(), lines.end(),
                           [](const StructuralLine& l) { return l.is_cliff(); });
    if (it != lines.end()) {
        struct_record_ = *it;
        lines.erase(it);
    }
}

void CliffDeleteCommand::after_restore() {
    if (struct_record_)
        doc_.structural_lines.push_back(*struct_record_);
    struct_record_.reset();
}
