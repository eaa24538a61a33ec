/*
 * Builds an ASCII DXF drawing as pairs of lines, a group code and then its value. Entities are
 * formatted into pieces of text that leave their handles blank, so a piece does not depend on
 * which handles come before it. The writer owns the handle counter and the output buffer: it
 * writes the frame in begin(), fills in the handles as each piece is appended, and closes the file
 * in finish(). The order is begin(), append(), finish(), and append() throws outside that span.
 * The output device must be seekable, because the handle seed in the header is overwritten at the
 * end.
 */
#include "exchange/dxf_writer.h"

#include "core/support/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Both the writer's buffer and a spilling entity piece are emptied once they reach this size. It
// is a threshold and not a cap: text may run past it before the next check.
constexpr std::size_t kBufferBytes = 1 << 20;
// Counted in encoded bytes, not characters, so an escaped character uses up seven of them.
constexpr std::size_t kMaxStringBytes = 2049;
// Sixteen hex digits hold any 64-bit handle. The same number sizes the digit buffers and the
// seed's fixed width in the header.
constexpr int kHandseedDigits = 16;

// These versions take string values as UTF-8. The others get plain ASCII with \U+ escapes.
bool is_unicode_version(DxfVersion v) { return v == DxfVersion::R2010 || v == DxfVersion::R2007; }

// Writes the lead byte, then six bits per continuation byte. U+0416 takes the second branch: 0x416
// >> 6 is 0x10, giving D0, and the low six bits 0x16 give 96.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The bytes one character takes in a string value of the version.
void append_character(std::string& unit, char32_t cp, bool unicode) {
    static const char hex[] = "0123456789ABCDEF";
    // A control character becomes a caret and a letter, so a line feed (0x0A) is written as "^J".
    // Written raw it would end the value line early and shift every code and value after it.
    if (cp < 0x20) {
        unit += '^';
        unit += char(cp + 0x40);
    } else if (cp == '^') {
        // The space marks a literal caret, which would otherwise combine with the next character
        // into a control code.
        unit += "^ ";
    } else if (cp < 0x80) {
        unit += char(cp);
    } else if (unicode) {
        append_utf8(unit, cp);
    } else if (cp <= 0xFFFF) {
        // Four upper-case hex digits, highest first: U+0416 becomes \U+0416.
        unit += "\\U+";
        for (int shift = 12; shift >= 0; shift -= 4)
            unit += hex[(cp >> shift) & 0xF];
    } else {
        // The escape has room for four digits, so a character above U+FFFF cannot be expressed in
        // the older versions.
        unit += '?';
    }
}

// The handle's hex digits (upper case, at least min_digits) at out; returns the end.
char* write_hex(char* out, std::uint64_t h, int min_digits = 1) {
    // The digits are collected lowest first and then copied out in reverse, after the zero
    // padding. For h = 0x2A and min_digits = 4, n ends at 2, two zeros are written, and the result
    // is "002A". No terminator is added, so callers work from the returned end, and out needs room
    // for 16 digits or min_digits, whichever is larger.
    static const char hex[] = "0123456789ABCDEF";
    char digits[16];
    int n = 0;
    // The test comes after the first digit so that zero still yields "0" and not an empty value.
    do {
        digits[n++] = hex[h & 0xF];
        h >>= 4;
    } while (h != 0 && n < 16);
    for (int i = n; i < min_digits; ++i)
        *out++ = '0';
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

// min_digits is clamped to 16 because the local buffer could not hold more padding.
std::string hex_handle(std::uint64_t h, int min_digits = 1) {
    char digits[kHandseedDigits + 1];
    return std::string(digits, write_hex(digits, h, std::min(min_digits, kHandseedDigits)));
}

// The lines of the group codes 0 to 1071 ("  0\n", "330\n", "1071\n"), made once.
const std::vector<std::string>& group_code_lines() {
    // Initialisation of a local static is thread-safe in C++, and the table is not changed
    // afterwards, so concurrent callers can share it.
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> out(1072);
        for (int g = 0; g < 1072; ++g) {
            std::string digits = std::to_string(g);
            out[std::size_t(g)] = std::string(digits.size() < 3 ? 3 - digits.size() : 0, ' ') + digits + '\n';
        }
        return out;
    }();
    return lines;
}

}  // namespace

const char* dxf_acadver(DxfVersion version) {
    switch (version) {
    case DxfVersion::R2010: return "AC1024";
    case DxfVersion::R2007: return "AC1021";
    case DxfVersion::R2004: return "AC1018";
    case DxfVersion::R2000: return "AC1015";
    }
    // Reached for a value that is none of the enumerators. dxf_version_name() falls back to the
    // same version, so the two stay in agreement.
    return "AC1024";
}

const char* dxf_version_name(DxfVersion version) {
    switch (version) {
    case DxfVersion::R2010: return "R2010";
    case DxfVersion::R2007: return "R2007";
    case DxfVersion::R2004: return "R2004";
    case DxfVersion::R2000: return "R2000";
    }
    return "R2010";
}

// Encodes one whole character at a time into unit and adds it if it fits. A cut at the length
// limit therefore never splits a UTF-8 sequence or an escape.
std::string dxf_string_value(const QString& text, DxfVersion version) {
    const bool unicode = is_unicode_version(version);
    std::string out;
    out.reserve(std::size_t(text.size()));
    std::string unit;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        char32_t cp = c.unicode();
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(c, text.at(i + 1));
            // The low half was consumed with the high one, so the loop must step over it.
            ++i;
        } else if (c.isSurrogate()) {
            cp = '?';  // half a pair names no character
        }
        unit.clear();
        append_character(unit, cp, unicode);
        // With 2047 bytes already written, a Cyrillic letter fits as two bytes of UTF-8 (2049) but
        // not as a seven-byte escape (2054). The text ends at the first character that does not
        // fit, even if a later, shorter one would.
        if (out.size() + unit.size() > kMaxStringBytes)
            break;
        out += unit;
    }
    return out;
}

// ---- lines ---------------------------------------------------------------------------------

void DxfTagText::code(int group) {
    static const std::vector<std::string>& lines = group_code_lines();
    // The negative test must come first, since the cast to an unsigned index would turn -1 into a
    // huge one.
    if (group < 0 || group >= int(lines.size()))
        throw DxfWriteError("a group code out of range");
    text += lines[std::size_t(group)];
}

// The value is copied as it stands and must not contain a line break. Free text has to go through
// dxf_string_value() first.
void DxfTagText::tag(int group, const char* value) {
    code(group);
    text += value;
    text += '\n';
}

void DxfTagText::tag(int group, const std::string& value) {
    code(group);
    text += value;
    text += '\n';
}

void DxfTagText::tag_int(int group, long long value) {
    code(group);
    // The longest value, -9223372036854775808, has 20 characters, so the conversion cannot run out
    // of room.
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    text += '\n';
}

void DxfTagText::tag_handle(int group, DxfHandle h) {
    code(group);
    char digits[kHandseedDigits];
    text.append(digits, write_hex(digits, h));
    text += '\n';
}

void DxfTagText::tag_num(int group, double value) {
    // DXF has no notation for NaN or infinity. The test precedes the group code so that a failure
    // leaves no code line without its value.
    if (!std::isfinite(value))
        throw DxfWriteError("a coordinate or size is not a finite number");
    code(group);
    append_shortest(text, value);
    text += '\n';
}

// DXF numbers the coordinates of a point ten apart: group 11 carries x in 11, y in 21 and, in
// tag_xyz(), z in 31.
void DxfTagText::tag_xy(int group, double x, double y) {
    tag_num(group, x);
    tag_num(group + 10, y);
}

void DxfTagText::tag_xyz(int group, const DxfVec3& v) {
    tag_num(group, v.x);
    tag_num(group + 10, v.y);
    tag_num(group + 20, v.z);
}

// ---- the writer -----------------------------------------------------------------------------

DxfWriter::DxfWriter(QIODevice& out, DxfDrawingSetup setup) : out_(out), setup_(std::move(setup)) {
    // The extra room takes the text that carries the buffer past its flush threshold, so small
    // additions need no reallocation.
    buffer_.text.reserve(kBufferBytes + 4096);
    context_.version = setup_.version;
    // The names keep the order of the setup's layers, because DxfProps::layer is an index into
    // this list. Layer "0" is written to the table separately and has no index here.
    for (const DxfLayerDef& layer : setup_.layers)
        context_.layer_names.emplace_back(layer.name);
}

void DxfWriter::raw(const char* text, std::size_t n) {
    buffer_.text.append(text, n);
    flush_if_full();
}

void DxfWriter::flush_if_full() {
    if (buffer_.text.size() >= kBufferBytes)
        flush_buffer();
}

void DxfWriter::flush_buffer() {
    std::string& buffer = buffer_.text;
    if (buffer.empty())
        return;
    // A short write counts as a failure, since continuing would leave a gap in the drawing.
    const qint64 n = out_.write(buffer.data(), qint64(buffer.size()));
    if (n != qint64(buffer.size()))
        throw DxfWriteError(out_.errorString().toStdString());
    // This running total is what write_header() uses to locate the seed, so it has to match the
    // bytes that really reached the device.
    written_ += n;
    buffer.clear();
}

// Copies the piece's text in stretches, putting a fresh handle at each recorded offset. For a
// piece starting with a LINE, the offset is 13: four bytes for "  0\n", five for "LINE\n" and four
// for "  5\n". The handle goes in there, and copying resumes at the newline that ends its line.
// Handles follow the order of appending, whatever order the pieces were built in, and the offsets
// must be ascending.
void DxfWriter::append(const DxfEntityPiece& piece) {
    if (!begun_ || finished_)
        throw DxfWriteError("an entity outside the ENTITIES section");
    const std::string& text = piece.tags_.text;
    std::size_t from = 0;
    char digits[kHandseedDigits];
    for (std::size_t at : piece.handle_at_) {
        raw(text.data() + from, at - from);
        raw(digits, std::size_t(write_hex(digits, next_handle()) - digits));
        from = at;
    }
    raw(text.data() + from, text.size() - from);
    entities_ += piece.entity_count();
}

// ---- the frame ------------------------------------------------------------------------------

void DxfWriter::begin() {
    if (begun_)
        return;
    begun_ = true;
    write_header();
    tag(0, "SECTION");
    tag(2, "CLASSES");
    tag(0, "ENDSEC");
    // Tables come before blocks because they assign the two block record handles that
    // write_blocks() refers to.
    write_tables();
    write_blocks();
    tag(0, "SECTION");
    tag(2, "ENTITIES");
    // Entities name the model-space record as their owner, and its handle is not known until the
    // tables are written. Entity text must therefore be built after begin().
    context_.owner = hex_handle(model_space_record_);
}

void DxfWriter::finish() {
    if (!begun_ || finished_)
        return;
    finished_ = true;
    tag(0, "ENDSEC");
    write_objects();
    tag(0, "EOF");
    // The seed is written straight to the device, so buffered text has to be out before the
    // position moves.
    flush_buffer();

    // Every handle is known now: the seed in the header becomes the next free one.
    const std::string seed = hex_handle(handle_, kHandseedDigits);
    // The end position is kept and restored, leaving the device after the last byte of the
    // drawing.
    const qint64 end = out_.pos();
    if (!out_.seek(handseed_offset_) || out_.write(seed.data(), qint64(seed.size())) != qint64(seed.size()) ||
        !out_.seek(end))
        throw DxfWriteError(out_.errorString().toStdString());
}

void DxfWriter::write_header() {
    tag(0, "SECTION");
    tag(2, "HEADER");
    tag(9, "$ACADVER");
    tag(1, dxf_acadver(setup_.version));
    tag(9, "$DWGCODEPAGE");
    tag(3, "ANSI_1252");
    tag(9, "$INSUNITS");
    tag_int(70, 6);  // metres
    tag(9, "$MEASUREMENT");
    tag_int(70, 1);  // metric
    tag(9, "$HANDSEED");
    code(5);
    // Emptying the buffer makes written_ equal to the position of the seed's first digit. finish()
    // uses that count as an absolute device position, so the drawing must start at position 0.
    flush_buffer();
    handseed_offset_ = written_;
    // A full-width placeholder lets the final seed replace it digit for digit without moving the
    // text that follows.
    raw(std::string(kHandseedDigits, '0'));
    raw("\n", 1);
    tag(0, "ENDSEC");
}

void DxfWriter::table_head(const char* name, Handle h, int entries) {
    tag(0, "TABLE");
    tag(2, name);
    tag_handle(5, h);
    tag(330, "0");
    tag(100, "AcDbSymbolTable");
    tag_int(70, entries);
}

void DxfWriter::table_entry_head(const char* type, Handle h, Handle owner, const char* subclass) {
    tag(0, type);
    // In a DIMSTYLE record, group 5 has another meaning, so its handle goes in group 105.
    tag_handle(std::strcmp(type, "DIMSTYLE") == 0 ? 105 : 5, h);
    tag_handle(330, owner);
    tag(100, "AcDbSymbolTableRecord");
    tag(100, subclass);
}

// Writes the symbol tables and draws handles in file order. The variable table holds the handle of
// the table being written and serves as owner of its entries, so it must be reassigned before each
// table that has any. The entry count given to table_head() has to be kept in step by hand.
void DxfWriter::write_tables() {
    tag(0, "SECTION");
    tag(2, "TABLES");

    Handle table = next_handle();
    table_head("VPORT", table, 1);
    table_entry_head("VPORT", next_handle(), table, "AcDbViewportTableRecord");
    tag(2, "*Active");
    tag_int(70, 0);
    tag_xy(10, 0.0, 0.0);
    tag_xy(11, 1.0, 1.0);
    tag_xy(12, setup_.view_center_x, setup_.view_center_y);
    tag_xy(13, 0.0, 0.0);
    tag_xy(14, 1.0, 1.0);
    tag_xy(15, 10.0, 10.0);
    tag_xyz(16, {0.0, 0.0, 1.0});
    tag_xyz(17, {0.0, 0.0, 0.0});
    tag_num(40, setup_.view_height);
    tag_num(41, 1.6);
    tag_num(42, 50.0);
    tag_num(43, 0.0);
    tag_num(44, 0.0);
    tag_num(50, 0.0);
    tag_num(51, 0.0);
    tag_int(71, 0);
    tag_int(72, 1000);
    tag_int(73, 1);
    tag_int(74, 3);
    tag_int(75, 0);
    tag_int(76, 0);
    tag_int(77, 0);
    tag_int(78, 0);
    tag(0, "ENDTAB");

    table = next_handle();
    // Four entries: the three from the loop and DASHED after it.
    table_head("LTYPE", table, 4);
    for (const char* name : {"ByBlock", "ByLayer", "Continuous"}) {
        table_entry_head("LTYPE", next_handle(), table, "AcDbLinetypeTableRecord");
        tag(2, name);
        tag_int(70, 0);
        tag(3, std::strcmp(name, "Continuous") == 0 ? "Solid line" : "");
        tag_int(72, 65);
        tag_int(73, 0);
        tag_num(40, 0.0);
    }
    table_entry_head("LTYPE", next_handle(), table, "AcDbLinetypeTableRecord");
    tag(2, "DASHED");
    tag_int(70, 0);
    tag(3, "Dashed __ __");
    tag_int(72, 65);
    // Two elements follow, a dash of 12 and a gap of 6, the gap being negative. Their lengths add
    // up to the 18 in group 40. An entity's linetype scale multiplies them: at 0.05 the pattern
    // repeats every 0.9 units.
    tag_int(73, 2);
    tag_num(40, 18.0);
    tag_num(49, 12.0);
    tag_int(74, 0);
    tag_num(49, -6.0);
    tag_int(74, 0);
    tag(0, "ENDTAB");

    table = next_handle();
    // One more than the setup's layers, for layer "0", which the block entities use.
    table_head("LAYER", table, int(setup_.layers.size()) + 1);
    // Captures table by reference, so it has to be called before the next table takes over that
    // variable.
    auto layer_entry = [&](const char* name, int color, int lineweight) {
        table_entry_head("LAYER", next_handle(), table, "AcDbLayerTableRecord");
        tag(2, name);
        tag_int(70, 0);
        tag_int(62, color);
        tag(6, "Continuous");
        tag_int(370, lineweight);
    };
    layer_entry("0", 7, -3);
    for (const DxfLayerDef& layer : setup_.layers)
        layer_entry(layer.name, layer.color, layer.lineweight);
    tag(0, "ENDTAB");

    table = next_handle();
    table_head("STYLE", table, 2);
    auto style_entry = [&](const char* name, double oblique, const char* font) {
        table_entry_head("STYLE", next_handle(), table, "AcDbTextStyleTableRecord");
        tag(2, name);
        tag_int(70, 0);
        tag_num(40, 0.0);
        tag_num(41, 1.0);
        tag_num(50, oblique);
        tag_int(71, 0);
        tag_num(42, 2.5);
        tag(3, font);
        tag(4, "");
    };
    style_entry("Standard", 0.0, "txt");
    style_entry(kTextStyle, kTextOblique, kTextFont);
    tag(0, "ENDTAB");

    // These tables have no entries but still take a handle each.
    table_head("VIEW", next_handle(), 0);
    tag(0, "ENDTAB");
    table_head("UCS", next_handle(), 0);
    tag(0, "ENDTAB");

    table = next_handle();
    table_head("APPID", table, 1);
    table_entry_head("APPID", next_handle(), table, "AcDbRegAppTableRecord");
    tag(2, "ACAD");
    tag_int(70, 0);
    tag(0, "ENDTAB");

    table = next_handle();
    table_head("DIMSTYLE", table, 1);
    // This table carries a second subclass marker of its own, between the head and the first
    // record.
    tag(100, "AcDbDimStyleTable");
    table_entry_head("DIMSTYLE", next_handle(), table, "AcDbDimStyleTableRecord");
    tag(2, "Standard");
    tag_int(70, 0);
    tag(0, "ENDTAB");

    table = next_handle();
    table_head("BLOCK_RECORD", table, 2);
    // Kept in a member because the blocks and every entity refer back to it.
    model_space_record_ = next_handle();
    table_entry_head("BLOCK_RECORD", model_space_record_, table, "AcDbBlockTableRecord");
    tag(2, "*Model_Space");
    paper_space_record_ = next_handle();
    table_entry_head("BLOCK_RECORD", paper_space_record_, table, "AcDbBlockTableRecord");
    tag(2, "*Paper_Space");
    tag(0, "ENDTAB");

    tag(0, "ENDSEC");
}

// Gives each of the two block records an empty block. The entities of model space go in the
// ENTITIES section and not between BLOCK and ENDBLK.
void DxfWriter::write_blocks() {
    tag(0, "SECTION");
    tag(2, "BLOCKS");
    for (const auto& [record, name] : {std::pair<Handle, const char*>{model_space_record_, "*Model_Space"},
                                       {paper_space_record_, "*Paper_Space"}}) {
        tag(0, "BLOCK");
        tag_handle(5, next_handle());
        tag_handle(330, record);
        tag(100, "AcDbEntity");
        tag(8, "0");
        tag(100, "AcDbBlockBegin");
        tag(2, name);
        tag_int(70, 0);
        tag_xyz(10, {});
        tag(3, name);
        tag(1, "");
        tag(0, "ENDBLK");
        tag_handle(5, next_handle());
        tag_handle(330, record);
        tag(100, "AcDbEntity");
        tag(8, "0");
        tag(100, "AcDbBlockEnd");
    }
    tag(0, "ENDSEC");
    // Both handles are reserved before either dictionary is written, because the root names the
    // group dictionary ahead of its definition in write_objects().
    root_dictionary_ = next_handle();
    group_dictionary_ = next_handle();
}

// The root dictionary has no owner (0) and one entry, ACAD_GROUP, which points to an empty
// dictionary owned by the root.
void DxfWriter::write_objects() {
    tag(0, "SECTION");
    tag(2, "OBJECTS");
    tag(0, "DICTIONARY");
    tag_handle(5, root_dictionary_);
    tag(330, "0");
    tag(100, "AcDbDictionary");
    tag_int(281, 1);
    tag(3, "ACAD_GROUP");
    tag_handle(350, group_dictionary_);
    tag(0, "DICTIONARY");
    tag_handle(5, group_dictionary_);
    tag_handle(330, root_dictionary_);
    tag(100, "AcDbDictionary");
    tag_int(281, 1);
    tag(0, "ENDSEC");
}

// ---- entities -------------------------------------------------------------------------------

void DxfEntityPiece::entity_head(const char* type, const DxfProps& p) {
    // Spilling happens between entities, so the callback receives whole ones. Text and offsets are
    // cleared together, since the offsets are positions in that text.
    if (spill_ && tags_.text.size() >= kBufferBytes) {
        spill_(*this);
        tags_.text.clear();
        handle_at_.clear();
    }
    const std::vector<std::string>& layers = context_->layer_names;
    // Checked before anything is written, so a bad layer leaves no half entity in the piece.
    if (p.layer < 0 || std::size_t(p.layer) >= layers.size())
        throw DxfWriteError("an entity on a layer the drawing does not have");
    tags_.tag(0, type);
    tags_.code(5);
    // Marks the empty value line after group 5, where DxfWriter::append() puts the handle. The
    // newline that follows already ends that line.
    handle_at_.push_back(tags_.text.size());
    tags_.text += '\n';
    tags_.tag(330, context_->owner);
    tags_.tag(100, "AcDbEntity");
    tags_.tag(8, layers[std::size_t(p.layer)]);
    if (p.dashed)
        tags_.tag(6, "DASHED");
    // A colour or lineweight taken from the layer is expressed by leaving its group out.
    if (p.color != DxfProps::kByLayer)
        tags_.tag_int(62, p.color);
    if (p.lineweight != DxfProps::kByLayerWeight)
        tags_.tag_int(370, p.lineweight);
    if (p.linetype_scale != 1.0)
        tags_.tag_num(48, p.linetype_scale);
    // A negative value means no true colour. R2000 does not have group 420, so there the colour
    // index alone applies.
    if (p.true_color >= 0 && context_->version != DxfVersion::R2000)
        tags_.tag_int(420, p.true_color);
}

void DxfEntityPiece::point(const DxfProps& p, const DxfVec3& at) {
    entity_head("POINT", p);
    tags_.tag(100, "AcDbPoint");
    tags_.tag_xyz(10, at);
}

void DxfEntityPiece::text(const DxfProps& p, const DxfText& t) {
    entity_head("TEXT", p);
    tags_.tag(100, "AcDbText");
    tags_.tag_xyz(10, t.at);
    tags_.tag_num(40, t.height);
    // Written as it stands, so t.value must already be in the encoded form dxf_string_value()
    // returns.
    tags_.tag(1, t.value);
    if (t.mirvel_style) {
        tags_.tag_num(51, DxfWriter::kTextOblique);
        tags_.tag(7, DxfWriter::kTextStyle);
    }
    // Aligned text is placed by its second point, group 11, so the anchor is repeated there.
    if (t.align_right) {
        tags_.tag_int(72, 2);
        tags_.tag_xyz(11, t.at);
    }
    // TEXT has two AcDbText sections. The second would carry the vertical alignment and is empty
    // here.
    tags_.tag(100, "AcDbText");
}

void DxfEntityPiece::line(const DxfProps& p, const DxfVec3& a, const DxfVec3& b) {
    entity_head("LINE", p);
    tags_.tag(100, "AcDbLine");
    tags_.tag_xyz(10, a);
    tags_.tag_xyz(11, b);
}

void DxfEntityPiece::circle(const DxfProps& p, double x, double y, double radius) {
    entity_head("CIRCLE", p);
    tags_.tag(100, "AcDbCircle");
    tags_.tag_xyz(10, {x, y, 0.0});
    tags_.tag_num(40, radius);
}

void DxfEntityPiece::face3d(const DxfProps& p, const DxfVec3& a, const DxfVec3& b, const DxfVec3& c,
                       const DxfVec3& d) {
    entity_head("3DFACE", p);
    tags_.tag(100, "AcDbFace");
    tags_.tag_xyz(10, a);
    tags_.tag_xyz(11, b);
    tags_.tag_xyz(12, c);
    tags_.tag_xyz(13, d);
}

// Corners go out in the order given. DXF fills a SOLID as a, b, d, c, so the last two of a
// quadrilateral must be passed crosswise. A triangle passes its third corner twice.
void DxfEntityPiece::solid(const DxfProps& p, const QPointF& a, const QPointF& b, const QPointF& c,
                      const QPointF& d) {
    entity_head("SOLID", p);
    tags_.tag(100, "AcDbTrace");
    tags_.tag_xyz(10, {a.x(), a.y(), 0.0});
    tags_.tag_xyz(11, {b.x(), b.y(), 0.0});
    tags_.tag_xyz(12, {c.x(), c.y(), 0.0});
    tags_.tag_xyz(13, {d.x(), d.y(), 0.0});
}

// Returns false and writes nothing for fewer than two vertices. Closing is done by repeating the
// first vertex, while the closed flag in group 70 stays 0.
bool DxfEntityPiece::lwpolyline(const DxfProps& p, const QPointF* vertices, std::size_t n,
                           double elevation, bool close_by_repeat) {
    if (n < 2)
        return false;
    // Compared exactly, so a ring that already ends on its first vertex gets no duplicate. Four
    // distinct corners are written as 5 vertices, and the same square given with its closing
    // vertex is also written as 5.
    const bool repeat = close_by_repeat && (vertices[n - 1].x() != vertices[0].x() ||
                                            vertices[n - 1].y() != vertices[0].y());
    entity_head("LWPOLYLINE", p);
    tags_.tag(100, "AcDbPolyline");
    // The count comes before the vertices and must include the repeated one.
    tags_.tag_int(90, (long long)(n + (repeat ? 1 : 0)));
    tags_.tag_int(70, 0);
    tags_.tag_num(38, elevation);
    for (std::size_t i = 0; i < n; ++i)
        tags_.tag_xy(10, vertices[i].x(), vertices[i].y());
    if (repeat)
        tags_.tag_xy(10, vertices[0].x(), vertices[0].y());
    return true;
}

void DxfEntityPiece::hatch(const DxfProps& p, const std::vector<std::vector<QPointF>>& paths, int style) {
    // Lets a caller end with whatever is left over: write_stones() may arrive here with no paths
    // after a full batch.
    if (paths.empty())
        return;
    entity_head("HATCH", p);
    tags_.tag(100, "AcDbHatch");
    tags_.tag_xyz(10, {});
    tags_.tag_xyz(210, {0.0, 0.0, 1.0});
    tags_.tag(2, "SOLID");
    tags_.tag_int(70, 1);
    tags_.tag_int(71, 0);
    tags_.tag_int(91, (long long)paths.size());
    for (const std::vector<QPointF>& path : paths) {
        tags_.tag_int(92, 3);  // an external polyline path
        tags_.tag_int(72, 0);
        // The path is flagged closed, so its first vertex need not be repeated, unlike in
        // lwpolyline().
        tags_.tag_int(73, 1);
        tags_.tag_int(93, (long long)path.size());
        for (const QPointF& v : path)
            tags_.tag_xy(10, v.x(), v.y());
        tags_.tag_int(97, 0);
    }
    // Decides how overlapping or nested paths fill: 0 alternates between filled and empty, 2
    // ignores the nesting and fills throughout.
    tags_.tag_int(75, style);
    tags_.tag_int(76, 1);
    tags_.tag_int(98, 0);
}
