#pragma once

#include "core/models/project_document.h"
#include "exchange/dxf_export.h"

// Adds the terrain symbols to model space: the five area kinds (outline, then the pattern
// made afresh from it), the four hachure kinds (mask, edges, strokes, circles), then the
// rock strokes. k is the symbol factor of the plan scale. An area written with its
// outline only, because its pattern was refused, counts in its piece's
// refused_pattern_areas.
void write_dxf_symbols(DxfScenePieces& pieces, const ProjectDocument& doc, double k);
