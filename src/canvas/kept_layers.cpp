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
    transparent_.resize(std::max(transparent_.size(), parts.size()), false);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // The first part paints into the kept image itself.
        jobs_.emplace_back(buffers_.next(), widget, dpr, antialias, std::move(parts[i]),
                           i > 0 && transparent_[i]);
        transparent_[i] = false;
    }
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
            std::vector<QImage*> others;
            for (std::size_t i = 1; i < parts_; ++i)
                others.push_back(&buffers_.next());
            ok = merge(merged, others);
            // The parts' images are left clear for the next painting.
            for (std::size_t i = 1; ok && i < parts_; ++i)
                transparent_[i] = true;
        }
        if (ok) {
            image_ = &buffers_.first();
            key_ = pending_key_;
        }
        pending_key_.reset();
    }
}

namespace {

// Whether a row of pixels is wholly transparent (all bits zero).
bool clear_row(const uchar* row, int words) {
    const quint32* w = reinterpret_cast<const quint32*>(row);
    quint32 any = 0;
    for (int i = 0; i < words; ++i)
        any |= w[i];
    return any == 0;
}

}  // namespace

bool KeptLayer::merge(QImage& into, const std::vector<QImage*>& parts) {
    if (parts.empty())
        return true;
    // Source-over, part after part, in bands of rows on the paint workers: the same
    // pixels as drawing the parts one after the other into the first. A transparent
    // source pixel leaves the destination as it is, so only the runs of rows where a
    // part has any pixel are drawn, and those rows are cleared again.
    const int width = into.width(), height = into.height();
    const QImage::Format format = into.format();
    const qsizetype stride = into.bytesPerLine();
    uchar* const bits = into.bits();
    std::vector<uchar*> part_bits;
    for (QImage* part : parts) {
        if (part->size() != into.size() || part->format() != format || part->bytesPerLine() != stride)
            return false;
        part_bits.push_back(part->bits());
    }
    const int words = int(stride / 4);
    const int bands = std::max(1, std::min(paint_pool_threads(), height / 32));
    const int rows = (height + bands - 1) / bands;
    std::vector<std::future<void>> merges;
    for (int top = 0; top < height; top += rows) {
        const int h = std::min(rows, height - top);
        // Ahead of the parts still queued: the frame is waiting for this layer.
        merges.push_back(run_on_paint_pool([=, &part_bits] {
            QImage band(bits + top * stride, width, h, int(stride), format);
            QPainter p(&band);
            for (uchar* part : part_bits) {
                for (int y = top; y < top + h;) {
                    if (clear_row(part + y * stride, words)) {
                        ++y;
                        continue;
                    }
                    int end = y + 1;
                    while (end < top + h && !clear_row(part + end * stride, words))
                        ++end;
                    const QImage src(part + y * stride, width, end - y, int(stride), format);
                    p.drawImage(0, y - top, src);
                    std::memset(part + y * stride, 0, std::size_t(stride) * std::size_t(end - y));
                    y = end;
                }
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
