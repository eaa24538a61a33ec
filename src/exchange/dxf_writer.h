#pragma once

#include <QIODevice>
#include <QPointF>
#include <QString>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// The four drawing versions the exporter writes.
enum class DxfVersion { R2010, R2007, R2004, R2000 };

// "AC1024", "AC1021", "AC1018" or "AC1015".
const char* dxf_acadver(DxfVersion version);
// "R2010", "R2007", "R2004" or "R2000".
const char* dxf_version_name(DxfVersion version);

// A string value as the version stores it: from R2007 on UTF-8 (any character); before
// that ASCII, every other character of the basic plane as "\U+XXXX" and one beyond it as
// "?". Control characters take DXF's caret form (line feed "^J", a caret "^ "), so a
// value never breaks the line structure; the result is cut to at most 2049 bytes at a
// character boundary.
std::string dxf_string_value(const QString& text, DxfVersion version);

// A write that failed, or a value the format cannot hold (a non-finite number).
class DxfWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A layer of the drawing's layer table.
struct DxfLayerDef {
    const char* name;
    int color;       // ACI
    int lineweight;  // hundredths of a millimetre
};

// The drawing's fixed tables: the layers after "0" and the initial view.
struct DxfDrawingSetup {
    DxfVersion version = DxfVersion::R2010;
    std::vector<DxfLayerDef> layers;
    double view_center_x = 0.0, view_center_y = 0.0;
    double view_height = 1000.0;
};

// What an entity carries beyond its geometry; every value left at its default is
// BYLAYER and not written.
struct DxfProps {
    static constexpr int kByLayer = 256;
    static constexpr int kByLayerWeight = -1;

    int layer = 0;                 // index into DxfDrawingSetup::layers
    int color = kByLayer;          // ACI
    int lineweight = kByLayerWeight;
    bool dashed = false;           // linetype "DASHED"
    double linetype_scale = 1.0;   // written when not 1
    std::int32_t true_color = -1;  // 0xRRGGBB, written from R2004 on

    static DxfProps on(int layer, int color = kByLayer, int lineweight = kByLayerWeight) {
        DxfProps p;
        p.layer = layer;
        p.color = color;
        p.lineweight = lineweight;
        return p;
    }
};

// A three-dimensional position.
struct DxfVec3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

// A TEXT entity. `value` is already in the version's encoding (dxf_string_value).
struct DxfText {
    DxfVec3 at;
    double height = 1.0;
    std::string value;
    bool mirvel_style = false;  // style "MIRVEL_TEXT" with oblique 10, else the default style
    bool align_right = false;   // right baseline: the alignment point is `at` as well
};

// A DXF object handle.
using DxfHandle = std::uint64_t;

// Group-code and value lines appended to a text, in the drawing's one layout of them.
// Every number goes through the one C-locale formatter.
class DxfTagText {
public:
    std::string text;

    void code(int group);
    void tag(int group, const char* value);
    void tag(int group, const std::string& value);
    void tag_int(int group, long long value);
    void tag_handle(int group, DxfHandle h);
    void tag_num(int group, double value);
    void tag_xy(int group, double x, double y);
    void tag_xyz(int group, const DxfVec3& v);
};

// What the entities of model space take from their drawing.
struct DxfEntityContext {
    DxfVersion version = DxfVersion::R2010;
    std::vector<std::string> layer_names;  // DxfProps::layer indexes this list
    std::string owner;                     // the handle of model space's block record
};

// Model-space entities written into a text of their own, on any thread. The handle of
// each entity is left open: DxfWriter::append numbers the entities when it puts the
// piece into the file. Throws DxfWriteError.
class DxfEntityPiece {
public:
    explicit DxfEntityPiece(const DxfEntityContext& context) : context_(&context) {}

    void point(const DxfProps& p, const DxfVec3& at);
    void text(const DxfProps& p, const DxfText& t);
    void line(const DxfProps& p, const DxfVec3& a, const DxfVec3& b);
    void circle(const DxfProps& p, double x, double y, double radius);
    void face3d(const DxfProps& p, const DxfVec3& a, const DxfVec3& b, const DxfVec3& c,
                const DxfVec3& d);
    // A SOLID at z = 0 with its four corners in DXF order.
    void solid(const DxfProps& p, const QPointF& a, const QPointF& b, const QPointF& c,
               const QPointF& d);
    // An LWPOLYLINE of n vertices at the given elevation; with close_by_repeat the first
    // vertex is repeated at the end when the last differs from it (no closed flag). Fewer
    // than two vertices write nothing and answer false.
    bool lwpolyline(const DxfProps& p, const QPointF* vertices, std::size_t n, double elevation,
                    bool close_by_repeat);
    // A solid-fill HATCH at z = 0 with one closed polyline path per entry; style 0 fills
    // by the even-odd rule, style 2 fills through every path. No path, no entity.
    void hatch(const DxfProps& p, const std::vector<std::vector<QPointF>>& paths, int style);

    DxfVersion version() const { return context_->version; }
    std::int64_t entity_count() const { return std::int64_t(handle_at_.size()); }

    // From now on the piece hands what it holds to `spill` whenever its text passes about
    // 1 MiB (at the start of an entity) and goes on empty: a piece written on the
    // writer's own thread streams into the file.
    void spill_to(std::function<void(const DxfEntityPiece&)> spill) { spill_ = std::move(spill); }

private:
    friend class DxfWriter;
    void entity_head(const char* type, const DxfProps& p);

    const DxfEntityContext* context_;
    DxfTagText tags_;
    std::vector<std::size_t> handle_at_;  // where in the text each entity's handle goes
    std::function<void(const DxfEntityPiece&)> spill_;
};

// Streams one drawing to a device: the header, the tables and the blocks at begin(), the
// pieces of model space as they come, the objects and the end at finish(). Nothing of
// the drawing is held beyond a write buffer of about 1 MiB. Throws DxfWriteError.
class DxfWriter {
public:
    // Text style and linetype names of the drawing.
    static constexpr const char* kTextStyle = "MIRVEL_TEXT";
    static constexpr const char* kTextFont = "ARIALN.TTF";
    static constexpr double kTextOblique = 10.0;

    DxfWriter(QIODevice& out, DxfDrawingSetup setup);

    void begin();
    // What pieces of model space are written with; set by begin().
    const DxfEntityContext& entity_context() const { return context_; }
    // Puts the entities of the piece into model space, numbering them on.
    void append(const DxfEntityPiece& piece);
    void finish();

    DxfVersion version() const { return setup_.version; }
    // Bytes handed to the device so far.
    std::int64_t bytes_written() const { return written_; }
    // Entities written to model space so far.
    std::int64_t entity_count() const { return entities_; }

private:
    using Handle = DxfHandle;

    Handle next_handle() { return handle_++; }
    void code(int group) { buffer_.code(group); }
    template <class Value>
    void tag(int group, const Value& value) { buffer_.tag(group, value); }
    void tag_int(int group, long long value) { buffer_.tag_int(group, value); }
    void tag_handle(int group, Handle h) { buffer_.tag_handle(group, h); }
    void tag_num(int group, double value) { buffer_.tag_num(group, value); }
    void tag_xy(int group, double x, double y) { buffer_.tag_xy(group, x, y); }
    void tag_xyz(int group, const DxfVec3& v) { buffer_.tag_xyz(group, v); }
    void raw(const char* text, std::size_t n);
    void raw(const std::string& s) { raw(s.data(), s.size()); }
    void flush_if_full();
    void flush_buffer();

    void write_header();
    void write_tables();
    void write_blocks();
    void write_objects();
    void table_head(const char* name, Handle h, int entries);
    void table_entry_head(const char* type, Handle h, Handle owner, const char* subclass);

    QIODevice& out_;
    DxfDrawingSetup setup_;
    DxfTagText buffer_;
    DxfEntityContext context_;
    std::int64_t written_ = 0;
    std::int64_t entities_ = 0;
    std::int64_t handseed_offset_ = -1;
    Handle handle_ = 1;
    Handle model_space_record_ = 0;
    Handle paper_space_record_ = 0;
    Handle root_dictionary_ = 0;
    Handle group_dictionary_ = 0;
    bool begun_ = false;
    bool finished_ = false;
};
