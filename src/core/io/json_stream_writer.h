#pragma once

#include <QSaveFile>
#include <QString>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using ordered_json = nlohmann::ordered_json;

// Where a streamed JSON text goes.
class JsonSink {
public:
    virtual ~JsonSink() = default;
    virtual void write(const char* data, std::size_t size) = 0;
};

// Collects the text in a string (tests, small files).
class StringSink : public JsonSink {
public:
    explicit StringSink(std::string& out) : out_(out) {}
    void write(const char* data, std::size_t size) override { out_.append(data, size); }

private:
    std::string& out_;
};

// Writes through QSaveFile: the target is replaced only by commit(), so a failed write
// leaves the previous file as it was. Errors are thrown as std::runtime_error.
class SaveFileSink : public JsonSink {
public:
    explicit SaveFileSink(const QString& path);
    void write(const char* data, std::size_t size) override;
    void commit();

private:
    static constexpr std::size_t kWritebackStep = 8u << 20;
    std::string failure(const QString& what) const;
    void start_writeback();
    QString path_;
    QSaveFile file_;
    std::size_t unsynced_ = 0;  // bytes written since the disk was last asked to start
    qint64 synced_to_ = 0;      // the file's bytes the disk was asked to start on
};

// A member name, escaped once.
class JsonKey {
public:
    explicit JsonKey(std::string_view name);
    const std::string& quoted() const { return quoted_; }

private:
    std::string quoted_;
};

// A JSON text as a quoted, escaped string (UTF-8 kept as it is; a text that is not
// valid UTF-8 is refused with std::domain_error).
std::string json_quoted(std::string_view utf8);

// Where the elements of an array open in a JsonStreamWriter go: what another writer needs
// to write elements that continue that array.
struct JsonArrayPlace {
    int indent_step = 4;
    std::string indent;  // a newline and the blanks of the elements' depth; empty when compact
};

// Streams a JSON text token by token. With indent >= 0 the layout is nlohmann's
// dump(indent): one member or element per line, indent blanks per level, ": " after a
// key, [] and {} for empty containers. A negative indent writes the compact form. Every
// number goes through format_shortest.
class JsonStreamWriter {
public:
    explicit JsonStreamWriter(JsonSink& sink, int indent = 4);
    // A writer of elements for the array at `place` (of another writer), as though they
    // were its first: elements() joins the text to that array, finish_elements() ends it.
    JsonStreamWriter(JsonSink& sink, const JsonArrayPlace& place);

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();

    // The next member of the open object.
    void key(const JsonKey& key);
    void key(std::string_view name);

    // Scalar values. A number that is not finite is refused (std::domain_error naming
    // `what`): JSON has no form for it, and a null would lose it silently.
    void number(double v, const char* what = "number");
    void integer(long long v);
    void string(std::string_view utf8);
    void string(const QString& text);
    void string(const char* utf8) { string(std::string_view(utf8)); }
    void boolean(bool v);
    void null();

    // Any JSON value, written token by token as above.
    void value(const ordered_json& v);
    // A value already written by a writer of the same indent at depth zero (a cached
    // record); its lines are indented to the current depth.
    void dumped_value(std::string_view text);

    // Writes out what is buffered; call once after the root is closed.
    void finish();

    // The place of the innermost open container, which must be an array.
    JsonArrayPlace array_place() const;
    // Appends `count` elements that a writer for this array's place wrote as `text`.
    void elements(std::string_view text, std::size_t count);
    // Ends a writer for an array place: writes out what is buffered and answers how many
    // elements it wrote.
    std::size_t finish_elements();

private:
    struct Frame {
        bool object = false;
        std::size_t count = 0;
    };
    void before_value();
    void open(char c, bool object);
    void close(char c);
    void append_indented(std::string_view text);
    void maybe_flush();

    JsonSink& sink_;
    int indent_step_;
    std::string buffer_;
    std::string indent_;  // a newline and indent_step_ x depth blanks; empty when compact
    std::vector<Frame> stack_;
    bool after_key_ = false;
};

// A JSON number for a double; a non-finite value is refused (std::domain_error naming
// what it was).
ordered_json finite_number(double value, const char* what);
