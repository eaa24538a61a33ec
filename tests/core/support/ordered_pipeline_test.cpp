#include "core/support/ordered_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

void pause_for(int microseconds) { std::this_thread::sleep_for(std::chrono::microseconds(microseconds)); }

ParallelWrite with_workers(int workers) {
    ParallelWrite p;
    p.workers = workers;
    return p;
}

}  // namespace

TEST(SplitByWeight, RangesCloseWhenTheirWeightIsReached) {
    struct Case {
        std::vector<std::size_t> weights;
        std::size_t target;
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
    };
    const Case cases[] = {
        {{}, 10, {}},
        {{1, 1, 1, 1, 1}, 2, {{0, 2}, {2, 4}, {4, 5}}},
        {{1, 1, 1, 1}, 2, {{0, 2}, {2, 4}}},
        {{1, 50, 1, 1}, 10, {{0, 2}, {2, 4}}},  // a heavy record closes its range
        {{3, 3, 3}, 1, {{0, 1}, {1, 2}, {2, 3}}},
        {{0, 0, 0}, 1, {{0, 3}}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::size_t, std::size_t>> got;
        split_by_weight(c.weights.size(), c.target, [&](std::size_t i) { return c.weights[i]; },
                        [&](std::size_t b, std::size_t e) { got.emplace_back(b, e); });
        EXPECT_EQ(got, c.ranges) << "target " << c.target;
    }
}

// Jobs of random length give their pieces to the consumer in submission order, on the
// submitting thread, and never more than the stated number is held at a time.
TEST(OrderedPipeline, PiecesArriveInOrderOnTheSubmittingThread) {
    for (int workers : {0, 1, 3, 8}) {
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<int> order;
        std::atomic<int> held{0}, most{0};
        bool on_caller = true;
        {
            OrderedPipeline<int> pipeline(with_workers(workers), [&](int& piece) {
                on_caller = on_caller && std::this_thread::get_id() == caller;
                order.push_back(piece);
                --held;
            });
            std::mt19937 rng{unsigned(workers)};
            for (int i = 0; i < 300; ++i) {
                const int delay = int(rng() % 200);
                pipeline.submit([i, delay, &held, &most] {
                    pause_for(delay);
                    const int now = ++held;
                    int seen = most.load();
                    while (now > seen && !most.compare_exchange_weak(seen, now)) {
                    }
                    return i;
                });
            }
            pipeline.finish();
        }
        std::vector<int> expected(300);
        for (int i = 0; i < 300; ++i)
            expected[std::size_t(i)] = i;
        EXPECT_EQ(order, expected) << workers << " workers";
        EXPECT_TRUE(on_caller) << workers << " workers";
        EXPECT_LE(most.load(), 2 * workers + 2) << workers << " workers";
    }
}

// The first failure in submission order is the one reported, even when a later job
// fails sooner; nothing after it is consumed, and every job that ran has ended when the
// pipeline is gone.
TEST(OrderedPipeline, FirstFailureInOrderWinsAndStopsTheRest) {
    for (int workers : {0, 4}) {
        std::vector<int> consumed;
        std::atomic<int> running{0};
        std::string error;
        try {
            OrderedPipeline<int> pipeline(with_workers(workers), [&](int& piece) { consumed.push_back(piece); });
            for (int i = 0; i < 40; ++i)
                pipeline.submit([i, &running] {
                    ++running;
                    struct Leave {
                        std::atomic<int>& n;
                        ~Leave() { --n; }
                    } leave{running};
                    if (i == 3) {
                        pause_for(20000);
                        throw std::runtime_error("three");
                    }
                    if (i == 5)
                        throw std::runtime_error("five");
                    pause_for(2000);
                    return i;
                });
            pipeline.finish();
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        EXPECT_EQ(error, "three") << workers << " workers";
        EXPECT_EQ(consumed, (std::vector<int>{0, 1, 2})) << workers << " workers";
        EXPECT_EQ(running.load(), 0) << workers << " workers";
    }
}

TEST(OrderedPipeline, AFailingConsumerFailsThePipeline) {
    for (int workers : {0, 2}) {
        int consumed = 0;
        EXPECT_THROW(
            {
                OrderedPipeline<int> pipeline(with_workers(workers), [&](int& piece) {
                    if (piece == 7)
                        throw std::runtime_error("disk full");
                    ++consumed;
                });
                for (int i = 0; i < 100; ++i)
                    pipeline.submit([i] { return i; });
                pipeline.finish();
            },
            std::runtime_error);
        EXPECT_EQ(consumed, 7) << workers << " workers";
    }
}

// consume_ready() hands on the finished pieces at the front, in order, and returns at the
// first one still running instead of waiting for it.
TEST(OrderedPipeline, ConsumeReadyTakesTheFinishedFrontOnly) {
    std::vector<int> got;
    OrderedPipeline<int> pipeline(with_workers(3), [&](int& v) { got.push_back(v); });
    std::atomic<bool> release{false};
    pipeline.submit([] { return 0; });
    pipeline.submit([] { return 1; });
    pipeline.submit([&] {
        while (!release)
            pause_for(100);
        return 2;
    });
    pipeline.submit([] { return 3; });  // done before 2, held back behind it
    for (int i = 0; i < 100000 && got.size() < 2; ++i) {
        pipeline.consume_ready();  // would hang here if it waited for piece 2
        pause_for(100);
    }
    EXPECT_EQ(got, (std::vector<int>{0, 1}));
    pause_for(2000);
    pipeline.consume_ready();
    EXPECT_EQ(got, (std::vector<int>{0, 1}));
    release = true;
    pipeline.finish();
    EXPECT_EQ(got, (std::vector<int>{0, 1, 2, 3}));
    pipeline.consume_ready();  // nothing left
    EXPECT_EQ(got.size(), 4u);
}
