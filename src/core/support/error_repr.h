#pragma once

#include <QString>
#include <exception>
#include <typeinfo>

// The unqualified, demangled name of a type ("std::runtime_error" keeps its namespace).
QString demangled_type_name(const std::type_info& type);

// An error's representation as the debug log writes it: Type('message').
QString error_repr(const std::exception& error);

// Representation of the exception currently being handled (inside a catch block).
QString current_exception_repr();
