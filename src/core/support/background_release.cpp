#include "core/support/background_release.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The worker and its queue; started with the first job, and at exit it runs what is left
// and is joined.
class Releaser {
public:
    ~Releaser() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }

    void add(std::function<void()> job) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(job));
            ++queued_;
            if (!thread_.joinable())
                thread_ = std::thread([this] { loop(); });
        }
        wake_.notify_all();
    }

    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        const unsigned long long target = queued_;
        done_.wait(lock, [&] { return finished_ >= target; });
    }

private:
    void loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            if (jobs_.empty())
                return;  // stopping with nothing left
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            try {
                job();
            } catch (...) {
                // A release that fails has nothing to report to; the rest still run.
            }
            job = nullptr;  // whatever the job still holds goes here, off the lock
            lock.lock();
            ++finished_;
            done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<std::function<void()>> jobs_;
    unsigned long long queued_ = 0, finished_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

Releaser& releaser() {
    static Releaser instance;
    return instance;
}

}  // namespace

void release_in_background(std::function<void()> job) {
    if (job)
        releaser().add(std::move(job));
}

void wait_for_background_releases() { releaser().wait(); }

void return_free_memory_to_system() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
