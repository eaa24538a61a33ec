/*
 * Maps terrain symbol kinds to fixed names and to the lists inside a document, and turns a survey
 * scale text into a size factor. The list functions return references into the document they are
 * given, so edits made through them land in that document.
 */
#include "core/symbols/symbol_kinds.h"

#include "core/support/numbers.h"

#include <algorithm>

const char* area_symbol_kind_name(AreaSymbolKind kind) {
    switch (kind) {
    case AreaSymbolKind::Forest: return "forest";
    case AreaSymbolKind::Grass: return "grass";
    case AreaSymbolKind::Bush: return "bush";
    case AreaSymbolKind::Stone: return "stone";
    case AreaSymbolKind::Lawn: return "lawn";
    }
    // Reached only by a value outside the enumerators; the result is an empty text, not null.
    return "";
}

const char* hachure_kind_name(HachureSymbolKind kind) {
    switch (kind) {
    case HachureSymbolKind::Cliff: return "cliff";
    case HachureSymbolKind::Rock: return "rock";
    case HachureSymbolKind::Slope: return "slope";
    case HachureSymbolKind::FortifiedSlope: return "slope_fortified";
    }
    return "";
}

Collection<AreaSymbol>& area_list(ProjectDocument& doc, AreaSymbolKind kind) {
    switch (kind) {
    case AreaSymbolKind::Forest: return doc.forest_areas;
    case AreaSymbolKind::Grass: return doc.grass_areas;
    case AreaSymbolKind::Bush: return doc.bush_areas;
    case AreaSymbolKind::Stone: return doc.stone_areas;
    case AreaSymbolKind::Lawn: return doc.lawn_areas;
    }
    // A value outside the enumerators is served the forest list, since a reference has to name
    // some list.
    return doc.forest_areas;
}

const Collection<AreaSymbol>& area_list(const ProjectDocument& doc, AreaSymbolKind kind) {
    // The cast picks the non-const overload; without it this function would call itself. That
    // overload only selects a member, and the result leaves as const again.
    return area_list(const_cast<ProjectDocument&>(doc), kind);
}

Collection<LineSymbol>& hachure_list(ProjectDocument& doc, HachureSymbolKind kind) {
    switch (kind) {
    case HachureSymbolKind::Cliff: return doc.cliff_symbols;
    case HachureSymbolKind::Rock: return doc.rock_symbols;
    case HachureSymbolKind::Slope: return doc.slope_symbols;
    case HachureSymbolKind::FortifiedSlope: return doc.slope_fortified_symbols;
    }
    return doc.cliff_symbols;
}

const Collection<LineSymbol>& hachure_list(const ProjectDocument& doc, HachureSymbolKind kind) {
    return hachure_list(const_cast<ProjectDocument&>(doc), kind);
}

double symbol_scale_factor(const QString& survey_scale) {
    // The lower bound applies before the division: "500" gives 0.5 and "2000" gives 2.
    return std::max(1.0, parse_number_or(survey_scale, 1000.0)) / 1000.0;
}
