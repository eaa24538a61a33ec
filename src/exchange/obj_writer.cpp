#include "exchange/obj_writer.h"

#include "core/support/number_format.h"
#include "core/io/json_stream_writer.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <chrono>
#include <cstring>
#include <mutex>
#include <exception>
#include <condition_variable>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace obj_export {
namespace {

using Triple = std::array<double, 3>;

std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// Triples are the same vertex when their values compare equal (so 0.0 and -0.0 meet).
std::uint64_t triple_hash(const Triple& t) {
    std::uint64_t h = 0;
    for (double v : t) {
        if (v == 0.0)
            v = 0.0;
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        h = mix(h ^ bits);
    }
    return h;
}

// The numbers of the vertex triples in an open-addressing table over the vertex list:
// no allocation per vertex, which for a large TIN costs more than the hashing.
class VertexNumbers {
public:
    explicit VertexNumbers(std::vector<Triple>& vertices) : vertices_(vertices) { rehash(1024); }

    // The 1-based number of the triple, added to the list when new.
    std::size_t number_of(const Triple& t) {
        if ((vertices_.size() + 1) * 2 > slots_.size())
            rehash(slots_.size() * 2);
        std::size_t i = std::size_t(triple_hash(t)) & mask_;
        while (slots_[i] != 0) {
            if (vertices_[slots_[i] - 1] == t)
                return slots_[i];
            i = (i + 1) & mask_;
        }
        vertices_.push_back(t);
        slots_[i] = vertices_.size();
        return slots_[i];
    }

private:
    void rehash(std::size_t size) {
        slots_.assign(size, 0);
        mask_ = size - 1;
        for (std::size_t n = 1; n <= vertices_.size(); ++n) {
            std::size_t i = std::size_t(triple_hash(vertices_[n - 1])) & mask_;
            while (slots_[i] != 0)
                i = (i + 1) & mask_;
            slots_[i] = n;
        }
    }

    std::vector<Triple>& vertices_;
    std::vector<std::size_t> slots_;  // a vertex number, or 0 for an empty slot
    std::size_t mask_ = 0;
};

void check_finite(const Triple& t) {
    for (double v : t)
        if (!std::isfinite(v))
            throw std::runtime_error("a TIN vertex has a coordinate that is not a finite number");
}

// The platform's text line end.
#ifdef Q_OS_WIN
constexpr const char* kLineEnd = "\r\n";
#else
constexpr const char* kLineEnd = "\n";
#endif

// The numbering on the calling thread alone.
Mesh build_mesh_alone(const std::vector<TinTriangle>& triangles) {
    Mesh mesh;
    VertexNumbers numbers(mesh.vertices);
    // Neighbouring triangles share their points: the numbers of recently seen point
    // objects are kept in a small table, so most lookups stay in the cache.
    struct Recent {
        const Point* point = nullptr;
        std::size_t number = 0;
    };
    std::vector<Recent> recent(4096);
    mesh.faces.reserve(triangles.size());
    for (const TinTriangle& tri : triangles) {
        if (!tri[0] || !tri[1] || !tri[2])
            continue;
        std::array<std::size_t, 3> face{};
        for (int i = 0; i < 3; ++i) {
            const Point* p = tri[i].get();
            Recent& r = recent[(reinterpret_cast<std::uintptr_t>(p) >> 4) & (recent.size() - 1)];
            if (r.point != p) {
                const Triple t{p->east, p->north, p->height};
                check_finite(t);
                r = {p, numbers.number_of(t)};
            }
            face[i] = r.number;
        }
        mesh.faces.push_back(face);
    }
    return mesh;
}


constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

bool same_triple(const Point& a, const Point& b) {
    return a.east == b.east && a.north == b.north && a.height == b.height;
}

// A table of the distinct triples that worker threads fill at once: each slot holds a
// point with the triple and the first corner (3 x triangle + i) that uses it and, once the
// first uses are numbered, has its vertex number (apart, in a compact array for the faces'
// many lookups). It is made for an expected number of triples and turns full when more
// than that came.
class SharedTriples {
public:
    // The slots are made empty on the workers, each a part of them, so that the pages of a
    // large table are first touched there rather than one after another on the caller.
    SharedTriples(std::size_t expected, const ParallelWrite& parallel) {
        std::size_t size = 1024;
        while (size < 2 * expected)
            size *= 2;
        size_ = size;
        slots_.reset(static_cast<Slot*>(::operator new(size * sizeof(Slot))));
        numbers_.reset(new std::uint32_t[size]);  // each set before it is read
        mask_ = size - 1;
        const std::size_t parts = std::max<std::size_t>(1, std::min<std::size_t>(64, size >> 16));
        run_each(parallel, parts, [this, parts](std::size_t k) {
            for (std::size_t i = size_ * k / parts, end = size_ * (k + 1) / parts; i < end; ++i)
                new (&slots_[i]) Slot;
        });
    }

    // The slot of the point's triple, whose first corner is lowered to `corner`; `added`
    // counts the triples this call put in. kNoSlot when no slot is left.
    std::uint32_t add(const Point* p, std::uint32_t corner, std::size_t& added) {
        std::size_t i = std::size_t(triple_hash({p->east, p->north, p->height})) & mask_;
        for (std::size_t probes = 0; probes <= mask_; ++probes, i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            const Point* q = s.point.load(std::memory_order_acquire);
            if (!q && s.point.compare_exchange_strong(q, p, std::memory_order_acq_rel)) {
                ++added;
                q = p;
            }
            if (q == p || same_triple(*q, *p)) {
                lower(s.first, corner);
                return std::uint32_t(i);
            }
        }
        full_ = true;
        return kNoSlot;
    }

    // Counts triples put in (a caller's batch); past half the slots the table is full, as
    // the probes would grow long.
    void count(std::size_t added) {
        if (used_.fetch_add(added, std::memory_order_relaxed) + added > size_ / 2)
            full_ = true;
    }
    bool full() const { return full_.load(std::memory_order_relaxed); }
    // Makes the table count as full, so that the ranges not yet begun are skipped.
    void stop() { full_ = true; }

    std::uint32_t first_corner(std::uint32_t slot) const {
        return slots_[slot].first.load(std::memory_order_relaxed);
    }
    std::uint32_t number(std::uint32_t slot) const { return numbers_[slot]; }
    void set_number(std::uint32_t slot, std::uint32_t n) { numbers_[slot] = n; }

private:
    struct Slot {
        std::atomic<const Point*> point{nullptr};
        std::atomic<std::uint32_t> first{kNoSlot};
    };
    static void lower(std::atomic<std::uint32_t>& value, std::uint32_t to) {
        std::uint32_t seen = value.load(std::memory_order_relaxed);
        while (to < seen && !value.compare_exchange_weak(seen, to, std::memory_order_relaxed)) {
        }
    }

    // Slots hold atomics only, whose destruction does nothing: the storage is freed alone.
    struct FreeStorage {
        void operator()(Slot* p) const { ::operator delete(p); }
    };
    static_assert(std::is_trivially_destructible<Slot>::value, "slots are freed without destruction");
    std::unique_ptr<Slot[], FreeStorage> slots_;
    std::unique_ptr<std::uint32_t[]> numbers_;
    std::size_t size_ = 0;
    std::size_t mask_ = 0;
    // Apart from each other and the slots: every worker touches them.
    alignas(64) std::atomic<std::size_t> used_{0};
    alignas(64) std::atomic<bool> full_{false};
};

// The vertex numbers of a triangle list found on worker threads, over ranges of
// triangles: every corner finds its triple's slot, each range keeps the corners that may
// be first uses (a point not met before in the range) and then those that are, and the
// first uses take their numbers in order. Both kinds of lines are then written range by
// range from it.
class SharedNumbering {
public:
    SharedNumbering(const std::vector<TinTriangle>& triangles, const ParallelWrite& parallel)
        : SharedNumbering(triangles, parallel, 0) {
        for (std::size_t expected = triangles.size() / 2 + 1; !table_ || table_->full(); expected = 3 * triangles.size()) {
            table_.reset();
            table_ = std::make_unique<SharedTriples>(expected, parallel_);
            run_each(parallel_, ranges_.size(), [this](std::size_t r) { find_slots(ranges_[r]); });
        }
        run_each(parallel_, ranges_.size(), [this](std::size_t r) { keep_first_uses(ranges_[r]); });
        for (Range& range : ranges_)
            add_bases(range);
    }

    // A numbering made range by range while its result is used: stream() finds the slots
    // of all ranges on workers of its own and hands each range to ready(r), in order on
    // the calling thread, as soon as it is final (the slots of every range up to it found:
    // a later range's corners cannot come first), its vertices numbered. With a table
    // made for about one triple per two triangles, as a TIN has, it answers false when
    // more triples came (having handed out only some ranges): the numbering is then to be
    // made by the other constructor. An error of a range is thrown when its turn comes.
    // While a range is still being found, idle() is called now and then.
    struct Streamed {};
    SharedNumbering(const std::vector<TinTriangle>& triangles, const ParallelWrite& parallel, Streamed)
        : SharedNumbering(triangles, parallel, 0) {
        // A TIN has about one vertex per two triangles, and some more on its edges.
        table_ = std::make_unique<SharedTriples>(triangles.size() / 2 + triangles.size() / 64 + 1024, parallel_);
    }

    template <class Ready, class Idle>
    bool stream(Ready&& ready, Idle&& idle) {
        const std::size_t n = ranges_.size();
        std::vector<std::exception_ptr> errors(n);
        std::unique_ptr<bool[]> found(new bool[n]());
        std::mutex mutex;
        std::condition_variable changed;
        bool handed_all = true;
        {
            WorkerThreads workers(parallel_.workers);
            for (std::size_t r = 0; r < n; ++r)
                workers.run([&, r] {
                    try {
                        if (!table_->full())
                            find_slots(ranges_[r]);
                    } catch (...) {
                        errors[r] = std::current_exception();
                        table_->stop();  // the ranges after it need not run
                    }
                    {
                        std::lock_guard<std::mutex> lock(mutex);
                        found[r] = true;
                    }
                    changed.notify_all();
                });
            try {
                for (std::size_t r = 0; r < n; ++r) {
                    for (bool waiting = true; waiting;) {
                        idle();
                        std::unique_lock<std::mutex> lock(mutex);
                        waiting = !changed.wait_for(lock, std::chrono::microseconds(200), [&] { return found[r]; });
                    }
                    if (errors[r])
                        std::rethrow_exception(errors[r]);
                    if (table_->full()) {
                        handed_all = false;
                        break;
                    }
                    keep_first_uses(ranges_[r]);
                    add_bases(ranges_[r]);
                    number_vertices(r);
                    ready(r);
                }
            } catch (...) {
                table_->stop();
                throw;  // the workers are joined first, skipping what is left
            }
            if (!handed_all)
                table_->stop();
        }
        return handed_all;
    }

    std::size_t ranges() const { return ranges_.size(); }
    std::size_t vertex_count() const { return vertices_; }
    std::size_t face_count() const { return faces_; }
    std::size_t vertices_in(std::size_t r) const { return ranges_[r].first_uses.size(); }
    std::size_t faces_in(std::size_t r) const { return ranges_[r].faces; }

    // Numbers the first uses of range r: on_vertex(number, point) in order.
    template <class OnVertex>
    void number_vertices(std::size_t r, OnVertex&& on_vertex) {
        std::uint32_t number = std::uint32_t(ranges_[r].vertex_base);
        for (std::uint32_t corner : ranges_[r].first_uses) {
            table_->set_number(slot_of_[corner], ++number);
            on_vertex(number, *triangles_[corner / 3][corner % 3]);
        }
    }
    void number_vertices(std::size_t r) {
        number_vertices(r, [](std::uint32_t, const Point&) {});
    }

    // The points of range r's first uses, in order: on_vertex(point).
    template <class OnVertex>
    void vertices(std::size_t r, OnVertex&& on_vertex) const {
        for (std::uint32_t corner : ranges_[r].first_uses)
            on_vertex(*triangles_[corner / 3][corner % 3]);
    }

    // The faces of range r, once every range is numbered: on_face(index, face) in order.
    template <class OnFace>
    void faces(std::size_t r, OnFace&& on_face) const {
        // Neighbouring faces share slots: their numbers are kept in a small table.
        struct Recent {
            std::uint32_t slot = kNoSlot, number = 0;
        };
        std::vector<Recent> recent(4096);
        std::size_t index = ranges_[r].face_base;
        for (std::size_t t = ranges_[r].begin; t < ranges_[r].end; ++t) {
            if (!complete(t))
                continue;
            std::array<std::size_t, 3> face;
            for (std::size_t i = 0; i < 3; ++i) {
                const std::uint32_t slot = slot_of_[3 * t + i];
                Recent& seen = recent[slot & (recent.size() - 1)];
                if (seen.slot != slot)
                    seen = {slot, table_->number(slot)};
                face[i] = seen.number;
            }
            on_face(index++, face);
        }
    }

private:
    // The ranges only.
    SharedNumbering(const std::vector<TinTriangle>& triangles, const ParallelWrite& parallel, int)
        : triangles_(triangles), parallel_(parallel), slot_of_(new std::uint32_t[3 * triangles.size()]) {
        split_by_weight(triangles.size(), parallel.piece_weight, [](std::size_t) { return 3; },
                        [&](std::size_t b, std::size_t e) {
                            ranges_.emplace_back();
                            ranges_.back().begin = b;
                            ranges_.back().end = e;
                        });
    }

    struct Range;
    void add_bases(Range& range) {
        range.face_base = faces_;
        range.vertex_base = vertices_;
        faces_ += range.faces;
        vertices_ += range.first_uses.size();
    }

    struct Range {
        std::size_t begin = 0, end = 0;
        std::size_t faces = 0;
        std::vector<std::uint32_t> first_uses;  // first the corners that may be
        std::size_t face_base = 0, vertex_base = 0;
    };

    bool complete(std::size_t t) const { return triangles_[t][0] && triangles_[t][1] && triangles_[t][2]; }

    void find_slots(Range& range) {
        SharedTriples& triples = *table_;
        // A point met again in the range keeps its slot; its first corner came before.
        struct Recent {
            const Point* point = nullptr;
            std::uint32_t slot = kNoSlot;
        };
        std::vector<Recent> recent(4096);
        std::size_t added = 0;
        range.faces = 0;
        range.first_uses.clear();
        for (std::size_t t = range.begin; t < range.end; ++t) {
            if (!complete(t))
                continue;
            ++range.faces;
            for (std::size_t i = 0; i < 3; ++i) {
                const std::uint32_t corner = std::uint32_t(3 * t + i);
                const Point* p = triangles_[t][i].get();
                Recent& seen = recent[(reinterpret_cast<std::uintptr_t>(p) >> 4) & (recent.size() - 1)];
                if (seen.point != p) {
                    check_finite({p->east, p->north, p->height});
                    seen = {p, triples.add(p, corner, added)};
                    range.first_uses.push_back(corner);
                }
                slot_of_[corner] = seen.slot;
            }
            if (added >= 1024) {
                triples.count(std::exchange(added, 0));
                if (triples.full())
                    return;
            }
        }
        triples.count(added);
    }

    void keep_first_uses(Range& range) {
        std::vector<std::uint32_t>& corners = range.first_uses;
        corners.erase(std::remove_if(corners.begin(), corners.end(),
                                     [&](std::uint32_t c) { return table_->first_corner(slot_of_[c]) != c; }),
                      corners.end());
    }

    const std::vector<TinTriangle>& triangles_;
    const ParallelWrite parallel_;
    std::unique_ptr<std::uint32_t[]> slot_of_;  // per corner of a complete triangle: its slot
    std::unique_ptr<SharedTriples> table_;
    std::vector<Range> ranges_;
    std::size_t faces_ = 0, vertices_ = 0;
};

// Whether the triangles are numbered on workers: the corners are numbered in 32 bits.
bool numbered_on_workers(const std::vector<TinTriangle>& triangles, const ParallelWrite& parallel) {
    return parallel.workers > 0 && 3 * triangles.size() < kNoSlot;
}

Mesh build_mesh_shared(const std::vector<TinTriangle>& triangles, const ParallelWrite& parallel) {
    SharedNumbering numbering(triangles, parallel);
    Mesh mesh;
    mesh.vertices.resize(numbering.vertex_count());
    mesh.faces.resize(numbering.face_count());
    run_each(parallel, numbering.ranges(), [&](std::size_t r) {
        numbering.number_vertices(r, [&](std::uint32_t n, const Point& p) {
            mesh.vertices[n - 1] = {p.east, p.north, p.height};
        });
    });
    run_each(parallel, numbering.ranges(), [&](std::size_t r) {
        numbering.faces(r, [&](std::size_t i, const std::array<std::size_t, 3>& f) { mesh.faces[i] = f; });
    });
    return mesh;
}

}  // namespace

namespace {

constexpr const char* kHeader = "# OBJ exported by Mirvel";
// About the bytes of a line, to reserve a piece's text.
constexpr std::size_t kVertexLineBytes = 56, kFaceLineBytes = 24;

void append_vertex_line(std::string& out, const Triple& v) {
    char line[3 * kMaxShortestChars + 8];
    char* end = line;
    *end++ = 'v';
    for (double x : v) {
        *end++ = ' ';
        end = write_shortest(end, x);
    }
    out.append(line, end);
    out += kLineEnd;
}

void append_face_line(std::string& out, const std::array<std::size_t, 3>& f) {
    char line[3 * 21 + 8];
    char* end = line;
    *end++ = 'f';
    for (std::size_t n : f) {
        *end++ = ' ';
        end = std::to_chars(end, line + sizeof line, n).ptr;
    }
    out.append(line, end);
    out += kLineEnd;
}

// Writes the text in pieces formatted on the workers, so that a large mesh is never held
// as one string.
template <class Sink>
void emit_mesh(const Mesh& mesh, const ParallelWrite& parallel, Sink&& sink) {
    OrderedPipeline<std::string> pieces(parallel, [&](std::string& piece) { sink(piece); });
    pieces.submit([] { return std::string(kHeader) + kLineEnd; });
    const auto add_lines = [&](std::size_t n, std::size_t line_bytes, auto append_line) {
        split_by_weight(n, parallel.piece_weight, [](std::size_t) { return 3; },
                        [&](std::size_t begin, std::size_t end) {
                            pieces.submit([begin, end, line_bytes, append_line] {
                                std::string out;
                                out.reserve((end - begin) * line_bytes);
                                for (std::size_t i = begin; i < end; ++i)
                                    append_line(out, i);
                                return out;
                            });
                        });
    };
    add_lines(mesh.vertices.size(), kVertexLineBytes, [&mesh](std::string& out, std::size_t i) {
        append_vertex_line(out, mesh.vertices[i]);
    });
    add_lines(mesh.faces.size(), kFaceLineBytes, [&mesh](std::string& out, std::size_t i) {
        append_face_line(out, mesh.faces[i]);
    });
    pieces.finish();
}

// The "v" lines of range r's first uses.
std::string vertex_lines(const SharedNumbering& numbering, std::size_t r) {
    std::string out;
    out.reserve(numbering.vertices_in(r) * kVertexLineBytes);
    numbering.vertices(r, [&](const Point& p) { append_vertex_line(out, {p.east, p.north, p.height}); });
    return out;
}

// The "f" lines of range r, its vertices and those of the ranges before it numbered.
std::string face_lines(const SharedNumbering& numbering, std::size_t r) {
    std::string out;
    out.reserve(numbering.faces_in(r) * kFaceLineBytes);
    numbering.faces(r, [&](std::size_t, const std::array<std::size_t, 3>& f) { append_face_line(out, f); });
    return out;
}

// The same text straight from a numbering: every vertex numbered first, then the vertex
// lines and the face lines range by range in one stream of pieces, so the faces are being
// formatted while the vertex lines are written.
template <class Sink>
void emit_numbered(SharedNumbering& numbering, const ParallelWrite& parallel, Sink&& sink) {
    run_each(parallel, numbering.ranges(), [&numbering](std::size_t r) { numbering.number_vertices(r); });
    OrderedPipeline<std::string> pieces(parallel, [&](std::string& piece) { sink(piece); });
    pieces.submit([] { return std::string(kHeader) + kLineEnd; });
    for (std::size_t r = 0; r < numbering.ranges(); ++r)
        pieces.submit([&numbering, r] { return vertex_lines(numbering, r); });
    for (std::size_t r = 0; r < numbering.ranges(); ++r)
        pieces.submit([&numbering, r] { return face_lines(numbering, r); });
    pieces.finish();
}

}  // namespace

Mesh build_mesh(const std::vector<TinTriangle>& triangles, const ParallelWrite& parallel) {
    if (!numbered_on_workers(triangles, parallel))
        return build_mesh_alone(triangles);
    return build_mesh_shared(triangles, parallel);
}

std::string mesh_text(const Mesh& mesh, const ParallelWrite& parallel) {
    std::string text;
    emit_mesh(mesh, parallel, [&](const std::string& piece) { text += piece; });
    return text;
}

void write_obj(const QString& path, const std::vector<TinTriangle>& triangles, const ParallelWrite& parallel) {
    const auto write = [](SaveFileSink& file) {
        return [&file](const std::string& piece) { file.write(piece.data(), piece.size()); };
    };
    if (!numbered_on_workers(triangles, parallel)) {
        const Mesh mesh = build_mesh(triangles, parallel);
        SaveFileSink file(path);
        emit_mesh(mesh, parallel, write(file));
        file.commit();
        return;
    }
    {
        // The vertex lines of a range are written while the slots of the later ones are
        // still being found; the faces follow once every vertex has its number.
        SharedNumbering numbering(triangles, parallel, SharedNumbering::Streamed{});
        SaveFileSink file(path);
        OrderedPipeline<std::string> pieces(parallel, write(file));
        pieces.submit([] { return std::string(kHeader) + kLineEnd; });
        const bool whole = numbering.stream(
            [&](std::size_t r) { pieces.submit([&numbering, r] { return vertex_lines(numbering, r); }); },
            [&] { pieces.consume_ready(); });
        if (whole) {
            for (std::size_t r = 0; r < numbering.ranges(); ++r)
                pieces.submit([&numbering, r] { return face_lines(numbering, r); });
            pieces.finish();
            file.commit();
            return;
        }
    }
    // More distinct triples than a TIN has: the file is begun again from a numbering with
    // a table made for them.
    SharedNumbering numbering(triangles, parallel);
    SaveFileSink file(path);
    emit_numbered(numbering, parallel, write(file));
    file.commit();
}

}  // namespace obj_export
