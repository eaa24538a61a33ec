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
    std::string failure(const QString& what) const;
    QString path_;
    QSaveFile file_;
};

// A member name, escaped once.
class JsonKey {
public:
    explicit JsonKey(std::string_view name);
    const std::string& quoted() const { return quoted_; }

private:
    std::string quoted_;
};

// Streams a JSON text laid out exactly as nlohmann's dump(4): containers are opened and
// closed here, each leaf record is dumped by nlohmann and its lines indented to its depth.
class JsonStreamWriter {
public:
    explicit JsonStreamWriter(JsonSink& sink);

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();

    // The next member of the open object.
    void key(const JsonKey& key);
    void key(std::string_view name);

    // A value: any JSON value, dumped by nlohmann.
    void value(const ordered_json& v);
    // A value already dumped with dump(4) at depth zero (a cached record).
    void dumped_value(std::string_view text);

    // Writes out what is buffered; call once after the root is closed.
    void finish();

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
    std::string buffer_;
    std::string indent_;  // 4 x depth blanks, after a newline
    std::vector<Frame> stack_;
    bool after_key_ = false;
};

// A JSON number for a double; a non-finite value is refused (std::domain_error naming
// what it was), since JSON has no form for it and a null would lose it silently.
ordered_json finite_number(double value, const char* what);
