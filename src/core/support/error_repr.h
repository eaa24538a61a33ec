#pragma once

#include <QString>
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <typeinfo>

// The unqualified, demangled name of a type ("std::runtime_error" keeps its namespace).
QString demangled_type_name(const std::type_info& type);

// An error's representation as the debug log writes it: Type('message').
QString error_repr(const std::exception& error);

// Representation of the exception currently being handled (inside a catch block).
QString current_exception_repr();

// Outside text that an error message quotes (a broken string, a number token, a key): its
// first `keep` characters and "..." when it is longer, so that a huge input never makes a
// huge message. UTF-8 sequences are not cut in half.
std::string message_excerpt(std::string_view utf8, std::size_t keep = 40);

// A JSON parser's message with the input it quotes ("last read: '...'", "parsing '...'")
// cut the same way.
std::string shorten_parser_message(const std::string& message);
