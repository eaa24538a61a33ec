#include "core/tin/qhull_gate.h"

extern "C" {
#include <libqhull_r/qhull_ra.h>
}

#include <QRegularExpression>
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

    int run(std::vector<coordT>& coordinates, int count, const std::string& command, FILE* errfile) {
        std::string flags = command;  // qh_new_qhull wants a writable string
        return qh_new_qhull(qh_.get(), 2, count, coordinates.data(), False, flags.data(), nullptr,
                            errfile);
    }

private:
    std::unique_ptr<qhT> qh_;
};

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

QhullGateResult run_qhull_gate(const std::vector<PlanPosition>& positions) {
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

    std::vector<coordT> coordinates;
    for (const QString& o : options) {
        coordinates.resize(positions.size() * 2);
        for (size_t i = 0; i < positions.size(); ++i) {
            coordinates[2 * i] = positions[i].east - min_e;
            coordinates[2 * i + 1] = positions[i].north - min_n;
        }
        ErrorCapture capture;
        int exitcode = 0;
        {
            QhullSession session(capture.file());
            exitcode = session.run(coordinates, int(positions.size()),
                                   "qhull d " + o.toStdString(), capture.file());
        }
        const std::string output = capture.text();
        if (exitcode == 0) {
            result.passed = true;
            result.passed_options = o;
            return result;
        }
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
