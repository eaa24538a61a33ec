/*
 * Names a command, falling back on the type of the actual object.
 */
#include "core/commands/command.h"

#include "core/support/error_repr.h"

#include <typeinfo>

QString Command::name() const {
    if (!description_.isEmpty())
        return description_;
    return demangled_type_name(typeid(*this));
}
