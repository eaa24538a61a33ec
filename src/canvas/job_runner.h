#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>

// What a running job may ask of its runner: whether its result can still be used.
class JobToken {
public:
    // True once the runner is being destroyed or its generation moved past the job's:
    // a long job checks this between steps and gives up (its result is dropped anyway).
    bool cancelled() const {
        return shared_->shutting_down.load(std::memory_order_relaxed) ||
               shared_->generation.load(std::memory_order_relaxed) != generation_;
    }
    std::uint64_t generation() const { return generation_; }

    struct Shared {
        std::atomic<bool> shutting_down{false};
        std::atomic<std::uint64_t> generation{1};
    };
    JobToken(std::shared_ptr<const Shared> shared, std::uint64_t generation)
        : shared_(std::move(shared)), generation_(generation) {}

private:
    std::shared_ptr<const Shared> shared_;
    std::uint64_t generation_;
};

// How a job ended, as its completion handler sees it on the GUI thread.
enum class JobStatus {
    Done,    // the result is there
    Failed,  // the work threw; error holds its text
    Stale,   // the runner's generation moved on while the job ran: the result is dropped
};

template <class Result>
struct JobOutcome {
    JobStatus status = JobStatus::Failed;
    std::optional<Result> result;  // Done only
    QString error;                 // Failed only
};

// Runs keyed jobs on a thread pool of its own (never the frame-paint pool) for the
// canvas: at most one job per (generation, key); the work runs on a worker thread and
// reads only what it captured; its outcome comes back to the GUI thread by a queued
// call, where the key is freed before the completion handler runs, whatever the
// outcome. Destroying the runner cancels the jobs, drops those not started and waits
// for the running ones; their outcomes are never delivered.
class JobRunner : public QObject {
    Q_OBJECT
public:
    explicit JobRunner(QObject* parent = nullptr);
    ~JobRunner() override;

    // The current generation; invalidate() moves it on, which makes every job in flight
    // stale and lets a new job start under a key whose older job is still running.
    std::uint64_t generation() const { return shared_->generation.load(); }
    void invalidate() { shared_->generation.fetch_add(1); }

    // Whether a job of the current generation holds the key.
    bool busy(const QString& key) const { return busy_.count({generation(), key}) != 0; }
    // Jobs started and not yet delivered, of every generation.
    std::size_t in_flight() const { return busy_.size(); }
    int max_threads() const { return pool_.maxThreadCount(); }

    // Starts work(token) on a worker unless the key is busy in the current generation;
    // done(outcome) then runs on the GUI thread. Returns whether the job was started.
    template <class Result>
    bool start(const QString& key, std::function<Result(const JobToken&)> work,
               std::function<void(JobOutcome<Result>)> done);

    // Waits until no job is running (tests and shutdown); queued outcomes stay queued.
    void wait_for_workers() { pool_.waitForDone(); }

private:
    using BusyKey = std::pair<std::uint64_t, QString>;
    // Queues fn to run on the runner's thread; dropped when the runner is gone.
    void post(std::function<void()> fn);
    void submit(std::function<void()> task);

    std::shared_ptr<JobToken::Shared> shared_ = std::make_shared<JobToken::Shared>();
    std::set<BusyKey> busy_;
    QThreadPool pool_;
};

template <class Result>
bool JobRunner::start(const QString& key, std::function<Result(const JobToken&)> work,
                      std::function<void(JobOutcome<Result>)> done) {
    const std::uint64_t gen = generation();
    const BusyKey busy_key{gen, key};
    if (busy_.count(busy_key) || shared_->shutting_down.load())
        return false;
    busy_.insert(busy_key);
    JobToken token(shared_, gen);
    auto finish = [this, busy_key, done](JobOutcome<Result> outcome) {
        busy_.erase(busy_key);
        if (busy_key.first != generation()) {
            outcome.status = JobStatus::Stale;
            outcome.result.reset();
        }
        if (done)
            done(std::move(outcome));
    };
    try {
        submit([this, token, work = std::move(work), finish = std::move(finish)]() mutable {
            auto outcome = std::make_shared<JobOutcome<Result>>();
            try {
                if (token.cancelled()) {
                    outcome->status = JobStatus::Stale;
                } else {
                    outcome->result.emplace(work(token));
                    outcome->status = JobStatus::Done;
                }
            } catch (const std::exception& e) {
                outcome->status = JobStatus::Failed;
                outcome->error = QString::fromUtf8(e.what());
            } catch (...) {
                outcome->status = JobStatus::Failed;
                outcome->error = QStringLiteral("unknown error");
            }
            post([finish = std::move(finish), outcome]() mutable { finish(std::move(*outcome)); });
        });
    } catch (...) {
        busy_.erase(busy_key);
        return false;
    }
    return true;
}
