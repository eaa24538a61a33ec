#pragma once

#include "core/commands/command.h"
#include "core/models/project_document.h"
#include "core/models/records.h"
#include "core/symbols/symbol_kinds.h"

#include <vector>

// The Russian name of an area kind as its commands and the last command carry it:
// "Лес", "Трава", "Кусты", "Камни", "Газон".
QString area_kind_russian_name(AreaSymbolKind kind);

// Adds an area of one kind with a picked ring. Execute gives the kind's list a new
// collection (its old entries, then the area), so the pattern cache sees a new list;
// undo removes, in place, the last area whose ring holds the very same points in the same
// order. Neither repaints: the tool repaints when it stops, the window after undo and redo.
class AddAreaCommand : public Command {
public:
    AddAreaCommand(ProjectDocument& doc, AreaSymbolKind kind, std::vector<PointPtr> ring);

    void execute() override;
    void undo() override;

    AreaSymbolKind kind() const { return kind_; }
    const std::vector<PointPtr>& ring() const { return ring_; }

private:
    ProjectDocument& doc_;
    AreaSymbolKind kind_;
    std::vector<PointPtr> ring_;
};
