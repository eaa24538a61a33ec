/*
 * Checks a runner that takes keyed jobs, runs them on worker threads and hands each outcome to a
 * handler on the thread that runs the event loop. Most tests hold jobs on a semaphore, so keys and
 * counts can be checked while the work is surely unfinished, and then open it. Outcomes arrive
 * only while events are processed, which the QTRY macros do as they wait. The handlers can
 * therefore write plain locals, whereas flags set inside a job are atomic.
 */
#include "canvas/job_runner.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

// Work that waits until the test opens the gate, then returns value (or throws).
struct Gate {
    // Starts with no permits, so a job blocks in acquire() until release(). Permits belong to no
    // particular job: release(2) lets any two waiting jobs go.
    QSemaphore open;
    void release(int n = 1) { open.release(n); }
};

// The job shares ownership of the gate, so the semaphore lives as long as a copy of the job does.
// It ignores the token, so a cancelled job still waits for its permit and then runs to its end.
std::function<int(const JobToken&)> gated(std::shared_ptr<Gate> gate, int value, bool fail = false) {
    return [gate, value, fail](const JobToken&) {
        gate->open.acquire();
        if (fail)
            throw std::runtime_error("no memory for the raster");
        return value;
    };
}

}  // namespace

TEST(JobRunner, OneJobPerKeyAndTheOutcomeOnTheGuiThread) {
    JobRunner runner;
    EXPECT_GE(runner.max_threads(), 2);
    auto gate = std::make_shared<Gate>();
    std::vector<JobOutcome<int>> got;
    Qt::HANDLE delivered_on = nullptr;
    auto done = [&](JobOutcome<int> o) {
        delivered_on = QThread::currentThreadId();
        got.push_back(std::move(o));
    };
    ASSERT_TRUE(runner.start<int>("lod:7", gated(gate, 42), done));
    EXPECT_TRUE(runner.busy("lod:7"));
    // The gate is still shut, so the first job cannot have finished and the refusal does not
    // depend on timing. The refused job never takes a permit, which is why release(2) is enough
    // below.
    EXPECT_FALSE(runner.start<int>("lod:7", gated(gate, 1), done));  // same key: refused
    EXPECT_TRUE(runner.start<int>("lod:8", gated(gate, 43), done));
    EXPECT_EQ(runner.in_flight(), 2u);
    gate->release(2);
    QTRY_COMPARE(got.size(), std::size_t(2));
    EXPECT_EQ(delivered_on, QThread::currentThreadId());
    EXPECT_FALSE(runner.busy("lod:7"));
    EXPECT_EQ(runner.in_flight(), 0u);
    for (const auto& o : got) {
        EXPECT_EQ(o.status, JobStatus::Done);
        ASSERT_TRUE(o.result);
        EXPECT_TRUE(*o.result == 42 || *o.result == 43);
    }
}

TEST(JobRunner, AFailingJobFreesItsKeyAndTheNextStartRetries) {
    JobRunner runner;
    auto gate = std::make_shared<Gate>();
    std::vector<JobOutcome<int>> got;
    auto done = [&](JobOutcome<int> o) {
        EXPECT_FALSE(runner.busy("tile"));  // freed before the handler runs
        got.push_back(std::move(o));
    };
    // The exception thrown on the worker comes back as a Failed outcome that carries its what()
    // text and no result.
    ASSERT_TRUE(runner.start<int>("tile", gated(gate, 0, true), done));
    gate->release();
    QTRY_COMPARE(got.size(), std::size_t(1));
    EXPECT_EQ(got[0].status, JobStatus::Failed);
    EXPECT_EQ(got[0].error, "no memory for the raster");
    EXPECT_FALSE(got[0].result);
    ASSERT_TRUE(runner.start<int>("tile", gated(gate, 5), done));
    gate->release();
    QTRY_COMPARE(got.size(), std::size_t(2));
    EXPECT_EQ(got[1].status, JobStatus::Done);
    EXPECT_EQ(*got[1].result, 5);
}

TEST(JobRunner, AStaleResultIsDroppedAndFreesItsKey) {
    JobRunner runner;
    auto gate = std::make_shared<Gate>();
    std::vector<std::pair<std::uint64_t, JobOutcome<int>>> got;
    // Each handler keeps a copy of the generation its job was started in, so the outcomes can be
    // told apart whatever order they arrive in.
    auto done_for = [&](std::uint64_t gen) {
        return [&got, gen](JobOutcome<int> o) { got.emplace_back(gen, std::move(o)); };
    };
    const std::uint64_t old_gen = runner.generation();
    ASSERT_TRUE(runner.start<int>("lod", gated(gate, 1), done_for(old_gen)));
    runner.invalidate();
    // The old job still runs, yet the key is free in the new generation.
    EXPECT_FALSE(runner.busy("lod"));
    ASSERT_TRUE(runner.start<int>("lod", gated(gate, 2), done_for(runner.generation())));
    EXPECT_FALSE(runner.start<int>("lod", gated(gate, 3), done_for(runner.generation())));
    gate->release(2);
    QTRY_COMPARE(got.size(), std::size_t(2));
    EXPECT_EQ(runner.in_flight(), 0u);
    for (const auto& [gen, o] : got) {
        if (gen == old_gen) {
            EXPECT_EQ(o.status, JobStatus::Stale);
            EXPECT_FALSE(o.result);
        } else {
            EXPECT_EQ(o.status, JobStatus::Done);
            EXPECT_EQ(*o.result, 2);
        }
    }
}

TEST(JobRunner, TheTokenTellsALongJobToStop) {
    JobRunner runner;
    std::atomic<bool> saw_cancel{false};
    std::atomic<bool> running{false};
    bool delivered = false;
    ASSERT_TRUE(runner.start<int>(
        "long",
        [&](const JobToken& token) {
            running = true;
            while (!token.cancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            saw_cancel = true;
            return 0;
        },
        [&](JobOutcome<int> o) {
            delivered = true;
            EXPECT_EQ(o.status, JobStatus::Stale);
        }));
    // Waits until the body has been entered, so that invalidate() meets a running job and not a
    // queued one.
    QTRY_VERIFY(running.load());
    runner.invalidate();
    QTRY_VERIFY(delivered);
    EXPECT_TRUE(saw_cancel.load());
}

// Run under a sanitizer build too: the runner goes away with jobs running and queued.
TEST(JobRunner, DestroyingWithJobsInFlightWaitsAndDeliversNothing) {
    // Declared outside the block because the jobs and handlers refer to them until the runner is
    // gone.
    std::atomic<int> started{0}, finished{0};
    int delivered = 0;
    {
        JobRunner runner;
        // The keys differ, so no job is refused as a duplicate. An uncancelled job sleeps 200
        // times for at least 200 microseconds, 40 ms or more, which leaves others queued when the
        // runner is destroyed.
        for (int i = 0; i < 64; ++i)
            runner.start<std::vector<int>>(
                QString::number(i),
                [&](const JobToken& token) {
                    ++started;
                    std::vector<int> out;
                    for (int k = 0; k < 200 && !token.cancelled(); ++k) {
                        out.push_back(k);
                        std::this_thread::sleep_for(std::chrono::microseconds(200));
                    }
                    ++finished;
                    return out;
                },
                [&](JobOutcome<std::vector<int>>) { ++delivered; });
        QTRY_VERIFY(started.load() > 0);
    }
    EXPECT_EQ(started.load(), finished.load());  // nothing still running
    EXPECT_LT(started.load(), 64);              // the queued ones were dropped
    // Gives a delivery that was already posted its chance to run; without this the zero below
    // would prove little.
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
}
