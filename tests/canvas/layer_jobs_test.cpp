// Worker-painted frame parts and the images they paint into.
#include "canvas/layer_jobs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

// A frame with more parts than any frame had before gets an image for each; the images
// handed out earlier stay where they are while later ones are added, and the next frame
// uses them again.
TEST(LayerBufferPool, AsManyImagesAsTheFrameAsksForAndNoneMoves) {
    LayerBufferPool pool;
    const QRect rect(0, 0, 40, 30);
    std::vector<QImage*> first_frame;
    struct Frame { int parts; std::size_t pool_size; };
    for (const Frame& f : {Frame{3, 3}, Frame{40, 40}, Frame{12, 40}}) {
        pool.begin_frame();
        std::deque<LayerJob> jobs;
        std::vector<QImage*> handed;
        for (int k = 0; k < f.parts; ++k) {
            QImage& image = pool.next();
            handed.push_back(&image);
            jobs.emplace_back(image, rect, 1.0, false, [k](QPainter& p) {
                p.fillRect(QRect(k, 0, 1, 30), Qt::black);
            });
        }
        QImage frame(rect.size(), QImage::Format_ARGB32_Premultiplied);
        frame.fill(Qt::white);
        {
            QPainter painter(&frame);
            for (LayerJob& job : jobs)
                job.draw_into(painter);
        }
        for (int x = 0; x < rect.width(); ++x)
            EXPECT_EQ(frame.pixelColor(x, 15), x < f.parts ? QColor(Qt::black) : QColor(Qt::white))
                << f.parts << " parts, x " << x;
        EXPECT_EQ(std::set<QImage*>(handed.begin(), handed.end()).size(), std::size_t(f.parts));
        EXPECT_EQ(pool.size(), f.pool_size);
        if (first_frame.empty())
            first_frame = handed;
        else
            EXPECT_TRUE(std::equal(first_frame.begin(), first_frame.end(), handed.begin()));
    }
}

// The TIN's parts are split without visiting the edges; the split must be the balanced
// one exactly, or the merged parts (and so the frame's pixels) would change.
TEST(PartRanges, EvenRangesAreTheBalancedRangesOfEqualWeights) {
    struct Case { std::size_t n; int parts; };
    const Case cases[] = {{0, 4}, {1, 1}, {1, 8}, {5, 0}, {5, -1}, {7, 3}, {8, 3}, {9, 3},
                          {3, 8}, {11, 11}, {12, 11}, {100, 7}, {1000, 12}, {37525, 8},
                          {300200, 8}, {2996001, 8}, {999999, 13}, {1 << 20, 6}};
    for (const Case& c : cases)
        EXPECT_EQ(even_ranges(c.n, c.parts),
                  balanced_ranges(c.n, c.parts, [](std::size_t) { return 1.0; }))
            << c.n << " items in " << c.parts << " parts";
    for (std::size_t n = 0; n < 300; ++n)
        for (int parts = 1; parts < 14; ++parts)
            ASSERT_EQ(even_ranges(n, parts),
                      balanced_ranges(n, parts, [](std::size_t) { return 1.0; }))
                << n << " items in " << parts << " parts";
}

// A thread waiting for the frame's tasks runs the ones no paint worker has taken: with
// every worker held up, the task waited for still runs, on the waiting thread.
TEST(PaintPool, TheWaitingThreadRunsTasksNoWorkerTook) {
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> held{0};
    std::vector<std::future<void>> holders;
    for (int i = 0; i < paint_pool_threads(); ++i)
        holders.push_back(run_on_paint_pool([&] {
            ++held;
            std::unique_lock<std::mutex> lock(mutex);
            released.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
        }));
    // Every worker holds a task (or the waiting thread took the rest: none left over).
    while (held.load() < paint_pool_threads())
        std::this_thread::yield();
    std::thread::id ran_on;
    std::vector<std::future<void>> waited;
    for (int priority : {0, 1})
        waited.push_back(run_on_paint_pool([&] { ran_on = std::this_thread::get_id(); }, priority));
    EXPECT_TRUE(wait_all(waited));
    EXPECT_EQ(ran_on, std::this_thread::get_id());
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    released.notify_all();
    EXPECT_TRUE(wait_all(holders));
}
