/*
 * Checks how raw bytes become points. The decoding step is tested alone through decode_point_text
 * and decode_utf8_strict, and the whole path from bytes to points and warnings through
 * read_text_points. A line that gives no point is either skipped in silence (blank, comment, too
 * few fields) or reported with its line number (a field that is not a finite number), and the
 * tests keep these two outcomes apart. The cases share no state; only the last test reads files,
 * from the directory named by MIRVEL_TEST_DATA.
 */
#include "exchange/point_readers.h"
#include "exchange/text_decoding.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
// MIRVEL_TEST_DATA has to be a string literal, since it is joined to "/" at compile time.
// EXPECT_TRUE is used because the ASSERT macros return void and cannot stand in a function with a
// result. A file that fails to open yields empty bytes, so the caller's point count fails as well.
QByteArray fixture(const char* name) {
    QFile f(QStringLiteral(MIRVEL_TEST_DATA "/") + QString::fromUtf8(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}
}  // namespace

TEST(TextPoints, LinesOfTheFormatTable) {
    struct Expected { const char* name; double n, e, h; const char* annotation; };
    struct Case {
        const char* line;
        std::vector<Expected> points;
    };
    // Fields are name, north, east, height and an optional annotation. A run of mixed separators
    // counts as one, so ",;" makes no empty field. In the decimal comma row the fields are P1,
    // 100, 5, 200, 25 and 10: the fifth becomes the annotation and the sixth is dropped. The
    // 25-letter annotation is cut to its first 20 characters. The literals in the last row are
    // split because a hex escape would otherwise swallow the digit after it.
    const std::vector<Case> cases = {
        {"P1 100.5 200.25 10.0 kerb", {{"P1", 100.5, 200.25, 10.0, "kerb"}}},
        {"P1,100.5;200.25\t10.0", {{"P1", 100.5, 200.25, 10.0, ""}}},
        {"P1 ,; 100.5 ;;\t 200.25 ,, 10.0", {{"P1", 100.5, 200.25, 10.0, ""}}},
        // A decimal comma splits each number in two.
        {"P1 100,5 200,25 10", {{"P1", 100, 5, 200, "25"}}},
        {"P1 1 2", {}},
        {"# P1 1 2 3", {}},
        {"P1 1 2 3 abcdefghijklmnopqrstuvwxy sixth", {{"P1", 1, 2, 3, "abcdefghijklmnopqrst"}}},
        {"P1 -1.5e3 +2 .5", {{"P1", -1500, 2, 0.5, ""}}},
        // Unicode white space (no-break space, ideographic space) separates fields too.
        {"P1\xC2\xA0" "1\xE3\x80\x80" "2 3", {{"P1", 1, 2, 3, ""}}},
    };
    for (const Case& c : cases) {
        const PointReadResult r = read_text_points(QByteArray(c.line));
        // ok stays true even for rows that yield no point: a skipped line is not a failed read.
        ASSERT_TRUE(r.ok) << c.line;
        EXPECT_TRUE(r.warnings.isEmpty()) << c.line;
        // Must be an ASSERT, because the loop below indexes r.points by the size of the expected
        // list.
        ASSERT_EQ(r.points.size(), c.points.size()) << c.line;
        for (size_t i = 0; i < c.points.size(); ++i) {
            const Point& p = *r.points[i];
            EXPECT_EQ(p.name, QString::fromUtf8(c.points[i].name)) << c.line;
            EXPECT_DOUBLE_EQ(p.north, c.points[i].n) << c.line;
            EXPECT_DOUBLE_EQ(p.east, c.points[i].e) << c.line;
            EXPECT_DOUBLE_EQ(p.height, c.points[i].h) << c.line;
            EXPECT_EQ(p.annotation, QString::fromUtf8(c.points[i].annotation)) << c.line;
        }
    }
}

TEST(TextPoints, BadNumbersWarnWithTheirLineNumberAndTheRestLoads) {
    // Leading blank lines are not counted; CR, LF and CR LF each end a line.
    const QByteArray text =
        "\n\n  A 1 2 3\r\n"
        "B north 2 3\r"
        "C 1 2 3\n"
        "D 1 nan 3\n"
        "E 1 2 inf\n"
        "F 1e999 2 3\n"
        "\n"
        "G 4 5 6\n";
    const PointReadResult r = read_text_points(text);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.points.size(), 3u);
    EXPECT_EQ(r.points[0]->name, "A");
    EXPECT_EQ(r.points[1]->name, "C");
    EXPECT_EQ(r.points[2]->name, "G");
    const QStringList expected = {
        "Warning: Invalid line 2: B north 2 3 - could not convert string to float: 'north'",
        "Warning: Invalid line 4: D 1 nan 3 - could not convert string to float: 'nan'",
        "Warning: Invalid line 5: E 1 2 inf - could not convert string to float: 'inf'",
        "Warning: Invalid line 6: F 1e999 2 3 - could not convert string to float: '1e999'",
    };
    EXPECT_EQ(r.warnings, expected);
}

// The same lines with every kind of line end give the same points and line numbers.
TEST(TextPoints, EveryLineEndGivesTheSameLines) {
    // "D 7 8" has only three fields, so it vanishes without a warning, while B has enough fields
    // and fails on its number.
    const std::vector<std::string> lines = {"A 1 2 3", "", "B x 2 3", "# note", "C 4 5 6 kerb", "D 7 8"};
    std::vector<PointReadResult> results;
    for (const char* end : {"\n", "\r\n", "\r", "\r\r\n"}) {
        std::string text;
        for (const std::string& line : lines)
            text += line + end;
        results.push_back(read_text_points(QByteArray::fromStdString(text)));
    }
    // CR CR LF is two line ends: the blank lines between do not change the points.
    for (std::size_t k = 0; k < results.size(); ++k) {
        const PointReadResult& r = results[k];
        ASSERT_EQ(r.points.size(), 2u) << k;
        EXPECT_EQ(r.points[0]->name, "A");
        EXPECT_EQ(r.points[1]->name, "C");
        EXPECT_EQ(r.points[1]->annotation, "kerb");
        ASSERT_EQ(r.warnings.size(), 1) << k;
        EXPECT_EQ(r.warnings[0], k == 3 ? "Warning: Invalid line 5: B x 2 3 - could not convert string to float: 'x'"
                                        : "Warning: Invalid line 3: B x 2 3 - could not convert string to float: 'x'");
    }
    // Each line end occurs once in the same text, and the last line has none, so a final line must
    // load without a terminator.
    const PointReadResult mixed = read_text_points("A 1 2 3\r\nB 4 5 6\rC 7 8 9\nD 1 1 1");
    ASSERT_EQ(mixed.points.size(), 4u);
    EXPECT_EQ(mixed.points[3]->name, "D");
}

TEST(TextPoints, EmptyOrCommentOnlyTextGivesNoPoints) {
    // "a b c" gives no warning although nothing in it is a number: three fields are too few for a
    // point, and no conversion is reported.
    for (const char* text : {"", "   \n\n", "# header\n# more\n", "a b c\n"}) {
        const PointReadResult r = read_text_points(QByteArray(text));
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.points.empty()) << text;
        EXPECT_TRUE(r.warnings.isEmpty()) << text;
    }
}

TEST(TextDecoding, Utf8ThenCp1251ThenLatin1) {
    // "Пикет" in UTF-8.
    const QByteArray utf8 = "\xD0\x9F\xD0\xB8\xD0\xBA\xD0\xB5\xD1\x82 1 2 3";
    // The order of attempts matters: latin-1 accepts every byte, so tried earlier it would hide
    // the other two.
    DecodedText d = decode_point_text(utf8);
    EXPECT_EQ(d.encoding, TextEncoding::Utf8);
    EXPECT_EQ(d.text, QString::fromUtf8("Пикет 1 2 3"));

    // The same name in Windows-1251 is not valid UTF-8.
    const QByteArray cp1251 = "\xCF\xE8\xEA\xE5\xF2 1 2 3";
    // 0xCF opens a two-byte UTF-8 sequence, but 0xE8 is not a continuation byte (0x80 to 0xBF), so
    // the strict decoder refuses the text.
    d = decode_point_text(cp1251);
    EXPECT_EQ(d.encoding, TextEncoding::Cp1251);
    EXPECT_EQ(d.text, QString::fromUtf8("Пикет 1 2 3"));

    // 0x98 is undefined in Windows-1251: the text falls back to latin-1.
    const QByteArray neither = "\xFC\x98 1 2 3";
    d = decode_point_text(neither);
    EXPECT_EQ(d.encoding, TextEncoding::Latin1);
    // Latin-1 maps each byte to the code point of the same value, so 0x98 survives as a control
    // character.
    EXPECT_EQ(d.text, QString(QChar(0xFC)) + QChar(0x98) + QStringLiteral(" 1 2 3"));
}

TEST(TextDecoding, StrictUtf8RefusesInvalidAndTruncatedSequences) {
    // 0xC0 0xAF would spell "/" in two bytes where one is enough, 0xED 0xA0 0x80 would give
    // U+D800, and 0xFF occurs nowhere in UTF-8.
    const QByteArray bad[] = {
        QByteArray("abc\xD0"),              // truncated at the end
        QByteArray("a\xE2\x82z"),           // truncated in the middle
        QByteArray("\xC0\xAF"),             // overlong
        QByteArray("\xED\xA0\x80"),         // surrogate
        QByteArray("\xFF"),
    };
    for (const QByteArray& b : bad)
        EXPECT_FALSE(decode_utf8_strict(b).has_value()) << b.toHex().constData();
    EXPECT_TRUE(decode_utf8_strict(QByteArray("\xE2\x82\xAC")).has_value());
    // Empty input is a success holding an empty text, so callers must test has_value() and not the
    // length.
    EXPECT_TRUE(decode_utf8_strict(QByteArray()).has_value());
}

TEST(TextDecoding, LeadingBomIsDroppedSoTheFirstNameStaysClean) {
    // A mark left in the text would become part of the first field, and the name would be U+FEFF
    // followed by "P1".
    const PointReadResult r = read_text_points("\xEF\xBB\xBFP1 1 2 3\nP2 4 5 6\n");
    ASSERT_EQ(r.points.size(), 2u);
    EXPECT_EQ(r.points[0]->name, "P1");
    // Only a leading mark is a byte-order mark.
    DecodedText d = decode_point_text("A\xEF\xBB\xBF");
    EXPECT_EQ(d.text, QString("A") + QChar(0xFEFF));

    // A marked file that is not UTF-8 after all loses the mark in the fallbacks too.
    d = decode_point_text("\xEF\xBB\xBF\xCF\xE8\xEA\xE5\xF2 1 2 3");
    EXPECT_EQ(d.encoding, TextEncoding::Cp1251);
    EXPECT_EQ(d.text, QString::fromUtf8("Пикет 1 2 3"));
    d = decode_point_text("\xEF\xBB\xBF\xFC\x98 1 2 3");
    EXPECT_EQ(d.encoding, TextEncoding::Latin1);
    EXPECT_EQ(d.text, QString(QChar(0xFC)) + QChar(0x98) + QStringLiteral(" 1 2 3"));
}

TEST(TextPoints, FixtureFilesInCp1251AndLatin1) {
    PointReadResult r = read_text_points(fixture("points_cp1251.txt"));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.points.size(), 3u);
    EXPECT_EQ(r.points[0]->name, QString::fromUtf8("Репер1"));
    EXPECT_EQ(r.points[1]->annotation, QString::fromUtf8("бордюр"));
    // Ё lies outside the contiguous А to я range of Windows-1251, so it catches a decoder that
    // only shifts that range.
    EXPECT_EQ(r.points[2]->name, QString::fromUtf8("Ёлка"));
    EXPECT_DOUBLE_EQ(r.points[2]->height, 152.75);

    r = read_text_points(fixture("points_latin1.txt"));
    ASSERT_EQ(r.points.size(), 2u);
    // The 0x98 byte in this name rules out Windows-1251 for the whole text. That is why the ß on
    // the next point also comes out right: as Windows-1251 its byte 0xDF would read as Я.
    EXPECT_EQ(r.points[0]->name, QString::fromUtf8("Grün\u0098"));
    EXPECT_EQ(r.points[1]->annotation, QString::fromUtf8("Straße"));
}
