/*
 * Draws a project's plan on a single A4 PDF page and saves it as one file. write_pdf opens the
 * target and the PDF device, then a PageDrawer works out one scale and origin for the whole plan
 * and paints the layers that the toggles switch on, from boundaries up to symbols. Plan
 * coordinates in metres pass through at(), which checks them and turns them into points measured
 * down from the top of the page. A coordinate that is not finite throws from deep inside the
 * drawing, and the target file is then left as it was.
 */
#include "exchange/pdf_writer.h"

#include "core/support/number_format.h"
#include "core/support/numbers.h"
#include "core/symbols/area_patterns.h"
#include "exchange/pdf_fonts.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPolygonF>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace pdf_export {
namespace {

// Qt writes the A4 MediaBox as 595 x 842 points and measures y downwards from its top.
constexpr double kQtPageHeight = 842.0;
// The painter draws in points: device units at 7200 dpi are 1/100 pt.
constexpr int kResolution = 7200;
// A point is 1/72 inch, so 7200 dpi gives 7200 / 72 = 100 units per point; this must change
// together with kResolution.
constexpr double kDeviceUnitsPerPoint = 100.0;

constexpr double kBaseWidth = 0.5;        // boundaries, contours, TIN, lines, points, grid
constexpr double kSymbolWidth = 0.283465; // 0.1 mm: hachure and area symbols
constexpr double kPointRadius = 0.7;

QColor rgb_f(double r, double g, double b) { return QColor::fromRgbF(r, g, b); }

// A solid or dashed pen of a width in points; dashes are given in points and handed to
// Qt in units of the pen width. Flat caps keep every dash its own length.
QPen page_pen(const QColor& colour, double width, std::vector<double> dash_pt = {}) {
    QPen pen(colour);
    pen.setWidthF(width);
    // A non-cosmetic pen scales with the painter: 0.5 becomes 50 device units under the scale set
    // in draw(). That is why points(), which drops the scale, multiplies the width by 100 itself.
    pen.setCosmetic(false);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    if (!dash_pt.empty()) {
        QVector<qreal> pattern;
        // Qt reads dash lengths as multiples of the pen width: 6 pt at a width of 0.283465 pt is
        // passed as about 21.17. The width must therefore be above zero when dashes are given.
        for (double d : dash_pt)
            pattern << d / width;
        pen.setDashPattern(pattern);
    }
    return pen;
}

// Line segments collected and drawn in batches, so that a large TIN never becomes one path.
class LineBatch {
public:
    explicit LineBatch(QPainter& p) : p_(p) { lines_.reserve(kBatch); }
    void add(const QPointF& a, const QPointF& b) {
        lines_.push_back(QLineF(a, b));
        if (lines_.size() >= kBatch)
            flush();
    }
    // Nothing flushes on destruction, so each user has to call this after its last add(), and
    // before the pen changes, because the lines take the pen in force when they are drawn. An
    // empty batch is fine.
    void flush() {
        if (!lines_.empty())
            p_.drawLines(lines_.data(), int(lines_.size()));
        lines_.clear();
    }

private:
    static constexpr std::size_t kBatch = 4096;
    QPainter& p_;
    std::vector<QLineF> lines_;
};

// The exception leaves through PageDrawer and write_pdf, which then never reaches commit().
void check_finite(double v) {
    if (!std::isfinite(v))
        throw std::runtime_error("the plan holds a coordinate that is not a finite number");
}

// A drawn point as the generated-point pass compares it: its name and its coordinates
// rounded to six decimals.
using PointKey = std::tuple<QString, double, double, double>;
// Rounding lets two copies of a point match despite tiny arithmetic differences: heights
// 12.0000001 and 12.0000002 both give 12.0.
PointKey point_key(const Point& p) {
    return {p.name, round6(p.east), round6(p.north), round6(p.height)};
}

// Saves the painter's state and restores it on every way out.
class SavedState {
public:
    explicit SavedState(QPainter& p) : p_(p) { p_.save(); }
    ~SavedState() { p_.restore(); }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    QPainter& p_;
};

class PageDrawer {
public:
    PageDrawer(QPainter& painter, const ProjectDocument& doc, const ViewToggles& toggles)
        : p_(painter), doc_(doc), t_(toggles), fit_(fit_page(doc)) {}

    // Meant to run once per drawer, since the scale is applied on top of the current transform.
    // Later layers cover earlier ones, so the order matters: the symbols come last, and the masks
    // of the hachure bands hide whatever lies beneath them.
    PdfResult draw() {
        p_.scale(kDeviceUnitsPerPoint, kDeviceUnitsPerPoint);
        p_.setBrush(Qt::NoBrush);
        if (t_.show_surface_contours)
            boundaries();
        if (t_.show_contours)
            contours();
        if (t_.show_tin_surface)
            tin();
        if (t_.show_structure_lines)
            structural_lines();
        if (t_.show_points)
            points();
        if (t_.show_grid && !doc_.grid_nodes.empty())
            grid();
        if (t_.show_symbols) {
            hachure_symbols();
            area_symbols();
        }
        return result_;
    }

private:
    // Page position in the painter's coordinates (points, y downwards).
    QPointF at(double east, double north) const {
        check_finite(east);
        check_finite(north);
        const QPointF page = fit_.to_page(east, north);
        // The fitted position has y growing upwards from the bottom edge, the painter's grows
        // downwards: a page y of 42 becomes 842 - 42 = 800.
        return {page.x(), kQtPageHeight - page.y()};
    }
    QPointF at(const PointPtr& p) const { return at(p->east, p->north); }

    // A list of none or one point adds no segment, closed or not. The closing segment runs from
    // the last point back to the first, so the first point need not be repeated at the end.
    void polyline(const std::vector<PointPtr>& pts, bool closed, LineBatch& batch) const {
        for (std::size_t i = 1; i < pts.size(); ++i)
            batch.add(at(pts[i - 1]), at(pts[i]));
        if (closed && pts.size() >= 2)
            batch.add(at(pts.back()), at(pts.front()));
    }

    void boundaries() {
        p_.setPen(page_pen(rgb_f(1, 0, 0), kBaseWidth));
        LineBatch batch(p_);
        for (const SurfaceBoundary& b : doc_.completed_contours)
            polyline(b, true, batch);
        batch.flush();
    }

    void contours() {
        p_.setPen(page_pen(rgb_f(0.59, 0.29, 0.0), kBaseWidth));
        LineBatch batch(p_);
        for (const ElevationContour& c : doc_.elevation_contours)
            for (const Polyline& poly : c.polylines)
                for (std::size_t i = 1; i < poly.size(); ++i)
                    batch.add(at(poly[i - 1].x(), poly[i - 1].y()), at(poly[i].x(), poly[i].y()));
        batch.flush();
    }

    void tin() {
        p_.setPen(page_pen(rgb_f(0.5, 0.5, 0.5), kBaseWidth));
        LineBatch batch(p_);
        for (const TinTriangle& tri : doc_.tin_triangles) {
            // A triangle lacking a corner is skipped whole. Edges shared by two triangles are
            // drawn once for each of them.
            if (!tri[0] || !tri[1] || !tri[2])
                continue;
            const QPointF a = at(tri[0]), b = at(tri[1]), c = at(tri[2]);
            batch.add(a, b);
            batch.add(b, c);
            batch.add(c, a);
        }
        batch.flush();
    }

    void structural_lines() {
        p_.setPen(page_pen(rgb_f(0.78, 0.08, 0.52), kBaseWidth));
        LineBatch batch(p_);
        for (const StructuralLine& s : doc_.structural_lines)
            polyline(s.base, false, batch);
        batch.flush();
    }

    // A point's circle and labels, in device units (1/100 pt) with the label font set.
    void point_mark(const Point& pt, const LabelStyle& style, const QFontMetricsF& metrics) {
        // The height is checked even when height labels are off, as at() looks at east and north
        // only.
        check_finite(pt.height);
        const double t = style.offset_m;
        const auto device = [&](double east, double north) {
            const QPointF q = at(east, north);
            return QPointF(q.x() * kDeviceUnitsPerPoint, q.y() * kDeviceUnitsPerPoint);
        };
        const double r = kPointRadius * kDeviceUnitsPerPoint;
        p_.drawEllipse(device(pt.east, pt.north), r, r);
        if (t_.show_point_names && !pt.name.isEmpty()) {
            const QPointF end = device(pt.east - t, pt.north);
            // drawText starts at the left, so the text's width is subtracted to make the name end
            // t metres west of the point. With t = 1 the name ends 1 m west, the height starts 1 m
            // east and 0.5 m north, and the description 1 m east and 1 m south.
            p_.drawText(QPointF(end.x() - metrics.horizontalAdvance(pt.name), end.y()), pt.name);
        }
        if (t_.show_point_heights)
            p_.drawText(device(pt.east + t, pt.north + 0.5 * t), fixed_text(pt.height, 2));
        if (t_.show_point_descriptions && !pt.annotation.isEmpty())
            p_.drawText(device(pt.east + t, pt.north - t), pt.annotation);
    }

    void points() {
        const LabelStyle style = label_style(doc_.properties.survey_scale);
        QFont font;
        font.setFamilies(pdf_fonts::label_fonts().families);
        // QFont takes whole pixels, so the size is set in hundredths of a point: 11.3386 pt
        // becomes 1134. Under the point scale it would round to 11. The floor of 1 is there
        // because Qt rejects a pixel size of zero.
        font.setPixelSize(std::max(1, qRound(style.font_pt * kDeviceUnitsPerPoint)));
        font.setKerning(false);

        // Names and keys of the structural lines' generated points.
        QSet<QString> generated_names;
        std::set<PointKey> generated_keys;
        // Names are collected in either case, as they decide which points to hide when structure
        // lines are off. The keys matter only when the lines are on, to avoid marking the same
        // point twice.
        for (const StructuralLine& s : doc_.structural_lines)
            for (const PointPtr& g : s.generated) {
                generated_names.insert(g->name);
                if (t_.show_structure_lines)
                    generated_keys.insert(point_key(*g));
            }

        const SavedState saved(p_);
        // From here to the end of the method the painter works in raw device units, matching what
        // point_mark passes to it. The saved state brings back the scale, font and pen for the
        // layers that follow.
        p_.resetTransform();
        p_.setFont(font);
        p_.setPen(page_pen(Qt::black, kBaseWidth * kDeviceUnitsPerPoint));
        p_.setBrush(Qt::NoBrush);
        const QFontMetricsF metrics(p_.font(), p_.device());
        std::set<PointKey> drawn;
        for (const PointPtr& pt : doc_.points) {
            const bool generated_name = generated_names.contains(pt->name);
            // With structure lines hidden, a listed point is left out on its name alone; its
            // coordinates are not compared.
            if (!t_.show_structure_lines && generated_name)
                continue;
            point_mark(*pt, style, metrics);
            if (generated_name) {
                PointKey key = point_key(*pt);
                if (generated_keys.count(key))
                    drawn.insert(std::move(key));
            }
        }
        // Draws the generated points that the list above did not already cover. One with the same
        // name as a listed point but a different rounded position or height still gets its own
        // mark.
        if (t_.show_structure_lines)
            for (const StructuralLine& s : doc_.structural_lines)
                for (const PointPtr& g : s.generated)
                    if (!drawn.count(point_key(*g)))
                        point_mark(*g, style, metrics);
    }

    void grid() {
        const double s = parse_number_or(doc_.properties.survey_scale, 1000.0);
        // Each arm of the cross is 3 m long at scale 1000 and 1.5 m at 500, turned into points by
        // the fit: with f = 2 that is 6 pt and 3 pt. A scale of 0 would leave no cross, hence the
        // 1 pt fallback.
        double arm = 3.0 * s / 1000.0 * fit_.f;
        if (arm == 0.0)
            arm = 1.0;
        p_.setPen(page_pen(QColor(46, 125, 50), kBaseWidth));
        LineBatch batch(p_);
        for (const GridNode& g : doc_.grid_nodes) {
            const QPointF c = at(g.east, g.north);
            batch.add({c.x() - arm, c.y()}, {c.x() + arm, c.y()});
            batch.add({c.x(), c.y() - arm}, {c.x(), c.y() + arm});
        }
        batch.flush();
    }

    QPolygonF polygon(const std::vector<PointPtr>& pts) const {
        QPolygonF poly;
        poly.reserve(int(pts.size()));
        for (const PointPtr& p : pts)
            poly << at(p);
        return poly;
    }

    void hachure_symbols() {
        const QColor brown(139, 69, 19);
        // The struct refers to the document's lists rather than copying them, and the row order is
        // the drawing order, so a fortified slope's mask can cover a cliff but not the reverse.
        const struct {
            const Collection<LineSymbol>& list;
            QColor colour;
            bool circles;
        } kinds[] = {
            {doc_.cliff_symbols, brown, false},
            {doc_.rock_symbols, brown, false},
            {doc_.slope_symbols, Qt::black, false},
            {doc_.slope_fortified_symbols, Qt::black, true},
        };
        const QColor mask(254, 254, 254);
        for (const auto& kind : kinds) {
            const QPen solid = page_pen(kind.colour, kSymbolWidth);
            const QPen dashed = page_pen(kind.colour, kSymbolWidth, {6.0, 4.0});
            for (const LineSymbol& s : kind.list) {
                if (s.upper.size() >= 2 && s.lower.size() >= 2) {
                    // The lower edge is appended backwards so that the outline runs round the
                    // band: upper A, B and lower C, D give A, B, D, C. In stored order the sides
                    // would cross when both edges run the same way. The near-white fill goes down
                    // before the edges and strokes, which would otherwise be hidden.
                    std::vector<PointPtr> band = s.upper;
                    band.insert(band.end(), s.lower.rbegin(), s.lower.rend());
                    p_.setPen(Qt::NoPen);
                    p_.setBrush(mask);
                    p_.drawPolygon(polygon(band), Qt::OddEvenFill);
                    p_.setBrush(Qt::NoBrush);
                }
                if (s.upper.size() >= 2) {
                    p_.setPen(solid);
                    p_.drawPolyline(polygon(s.upper));
                }
                if (s.lower.size() >= 2) {
                    p_.setPen(dashed);
                    p_.drawPolyline(polygon(s.lower));
                }
                p_.setPen(solid);
                LineBatch batch(p_);
                for (const Stroke& st : s.strokes)
                    batch.add(at(st[0], st[1]), at(st[2], st[3]));
                batch.flush();
                if (kind.circles)
                    for (const SymbolCircle& c : s.circles) {
                        check_finite(c.r);
                        // Radii are in metres and scaled by the fit; only a radius of exactly zero
                        // is replaced, by 0.5 pt.
                        double r = c.r * fit_.f;
                        if (r == 0.0)
                            r = 0.5;
                        p_.drawEllipse(at(c.e, c.n), r, r);
                    }
            }
        }
    }

    void area_symbols() {
        const QPen outline = page_pen(Qt::black, kSymbolWidth, {3.0, 2.0});
        const QPen solid = page_pen(Qt::black, kSymbolWidth);
        const double k = symbol_scale_factor(doc_.properties.survey_scale);
        for (AreaSymbolKind kind :
             {AreaSymbolKind::Forest, AreaSymbolKind::Grass, AreaSymbolKind::Bush, AreaSymbolKind::Stone, AreaSymbolKind::Lawn})
            for (const AreaSymbol& a : area_list(doc_, kind)) {
                if (a.contour.size() < 3)
                    continue;
                const QPolygonF ring = polygon(a.contour);
                // Pen and brush are set again for each area because the pattern of the area before
                // has changed the pen to the solid one.
                p_.setPen(outline);
                p_.setBrush(Qt::NoBrush);
                p_.drawPolygon(ring);
                const AreaPattern pattern =
                    build_area_pattern(kind, PatternSink::Pdf, area_outline(a), k);
                // A refused pattern leaves the area with its dashed outline only, and the count is
                // returned to the caller of write_pdf.
                if (pattern.refused()) {
                    ++result_.refused_areas;
                    continue;
                }
                p_.setPen(solid);
                area_pattern(kind, pattern, ring, k);
            }
    }

    void circle(const PlanPosition& centre, double radius_pt) {
        p_.drawEllipse(at(centre.east, centre.north), radius_pt, radius_pt);
    }

    // One area's pattern in black at 0.1 mm; sizes on the page keep a floor so that a
    // small plan scale still shows the motif.
    void area_pattern(AreaSymbolKind kind, const AreaPattern& p, const QPolygonF& ring, double k) {
        const double f = fit_.f;
        switch (kind) {
        case AreaSymbolKind::Forest: {
            const double r = std::max(1.0, 1.0 * k * f);
            for (const PatternCircle& c : p.circles)
                circle(c.centre, r);
            return;
        }
        case AreaSymbolKind::Grass: {
            // Each tuft is two upright strokes 0.8 * k metres apart. The half length has a floor
            // of 1 pt: with k = 1, f = 2 gives 1.2 pt, while f = 1 gives 0.6 and is raised to 1.
            const double half = std::max(1.0, 0.6 * k * f);
            LineBatch batch(p_);
            for (const PlanPosition& node : p.nodes)
                for (double east : {node.east, node.east + 0.8 * k}) {
                    const QPointF c = at(east, node.north);
                    batch.add({c.x(), c.y() - half}, {c.x(), c.y() + half});
                }
            batch.flush();
            return;
        }
        case AreaSymbolKind::Bush: {
            // Per node: the centre ring, then each satellite's larger and smaller disc.
            const double r = std::max(0.5, 0.4 * k * f);
            std::size_t i = 0;
            for (const PatternCircle& c : p.circles) {
                // The position within the node picks the size, so the circles must stay in the
                // order they were built and circles_per_node must not be zero. With r = 0.8 the
                // ring is 0.8 pt, odd positions are 0.6 pt and even ones 0.32 pt.
                const std::size_t in_node = i++ % std::size_t(p.circles_per_node);
                p_.setBrush(in_node == 0 ? QBrush(Qt::NoBrush) : QBrush(Qt::black));
                circle(c.centre, in_node == 0 ? r : in_node % 2 == 1 ? 0.75 * r : 0.4 * r);
            }
            p_.setBrush(Qt::NoBrush);
            return;
        }
        case AreaSymbolKind::Stone: {
            // Restores the clip, pen and brush when the case returns; a clip left behind would cut
            // off every area drawn after this one.
            const SavedState saved(p_);
            QPainterPath clip;
            clip.setFillRule(Qt::OddEvenFill);
            clip.addPolygon(ring);
            clip.closeSubpath();
            p_.setClipPath(clip);
            p_.setPen(Qt::NoPen);
            p_.setBrush(Qt::black);
            QPainterPath tiles;
            // Under the winding rule, triangles that turn the same way stay filled where they
            // overlap; the odd-even rule would leave holes there.
            tiles.setFillRule(Qt::WindingFill);
            for (const PatternTriangle& t : p.triangles) {
                const QPointF a = at(t[0].east, t[0].north), b = at(t[1].east, t[1].north),
                              c = at(t[2].east, t[2].north);
                tiles.moveTo(a);
                tiles.lineTo(b);
                tiles.lineTo(c);
                tiles.closeSubpath();
            }
            p_.drawPath(tiles);
            return;
        }
        case AreaSymbolKind::Lawn: {
            const double r = std::max(0.5, 0.1 * k * f);
            LineBatch batch(p_);
            for (const PatternSegment& s : p.segments)
                batch.add(at(s.a.east, s.a.north), at(s.b.east, s.b.north));
            // The flush puts the segments on the page before the circles, so the circles lie on
            // top.
            batch.flush();
            for (const PatternCircle& c : p.circles)
                circle(c.centre, r);
            return;
        }
        }
    }

    QPainter& p_;
    const ProjectDocument& doc_;
    const ViewToggles t_;
    // Computed once in the constructor, so that all layers share the same origin and scale.
    const PageFit fit_;
    PdfResult result_;
};

}  // namespace

// The extent comes from the points and the completed boundaries alone. Other content is placed
// with the same fit but does not enlarge it, so it can reach into the margins or beyond.
PageFit fit_page(const ProjectDocument& doc) {
    double min_e = std::numeric_limits<double>::infinity(), min_n = min_e;
    double max_e = -min_e, max_n = -min_e;
    bool any = false;
    const auto extend = [&](const PointPtr& p) {
        if (!p)
            return;
        any = true;
        min_e = std::min(min_e, p->east);
        max_e = std::max(max_e, p->east);
        min_n = std::min(min_n, p->north);
        max_n = std::max(max_n, p->north);
    };
    for (const PointPtr& p : doc.points)
        extend(p);
    for (const SurfaceBoundary& b : doc.completed_contours)
        for (const PointPtr& p : b)
            extend(p);
    // Without any point the infinities would spoil the fit, so an empty plan gets a 100 m by 100 m
    // square at the origin.
    if (!any) {
        min_e = min_n = 0.0;
        max_e = max_n = 100.0;
    }
    // A span below 1 m counts as 1 m, which avoids dividing by zero for a single point or for
    // points in a straight line along one axis.
    const double sx = std::max(1.0, max_e - min_e);
    const double sy = std::max(1.0, max_n - min_n);
    PageFit fit;
    fit.min_east = min_e;
    fit.min_north = min_n;
    // The smaller ratio keeps both directions inside the margins without distortion: if the width
    // allows 2 points per metre and the height 3, f is 2.
    fit.f = std::min((kPageWidth - 2 * kMargin) / sx, (kPageHeight - 2 * kMargin) / sy);
    return fit;
}

LabelStyle label_style(const QString& survey_scale) {
    const double s = parse_number_or(survey_scale, 1000.0);
    LabelStyle style;
    style.offset_m = s == 0.0 ? 1.0 : s / 1000.0;
    // Font size follows the scale down to a floor of 4 pt: 1000 gives 11.34 pt, 500 gives 5.67 pt,
    // and 200 would give 2.27 pt and is raised to 4.
    style.font_pt = std::max(4.0, 4.0 * (s / 1000.0) * 2.83465);
    return style;
}

PdfResult write_pdf(const QString& path, const ProjectDocument& doc, const ViewToggles& toggles) {
    const auto failure = [&](const QString& what) {
        return std::runtime_error((what + QStringLiteral(": '") + path + QLatin1Char('\'')).toStdString());
    };
    // Fonts and text layout need the GUI application; without it Qt would crash.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("PDF export needs the program's GUI application");
    // QSaveFile writes to a temporary file and replaces the target at commit(); any exception
    // before that discards the temporary file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw failure(file.errorString());
    PdfResult result;
    {
        // The inner block destroys the painter and then the writer before commit(), so nothing
        // still refers to the file when it is put in place.
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Portrait);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
        writer.setResolution(kResolution);
        writer.setTitle(QStringLiteral("Mirvel Export"));
        writer.setCreator(QStringLiteral("Mirvel"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw failure(QStringLiteral("the PDF page could not be started"));
        painter.setRenderHint(QPainter::Antialiasing, true);
        result = PageDrawer(painter, doc, toggles).draw();
        // Ending the painter explicitly completes the PDF and lets a failure be reported, which
        // the destructor could not do.
        if (!painter.end())
            throw failure(QStringLiteral("the PDF page could not be finished"));
    }
    if (!file.commit())
        throw failure(file.errorString());
    return result;
}

}  // namespace pdf_export
