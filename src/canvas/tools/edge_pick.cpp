#include "canvas/tools/edge_pick.h"

#include "canvas/tools/screen_geometry.h"
#include "core/geometry/position_key.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <thread>

namespace {

bool same_position(const PlanPosition& a, const PlanPosition& b) {
    return a.east == b.east && a.north == b.north;
}

// Ordered by east, then north.
bool position_less(const PlanPosition& a, const PlanPosition& b) {
    return a.east < b.east || (a.east == b.east && a.north < b.north);
}

// ---- a few threads for the index of a large TIN ------------------------------------------

int thread_count(std::size_t items) {
    if (items < 200000)
        return 1;
    const unsigned hw = std::thread::hardware_concurrency();
    return int(std::clamp<unsigned>(hw, 1u, 8u));
}

// Runs fn(k) for k = 0 .. threads - 1, one thread each, the calling thread taking k = 0;
// the first error of any of them is raised again once all have ended.
template <class Fn>
void on_threads(int threads, const Fn& fn) {
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(threads));
    auto guarded = [&](int k) {
        try {
            fn(k);
        } catch (...) {
            errors[std::size_t(k)] = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(std::size_t(threads));
    try {
        for (int k = 1; k < threads; ++k)
            pool.emplace_back(guarded, k);
    } catch (...) {
        for (std::thread& t : pool)
            t.join();
        throw;
    }
    guarded(0);
    for (std::thread& t : pool)
        t.join();
    for (const std::exception_ptr& e : errors)
        if (e)
            std::rethrow_exception(e);
}

// The part [begin, end) of n items that chunk k of `chunks` takes.
std::pair<std::size_t, std::size_t> chunk(std::size_t n, int chunks, int k) {
    return {n * std::size_t(k) / std::size_t(chunks), n * std::size_t(k + 1) / std::size_t(chunks)};
}

// Runs fn(c, begin, end) for each of `chunks` parts of n items, the threads taking the
// next free part in turn, so that a thread held up elsewhere delays only its own part.
template <class Fn>
void for_each_chunk(std::size_t n, int chunks, int threads, const Fn& fn) {
    std::atomic<int> next{0};
    on_threads(std::min(threads, chunks), [&](int) {
        for (int c = next++; c < chunks; c = next++) {
            const auto [begin, end] = chunk(n, chunks, c);
            fn(c, begin, end);
        }
    });
}

// The parts an ordered pass over many items is cut into.
int chunks_for(int threads) { return threads == 1 ? 1 : threads * 4; }

// n copies of value, written by the threads.
template <class T>
RawVector<T> filled(std::size_t n, const T& value, int threads) {
    RawVector<T> out(n);
    on_threads(threads, [&](int k) {
        const auto [begin, end] = chunk(n, threads, k);
        std::fill(out.begin() + std::ptrdiff_t(begin), out.begin() + std::ptrdiff_t(end), value);
    });
    return out;
}

// Items 0 .. n - 1 with a 64-bit key each, sorted into groups by the top byte of the
// key's hash: equal keys fall into one group, which is small enough for a table in the
// cache; each group lists its items in ascending order, with their keys beside them so
// that a group is read in one sweep. Items without a key are left out.
constexpr int kGroups = 256;

struct Keyed {
    std::uint64_t key;
    int item;
};

struct Groups {
    RawVector<Keyed> entries;
    std::vector<std::size_t> start;  // kGroups + 1 offsets into entries
};

int group_of(std::uint64_t key) { return int(mix64(key) >> 56); }

// key_of(i, key) gives item i's key and whether it has one.
template <class KeyOf>
Groups group_items(std::size_t n, int threads, const KeyOf& key_of) {
    const int chunks = chunks_for(threads);
    std::vector<std::array<std::size_t, kGroups>> counts(static_cast<std::size_t>(chunks));
    for_each_chunk(n, chunks, threads, [&](int c, std::size_t begin, std::size_t end) {
        auto& count = counts[std::size_t(c)];
        count.fill(0);
        std::uint64_t key = 0;
        for (std::size_t i = begin; i < end; ++i)
            if (key_of(i, key))
                ++count[std::size_t(group_of(key))];
    });
    Groups g;
    g.start.assign(kGroups + 1, 0);
    std::size_t total = 0;
    for (int grp = 0; grp < kGroups; ++grp) {
        g.start[std::size_t(grp)] = total;
        for (auto& count : counts) {
            const std::size_t here = count[std::size_t(grp)];
            count[std::size_t(grp)] = total;  // where this part's items of the group go
            total += here;
        }
    }
    g.start[kGroups] = total;
    g.entries.resize(total);
    for_each_chunk(n, chunks, threads, [&](int c, std::size_t begin, std::size_t end) {
        auto& at = counts[std::size_t(c)];
        std::uint64_t key = 0;
        for (std::size_t i = begin; i < end; ++i)
            if (key_of(i, key))
                g.entries[at[std::size_t(group_of(key))]++] = Keyed{key, int(i)};
    });
    return g;
}

// Runs fn(group) for every group, the threads taking the next free group in turn.
template <class Fn>
void for_each_group(int threads, const Fn& fn) {
    std::atomic<int> next{0};
    on_threads(threads, [&](int) {
        for (int grp = next++; grp < kGroups; grp = next++)
            fn(grp);
    });
}

// An open-addressing table for one group: the slots hold local numbers.
class LocalTable {
public:
    explicit LocalTable(std::size_t items) {
        std::size_t capacity = 16;
        while (capacity < items * 2)
            capacity <<= 1;
        slots_.assign(capacity, -1);
    }
    // The local number of the key: an existing one for which same(number) holds, else
    // `fresh`, entered.
    template <class Same>
    int find_or_add(std::uint64_t key, const Same& same, int fresh) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = std::size_t(mix64(key ^ 0x9e3779b97f4a7c15ULL)) & mask;
        while (slots_[at] >= 0) {
            if (same(slots_[at]))
                return slots_[at];
            at = (at + 1) & mask;
        }
        slots_[at] = fresh;
        return fresh;
    }

private:
    std::vector<int> slots_;
};

// One numbering for the keyed items: the items of one key share a number, given in the
// order of the groups and, within a group, of the items. same(a, b) tells whether two
// items of equal keys are the same (true for keys that are the values themselves).
// Returns the count of numbers; number_of[item] is set for every keyed item.
template <class Same>
int number_items(const Groups& g, int threads, const Same& same, RawVector<int>& number_of) {
    std::vector<int> distinct(kGroups, 0);
    for_each_group(threads, [&](int grp) {
        const std::size_t begin = g.start[std::size_t(grp)], end = g.start[std::size_t(grp) + 1];
        LocalTable table(end - begin);
        std::vector<std::size_t> first;  // the entry of each local number
        for (std::size_t j = begin; j < end; ++j) {
            const Keyed& e = g.entries[j];
            const int local = table.find_or_add(
                e.key,
                [&](int number) {
                    const Keyed& f = g.entries[first[std::size_t(number)]];
                    return f.key == e.key && same(f.item, e.item);
                },
                int(first.size()));
            if (local == int(first.size()))
                first.push_back(j);
            number_of[std::size_t(e.item)] = local;
        }
        distinct[std::size_t(grp)] = int(first.size());
    });
    std::vector<int> base(kGroups, 0);
    int total = 0;
    for (int grp = 0; grp < kGroups; ++grp) {
        base[std::size_t(grp)] = total;
        total += distinct[std::size_t(grp)];
    }
    for_each_group(threads, [&](int grp) {
        for (std::size_t j = g.start[std::size_t(grp)]; j < g.start[std::size_t(grp) + 1]; ++j)
            number_of[std::size_t(g.entries[j].item)] += base[std::size_t(grp)];
    });
    return total;
}

}  // namespace

std::shared_ptr<const EdgeGridIndex> EdgeGridIndex::build(const std::vector<TinTriangle>& triangles,
                                                          int threads_wanted) {
    auto index = std::make_shared<EdgeGridIndex>();
    const std::size_t n = triangles.size();
    if (n == 0)
        return index;
    const std::size_t places = n * 3;  // corner or side k of triangle t is place 3 t + k
    const int threads = threads_wanted > 0 ? std::min(threads_wanted, 64) : thread_count(n);

    // 1. Every point object once, told apart by its address. A triangle with a missing
    //    vertex takes no part.
    RawVector<int> object_of = filled(places, -1, threads);
    RawVector<const Point*> objects;
    {
        const Groups g = group_items(places, threads, [&](std::size_t place, std::uint64_t& key) {
            const TinTriangle& t = triangles[place / 3];
            if (!t[0] || !t[1] || !t[2])
                return false;
            key = std::uint64_t(reinterpret_cast<std::uintptr_t>(t[place % 3].get()));
            return true;
        });
        const int total = number_items(g, threads, [](int, int) { return true; }, object_of);
        objects.resize(std::size_t(total));
        on_threads(threads, [&](int k) {
            const auto [begin, end] = chunk(g.entries.size(), threads, k);
            for (std::size_t j = begin; j < end; ++j) {
                const Keyed& e = g.entries[j];
                objects[std::size_t(object_of[std::size_t(e.item)])] = reinterpret_cast<const Point*>(e.key);
            }
        });
    }

    // 2. Every position once: objects at equal coordinates are one vertex.
    RawVector<PlanPosition> at(objects.size());
    RawVector<char> finite(objects.size());
    on_threads(threads, [&](int k) {
        const auto [begin, end] = chunk(objects.size(), threads, k);
        for (std::size_t o = begin; o < end; ++o) {
            at[o] = plan_position(*objects[o]);
            finite[o] = std::isfinite(at[o].east) && std::isfinite(at[o].north);
        }
    });
    RawVector<int> vertex_of = filled(objects.size(), -1, threads);
    {
        const Groups g = group_items(objects.size(), threads, [&](std::size_t o, std::uint64_t& key) {
            if (!finite[o])
                return false;
            key = PositionKeyHash()(PositionKey(at[o]));
            return true;
        });
        const int total = number_items(
            g, threads, [&](int a, int b) { return same_position(at[std::size_t(a)], at[std::size_t(b)]); },
            vertex_of);
        index->vertices_.resize(std::size_t(total));
        on_threads(threads, [&](int k) {
            const auto [begin, end] = chunk(objects.size(), threads, k);
            for (std::size_t o = begin; o < end; ++o)
                if (vertex_of[o] >= 0)
                    index->vertices_[std::size_t(vertex_of[o])] = at[o];
        });
    }
    RawVector<const Point*>().swap(objects);
    RawVector<PlanPosition>().swap(at);
    const auto& vx = index->vertices_;
    if (vx.empty())
        return index;

    // The vertices of each triangle; -1 for a triangle without three distinct positions.
    RawVector<std::array<int, 3>> corners(n);
    on_threads(threads, [&](int k) {
        const auto [begin, end] = chunk(n, threads, k);
        for (std::size_t t = begin; t < end; ++t) {
            std::array<int, 3> c{};
            for (std::size_t j = 0; j < 3; ++j) {
                const int o = object_of[3 * t + j];
                c[j] = o < 0 ? -1 : vertex_of[std::size_t(o)];
            }
            const bool usable =
                c[0] >= 0 && c[1] >= 0 && c[2] >= 0 && c[0] != c[1] && c[1] != c[2] && c[0] != c[2];
            corners[t] = usable ? c : std::array<int, 3>{-1, -1, -1};
        }
    });
    RawVector<int>().swap(object_of);
    RawVector<int>().swap(vertex_of);

    // 3. The sides grouped by edge: for the first side of each edge that has exactly two
    //    triangles, the place of its second side and the vertex opposite there. Edges then
    //    come out in the order of their first appearance.
    auto side_ends = [&](std::size_t place, std::uint64_t& key) {
        const auto& c = corners[place / 3];
        if (c[0] < 0)
            return false;
        const int a = c[place % 3], b = c[(place % 3 + 1) % 3];
        key = std::uint64_t(std::uint32_t(std::min(a, b))) << 32 | std::uint32_t(std::max(a, b));
        return true;
    };
    RawVector<int> second = filled(places, -1, threads);
    RawVector<int> second_opposite(places);
    std::vector<std::size_t> distinct_edges(kGroups, 0), interior_edges(kGroups, 0);
    {
        const Groups g = group_items(places, threads, side_ends);
        for_each_group(threads, [&](int grp) {
            const std::size_t begin = g.start[std::size_t(grp)], end = g.start[std::size_t(grp) + 1];
            LocalTable table(end - begin);
            struct Sides {
                std::uint64_t ends;
                int first, second, count;
            };
            std::vector<Sides> found;
            for (std::size_t j = begin; j < end; ++j) {
                const Keyed& e = g.entries[j];
                const int local = table.find_or_add(
                    e.key, [&](int number) { return found[std::size_t(number)].ends == e.key; },
                    int(found.size()));
                if (local == int(found.size()))
                    found.push_back(Sides{e.key, e.item, -1, 1});
                else if (++found[std::size_t(local)].count == 2)
                    found[std::size_t(local)].second = e.item;
            }
            std::size_t interior = 0;
            for (const Sides& e : found) {
                if (e.count != 2)
                    continue;
                ++interior;
                second[std::size_t(e.first)] = e.second;
                const std::size_t t2 = std::size_t(e.second) / 3;
                second_opposite[std::size_t(e.first)] = corners[t2][(std::size_t(e.second) % 3 + 2) % 3];
            }
            distinct_edges[std::size_t(grp)] = found.size();
            interior_edges[std::size_t(grp)] = interior;
        });
    }
    std::size_t distinct = 0, interior = 0;
    for (int grp = 0; grp < kGroups; ++grp) {
        distinct += distinct_edges[std::size_t(grp)];
        interior += interior_edges[std::size_t(grp)];
    }
    index->distinct_edges_ = distinct;

    // 4. The grid over the extent of every vertex.
    double min_e = vx[0].east, max_e = vx[0].east, min_n = vx[0].north, max_n = vx[0].north;
    for (const PlanPosition& p : vx) {
        min_e = std::min(min_e, p.east);
        max_e = std::max(max_e, p.east);
        min_n = std::min(min_n, p.north);
        max_n = std::max(max_n, p.north);
    }
    double width = max_e - min_e, height = max_n - min_n;
    if (!(width > 0.0))
        width = 1.0;
    if (!(height > 0.0))
        height = 1.0;
    const int target =
        std::max(64, std::min(512, int(std::sqrt(double(std::max<std::size_t>(distinct, 1)) * 4.0))));
    // Cells are square; the rows follow from the height. An extent so flat that the grid
    // would outgrow the memory keeps at most kMaxCells cells, the last column or row then
    // taking in the rest of the extent.
    constexpr double kMaxCells = 4.0e6;
    const double columns = std::max(8.0, std::floor(std::min(std::sqrt(width / height) * target, kMaxCells)));
    const double cell = width / columns;
    // A column index runs from 0 to floor(width / cell) inclusive, a row index likewise.
    const double rows_wanted = std::floor(height / cell) + 1.0;
    index->min_e_ = min_e;
    index->min_n_ = min_n;
    index->cell_ = cell;
    index->columns_ = int(columns) + 1;
    index->rows_ = std::max(1, int(std::min(rows_wanted, std::floor(kMaxCells / (columns + 1.0)))));
    const int cols = index->columns_, rows = index->rows_;
    auto col_of = [&](double e) { return std::clamp(int(std::floor((e - min_e) / cell)), 0, cols - 1); };
    auto row_of = [&](double nn) { return std::clamp(int(std::floor((nn - min_n) / cell)), 0, rows - 1); };

    // 5. The records in the order of their first sides, each with the cells its box
    //    touches; each part of the places writes its records after those of the parts
    //    before.
    struct Span {
        int c0, r0, c1, r1;
    };
    RawVector<Span> spans(interior);
    RawVector<Edge>& edges = index->edges_;
    edges.resize(interior);
    const int record_chunks = chunks_for(threads);
    std::vector<std::size_t> run_start(std::size_t(record_chunks) + 1, 0);
    for_each_chunk(places, record_chunks, threads, [&](int c, std::size_t begin, std::size_t end) {
        std::size_t count = 0;
        for (std::size_t place = begin; place < end; ++place)
            count += second[place] >= 0;
        run_start[std::size_t(c) + 1] = count;
    });
    for (int c = 0; c < record_chunks; ++c)
        run_start[std::size_t(c) + 1] += run_start[std::size_t(c)];
    for_each_chunk(places, record_chunks, threads, [&](int c, std::size_t begin, std::size_t end) {
        std::size_t out = run_start[std::size_t(c)];
        for (std::size_t place = begin; place < end; ++place) {
            const int partner = second[place];
            if (partner < 0)
                continue;
            const std::size_t t1 = place / 3, s1 = place % 3;
            int a = corners[t1][s1], b = corners[t1][(s1 + 1) % 3];
            const PlanPosition& pa = vx[std::size_t(a)];
            const PlanPosition& pb = vx[std::size_t(b)];
            if (position_less(pb, pa))
                std::swap(a, b);
            edges[out] = Edge{a, b, int(t1), partner / 3, corners[t1][(s1 + 2) % 3], second_opposite[place]};
            spans[out] = Span{col_of(std::min(pa.east, pb.east)), row_of(std::min(pa.north, pb.north)),
                              col_of(std::max(pa.east, pb.east)), row_of(std::max(pa.north, pb.north))};
            ++out;
        }
    });
    RawVector<int>().swap(second);
    RawVector<int>().swap(second_opposite);
    RawVector<std::array<int, 3>>().swap(corners);

    // 6. Each cell's list, the records in their order: each part of the records is
    //    counted and then filed, its entries in each cell after those of the parts before.
    const std::size_t cells = std::size_t(cols) * std::size_t(rows);
    const int cell_chunks =
        int(std::clamp<std::size_t>((std::size_t(1) << 24) / cells, 1, std::size_t(chunks_for(threads))));
    std::vector<RawVector<int>> at_cell(static_cast<std::size_t>(cell_chunks));
    for_each_chunk(spans.size(), cell_chunks, threads, [&](int k, std::size_t begin, std::size_t end) {
        RawVector<int>& count = at_cell[std::size_t(k)];
        count.assign(cells, 0);
        for (std::size_t j = begin; j < end; ++j) {
            const Span& span = spans[j];
            for (int r = span.r0; r <= span.r1; ++r)
                for (int c = span.c0; c <= span.c1; ++c)
                    ++count[std::size_t(r) * std::size_t(cols) + std::size_t(c)];
        }
    });
    std::vector<int>& cell_start = index->cell_start_;
    cell_start.assign(cells + 1, 0);
    int total = 0;
    for (std::size_t c = 0; c < cells; ++c) {
        cell_start[c] = total;
        for (RawVector<int>& count : at_cell) {
            const int here = count[c];
            count[c] = total;  // where this part's entries of the cell begin
            total += here;
        }
    }
    cell_start[cells] = total;
    index->cell_edges_.resize(std::size_t(total));
    for_each_chunk(spans.size(), cell_chunks, threads, [&](int k, std::size_t begin, std::size_t end) {
        RawVector<int>& next = at_cell[std::size_t(k)];
        for (std::size_t j = begin; j < end; ++j) {
            const Span& span = spans[j];
            for (int r = span.r0; r <= span.r1; ++r)
                for (int c = span.c0; c <= span.c1; ++c)
                    index->cell_edges_[std::size_t(next[std::size_t(r) * std::size_t(cols) + std::size_t(c)]++)] =
                        int(j);
        }
    });
    return index;
}

std::size_t EdgeGridIndex::bytes() const {
    return vertices_.capacity() * sizeof(PlanPosition) + edges_.capacity() * sizeof(Edge) +
           (cell_start_.capacity() + cell_edges_.capacity()) * sizeof(int);
}

std::vector<int> EdgeGridIndex::candidates(double east, double north, double tol) const {
    std::vector<int> out;
    if (edges_.empty() || columns_ <= 0 || rows_ <= 0 || !(cell_ > 0.0))
        return out;
    if (!std::isfinite(east) || !std::isfinite(north) || !std::isfinite(tol))
        return out;
    // The range is clamped to the grid as the edges were when they were filed: the last
    // column and row hold whatever lies beyond them.
    auto range = [&](double lo, double hi, double origin, int count, int& first, int& last) {
        const double f = std::floor((lo - origin) / cell_), l = std::floor((hi - origin) / cell_);
        if (!(l >= 0.0))
            return false;
        first = int(std::clamp(f, 0.0, double(count - 1)));
        last = int(std::clamp(l, 0.0, double(count - 1)));
        return true;
    };
    int c0, c1, r0, r1;
    if (!range(east - tol, east + tol, min_e_, columns_, c0, c1) ||
        !range(north - tol, north + tol, min_n_, rows_, r0, r1))
        return out;
    std::vector<bool> seen(edges_.size(), false);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const std::size_t at = std::size_t(r) * std::size_t(columns_) + std::size_t(c);
            for (int k = cell_start_[at]; k < cell_start_[at + 1]; ++k) {
                const int e = cell_edges_[std::size_t(k)];
                if (!seen[std::size_t(e)]) {
                    seen[std::size_t(e)] = true;
                    out.push_back(e);
                }
            }
        }
    return out;
}

namespace {

// World to widget pixels for one pick.
struct PickMapping {
    const SceneState& view;
    bool whole_pixels;

    bool operator()(const PlanPosition& at, QPointF& out) const {
        if (whole_pixels) {
            const auto px = view.to_screen_pixel(at);
            if (!px)
                return false;
            out = QPointF(*px);
            return true;
        }
        out = view.valid ? view.to_screen_coords(at) : QPointF(at.east, at.north);
        return true;
    }
};

bool in_grown_box(const QPointF& p, std::initializer_list<QPointF> corners, double tol) {
    double min_x = corners.begin()->x(), max_x = min_x, min_y = corners.begin()->y(), max_y = min_y;
    for (const QPointF& c : corners) {
        min_x = std::min(min_x, c.x());
        max_x = std::max(max_x, c.x());
        min_y = std::min(min_y, c.y());
        max_y = std::max(max_y, c.y());
    }
    return p.x() >= min_x - tol && p.x() <= max_x + tol && p.y() >= min_y - tol &&
           p.y() <= max_y + tol;
}

}  // namespace

std::optional<EdgePick> pick_edge(const EdgeGridIndex& index, const EdgePickQuery& query) {
    const PickMapping map{query.view, query.whole_pixels};
    const auto& vx = index.vertices();
    const auto& edges = index.edges();
    const QPointF& press = query.press;
    const double tol = query.tol_px;
    int best = -1;
    double best_distance = 0.0;

    auto consider = [&](int k, const QPointF& a, const QPointF& b) {
        const double d = screen_geometry::distance_to_segment(press, a, b);
        if (d <= tol && (best < 0 || d < best_distance)) {
            best = k;
            best_distance = d;
        }
    };
    if (query.candidates) {
        for (int k : *query.candidates) {
            if (k < 0 || std::size_t(k) >= edges.size())
                continue;
            const EdgeGridIndex::Edge& e = edges[std::size_t(k)];
            QPointF a, b;
            if (!map(vx[std::size_t(e.v0)], a) || !map(vx[std::size_t(e.v1)], b))
                continue;
            if (in_grown_box(press, {a, b}, tol))
                consider(k, a, b);
        }
    } else {
        for (std::size_t k = 0; k < edges.size(); ++k) {
            const EdgeGridIndex::Edge& e = edges[k];
            QPointF a, b, o1, o2;
            if (!map(vx[std::size_t(e.v0)], a) || !map(vx[std::size_t(e.v1)], b))
                continue;
            const bool near1 = map(vx[std::size_t(e.o1)], o1) && in_grown_box(press, {a, b, o1}, tol);
            const bool near2 =
                !near1 && map(vx[std::size_t(e.o2)], o2) && in_grown_box(press, {a, b, o2}, tol);
            if (near1 || near2)
                consider(int(k), a, b);
        }
    }
    if (best < 0)
        return std::nullopt;
    const EdgeGridIndex::Edge& e = edges[std::size_t(best)];
    EdgePick pick;
    pick.distance = best_distance;
    pick.k0 = vx[std::size_t(e.v0)];
    pick.k1 = vx[std::size_t(e.v1)];
    pick.i1 = e.i1;
    pick.i2 = e.i2;
    pick.opp1 = vx[std::size_t(e.o1)];
    pick.opp2 = vx[std::size_t(e.o2)];
    return pick;
}

namespace {

// The vertices of a triangle at the positions a, b and c, each a different corner.
bool find_corners(const TinTriangle& t, const PlanPosition& a, const PlanPosition& b,
                  const PlanPosition& c, PointPtr& pa, PointPtr& pb, PointPtr& pc) {
    if (!t[0] || !t[1] || !t[2])
        return false;
    int ia = -1, ib = -1, ic = -1;
    for (int k = 0; k < 3; ++k) {
        const PlanPosition at = plan_position(*t[std::size_t(k)]);
        if (ia < 0 && same_position(at, a))
            ia = k;
        else if (ib < 0 && same_position(at, b))
            ib = k;
        else if (ic < 0 && same_position(at, c))
            ic = k;
    }
    if (ia < 0 || ib < 0 || ic < 0)
        return false;
    pa = t[std::size_t(ia)];
    pb = t[std::size_t(ib)];
    pc = t[std::size_t(ic)];
    return true;
}

}  // namespace

std::optional<EdgePreview> resolve_edge_pick(const std::vector<TinTriangle>& triangles,
                                             const EdgePick& pick) {
    const auto in_range = [&](int i) { return i >= 0 && std::size_t(i) < triangles.size(); };
    if (!in_range(pick.i1) || !in_range(pick.i2) || pick.i1 == pick.i2)
        return std::nullopt;
    EdgePreview edge;
    edge.i1 = pick.i1;
    edge.i2 = pick.i2;
    PointPtr q1, q2;
    if (!find_corners(triangles[std::size_t(pick.i1)], pick.k0, pick.k1, pick.opp1, edge.p1,
                      edge.p2, edge.opp1) ||
        !find_corners(triangles[std::size_t(pick.i2)], pick.k0, pick.k1, pick.opp2, q1, q2,
                      edge.opp2))
        return std::nullopt;
    return edge;
}

bool flip_is_convex(const EdgePreview& edge) {
    if (!edge.p1 || !edge.p2 || !edge.opp1 || !edge.opp2)
        return false;
    const PlanPosition p1 = plan_position(*edge.p1), p2 = plan_position(*edge.p2);
    const PlanPosition o1 = plan_position(*edge.opp1), o2 = plan_position(*edge.opp2);
    return plan_orient(p1, p2, o1) * plan_orient(p1, p2, o2) < 0.0 &&
           plan_orient(o1, o2, p1) * plan_orient(o1, o2, p2) < 0.0;
}
