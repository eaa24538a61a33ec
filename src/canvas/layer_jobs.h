#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <utility>
#include <vector>

// The images the worker-painted parts of a frame draw into, kept between frames. As
// many as the frame's jobs ask for; handing out another never moves the earlier ones.
class LayerBufferPool {
public:
    // Starts a frame: the images are handed out again from the first.
    void begin_frame() { used_ = 0; }
    QImage& next() {
        if (used_ == images_.size())
            images_.emplace_back();
        return images_[used_++];
    }
    std::size_t size() const { return images_.size(); }
    QImage& first() { return images_.front(); }
    std::size_t bytes() const {
        std::size_t total = 0;
        for (const QImage& image : images_)
            total += std::size_t(image.sizeInBytes());
        return total;
    }

private:
    std::deque<QImage> images_;
    std::size_t used_ = 0;
};

// Runs a task of the current frame on the frame-paint pool, before the queued parts of a
// lower priority; the future reports its end (or its error).
std::future<void> run_on_paint_pool(std::function<void()> task, int priority = 0);
// The number of frame-paint workers.
int paint_pool_threads();
// Waits until ready() holds, meanwhile running the frame's tasks that no paint worker
// has taken yet (the waiting thread paints instead of idling). ready() must turn true
// when a task ends.
void help_until(const std::function<bool()>& ready);
// Waits for every task, helping; whether none of them failed.
bool wait_all(std::vector<std::future<void>>& tasks);

// A part of a frame painted on a worker thread into a transparent image of the frame's
// rectangle, then drawn into the frame at its place in the paint order. Source-over
// compositing is associative, so the frame looks as if the part had been painted in
// sequence. The job only reads data that the GUI thread leaves alone until the frame
// is done (the layer caches and the document).
class LayerJob {
public:
    // buffer: an image the caller keeps between frames (resized here when needed); it
    // must outlive the job. transparent: the caller knows it is wholly transparent at its
    // size, so it is not filled again.
    LayerJob(QImage& buffer, const QRect& rect, qreal device_pixel_ratio, bool antialias,
             std::function<void(QPainter&)> paint, bool transparent = false);
    LayerJob(LayerJob&&) = default;
    LayerJob& operator=(LayerJob&&) = default;
    ~LayerJob();

    // Waits for the part; whether it was painted (the buffer then holds it).
    bool wait();
    // Waits for the part and draws it; a part that failed draws nothing.
    void draw_into(QPainter& painter);

private:
    QImage* buffer_ = nullptr;
    QRect rect_;
    std::future<bool> result_;
    bool done_ = false;
    bool ok_ = false;
};

// Splits [0, n) into at most `parts` ranges of about equal weight: a range ends at the
// first item where the running weight reaches its share of the total.
template <class Weight>
std::vector<std::pair<std::size_t, std::size_t>> balanced_ranges(std::size_t n, int parts,
                                                                 Weight&& weight) {
    double total = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        total += weight(i);
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::size_t begin = 0;
    double acc = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        acc += weight(i);
        if (int(out.size()) + 1 < parts && acc >= total * double(out.size() + 1) / parts) {
            out.emplace_back(begin, i + 1);
            begin = i + 1;
        }
    }
    if (begin < n)
        out.emplace_back(begin, n);
    return out;
}

// The ranges balanced_ranges gives for items of equal weight, without a pass over them.
std::vector<std::pair<std::size_t, std::size_t>> even_ranges(std::size_t n, int parts);
