/*
 * Guards and cleanup that the menu handlers share: one stops a command when no project is open,
 * the other empties the area, symbol and grid layers. Both reach the document, shell and canvas
 * through the context's references and keep no state of their own.
 */
#include "actions/app_context.h"

bool check_project_exists(AppContext& ctx) {
    if (is_project_open(ctx.doc.properties))
        return true;
    ctx.shell.show_warning(
        ctx.shell.tr(QStringLiteral("Проект не открыт"), QStringLiteral("Project not open"),
                     QStringLiteral("未打開項目")),
        ctx.shell.tr(
            QStringLiteral("Сначала нужно создать новый проект или открыть существующий.\n\n"
                           "Используйте команды:\n• Файл → Новый\n• Файл → Открыть"),
            QStringLiteral("You need to create a new project or open an existing one first.\n\n"
                           "Use commands:\n• File → New\n• File → Open"),
            QStringLiteral("請先創建新項目或打開現有項目。\n\n使用命令：\n• 文件 → 新建\n• 文件 → 打開")));
    return false;
}

void clear_symbol_layers(AppContext& ctx) {
    ProjectDocument& d = ctx.doc;
    d.forest_areas.clear_in_place();
    d.grass_areas.clear_in_place();
    d.bush_areas.clear_in_place();
    d.lawn_areas.clear_in_place();
    d.stone_areas.clear_in_place();
    d.cliff_symbols.clear_in_place();
    d.rock_symbols.clear_in_place();
    d.slope_symbols.clear_in_place();
    d.slope_fortified_symbols.clear_in_place();
    d.grid_nodes.clear_in_place();
    // The collections are already empty at this point, so an exception from the canvas is
    // swallowed and the caller's reset can go on.
    try {
        ctx.canvas.invalidate_layer_caches();
    } catch (...) {
    }
}
