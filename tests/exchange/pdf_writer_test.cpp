#include "exchange/pdf_writer.h"

#include "exchange/pdf_fonts.h"

#include "support/external_program.h"
#include "support/temp_cwd.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

using namespace pdf_export;

namespace {

PointPtr pt(const QString& name, double east, double north, double height = 0.0) {
    return make_point(name, north, east, height);
}

// The page as poppler rasterises it at 72 dpi (one pixel per point) without smoothing,
// so every stroke keeps its exact colour.
QImage raster(const QString& pdf) {
    const QString stem = pdf + QStringLiteral(".raster");
    const external_program::Run r = external_program::run(
        QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-aa"), QStringLiteral("no"),
         QStringLiteral("-aaVector"), QStringLiteral("no"), QStringLiteral("-singlefile"), pdf, stem});
    EXPECT_TRUE(r.found) << "pdftoppm (poppler-utils) is not installed";
    EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
    return QImage(stem + QStringLiteral(".ppm"));
}

// Pixels of exactly this colour inside the box (all of the image when it is null).
int count_colour(const QImage& img, QColor c, QRect box = {}) {
    if (box.isNull())
        box = img.rect();
    box &= img.rect();
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            n += QColor(img.pixel(x, y)).rgb() == c.rgb();
    return n;
}

// The content streams uncompressed, as qpdf's QDF form gives them.
QByteArray content(const QString& pdf) {
    const QString qdf = pdf + QStringLiteral(".qdf");
    const external_program::Run r = external_program::run(
        QStringLiteral("qpdf"), {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), pdf, qdf});
    EXPECT_TRUE(r.found) << "qpdf is not installed";
    EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
    return test_files::read_all(qdf);
}

const QColor kRed(255, 0, 0), kContour(150, 74, 0), kTin(128, 128, 128), kStructural(199, 20, 133),
    kGrid(46, 125, 50), kBrown(139, 69, 19), kBlack(0, 0, 0);

// A plan spanning 100 m east and 50 m north from (1000, 2000): boundary round it, one
// contour, one TIN triangle and a structural line inside, a grid node, a cliff.
struct Plan {
    ProjectDocument doc;
    ViewToggles toggles;
    Plan() {
        const double e = 1000, n = 2000;
        const PointPtr a = pt(QStringLiteral("Пункт"), e, n, 10), b = pt("B", e + 100, n, 11),
                       c = pt("C", e + 100, n + 50, 12), d = pt(QStringLiteral("導出點"), e, n + 50, 13);
        doc.points = {a, b, c, d};
        doc.completed_contours.push_back({a, b, c, d});
        doc.elevation_contours.push_back(
            {10.5, {{QPointF(e + 10, n + 10), QPointF(e + 40, n + 10)}}, false});
        const PointPtr t1 = pt("t1", e + 50, n + 5), t2 = pt("t2", e + 90, n + 5), t3 = pt("t3", e + 70, n + 30);
        doc.tin_triangles.push_back({t1, t2, t3});
        StructuralLine s;
        s.base = {pt("s1", e + 10, n + 40), pt("s2", e + 40, n + 40)};
        doc.structural_lines.push_back(s);
        doc.grid_nodes.push_back({e + 20, n + 25});
        LineSymbol cliff;
        cliff.upper = {pt("u1", e + 55, n + 40), pt("u2", e + 85, n + 40)};
        cliff.lower = {pt("l1", e + 55, n + 36), pt("l2", e + 85, n + 36)};
        cliff.strokes = {{e + 60, n + 40, e + 60, n + 36}};
        doc.cliff_symbols.push_back(cliff);
    }
};

}  // namespace

TEST(PdfWriter, FitTable) {
    struct Case {
        std::vector<std::pair<double, double>> points;  // east, north
        double f, min_east, min_north;
    };
    const Case cases[] = {
        {{{0, 0}, {100, 50}}, 5.232756, 0, 0},
        {{{500, 700}}, 523.2756, 500, 700},              // a single point: spans of 1 m
        {{}, 5.232756, 0, 0},                            // empty: 0 to 100 m
        {{{0, 0}, {10, 200}}, (841.8898 - 72) / 200, 0, 0},  // the height decides
    };
    for (const Case& c : cases) {
        ProjectDocument doc;
        for (auto [e, n] : c.points)
            doc.points.push_back(pt("p", e, n));
        const PageFit fit = fit_page(doc);
        EXPECT_NEAR(fit.f, c.f, 1e-9);
        const QPointF ll = fit.to_page(c.min_east, c.min_north);
        EXPECT_DOUBLE_EQ(ll.x(), 36.0);
        EXPECT_DOUBLE_EQ(ll.y(), 36.0);
    }
    // Boundary vertices widen the extent too.
    ProjectDocument doc;
    doc.points.push_back(pt("p", 0, 0));
    doc.completed_contours.push_back({pt("a", -100, 0), pt("b", 0, 50), pt("c", 0, 0)});
    const PageFit fit = fit_page(doc);
    EXPECT_DOUBLE_EQ(fit.min_east, -100);
    EXPECT_NEAR(fit.f, 5.232756, 1e-9);
    EXPECT_NEAR(fit.to_page(0, 50).x(), 36 + 523.2756, 1e-9);
    EXPECT_NEAR(fit.to_page(0, 50).y(), 36 + 261.6378, 1e-9);
}

TEST(PdfWriter, LabelSizesByScale) {
    struct Case {
        const char* scale;
        double font_pt, offset_m;
    };
    const Case cases[] = {
        {"1000", 11.3386, 1.0}, {"500", 5.669300, 0.5}, {"200", 4.0, 0.2},
        {"abc", 11.3386, 1.0},  {"0", 4.0, 1.0},        {"2000", 22.6772, 2.0},
    };
    for (const Case& c : cases) {
        const LabelStyle s = label_style(QString::fromLatin1(c.scale));
        EXPECT_NEAR(s.font_pt, c.font_pt, 1e-9) << c.scale;
        EXPECT_DOUBLE_EQ(s.offset_m, c.offset_m) << c.scale;
    }
}

TEST(PdfWriter, IndependentReadersAcceptThePage) {
    TempCwd cwd;
    Plan plan;
    plan.doc.points[0]->annotation = QStringLiteral("бордюр");
    plan.toggles.show_point_descriptions = true;
    const QString path = cwd.file("plan.pdf");
    write_pdf(path, plan.doc, plan.toggles);

    RUN_READER(check, QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    EXPECT_TRUE(check.contains("No syntax or stream encoding errors")) << check.toStdString();

    RUN_READER(info, QStringLiteral("pdfinfo"), {path});
    EXPECT_TRUE(info.contains("Pages:           1")) << info.toStdString();
    EXPECT_TRUE(info.contains("Title:           Mirvel Export")) << info.toStdString();
    EXPECT_TRUE(info.contains("Page size:       595 x 842 pts (A4)")) << info.toStdString();

    RUN_READER(fonts, QStringLiteral("pdffonts"), {path});
    const QStringList rows = QString::fromUtf8(fonts).split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(rows.isEmpty()) << fonts.toStdString();
    for (const QString& row : rows)  // columns: name type encoding emb sub uni object ID
        EXPECT_TRUE(row.contains(QRegularExpression(QStringLiteral("\\s+yes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"))))
            << "not embedded: " << row.toStdString();

    RUN_READER(text, QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    const QString words = QString::fromUtf8(text);
    EXPECT_TRUE(words.contains(QStringLiteral("Пункт"))) << text.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("導出點"))) << text.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("бордюр"))) << text.toStdString();
}

TEST(PdfWriter, RasterShowsLayersWhereTheFitPutsThem) {
    TempCwd cwd;
    Plan plan;
    const QString path = cwd.file("plan.pdf");
    write_pdf(path, plan.doc, plan.toggles);
    const QImage img = raster(path);
    ASSERT_EQ(img.size(), QSize(595, 842));
    // f = 5.232756: the boundary's south side runs along y = 842 - 36 from x = 36 to 559,
    // its north side 50 m higher; nothing red above it.
    const double f = 5.232756;
    const int south = 842 - 36, north = int(842 - 36 - 50 * f);
    EXPECT_GT(count_colour(img, kRed, QRect(40, south - 1, 510, 3)), 400);
    EXPECT_GT(count_colour(img, kRed, QRect(557, north + 10, 4, south - north - 20)), 200);
    EXPECT_EQ(count_colour(img, kRed, QRect(0, 0, 595, north - 2)), 0);
    EXPECT_EQ(count_colour(img, kRed, QRect(562, 0, 33, 842)), 0);

    // The name of the point at the south-east corner (559.3, 806) ends 1 m (5.2 pt) west
    // of it, on its baseline: black text there, nothing between its end and the circle,
    // nothing below the baseline.
    EXPECT_GT(count_colour(img, kBlack, QRect(546, south - 9, 9, 9)), 8);
    EXPECT_EQ(count_colour(img, kBlack, QRect(555, south - 12, 3, 11)), 0);
    EXPECT_GT(count_colour(img, kBlack, QRect(558, south - 1, 3, 3)), 0);  // the circle
    EXPECT_EQ(count_colour(img, kBlack, QRect(540, south + 2, 15, 10)), 0);
}

TEST(PdfWriter, ViewTogglesDecideWhatIsDrawn) {
    struct Case {
        const char* what;
        bool ViewToggles::*toggle;
        QColor colour;
    };
    const Case cases[] = {
        {"boundaries", &ViewToggles::show_surface_contours, kRed},
        {"contours", &ViewToggles::show_contours, kContour},
        {"TIN", &ViewToggles::show_tin_surface, kTin},
        {"structural lines", &ViewToggles::show_structure_lines, kStructural},
        {"points", &ViewToggles::show_points, kBlack},
        {"grid", &ViewToggles::show_grid, kGrid},
        {"symbols", &ViewToggles::show_symbols, kBrown},
    };
    TempCwd cwd;
    Plan plan;
    const QString all = cwd.file("all.pdf");
    write_pdf(all, plan.doc, plan.toggles);
    const QImage full = raster(all);
    for (const Case& c : cases) {
        EXPECT_GT(count_colour(full, c.colour), 3) << c.what;
        ViewToggles off = plan.toggles;
        off.*c.toggle = false;
        const QString path = cwd.file(QStringLiteral("off_%1.pdf").arg(int(&c - cases)));
        write_pdf(path, plan.doc, off);
        EXPECT_EQ(count_colour(raster(path), c.colour), 0) << c.what << " drawn while off";
    }
}

TEST(PdfWriter, PenAndTextOperators) {
    TempCwd cwd;
    Plan plan;
    AreaSymbol forest;
    forest.contour = {pt("f1", 1010, 2010), pt("f2", 1030, 2010), pt("f3", 1030, 2030)};
    plan.doc.forest_areas.push_back(forest);
    const QString path = cwd.file("plan.pdf");
    write_pdf(path, plan.doc, plan.toggles);
    const QByteArray page = content(path);
    // Every pen is set on one line: width, cap, join, dash. Dash patterns come out in
    // points: area outlines 3 on 2 off, the lower edges 6 on 4 off, both at 0.1 mm; the
    // other lines solid at 0.5 pt (50 units where the points are drawn in device units);
    // flat caps throughout.
    std::set<std::string> pens;
    const QRegularExpression pen_line(QStringLiteral("^(\\S+) w (\\d) J .*(\\[[^\\]]*\\])\\S*\\s+d$"));
    for (const QByteArray& line : page.split('\n')) {
        const QRegularExpressionMatch m = pen_line.match(QString::fromLatin1(line));
        if (!m.hasMatch())
            continue;
        EXPECT_EQ(m.captured(2), QStringLiteral("0")) << "not a flat cap: " << line.toStdString();
        pens.insert((m.captured(1) + QLatin1Char(' ') + m.captured(3)).toStdString());
    }
    EXPECT_EQ(pens, (std::set<std::string>{"0.283465000 [3 2 ]", "0.283465000 [6 4 ]",
                                           "0.283465000 []", "0.500000000 []", "50 []"}));
    // The label font at scale 1000 is 11.3386 pt; at 500, 5.6693 pt.
    EXPECT_TRUE(page.contains(" 1134 Tf")) << page.toStdString();
    plan.doc.properties.survey_scale = QStringLiteral("500");
    write_pdf(path, plan.doc, plan.toggles);
    EXPECT_TRUE(content(path).contains(" 567 Tf"));
    plan.doc.properties.survey_scale = QStringLiteral("200");  // the 4 pt floor
    write_pdf(path, plan.doc, plan.toggles);
    EXPECT_TRUE(content(path).contains(" 400 Tf"));
}

TEST(PdfWriter, FailureKeepsThePreviousFile) {
    TempCwd cwd;
    Plan plan;
    const QString path = cwd.file("plan.pdf");
    write_pdf(path, plan.doc, plan.toggles);
    const QByteArray before = test_files::read_all(path);
    ASSERT_TRUE(before.startsWith("%PDF-"));
    plan.doc.points.push_back(pt("bad", std::nan(""), 0));
    EXPECT_THROW(write_pdf(path, plan.doc, plan.toggles), std::runtime_error);
    EXPECT_EQ(test_files::read_all(path), before);
    EXPECT_THROW(write_pdf(cwd.file("no/such/plan.pdf"), plan.doc, plan.toggles), std::runtime_error);
    EXPECT_EQ(QDir(cwd.path()).entryList(QDir::Files), QStringList{"plan.pdf"});
}

TEST(PdfWriter, StonesClippedToTheirOutlineAndRefusedPatternsCounted) {
    TempCwd cwd;
    ProjectDocument doc;
    doc.points = {pt("a", 0, 0), pt("b", 100, 50)};
    AreaSymbol stones;
    for (auto [e, n] : std::vector<std::pair<double, double>>{{10, 10}, {30, 10}, {30, 30}, {10, 30}})
        stones.contour.push_back(pt("s", e, n));
    doc.stone_areas.push_back(stones);
    ViewToggles toggles;
    toggles.show_points = false;
    const QString path = cwd.file("stones.pdf");
    EXPECT_EQ(write_pdf(path, doc, toggles).refused_areas, 0);
    const QImage img = raster(path);
    const double f = 5.232756;
    const auto px = [&](double e, double n) { return QPoint(int(36 + e * f), int(842 - 36 - n * f)); };
    const QRect inside(px(10, 30) + QPoint(3, 3), px(30, 10) - QPoint(3, 3));
    const QRect around(px(10 - 16, 30 + 9), px(30 + 16, 10 - 9));
    const int black_inside = count_colour(img, kBlack, inside);
    EXPECT_GT(black_inside, 100);
    // Outside the outline (its dashed line excepted) the tile cells beyond it show nothing.
    EXPECT_EQ(count_colour(img, kBlack, around) - count_colour(img, kBlack, inside.adjusted(-5, -5, 5, 5)), 0);

    // A forest of 100 km by 100 km would need about 100 million trees: outline only.
    AreaSymbol forest;
    for (auto [e, n] : std::vector<std::pair<double, double>>{{0, 0}, {1e5, 0}, {1e5, 1e5}, {0, 1e5}})
        forest.contour.push_back(pt("f", e, n));
    doc.forest_areas.push_back(forest);
    EXPECT_EQ(write_pdf(path, doc, toggles).refused_areas, 1);
    toggles.show_symbols = false;
    EXPECT_EQ(write_pdf(path, doc, toggles).refused_areas, 0);  // nothing drawn, nothing refused
}

TEST(PdfFonts, LookedUpByFileNameInFolderOrder) {
    TempCwd cwd;
    const auto touch = [&](const QString& rel) {
        QDir().mkpath(QFileInfo(cwd.file(rel)).path());
        QFile f(cwd.file(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch("program/deep/ARIALN.TTF");
    touch("program/fonts/nested/more/DejaVuSans.TTF");
    touch("system/dejavusans.ttf");
    const std::vector<pdf_fonts::FontFolder> folders = {
        {cwd.file("program"), false}, {cwd.file("program/fonts"), true}, {cwd.file("system"), true}};
    // Case does not matter, sub-folders are searched where the folder asks for it, and the
    // first folder in order wins.
    EXPECT_EQ(pdf_fonts::find_font_file("DejaVuSans.ttf", folders),
              cwd.file("program/fonts/nested/more/DejaVuSans.TTF"));
    EXPECT_EQ(pdf_fonts::find_font_file("arialn.ttf", folders), QString());
    EXPECT_EQ(pdf_fonts::find_font_file("Arial.ttf", folders), QString());
    // On this system the labels get DejaVu Sans with a Chinese fallback.
    const pdf_fonts::LabelFonts& fonts = pdf_fonts::label_fonts();
    ASSERT_GE(fonts.families.size(), 2) << fonts.families.join(", ").toStdString();
    EXPECT_TRUE(fonts.families.contains(QStringLiteral("WenQuanYi Micro Hei")));
}
