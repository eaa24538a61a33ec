/*
 * Turns canvas records (survey points, TIN edges, structural lines, contours, grid crosses,
 * boundary rings) into QPainter calls for one frame described by a PaintContext. Geometry reaches
 * the painter in two ways: ScreenMap converts coordinates to widget pixels beforehand, or the
 * painter takes the scene transform and draws world coordinates with cosmetic pens. The TIN and
 * contour painters first drop records outside world_cull_box. Point labels pass through stages:
 * texts are built, laid out as a glyph run with a drawText fallback, drawn, and optionally stored
 * in slots owned by the caller. Painters that change pen, brush or transform do so between save
 * and restore, but draw_label_run leaves the font it sets to its caller.
 */
#include "canvas/painters.h"

#include "core/support/number_format.h"
#include "core/support/numbers.h"

#include <QGlyphRun>
#include <QHash>
#include <QPolygonF>
#include <QRawFont>
#include <QVector>
#include <algorithm>
#include <cmath>

namespace {

// A cosmetic pen keeps its width in pixels under any painter transform. Without it, a width of 2
// under a world transform of 10 px per metre would come out 20 px wide.
QPen cosmetic_pen(const QColor& color, double width) {
    QPen pen(color, width);
    pen.setCosmetic(true);
    return pen;
}

}  // namespace

// Inverts the scene transform and takes the extremes of the four mapped widget corners. For an 800
// x 600 widget and margin 100, the rectangle mapped back runs from (-100, -100) to (900, 700).
std::optional<QRectF> world_cull_box(const SceneState& state, double margin) {
    bool invertible = false;
    const QTransform inv = state.transform().inverted(&invertible);
    if (!invertible)
        return std::nullopt;
    const QRectF widget(-margin, -margin, state.width + 2 * margin, state.height + 2 * margin);
    const QPointF corners[4] = {inv.map(widget.topLeft()), inv.map(widget.topRight()),
                                inv.map(widget.bottomLeft()), inv.map(widget.bottomRight())};
    // Minimum and maximum are taken over all corners because the mapping flips north against
    // widget y, so the widget's top-left corner does not give the smallest north. As a result
    // top() of the returned box is the smallest north and bottom() the largest, which the culling
    // tests rely on.
    double min_e = corners[0].x(), max_e = min_e, min_n = corners[0].y(), max_n = min_n;
    for (const QPointF& c : corners) {
        min_e = std::min(min_e, c.x());
        max_e = std::max(max_e, c.x());
        min_n = std::min(min_n, c.y());
        max_n = std::max(max_n, c.y());
    }
    return QRectF(QPointF(min_e, min_n), QPointF(max_e, max_n));
}

void paint_tin_edges(QPainter& painter, const PaintContext& ctx, const std::vector<TinEdge>& edges) {
    paint_tin_edges(painter, ctx, edges.data(), edges.data() + edges.size());
}

void paint_tin_edges(QPainter& painter, const PaintContext& ctx, const TinEdge* first,
                     const TinEdge* last) {
    const SceneState& st = ctx.state;
    if (!st.valid || !ctx.toggles.show_tin_surface || first == last)
        return;
    const auto box = world_cull_box(st, 100.0);
    if (!box)
        return;
    const double min_e = box->left(), max_e = box->right();
    const double min_n = box->top(), max_n = box->bottom();
    const ScreenMap map(st);
    // The kept edges are stroked in one call, in widget pixels: the same pixels as the
    // world path with a cosmetic pen, without building a path per frame.
    std::vector<QLineF> lines;
    lines.reserve(std::size_t(last - first));
    for (const TinEdge* it = first; it != last; ++it) {
        const TinEdge& e = *it;
        const double ea = e.a.x(), eb = e.b.x(), na = e.a.y(), nb = e.b.y();
        // Compares the edge's bounding box with the cull box, so an edge crossing the view with
        // both ends outside is kept. A diagonal edge that merely passes near a corner may be kept
        // too, which costs a line but loses nothing.
        if (std::max(ea, eb) < min_e || std::min(ea, eb) > max_e || std::max(na, nb) < min_n ||
            std::min(na, nb) > max_n)
            continue;
        lines.emplace_back(map(ea, na), map(eb, nb));
    }
    if (lines.empty())
        return;
    painter.save();
    painter.setPen(cosmetic_pen(ctx.colors.tin, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    painter.restore();
}

// Null entries are skipped and points sharing a name collapse into one, so the set can be smaller
// than the list.
QSet<QString> point_names(const std::vector<PointPtr>& points) {
    QSet<QString> names;
    names.reserve(static_cast<int>(points.size()));
    for (const PointPtr& p : points)
        if (p)
            names.insert(p->name);
    return names;
}

// Works in two passes with separate painter states: base lines in world coordinates under the
// scene transform, then generated points in widget pixels. Either list may be empty without
// stopping the other pass.
void paint_structural_lines(QPainter& painter, const PaintContext& ctx,
                            const StructuralPayload& payload, std::optional<int> selected_index,
                            const QSet<QString>* names_of_points) {
    const SceneState& st = ctx.state;
    if (!st.valid || !ctx.toggles.show_structure_lines ||
        (payload.bases.empty() && payload.generated.empty()))
        return;

    if (!payload.bases.empty()) {
        painter.save();
        // The true argument combines the scene transform with the one already on the painter
        // instead of replacing it, so an offset set by the caller stays in force.
        painter.setTransform(st.transform(), true);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(cosmetic_pen(ctx.colors.structural_line, 2));
        for (const StructuralBase& b : payload.bases)
            painter.drawPolyline(b.polyline);
        // The picked line is stroked again after all the bases, so that no neighbouring line
        // covers its highlight. An index that matches no base simply highlights nothing.
        if (selected_index) {
            for (const StructuralBase& b : payload.bases) {
                if (b.index == *selected_index) {
                    painter.setPen(cosmetic_pen(ctx.colors.structural_selected, 4));
                    painter.drawPolyline(b.polyline);
                    break;
                }
            }
        }
        painter.restore();
    }

    if (payload.generated.empty())
        return;
    QSet<QString> own_names;
    // Names are collected here only when the caller passed no set. A null pointer and an empty set
    // therefore differ: an empty set is taken as given and no generated point is drawn. Without a
    // set and without a point list the result is the same.
    if (!names_of_points && st.points)
        own_names = point_names(*st.points);
    const QSet<QString>& names = names_of_points ? *names_of_points : own_names;
    const ScreenMap map(st);
    painter.save();
    painter.setPen(QPen(ctx.colors.generated_point, 2));
    painter.setBrush(Qt::NoBrush);
    for (const GeneratedPointEntry& g : payload.generated) {
        if (!names.contains(g.name))
            continue;
        // The painter is back in widget pixels here, so the marker keeps its size at any zoom:
        // radius 1.5 plus half of the 2 px pen makes it about 5 px across.
        painter.drawEllipse(map(g.world), 1.5, 1.5);
    }
    painter.restore();
}

// Returns an empty set while structural lines are shown, which paint_points reads as nothing to
// hide. Matching is by name, so any survey point that shares a generated point's name is hidden as
// well.
QSet<QString> hidden_point_names(const ViewToggles& toggles,
                                 const std::vector<StructuralLine>& lines) {
    QSet<QString> hidden;
    if (toggles.show_structure_lines || lines.empty())
        return hidden;
    for (const StructuralLine& line : lines)
        for (const PointPtr& p : line.generated)
            if (p)
                hidden.insert(p->name);
    return hidden;
}

// Example: d = 1000 at 10 px per metre gives a height of 1.6 m and hp = 16, hence a 16 px font, dx
// = 9.6 and dy = 4.8.
LabelMetrics label_metrics(double d, double pixels_per_metre) {
    LabelMetrics m;
    m.height_m = 1.6 * d / 1000.0;
    // The floor keeps a zero or negative scale from producing a zero or negative text height; the
    // minimums below then decide the result.
    const double p = std::max(pixels_per_metre, 1e-06);
    const double hp = m.height_m * p;
    m.font_px = static_cast<int>(round_half_even(std::max(4.0, std::min(64.0, hp))));
    // The offsets follow the unclamped height, so they go on growing after the font has stopped:
    // at hp = 200 the font is 64 px but dx is 120.
    m.dx = std::max(4.0, 0.6 * hp);
    m.dy = std::max(2.0, 0.3 * hp);
    return m;
}

QString point_label_text(const Point& point, const ViewToggles& toggles) {
    QStringList parts;
    if (toggles.show_point_names)
        parts << point.name;
    if (toggles.show_point_heights)
        parts << fixed_text(point.height, 2);
    // An empty annotation is left out so that the text does not end in a bare separator. An empty
    // name is still added as a part.
    if (toggles.show_point_descriptions && !point.annotation.isEmpty())
        parts << point.annotation;
    return parts.join(QStringLiteral(" | "));
}

int point_thinning_step(std::size_t n, bool interacting) {
    if (!interacting || n <= 1500)
        return 1;
    // Integer division keeps the step at 1 up to 2999 points; 3000 points give step 2 and 4500
    // give step 3. From 3000 points on, fewer than 3000 are visited.
    return std::max<int>(1, static_cast<int>(n / 1500));
}

namespace {

QFont label_font(int pixel_size) {
    QFont font(QStringLiteral("Arial Narrow"));
    font.setItalic(true);
    font.setPixelSize(pixel_size);
    return font;
}

// Glyph and advance of each character of the label font, looked up once per frame.
class GlyphTable {
public:
    // Keeps only a reference, so the raw font must outlive the table.
    explicit GlyphTable(const QRawFont& raw) : raw_(raw) {}

    // False when the font lacks a character (or for a surrogate pair): that label is
    // then drawn with drawText, which falls back to another font.
    bool lookup(QChar ch, quint32& glyph, double& advance) {
        const ushort u = ch.unicode();
        if (ch.isSurrogate())
            return false;
        Entry* e = nullptr;
        if (u < 256) {
            // Characters below 256 index an array directly and avoid hashing; others go through
            // the hash. The pointer into the hash is used only within this call, since a later
            // insert may move the entries.
            e = &latin_[u];
        } else {
            auto it = other_.find(u);
            if (it == other_.end())
                it = other_.insert(u, Entry{});
            e = &it.value();
        }
        if (!e->known) {
            // Marked before the font is asked, so a character the font lacks is remembered as
            // missing and is not looked up again for the next label.
            e->known = true;
            quint32 g = 0;
            int count = 1;
            // Glyph index 0 is the font's placeholder for a missing character, so it counts as not
            // found even when the call succeeds.
            if (raw_.glyphIndexesForChars(&ch, 1, &g, &count) && count == 1 && g != 0) {
                QPointF adv;
                raw_.advancesForGlyphIndexes(&g, &adv, 1);
                e->glyph = g;
                e->advance = adv.x();
                e->present = true;
            }
        }
        glyph = e->glyph;
        advance = e->advance;
        return e->present;
    }

private:
    struct Entry {
        bool known = false;
        bool present = false;
        quint32 glyph = 0;
        double advance = 0.0;
    };
    const QRawFont& raw_;
    Entry latin_[256];
    QHash<ushort, Entry> other_;
};

// Lays the labels that for_each hands to its callback (a position and a text) out as one
// glyph run with the label font's own glyphs and advances; a label with a character the
// font lacks is kept for drawText (font fallback). glyphs_expected: room to reserve.
template <class ForEachLabel>
LabelRun lay_out(const QFont& font, int glyphs_expected, ForEachLabel&& for_each) {
    LabelRun out;
    out.font = font;
    const QRawFont raw = QRawFont::fromFont(font);
    QVector<quint32> glyphs;
    QVector<QPointF> positions;
    if (raw.isValid()) {
        glyphs.reserve(glyphs_expected);
        positions.reserve(glyphs_expected);
        GlyphTable table(raw);
        for_each([&](const QPoint& at, QStringView text) {
            // Remembers where this label begins in the shared arrays, so that it can be taken out
            // again if a later character is missing.
            const int start = glyphs.size();
            double x = at.x();
            const double y = at.y();
            for (const QChar ch : text) {
                quint32 g = 0;
                double adv = 0.0;
                if (!table.lookup(ch, g, adv)) {
                    // Drops the glyphs already added for this label; otherwise its first
                    // characters would be drawn twice, once in the run and once by drawText. The
                    // text is copied because the view may refer to a string that lives only for
                    // this callback. The return ends this label, not the layout.
                    glyphs.resize(start);
                    positions.resize(start);
                    out.fallback.emplace_back(at, text.toString());
                    return;
                }
                glyphs.append(g);
                positions.append(QPointF(x, y));
                // Characters are set side by side by their advances: starting at x = 100 with
                // advances 5 and 6, the first three glyphs stand at 100, 105 and 111.
                x += adv;
            }
        });
    } else {
        for_each([&](const QPoint& at, QStringView text) { out.fallback.emplace_back(at, text.toString()); });
    }
    // With no glyphs the run stays default-constructed, and draw_label_run skips it.
    if (!glyphs.isEmpty()) {
        out.run.setRawFont(raw);
        out.run.setGlyphIndexes(glyphs);
        out.run.setPositions(positions);
    }
    return out;
}

}  // namespace

LabelRun lay_out_labels(const QFont& font, std::vector<std::pair<QPoint, QString>> labels) {
    return lay_out(font, 0, [&](auto&& label) {
        for (const auto& l : labels)
            label(l.first, QStringView(l.second));
    });
}

// Needs first <= last <= points.size() and a non-null point in every entry of the range;
// paint_points clamps the range before calling.
LabelTexts label_texts(const std::vector<PointEntry>& points, std::size_t first, std::size_t last,
                       const ViewToggles& toggles) {
    LabelTexts out;
    out.first = first;
    out.ends.reserve(last - first);
    for (std::size_t i = first; i < last; ++i) {
        out.chars += point_label_text(*points[i].point, toggles);
        // Stores the running end rather than a length. Texts "A1", "" and "B22" give ends 2, 2, 5,
        // so an empty label shows as two equal ends and still keeps its place in the index.
        out.ends.push_back(out.chars.size());
    }
    // These texts can be kept from frame to frame, so the spare capacity left by appending is
    // released.
    out.chars.squeeze();
    return out;
}

// Uses the pen already set on the painter for both kinds of label. Positions were laid out in
// widget pixels, hence the zero origin.
void draw_label_run(QPainter& painter, const LabelRun& labels) {
    if (!labels.run.glyphIndexes().isEmpty())
        painter.drawGlyphRun(QPointF(0, 0), labels.run);
    if (!labels.fallback.empty()) {
        painter.setFont(labels.font);
        for (const auto& label : labels.fallback)
            painter.drawText(label.first, label.second);
    }
}

// Counts fallback labels by their UTF-16 units, so that a run made mostly of fallback text also
// counts against max_glyphs.
std::size_t LabelRun::glyphs() const {
    std::size_t n = std::size_t(run.glyphIndexes().size());
    for (const auto& label : fallback)
        n += std::size_t(label.second.size());
    return n;
}

// The slots carry no record of the view, colours or toggles they were filled for, apart from the
// entry range of the texts. The caller must empty kept_labels when the view, labels or hidden
// names change, and kept_texts when points or toggles change; otherwise old labels are drawn.
void paint_points(QPainter& painter, const PaintContext& ctx, const std::vector<PointEntry>& points,
                  const QSet<QString>& hidden, PointParts parts, std::size_t label_first,
                  std::size_t label_last, LabelRunSlot* kept_labels, LabelTextSlot* kept_texts) {
    const SceneState& st = ctx.state;
    if (!st.valid || !ctx.toggles.show_points || points.empty())
        return;
    const ViewToggles& t = ctx.toggles;
    const bool dots = parts != PointParts::Labels;
    // Interaction suppresses labels even if a laid-out run is available, so thinning and labelling
    // never occur together: whenever labels are drawn the step is 1.
    const bool labelled = parts != PointParts::Dots && !ctx.interacting &&
                          (t.show_point_names || t.show_point_heights || t.show_point_descriptions);
    if (!dots && !labelled)
        return;
    const LabelRun* kept = labelled && kept_labels && kept_labels->run ? &*kept_labels->run : nullptr;
    // With labels alone and a kept run there is no need to map or cull any point.
    if (!dots && kept) {
        painter.save();
        painter.setPen(QPen(ctx.colors.point, 1));
        draw_label_run(painter, *kept);
        painter.restore();
        return;
    }
    const std::size_t step = static_cast<std::size_t>(point_thinning_step(points.size(), ctx.interacting));
    // Dots and labels together draw every dot; a part of its own only its own range.
    std::size_t first = 0, last = points.size();
    if (parts != PointParts::DotsAndLabels) {
        last = std::min(last, label_last);
        // Rounds the start up to a multiple of the step, so that parts painted separately pick the
        // same entries as one pass over the whole list. With step 3, a part starting at 100 begins
        // at 102. The min keeps first from passing last, which would make the unsigned difference
        // below wrap.
        first = std::min(last, (label_first + step - 1) / step * step);
    }
    const ScreenMap map(st);
    const double lo_x = -50.0, lo_y = -50.0, hi_x = st.width + 50.0, hi_y = st.height + 50.0;
    std::vector<QPointF> screen;
    std::vector<std::size_t> drawn;  // entry index of each screen position
    screen.reserve((last - first) / step + 1);
    drawn.reserve((last - first) / step + 1);
    const bool check_hidden = !hidden.isEmpty();
    for (std::size_t i = first; i < last; i += step) {
        const PointEntry& entry = points[i];
        const QPointF p = map(entry.world);
        // The 50 px border keeps points just outside the widget, whose labels may reach into it.
        // This test comes before the name lookup so that only points near the view are hashed.
        if (p.x() < lo_x || p.x() > hi_x || p.y() < lo_y || p.y() > hi_y)
            continue;
        if (check_hidden && hidden.contains(entry.point->name))
            continue;
        screen.push_back(p);
        drawn.push_back(i);
    }
    // Returning here also leaves both slots as they were, so a part with nothing in view stores no
    // empty run.
    if (screen.empty())
        return;

    painter.save();
    if (dots) {
        painter.setPen(QPen(ctx.colors.point, std::max(1, ctx.point_size)));
        painter.drawPoints(screen.data(), static_cast<int>(screen.size()));
    }

    if (kept) {
        painter.setPen(QPen(ctx.colors.point, 1));
        draw_label_run(painter, *kept);
    } else if (labelled) {
        const double d = parse_number_or(ctx.survey_scale, 1000.0);
        const LabelMetrics m = label_metrics(d, st.scale);
        const LabelTexts* texts = nullptr;
        if (kept_texts) {
            // The range is clamped first because label_last defaults to the largest size_t;
            // unclamped, the comparison with count() would fail every time and rebuild the texts
            // on each paint.
            const std::size_t lo = std::min(label_first, points.size());
            const std::size_t hi = std::min(label_last, points.size());
            if (!kept_texts->texts || kept_texts->texts->first != lo || kept_texts->texts->count() != hi - lo)
                kept_texts->texts = label_texts(points, lo, hi, t);
            texts = &*kept_texts->texts;
        }
        // Passed to lay_out as its source of labels. screen and drawn run in parallel, so index i
        // gives both the position and the entry.
        auto each_label = [&](auto&& label) {
            for (std::size_t i = 0; i < drawn.size(); ++i) {
                // Needed when dots and labels are painted together, since every entry was visited
                // then and not just the label range.
                if (drawn[i] < label_first || drawn[i] >= label_last)
                    continue;
                // Declared outside the branch so that the string behind the text view is still
                // alive when the label is handed over.
                QString own;
                QStringView text;
                if (texts) {
                    text = texts->text(drawn[i]);
                } else {
                    own = point_label_text(*points[drawn[i]].point, t);
                    text = own;
                }
                if (text.isEmpty())
                    continue;
                // Truncates toward zero to whole pixels: a point at (100.7, 50.2) with dx 9.6 and
                // dy 4.8 puts its label at (110, 45).
                const QPoint at(static_cast<int>(std::trunc(screen[i].x() + m.dx)),
                                static_cast<int>(std::trunc(screen[i].y() - m.dy)));
                label(at, text);
            }
        };
        int glyphs_expected = 0;
        // Only kept texts give their lengths cheaply; without them the estimate stays 0 and the
        // arrays grow as needed. Labels that fall back make the estimate too high, which only
        // reserves extra room.
        if (texts)
            for (const std::size_t entry : drawn)
                if (entry >= label_first && entry < label_last)
                    glyphs_expected += texts->text(entry).size();
        painter.setPen(QPen(ctx.colors.point, 1));
        LabelRun run = lay_out(label_font(m.font_px), glyphs_expected, each_label);
        draw_label_run(painter, run);
        // The run is moved into the slot only after it has been drawn. A run above the limit is
        // not kept, so it is laid out again at the next paint.
        if (kept_labels && run.glyphs() <= kept_labels->max_glyphs)
            kept_labels->run = std::move(run);
    }
    painter.restore();
}

// The arm length is in world units, so the crosses grow and shrink with the zoom while the
// cosmetic pen keeps them 1 px thick.
void paint_grid(QPainter& painter, const PaintContext& ctx, const std::vector<GridCross>& crosses) {
    const SceneState& st = ctx.state;
    if (crosses.empty() || !st.valid)
        return;
    std::vector<QLineF> lines;
    lines.reserve(crosses.size() * 2);
    for (const GridCross& c : crosses) {
        const double e = c.center.x(), n = c.center.y(), h = c.half;
        lines.emplace_back(e - h, n, e + h, n);
        lines.emplace_back(e, n - h, e, n + h);
    }
    painter.save();
    painter.setTransform(st.transform(), true);
    painter.setPen(cosmetic_pen(ctx.colors.grid, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    painter.restore();
}

// Clears out first, so one buffer can serve many contours. Fewer than two vertices leave it empty;
// otherwise it holds at least the first and last vertex.
void flatten_contour(const Polyline& v, const ScreenMap& map, const QRectF& view, double min_step,
                     QPolygonF& out) {
    out.clear();
    const std::size_t n = v.size();
    if (n < 2)
        return;
    QPointF last = map(v[0]);
    out << last;
    // Distance is measured from the last point kept, not the last one offered, so a run of tiny
    // steps adds up until one is kept instead of vanishing altogether.
    auto keep = [&](const QPointF& q, bool force) {
        if (force || std::fabs(q.x() - last.x()) + std::fabs(q.y() - last.y()) >= min_step) {
            out << q;
            last = q;
        }
    };
    if (n == 2) {
        keep(map(v[1]), true);
        return;
    }
    // p0 follows the true vertices while last follows the kept points. They differ after a vertex
    // has been dropped, and the curve must still start from the true vertex.
    QPointF p0 = last;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const QPointF p1 = map(v[i + 1]);
        const double len = std::fabs(p1.x() - p0.x()) + std::fabs(p1.y() - p0.y());
        if (len > 3.0) {
            const auto wc = polyline_path_controls(v, i);
            // Mapping the control points instead of the curve is enough, because an affine map of
            // a cubic Bezier curve is the curve of its mapped control points.
            const QPointF c1 = map(wc.first), c2 = map(wc.second);
            const double lo_x = std::min({p0.x(), p1.x(), c1.x(), c2.x()});
            const double hi_x = std::max({p0.x(), p1.x(), c1.x(), c2.x()});
            const double lo_y = std::min({p0.y(), p1.y(), c1.y(), c2.y()});
            const double hi_y = std::max({p0.y(), p1.y(), c1.y(), c2.y()});
            // A Bezier curve stays within the bounding box of its four control points, so if that
            // box misses the view, the chord added below replaces the curve without a visible
            // change.
            if (hi_x >= view.left() && lo_x <= view.right() && hi_y >= view.top() &&
                lo_y <= view.bottom()) {
                // A chord of 10 px gives 4 pieces, so points are computed at t = 0.25, 0.5 and
                // 0.75 and the end vertex is added after the loop. Chords above 189 px all use 64
                // pieces, which are then longer than 3 px.
                const int pieces = std::min(64, int(std::ceil(len / 3.0)));
                for (int j = 1; j < pieces; ++j) {
                    const double t = double(j) / pieces, u = 1.0 - t;
                    const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t,
                                 b3 = t * t * t;
                    keep(QPointF(b0 * p0.x() + b1 * c1.x() + b2 * c2.x() + b3 * p1.x(),
                                 b0 * p0.y() + b1 * c1.y() + b2 * c2.y() + b3 * p1.y()),
                         false);
                }
            }
        }
        keep(p1, i + 2 == n);
        p0 = p1;
    }
}


void paint_vector_contours(QPainter& painter, const PaintContext& ctx,
                           const std::vector<ContourPath>& paths) {
    paint_vector_contours(painter, ctx, paths.data(), paths.data() + paths.size());
}

// Culls whole contours by their world bounds, then flattens the rest into one reused polygon and
// strokes it in widget pixels. If the view mapping has no inverse, nothing is culled.
void paint_vector_contours(QPainter& painter, const PaintContext& ctx, const ContourPath* first,
                           const ContourPath* last) {
    const SceneState& st = ctx.state;
    if (!st.valid || first == last)
        return;
    const auto box = world_cull_box(st, 100.0);
    QPen thin = cosmetic_pen(ctx.colors.contour_thin, 1);
    QPen thick = cosmetic_pen(ctx.colors.contour_thick, 2);
    for (QPen* pen : {&thin, &thick}) {
        pen->setJoinStyle(Qt::RoundJoin);
        pen->setCapStyle(Qt::RoundCap);
    }
    const ScreenMap map(st);
    const QRectF view(-10.0, -10.0, st.width + 20.0, st.height + 20.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    // Smallest step kept between flattened points: a chord of s px departs from a curve
    // of radius r by s^2 / 8r, under 0.1 px for the 2 px index lines down to r = 5 px.
    const double kThinStep = 1.0, kThickStep = 2.0;
    QPolygonF screen;
    // Starts at a value matching neither thickness, so the first contour drawn sets the pen. After
    // that the pen changes only when the thickness does.
    int current = -1;
    for (const ContourPath* it = first; it != last; ++it) {
        const ContourPath& c = *it;
        if (box) {
            const QRectF& b = c.bounds;
            if (b.right() < box->left() || b.left() > box->right() || b.bottom() < box->top() ||
                b.top() > box->bottom())
                continue;
        }
        flatten_contour(c.vertices, map, view, c.thick ? kThickStep : kThinStep, screen);
        if (screen.size() < 2)
            continue;
        if (current != int(c.thick)) {
            painter.setPen(c.thick ? thick : thin);
            current = int(c.thick);
        }
        painter.drawPolyline(screen);
    }
    painter.restore();
}

void paint_boundary_rings(QPainter& painter, const PaintContext& ctx,
                          const std::vector<const SurfaceBoundary*>& boundaries, const QPen& pen) {
    const SceneState& st = ctx.state;
    if (!st.valid)
        return;
    const ScreenMap map(st);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const SurfaceBoundary* ring : boundaries) {
        // Checked again after null points are skipped: a ring with three entries, two of them
        // null, passes here but leaves one point and is not drawn.
        if (!ring || ring->size() < 2)
            continue;
        QPolygonF poly;
        for (const PointPtr& p : *ring)
            if (p)
                poly << map(p->east, p->north);
        if (poly.size() >= 2)
            painter.drawPolygon(poly);
    }
    painter.restore();
}

bool takes_cursor_only_repaint(const QRegion& region, const QRegion& pending_cursor_region,
                               bool other_request_pending, bool interacting, bool dragging) {
    const QRect r = region.boundingRect();
    // The side limits are tested first, so the product stays small enough for an int. Both limits
    // matter: 299 x 299 passes the sides but has 89401 px2, while 200 x 249 has 49800 and passes.
    const bool small = r.width() < 300 && r.height() < 300 && r.width() * r.height() < 50000;
    // The pending region must be non-empty because subtracting from an empty paint region leaves
    // nothing, which would otherwise count as lying inside.
    return small && !other_request_pending && !interacting && !dragging &&
           !pending_cursor_region.isEmpty() && region.subtracted(pending_cursor_region).isEmpty();
}
