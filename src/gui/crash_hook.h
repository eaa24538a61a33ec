#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The last line of defence: an error that no handler caught is logged as an
// "[UNCAUGHT]" block in the debug log and shown in the box "Ошибка"; the program goes on.
namespace crash_hook {

// Shows the critical box (title, text). The default is a parentless QMessageBox with
// plain text; tests replace it.
using BoxFunction = std::function<void(const QString& title, const QString& text)>;
void set_box_function(BoxFunction box);
void reset_box_function();

// An error report: the trace lines (when there is a trace), then "Type: message";
// every line ends with a line break.
QString error_report(const QString& type_name, const QString& message,
                     const QStringList& trace = {});

// The type name and message of the exception being handled (call inside a catch block).
struct CaughtError {
    QString type_name;
    QString message;
};
CaughtError current_error();

// Appends "\n[UNCAUGHT] " + report + "\n" to the debug log and shows the box
// "Необработанная ошибка: " + message, unless the hook's box is already open (then the
// error is only logged). Returns whether the box was shown.
bool report_uncaught(const QString& type_name, const QString& message,
                     const QStringList& trace = {});

// report_uncaught for the exception being handled (call inside a catch block).
bool report_current_exception();

// Runs fn; an error escaping it goes to the hook. True when fn returned normally.
bool run_guarded(const std::function<void()>& fn);

// Wraps fn so that every call runs guarded (for signal connections).
inline std::function<void()> guarded(std::function<void()> fn) {
    return [fn = std::move(fn)] { run_guarded(fn); };
}

// Installs the std::terminate handler: it logs the block, with a call trace, and aborts.
void install_terminate_handler();

// The terminate handler's block text for the exception in flight (for tests).
QString terminate_block_text();

}  // namespace crash_hook
