/*
 * Turns a sequence of calls into JSON text, gathered in a buffer and handed to a sink in large
 * pieces. The writer keeps a stack of open containers and a flag for a key that waits for its
 * value; from these it places commas, line breaks and blanks, and refuses many calls that do not
 * fit. Because text stays in the buffer until it is large enough, a caller must end with finish(),
 * or with finish_elements() for a writer of array elements. A SaveFileSink then still needs its
 * commit().
 */
#include "core/io/json_stream_writer.h"

#include "core/support/number_format.h"

#include <charconv>
#if defined(Q_OS_LINUX)
#include <fcntl.h>
#endif
#include <cmath>
#include <stdexcept>

namespace {
constexpr std::size_t kFlushSize = 4u << 20;

// Length of the UTF-8 sequence that starts at s[i], or 0 when it is not a valid one.
std::size_t utf8_sequence(std::string_view s, std::size_t i) {
    // The lead byte gives the length, its share of the code point and the smallest code point that
    // needs that length. For C3 A9, n is 2, cp starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    unsigned min;
    unsigned cp;
    if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; min = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; min = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; min = 0x10000; }
    else return 0;
    if (i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (t & 0x3F);
    }
    // Below min the form is longer than needed: E0 80 80 yields 0, under 0x800. Surrogates and
    // values past 0x10FFFF are no characters either.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

// Copies unescaped stretches in one go: plain marks where the current stretch starts, and an
// escape first flushes it. For a"b the output gets a, then the escaped quote, then b from the
// final append.
void append_quoted(std::string& out, std::string_view s) {
    static const char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t plain = 0;  // start of the run not yet copied
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const std::size_t n = utf8_sequence(s, i);
            if (n == 0)
                throw std::domain_error("cannot write a text that is not valid UTF-8");
            i += n;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        out.append(s.data() + plain, i - plain);
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            out.append("\\u00");
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
        plain = ++i;
    }
    out.append(s.data() + plain, s.size() - plain);
    out.push_back('"');
}
}  // namespace

std::string json_quoted(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() + 2);
    append_quoted(out, utf8);
    return out;
}

SaveFileSink::SaveFileSink(const QString& path) : path_(path), file_(path) {
    if (!file_.open(QIODevice::WriteOnly))
        throw std::runtime_error(failure(file_.errorString()));
}

std::string SaveFileSink::failure(const QString& what) const {
    return (what + QStringLiteral(": '") + path_ + QLatin1Char('\'')).toStdString();
}

// Loops because the file may take only part of the data. A result of zero counts as a failure,
// since the loop could otherwise run forever.
void SaveFileSink::write(const char* data, std::size_t size) {
    while (size > 0) {
        const qint64 written = file_.write(data, static_cast<qint64>(size));
        if (written <= 0)
            throw std::runtime_error(failure(file_.errorString()));
        data += written;
        size -= static_cast<std::size_t>(written);
        unsynced_ += static_cast<std::size_t>(written);
    }
    if (unsynced_ >= kWritebackStep)
        start_writeback();
}

void SaveFileSink::start_writeback() {
#if defined(Q_OS_LINUX)
    // The disk starts on what is written so far while the rest is being made, so the
    // commit's flush to the disk waits only for the last part.
    if (!file_.flush())
        throw std::runtime_error(failure(file_.errorString()));
    // Taken after flush(), so that the range covers bytes that have reached the file descriptor;
    // QSaveFile's own buffer is unknown to the kernel.
    const qint64 end = file_.pos();
    ::sync_file_range(file_.handle(), synced_to_, end - synced_to_, SYNC_FILE_RANGE_WRITE);
    synced_to_ = end;
#endif
    unsynced_ = 0;
}

void SaveFileSink::commit() {
    if (!file_.commit())
        throw std::runtime_error(failure(file_.errorString()));
}

JsonKey::JsonKey(std::string_view name) : quoted_(json_quoted(name)) {}

// An indent of 0 still breaks lines, but adds no blanks. A negative one leaves indent_ empty, so
// the code can append it without asking which layout is in use.
JsonStreamWriter::JsonStreamWriter(JsonSink& sink, int indent)
    : sink_(sink), indent_step_(indent) {
    if (indent_step_ >= 0)
        indent_ = "\n";
}

// Starts inside an array frame that this writer did not open and does not close. Its count of 0
// keeps a comma from going before the first element.
JsonStreamWriter::JsonStreamWriter(JsonSink& sink, const JsonArrayPlace& place)
    : sink_(sink), indent_step_(place.indent_step), indent_(place.indent), stack_{Frame{false, 0}} {}

JsonArrayPlace JsonStreamWriter::array_place() const {
    if (stack_.empty() || stack_.back().object || after_key_)
        throw std::logic_error("JSON writer: no array is open");
    return JsonArrayPlace{indent_step_, indent_};
}

// The text must carry its own line breaks, indentation and inner commas; only the comma that joins
// it to earlier elements is added here. Adding count to the frame makes the next element get its
// comma.
void JsonStreamWriter::elements(std::string_view text, std::size_t count) {
    if (stack_.empty() || stack_.back().object || after_key_)
        throw std::logic_error("JSON writer: no array is open");
    if (count == 0)
        return;
    Frame& f = stack_.back();
    if (f.count > 0)
        buffer_.push_back(',');
    f.count += count;
    // Texts under 1 MiB (a quarter of the 4 MiB flush size) are cheaper to gather than to send
    // alone.
    if (text.size() < kFlushSize / 4) {
        buffer_.append(text);
        maybe_flush();
        return;
    }
    // A large text goes out as it is, without a copy.
    sink_.write(buffer_.data(), buffer_.size());
    buffer_.clear();
    sink_.write(text.data(), text.size());
}

// The one frame left must be the array frame from the place constructor, which is why finish()
// would refuse such a writer.
std::size_t JsonStreamWriter::finish_elements() {
    if (stack_.size() != 1 || stack_.back().object || after_key_)
        throw std::logic_error("JSON writer: unclosed containers");
    if (!buffer_.empty())
        sink_.write(buffer_.data(), buffer_.size());
    buffer_.clear();
    return stack_.back().count;
}

// Each value passes here before its own text. After a key the comma and the line break are already
// out, so only the flag is cleared; in an array they are written now.
void JsonStreamWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (stack_.empty())
        return;  // the root
    Frame& f = stack_.back();
    if (f.object)
        throw std::logic_error("JSON writer: a value in an object needs a key");
    if (f.count > 0)
        buffer_.push_back(',');
    buffer_.append(indent_);
    ++f.count;
}

void JsonStreamWriter::key(const JsonKey& key) {
    if (stack_.empty() || !stack_.back().object || after_key_)
        throw std::logic_error("JSON writer: a key outside an object");
    Frame& f = stack_.back();
    if (f.count > 0)
        buffer_.push_back(',');
    buffer_.append(indent_);
    buffer_.append(key.quoted());
    buffer_.append(indent_step_ >= 0 ? ": " : ":");
    ++f.count;
    after_key_ = true;
}

void JsonStreamWriter::key(std::string_view name) { key(JsonKey(name)); }

// before_value() runs first, while the parent is still on top, so that the new container is
// counted in the parent and placed at the parent's depth.
void JsonStreamWriter::open(char c, bool object) {
    before_value();
    buffer_.push_back(c);
    stack_.push_back(Frame{object, 0});
    if (indent_step_ > 0)
        indent_.append(std::size_t(indent_step_), ' ');
}

void JsonStreamWriter::close(char c) {
    if (stack_.empty() || after_key_)
        throw std::logic_error("JSON writer: unbalanced close");
    const Frame f = stack_.back();
    stack_.pop_back();
    // The indent shrinks before the bracket is written, which puts the bracket at the parent's
    // depth. An empty container gets no line break and stays [] or {}.
    if (indent_step_ > 0)
        indent_.resize(indent_.size() - std::size_t(indent_step_));
    if (f.count > 0)
        buffer_.append(indent_);
    buffer_.push_back(c);
    maybe_flush();
}

void JsonStreamWriter::begin_object() { open('{', true); }
void JsonStreamWriter::end_object() { close('}'); }
void JsonStreamWriter::begin_array() { open('[', false); }
void JsonStreamWriter::end_array() { close(']'); }

// Checked before before_value(), so a refused number leaves neither a comma nor a used-up key
// behind.
void JsonStreamWriter::number(double v, const char* what) {
    if (!std::isfinite(v))
        throw std::domain_error(std::string("cannot write a non-finite number (") + what + ")");
    before_value();
    append_shortest(buffer_, v);
    maybe_flush();
}

void JsonStreamWriter::integer(long long v) {
    before_value();
    // The longest value, -9223372036854775808, takes 20 characters.
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, v);
    buffer_.append(digits, r.ptr);
    maybe_flush();
}

void JsonStreamWriter::string(std::string_view utf8) {
    // A refused text leaves the output as it was.
    const std::size_t mark = buffer_.size();
    const bool after_key = after_key_;
    const std::size_t count = stack_.empty() ? 0 : stack_.back().count;
    before_value();
    try {
        append_quoted(buffer_, utf8);
    } catch (...) {
        buffer_.resize(mark);
        after_key_ = after_key;
        if (!stack_.empty())
            stack_.back().count = count;
        throw;
    }
    maybe_flush();
}

void JsonStreamWriter::string(const QString& text) { string(text.toStdString()); }

void JsonStreamWriter::boolean(bool v) {
    before_value();
    buffer_.append(v ? "true" : "false");
    maybe_flush();
}

void JsonStreamWriter::null() {
    before_value();
    buffer_.append("null");
    maybe_flush();
}

// Recurses once per nesting level. Types with no case of their own, null among them, are written
// as null.
void JsonStreamWriter::value(const ordered_json& v) {
    switch (v.type()) {
    case ordered_json::value_t::object:
        begin_object();
        for (auto it = v.begin(); it != v.end(); ++it) {
            key(it.key());
            value(it.value());
        }
        end_object();
        return;
    case ordered_json::value_t::array:
        begin_array();
        for (const ordered_json& item : v)
            value(item);
        end_array();
        return;
    case ordered_json::value_t::string:
        string(v.get_ref<const std::string&>());
        return;
    case ordered_json::value_t::boolean:
        boolean(v.get<bool>());
        return;
    case ordered_json::value_t::number_integer:
        integer(v.get<std::int64_t>());
        return;
    // Not passed to integer(), whose long long cannot hold values above 9223372036854775807.
    case ordered_json::value_t::number_unsigned: {
        before_value();
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, v.get<std::uint64_t>());
        buffer_.append(digits, r.ptr);
        maybe_flush();
        return;
    }
    case ordered_json::value_t::number_float:
        number(v.get<double>());
        return;
    default:
        null();
        return;
    }
}

// Swaps each line break for indent_, which starts with a line break of its own. Text inside
// strings is not touched, because append_quoted() writes a line break there as \n.
void JsonStreamWriter::append_indented(std::string_view text) {
    std::size_t start = 0;
    while (true) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            buffer_.append(text.substr(start));
            break;
        }
        buffer_.append(text.substr(start, nl - start));
        buffer_.append(indent_);
        start = nl + 1;
    }
}

void JsonStreamWriter::dumped_value(std::string_view text) {
    before_value();
    append_indented(text);
    maybe_flush();
}

// Runs after a whole token, so the buffer may pass the limit by the length of that token.
void JsonStreamWriter::maybe_flush() {
    if (buffer_.size() >= kFlushSize) {
        sink_.write(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
}

void JsonStreamWriter::finish() {
    if (!stack_.empty() || after_key_)
        throw std::logic_error("JSON writer: unclosed containers");
    if (!buffer_.empty())
        sink_.write(buffer_.data(), buffer_.size());
    buffer_.clear();
}

ordered_json finite_number(double value, const char* what) {
    if (!std::isfinite(value))
        throw std::domain_error(std::string("cannot write a non-finite number (") + what + ")");
    return ordered_json(value);
}
