/*
 * Names a command by its description, or by its demangled class name when that is empty.
 */
#include "core/command.h"

#include "core/error_repr.h"

#include <typeinfo>

QString Command::name() const {
    if (!description_.isEmpty())
        return description_;
    return demangled_type_name(typeid(*this));
}
