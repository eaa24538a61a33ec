#pragma once

#include "canvas/layer_jobs.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

// What decides the pixels of a kept layer image, as the bytes of every value added.
class KeptKey {
public:
    KeptKey& add(double v);
    KeptKey& add(std::uint64_t v);
    KeptKey& add(int v) { return add(std::uint64_t(std::int64_t(v))); }
    KeptKey& add(bool v) { return add(std::uint64_t(v)); }
    KeptKey& add(const QString& text);
    bool operator==(const KeptKey& o) const { return bytes_ == o.bytes_; }
    bool operator!=(const KeptKey& o) const { return !(*this == o); }

private:
    QByteArray bytes_;
};

// A heavy layer kept between frames as one transparent image of the whole widget. While
// its key holds, a frame draws the image; otherwise the frame paints it anew, in parts on
// the frame-paint pool (started early, collected at the layer's step), merges the parts
// into the kept image and draws that, so that a frame from the kept image and a freshly
// painted one are the same pixels.
class KeptLayer {
public:
    using Part = std::function<void(QPainter&)>;

    bool holds(const KeptKey& key) const { return key_ && *key_ == key; }
    // Starts painting the parts for `key` into whole-widget images.
    void begin(const KeptKey& key, const QRect& widget, qreal dpr, bool antialias,
               std::vector<Part> parts);
    // Collects what begin() started (a failed part leaves no kept image) and draws the
    // kept image into the frame.
    void draw(QPainter& painter);
    // Collects what begin() started without drawing it.
    void settle();
    // Waits for the parts in flight and forgets the kept image (its buffers stay).
    void clear();
    bool empty() const { return !key_; }
    // Counts the paintings begun: unchanged while frames reuse the kept image.
    std::uint64_t serial() const { return serial_; }
    // Bytes of the kept image and of the part images kept for the next painting.
    std::size_t bytes() const;

    // Draws the parts, in order, over `into` (the same pixels as drawing each image
    // whole); each part is left wholly transparent.
    static bool merge(QImage& into, const std::vector<QImage*>& parts);

private:
    std::optional<KeptKey> key_;
    std::optional<KeptKey> pending_key_;
    LayerBufferPool buffers_;  // the first image holds the merged layer
    std::vector<bool> transparent_;  // per buffer: known to be wholly transparent
    std::deque<LayerJob> jobs_;
    std::size_t parts_ = 0;
    QImage* image_ = nullptr;
    std::uint64_t serial_ = 0;
};

// The canvas's kept layers, in paint order.
struct KeptLayers {
    KeptLayer tin;
    KeptLayer forest;
    KeptLayer later_areas;  // grass, bush, stone and lawn
    KeptLayer contours;
    KeptLayer hachures;
    KeptLayer points;

    template <class F>
    void each(F&& f) {
        for (KeptLayer* layer : {&tin, &forest, &later_areas, &contours, &hachures, &points})
            f(*layer);
    }
    void settle() {
        each([](KeptLayer& l) { l.settle(); });
    }
    void clear() {
        each([](KeptLayer& l) { l.clear(); });
    }
    std::size_t bytes() const {
        std::size_t total = 0;
        for (const KeptLayer* layer : {&tin, &forest, &later_areas, &contours, &hachures, &points})
            total += layer->bytes();
        return total;
    }
};
