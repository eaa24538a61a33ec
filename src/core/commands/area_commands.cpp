/*
 * Supplies the command that adds an area symbol and the names such commands show. The command
 * keeps the ring it was given, and undo looks for that ring in the list of its kind instead of
 * remembering a position.
 */
#include "core/commands/area_commands.h"

QString area_kind_russian_name(AreaSymbolKind kind) {
    switch (kind) {
    case AreaSymbolKind::Forest: return QStringLiteral("Лес");
    case AreaSymbolKind::Grass: return QStringLiteral("Трава");
    case AreaSymbolKind::Bush: return QStringLiteral("Кусты");
    case AreaSymbolKind::Stone: return QStringLiteral("Камни");
    case AreaSymbolKind::Lawn: return QStringLiteral("Газон");
    }
    return QString();
}

AddAreaCommand::AddAreaCommand(ProjectDocument& doc, AreaSymbolKind kind, std::vector<PointPtr> ring)
    : Command(area_kind_russian_name(kind)), doc_(doc), kind_(kind), ring_(std::move(ring)) {}

void AddAreaCommand::execute() {
    Collection<AreaSymbol>& list = area_list(doc_, kind_);
    std::vector<AreaSymbol> areas = list.copy();
    areas.push_back(AreaSymbol{ring_});
    list.replace(std::move(areas));
    doc_.project_dirty = true;
}

void AddAreaCommand::undo() {
    try {
        Collection<AreaSymbol>& list = area_list(doc_, kind_);
        // Searches from the back, so if the same ring was added twice the later area goes. The
        // step back comes before the access because end() itself must not be dereferenced.
        for (auto it = list.end(); it != list.begin();) {
            --it;
            if (it->contour == ring_) {
                list.erase(it);
                break;
            }
        }
        doc_.project_dirty = true;
    } catch (...) {
    }
}
