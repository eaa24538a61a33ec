#include "core/io/json_stream_writer.h"

#include <cmath>
#include <stdexcept>

namespace {
constexpr std::size_t kFlushSize = 4u << 20;
}

SaveFileSink::SaveFileSink(const QString& path) : path_(path), file_(path) {
    if (!file_.open(QIODevice::WriteOnly))
        throw std::runtime_error(failure(file_.errorString()));
}

std::string SaveFileSink::failure(const QString& what) const {
    return (what + QStringLiteral(": '") + path_ + QLatin1Char('\'')).toStdString();
}

void SaveFileSink::write(const char* data, std::size_t size) {
    while (size > 0) {
        const qint64 written = file_.write(data, static_cast<qint64>(size));
        if (written <= 0)
            throw std::runtime_error(failure(file_.errorString()));
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void SaveFileSink::commit() {
    if (!file_.commit())
        throw std::runtime_error(failure(file_.errorString()));
}

JsonKey::JsonKey(std::string_view name)
    : quoted_(ordered_json(std::string(name)).dump(-1, ' ', false,
                                                   ordered_json::error_handler_t::strict)) {}

JsonStreamWriter::JsonStreamWriter(JsonSink& sink) : sink_(sink) {
    buffer_.reserve(kFlushSize + (1u << 16));
    indent_ = "\n";
}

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
    buffer_.append(f.count > 0 ? "," : "");
    buffer_.append(indent_);
    ++f.count;
}

void JsonStreamWriter::key(const JsonKey& key) {
    if (stack_.empty() || !stack_.back().object || after_key_)
        throw std::logic_error("JSON writer: a key outside an object");
    Frame& f = stack_.back();
    buffer_.append(f.count > 0 ? "," : "");
    buffer_.append(indent_);
    buffer_.append(key.quoted());
    buffer_.append(": ");
    ++f.count;
    after_key_ = true;
}

void JsonStreamWriter::key(std::string_view name) { key(JsonKey(name)); }

void JsonStreamWriter::open(char c, bool object) {
    before_value();
    buffer_.push_back(c);
    stack_.push_back(Frame{object, 0});
    indent_.append(4, ' ');
}

void JsonStreamWriter::close(char c) {
    if (stack_.empty() || after_key_)
        throw std::logic_error("JSON writer: unbalanced close");
    const Frame f = stack_.back();
    stack_.pop_back();
    indent_.resize(indent_.size() - 4);
    if (f.count > 0)
        buffer_.append(indent_);
    buffer_.push_back(c);
    maybe_flush();
}

void JsonStreamWriter::begin_object() { open('{', true); }
void JsonStreamWriter::end_object() { close('}'); }
void JsonStreamWriter::begin_array() { open('[', false); }
void JsonStreamWriter::end_array() { close(']'); }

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

void JsonStreamWriter::value(const ordered_json& v) {
    dumped_value(v.dump(4, ' ', false, ordered_json::error_handler_t::strict));
}

void JsonStreamWriter::dumped_value(std::string_view text) {
    before_value();
    append_indented(text);
    maybe_flush();
}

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
