#pragma once

// The terrain-symbol kinds, their names, the document lists that hold them and the
// plan-scale factor k that every symbol size is a multiple of.

#include "core/models/project_document.h"

#include <QString>
#include <array>

// The five area symbols, in the order the canvas paints them.
enum class AreaSymbolKind { Forest, Grass, Bush, Stone, Lawn };
inline constexpr std::array<AreaSymbolKind, 5> kAreaSymbolKinds = {AreaSymbolKind::Forest, AreaSymbolKind::Grass,
                                                       AreaSymbolKind::Bush, AreaSymbolKind::Stone,
                                                       AreaSymbolKind::Lawn};

// The four hachure (line) symbols.
enum class HachureSymbolKind { Cliff, Rock, Slope, FortifiedSlope };

// "forest", "grass", "bush", "stone", "lawn".
const char* area_symbol_kind_name(AreaSymbolKind kind);
// "cliff", "rock", "slope", "slope_fortified".
const char* hachure_kind_name(HachureSymbolKind kind);

// The document list of a kind (forest_areas ... lawn_areas; cliff_symbols ...
// slope_fortified_symbols). Reach it afresh for each use: commands replace lists.
const Collection<AreaSymbol>& area_list(const ProjectDocument& doc, AreaSymbolKind kind);
Collection<AreaSymbol>& area_list(ProjectDocument& doc, AreaSymbolKind kind);
const Collection<LineSymbol>& hachure_list(const ProjectDocument& doc, HachureSymbolKind kind);
Collection<LineSymbol>& hachure_list(ProjectDocument& doc, HachureSymbolKind kind);

// Metres of ground per millimetre of paper: k = max(1, d) / 1000 with d the survey scale
// text read by the one number parser, 1000 when it does not read as a finite number
// ("abc", "", "inf" give k = 1; "0.5" gives 0.001). Every user of k calls this.
double symbol_scale_factor(const QString& survey_scale);
