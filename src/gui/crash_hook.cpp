/*
 * Turns an escaped exception into report lines, writes them to the debug log and, where the
 * program can go on, shows a message box. Guarded calls come in through report_current_exception,
 * which reads the exception in flight and passes its type and message to report_uncaught. A
 * terminate takes the other path, through on_terminate, which adds a call trace, logs and aborts
 * without a box. The current box function and the open-box flag are shared by the whole process.
 */
#include "gui/crash_hook.h"

#include "core/support/debug_log.h"
#include "core/support/error_repr.h"

#include <QMessageBox>
#include <cstdlib>
#include <exception>
#include <execinfo.h>

namespace crash_hook {

namespace {

void default_box(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// The function-local static is built on first use, so the box function is ready even for a call
// made during static initialization.
BoxFunction& box_function() {
    static BoxFunction box = default_box;
    return box;
}

// True while the hook's own box is open: errors raised meanwhile (by events the box's
// loop delivers) are only logged, so a repeating fault cannot stack up boxes.
bool g_box_open = false;

QStringList report_lines(const QString& report) {
    QStringList lines = report.split(QLatin1Char('\n'));
    // The final line break leaves an empty last piece: "a\nb\n" splits into "a", "b" and "".
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Walks at most 64 frames, innermost first; skip drops that many from the start, so 1 leaves out
// this function's own frame.
QStringList current_trace(int skip) {
    void* frames[64];
    const int count = backtrace(frames, 64);
    QStringList lines;
    char** symbols = backtrace_symbols(frames, count);
    if (!symbols)
        return lines;
    for (int i = skip; i < count; ++i)
        lines << QStringLiteral("  at ") + QString::fromLocal8Bit(symbols[i]);
    // backtrace_symbols allocates one block for the array and its strings, so a single free
    // releases both.
    std::free(symbols);
    return lines;
}

[[noreturn]] void on_terminate() {
    try {
        const QString text = terminate_block_text();
        QStringList lines = report_lines(text.mid(1));  // the block without its framing
        // The block ends with two line breaks; report_lines removed one empty piece, and this
        // removes the other.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        debug_log::block(lines);
    } catch (...) {
    }
    // A terminate handler must not return, so the abort is reached even when building or logging
    // the block throws.
    std::abort();
}

}  // namespace

void set_box_function(BoxFunction box) { box_function() = std::move(box); }
void reset_box_function() { box_function() = default_box; }

QString error_report(const QString& type_name, const QString& message, const QStringList& trace) {
    QString report;
    for (const QString& line : trace)
        report += line + QLatin1Char('\n');
    report += type_name + QLatin1String(": ") + message + QLatin1Char('\n');
    return report;
}

CaughtError current_error() {
    try {
        // Rethrows the exception being handled to sort it by type; with none being handled, this
        // statement calls std::terminate.
        throw;
    } catch (const std::exception& e) {
        return {demangled_type_name(typeid(e)), QString::fromUtf8(e.what())};
    } catch (...) {
        return {QStringLiteral("UnknownError"), QStringLiteral("non-standard exception")};
    }
}

bool report_uncaught(const QString& type_name, const QString& message, const QStringList& trace) {
    try {
        QStringList lines = report_lines(error_report(type_name, message, trace));
        // The report has at least its "Type: message" line, so first() exists. With a trace, the
        // tag lands on the first trace line.
        lines.first().prepend(QStringLiteral("[UNCAUGHT] "));
        debug_log::block(lines);
    } catch (...) {
    }
    if (g_box_open)
        return false;
    g_box_open = true;
    try {
        box_function()(QStringLiteral("Ошибка"), QStringLiteral("Необработанная ошибка: ") + message);
    } catch (...) {
    }
    // Reached even when the box function throws, since the catch above swallows it; a flag left
    // set would suppress every later box.
    g_box_open = false;
    return true;
}

bool report_current_exception() {
    const CaughtError error = current_error();
    return report_uncaught(error.type_name, error.message);
}

bool run_guarded(const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (...) {
        report_current_exception();
        return false;
    }
}

QString terminate_block_text() {
    QString type_name = QStringLiteral("Terminate");
    QString message = QStringLiteral("std::terminate called without an active exception");
    if (std::exception_ptr error = std::current_exception()) {
        try {
            std::rethrow_exception(error);
        } catch (...) {
            const CaughtError caught = current_error();
            type_name = caught.type_name;
            message = caught.message;
        }
    }
    return QStringLiteral("\n[UNCAUGHT] ") + error_report(type_name, message, current_trace(1)) +
           QLatin1Char('\n');
}

void install_terminate_handler() { std::set_terminate(on_terminate); }

}  // namespace crash_hook
