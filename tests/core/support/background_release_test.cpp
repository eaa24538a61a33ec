// The background release: jobs run in order on another thread, waiting returns once they
// have, and a failing job stops nothing.

#include "core/support/background_release.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Notes the thread its destructor runs on.
struct Tracked {
    // Null means there is nothing to report, as in a moved-from object.
    std::thread::id* released_on = nullptr;
    Tracked() = default;
    explicit Tracked(std::thread::id* where) : released_on(where) {}
    // The source is disarmed so that destroying it cannot overwrite the result with the wrong
    // thread.
    Tracked(Tracked&& o) noexcept : released_on(o.released_on) { o.released_on = nullptr; }
    ~Tracked() {
        if (released_on)
            *released_on = std::this_thread::get_id();
    }
};

}  // namespace

TEST(BackgroundRelease, RunsJobsInOrderOffTheCallersThread) {
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    // The index is captured by value because a job may run after the loop has moved on; the rest
    // is shared by reference.
    for (int i = 0; i < 50; ++i)
        release_in_background([&, i] {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        });
    // Placed between good jobs, so the flag set by the next one proves the worker outlived the
    // exception.
    release_in_background([] { throw std::runtime_error("a failing release"); });
    std::atomic<bool> after{false};
    release_in_background([&] { after = true; });
    // The jobs refer to locals of this test, so they must finish before those are read or
    // destroyed.
    wait_for_background_releases();

    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
    for (const std::thread::id& t : threads)
        EXPECT_NE(t, std::this_thread::get_id());
    EXPECT_TRUE(after);
}

TEST(BackgroundRelease, ValueIsDestroyedOnTheWorker) {
    std::thread::id where;
    {
        std::vector<Tracked> values;
        values.emplace_back(&where);
        release_value_in_background(std::move(values));
    }
    wait_for_background_releases();
    // A default id would mean that the destructor never reported at all.
    EXPECT_NE(where, std::thread::id());
    EXPECT_NE(where, std::this_thread::get_id());
}
