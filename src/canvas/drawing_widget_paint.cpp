// Painting of the canvas: the paint pipeline, the layer caches, the repaint states,
// the tool overlays and the drawn cross cursor.
#include "canvas/drawing_widget.h"

#include "canvas/kept_layers.h"
#include "canvas/layer_jobs.h"
#include "canvas/painters.h"
#include "canvas/symbol_painters.h"
#include "canvas/theme_colors.h"
#include "canvas/tools/tool.h"
#include "canvas/tools/structural_line_tools.h"
#include "canvas/tools/tool_registry.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <iostream>
#include <thread>

namespace {

// Runs one optional paint step; a step that fails is skipped and the frame goes on.
template <class F>
void guarded(QPainter& painter, F&& step) {
    // Only one level is popped by the restore below, so a step that opens its own save must close
    // it. The restore runs after a throw as well, because the catch swallows the exception; pen,
    // clip and transform changes made before the failure do not reach the next layer.
    painter.save();
    try {
        step();
    } catch (...) {
    }
    painter.restore();
}

}  // namespace

// ---- repaint requests and states -------------------------------------------------

void DrawingWidget::request_repaint() {
    // Qt may merge several update calls into one paint event. The flag tells that event that
    // something besides the cursor asked for it, so it has to be raised along with every such
    // update; otherwise a small merged region could be taken for a pure cursor move.
    _pending_other_request = true;
    update();
}

void DrawingWidget::request_repaint_rect(const QRect& rect) {
    _pending_other_request = true;
    update(rect);
}

void DrawingWidget::refresh_view() {
    invalidate_layer_caches();
    request_repaint();
}

void DrawingWidget::invalidate_layer_caches() {
    // The kept layers' jobs read the caches: they end before the caches go.
    _kept_layers.clear();
    // The label slots are shared with the part jobs, so they are dropped after the kept layers
    // that use them.
    _label_runs = {};
    _label_texts = {};
    _layer_caches.invalidate_all();
    _interacting = false;
    // The epoch is part of the view key, both label keys and the point names key. Raising it makes
    // all of them differ from what is stored, even where a collection still has the same
    // generation and size.
    ++_cache_epoch;
    // Every raster goes; the jobs in flight become stale, their keys free for new jobs.
    _contour_rasters.drop_all();
    jobs_->invalidate();
    _edge_grid_index.reset();
}

void DrawingWidget::_begin_interaction() {
    // The timer is created on first use and owned by the widget through its Qt parent. Being
    // single shot, it is restarted by every further step: steps at 0, 100 and 200 ms keep the
    // interaction going until 350 ms, and one timeout ends it.
    if (!_interaction_end_timer) {
        _interaction_end_timer = new QTimer(this);
        _interaction_end_timer->setSingleShot(true);
        _interaction_end_timer->setInterval(150);
        connect(_interaction_end_timer, &QTimer::timeout, this, [this] { _end_interaction(); });
    }
    _interacting = true;
    _interaction_end_timer->start();
}

void DrawingWidget::_end_interaction() {
    _interacting = false;
    if (_interaction_end_timer)
        _interaction_end_timer->stop();
    // The interaction rasters are of no use once the flag is down. The repaint asked for next runs
    // with antialiasing and, unless the fast path is still on, with the vector contours.
    _contour_rasters.drop_interact();
    request_repaint();
}

// Shows the contours from rasters for a limited time without lowering the antialiasing, which
// depends on _interacting alone. The time is at least 50 ms, so a request for 10 ms lasts 50. A
// further call restarts the timer with its own length: 500 ms followed at once by 60 ms ends after
// about 60 ms.
void DrawingWidget::_enter_fast_path(int ms) {
    if (!_fast_path_timer) {
        _fast_path_timer = new QTimer(this);
        _fast_path_timer->setSingleShot(true);
        connect(_fast_path_timer, &QTimer::timeout, this, [this] { _clear_fast_path_override(); });
    }
    _fast_path_override = true;
    _fast_path_timer->start(std::max(50, ms));
    request_repaint();
}

void DrawingWidget::_clear_fast_path_override() {
    _fast_path_override = false;
    request_repaint();
}

// Repaints where the cross was and where it goes. With a cross size of 20 the margin m is 40, so
// the position (100.7, 50.2) gives the square from (60, 10), 80 by 80 pixels. The last painted
// rectangle is joined in because a snapped cross may have stood away from the mouse position.
void DrawingWidget::_update_cursor_area(const QPointF& old_position, const QPointF& new_position) {
    const int m = cross_cursor_size + 20;
    auto square = [m](const QPointF& c) {
        return QRect(int(std::trunc(c.x())) - m, int(std::trunc(c.y())) - m, 2 * m, 2 * m);
    };
    QRect r = square(old_position).united(square(new_position));
    if (!_last_cursor_rect.isNull())
        r = r.united(_last_cursor_rect);
    // The same rectangle must go into the pending region and into update, since paintEvent
    // compares the region it receives with the pending one to recognise a pure cursor move.
    _pending_cursor_region += r;
    update(r);
}

// ---- layer caches ------------------------------------------------------------------

const std::vector<PointEntry>& DrawingWidget::_get_points_cache() {
    // An empty collection drops the old payload and skips the builder; otherwise the key of the
    // collection decides whether the payload still fits. The reference returned points into the
    // cache, and part jobs keep raw pointers into it, so it must not be rebuilt while such a job
    // runs. The getters below follow the same pattern.
    auto& cache = _layer_caches.points;
    if (doc_.points.empty()) {
        cache.invalidate();
        return cache.payload();
    }
    return cache.update(layer_key(doc_.points), [&] { return build_points_payload(doc_.points); });
}

const std::vector<TinEdge>& DrawingWidget::_get_tin_edges() {
    auto& cache = _layer_caches.tin_edges;
    if (doc_.tin_triangles.empty()) {
        cache.invalidate();
        return cache.payload();
    }
    return cache.update(layer_key(doc_.tin_triangles),
                        [&] { return build_tin_edges(doc_.tin_triangles); });
}

const StructuralPayload& DrawingWidget::_get_structural_cache() {
    auto& cache = _layer_caches.structural_lines;
    if (doc_.structural_lines.empty()) {
        cache.invalidate();
        return cache.payload();
    }
    return cache.update(layer_key(doc_.structural_lines),
                        [&] { return build_structural_payload(doc_.structural_lines); });
}

const std::vector<GridCross>& DrawingWidget::_get_grid_cache() {
    auto& cache = _layer_caches.grid;
    if (doc_.grid_nodes.empty()) {
        cache.invalidate();
        return cache.payload();
    }
    // The crosses are built for the survey scale, so the scale belongs in the key: changing it
    // alone, with the same nodes, has to give a new payload.
    const QString& scale = doc_.properties.survey_scale;
    return cache.update(layer_key(doc_.grid_nodes, scale),
                        [&] { return build_grid_crosses(doc_.grid_nodes, scale); });
}

const std::vector<AreaPatternEntry>& DrawingWidget::_get_symbol_cache(AreaSymbolKind kind) {
    auto& cache = _layer_caches.areas[std::size_t(kind)];
    const Collection<AreaSymbol>& areas = area_list(doc_, kind);
    if (areas.empty()) {
        cache.invalidate();
        return cache.payload();
    }
    const QString& scale = doc_.properties.survey_scale;
    return cache.update(layer_key(areas, scale), [&] {
        // What the other kinds' patterns at this scale leave of the canvas's total (a
        // pattern of an older key is replaced when its kind is painted next).
        double budget = pattern_total_budget;
        // Kinds share one total. If the total were 1000 and the current patterns of two other
        // kinds held 300 and 200 primitives, this kind could use 500. A cache whose key no longer
        // matches its list and scale is not counted, and the kind being built skips itself, as its
        // old entries are about to be replaced.
        for (AreaSymbolKind other : kAreaSymbolKinds) {
            const auto& c = _layer_caches.areas[std::size_t(other)];
            if (other == kind || !c.handle() || *c.handle() != layer_key(area_list(doc_, other), scale))
                continue;
            for (const AreaPatternEntry& e : c.payload())
                budget -= double(e.primitives);
        }
        std::vector<AreaPatternEntry> entries = build_area_pattern_entries(kind, areas, scale, budget);
        int over_budget = 0, stuck = 0;
        // An entry carries a single refusal value, so it adds to at most one of the two counters
        // and their sum is the number of areas without a pattern. The message is written by the
        // builder, when patterns are made, not when finished ones are painted.
        for (const AreaPatternEntry& e : entries) {
            over_budget += e.refusal == PatternRefusal::OverBudget;
            stuck += e.refusal == PatternRefusal::StuckWalk;
        }
        if (over_budget + stuck > 0)
            std::cout << "Symbols: " << (over_budget + stuck) << " " << area_symbol_kind_name(kind)
                      << " area(s) drawn without their pattern at scale " << scale.toStdString()
                      << " (" << over_budget << " over " << std::size_t(kPatternBudget)
                      << " elements or the canvas's " << std::size_t(pattern_total_budget)
                      << " in all, " << stuck << " too far from the origin for the steps)"
                      << std::endl;
        return entries;
    });
}

const std::vector<ContourPath>& DrawingWidget::_get_contour_paths() {
    static const std::vector<ContourPath> kNone;
    // The local snapshot ends with this call, but the cache shares its ownership, so the reference
    // stays valid until the cache is rebuilt or cleared. Code that needs the paths for longer,
    // such as a part job, has to hold the snapshot itself.
    const ContourSnapshot snapshot = _contour_paths_snapshot();
    return snapshot ? *snapshot : kNone;
}

ContourSnapshot DrawingWidget::_contour_paths_snapshot() {
    ContourPathCache& cache = _layer_caches.contours;
    // These early returns leave the cache untouched, so paths built before a pan, or before the
    // contours were hidden, can be used again afterwards if the contours have not changed. An
    // empty contour list, in contrast, clears it.
    if (_interacting || _cursor_updating)
        return nullptr;
    if (!shell_.view_toggles().show_contours)
        return nullptr;
    if (doc_.elevation_contours.empty()) {
        cache.clear();
        return nullptr;
    }
    const LayerKey key = layer_key(doc_.elevation_contours);
    if (!cache.handle || *cache.handle != key) {
        // The key is stored after the paths have been built, so it never stands beside paths of
        // another state. When building throws, the cache is cleared and the caller gets null; the
        // next call finds no key and tries again.
        try {
            cache.snapshot = std::make_shared<const std::vector<ContourPath>>(
                build_contour_paths(doc_.elevation_contours));
            cache.handle = key;
        } catch (...) {
            cache.clear();
            return nullptr;
        }
    }
    return cache.snapshot;
}

const QSet<QString>& DrawingWidget::_point_names() {
    // The set is gathered anew when any of the four numbers differs. The key is written after the
    // set, so a failure while gathering leaves the earlier key in place and the next call gathers
    // again.
    const std::uint64_t key[4] = {doc_.points.generation(), doc_.points.size(), _cache_epoch,
                                  doc_.edit_revision};
    if (!point_names_ || !std::equal(key, key + 4, point_names_key_)) {
        point_names_ = point_names(doc_.points);
        std::copy(key, key + 4, point_names_key_);
    }
    return *point_names_;
}

// ---- the frame -------------------------------------------------------------------

void DrawingWidget::paintEvent(QPaintEvent* event) {
    const QRect r = event->rect();
    // The cursor-only branch serves a small request that came from the cursor alone;
    // any other pending request (a tile, a preview, a full repaint) takes the full path.
    const bool cursor_only = takes_cursor_only_repaint(
        event->region(), _pending_cursor_region, _pending_other_request, _interacting, dragging);
    // Both records are taken and reset before painting starts, so a request made while this frame
    // is being painted counts for the next event and is not wiped at the end of this one.
    _pending_cursor_region = QRegion();
    _pending_other_request = false;

    QPainter painter(this);
    if (cursor_only) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        // While this flag is up, _contour_paths_snapshot returns null, so no contour paths can be
        // built within the cursor branch.
        _cursor_updating = true;
        painter.setClipRect(r);
        painter.fillRect(r, theme_colors(_cached_dark_theme).background);
        _draw_cursor_fast(painter);
        _cursor_updating = false;
        return;
    }
    paintFrame(painter, r);
}

void DrawingWidget::paintFrame(QPainter& painter, const QRect& rect) {
    const bool interacting = _interacting;
    const bool fast_path = _fast_path_override;
    painter.setRenderHint(QPainter::Antialiasing, !interacting);
    // A request covering the whole widget needs no clip; a smaller one is clipped so that layers,
    // which paint for the full view, leave the pixels outside the cleared rectangle alone.
    if (!rect.contains(this->rect()))
        painter.setClipRect(rect);

    // The part jobs started below capture this context by value, so they work on their own copy of
    // the view, colours and toggles. Fill it in completely before the first layer is started.
    PaintContext ctx;
    ctx.state = _build_scene_state();
    ctx.dark = shell_.settings().is_dark_theme;
    // Kept for the cursor-only branch, which takes its background and cross colour from here and
    // so matches the last full frame.
    _cached_dark_theme = ctx.dark;
    ctx.colors = theme_colors(ctx.dark);
    ctx.toggles = shell_.view_toggles();
    ctx.interacting = interacting;
    ctx.survey_scale = doc_.properties.survey_scale;
    ctx.point_size = point_size;
    const SceneState& st = ctx.state;
    const ViewToggles& tg = ctx.toggles;
    const ToolState& t = tools;

    painter.fillRect(rect, ctx.colors.background);

    // Each tool that is on draws its overlay at its own steps; a failing one is skipped.
    auto overlays = [&](OverlayStep step) {
        for (ToolId id : overlay_order())
            if (is_tool_on(id))
                guarded(painter, [&] { tool(id).paint(step, painter, ctx); });
    };

    const std::vector<TinEdge>& tin_edges = _get_tin_edges();
    static const std::vector<ContourPath> kNoContours;
    // Pan and wheel steps and the fast path show the contours from rasters; the
    // interaction raster is painted in bands while the layers below are painted.
    const bool from_rasters = interacting || fast_path;
    // The device pixel ratio sizes the rasters and kept images and is part of the view key, so
    // moving to a screen with another ratio makes new images. Without a paint device it counts as
    // 1.
    const qreal frame_dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    auto interact_raster =
        from_rasters ? _begin_contour_interact_cache(st, ctx.dark, frame_dpr) : nullptr;
    const bool contours_on = !from_rasters && !doc_.elevation_contours.empty() &&
                             tg.show_contours && st.valid;
    const ContourSnapshot contour_snapshot = contours_on ? _contour_paths_snapshot() : nullptr;
    const std::vector<ContourPath>& contour_paths = contour_snapshot ? *contour_snapshot : kNoContours;
    const std::vector<PointEntry>& point_entries = _get_points_cache();
    const QSet<QString> hidden = hidden_point_names(tg, doc_.structural_lines);

    // The standard allows hardware_concurrency to return 0 when the number is unknown; the lower
    // bound of 1 keeps the part counts below positive.
    const int cores = std::max(1, int(std::thread::hardware_concurrency()));
    const qreal dpr = frame_dpr;
    const bool aa = !interacting;
    // The heavy layers of a large plan are kept between frames as images of the whole
    // widget, keyed on what decides their pixels; a layer whose key changed is painted
    // anew in parts on the paint workers, started here and collected at its place in the
    // order below. A pointer move or a press thus redraws only the light layers.
    const QRect widget_rect(0, 0, st.width, st.height);
    const std::size_t min_items = parallel_layer_min_items;
    // Everything that moves or resizes pixels is in this key: widget size, pixel ratio, scale,
    // origin and offsets. Antialiasing is there too, so an image painted coarsely during a pan is
    // not taken for the still view. Each layer adds its own data and style to a copy; a new
    // setting that changes a layer's look must be added there or the old image stays.
    KeptKey view_key;
    view_key.add(st.width).add(st.height).add(double(dpr)).add(st.scale).add(st.min_east)
        .add(st.min_north).add(st.offset_x).add(st.offset_y).add(aa).add(_cache_epoch);
    // The presence flag goes in first, so a missing handle and a present one give different keys.
    auto cache_key = [](KeptKey& key, const std::optional<LayerKey>& handle) {
        key.add(handle.has_value());
        if (handle)
            key.add(handle->generation).add(std::uint64_t(handle->size)).add(handle->scale_text);
    };

    const bool tin_kept = st.valid && tg.show_tin_surface && !tin_edges.empty() &&
                          tin_edges.size() >= min_items;
    if (tin_kept) {
        KeptKey key = view_key;
        key.add(ctx.dark);
        cache_key(key, _layer_caches.tin_edges.handle());
        if (!_kept_layers.tin.holds(key)) {
            std::vector<KeptLayer::Part> parts;
            // About 40,000 edges a part at least, at most one part a worker.
            const int n = int(std::min<std::size_t>(std::size_t(std::max(2, std::min(cores, 8))),
                                                    tin_edges.size() / 40000 + 1));
            for (const auto& r : even_ranges(tin_edges.size(), n)) {
                // The parts hold raw pointers into the cached edges instead of copies. That works
                // because the frame settles its jobs before it returns and invalidate_layer_caches
                // clears the kept layers before the caches.
                const TinEdge* first = tin_edges.data() + r.first;
                const TinEdge* last = tin_edges.data() + r.second;
                parts.push_back([ctx, first, last](QPainter& p) { paint_tin_edges(p, ctx, first, last); });
            }
            _kept_layers.tin.begin(key, widget_rect, dpr, aa, std::move(parts));
        }
    }

    std::size_t contour_vertices = 0;
    // The threshold is compared with vertices, not with paths, so a few very long contours are
    // kept as readily as many short ones.
    for (const ContourPath& c : contour_paths)
        contour_vertices += c.vertices.size();
    const bool contours_kept = contours_on && !contour_paths.empty() && contour_vertices >= min_items;
    if (contours_kept) {
        KeptKey key = view_key;
        cache_key(key, _layer_caches.contours.handle);
        if (!_kept_layers.contours.holds(key)) {
            std::vector<KeptLayer::Part> parts;
            // Weighed by their vertices, an index line's about six times a thin one's (its
            // 2 px stroke is outlined and filled, the thin one's drawn as a line); the
            // heaviest layer, so as many parts as the workers.
            const auto ranges = balanced_ranges(contour_paths.size(), std::min(cores, 12), [&](std::size_t i) {
                return double(contour_paths[i].vertices.size()) * (contour_paths[i].thick ? 6.0 : 1.0);
            });
            for (const auto& r : ranges) {
                const ContourPath* first = contour_paths.data() + r.first;
                const ContourPath* last = contour_paths.data() + r.second;
                // The captured snapshot owns the vector that first and last point into, so the
                // paths live as long as the part does, even if the contour cache is replaced
                // meanwhile.
                parts.push_back([ctx, first, last, contour_snapshot](QPainter& p) {
                    paint_vector_contours(p, ctx, first, last);
                });
            }
            _kept_layers.contours.begin(key, widget_rect, dpr, true, std::move(parts));
        }
    }

    const bool points_kept = st.valid && tg.show_points && !point_entries.empty() &&
                             point_entries.size() >= min_items;
    if (points_kept) {
        KeptKey key = view_key;
        // The structural lines and their toggle are in the key of a point layer because the hidden
        // point names are worked out from them; a change there can show or hide points though no
        // point was touched.
        key.add(ctx.dark).add(tg.show_point_names).add(tg.show_point_heights)
            .add(tg.show_point_descriptions).add(tg.show_structure_lines).add(ctx.survey_scale)
            .add(ctx.point_size).add(doc_.edit_revision);
        cache_key(key, _layer_caches.points.handle());
        cache_key(key, layer_key(doc_.structural_lines));
        if (!_kept_layers.points.holds(key)) {
            std::vector<KeptLayer::Part> parts;
            const std::vector<PointEntry>* entries = &point_entries;
            // The set of hidden names is a local of this frame, so the parts share one copy on the
            // heap instead of referring to it.
            const auto hidden_names = std::make_shared<const QSet<QString>>(hidden);
            const std::size_t n = point_entries.size();
            const bool labels = !interacting && (tg.show_point_names || tg.show_point_heights ||
                                                 tg.show_point_descriptions);
            // The dots in parts of their own, then the labels (about four times their
            // cost) in parts over them, each in entry order.
            const int budget = std::max(1, std::min(cores, 8));
            const std::size_t per_dots_part = std::max<std::size_t>(min_items, 50000);
            const int dot_parts = labels ? std::max(1, budget / 4)
                                         : int(std::min<std::size_t>(std::size_t(budget), n / per_dots_part + 1));
            const int count = labels ? std::max(1, budget - dot_parts) : 0;
            // The label parts' laid-out labels are kept for the next painting of the same
            // view and labels (a theme change, a new dot size), up to 2,000,000 glyphs.
            KeptKey labels_key;
            labels_key.add(st.width).add(st.height).add(st.scale).add(st.min_east).add(st.min_north)
                .add(st.offset_x).add(st.offset_y).add(_cache_epoch).add(labels).add(count)
                .add(tg.show_point_names).add(tg.show_point_heights).add(tg.show_point_descriptions)
                .add(tg.show_structure_lines).add(ctx.survey_scale).add(doc_.edit_revision);
            cache_key(labels_key, _layer_caches.points.handle());
            cache_key(labels_key, layer_key(doc_.structural_lines));
            // The glyph limit is shared out evenly: with six label parts each slot may keep
            // 333,333 glyphs.
            if (_label_runs.hold(labels_key, count))
                for (const auto& slot : _label_runs.parts)
                    slot->max_glyphs = 2000000 / std::size_t(count);
            KeptKey texts_key;
            // Widget size, scale and offsets are left out here, unlike in the key above, so the
            // texts can be used again after a pan or zoom. The part count has to stay in, because
            // slot k belongs to the entry range of part k and that range depends on the count.
            texts_key.add(_cache_epoch).add(count).add(tg.show_point_names).add(tg.show_point_heights)
                .add(tg.show_point_descriptions).add(doc_.edit_revision);
            cache_key(texts_key, _layer_caches.points.handle());
            _label_texts.hold(texts_key, count);
            // The end of one part is computed by the same formula as the start of the next, so no
            // entry is skipped or painted twice. Ten entries in three parts give the bounds 0, 3,
            // 6 and 10.
            auto split = [n](int k, int of) { return std::size_t(double(n) * k / of); };
            for (int k = 0; k < dot_parts; ++k) {
                const std::size_t begin = split(k, dot_parts), end = split(k + 1, dot_parts);
                parts.push_back([ctx, entries, hidden_names, begin, end](QPainter& p) {
                    paint_points(p, ctx, *entries, *hidden_names, PointParts::Dots, begin, end);
                });
            }
            for (int k = 0; k < count; ++k) {
                const std::size_t begin = split(k, count), end = split(k + 1, count);
                // The part takes shared ownership of its slots, so replacing the slot lists does
                // not pull them from under a job that is still running.
                const std::shared_ptr<LabelRunSlot> slot = _label_runs.parts[std::size_t(k)];
                const std::shared_ptr<LabelTextSlot> texts = _label_texts.parts[std::size_t(k)];
                parts.push_back([ctx, entries, hidden_names, begin, end, slot, texts](QPainter& p) {
                    paint_points(p, ctx, *entries, *hidden_names, PointParts::Labels, begin, end,
                                 slot.get(), texts.get());
                });
            }
            _kept_layers.points.begin(key, widget_rect, dpr, aa, std::move(parts));
        }
    }
    // Area patterns: the forest (under the fortified slope being drawn), then grass, bush,
    // stone and lawn, each kind's entries in list order.
    std::array<std::vector<const AreaPatternEntry*>, 5> area_entries;
    if (!interacting && tg.show_symbols && st.valid) {
        for (AreaSymbolKind kind : kAreaSymbolKinds) {
            if (area_list(doc_, kind).empty())
                continue;
            // The pointers collected here lead into the cached payload of their kind. If building
            // fails, that kind is left out of this frame and the other kinds are still painted.
            try {
                for (const AreaPatternEntry& e : _get_symbol_cache(kind))
                    area_entries[std::size_t(kind)].push_back(&e);
            } catch (...) {
                area_entries[std::size_t(kind)].clear();
            }
        }
    }
    std::vector<const AreaPatternEntry*> later_areas;
    for (AreaSymbolKind kind : {AreaSymbolKind::Grass, AreaSymbolKind::Bush, AreaSymbolKind::Stone,
                                AreaSymbolKind::Lawn})
        later_areas.insert(later_areas.end(), area_entries[std::size_t(kind)].begin(),
                           area_entries[std::size_t(kind)].end());
    // Whether the areas of these kinds are kept (started anew when their key changed).
    auto keep_areas = [&](KeptLayer& layer, const std::vector<const AreaPatternEntry*>& entries,
                          std::initializer_list<AreaSymbolKind> kinds) {
        double total = 0.0;
        for (const AreaPatternEntry* e : entries)
            total += area_entry_weight(*e);
        // False tells the caller to paint the entries directly. True means that the layer holds or
        // is painting an image for this key, which the caller then draws at its place in the
        // order.
        if (!st.valid || entries.empty() || total < double(min_items))
            return false;
        KeptKey key = view_key;
        key.add(ctx.dark);
        for (AreaSymbolKind kind : kinds)
            cache_key(key, _layer_caches.areas[std::size_t(kind)].handle());
        if (layer.holds(key))
            return true;
        // The list passed in belongs to the frame, while first and last point into an array of
        // entry pointers. The parts therefore share this copy and capture it to keep that array
        // alive.
        const auto shared = std::make_shared<const std::vector<const AreaPatternEntry*>>(entries);
        // A total weight of 100,000 on eight cores gives 2 + 1 = 3 parts; 500,000 would give 13
        // and is held to 6.
        const int count = std::max(1, std::min({cores, 6, int(total / 40000.0) + 1}));
        const auto ranges = balanced_ranges(shared->size(), count, [&](std::size_t i) {
            return area_entry_weight(*(*shared)[i]);
        });
        std::vector<KeptLayer::Part> parts;
        for (const auto& r : ranges) {
            const AreaPatternEntry* const* first = shared->data() + r.first;
            const AreaPatternEntry* const* last = shared->data() + r.second;
            parts.push_back([ctx, first, last, shared](QPainter& p) {
                paint_area_symbols(p, ctx, first, last);
            });
        }
        layer.begin(key, widget_rect, dpr, true, std::move(parts));
        return true;
    };
    const bool forest_kept = keep_areas(_kept_layers.forest,
                                        area_entries[std::size_t(AreaSymbolKind::Forest)],
                                        {AreaSymbolKind::Forest});
    const bool later_areas_kept =
        keep_areas(_kept_layers.later_areas, later_areas,
                   {AreaSymbolKind::Grass, AreaSymbolKind::Bush, AreaSymbolKind::Stone, AreaSymbolKind::Lawn});

    // The hachure masks and lines, kept in one image of their own when there are many.
    const HachureLists hachures = hachure_lists(doc_);
    bool hachures_kept = false;
    if (!interacting && tg.show_symbols && st.valid) {
        std::size_t items = 0;
        for (const std::vector<LineSymbol>* list : hachures)
            for (const LineSymbol& s : *list)
                items += s.upper.size() + s.lower.size() + s.strokes.size() + s.circles.size();
        // The test for zero matters when the threshold itself is 0: without it an empty plan would
        // start an image with nothing to paint.
        hachures_kept = items > 0 && items >= min_items;
        if (hachures_kept) {
            KeptKey key = view_key;
            key.add(ctx.dark).add(doc_.edit_revision);
            for (const Collection<LineSymbol>* list : {&doc_.cliff_symbols, &doc_.rock_symbols,
                                                      &doc_.slope_symbols, &doc_.slope_fortified_symbols})
                cache_key(key, layer_key(*list));
            if (!_kept_layers.hachures.holds(key)) {
                std::vector<KeptLayer::Part> parts;
                // A single part, because all fills must lie under all lines; separate parts for
                // each list could lay the fills of one over the lines of another.
                parts.push_back([ctx, hachures](QPainter& p) {
                    paint_hachure_fills(p, ctx, hachures);
                    paint_hachure_lines(p, ctx, hachures);
                });
                _kept_layers.hachures.begin(key, widget_rect, dpr, aa, std::move(parts));
            }
        }
    }

    // Boundaries, with the picks of the manual boundary tool.
    if (tg.show_surface_contours && st.valid) {
        guarded(painter, [&] {
            std::vector<const SurfaceBoundary*> rings;
            for (const SurfaceBoundary& b : doc_.completed_contours)
                rings.push_back(&b);
            paint_boundary_rings(painter, ctx, rings, QPen(ctx.colors.boundary, 2));
        });
        overlays(OverlayStep::Boundaries);
    }
    // These steps stand outside the boundary toggle, so the tools are asked to draw them even
    // while the boundaries are hidden.
    overlays(OverlayStep::BoundariesPickedForDelete);
    overlays(OverlayStep::CliffDrawn);
    overlays(OverlayStep::RockDrawn);
    if (tg.show_symbols && !doc_.rock_symbols.empty())
        guarded(painter, [&] { paint_rock_symbols(painter, ctx, doc_.rock_symbols); });
    overlays(OverlayStep::SlopeDrawn);

    if (tin_kept)
        guarded(painter, [&] { _kept_layers.tin.draw(painter); });
    else
        guarded(painter, [&] { paint_tin_edges(painter, ctx, tin_edges); });
    // The index stays empty unless the delete tool is on and has a line picked. The set of point
    // names is fetched just when there are generated lines, which spares gathering the names of a
    // large plan for nothing.
    guarded(painter, [&] {
        std::optional<int> selected;
        if (t.struct_line_delete_active && t.struct_line_selected)
            selected = structural_line_index(doc_.structural_lines, *t.struct_line_selected);
        const StructuralPayload& structural = _get_structural_cache();
        paint_structural_lines(painter, ctx, structural, selected,
                               structural.generated.empty() ? nullptr : &_point_names());
    });

    auto draw_areas = [&](AreaSymbolKind kind) {
        const auto& entries = area_entries[std::size_t(kind)];
        if (!entries.empty())
            guarded(painter, [&] {
                paint_area_symbols(painter, ctx, entries.data(), entries.data() + entries.size());
            });
    };
    if (forest_kept)
        guarded(painter, [&] { _kept_layers.forest.draw(painter); });
    else
        draw_areas(AreaSymbolKind::Forest);
    if (!interacting)
        overlays(OverlayStep::FortifiedSlopeDrawn);
    if (later_areas_kept)
        guarded(painter, [&] { _kept_layers.later_areas.draw(painter); });
    else
        for (AreaSymbolKind kind : {AreaSymbolKind::Grass, AreaSymbolKind::Bush, AreaSymbolKind::Stone,
                                    AreaSymbolKind::Lawn})
            draw_areas(kind);
    overlays(OverlayStep::AreaPreviews);
    overlays(OverlayStep::StructuralLineDrawn);
    overlays(OverlayStep::EdgeFlipPreview);

    // Contours: the smoothed vector paths, or on the fast path and while panning or
    // zooming a raster (empty during a pan or wheel zoom).
    if (from_rasters) {
        // The raster begun before the lower layers must be finished before it can be drawn. The
        // rebuild and the tile scheduling come ahead of the drawing too.
        _finish_contour_interact_cache(std::move(interact_raster));
        _rebuild_contour_lod_async_if_needed();
        _schedule_contour_tiles_for_view(st, ctx.dark);
        guarded(painter, [&] { _draw_contour_rasters(painter, st, ctx.dark); });
    } else if (contours_kept) {
        guarded(painter, [&] { _kept_layers.contours.draw(painter); });
    } else if (contours_on) {
        guarded(painter, [&] { paint_vector_contours(painter, ctx, contour_paths); });
    }

    if (hachures_kept) {
        guarded(painter, [&] { _kept_layers.hachures.draw(painter); });
    } else if (!interacting) {
        // Fills and lines are guarded separately, so a failure in the fills still leaves the lines
        // on screen.
        guarded(painter, [&] { paint_hachure_fills(painter, ctx, hachures); });
        guarded(painter, [&] { paint_hachure_lines(painter, ctx, hachures); });
    }

    // The crosses are built inside the guarded step, so a failure while building costs the grid
    // layer and not the rest of the frame.
    if (!interacting && tg.show_grid && !doc_.grid_nodes.empty())
        guarded(painter, [&] { paint_grid(painter, ctx, _get_grid_cache()); });

    // The cross is painted before the points, so dots and labels stay readable on top of it.
    guarded(painter, [&] { draw_cross_cursor(painter); });

    if (points_kept)
        guarded(painter, [&] { _kept_layers.points.draw(painter); });
    else
        guarded(painter, [&] { paint_points(painter, ctx, point_entries, hidden); });

    overlays(OverlayStep::DeleteRectangle);
    overlays(OverlayStep::PointsPickedForDelete);
    overlays(OverlayStep::ZoomWindow);
    guarded(painter, [&] { draw_rect_mode_arrow(painter); });
    // No part job outlives the frame that started it.
    _kept_layers.settle();
}

// ---- cursor and mode arrow -----------------------------------------------------------

namespace {

void draw_cross(QPainter& painter, double x, double y, int size, const QColor& color) {
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(x - size, y), QPointF(x + size, y));
    painter.drawLine(QPointF(x, y - size), QPointF(x, y + size));
    painter.drawRect(QRectF(x - 4, y - 4, 8, 8));
}

}  // namespace

void DrawingWidget::draw_cross_cursor(QPainter& painter) {
    double x = mouse_position.x();
    double y = mouse_position.y();
    QColor color = theme_colors(shell_.settings().is_dark_theme).cursor;
    // While boundary points are picked, the colour reacts to the nearest point at any distance,
    // but the cross jumps onto it just within the snap distance. Blue means that this point is the
    // first pick and at least three are made, so it closes the ring; otherwise it is red. With no
    // point found, the theme colour and mouse position stay.
    if (tools.contour_selection_mode) {
        if (const auto nearest = find_nearest_point(mouse_position); nearest && nearest->point) {
            const auto& picks = tools.selected_contour_points;
            const bool closes = picks.size() >= 3 && picks.front() == nearest->point;
            color = closes ? QColor(0, 0, 255) : QColor(255, 0, 0);
            if (nearest->distance && *nearest->distance <= snap_distance) {
                const QPointF p = _build_scene_state().to_screen_point(*nearest->point);
                x = std::trunc(p.x());
                y = std::trunc(p.y());
            }
        }
    }
    // The rectangle is recorded around the place where the cross was really drawn, snapped or not,
    // for the next _update_cursor_area to clear. A cross size of 20 gives a half side of 30, ten
    // pixels beyond the arms.
    const int half = cross_cursor_size + 10;
    _last_cursor_rect = QRect(int(std::trunc(x)) - half, int(std::trunc(y)) - half, 2 * half,
                              2 * half);
    draw_cross(painter, x, y, cross_cursor_size, color);
}

// Takes the mouse position as it is, with no search for a nearest point, which keeps this branch
// cheap; snapping and the pick colours belong to the full frame.
void DrawingWidget::_draw_cursor_fast(QPainter& painter) {
    draw_cross(painter, mouse_position.x(), mouse_position.y(), cross_cursor_size,
               theme_colors(_cached_dark_theme).cursor);
}

void DrawingWidget::draw_rect_mode_arrow(QPainter& painter) {
    const ToolState& t = tools;
    const bool any = t.delete_rect_mode || t.zoom_window_mode || t.zoom_window_active ||
                     t.contour_selection_mode || t.create_point_mode || t.edit_height_mode ||
                     t.delete_point_mode || t.struct_line_active || t.struct_line_delete_active ||
                     t.edit_edge_mode || t.forest_contour_mode || t.grass_contour_mode ||
                     t.bush_contour_mode || t.lawn_contour_mode || t.stone_contour_mode ||
                     t.cliff_mode || t.rock_mode || t.slope_mode || t.slope_fort_mode ||
                     t.delete_contour_mode || t.delete_tin_mode || t.stone_delete_mode ||
                     t.lawn_delete_mode || t.bush_delete_mode || t.grass_delete_mode ||
                     t.forest_delete_mode || t.cliff_delete_mode || t.rock_delete_mode ||
                     t.slope_delete_mode;
    if (!any)
        return;
    // The arrow starts 10 pixels right of and below the mouse and is held inside the widget. It
    // reaches 12 pixels right and 20 down, so the margins 14 and 22 leave 2 for the outline: at
    // width 800 and mouse x 795, ax is 786 and the arrow ends at 798. The inner max keeps the
    // upper bound from falling below 0, which std::clamp requires in a tiny widget.
    const int w = std::max(1, width()), h = std::max(1, height());
    const int ax = std::clamp(int(std::trunc(mouse_position.x())) + 10, 0, std::max(0, w - 14));
    const int ay = std::clamp(int(std::trunc(mouse_position.y())) + 10, 0, std::max(0, h - 22));
    const QPoint pts[] = {{ax, ay},          {ax, ay + 16},     {ax + 4, ay + 12},
                          {ax + 8, ay + 20}, {ax + 10, ay + 19}, {ax + 6, ay + 11},
                          {ax + 12, ay + 11}};
    const ThemeColors c = theme_colors(shell_.settings().is_dark_theme);
    painter.save();
    painter.setPen(QPen(c.arrow_outline, 2));
    painter.setBrush(c.arrow_fill);
    painter.drawPolygon(pts, 7);
    painter.restore();
}
