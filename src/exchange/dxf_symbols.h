#pragma once

#include "core/models/project_document.h"
#include "exchange/dxf_writer.h"

// Writes the terrain symbols into model space: the five area kinds (outline, then the
// pattern made afresh from it), the four hachure kinds (mask, edges, strokes, circles),
// then the rock strokes. k is the symbol factor of the plan scale. Returns how many areas
// were written with their outline only because their pattern was refused.
int write_dxf_symbols(DxfWriter& w, const ProjectDocument& doc, double k);
