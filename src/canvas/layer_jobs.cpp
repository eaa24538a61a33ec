#include "canvas/layer_jobs.h"

#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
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
        // One core is the GUI thread's, which paints with the workers while it waits.
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount() - 1));
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

// A task of a frame, run by a paint worker or by a thread waiting for the frame's tasks,
// whichever takes it first.
struct FrameTask {
    std::function<void()> work;  // catches what it throws; released once run
    std::atomic<bool> taken{false};
};

// The tasks queued on the paint pool that no thread has taken yet, by priority, for the
// threads that wait for them to help with.
struct WaitingTasks {
    std::mutex mutex;
    std::condition_variable changed;  // a task queued or run
    std::deque<std::shared_ptr<FrameTask>> by_priority[2];

    static WaitingTasks& instance() {
        static WaitingTasks* tasks = new WaitingTasks;
        return *tasks;
    }
    std::deque<std::shared_ptr<FrameTask>>& queue(int priority) {
        return by_priority[priority > 0 ? 1 : 0];
    }
    // Drops the taken tasks at the front of the queues (the pool takes them in order).
    void drop_taken() {
        for (auto& q : by_priority)
            while (!q.empty() && q.front()->taken.load())
                q.pop_front();
    }
    // The first task of the highest priority that nobody has taken; null when none.
    std::shared_ptr<FrameTask> first_waiting() {
        for (int p = 1; p >= 0; --p)
            for (const std::shared_ptr<FrameTask>& t : by_priority[p])
                if (!t->taken.load())
                    return t;
        return nullptr;
    }
};

// Runs the task unless another thread took it; whether this call ran it.
bool run(FrameTask& task) {
    if (task.taken.exchange(true))
        return false;
    task.work();
    task.work = nullptr;
    WaitingTasks& w = WaitingTasks::instance();
    { std::lock_guard<std::mutex> lock(w.mutex); }
    w.changed.notify_all();
    return true;
}

void post(std::function<void()> work, int priority) {
    auto task = std::make_shared<FrameTask>();
    task->work = std::move(work);
    WaitingTasks& w = WaitingTasks::instance();
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.drop_taken();
        w.queue(priority).push_back(task);
    }
    w.changed.notify_all();
    paint_pool().start(QRunnable::create([task] { run(*task); }), priority);
}

}  // namespace

std::future<void> run_on_paint_pool(std::function<void()> task, int priority) {
    auto promise = std::make_shared<std::promise<void>>();
    std::future<void> done = promise->get_future();
    post([promise, task = std::move(task)] {
        try {
            task();
            promise->set_value();
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    }, priority);
    return done;
}

int paint_pool_threads() { return paint_pool().maxThreadCount(); }

void help_until(const std::function<bool()>& ready) {
    WaitingTasks& w = WaitingTasks::instance();
    while (!ready()) {
        std::shared_ptr<FrameTask> task;
        {
            std::unique_lock<std::mutex> lock(w.mutex);
            w.changed.wait(lock, [&] { return ready() || (task = w.first_waiting()); });
        }
        if (task)
            run(*task);
    }
}

bool wait_all(std::vector<std::future<void>>& tasks) {
    bool ok = true;
    for (std::future<void>& task : tasks) {
        try {
            if (task.valid()) {
                help_until([&] { return task.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
                task.get();
            } else {
                ok = false;
            }
        } catch (...) {
            ok = false;
        }
    }
    return ok;
}

LayerJob::LayerJob(QImage& buffer, const QRect& rect, qreal dpr, bool antialias,
                   std::function<void(QPainter&)> paint, bool transparent)
    : buffer_(&buffer), rect_(rect) {
    auto promise = std::make_shared<std::promise<bool>>();
    result_ = promise->get_future();
    try {
        const QSize size(int(std::ceil(rect.width() * dpr)), int(std::ceil(rect.height() * dpr)));
        if (buffer.size() != size || buffer.format() != QImage::Format_ARGB32_Premultiplied) {
            buffer = QImage(size, QImage::Format_ARGB32_Premultiplied);
            transparent = false;
        }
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
    post([promise, image, rect, antialias, transparent, paint = std::move(paint)] {
        bool ok = false;
        try {
            if (!transparent)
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
    }, 0);
}

LayerJob::~LayerJob() {
    if (result_.valid())
        help_until([this] { return result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
}

bool LayerJob::wait() {
    if (!done_) {
        done_ = true;
        if (result_.valid())
            help_until([this] { return result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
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
