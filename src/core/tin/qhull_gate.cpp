#include "core/tin/qhull_gate.h"

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

#include "core/support/background_release.h"

#include <QRegularExpression>
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// A stream that collects what Qhull writes to its error file.
class ErrorCapture {
public:
    ErrorCapture() {
#if defined(__unix__) || defined(__APPLE__)
        file_ = open_memstream(&buffer_, &size_);
#endif
        if (!file_) {
            file_ = std::tmpfile();
            temporary_ = file_ != nullptr;
        }
    }
    ~ErrorCapture() {
        close();
        std::free(buffer_);
    }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    FILE* file() const { return file_; }

    // Closes the stream and returns everything written to it.
    std::string text() {
        if (temporary_ && file_) {
            std::string out;
            std::fflush(file_);
            std::rewind(file_);
            char chunk[4096];
            size_t n = 0;
            while ((n = std::fread(chunk, 1, sizeof chunk, file_)) > 0)
                out.append(chunk, n);
            close();
            return out;
        }
        close();
        return buffer_ ? std::string(buffer_, size_) : std::string();
    }

private:
    void close() {
        if (file_) {
            std::fclose(file_);
            file_ = nullptr;
        }
    }
    FILE* file_ = nullptr;
    char* buffer_ = nullptr;
    size_t size_ = 0;
    bool temporary_ = false;
};

// Owner of one Qhull instance: frees its facets and memory on every path.
class QhullSession {
public:
    explicit QhullSession(FILE* errfile) : qh_(new qhT) { qh_zero(qh_.get(), errfile); }
    ~QhullSession() {
        qh_freeqhull(qh_.get(), !qh_ALL);
        int curlong = 0, totlong = 0;
        qh_memfreeshort(qh_.get(), &curlong, &totlong);
    }
    QhullSession(const QhullSession&) = delete;
    QhullSession& operator=(const QhullSession&) = delete;

    qhT* get() { return qh_.get(); }

private:
    std::unique_ptr<qhT> qh_;
};

// Qhull's own steps of a Delaunay run, without the output preparation the gate never reads
// (good facets, areas, statistics). Qhull reports an error by a long jump back here, so
// this frame holds nothing that needs a destructor. Returns Qhull's exit code.
int run_delaunay_steps(qhT* qh, coordT* coordinates, int count, char* command, FILE* errfile) {
    if (!qh->qhmem.ferr)
        qh_meminit(qh, errfile);
    else
        qh_memcheck(qh);
    qh_initqhull_start(qh, nullptr, nullptr, errfile);
    if (count == 0 && coordinates == nullptr)
        return 0;  // Qhull's own answer to an empty call: initialised, nothing to build
    const int exitcode = setjmp(qh->errexit);
    if (!exitcode) {
        qh->NOerrexit = False;
        qh_initflags(qh, command);
        if (qh->DELAUNAY)
            qh->PROJECTdelaunay = True;
        qh_init_B(qh, coordinates, count, 2, False);
        qh_qhull(qh);
        qh_check_output(qh);
        if (qh->VERIFYoutput && !qh->STOPpoint && !qh->STOPcone)
            qh_check_points(qh);
    }
    qh->NOerrexit = True;
    return exitcode;
}

// The place of each position along a Hilbert curve over their bounding box (from the
// local origin), 2^16 cells a side; equal keys keep their given order. Empty when the box
// has no finite non-zero size.
std::vector<std::uint32_t> hilbert_order(const std::vector<PlanPosition>& positions, double min_e, double min_n) {
    const std::size_t count = positions.size();
    double extent = 0.0;
    for (const PlanPosition& p : positions)
        extent = std::max({extent, p.east - min_e, p.north - min_n});
    constexpr double cells = 65535.0;
    const double scale = cells / extent;
    if (!(extent > 0.0) || !std::isfinite(scale) || !(scale > 0.0))
        return {};

    std::vector<std::uint64_t> keyed(count);  // Hilbert key above, place below
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t x = std::uint32_t(std::min(cells, (positions[i].east - min_e) * scale));
        const std::uint32_t y = std::uint32_t(std::min(cells, (positions[i].north - min_n) * scale));
        // The curve as a state machine: per level, the quadrant of (x, y) gives two digits
        // of the key and the orientation of the level below.
        static const std::uint8_t digit[4][4] = {{0, 1, 3, 2}, {0, 3, 1, 2}, {2, 3, 1, 0}, {2, 1, 3, 0}};
        static const std::uint8_t turn[4][4] = {{1, 0, 3, 0}, {0, 2, 1, 1}, {2, 1, 2, 3}, {3, 3, 0, 2}};
        std::uint32_t d = 0, state = 0;
        for (int bit = 15; bit >= 0; --bit) {
            const std::uint32_t quadrant = (((x >> bit) & 1u) << 1) | ((y >> bit) & 1u);
            d = (d << 2) | digit[state][quadrant];
            state = turn[state][quadrant];
        }
        keyed[i] = (std::uint64_t(d) << 32) | std::uint64_t(i);
    }
    // Two stable counting passes of 16 bits over the key.
    std::vector<std::uint64_t> other(count);
    std::vector<std::uint32_t> start(65537);
    for (int shift : {32, 48}) {
        std::fill(start.begin(), start.end(), 0);
        for (std::uint64_t k : keyed)
            ++start[((k >> shift) & 0xffff) + 1];
        for (std::size_t b = 0; b < 65536; ++b)
            start[b + 1] += start[b];
        for (std::uint64_t k : keyed)
            other[start[(k >> shift) & 0xffff]++] = k;
        keyed.swap(other);
    }
    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = std::uint32_t(keyed[i] & 0xffffffffu);
    return order;
}

// Qhull's error line (QH6xxx), not the warnings that may come before it.
QString error_line(const std::string& output, int exitcode) {
    const QStringList lines = QString::fromLocal8Bit(output.data(), int(output.size()))
                                  .split(QLatin1Char('\n'));
    static const QRegularExpression error_code(QStringLiteral("^QH6\\d+"));
    static const QRegularExpression any_code(QStringLiteral("^QH\\d+"));
    static const QRegularExpression warning_code(QStringLiteral("^QH7\\d+"));
    for (const QString& l : lines)
        if (error_code.match(l).hasMatch())
            return l.trimmed();
    for (const QString& l : lines)
        if (any_code.match(l).hasMatch() && !warning_code.match(l).hasMatch())
            return l.trimmed();
    for (const QString& l : lines)
        if (!l.trimmed().isEmpty() && !warning_code.match(l).hasMatch())
            return l.trimmed();
    return QStringLiteral("qhull exit code %1").arg(exitcode);
}

}  // namespace

const QStringList& qhull_gate_option_strings() {
    static const QStringList options{
        QStringLiteral("QJ"),    QStringLiteral("Qbbound-last QJ"),    QStringLiteral("QJ Pp"),
        QStringLiteral("QJ Qx"), QStringLiteral("Qbbound-last QJ Pp"), QStringLiteral("QJ Qx Qbbound-last")};
    return options;
}

QhullGateResult run_qhull_gate(std::vector<PlanPosition> positions, QhullPointOrder order) {
    QhullGateResult result;
    const QStringList& options = qhull_gate_option_strings();

    for (const PlanPosition& p : positions) {
        if (!std::isfinite(p.east) || !std::isfinite(p.north)) {
            for (const QString& o : options)
                result.failures.push_back(
                    {o, QStringLiteral("input error: a point has a coordinate that is not a finite number")});
            return result;
        }
    }

    // Local origin at the minimum east and north: Qhull's joggle gives up on raw
    // northings in the millions.
    double min_e = 0.0, min_n = 0.0;
    if (!positions.empty()) {
        min_e = positions[0].east;
        min_n = positions[0].north;
        for (const PlanPosition& p : positions) {
            min_e = std::min(min_e, p.east);
            min_n = std::min(min_n, p.north);
        }
    }

    if (positions.size() == 3) {
        // Qhull needs four points for a planar Delaunay triangulation; three that span a
        // triangle are one.
        PlanPosition local[3];
        for (int i = 0; i < 3; ++i)
            local[i] = {positions[i].east - min_e, positions[i].north - min_n};
        if (plan_orient(local[0], local[1], local[2]) != 0.0) {
            result.passed = true;
            return result;
        }
    }

    // Along the curve, the points that Qhull partitions together lie together in memory.
    const std::size_t count = positions.size();
    std::vector<std::uint32_t> place =
        order == QhullPointOrder::Spatial ? hilbert_order(positions, min_e, min_n) : std::vector<std::uint32_t>{};
    std::vector<coordT> coordinates(count * 2);
    for (std::size_t k = 0; k < count; ++k) {
        const PlanPosition& p = positions[place.empty() ? k : place[k]];
        coordinates[2 * k] = p.east - min_e;
        coordinates[2 * k + 1] = p.north - min_n;
    }
    std::vector<PlanPosition>().swap(positions);
    std::vector<std::uint32_t>().swap(place);

    // Every attempt reads the same array: for a Delaunay triangulation Qhull works on a
    // lifted copy of its own.
    for (int attempt = 0; attempt < options.size(); ++attempt) {
        const QString& o = options[attempt];
        auto capture = std::make_shared<ErrorCapture>();
        auto session = std::make_shared<QhullSession>(capture->file());
        std::string command = "qhull d " + o.toStdString();
        const int exitcode = run_delaunay_steps(session->get(), coordinates.empty() ? nullptr : coordinates.data(),
                                                int(count), command.data(), capture->file());
        if (exitcode == 0) {
            result.passed = true;
            result.passed_options = o;
            // The verdict is known: Qhull's facets and its copy of the points go on another
            // thread, the error stream with them (Qhull holds on to it until freed).
            release_in_background([session = std::move(session), capture = std::move(capture)]() mutable {
                session.reset();
                capture.reset();
            });
            return result;
        }
        session.reset();
        const std::string output = capture->text();
        result.failures.push_back({o, error_line(output, exitcode)});
    }
    return result;
}

QStringList qhull_gate_failure_log(const QhullGateResult& result) {
    QStringList lines;
    lines << QStringLiteral("[TIN][QHULL][FAIL] attempts=%1").arg(result.failures.size());
    for (const QhullAttempt& a : result.failures)
        lines << QStringLiteral("  opts=\"") + a.options + QStringLiteral("\": ") + a.message;
    return lines;
}
