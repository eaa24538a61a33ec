#pragma once

// The terrain symbols on the canvas: the area patterns (built once per cache key from the
// outlines by core/symbols/area_patterns.h, drawn at every full repaint outside the
// interaction phase) and the hachure symbols (drawn from their stored edges, strokes and
// circles; nothing is computed at paint time).

#include "canvas/painters.h"
#include "canvas/symbol_layers.h"

#include <array>
#include <vector>

// A radius in metres after the one-pixel floor: 0 for radius <= 0 or an invalid snapshot,
// the radius when it spans at least a pixel, else one pixel in metres.
double ensure_min_radius(double radius, const SceneState& state);

// The areas of one kind: each outline dashed, then its pattern solid (1 px, cosmetic),
// colour RGB(0,0,0), dark theme RGB(200,200,200). Gated by Symbols and the mapping.
void paint_area_symbols(QPainter& painter, const PaintContext& ctx,
                        const std::vector<AreaPatternEntry>& entries);
// The same for the entries [first, last), areas of any kinds (a part painted on its own).
void paint_area_symbols(QPainter& painter, const PaintContext& ctx,
                        const AreaPatternEntry* const* first, const AreaPatternEntry* const* last);
// Small pattern circles are stamped from images drawn once per radius and quarter-pixel
// position (the same pixels within an eighth of a pixel); off draws each in place, for
// comparisons.
void set_circle_stamps_enabled(bool on);
// About what painting an entry costs, to split the areas into parts of equal work.
double area_entry_weight(const AreaPatternEntry& e);

// The four hachure lists, indexed by HachureSymbolKind (null or empty: nothing of that kind).
using HachureLists = std::array<const std::vector<LineSymbol>*, 4>;
HachureLists hachure_lists(const ProjectDocument& doc);

// The near-white masks of every hachure symbol (cliff, slope, rock, fortified slope, each
// list in order): the band along the upper edge and back along the lower edge, even-odd
// filled. A record that fails is skipped.
void paint_hachure_fills(QPainter& painter, const PaintContext& ctx, const HachureLists& lists);
// The edges (upper solid, lower dashed 6/4 per segment), strokes and fortified-slope
// circles, in the same kind order. A failure ends the painter.
void paint_hachure_lines(QPainter& painter, const PaintContext& ctx, const HachureLists& lists);
// The early rock pass, which also runs while panning: per record its band, edges and
// strokes. A failing band is skipped; any other failure ends the pass.
void paint_rock_symbols(QPainter& painter, const PaintContext& ctx,
                        const std::vector<LineSymbol>& rocks);
