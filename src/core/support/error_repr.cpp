#include "core/support/error_repr.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>

QString demangled_type_name(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return QString::fromLatin1(status == 0 && name ? name.get() : type.name());
}

QString error_repr(const std::exception& error) {
    QString message = QString::fromUtf8(error.what());
    message.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    message.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return demangled_type_name(typeid(error)) + QLatin1String("('") + message +
           QLatin1String("')");
}

QString current_exception_repr() {
    try {
        throw;
    } catch (const std::exception& e) {
        return error_repr(e);
    } catch (...) {
        return QStringLiteral("UnknownError('non-standard exception')");
    }
}
