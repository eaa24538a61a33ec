/*
 * Runs tasks on a fixed set of threads that share one queue: run adds at the back, and each thread
 * takes from the front under the mutex but works outside it. Destruction sets the stop flag, wakes
 * the threads and joins them once the queue is empty.
 */
#include "core/support/ordered_pipeline.h"

int ParallelWrite::default_workers() {
    // The count may be 0 when the system cannot tell, which is treated like a single core.
    const unsigned n = std::thread::hardware_concurrency();
    return n <= 1 ? 0 : int(std::min(n, 8u));
}

WorkerThreads::WorkerThreads(int count) {
    // A negative count would turn into a huge size without the max; it starts no threads.
    threads_.reserve(std::size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        threads_.emplace_back([this] { loop(); });
}

WorkerThreads::~WorkerThreads() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void WorkerThreads::run(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void WorkerThreads::loop() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
            // Stopping alone does not end a thread; tasks still queued are run first.
            if (tasks_.empty())
                return;  // stopping, and nothing left
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // An exception that leaves a task would leave the thread too and end the program.
        task();
    }
}
