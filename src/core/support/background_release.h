#pragma once

#include <functional>
#include <memory>
#include <type_traits>

// Large structures whose release would hold up the caller (Qhull's facets after its
// verdict, a replaced TIN) are handed to one worker thread, which releases them in the
// order given. A job must own everything it touches.

// Queues a job; never blocks on the worker.
void release_in_background(std::function<void()> job);

// Returns once every job queued so far has run (benchmarks measure memory after it).
void wait_for_background_releases();

// Gives the heap's free pages back to the system where the C library can (glibc), so that
// memory a caller has let go of stops counting while another thread builds up its peak.
// Takes some milliseconds per gigabyte of heap.
void return_free_memory_to_system();

// Queues the release of a value (a vector, a buffer) that the caller gives up.
template <class T>
void release_value_in_background(T&& value) {
    auto held = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
    release_in_background([held = std::move(held)]() mutable { held.reset(); });
}
