#include "canvas/layer_jobs.h"

#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The paint workers stay alive between frames (so their allocator arenas and glyph
// caches are reused) and are kept apart from any other pool.
QThreadPool& paint_pool() {
    static QThreadPool* pool = [] {
#if defined(__GLIBC__)
        // glibc gives every thread that allocates an arena of its own and keeps what the
        // thread freed there: each worker's arena grew to the largest part it ever
        // painted (about 25 MB each at 100,000 points), although almost none of it stays
        // in use. Two arenas (the GUI thread's and one the workers share) keep that to
        // one; the workers spend their time rasterising, not allocating, so sharing costs
        // no frame time. Set once, before the first worker starts.
        mallopt(M_ARENA_MAX, 2);
#endif
        auto* p = new QThreadPool;
        p->setMaxThreadCount(std::max(2, std::min(12, QThread::idealThreadCount())));
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

}  // namespace

std::future<void> run_on_paint_pool(std::function<void()> task, int priority) {
    auto promise = std::make_shared<std::promise<void>>();
    std::future<void> done = promise->get_future();
    paint_pool().start(QRunnable::create([promise, task = std::move(task)] {
                           try {
                               task();
                               promise->set_value();
                           } catch (...) {
                               promise->set_exception(std::current_exception());
                           }
                       }),
                       priority);
    return done;
}

int paint_pool_threads() { return paint_pool().maxThreadCount(); }

bool wait_all(std::vector<std::future<void>>& tasks) {
    bool ok = true;
    for (std::future<void>& task : tasks) {
        try {
            if (task.valid())
                task.get();
            else
                ok = false;
        } catch (...) {
            ok = false;
        }
    }
    return ok;
}

LayerJob::LayerJob(QImage& buffer, const QRect& rect, qreal dpr, bool antialias,
                   std::function<void(QPainter&)> paint)
    : buffer_(&buffer), rect_(rect) {
    auto promise = std::make_shared<std::promise<bool>>();
    result_ = promise->get_future();
    try {
        const QSize size(int(std::ceil(rect.width() * dpr)), int(std::ceil(rect.height() * dpr)));
        if (buffer.size() != size || buffer.format() != QImage::Format_ARGB32_Premultiplied)
            buffer = QImage(size, QImage::Format_ARGB32_Premultiplied);
        if (buffer.isNull()) {
            promise->set_value(false);
            return;
        }
        buffer.setDevicePixelRatio(dpr);
    } catch (...) {
        promise->set_value(false);
        return;
    }
    QImage* image = &buffer;
    paint_pool().start([promise, image, rect, antialias, paint = std::move(paint)] {
        bool ok = false;
        try {
            image->fill(Qt::transparent);
            QPainter painter(image);
            painter.translate(-rect.topLeft());
            painter.setRenderHint(QPainter::Antialiasing, antialias);
            try {
                paint(painter);
            } catch (...) {
            }
            painter.end();
            ok = true;
        } catch (...) {
        }
        promise->set_value(ok);
    });
}

LayerJob::~LayerJob() {
    if (result_.valid())
        result_.wait();
}

bool LayerJob::wait() {
    if (!done_) {
        done_ = true;
        ok_ = result_.valid() && result_.get();
    }
    return ok_;
}

void LayerJob::draw_into(QPainter& painter) {
    if (wait())
        painter.drawImage(QPointF(rect_.topLeft()), *buffer_);
}

std::vector<std::pair<std::size_t, std::size_t>> even_ranges(std::size_t n, int parts) {
    // With weights of 1 the running weight after item i is exactly i + 1, so each range
    // ends where balanced_ranges ends it: at the first whole count reaching its share
    // (computed as there), and never before the item after the previous end.
    std::vector<std::pair<std::size_t, std::size_t>> out;
    std::size_t begin = 0;
    while (int(out.size()) + 1 < parts) {
        const double share = double(n) * double(out.size() + 1) / parts;
        const double end = std::max(double(begin + 1), std::ceil(share));
        if (end > double(n))
            break;
        out.emplace_back(begin, std::size_t(end));
        begin = std::size_t(end);
    }
    if (begin < n)
        out.emplace_back(begin, n);
    return out;
}
