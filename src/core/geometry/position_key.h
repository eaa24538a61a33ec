#pragma once

#include "core/geometry/plan_geometry.h"

#include <cstdint>
#include <cstring>
#include <functional>

// An exact (east, north) position as a hash key; -0.0 counts as 0.0, as in a comparison.
struct PositionKey {
    std::uint64_t e = 0;
    std::uint64_t n = 0;

    static std::uint64_t bits(double v) {
        if (v == 0.0)
            v = 0.0;
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    }
    PositionKey() = default;
    explicit PositionKey(const PlanPosition& at) : e(bits(at.east)), n(bits(at.north)) {}
    bool operator==(const PositionKey& o) const { return e == o.e && n == o.n; }
};

inline std::uint64_t mix64(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    return x;
}

struct PositionKeyHash {
    std::size_t operator()(const PositionKey& k) const {
        return std::size_t(mix64(k.e ^ mix64(k.n + 0x9e3779b97f4a7c15ULL)));
    }
};

// A pair of integer cell coordinates as a hash key.
struct CellKey {
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool operator==(const CellKey& o) const { return x == o.x && y == o.y; }
};

struct CellKeyHash {
    std::size_t operator()(const CellKey& k) const {
        return std::size_t(mix64(std::uint64_t(k.x) ^ mix64(std::uint64_t(k.y) + 0x9e3779b97f4a7c15ULL)));
    }
};
