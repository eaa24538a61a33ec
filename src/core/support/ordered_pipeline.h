#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// How a writer spreads its work: the worker threads (0: everything on the calling thread)
// and the size of a piece of work, in the writer's own unit (about one number written).
struct ParallelWrite {
    int workers = default_workers();
    std::size_t piece_weight = std::size_t(1) << 16;

    // Whether a job writing this many numbers had better run on the writing thread,
    // streaming: one of more than 16 pieces' worth, held by every job in flight, would take
    // too much memory.
    bool streams(double numbers) const { return numbers > 16.0 * double(piece_weight); }

    // The hardware's threads, at most 8; 0 on a machine of one thread.
    static int default_workers();
};

// Calls submit(begin, end) for consecutive ranges of [0, n), each closed as soon as the
// weights of its indices reach `target`.
template <class Weight, class Submit>
void split_by_weight(std::size_t n, std::size_t target, Weight&& weight, Submit&& submit) {
    std::size_t begin = 0, sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sum += weight(i);
        if (sum >= target) {
            submit(begin, i + 1);
            begin = i + 1;
            sum = 0;
        }
    }
    if (begin < n)
        submit(begin, n);
}

// A fixed set of threads that run tasks from one queue.
class WorkerThreads {
public:
    explicit WorkerThreads(int count);
    // Runs the tasks still queued, then joins the threads.
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    void run(std::function<void()> task);

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Runs jobs on worker threads and hands each job's piece to `consume` on the thread that
// submitted it, in the order of submission; at most a few pieces per worker are held at a
// time, submit() consuming finished ones while the limit is reached. With no workers each
// job runs at once on the calling thread. The first job (in submission order) that
// throws, or a throwing consume, fails the pipeline: its exception leaves submit() or
// finish(), and the pieces after it are dropped. The destructor waits for the running
// jobs, so a job may use whatever outlives the pipeline.
template <class Piece>
class OrderedPipeline {
public:
    using Job = std::function<Piece()>;
    using Consume = std::function<void(Piece&)>;

    OrderedPipeline(const ParallelWrite& options, Consume consume)
        : consume_(std::move(consume)), limit_(std::size_t(2 * std::max(options.workers, 0) + 2)) {
        if (options.workers > 0)
            workers_.emplace(options.workers);
    }
    ~OrderedPipeline() {
        cancelled_ = true;
        workers_.reset();  // queued jobs return at once, running ones are waited for
    }
    OrderedPipeline(const OrderedPipeline&) = delete;
    OrderedPipeline& operator=(const OrderedPipeline&) = delete;

    void submit(Job job) {
        if (!workers_) {
            Piece piece = job();
            consume_(piece);
            return;
        }
        while (queue_.size() >= limit_)
            consume_front();
        auto slot = std::make_shared<Slot>();
        queue_.push_back(slot);
        workers_->run([this, slot, job = std::move(job)] {
            if (!cancelled_) {
                try {
                    slot->piece = job();
                } catch (...) {
                    slot->error = std::current_exception();
                }
            }
            std::lock_guard<std::mutex> lock(mutex_);
            slot->done = true;
            done_.notify_all();
        });
    }

    // Consumes the pieces of every job submitted so far; more jobs may follow.
    void finish() {
        while (!queue_.empty())
            consume_front();
    }

    // Consumes the pieces that are ready, in order, without waiting for the next one.
    void consume_ready() {
        while (!queue_.empty()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!queue_.front()->done)
                    return;
            }
            consume_front();
        }
    }

private:
    struct Slot {
        std::optional<Piece> piece;
        std::exception_ptr error;
        bool done = false;
    };

    void consume_front() {
        std::shared_ptr<Slot> slot = queue_.front();
        {
            std::unique_lock<std::mutex> lock(mutex_);
            done_.wait(lock, [&] { return slot->done; });
        }
        queue_.pop_front();
        try {
            if (slot->error)
                std::rethrow_exception(slot->error);
            consume_(*slot->piece);
        } catch (...) {
            cancelled_ = true;
            throw;
        }
    }

    Consume consume_;
    std::size_t limit_;
    std::deque<std::shared_ptr<Slot>> queue_;  // touched by the submitting thread only
    std::mutex mutex_;
    std::condition_variable done_;
    std::atomic<bool> cancelled_{false};
    std::optional<WorkerThreads> workers_;  // last: its threads stop before the rest goes
};

// Calls fn(i) for every i in [0, n), on the workers or on the calling thread, and returns
// when every call has; the first failure in index order is rethrown.
template <class Fn>
void run_each(const ParallelWrite& parallel, std::size_t n, const Fn& fn) {
    OrderedPipeline<bool> calls(parallel, [](bool&) {});
    for (std::size_t i = 0; i < n; ++i)
        calls.submit([&fn, i] {
            fn(i);
            return true;
        });
    calls.finish();
}
