#include "exchange/text_decoding.h"

#include <QTextCodec>

namespace {
const QByteArray kUtf8Bom("\xEF\xBB\xBF", 3);

// Decodes with a codec and reports whether it met an invalid or incomplete sequence.
std::optional<QString> decode_reporting(const char* codec_name, const QByteArray& bytes) {
    QTextCodec* codec = QTextCodec::codecForName(codec_name);
    if (!codec)
        return std::nullopt;
    // IgnoreHeader: the codec must not eat a byte-order mark of its own accord; the
    // caller decides about it.
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QString text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0)
        return std::nullopt;
    return text;
}
}  // namespace

std::optional<QString> decode_utf8_strict(const QByteArray& bytes) {
    return decode_reporting("UTF-8", bytes);
}

std::optional<QString> decode_cp1251_strict(const QByteArray& bytes) {
    // Qt maps 0x98 to U+0098 without complaint, but the code page leaves it undefined.
    if (bytes.contains('\x98'))
        return std::nullopt;
    return decode_reporting("windows-1251", bytes);
}

QString decode_latin1(const QByteArray& bytes) { return QString::fromLatin1(bytes); }

DecodedText decode_point_text(const QByteArray& bytes) {
    if (auto text = decode_utf8_strict(bytes)) {
        if (bytes.startsWith(kUtf8Bom) && text->startsWith(QChar(0xFEFF)))
            text->remove(0, 1);
        return {*text, TextEncoding::Utf8};
    }
    // A file that starts with the mark but is not valid UTF-8 further on: the mark is still
    // no part of the text, whichever code page the rest is read in.
    const QByteArray body = bytes.startsWith(kUtf8Bom) ? bytes.mid(kUtf8Bom.size()) : bytes;
    if (auto text = decode_cp1251_strict(body))
        return {*text, TextEncoding::Cp1251};
    return {decode_latin1(body), TextEncoding::Latin1};
}
