#pragma once

#include "canvas/scene_state.h"
#include "canvas/tools/tool.h"
#include "core/commands/canvas_port.h"
#include "core/commands/command.h"
#include "core/models/project_document.h"
#include "core/symbols/symbol_kinds.h"

#include <QPointF>
#include <optional>
#include <vector>

// The symbol lists a delete tool searches, one picker each.
enum class SymbolPicker { Forest, Grass, Bush, Stone, Lawn, Cliff, Rock, Slope, FortifiedSlope };

// What a picker maps with: the canvas's mapping over the survey points and the view it was
// made from (the line pickers map by their own symbols' extent when there are no points).
struct SymbolPickView {
    SceneState points_view;
    int width = 0, height = 0;
    double zoom = 1.0, offset_x = 0.0, offset_y = 0.0;
};

// The index of the symbol under a widget position in the picker's list, or no value.
// Area pickers: the nearest ring edge within 8 px, else the first ring holding the
// position (even-odd rule in world coordinates). Line pickers: the first symbol whose
// band (upper picks, then the lower ones reversed) holds the position in pixels, else the
// nearest edge segment, stroke or circle within the picker's tolerance (cliff 30 px,
// slope and fortified slope 64 px, rock 48 px, which scores no circles).
std::optional<int> pick_symbol(const ProjectDocument& doc, const SymbolPickView& view,
                               SymbolPicker picker, const QPointF& pos);

// One delete mode: its tool, the pickers it runs in order, its status text and the
// diagnostics and deletion rules where it differs from the others.
struct DeleteMode {
    enum class Diagnostics { None, Slope, Fortified };

    ToolId tool;
    std::vector<SymbolPicker> cascade;
    const char* status_ru = nullptr;  // none: the mode shows no text and its stop leaves the bar
    const char* status_en = nullptr;
    const char* status_zh = nullptr;
    Diagnostics diagnostics = Diagnostics::None;
    bool fortified_by_global_command = false;  // else the mode's own undoable deletion
    bool records_delete_symbol = false;        // after deleting a slope of either kind
};

// The nine modes: forest, grass, bush, stone, lawn, cliff, rock, slope, fortified slope.
const std::vector<DeleteMode>& delete_modes();
const DeleteMode& delete_mode(ToolId tool);

// Deleting one terrain symbol: a left press runs the mode's pickers and deletes the first
// symbol found, which ends the mode; a miss leaves it on. One object per mode.
class SymbolDeleteTool : public Tool {
public:
    SymbolDeleteTool(DrawingWidget& canvas, ToolId id);

    void started() override;
    void stopped() override;
    bool left_press(const ToolEvent& event) override;
    void retext() override;

    const DeleteMode& mode() const { return mode_; }

private:
    void show_status_text();
    void delete_symbol(SymbolPicker picker, int index);

    const DeleteMode& mode_;
};

namespace symbol_delete {

// Removes the area symbol at an index of its kind's list ("Удалить условный знак"); an
// index outside the list changes nothing. Undo puts the removed area back at its place.
// Neither repaints: the tool's stop does, and the window after every undo and redo.
class DeleteAreaSymbolCommand : public Command {
public:
    DeleteAreaSymbolCommand(ProjectDocument& doc, AreaSymbolKind kind, int index);

    void execute() override;
    void undo() override;

    const std::optional<AreaSymbol>& removed() const { return removed_; }

private:
    ProjectDocument& doc_;
    AreaSymbolKind kind_;
    int index_;
    std::optional<AreaSymbol> removed_;
};

// Removes a fortified slope picked by the delete tools ("Удалить откос укрепленный"):
// execute, first time as on redo, removes the record only while the list still holds that
// very record at the index; undo puts it back and refreshes the canvas.
class UndoFortified : public Command {
public:
    UndoFortified(ProjectDocument& doc, CanvasPort& canvas, int index, LineSymbol record);

    void execute() override;
    void undo() override;

private:
    ProjectDocument& doc_;
    CanvasPort& canvas_;
    int index_;
    LineSymbol record_;
    bool removed_ = false;
};

}  // namespace symbol_delete
