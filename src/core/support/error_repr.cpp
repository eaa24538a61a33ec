/*
 * Turns exceptions into one-line texts made of type and message, and cuts long input quoted inside
 * messages. The exception functions build on each other, from the current handler down to the type
 * name; the parser function locates the quoted token and passes only that to the excerpt function.
 */
#include "core/support/error_repr.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>

QString demangled_type_name(const std::type_info& type) {
    int status = 0;
    // The demangler returns memory from malloc, hence std::free as the deleter. If it fails, the
    // mangled name is used instead.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : type.name());
}

QString error_repr(const std::exception& error) {
    QString message = QString::fromUtf8(error.what());
    // Backslashes are doubled before quotes are escaped; the other way round, the backslash added
    // for a quote would be doubled too.
    message.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    message.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return demangled_type_name(typeid(error)) + QLatin1String("('") + message +
           QLatin1String("')");
}

QString current_exception_repr() {
    try {
        // Rethrows the exception being handled to learn its type; with none active this ends the
        // program through std::terminate.
        throw;
    } catch (const std::exception& e) {
        return error_repr(e);
    } catch (...) {
        return QStringLiteral("UnknownError('non-standard exception')");
    }
}

std::string message_excerpt(std::string_view utf8, std::size_t keep) {
    if (utf8.size() <= keep)
        return std::string(utf8);
    std::size_t end = keep;
    // The limit counts bytes, and utf8[end] is the first byte dropped. With one ASCII letter
    // followed by two-byte letters, byte 40 is the second half of a letter, so end steps back to
    // 39 and the whole letter goes.
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        --end;  // back to the start of a sequence
    return std::string(utf8.substr(0, end)) + "...";
}

std::string shorten_parser_message(const std::string& message) {
    // "...; last read: '<token>'[; expected ...]" and "number overflow parsing '<token>'"
    for (const std::string marker : {"last read: '", "parsing '"}) {
        const std::size_t start = message.find(marker);
        if (start == std::string::npos)
            continue;
        const std::size_t from = start + marker.size();
        // Searching from the back lets the token contain quotes itself. A quote found before the
        // token's start is the opening one, so the token then runs to the end of the message.
        std::size_t to = message.rfind("'; expected ");
        if (to == std::string::npos || to < from)
            to = message.rfind('\'');
        if (to == std::string::npos || to < from)
            to = message.size();
        return message.substr(0, from) +
               message_excerpt(std::string_view(message).substr(from, to - from)) + message.substr(to);
    }
    return message;
}
