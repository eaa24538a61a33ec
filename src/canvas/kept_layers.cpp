#include "canvas/kept_layers.h"

#include <algorithm>
#include <cstring>
#include <future>

KeptKey& KeptKey::add(double v) {
    char raw[sizeof v];
    std::memcpy(raw, &v, sizeof v);
    bytes_.append(raw, int(sizeof v));
    return *this;
}

KeptKey& KeptKey::add(std::uint64_t v) {
    char raw[sizeof v];
    std::memcpy(raw, &v, sizeof v);
    bytes_.append(raw, int(sizeof v));
    return *this;
}

KeptKey& KeptKey::add(const QString& text) {
    add(std::uint64_t(text.size()));
    bytes_.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return *this;
}

void KeptLayer::begin(const KeptKey& key, const QRect& widget, qreal dpr, bool antialias,
                      std::vector<Part> parts) {
    // A layer whose previous parts were never collected waits for them first.
    for (LayerJob& job : jobs_)
        job.wait();
    jobs_.clear();
    key_.reset();
    image_ = nullptr;
    pending_key_ = key;
    parts_ = parts.size();
    ++serial_;
    buffers_.begin_frame();
    for (Part& part : parts)
        jobs_.emplace_back(buffers_.next(), widget, dpr, antialias, std::move(part));
}

void KeptLayer::draw(QPainter& painter) {
    settle();
    if (key_ && image_)
        painter.drawImage(QPointF(0, 0), *image_);
}

void KeptLayer::settle() {
    if (pending_key_) {
        bool ok = !jobs_.empty();
        for (LayerJob& job : jobs_)
            ok = job.wait() && ok;
        jobs_.clear();
        if (ok) {
            buffers_.begin_frame();
            QImage& merged = buffers_.next();
            std::vector<const QImage*> others;
            for (std::size_t i = 1; i < parts_; ++i)
                others.push_back(&buffers_.next());
            ok = merge(merged, others);
        }
        if (ok) {
            image_ = &buffers_.first();
            key_ = pending_key_;
        }
        pending_key_.reset();
    }
}

bool KeptLayer::merge(QImage& into, const std::vector<const QImage*>& parts) {
    if (parts.empty())
        return true;
    // Source-over, part after part, in bands of rows on the paint workers: the same
    // pixels as drawing the parts one after the other into the first.
    const int width = into.width(), height = into.height();
    const QImage::Format format = into.format();
    const qsizetype stride = into.bytesPerLine();
    uchar* const bits = into.bits();
    const int bands = std::max(1, std::min(paint_pool_threads(), height / 32));
    const int rows = (height + bands - 1) / bands;
    std::vector<std::future<void>> merges;
    for (int top = 0; top < height; top += rows) {
        const int h = std::min(rows, height - top);
        // Ahead of the parts still queued: the frame is waiting for this layer.
        merges.push_back(run_on_paint_pool([=, &parts] {
            QImage band(bits + top * stride, width, h, int(stride), format);
            QPainter p(&band);
            for (const QImage* part : parts) {
                const QImage src(part->constBits() + top * part->bytesPerLine(), width, h,
                                 int(part->bytesPerLine()), format);
                p.drawImage(0, 0, src);
            }
        }, 1));
    }
    return wait_all(merges);
}

void KeptLayer::clear() {
    for (LayerJob& job : jobs_)
        job.wait();
    jobs_.clear();
    key_.reset();
    pending_key_.reset();
    image_ = nullptr;
}

std::size_t KeptLayer::bytes() const { return buffers_.bytes(); }
