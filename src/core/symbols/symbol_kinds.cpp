#include "core/symbols/symbol_kinds.h"

#include "core/support/numbers.h"

#include <algorithm>

const char* area_kind_name(AreaKind kind) {
    switch (kind) {
    case AreaKind::Forest: return "forest";
    case AreaKind::Grass: return "grass";
    case AreaKind::Bush: return "bush";
    case AreaKind::Stone: return "stone";
    case AreaKind::Lawn: return "lawn";
    }
    return "";
}

const char* hachure_kind_name(HachureKind kind) {
    switch (kind) {
    case HachureKind::Cliff: return "cliff";
    case HachureKind::Rock: return "rock";
    case HachureKind::Slope: return "slope";
    case HachureKind::FortifiedSlope: return "slope_fortified";
    }
    return "";
}

Collection<AreaSymbol>& area_list(ProjectDocument& doc, AreaKind kind) {
    switch (kind) {
    case AreaKind::Forest: return doc.forest_areas;
    case AreaKind::Grass: return doc.grass_areas;
    case AreaKind::Bush: return doc.bush_areas;
    case AreaKind::Stone: return doc.stone_areas;
    case AreaKind::Lawn: return doc.lawn_areas;
    }
    return doc.forest_areas;
}

const Collection<AreaSymbol>& area_list(const ProjectDocument& doc, AreaKind kind) {
    return area_list(const_cast<ProjectDocument&>(doc), kind);
}

Collection<LineSymbol>& hachure_list(ProjectDocument& doc, HachureKind kind) {
    switch (kind) {
    case HachureKind::Cliff: return doc.cliff_symbols;
    case HachureKind::Rock: return doc.rock_symbols;
    case HachureKind::Slope: return doc.slope_symbols;
    case HachureKind::FortifiedSlope: return doc.slope_fortified_symbols;
    }
    return doc.cliff_symbols;
}

const Collection<LineSymbol>& hachure_list(const ProjectDocument& doc, HachureKind kind) {
    return hachure_list(const_cast<ProjectDocument&>(doc), kind);
}

double symbol_scale_factor(const QString& survey_scale) {
    return std::max(1.0, parse_number_or(survey_scale, 1000.0)) / 1000.0;
}
