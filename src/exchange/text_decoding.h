#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Decoding of point text files: strict UTF-8, else Windows-1251, else ISO 8859-1.

// The encoding a text was decoded with.
enum class TextEncoding { Utf8, Cp1251, Latin1 };

struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Utf8;
};

// Strict UTF-8: fails on any invalid or truncated sequence (no replacement characters).
std::optional<QString> decode_utf8_strict(const QByteArray& bytes);

// Windows-1251; fails on the one byte the code page leaves undefined (0x98).
std::optional<QString> decode_cp1251_strict(const QByteArray& bytes);

// ISO 8859-1, which maps every byte.
QString decode_latin1(const QByteArray& bytes);

// UTF-8, else cp1251, else latin-1. A leading UTF-8 byte-order mark is dropped: kept, it
// would become part of the first point's name.
DecodedText decode_point_text(const QByteArray& bytes);
