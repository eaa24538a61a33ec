#include "exchange/obj_writer.h"

#include "core/support/number_format.h"
#include "core/io/json_stream_writer.h"

#include <QtGlobal>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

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

void append_number(std::string& out, double v) { out += format_shortest(v); }

// The platform's text line end.
#ifdef Q_OS_WIN
constexpr const char* kLineEnd = "\r\n";
#else
constexpr const char* kLineEnd = "\n";
#endif

}  // namespace

Mesh build_mesh(const std::vector<TinTriangle>& triangles) {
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

namespace {

// Writes the text in pieces, so that a large mesh is never held as one string.
template <class Sink>
void emit_mesh(const Mesh& mesh, Sink&& sink) {
    std::string out;
    constexpr std::size_t kPiece = 1u << 20;
    out.reserve(kPiece + 256);
    out += "# OBJ exported by Mirvel";
    out += kLineEnd;
    for (const Triple& v : mesh.vertices) {
        out += "v ";
        append_number(out, v[0]);
        out += ' ';
        append_number(out, v[1]);
        out += ' ';
        append_number(out, v[2]);
        out += kLineEnd;
        if (out.size() >= kPiece) {
            sink(out);
            out.clear();
        }
    }
    for (const auto& f : mesh.faces) {
        out += "f ";
        out += std::to_string(f[0]);
        out += ' ';
        out += std::to_string(f[1]);
        out += ' ';
        out += std::to_string(f[2]);
        out += kLineEnd;
        if (out.size() >= kPiece) {
            sink(out);
            out.clear();
        }
    }
    if (!out.empty())
        sink(out);
}

}  // namespace

std::string mesh_text(const Mesh& mesh) {
    std::string text;
    emit_mesh(mesh, [&](const std::string& piece) { text += piece; });
    return text;
}

void write_obj(const QString& path, const std::vector<TinTriangle>& triangles) {
    const Mesh mesh = build_mesh(triangles);
    SaveFileSink file(path);
    emit_mesh(mesh, [&](const std::string& piece) { file.write(piece.data(), piece.size()); });
    file.commit();
}

}  // namespace obj_export
