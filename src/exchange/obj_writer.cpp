#include "exchange/obj_writer.h"

#include "core/support/number_format.h"
#include "core/io/json_stream_writer.h"

#include <QtGlobal>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace obj_export {
namespace {

using Triple = std::array<double, 3>;

// Triples are the same vertex when their values compare equal (so 0.0 and -0.0 meet).
struct TripleHash {
    std::size_t operator()(const Triple& t) const {
        std::size_t h = 1469598103934665603ull;
        for (double v : t) {
            if (v == 0.0)
                v = 0.0;
            std::uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            h ^= bits + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        }
        return h;
    }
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
    std::unordered_map<Triple, std::size_t, TripleHash> numbers;
    numbers.reserve(triangles.size() / 2 + 3);
    mesh.faces.reserve(triangles.size());
    for (const TinTriangle& tri : triangles) {
        if (!tri[0] || !tri[1] || !tri[2])
            continue;
        std::array<std::size_t, 3> face{};
        for (int i = 0; i < 3; ++i) {
            const Triple t{tri[i]->east, tri[i]->north, tri[i]->height};
            check_finite(t);
            const auto [it, added] = numbers.emplace(t, mesh.vertices.size() + 1);
            if (added)
                mesh.vertices.push_back(t);
            face[i] = it->second;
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
