#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

// The process-wide source of collection generations.
inline std::uint64_t next_collection_generation() {
    static std::atomic<std::uint64_t> counter{0};
    return ++counter;
}

// A document collection: a vector with a generation number. The generation changes
// when the field is given a new collection (replace, or a copy or move assigned to it)
// and stays on in-place edits, so a cache keyed on (generation, size) is rebuilt after a
// replacement or a change of length, and an edit in place is seen after refresh_view.
// A copy or a move never takes the other list's generation.
template <class T>
class Collection : public std::vector<T> {
public:
    Collection() : generation_(next_collection_generation()) {}
    Collection(std::initializer_list<T> init)
        : std::vector<T>(init), generation_(next_collection_generation()) {}
    explicit Collection(std::vector<T> items)
        : std::vector<T>(std::move(items)), generation_(next_collection_generation()) {}
    Collection(const Collection& other)
        : std::vector<T>(other), generation_(next_collection_generation()) {}
    Collection(Collection&& other) noexcept
        : std::vector<T>(std::move(other)), generation_(next_collection_generation()) {
        other.generation_ = next_collection_generation();
    }
    Collection& operator=(const Collection& other) {
        std::vector<T>::operator=(other);
        generation_ = next_collection_generation();
        return *this;
    }
    Collection& operator=(Collection&& other) noexcept {
        std::vector<T>::operator=(std::move(other));
        generation_ = next_collection_generation();
        other.generation_ = next_collection_generation();
        return *this;
    }

    // Gives the field a new collection.
    void replace(std::vector<T> items) {
        std::vector<T>::operator=(std::move(items));
        generation_ = next_collection_generation();
    }
    // Empties the field in place (generation kept).
    void clear_in_place() { std::vector<T>::clear(); }

    std::vector<T> copy() const { return std::vector<T>(this->begin(), this->end()); }
    std::uint64_t generation() const { return generation_; }

private:
    std::uint64_t generation_;
};
