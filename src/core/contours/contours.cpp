#include "core/contours/contours.h"

#include "core/geometry/plan_geometry.h"
#include "core/support/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

// ---------------------------------------------------------------------------------------
// Small rules
// ---------------------------------------------------------------------------------------

namespace contour_detail {

std::vector<double> contour_levels(double zmin, double zmax, double interval) {
    std::vector<double> levels;
    if (!(interval > 0.0) || !std::isfinite(interval) || !finite_extent(zmin, zmax))
        return levels;
    double z = floor_div(zmin, interval) * interval;
    if (z > zmin)
        z -= interval;
    while (z <= zmax + 1e-09 && int(levels.size()) < kMaxLevels) {
        levels.push_back(round6(z));
        z += interval;
    }
    return levels;
}

double dead_band(double interval) { return std::max(1e-06, std::fabs(interval) * 1e-06); }

SegmentProjection project_on_segment(double vx, double vy, double ax, double ay, double bx,
                                     double by) {
    const double dx = bx - ax, dy = by - ay;
    const double len2 = dx * dx + dy * dy;
    SegmentProjection p;
    if (len2 <= 1e-18) {
        p.t = 0.0;
        p.distance = vector_length(vx - ax, vy - ay);
        return p;
    }
    p.t = ((vx - ax) * dx + (vy - ay) * dy) / len2;
    const double px = ax + p.t * dx, py = ay + p.t * dy;
    p.distance = vector_length(vx - px, vy - py);
    return p;
}

double chain_key_units(double v) { return round_half_even(v / 0.001); }

}  // namespace contour_detail

bool is_index_contour(double elevation, double index_step) {
    if (!(index_step > 0))
        return false;
    const double r = std::fabs(py_mod(elevation, index_step));
    return r < 1e-06 || std::fabs(r - index_step) < 1e-06;
}

void apply_index_rule(std::vector<ElevationContour>& contours, double index_step) {
    for (ElevationContour& c : contours)
        c.thick = is_index_contour(c.elevation, index_step);
}

ContourSettings contour_settings_with_fallbacks(const ProjectProperties& properties) {
    ContourSettings s;
    s.interval = parse_number_or(properties.contour_height, 0.5);
    const auto step = parse_number(properties.thick_contour_step);
    s.index_step = step ? *step : std::max(5.0, 5.0 * s.interval);
    return s;
}

// ---------------------------------------------------------------------------------------
// The generator
// ---------------------------------------------------------------------------------------

namespace {

using namespace contour_detail;

struct Pt {
    double x, y;
};
struct Seg {
    Pt a, b;
};

// An open-addressing table from a chaining key to a group number; grows as keys arrive.
class KeyTable {
public:
    explicit KeyTable(std::size_t expected) {
        std::size_t cap = 64;
        while (cap < expected)
            cap <<= 1;
        slots_.assign(cap, Slot{});
        mask_ = cap - 1;
    }
    int find_or_insert(std::int64_t kx, std::int64_t ky) {
        if (2 * (count_ + 1) > slots_.size())
            grow();
        std::size_t i = hash(kx, ky) & mask_;
        while (true) {
            Slot& slot = slots_[i];
            if (slot.group < 0) {
                slot = Slot{kx, ky, int(count_++)};
                return slot.group;
            }
            if (slot.kx == kx && slot.ky == ky)
                return slot.group;
            i = (i + 1) & mask_;
        }
    }
    // The group of a key, or -1 when the key is not in the table.
    int find(std::int64_t kx, std::int64_t ky) const {
        std::size_t i = hash(kx, ky) & mask_;
        while (true) {
            const Slot& slot = slots_[i];
            if (slot.group < 0)
                return -1;
            if (slot.kx == kx && slot.ky == ky)
                return slot.group;
            i = (i + 1) & mask_;
        }
    }
    std::size_t groups() const { return count_; }

private:
    struct Slot {
        std::int64_t kx = 0, ky = 0;
        int group = -1;
    };
    static std::size_t hash(std::int64_t kx, std::int64_t ky) {
        std::uint64_t h = std::uint64_t(kx) * 0x9E3779B97F4A7C15ull;
        h ^= std::uint64_t(ky) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
        return std::size_t(h);
    }
    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        mask_ = slots_.size() - 1;
        for (const Slot& s : old) {
            if (s.group < 0)
                continue;
            std::size_t i = hash(s.kx, s.ky) & mask_;
            while (slots_[i].group >= 0)
                i = (i + 1) & mask_;
            slots_[i] = s;
        }
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
};

// A grid of square cells over a box, used to find the few items near a position: dense
// when the box holds few enough cells, else sparse (only the cells that hold items
// exist). Positions outside the box are clamped to its border cells in the dense form.
// Items registered before `finalize` go to a compact table; later ones to an overflow map.
class CellGrid {
public:
    CellGrid(double x0, double y0, double x1, double y1, double cell, std::size_t items)
        : x0_(x0), y0_(y0), cell_(cell), cells_(64) {
        if (!std::isfinite(x0_) || !std::isfinite(y0_))
            x0_ = y0_ = 0.0;
        if (!std::isfinite(cell_) || !(cell_ > 0.0))
            cell_ = 1.0;
        const double nx = std::floor((x1 - x0_) / cell_) + 1, ny = std::floor((y1 - y0_) / cell_) + 1;
        if (nx >= 1 && ny >= 1 && nx * ny <= 4.0 * double(items) + 4096.0) {
            dense_ = true;
            nx_ = std::int64_t(nx);
            ny_ = std::int64_t(ny);
        }
    }

    std::int64_t col(double x) const { return index((x - x0_) / cell_, nx_); }
    std::int64_t row(double y) const { return index((y - y0_) / cell_, ny_); }

    void reserve(std::size_t registrations) { pending_.reserve(registrations); }

    void add_point(int item, double x, double y) { add(col(x), row(y), item); }

    // Registers a segment in every cell that meets the segment widened by r (a square of
    // half side r around each of its points).
    void add_segment(int item, const Pt& a, const Pt& b, double r) {
        const double xl = std::min(a.x, b.x), xh = std::max(a.x, b.x);
        const double yl = std::min(a.y, b.y), yh = std::max(a.y, b.y);
        const std::int64_t c0 = col(xl - r), c1 = col(xh + r);
        const std::int64_t r0 = row(yl - r), r1 = row(yh + r);
        if (!(xh - xl < 1e300 && yh - yl < 1e300)) {
            add(c0, r0, item);  // not a finite segment: nothing can lie beside it
            return;
        }
        if (c1 - c0 > kWideCells || r1 - r0 > kWideCells) {
            wide_.push_back(item);  // far longer than the cells: seen by every lookup
            return;
        }
        if ((c1 - c0 + 1) * (r1 - r0 + 1) <= 4) {
            for (std::int64_t rr = r0; rr <= r1; ++rr)
                for (std::int64_t cc = c0; cc <= c1; ++cc)
                    add(cc, rr, item);
            return;
        }
        if (xh - xl >= yh - yl) {
            // Mostly along east: walk the columns (|slope| <= 1 keeps the rounding small).
            const double slope = (b.y - a.y) / (b.x - a.x);
            for (std::int64_t cc = c0; cc <= c1; ++cc) {
                const double cx0 = x0_ + double(cc) * cell_ - r, cx1 = x0_ + double(cc + 1) * cell_ + r;
                const double lo = std::min(std::max(cx0, xl), xh), hi = std::max(std::min(cx1, xh), xl);
                const double ya = a.y + (lo - a.x) * slope, yb = a.y + (hi - a.x) * slope;
                const std::int64_t ra = row(std::min(ya, yb) - r), rb = row(std::max(ya, yb) + r);
                for (std::int64_t rr = ra; rr <= rb; ++rr)
                    add(cc, rr, item);
            }
        } else {
            const double slope = (b.x - a.x) / (b.y - a.y);
            for (std::int64_t rr = r0; rr <= r1; ++rr) {
                const double ry0 = y0_ + double(rr) * cell_ - r, ry1 = y0_ + double(rr + 1) * cell_ + r;
                const double lo = std::min(std::max(ry0, yl), yh), hi = std::max(std::min(ry1, yh), yl);
                const double xa = a.x + (lo - a.y) * slope, xb = a.x + (hi - a.y) * slope;
                const std::int64_t ca = col(std::min(xa, xb) - r), cb = col(std::max(xa, xb) + r);
                for (std::int64_t cc = ca; cc <= cb; ++cc)
                    add(cc, rr, item);
            }
        }
    }

    // Moves the items registered so far into the compact table.
    void finalize() {
        const std::size_t cells = dense_ ? std::size_t(nx_ * ny_) : cells_.groups();
        start_.assign(cells + 1, 0);
        for (const auto& p : pending_)
            ++start_[std::size_t(p.first) + 1];
        for (std::size_t i = 0; i < cells; ++i)
            start_[i + 1] += start_[i];
        items_.resize(pending_.size());
        std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
        for (const auto& p : pending_)
            items_[fill[std::size_t(p.first)]++] = p.second;
        std::vector<std::pair<int, int>>().swap(pending_);
        compact_cells_ = int(cells);
        finalized_ = true;
    }

    template <class F>
    void for_each_in_cell(std::int64_t c, std::int64_t r, F&& f) const {
        for (int item : wide_)
            f(item);
        const int id = dense_ ? int(r * nx_ + c) : cells_.find(c, r);
        if (id < 0)
            return;
        if (id < compact_cells_)
            for (std::uint32_t i = start_[std::size_t(id)], e = start_[std::size_t(id) + 1]; i < e; ++i)
                f(items_[i]);
        if (!overflow_.empty()) {
            const auto it = overflow_.find(id);
            if (it != overflow_.end())
                for (int item : it->second)
                    f(item);
        }
    }

    // Visits the items of the cell that holds (x, y).
    template <class F>
    void for_each_at(double x, double y, F&& f) const {
        for_each_in_cell(col(x), row(y), f);
    }

    // Visits the items of every cell that meets the box around (x, y) of half side r;
    // stops when f returns true.
    template <class F>
    bool any_in_box(double x, double y, double r, F&& f) const {
        const std::int64_t c0 = col(x - r), c1 = col(x + r), r0 = row(y - r), r1 = row(y + r);
        for (std::int64_t rr = r0; rr <= r1; ++rr)
            for (std::int64_t cc = c0; cc <= c1; ++cc) {
                bool stop = false;
                for_each_in_cell(cc, rr, [&](int item) {
                    if (!stop && f(item))
                        stop = true;
                });
                if (stop)
                    return true;
            }
        return false;
    }

private:
    // The cell index of an offset; clamped to the dense grid's range, or to a wide finite
    // range in the sparse form.
    std::int64_t index(double v, std::int64_t n) const {
        const double c = std::floor(v);
        const double lo = dense_ ? 0.0 : -4.0e15, hi = dense_ ? double(n - 1) : 4.0e15;
        if (!(c > lo))
            return std::int64_t(lo);
        if (!(c < hi))
            return std::int64_t(hi);
        return std::int64_t(c);
    }
    void add(std::int64_t c, std::int64_t r, int item) {
        const int id = dense_ ? int(r * nx_ + c) : cells_.find_or_insert(c, r);
        if (finalized_)
            overflow_[id].push_back(item);
        else
            pending_.emplace_back(id, item);
    }

    static constexpr std::int64_t kWideCells = 4096;

    double x0_, y0_, cell_;
    bool dense_ = false;
    std::vector<int> wide_;
    std::int64_t nx_ = 1, ny_ = 1;
    KeyTable cells_;
    bool finalized_ = false;
    int compact_cells_ = 0;
    std::vector<std::pair<int, int>> pending_;
    std::vector<std::uint32_t> start_;
    std::vector<int> items_;
    std::unordered_map<int, std::vector<int>> overflow_;
};

// The cell edge for a grid of segments: their median extent, at least min_cell.
double segment_cell(const std::vector<Seg>& segs, double min_cell) {
    if (segs.empty())
        return min_cell;
    std::vector<double> sizes;
    const std::size_t stride = std::max<std::size_t>(1, segs.size() / 4096);
    for (std::size_t i = 0; i < segs.size(); i += stride)
        sizes.push_back(std::max(std::fabs(segs[i].b.x - segs[i].a.x), std::fabs(segs[i].b.y - segs[i].a.y)));
    std::nth_element(sizes.begin(), sizes.begin() + std::ptrdiff_t(sizes.size() / 2), sizes.end());
    const double median = sizes[sizes.size() / 2];
    return std::isfinite(median) ? std::max(min_cell, median) : min_cell;
}

// A list of segments that grows only by splitting a segment in two, the second half
// placed directly after the first. Each original segment keeps its pieces together in
// list order, so two pieces compare by their original segment and then by their place
// among that segment's pieces.
class SplitList {
public:
    explicit SplitList(std::vector<Seg> segs) : nodes_(std::move(segs)) {
        block_of_.resize(nodes_.size());
        for (std::size_t i = 0; i < nodes_.size(); ++i)
            block_of_[i] = int(i);
        pieces_.assign(nodes_.size(), -1);
    }

    const Seg& node(int i) const { return nodes_[std::size_t(i)]; }
    int size() const { return int(nodes_.size()); }

    // True when node x comes before node y in list order.
    bool before(int x, int y) const {
        const int bx = block_of_[std::size_t(x)], by = block_of_[std::size_t(y)];
        if (bx != by)
            return bx < by;
        const auto& list = piece_lists_[std::size_t(pieces_[std::size_t(bx)])];
        return std::find(list.begin(), list.end(), x) < std::find(list.begin(), list.end(), y);
    }

    // Replaces node x (A, B) by (A, v) and places (v, B) directly after it; returns the new node.
    int split(int x, const Pt& v) {
        const int y = int(nodes_.size());
        const Seg second{v, nodes_[std::size_t(x)].b};
        nodes_[std::size_t(x)].b = v;
        nodes_.push_back(second);
        const int block = block_of_[std::size_t(x)];
        block_of_.push_back(block);
        if (pieces_[std::size_t(block)] < 0) {
            pieces_[std::size_t(block)] = int(piece_lists_.size());
            piece_lists_.push_back({block});
        }
        auto& list = piece_lists_[std::size_t(pieces_[std::size_t(block)])];
        list.insert(std::find(list.begin(), list.end(), x) + 1, y);
        return y;
    }

    // Visits the nodes in list order.
    template <class F>
    void for_each_in_order(F&& f) const {
        for (std::size_t b = 0; b < pieces_.size(); ++b) {
            if (pieces_[b] < 0)
                f(int(b));
            else
                for (int n : piece_lists_[std::size_t(pieces_[b])])
                    f(n);
        }
    }

    // Visits the pieces of one original segment in list order.
    template <class F>
    void for_each_piece(int block, F&& f) const {
        if (pieces_[std::size_t(block)] < 0)
            f(block);
        else
            for (int n : piece_lists_[std::size_t(pieces_[std::size_t(block)])])
                f(n);
    }

    std::vector<Seg> flatten() const {
        std::vector<Seg> out;
        out.reserve(nodes_.size());
        for_each_in_order([&](int n) { out.push_back(nodes_[std::size_t(n)]); });
        return out;
    }

private:
    std::vector<Seg> nodes_;
    std::vector<int> block_of_;
    std::vector<int> pieces_;  // per original segment: its piece list, or -1 while unsplit
    std::vector<std::vector<int>> piece_lists_;
};

struct LevelBucket {
    double elevation = 0.0;
    std::vector<Pt> on_level;
    std::vector<Seg> segments;
    bool has_segment_list = false;  // received a segment, or an empty list in the snap pass
};

struct Box {
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0;
    double x1 = -std::numeric_limits<double>::infinity(), y1 = x1;
    void add(const Pt& p) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    // A margin that covers the rounding of cell lookups at these coordinates.
    double slack() const {
        const double m = std::max({std::fabs(x0), std::fabs(y0), std::fabs(x1), std::fabs(y1), 1.0});
        return std::isfinite(m) ? m * 1e-12 + 1e-9 : 1e-9;
    }
};

// The distance from v to the inside of a-b, computed exactly as project_on_segment does;
// false when the projection does not fall strictly inside.
inline bool inside_distance(const Pt& v, const Seg& s, double& distance) {
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    const double len2 = dx * dx + dy * dy;
    if (len2 <= 1e-18)
        return false;  // counts as its first end, t = 0
    const double t = ((v.x - s.a.x) * dx + (v.y - s.a.y) * dy) / len2;
    if (!strictly_inside(t))
        return false;
    const double px = s.a.x + t * dx, py = s.a.y + t * dy;
    distance = vector_length(v.x - px, v.y - py);
    return true;
}

// Cuts one triangle at one level.
inline void cut_triangle(const double e[3], const double n[3], const double h[3], double level,
                         double eps, LevelBucket& bucket) {
    int side[3];
    int on_count = 0;
    for (int i = 0; i < 3; ++i) {
        const double d = h[i] - level;
        if (std::fabs(d) <= eps) {
            side[i] = 0;
            ++on_count;
            bucket.on_level.push_back({e[i], n[i]});
        } else {
            side[i] = d > 0 ? 1 : -1;
        }
    }
    if (on_count == 3) {
        bucket.segments.push_back({{e[0], n[0]}, {e[1], n[1]}});
        bucket.segments.push_back({{e[1], n[1]}, {e[2], n[2]}});
        bucket.segments.push_back({{e[2], n[2]}, {e[0], n[0]}});
        return;
    }
    Pt vertex_points[3];
    int vertex_count = 0;
    Pt crossings[3];
    int crossing_count = 0;
    for (int k = 0; k < 3; ++k) {
        const int p = k, q = (k + 1) % 3;
        if (side[p] == 0 && side[q] == 0) {
            bucket.segments.push_back({{e[p], n[p]}, {e[q], n[q]}});
        } else if (side[p] == 0) {
            vertex_points[vertex_count++] = {e[p], n[p]};
        } else if (side[q] == 0) {
            vertex_points[vertex_count++] = {e[q], n[q]};
        } else if (side[p] != side[q]) {
            const double dz = h[q] - h[p];
            double t = std::fabs(dz) < 1e-12 ? 0.5 : (level - h[p]) / dz;
            t = std::min(1.0, std::max(0.0, t));
            crossings[crossing_count++] = {e[p] + t * (e[q] - e[p]), n[p] + t * (n[q] - n[p])};
        }
    }
    Pt distinct[6];
    int distinct_count = 0;
    auto take = [&](const Pt& p) {
        for (int i = 0; i < distinct_count; ++i)
            if (within(p.x, p.y, distinct[i].x, distinct[i].y, 1e-07))
                return;
        distinct[distinct_count++] = p;
    };
    for (int i = 0; i < vertex_count; ++i)
        take(vertex_points[i]);
    for (int i = 0; i < crossing_count; ++i)
        take(crossings[i]);
    if (distinct_count == 2)
        bucket.segments.push_back({distinct[0], distinct[1]});
    else if (vertex_count >= 1 && crossing_count == 1)
        bucket.segments.push_back({vertex_points[0], crossings[0]});
}

// Split pass: splits segments at on-level vertices that lie near their inside.
// The segment of the list nearest to v among those whose nearest point lies strictly
// inside and within tol; the earliest in list order wins ties. -1 when there is none.
int nearest_inside_segment(const CellGrid& grid, const SplitList& list, const Pt& v, double tol) {
    int best = -1;
    double best_distance = 0.0;
    grid.for_each_at(v.x, v.y, [&](int node) {
        double d;
        if (!inside_distance(v, list.node(node), d) || !(d <= tol))
            return;
        if (best < 0 || d < best_distance ||
            (d == best_distance && node != best && list.before(node, best))) {
            best = node;
            best_distance = d;
        }
    });
    return best;
}

// Splits segment `node` at v and indexes both halves.
void split_and_index(CellGrid& grid, SplitList& list, int node, const Pt& v, double r) {
    const int second = list.split(node, v);
    grid.add_segment(node, list.node(node).a, list.node(node).b, r);
    grid.add_segment(second, list.node(second).a, list.node(second).b, r);
}

void split_pass(LevelBucket& bucket, double split_tol, double end_tol) {
    Box box;
    for (const Seg& s : bucket.segments) {
        box.add(s.a);
        box.add(s.b);
    }
    for (const Pt& v : bucket.on_level)
        box.add(v);
    const double slack = box.slack();

    std::vector<Pt> ends;
    ends.reserve(bucket.segments.size() * 2 + bucket.on_level.size());
    for (const Seg& s : bucket.segments) {
        ends.push_back(s.a);
        ends.push_back(s.b);
    }
    CellGrid end_grid(box.x0, box.y0, box.x1, box.y1,
                      segment_cell(bucket.segments, 2.0 * (end_tol + slack)), ends.size());
    end_grid.reserve(ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i)
        end_grid.add_point(int(i), ends[i].x, ends[i].y);
    end_grid.finalize();

    // The segment grid is built when the first vertex needs it: on a flat level every
    // vertex ends a segment and none does.
    const double seg_r = split_tol + slack;
    const double seg_cell = segment_cell(bucket.segments, 2.0 * seg_r);
    SplitList list(std::move(bucket.segments));
    std::unique_ptr<CellGrid> seg_grid;

    for (const Pt& v : bucket.on_level) {
        const bool near_end = end_grid.any_in_box(v.x, v.y, end_tol + slack, [&](int i) {
            return within(v.x, v.y, ends[std::size_t(i)].x, ends[std::size_t(i)].y, end_tol);
        });
        if (near_end)
            continue;
        if (!seg_grid) {
            seg_grid = std::make_unique<CellGrid>(box.x0, box.y0, box.x1, box.y1, seg_cell,
                                                  std::size_t(list.size()));
            seg_grid->reserve(std::size_t(list.size()) * 6);
            for (int i = 0; i < list.size(); ++i)
                seg_grid->add_segment(i, list.node(i).a, list.node(i).b, seg_r);
            seg_grid->finalize();
        }
        const int best = nearest_inside_segment(*seg_grid, list, v, split_tol);
        if (best < 0)
            continue;
        split_and_index(*seg_grid, list, best, v, seg_r);
        ends.push_back(v);
        end_grid.add_point(int(ends.size() - 1), v.x, v.y);
    }
    bucket.segments = list.flatten();
}

// Snap pass: moves every segment end near an on-level vertex onto the first such vertex.
void snap_pass(LevelBucket& bucket) {
    // Only the first vertex at each exact position can be the first within reach.
    struct BitsHash {
        std::size_t operator()(const std::pair<std::uint64_t, std::uint64_t>& k) const {
            std::uint64_t h = k.first * 0x9E3779B97F4A7C15ull ^ (k.second + 0x632BE59BD9B4E019ull);
            h ^= h >> 29;
            h *= 0xBF58476D1CE4E5B9ull;
            return std::size_t(h ^ (h >> 32));
        }
    };
    std::unordered_map<std::pair<std::uint64_t, std::uint64_t>, int, BitsHash> seen;
    seen.reserve(bucket.on_level.size());
    std::vector<int> firsts;
    Box box;
    for (std::size_t i = 0; i < bucket.on_level.size(); ++i) {
        const Pt& v = bucket.on_level[i];
        std::uint64_t bx, by;
        std::memcpy(&bx, &v.x, 8);
        std::memcpy(&by, &v.y, 8);
        if (seen.emplace(std::make_pair(bx, by), int(i)).second) {
            firsts.push_back(int(i));
            box.add(v);
        }
    }
    const double slack = box.slack();
    const double tol = 0.001;
    CellGrid grid(box.x0, box.y0, box.x1, box.y1, segment_cell(bucket.segments, 2.0 * (tol + slack)),
                  firsts.size());
    grid.reserve(firsts.size());
    for (int i : firsts)
        grid.add_point(i, bucket.on_level[std::size_t(i)].x, bucket.on_level[std::size_t(i)].y);
    grid.finalize();
    auto snap = [&](Pt& p) {
        int first = -1;
        grid.any_in_box(p.x, p.y, tol + slack, [&](int i) {
            const Pt& v = bucket.on_level[std::size_t(i)];
            if ((first < 0 || i < first) && within(p.x, p.y, v.x, v.y, tol))
                first = i;
            return false;
        });
        if (first >= 0)
            p = bucket.on_level[std::size_t(first)];
    };
    for (Seg& s : bucket.segments) {
        snap(s.a);
        snap(s.b);
    }
}

std::int64_t key_integer(double units) {
    // Keys of non-finite or enormous coordinates share one group; such input has no
    // meaningful contour anyway.
    if (!(std::fabs(units) < 9.0e18))
        return std::numeric_limits<std::int64_t>::min();
    return std::int64_t(units);
}

// Chaining: chains the level's segments into polylines.
std::vector<std::vector<Pt>> chain_segments(const std::vector<Seg>& segs) {
    const std::size_t n = segs.size();
    std::vector<std::vector<Pt>> chains;
    if (n == 0)
        return chains;
    auto end_point = [&](std::size_t entry) -> const Pt& {
        return (entry & 1) ? segs[entry >> 1].b : segs[entry >> 1].a;
    };
    KeyTable table(n);
    std::vector<int> group(2 * n);
    for (std::size_t entry = 0; entry < 2 * n; ++entry) {
        const Pt& p = end_point(entry);
        group[entry] = table.find_or_insert(key_integer(chain_key_units(p.x)),
                                            key_integer(chain_key_units(p.y)));
    }
    const std::size_t groups = table.groups();
    std::vector<std::uint32_t> start(groups + 1, 0);
    for (std::size_t entry = 0; entry < 2 * n; ++entry)
        ++start[std::size_t(group[entry]) + 1];
    for (std::size_t g = 0; g < groups; ++g)
        start[g + 1] += start[g];
    std::vector<std::uint32_t> members(2 * n);
    {
        std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
        for (std::size_t entry = 0; entry < 2 * n; ++entry)
            members[fill[std::size_t(group[entry])]++] = std::uint32_t(entry);
    }

    std::vector<char> taken(n, 0);
    std::vector<Pt> back;
    // Grows from the end `entry` (current point) with the previous direction (px, py);
    // appends each new point to `out`.
    auto grow = [&](std::size_t entry, double px, double py, std::vector<Pt>& out) {
        while (true) {
            const int g = group[entry];
            const Pt cur = end_point(entry);
            std::size_t best_far = 0;
            double best_score = 0.0, best_sx = 0.0, best_sy = 0.0;
            bool found = false;
            const double prev_length = vector_length(px, py);
            const bool directed = prev_length > 1e-12;
            for (std::uint32_t m = start[std::size_t(g)], e = start[std::size_t(g) + 1]; m < e; ++m) {
                const std::size_t seg = members[m] >> 1;
                if (taken[seg])
                    continue;
                const std::size_t far = group[2 * seg] == g ? 2 * seg + 1 : 2 * seg;
                const Pt& f = end_point(far);
                const double sx = f.x - cur.x, sy = f.y - cur.y;
                const double len = vector_length(sx, sy);
                if (len <= 1e-09)
                    continue;
                double score;
                if (directed) {
                    const double cosine = (sx * px + sy * py) / (len * prev_length);
                    if (cosine < -0.35)
                        continue;
                    score = cosine - 0.1 * len;
                } else {
                    score = -len;
                }
                if (!found || score > best_score) {
                    found = true;
                    best_score = score;
                    best_far = far;
                    best_sx = sx;
                    best_sy = sy;
                }
            }
            if (!found)
                return;
            taken[best_far >> 1] = 1;
            out.push_back(end_point(best_far));
            px = best_sx;
            py = best_sy;
            entry = best_far;
        }
    };
    for (std::size_t s = 0; s < n; ++s) {
        if (taken[s])
            continue;
        taken[s] = 1;
        const Seg& seg = segs[s];
        std::vector<Pt> chain{seg.a, seg.b};
        grow(2 * s + 1, seg.b.x - seg.a.x, seg.b.y - seg.a.y, chain);
        back.clear();
        grow(2 * s, seg.a.x - seg.b.x, seg.a.y - seg.b.y, back);
        if (!back.empty())
            chain.insert(chain.begin(), back.rbegin(), back.rend());
        // A chain that came back to its start closes exactly on its first point.
        if (chain.size() >= 4 &&
            within(chain.back().x, chain.back().y, chain.front().x, chain.front().y, 0.001))
            chain.back() = chain.front();
        chains.push_back(std::move(chain));
    }
    return chains;
}

// Vertex insertion: inserts each on-level vertex into the nearest polyline segment it lies beside.
void insert_vertices(std::vector<std::vector<Pt>>& polylines, const std::vector<Pt>& on_level) {
    std::vector<Seg> segs;
    std::vector<std::size_t> first_block;  // per polyline: its first segment number
    Box box;
    for (const auto& line : polylines) {
        first_block.push_back(segs.size());
        for (std::size_t k = 0; k + 1 < line.size(); ++k)
            segs.push_back({line[k], line[k + 1]});
        for (const Pt& p : line)
            box.add(p);
    }
    for (const Pt& v : on_level)
        box.add(v);
    const double tol = 0.001;
    const double r = tol + box.slack();
    CellGrid grid(box.x0, box.y0, box.x1, box.y1, segment_cell(segs, 2.0 * r), segs.size());
    SplitList list(std::move(segs));
    grid.reserve(std::size_t(list.size()) * 6);
    for (int i = 0; i < list.size(); ++i)
        grid.add_segment(i, list.node(i).a, list.node(i).b, r);
    grid.finalize();
    bool changed = false;
    for (const Pt& v : on_level) {
        const int best = nearest_inside_segment(grid, list, v, tol);
        if (best < 0)
            continue;
        split_and_index(grid, list, best, v, r);
        changed = true;
    }
    if (!changed)
        return;
    // Rebuild each polyline from its pieces: every piece's first end, then the last end.
    for (std::size_t p = 0; p < polylines.size(); ++p) {
        const std::size_t segments = polylines[p].size() - 1;
        std::vector<Pt> line;
        line.reserve(segments + 2);
        for (std::size_t k = 0; k < segments; ++k)
            list.for_each_piece(int(first_block[p] + k),
                                [&](int node) { line.push_back(list.node(node).a); });
        line.push_back(polylines[p].back());
        polylines[p] = std::move(line);
    }
}

}  // namespace

std::vector<ElevationContour> generate_elevation_contours(const std::vector<TinTriangle>& triangles,
                                                          double step) {
    std::vector<ElevationContour> out;
    if (triangles.empty() || !(step > 0.0) || !std::isfinite(step))
        return out;

    // The levels from the heights of all vertices.
    bool any = false;
    double zmin = 0, zmax = 0, emin = 0, emax = 0, nmin = 0, nmax = 0;
    for (const TinTriangle& t : triangles) {
        if (!t[0] || !t[1] || !t[2])
            continue;
        for (const PointPtr& p : t) {
            if (!any) {
                zmin = zmax = p->height;
                emin = emax = p->east;
                nmin = nmax = p->north;
                any = true;
                continue;
            }
            if (p->height < zmin) zmin = p->height;
            if (p->height > zmax) zmax = p->height;
            if (p->east < emin) emin = p->east;
            if (p->east > emax) emax = p->east;
            if (p->north < nmin) nmin = p->north;
            if (p->north > nmax) nmax = p->north;
        }
    }
    // An extent that overflows would make every tolerance below infinite.
    if (!any || !finite_extent(emin, emax) || !finite_extent(nmin, nmax))
        return out;
    const std::vector<double> levels = contour_levels(zmin, zmax, step);
    if (levels.empty())
        return out;

    // Levels of equal value share one record.
    std::vector<LevelBucket> buckets;
    std::vector<int> bucket_of(levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (i == 0 || !(levels[i] == levels[i - 1])) {
            buckets.emplace_back();
            buckets.back().elevation = levels[i];
        }
        bucket_of[i] = int(buckets.size() - 1);
    }

    // Cut each triangle at the levels between its lowest and highest vertex.
    const double eps = dead_band(step);
    std::vector<int> segment_order, vertex_order;
    for (const TinTriangle& t : triangles) {
        if (!t[0] || !t[1] || !t[2])
            continue;
        const double e[3] = {t[0]->east, t[1]->east, t[2]->east};
        const double n[3] = {t[0]->north, t[1]->north, t[2]->north};
        const double h[3] = {t[0]->height, t[1]->height, t[2]->height};
        const double lo = std::min(std::min(h[0], h[1]), h[2]);
        const double hi = std::max(std::max(h[0], h[1]), h[2]);
        const auto first = std::lower_bound(levels.begin(), levels.end(), lo - eps);
        const auto last = std::upper_bound(first, levels.end(), hi + eps);
        for (auto it = first; it != last; ++it) {
            const std::size_t li = std::size_t(it - levels.begin());
            LevelBucket& b = buckets[std::size_t(bucket_of[li])];
            const bool had_segments = !b.segments.empty(), had_vertices = !b.on_level.empty();
            cut_triangle(e, n, h, levels[li], eps, b);
            if (!had_segments && !b.segments.empty())
                segment_order.push_back(bucket_of[li]);
            if (!had_vertices && !b.on_level.empty())
                vertex_order.push_back(bucket_of[li]);
        }
    }

    // Tolerances from the extent of all vertices.
    const double extent = std::max(emax - emin, nmax - nmin);
    const double split_tol = std::max(0.001, extent * 1e-05);
    const double end_tol = std::max(0.0005, extent * 1e-06);

    // Split and snap passes.
    std::vector<int> order = segment_order;
    for (int bi : segment_order)
        buckets[std::size_t(bi)].has_segment_list = true;
    for (int bi : vertex_order) {
        LevelBucket& b = buckets[std::size_t(bi)];
        if (!b.segments.empty()) {
            split_pass(b, split_tol, end_tol);
            snap_pass(b);
        } else if (!b.has_segment_list) {
            b.has_segment_list = true;
            order.push_back(bi);
        }
    }

    // Chaining, vertex insertion and the records.
    out.reserve(order.size());
    for (int bi : order) {
        LevelBucket& b = buckets[std::size_t(bi)];
        std::vector<std::vector<Pt>> lines = chain_segments(b.segments);
        if (!b.on_level.empty() && !lines.empty())
            insert_vertices(lines, b.on_level);
        ElevationContour record;
        record.elevation = b.elevation;
        record.polylines.reserve(lines.size());
        for (const auto& line : lines) {
            Polyline pl;
            pl.reserve(line.size());
            for (const Pt& p : line)
                pl.emplace_back(p.x, p.y);
            record.polylines.push_back(std::move(pl));
        }
        out.push_back(std::move(record));
        std::vector<Seg>().swap(b.segments);
        std::vector<Pt>().swap(b.on_level);
    }
    return out;
}
