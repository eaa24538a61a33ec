// The JSON stream writer: layout per indent, the number and text tokens.
#include "core/io/json_stream_writer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A value with every kind of token, nested, with empty containers; its numbers are ones
// the library's own printer already gives in their shortest form.
ordered_json sample() {
    return ordered_json::parse(R"({
        "type": "FeatureCollection", "n": 3, "big": 18446744073709551615, "neg": -7,
        "f": [1.5, -0.25, 100.0, 1e-05, 1e+300], "empty": [], "none": {}, "yes": true,
        "no": false, "nothing": null, "text": "кв. \"7\"\\\t\n\u0001\u007f/ 中",
        "deep": [[[{"a": [], "b": {"c": [1.0, {}]}}]]]
    })");
}

std::string written(const ordered_json& v, int indent) {
    std::string out;
    StringSink sink(out);
    JsonStreamWriter w(sink, indent);
    w.value(v);
    w.finish();
    return out;
}

}  // namespace

TEST(JsonStreamWriter, LayoutOfEachIndentIsTheLibrarysDump) {
    const ordered_json v = sample();
    for (int indent : {4, 2, 1, 0, -1})
        EXPECT_EQ(written(v, indent), v.dump(indent)) << indent;
}

TEST(JsonStreamWriter, TokensAndCachedFragmentsAtDepth) {
    std::string fragment;
    {
        StringSink sink(fragment);
        JsonStreamWriter w(sink, 2);
        w.begin_object();
        w.key("e");
        w.number(512345.5);
        w.end_object();
        w.finish();
    }
    std::string out;
    StringSink sink(out);
    JsonStreamWriter w(sink, 2);
    w.begin_object();
    w.key("coordinates");
    w.begin_array();
    w.number(-534594.152145);  // the library's printer gives -534594.1521449999
    w.number(100.0);
    w.number(1e15);
    w.number(1.5e16);
    w.integer(-42);
    w.dumped_value(fragment);
    w.end_array();
    w.key(JsonKey("name"));
    w.string(QStringLiteral("точка \"1\""));
    w.key("none");
    w.null();
    w.end_object();
    w.finish();
    EXPECT_EQ(out, "{\n  \"coordinates\": [\n    -534594.152145,\n    100.0,\n    1000000000000000.0,\n"
                   "    1.5e+16,\n    -42,\n    {\n      \"e\": 512345.5\n    }\n  ],\n"
                   "  \"name\": \"точка \\\"1\\\"\",\n  \"none\": null\n}");
}

TEST(JsonStreamWriter, RefusesWhatJsonCannotHold) {
    std::string out;
    StringSink sink(out);
    JsonStreamWriter w(sink);
    w.begin_array();
    for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
        try {
            w.number(bad, "grid node east");
            ADD_FAILURE() << "written: " << bad;
        } catch (const std::domain_error& e) {
            EXPECT_STREQ(e.what(), "cannot write a non-finite number (grid node east)");
        }
    }
    for (const char* bad : {"\xff", "a\xc3", "\xed\xa0\x80", "\xc0\xaf", "\xf4\x90\x80\x80"})
        EXPECT_THROW(w.string(std::string_view(bad)), std::domain_error) << bad;
    EXPECT_THROW(w.key("outside"), std::logic_error);
    w.end_array();
    w.finish();
    EXPECT_EQ(out, "[]");
    EXPECT_EQ(json_quoted("\xf0\x9f\x98\x80 \xc3\xa9"), "\"\xf0\x9f\x98\x80 \xc3\xa9\"");
}

namespace {

// The document {"a": 1, "list": [...]} with the list's elements written by writers of
// their own, in runs of the given lengths (0 is an empty run), joined back in order.
std::string written_in_runs(const ordered_json& elements, int indent, const std::vector<std::size_t>& runs) {
    std::string out;
    StringSink sink(out);
    JsonStreamWriter w(sink, indent);
    w.begin_object();
    w.key("a");
    w.integer(1);
    w.key("list");
    w.begin_array();
    const JsonArrayPlace place = w.array_place();
    std::size_t next = 0;
    for (std::size_t run : runs) {
        std::string text;
        StringSink piece_sink(text);
        JsonStreamWriter piece(piece_sink, place);
        for (std::size_t i = 0; i < run; ++i)
            piece.value(elements[next++]);
        // The piece's text is complete only after finish_elements().
        const std::size_t count = piece.finish_elements();
        w.elements(text, count);
    }
    w.end_array();
    w.end_object();
    w.finish();
    return out;
}

}  // namespace

TEST(JsonStreamWriter, ElementsWrittenApartJoinIntoTheWholeText) {
    ordered_json elements = ordered_json::array();
    for (int i = 0; i < 6; ++i)
        elements.push_back(sample());
    elements.push_back(std::string(2u << 20, 'x'));  // one run larger than the buffer
    const ordered_json whole = {{"a", 1}, {"list", elements}};
    for (int indent : {4, 2, 0, -1})
        for (const std::vector<std::size_t>& runs :
             {std::vector<std::size_t>{7}, {1, 1, 1, 1, 1, 1, 1}, {0, 3, 0, 0, 2, 2, 0}, {6, 1}})
            EXPECT_EQ(written_in_runs(elements, indent, runs), whole.dump(indent)) << indent;
    EXPECT_EQ(written_in_runs(ordered_json::array(), 2, {0, 0}), ordered_json({{"a", 1}, {"list", ordered_json::array()}}).dump(2));
}

TEST(JsonStreamWriter, ElementsNeedAnOpenArray) {
    std::string out;
    StringSink sink(out);
    JsonStreamWriter w(sink, 2);
    EXPECT_THROW(w.array_place(), std::logic_error);
    w.begin_object();
    EXPECT_THROW(w.array_place(), std::logic_error);
    EXPECT_THROW(w.elements("\n  1", 1), std::logic_error);
    w.key("list");
    EXPECT_THROW(w.array_place(), std::logic_error);  // the key waits for its value
    w.begin_array();
    JsonStreamWriter piece(sink, w.array_place());
    piece.begin_object();
    EXPECT_THROW(piece.finish_elements(), std::logic_error);
}

// A text of several write-back steps, written in uneven pieces: the file holds it exactly
// after the commit, and the file it replaces stays as it was until then.
TEST(SaveFileSink, LargeTextReplacesTheFileOnlyAtCommit) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("plan.obj"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous");
    }
    std::string text;
    for (std::size_t i = 0; text.size() < (21u << 20); ++i)
        text += "v " + std::to_string(i) + " " + std::to_string(i * 7 % 1000) + ".5 12.25\n";
    SaveFileSink sink(path);
    for (std::size_t at = 0, step = 1; at < text.size(); at += step, step = step * 3 % 3000001 + 1)
        sink.write(text.data() + at, std::min(step, text.size() - at));
    auto contents = [&] {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll().toStdString();
    };
    EXPECT_EQ(contents(), "previous");
    sink.commit();
    EXPECT_EQ(contents(), text);
}
