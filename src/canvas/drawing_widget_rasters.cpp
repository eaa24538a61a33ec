// Contour rasters of the canvas: the interaction raster painted with the frame, the
// zoom-bucket rasters and tiles built on the job runner, and which one a frame shows.
#include "canvas/drawing_widget.h"

#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

// Starts the job that paints the raster piece showing `shown` on the runner; its result or
// its failure comes back on the GUI thread (a stale one is dropped).
void start_raster_job(JobRunner& jobs, const QString& job_key, const ContourSnapshot& paths,
                      const ScreenMap& map, const QSize& widget, const QRect& shown, qreal dpr,
                      const std::function<void(const QString&)>& probe,
                      std::function<void(RasterPiece)> ready,
                      std::function<void(const QString&)> failed) {
    // The return value of start is ignored: when the key is already busy in the current
    // generation, nothing is queued and neither ready nor failed is ever called for this request.
    jobs.start<RasterPiece>(
        job_key,
        [paths, map, widget, shown, dpr, probe, job_key](const JobToken& token) {
            if (probe)
                probe(job_key);
            // The work reads only its captured copies, so panning or zooming the widget meanwhile
            // cannot disturb it. An exception thrown here reaches the GUI thread as a Failed
            // outcome carrying its text.
            return paint_raster_piece(*paths, map, widget, shown, dpr, &token);
        },
        [ready = std::move(ready), failed = std::move(failed)](JobOutcome<RasterPiece> outcome) {
            // A Stale outcome matches neither branch, so callers hear nothing of it. The result is
            // dereferenced only for Done, the one status under which it is set.
            if (outcome.status == JobStatus::Done)
                ready(std::move(*outcome.result));
            else if (outcome.status == JobStatus::Failed)
                failed(outcome.error);
        });
}

}  // namespace

int DrawingWidget::_scale_bucket() const { return zoom_bucket(zoom_factor_); }

// ---- interaction raster ----------------------------------------------------------

std::unique_ptr<PendingInteractRaster> DrawingWidget::_begin_contour_interact_cache(
    const SceneState& state, bool dark, qreal dpr) {
    ContourRasters& r = _contour_rasters;
    try {
        // With contours switched off, no contours or an invalid state, the kept raster is dropped
        // rather than left to be drawn. The null return then makes the finishing step do nothing.
        if (!shell_.view_toggles().show_contours || doc_.elevation_contours.empty() ||
            !state.valid) {
            r.drop_interact();
            return nullptr;
        }
        const ContourSnapshot paths = _contour_paths_snapshot();
        InteractKey key;
        key.width = state.width;
        key.height = state.height;
        key.dpr = dpr;
        key.zoom = zoom_factor_;
        // Truncation keeps movement within a pixel from changing these two fields: 10.2 and 10.9
        // both give 10. It rounds towards zero, so -0.7 and 0.7 both give 0.
        key.offset_x = static_cast<long long>(std::trunc(offset_x_));
        key.offset_y = static_cast<long long>(std::trunc(offset_y_));
        key.dark = dark;
        key.contours_generation = doc_.elevation_contours.generation();
        key.contours_size = doc_.elevation_contours.size();
        key.cache_epoch = _cache_epoch;
        key.scale = state.scale;
        key.min_east = state.min_east;
        key.min_north = state.min_north;
        // An empty snapshot still yields a key, which is later stored with no bands. Once paths
        // arrive this flag changes, the key stops matching and the raster is painted.
        key.has_paths = paths && !paths->empty();
        // Null here means the kept bands already fit this view, so they stay in place, unlike the
        // null returned after a drop.
        if (r.interact_key && *r.interact_key == key)
            return nullptr;
        auto pending = std::make_unique<PendingInteractRaster>();
        pending->key = key;
        if (key.has_paths) {
            const int workers = paint_pool_threads();
            // The same cap serves as worker limit and as input to the band split: 16 pool threads
            // give 12, 4 give 4.
            pending->raster = std::make_unique<BandedRaster>(
                paths, ScreenMap(state), QSize(state.width, state.height), dpr, std::min(workers, 12),
                raster_bands(state.width, state.height, std::min(workers, 12)));
        }
        return pending;
    } catch (...) {
        r.drop_interact();
        return nullptr;
    }
}

// Second half of the pair: collects the bands begun earlier and installs them together with their
// key. A null argument leaves the kept raster as it is.
void DrawingWidget::_finish_contour_interact_cache(std::unique_ptr<PendingInteractRaster> pending) {
    if (!pending)
        return;
    ContourRasters& r = _contour_rasters;
    try {
        std::vector<RasterPiece> bands;
        if (pending->raster) {
            auto taken = pending->raster->take();
            // Throwing sends an incomplete set of bands to the same handler as any other failure,
            // before anything has been stored.
            if (!taken)
                throw std::runtime_error("band not painted");
            bands = std::move(*taken);
        }
        // Key and bands are replaced only after all bands were taken, so the key never describes
        // pixels that were not painted. The serial rises with each installed set, even an empty
        // one.
        r.interact_key = pending->key;
        r.interact_bands = std::move(bands);
        ++r.interact_serial;
    } catch (...) {
        // A failed part or band leaves no raster.
        r.drop_interact();
    }
}

// Runs both halves back to back, for a caller that has no other work to do between beginning and
// collecting.
void DrawingWidget::_ensure_contour_interact_cache(const SceneState& state, bool dark) {
    _finish_contour_interact_cache(_begin_contour_interact_cache(state, dark, devicePixelRatioF()));
}

// ---- zoom-bucket rasters ---------------------------------------------------------

void DrawingWidget::_rebuild_contour_lod_async_if_needed() {
    try {
        if (!shell_.view_toggles().show_contours)
            return;
        const LodKey key{_scale_bucket(), _cached_dark_theme};
        if (_contour_rasters.lod_cache.count(key) || jobs_->busy(lod_job_key(key)))
            return;
        // Each call restarts the one-shot timer, so the rebuild waits for a pause: calls at 0, 100
        // and 200 ms lead to a single rebuild at 380 ms.
        _start_contour_lod_timer(180);
    } catch (...) {
    }
}

void DrawingWidget::_rebuild_contour_lod_async() {
    try {
        const SceneState state = _build_scene_state();
        if (!state.valid)
            return;
        const bool dark = shell_.settings().is_dark_theme;
        const LodKey key{_scale_bucket(), dark};
        // Other buckets are evicted before the check below, so they go even when this bucket's
        // raster exists already or is being painted.
        _contour_rasters.keep_only_bucket(key.bucket);
        const QString job_key = lod_job_key(key);
        if (_contour_rasters.lod_cache.count(key) || jobs_->busy(job_key))
            return;
        const ContourSnapshot paths = _contour_paths_snapshot();
        if (!paths || paths->empty())
            return;
        const ScreenMap map(state);
        const QSize widget(state.width, state.height);
        const qreal dpr = devicePixelRatioF();
        // One piece covers the whole widget, unlike the tiles. The callbacks run on the GUI thread
        // and can therefore change the caches without a lock; they hold the key by value because
        // this call returns long before they run.
        start_raster_job(
            *jobs_, job_key, paths, map, widget, QRect(QPoint(0, 0), widget), dpr, raster_job_probe,
            [this, key](RasterPiece piece) { _on_contour_lod_ready(key, std::move(piece)); },
            [this, key](const QString& error) { _on_contour_lod_failed(key, error); });
    } catch (...) {
    }
}

void DrawingWidget::_on_contour_lod_ready(const LodKey& key, RasterPiece piece) {
    // Only the current bucket's rasters are kept.
    if (key.bucket != _scale_bucket())
        return;
    // The zoom may have changed during the job: a raster begun for bucket 3 is discarded if the
    // widget is now in bucket 4. A theme change does no harm, since the key keeps the theme that
    // was painted.
    _contour_rasters.keep_only_bucket(key.bucket);
    _contour_rasters.lod_cache[key] = std::move(piece);
    request_repaint();
}

void DrawingWidget::_on_contour_lod_failed(const LodKey&, const QString&) {
    // The runner freed the key: the next repaint on the fast path tries again.
}

// ---- tiles -------------------------------------------------------------------------

void DrawingWidget::_schedule_contour_tiles_for_view(const SceneState& state, bool dark) {
    try {
        if (!shell_.view_toggles().show_contours || !state.valid)
            return;
        const ContourSnapshot paths = _contour_paths_snapshot();
        if (!paths || paths->empty())
            return;
        const int bucket = _scale_bucket();
        _contour_rasters.keep_only_bucket(bucket);
        const ScreenMap map(state);
        const QSize widget(state.width, state.height);
        const qreal dpr = devicePixelRatioF();
        const int size = _contour_rasters.tile_size;
        for (const QPoint& at : contour_tiles_covering(state.width, state.height)) {
            // Pixel positions become column and row: with a tile size of 256, the corner (512,
            // 256) gives column 2, row 1. Drawing repeats this division, and both must agree or
            // finished tiles are not found.
            const TileKey key{bucket, dark, at.x() / size, at.y() / size};
            const QString job_key = tile_job_key(key);
            // Tiles kept or in progress are skipped, so calling this repeatedly starts only the
            // missing ones.
            if (_contour_rasters.tile_cache.count(key) || jobs_->busy(job_key))
                continue;
            start_raster_job(
                *jobs_, job_key, paths, map, widget, QRect(at, QSize(size, size)), dpr,
                raster_job_probe,
                [this, key](RasterPiece piece) { _on_contour_tile_ready(key, std::move(piece)); },
                [this, key](const QString& error) { _on_contour_tile_failed(key, error); });
        }
    } catch (...) {
        // Scheduling stops silently; the next repaint schedules what is missing.
    }
}

void DrawingWidget::_on_contour_tile_ready(const TileKey& key, RasterPiece piece) {
    if (key.bucket != _scale_bucket())
        return;
    _contour_rasters.keep_only_bucket(key.bucket);
    // The rectangle is copied before the piece is moved into the cache, and limits the repaint to
    // the area this tile covers.
    const QRect rect = piece.shown;
    _contour_rasters.tile_cache[key] = std::move(piece);
    request_repaint_rect(rect);
}

// A failed tile stays out of the cache and its key is free again, so a later scheduling pass can
// retry it.
void DrawingWidget::_on_contour_tile_failed(const TileKey&, const QString&) {}

// ---- what a frame shows --------------------------------------------------------------

void DrawingWidget::_draw_contour_rasters(QPainter& painter, const SceneState& state, bool dark) {
    const ContourRasters& r = _contour_rasters;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The interaction raster comes first and its key is not compared with the state here, so it
    // must have been brought up to date before this call.
    if (r.has_interact()) {
        for (const RasterPiece& band : r.interact_bands)
            band.draw(painter);
    } else if (shell_.view_toggles().show_contours && !doc_.elevation_contours.empty() &&
               state.valid) {
        // The kept rasters show the view of the moment their job was made; without
        // contours or points they would show contours that are gone.
        const int bucket = _scale_bucket();
        const auto lod = r.lod_cache.find(LodKey{bucket, dark});
        if (lod != r.lod_cache.end()) {
            lod->second.draw(painter);
        } else {
            // Tiles stand in until the full raster exists. A missing one leaves a gap, which its
            // own repaint request fills later.
            for (const QPoint& at : contour_tiles_covering(state.width, state.height)) {
                const auto tile = r.tile_cache.find(
                    TileKey{bucket, dark, at.x() / r.tile_size, at.y() / r.tile_size});
                if (tile != r.tile_cache.end())
                    tile->second.draw(painter);
            }
        }
    }
    painter.restore();
}

void DrawingWidget::contour_rasters_after_flip() {
    _contour_rasters.lod_cache.clear();
    _contour_rasters.drop_interact();
    // Shares the timer with the zoom rebuild, so whichever call comes last sets the delay.
    _start_contour_lod_timer(200);
}

void DrawingWidget::_start_contour_lod_timer(int ms) {
    // Created on first use and connected just once, so restarts never add a second rebuild per
    // timeout; the widget owns it as parent.
    if (!_contour_lod_timer) {
        _contour_lod_timer = new QTimer(this);
        _contour_lod_timer->setSingleShot(true);
        connect(_contour_lod_timer, &QTimer::timeout, this, [this] { _rebuild_contour_lod_async(); });
    }
    _contour_lod_timer->start(ms);
}
