// The project file: the streamed layout, the reader's rules and the round trips.
#include "core/io/autosave_snapshot.h"
#include "core/io/json_stream_writer.h"
#include "core/support/local_clock.h"
#include "core/support/number_format.h"
#include "core/support/numbers.h"
#include "core/io/project_file_reader.h"
#include "core/io/project_file_writer.h"
#include "support/golden_project.h"
#include "support/temp_cwd.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>

using namespace golden_project;
using test_files::read_all;

namespace {

// A failed ASSERT leaves only this helper, not the calling test. The file is closed when f goes
// out of scope, so the text is on disk once the call returns.
void write_text(const QString& path, const QByteArray& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A document that uses every member of the file.
void fill_everything(ProjectDocument& d) {
    fill_golden_document(d, QStringLiteral("/tmp/x"));
    PointPtr p = d.points.front();
    // This point is listed among the points and is also the generated point of the first
    // structural line, so a round trip shows whether the reader keeps it once.
    PointPtr g = make_point(QStringLiteral("SL_1_0_1"), 1.5, 2.5, 3.5);
    d.points.push_back(g);
    // The first line uses the same point twice as its base. The second is of kind "cliff" and has
    // points only in its last two lists; after a round trip it comes back as a line without
    // points.
    d.structural_lines.replace({StructuralLine{{}, {p, p}, {g}, {}, {}},
                                StructuralLine{QStringLiteral("cliff"), {}, {}, {p, p}, {p, p}}});
    LineSymbol s;
    s.upper = {make_point(QStringLiteral("u"), 1, 2, 3), make_point(QStringLiteral("u2"), 4, 5, 6)};
    s.lower = {make_point(QStringLiteral("l"), 7, 8, 9)};
    s.strokes = {{1.25, 2.5, 3.75, 4.0}};
    d.cliff_symbols.replace({s});
    d.rock_symbols.replace({s});
    d.slope_symbols.replace({s});
    // A copy of the plain symbol with circles added. The other three symbol lists share the
    // version without circles, so both shapes of the record are written.
    LineSymbol f = s;
    f.circles = {{1.0, 2.0, 0.5}};
    f.has_circles = true;
    d.slope_fortified_symbols.replace({f});
    // Three vertices are the fewest the reader keeps; an area with two would be dropped and the
    // round trip would lose it.
    AreaSymbol area{{make_point(QStringLiteral("a"), 0, 0, 0), make_point(QStringLiteral("b"), 0, 1, 0),
                     make_point(QStringLiteral("c"), 1, 1, 0)}};
    d.forest_areas.replace({area});
    d.grass_areas.replace({area});
    d.bush_areas.replace({area});
    d.lawn_areas.replace({area});
    d.stone_areas.replace({area});
}

// The time is fixed and the view toggles are the defaults, so equal documents give equal text. The
// settings pointer may be null for the Save form; the SaveAs calls here pass one.
std::string write_to_string(const ProjectDocument& d, ProjectFileForm form, const GlobalSettings* s) {
    std::string out;
    StringSink sink(out);
    write_project_json(sink, ProjectFileInput{d, ViewToggles{}, s, form, kWhen});
    return out;
}

// The folder stands for the place the file was read from. The reader falls back on it when the
// file stores no folder or one that is not usable here.
ProjectFileData read_string(const std::string& text, const QString& folder = QStringLiteral("/data/here")) {
    std::istringstream in(text);
    return read_project_stream(in, folder);
}

// Returns the message of a refused text and an empty string for one that loads. Another exception
// type is not caught, so it fails the calling test.
std::string load_error(const std::string& text) {
    try {
        read_string(text);
    } catch (const ProjectLoadError& e) {
        return e.what();
    }
    return {};
}

}  // namespace

// ---- layout ------------------------------------------------------------------------

TEST(ProjectWriter, StreamedTextIsExactlyDump4OfTheSameDocument) {
    ProjectDocument d;
    fill_everything(d);
    d.points.front()->name = QStringLiteral("кв. \"7\"\\\t\x01");  // escapes inside a cached record
    GlobalSettings s;
    for (ProjectFileForm form : {ProjectFileForm::Save, ProjectFileForm::SaveAs}) {
        const std::string text = write_to_string(d, form, &s);
        const ordered_json parsed = ordered_json::parse(text);
        // Parsing and printing the text again checks layout and escapes, not whether the values
        // are right; the round trip tests do that. The comparison also needs numbers that the
        // library prints in their shortest form, which does not hold for values such as
        // -534594.152145.
        EXPECT_EQ(text, parsed.dump(4)) << static_cast<int>(form);
        // Both forms are given the settings, but SaveAs alone writes them.
        EXPECT_EQ(parsed.contains("settings"), form == ProjectFileForm::SaveAs);
    }
}

TEST(ProjectWriter, SaveAsDropsShortBoundariesAndWritesVertexRecords) {
    ProjectDocument d;
    fill_golden_document(d, QStringLiteral("/f"));
    // A boundary of two vertices encloses nothing. Save still writes it beside the document's own
    // boundary, giving 2, while SaveAs leaves it out, giving 1.
    d.completed_contours.push_back({d.points.front(), d.points.front()});
    GlobalSettings s;
    // Both documents are const, so looking up a member with [] cannot add it and upset the
    // contains() checks further down.
    const ordered_json save = ordered_json::parse(write_to_string(d, ProjectFileForm::Save, &s));
    const ordered_json as = ordered_json::parse(write_to_string(d, ProjectFileForm::SaveAs, &s));
    EXPECT_EQ(save["graphics"]["contours"].size(), 2u);
    EXPECT_EQ(as["graphics"]["contours"].size(), 1u);
    // Save writes the whole point record at a triangle corner, with its annotation. SaveAs writes
    // a shorter vertex record without one.
    EXPECT_TRUE(save["graphics"]["tin_triangles"][0]["point_a"].contains("annotation"));
    EXPECT_FALSE(as["graphics"]["tin_triangles"][0]["point_a"].contains("annotation"));
    // Optional members are left out when empty; the grid is always there.
    EXPECT_FALSE(save["graphics"].contains("structural_lines"));
    EXPECT_FALSE(save["graphics"].contains("forest_areas"));
    EXPECT_TRUE(save["graphics"].contains("grid_nodes"));
}

TEST(ProjectWriter, RefusesNonFiniteNumbersAndKeepsThePreviousFile) {
    TempCwd cwd;
    const QString path = cwd.file(QStringLiteral("p.json"));
    write_text(path, "previous");
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        ProjectDocument d;
        fill_golden_document(d, cwd.path());
        // The points are held through shared pointers, so this changes the document in place. The
        // bad number comes up while the text is being written, and the old file must outlast the
        // failed write.
        d.points.front()->height = bad;
        EXPECT_THROW(write_project_file(path, ProjectFileInput{d, {}, nullptr, ProjectFileForm::Save, kWhen}),
                     std::domain_error);
        EXPECT_EQ(read_all(path), QByteArray("previous"));
    }
    ProjectDocument d;
    fill_golden_document(d, cwd.path());
    // Grid nodes are written from plain coordinates and not from point records, so they need a
    // check of their own. No file is involved here; the string form must throw as well.
    d.grid_nodes.push_back({std::nan(""), 1.0});
    EXPECT_THROW(write_to_string(d, ProjectFileForm::Save, nullptr), std::domain_error);
    // The failed writes must leave nothing beside the target, such as a half-written temporary
    // file.
    EXPECT_EQ(QDir(cwd.path()).entryList(QDir::Files), QStringList{QStringLiteral("p.json")});
}

// Every number of the project file and of the snapshot in its shortest form: the
// library's own printer writes -534594.1521449999 for -534594.152145.
TEST(ProjectWriter, NumbersInTheirShortestFormReadBackExactly) {
    struct Case { double value; const char* text; };
    // The values cover different ways to go wrong: a long decimal, whole numbers that must keep
    // ".0", a small exponent, the sign of zero, and a value that needs 17 digits to read back as
    // the same double.
    const Case cases[] = {{-534594.152145, "-534594.152145"}, {100.0, "100.0"},
                          {6123456.789, "6123456.789"}, {1e15, "1000000000000000.0"},
                          {1e-05, "1e-05"}, {-0.0, "-0.0"}, {0.30000000000000004, "0.30000000000000004"}};
    ProjectDocument d;
    fill_golden_document(d, QStringLiteral("/f"));
    std::vector<PointPtr> points;
    // Each value is stored as north, east and height. The shared name "p" makes the triangle's
    // corners link to the first point on reading, so no vertex is appended and the count stays at
    // seven.
    for (const Case& c : cases)
        points.push_back(make_point(QStringLiteral("p"), c.value, c.value, c.value));
    d.points.replace(points);
    d.tin_triangles.replace({{points[0], points[1], points[2]}});
    d.grid_nodes.replace({{cases[0].value, cases[1].value}});
    ElevationContour c;
    c.elevation = cases[0].value;
    c.polylines = {{PlanVertex(cases[0].value, cases[3].value)}};
    d.elevation_contours.replace({c});
    LineSymbol s;
    // The remaining values go where numbers are written outside point records: strokes and circles
    // here, the grid, contour elevation and polyline above.
    s.strokes = {{cases[0].value, cases[1].value, cases[2].value, cases[4].value}};
    s.circles = {{cases[0].value, cases[5].value, cases[6].value}};
    s.has_circles = true;
    d.slope_fortified_symbols.replace({s});

    GlobalSettings settings;
    const std::string snapshot = autosave_snapshot_json(d, kWhen);
    for (const std::string& text : {write_to_string(d, ProjectFileForm::Save, &settings),
                                    write_to_string(d, ProjectFileForm::SaveAs, &settings), snapshot}) {
        // The leading colon and the trailing comma pin the whole token, so 100.0 is not found
        // inside a longer number.
        for (const Case& c : cases)
            EXPECT_NE(text.find(std::string(": ") + c.text + ",\n"), std::string::npos) << c.text;
        // These digits belong to the longer form -534594.1521449999, so finding them anywhere
        // means some number went through the library's printer.
        EXPECT_EQ(text.find("1521449999"), std::string::npos);
    }
    const std::string save = write_to_string(d, ProjectFileForm::Save, &settings);
    // A token without a comma closes its record or pair: 100.0 ends the grid node,
    // 1000000000000000.0 the polyline vertex, 1e-05 the stroke and 0.30000000000000004 the circle.
    // Each thus shows a different kind of record being written in the shortest form.
    for (const char* member : {"-534594.152145,\n", "100.0\n", "1000000000000000.0\n", "1e-05\n",
                               "-0.0,\n", "0.30000000000000004\n"})
        EXPECT_NE(save.find(member), std::string::npos) << member;
    const ProjectFileData r = read_string(save);
    ASSERT_EQ(r.points.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The bytes are compared because == takes -0.0 and 0.0 as equal and would miss a lost
        // sign.
        EXPECT_EQ(std::memcmp(&r.points[i]->north, &cases[i].value, sizeof(double)), 0) << cases[i].text;
        EXPECT_EQ(std::memcmp(&r.points[i]->height, &cases[i].value, sizeof(double)), 0) << cases[i].text;
    }
    EXPECT_EQ(r.grid_nodes.at(0).east, cases[0].value);
    EXPECT_EQ(r.contours.at(0).elevation, cases[0].value);
    EXPECT_EQ(r.slope_fortified_symbols.at(0).circles.at(0).r, cases[6].value);
}

// ---- reading -----------------------------------------------------------------------

TEST(ProjectReader, DefaultsForAMissingProjectInfo) {
    // With project_info absent the properties take fixed defaults, except the folder, which comes
    // from the caller. A point record needs no more than a name: its numbers become 0 and its
    // annotation empty.
    const ProjectFileData d = read_string(R"({"graphics": {"points": [{"name": "1"}]}})");
    EXPECT_EQ(d.properties.project_name, QStringLiteral("Безымянный проект"));
    EXPECT_EQ(d.properties.project_folder, QStringLiteral("/data/here"));
    EXPECT_EQ(d.properties.survey_scale, QStringLiteral("1000"));
    EXPECT_EQ(d.properties.contour_height, QStringLiteral("0.5"));
    EXPECT_EQ(d.properties.thick_contour_step, QStringLiteral("5"));
    ASSERT_EQ(d.points.size(), 1u);
    EXPECT_EQ(d.points[0]->north, 0.0);
    EXPECT_EQ(d.points[0]->annotation, QString());
    // Compared with a fresh ViewToggles instead of literals, so the test follows a change of the
    // defaults.
    const ViewToggles defaults;
    EXPECT_EQ(d.toggles.show_point_heights, defaults.show_point_heights);
    EXPECT_EQ(d.toggles.show_points, defaults.show_points);
}

TEST(ProjectReader, StoredFolderRules) {
    struct Case { const char* folder; const char* expected; };
    const Case cases[] = {
        {"/abs/olute", "/abs/olute"},
        {"", ""},                                   // an empty folder stays empty
        {"C:\\\\Users\\\\me\\\\Проект", "/data/here"},  // written on another system
        {"relative/dir", "/data/here"},
    };
    for (const Case& c : cases) {
        // The folder is pasted into the JSON text as it stands, so it must already be escaped.
        // Four backslashes in the source are two in the text and one in the value that the reader
        // sees.
        const ProjectFileData d =
            read_string(std::string(R"({"project_info": {"name": "n", "folder": ")") + c.folder + "\"}}");
        EXPECT_EQ(d.properties.project_folder, QString::fromUtf8(c.expected)) << c.folder;
    }
}

TEST(ProjectReader, RefusedContent) {
    struct Case { const char* text; const char* says; };
    // Strictness depends on the place: text such as "1.5" is accepted as the north of a point but
    // refused for a boundary vertex, and survey_scale must be a text. The last two cases are
    // ordinary literals, so the tab and the carriage return reach the reader as real characters.
    const Case cases[] = {
        {R"([1, 2])", "top level"},
        {R"({"project_info": {"survey_scale": 1000}})", "survey_scale"},
        {R"({"graphics": {"points": [{"name": "1", "height": NaN}]}})", "non-finite"},
        {R"({"graphics": {"points": [{"name": "1", "height": -Infinity}]}})", "non-finite"},
        {R"({"graphics": {"points": [{"name": "1", "height": Infinity}]}})", "non-finite"},
        {R"({"graphics": {"points": [{"name": "1", "height": 1e999}]}})", "overflow"},
        {R"({"graphics": {"points": [{"name": "1", "north": "abc"}]}})", "could not convert"},
        {R"({"graphics": {"points": [5]}})", "graphics.points[0] is not an object"},
        {R"({"graphics": {"contours": [{"points": [{"north": "1"}]}]}})", "north is not a number"},
        {R"({"graphics": {"tin_triangles": [{"point_a": {}, "point_b": {}}]}})", "point_c"},
        {R"({"graphics": {"structural_lines": [{"base": [3]}]}})", "base[0]"},
        {R"({"graphics": {"contour_lines": [{"polylines": [[[1]]]}]}})", "pair"},
        {R"({"graphics": {"points": [], "points": []}})", "twice"},
        {R"({"graphics": {"points": [})", "parse error"},
        // blanks between two words are not dropped: these are not 12, 1.5 or true
        {R"({"graphics": {"points": [{"name": "1", "north": 1 2}]}})", "parse error"},
        {"{\"graphics\": {\"points\": [{\"name\": \"1\", \"north\": 1\t.5}]}}", "parse error"},
        {"{\"view_settings\": {\"show_points\": tr \r ue}}", "parse error"},
    };
    for (const Case& c : cases) {
        const std::string e = load_error(c.text);
        // A text that loads gives an empty message, in which nothing is found, so wrongly accepted
        // content fails here too.
        EXPECT_NE(e.find(c.says), std::string::npos) << c.text << " -> " << e;
    }
}

// A value nested far deeper than any record (100,000 levels) anywhere in the file is
// refused with a message; copying, printing or freeing it would have recursed per level.
TEST(ProjectReader, NestingBeyondTheCapIsRefused) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string cap = "the file nests deeper than 128 levels";
    // The records of the two big lists are read field by field: a nested name is refused
    // at its first level there.
    const std::string not_text = "graphics.tin_triangles[0].point_a[0].name is not a text";
    // The same deep triangle name gives two messages. After the points, triangles are read field
    // by field and the name is refused at once; before the points, the nesting runs on until it
    // reaches the cap.
    const std::vector<std::pair<std::string, std::string>> files = {
        {R"({"project_info": {"name": )" + deep + "}}", cap},
        {R"({"graphics": {"contours": [{"points": [{"north": 1, "east": 1, "name": )" + deep + "}]}]}}", cap},
        {R"({"graphics": {"contour_lines": [{"polylines": [)" + deep + "]}]}}", cap},
        {R"({"graphics": {"forest_areas": [{"contour": )" + deep + "}]}}", cap},
        {R"({"graphics": {"points": [{"name": "a"}], "tin_triangles": [{"point_a": {"name": )" + deep + "}}]}}",
         not_text},
        {R"({"graphics": {"tin_triangles": [{"point_a": {"name": )" + deep + R"(}}], "points": []}})", cap},
        {R"({"unknown": )" + deep + "}", cap},
    };
    // The whole message is compared, and a failure prints only the first 60 characters of a file
    // of over 200,000.
    for (const auto& [text, error] : files)
        EXPECT_EQ(load_error(text), error) << text.substr(0, 60);
    // The deepest nesting a record needs, and far more, still reads.
    const std::string ok = R"({"graphics": {"grid_nodes": [)" + std::string(100, '[') + std::string(100, ']') +
                           R"(], "contour_lines": [{"polylines": [[[1, 2]]]}]}})";
    // The 100 brackets sit inside the root, graphics and grid_nodes, which makes 103 levels, below
    // the cap of 128. The odd grid node is no error either: a bad node just empties the grid.
    EXPECT_EQ(load_error(ok), "");
}

// Outside text quoted in an error is cut to its first characters: a megabyte of a broken
// text, a number or a key gives a message of a line.
TEST(ProjectReader, ErrorTextsQuoteOnlyTheStartOfTheInput) {
    const std::string big(1 << 20, '7');
    const std::string word(1 << 20, 'x');
    // The long run stands in different places: a text cut off by the end of input, a number, a
    // value of the wrong type. In the sixth file it is a neighbour of the bad name, so the message
    // must not quote the rest of the record.
    const std::vector<std::string> files = {
        R"({"graphics": {"points": [{"name": ")" + word,                      // unterminated text
        R"({"graphics": {"points": [{"north": )" + big + "}]}}",              // number out of range
        R"({"graphics": {"points": [{"north": ")" + word + R"("}]}})",        // not a number
        R"({"graphics": {"contours": [{"points": [{"north": ")" + word + R"("}]}]}})",
        R"({"graphics": {"points": [{"north": 1)" + word + "}]}}",            // broken number
        R"({"project_info": {"name": 5, "x": ")" + word + R"("}, "graphics": {}})",
        R"({"project_info": {"survey_scale": [")" + word + R"("]}})",
    };
    for (const std::string& text : files) {
        const std::string error = load_error(text);
        // Without this check a file that loads would pass, since an empty message is also shorter
        // than 300.
        EXPECT_FALSE(error.empty());
        EXPECT_LT(error.size(), 300u) << error.substr(0, 300);
    }
    // About a million digits are far beyond the range of a double; the message shows the first few
    // and then dots.
    EXPECT_NE(load_error(files[1]).find("number overflow parsing '7777777777777777777777777777777777777777...'"),
              std::string::npos);
}

TEST(ProjectReader, BoundaryVerticesLinkStrictlyWithinAMillimetre) {
    const ProjectFileData d = read_string(R"({"graphics": {
        "points": [{"name": "far", "north": 50.0, "east": 50.0},
                   {"name": "a", "north": 100.0, "east": 200.0},
                   {"name": "a2", "north": 100.0002, "east": 200.0002},
                   {"name": "o", "north": 0.0, "east": 0.0}],
        "contours": [{"points": [{"north": 100.0005, "east": 200.0005, "name": "v1"},
                                 {"north": 0.001, "east": 0.0, "name": "v2", "height": 7},
                                 {"north": 0.0, "east": -0.001, "name": "v3"},
                                 {"north": -0.0009, "east": 0.0009, "name": "v4"}]},
                     {"points": []}]}})");
    ASSERT_EQ(d.boundaries.size(), 1u);  // the ring without vertices is skipped
    const SurfaceBoundary& ring = d.boundaries[0];
    ASSERT_EQ(ring.size(), 4u);
    // Point "a2" is nearer to v1, 0.0003 away on each axis against 0.0005 for "a". The order in
    // the file decides, not the distance.
    EXPECT_EQ(ring[0], d.points[1]);  // the first point within 0.001
    // The limit applies to north and east separately. Vertex v4 is 0.0009 off on both, about
    // 0.00127 in a straight line, and still links.
    EXPECT_EQ(ring[3], d.points[3]);
    for (int i : {1, 2}) {
        // 0.001 away is not linked: a point of its own, not added to the points
        EXPECT_EQ(std::find(d.points.begin(), d.points.end(), ring[i]), d.points.end()) << i;
    }
    EXPECT_EQ(ring[1]->name, QStringLiteral("v2"));
    EXPECT_EQ(ring[1]->height, 7.0);
    // Vertices v2 and v3 became points of the ring alone; the point list keeps the four from the
    // file.
    EXPECT_EQ(d.points.size(), 4u);
}

TEST(ProjectReader, TrianglesAndStructuralLinesLinkToTheFirstPointOfTheName) {
    // points come last in this file: the links must not depend on the member order
    const ProjectFileData d = read_string(R"({"graphics": {
        "structural_lines": [{"base": [{"name": "7"}, {"name": "nowhere", "north": 3}],
                              "generated": [{"name": "SL_1_0_1", "north": 1}, {"name": "7"}]}],
        "tin_triangles": [{"point_a": {"name": "7"}, "point_b": {"name": "8"},
                           "point_c": {"name": "new", "north": 9, "east": 10, "height": 11}},
                          {"point_a": {"name": "new"}, "point_b": {"name": "7"}, "point_c": {"name": "8"}}],
        "points": [{"name": "7", "north": 1}, {"name": "8"}, {"name": "7", "north": 2},
                   {"name": "SL_1_0_1", "north": 1}]}})");
    // Four points come from the file and one is "new", the triangle corner whose name is not among
    // them. The base vertex "nowhere" adds nothing.
    ASSERT_EQ(d.points.size(), 5u);
    EXPECT_EQ(d.file_points, 4u);
    EXPECT_EQ(d.appended_triangle_vertices, 1u);
    const PointPtr appended = d.points[4];
    EXPECT_EQ(appended->name, QStringLiteral("new"));
    EXPECT_EQ(appended->height, 11.0);
    ASSERT_EQ(d.triangles.size(), 2u);
    EXPECT_EQ(d.triangles[0][0], d.points[0]);  // the first "7", not the last
    EXPECT_EQ(d.triangles[0][1], d.points[1]);
    EXPECT_EQ(d.triangles[0][2], appended);
    // The second triangle gives "new" by name alone. It must find the point made for the first
    // triangle and not create another at 0, 0.
    EXPECT_EQ(d.triangles[1][0], appended);  // an appended vertex is found again
    ASSERT_EQ(d.structural_lines.size(), 1u);
    const StructuralLine& l = d.structural_lines[0];
    EXPECT_EQ(l.base[0], d.points[0]);
    // An unknown base vertex stays a point of the line alone, unlike an unknown triangle corner,
    // which joins the points.
    EXPECT_EQ(std::find(d.points.begin(), d.points.end(), l.base[1]), d.points.end());
    EXPECT_EQ(l.generated[0], d.points[3]);  // listed among the points: kept once
    EXPECT_EQ(l.generated[1], d.points[0]);
}

// Whatever order graphics lists its members in, the links come out as with points first,
// then boundaries and triangles, then structural lines: a triangle vertex missing from the
// points ("G", "T") is appended with the triangle's own record, a generated point of the
// same name links to it, and a base vertex "T" finds it among the points.
TEST(ProjectReader, LinksDoNotDependOnTheMemberOrder) {
    // Each entry is the complete text of one member, so file_of can join them in any order. The
    // records disagree on purpose: "G" has north 50 in the triangle and 99 in the structural line,
    // and "T" has 60 and -1, which shows whose record was used.
    const std::map<std::string, std::string> members = {
        {"points", R"("points": [{"name": "A", "north": 1, "east": 1, "height": 1},
                                 {"name": "B", "north": 2, "east": 1, "height": 2},
                                 {"name": "C", "north": 2, "east": 2, "height": 3}])"},
        {"contours", R"("contours": [{"points": [{"north": 1, "east": 1}, {"north": 2.0004, "east": 1},
                                                 {"north": 9, "east": 9, "name": "own"}]}])"},
        {"tin_triangles", R"("tin_triangles": [
             {"point_a": {"name": "A"}, "point_b": {"name": "B"},
              "point_c": {"name": "G", "north": 50, "east": 5, "height": 7}},
             {"point_a": {"name": "A"}, "point_b": {"name": "T", "north": 60, "east": 6, "height": 8},
              "point_c": {"name": "C"}}])"},
        {"structural_lines", R"("structural_lines": [
             {"base": [{"name": "A"}, {"name": "T", "north": -1}],
              "generated": [{"name": "G", "north": 99, "east": 9, "height": 1},
                            {"name": "SL_1_0_2", "north": 3, "east": 3, "height": 3}]}])"},
    };
    // Each record as text: the point's fields, and where it sits in points (or "out").
    const auto describe_data = [](const ProjectFileData& d) {
        // Pointers from two loads cannot be compared, so each link is written as the point's
        // values and its index in that load's points. Equal text then means equal links, and "out"
        // marks a point held outside the list.
        std::ostringstream out;
        const auto where = [&](const PointPtr& p) {
            const auto it = std::find(d.points.begin(), d.points.end(), p);
            std::ostringstream s;
            s << p->name.toStdString() << "(" << p->north << "," << p->east << "," << p->height << ")@";
            if (it == d.points.end())
                s << "out";
            else
                s << (it - d.points.begin());
            return s.str();
        };
        for (const PointPtr& p : d.points)
            out << where(p) << " ";
        // The two counts are part of the description, so an order that reaches the same points
        // with different bookkeeping fails as well.
        out << "| file " << d.file_points << " appended " << d.appended_triangle_vertices << " |";
        for (const SurfaceBoundary& b : d.boundaries)
            for (const PointPtr& p : b)
                out << " " << where(p);
        out << " |";
        for (const TinTriangle& t : d.triangles)
            for (const PointPtr& p : t)
                out << " " << where(p);
        out << " |";
        for (const StructuralLine& l : d.structural_lines) {
            for (const PointPtr& p : l.base)
                out << " base " << where(p);
            for (const PointPtr& p : l.generated)
                out << " gen " << where(p);
        }
        return out.str();
    };
    std::vector<std::string> order = {"points", "contours", "tin_triangles", "structural_lines"};
    // Builds a whole file from the members in the given order, with a comma before each one but
    // the first.
    const auto file_of = [&](const std::vector<std::string>& o) {
        std::string text = R"({"graphics": {)";
        for (std::size_t i = 0; i < o.size(); ++i)
            text += (i ? ", " : "") + members.at(o[i]);
        return text + "}}";
    };
    const std::string expected = describe_data(read_string(file_of(order)));
    // The base order is checked against a literal first; otherwise the orders could agree on a
    // wrong result. North 2.0004 links to B at 2. "G" and "T" keep the triangles' values, and
    // SL_1_0_2 is appended by the structural line, so it takes index 5 but is not among the 2
    // appended triangle vertices.
    EXPECT_EQ(expected,
              "A(1,1,1)@0 B(2,1,2)@1 C(2,2,3)@2 G(50,5,7)@3 T(60,6,8)@4 SL_1_0_2(3,3,3)@5 "
              "| file 3 appended 2 | A(1,1,1)@0 B(2,1,2)@1 own(9,9,0)@out "
              "| A(1,1,1)@0 B(2,1,2)@1 G(50,5,7)@3 A(1,1,1)@0 T(60,6,8)@4 C(2,2,3)@2 "
              "| base A(1,1,1)@0 base T(60,6,8)@4 gen G(50,5,7)@3 gen SL_1_0_2(3,3,3)@5");
    // next_permutation goes upward from the current order and stops after the last one, so it must
    // start from the sorted order to visit each of the 4! = 24.
    std::sort(order.begin(), order.end());
    int permutations = 0;
    do {
        EXPECT_EQ(describe_data(read_string(file_of(order))), expected)
            << order[0] << " " << order[1] << " " << order[2] << " " << order[3];
        ++permutations;
    } while (std::next_permutation(order.begin(), order.end()));
    EXPECT_EQ(permutations, 24);
}

TEST(ProjectReader, PointAndTriangleRecordsOfEveryValueForm) {
    // points before the triangles: both lists are taken record by record from the parser
    const ProjectFileData d = read_string(R"({"graphics": {
        "points": [{"name": 7.50, "north": "1.5", "east": 2, "height": 3.25, "annotation": 12},
                   {"name": "b", "north": -0.5e1, "extra": {"north": "x"}, "annotation": null}],
        "tin_triangles": [{"point_a": {"name": "7.5", "north": "unused"},
                           "point_b": {"name": "b", "height": 1.0},
                           "point_c": {"name": 8.0, "north": "4.5", "east": 1e2, "height": 2, "annotation": "x"}}]}})");
    ASSERT_EQ(d.points.size(), 3u);
    // A number given as a name becomes text in its short form, 7.50 as "7.5". The triangle's text
    // name "7.5" can therefore link to it.
    EXPECT_EQ(d.points[0]->name, QStringLiteral("7.5"));
    EXPECT_EQ(d.points[0]->north, 1.5);
    EXPECT_EQ(d.points[0]->east, 2.0);
    EXPECT_EQ(d.points[0]->height, 3.25);
    EXPECT_EQ(d.points[0]->annotation, QStringLiteral("12"));
    // -0.5e1 is -5. The "north" inside the unknown member "extra" belongs to a nested object and
    // must not replace the point's own.
    EXPECT_EQ(d.points[1]->north, -5.0);
    EXPECT_EQ(d.points[1]->annotation, QString());
    ASSERT_EQ(d.triangles.size(), 1u);
    // The corner is found by name, so its north, which is not a number, is never converted. The
    // same kind of value is an error once a new point has to be made from it, as the last check
    // shows.
    EXPECT_EQ(d.triangles[0][0], d.points[0]);
    EXPECT_EQ(d.triangles[0][1], d.points[1]);
    const PointPtr appended = d.points[2];
    EXPECT_EQ(d.triangles[0][2], appended);
    // A whole number written with a decimal point keeps it, so this name is "8.0" and not "8".
    EXPECT_EQ(appended->name, QStringLiteral("8.0"));
    EXPECT_EQ(appended->north, 4.5);
    EXPECT_EQ(appended->east, 100.0);
    EXPECT_EQ(appended->height, 2.0);
    EXPECT_EQ(appended->annotation, QString());  // triangle vertices carry none

    // a value that does not read as a number fails where a point is made from it
    EXPECT_NE(load_error(R"({"graphics": {"points": [{"name": "1"}], "tin_triangles": [
        {"point_a": {"name": "1"}, "point_b": {"name": "1"}, "point_c": {"name": "2", "east": "x"}}]}})")
                  .find("graphics.tin_triangles[0].east: could not convert"),
              std::string::npos);
}

TEST(ProjectReader, GuardedListsEndQuietly) {
    const ProjectFileData d = read_string(R"({"graphics": {
        "forest_areas": [{"contour": [{"name": "a"}, {"name": "b"}]},
                         {"contour": [{"north": 1}, {"north": 2}, {"north": "3"}]},
                         {"contour": [{"north": "x"}, {}, {}]},
                         {"contour": [{}, {}, {}]}],
        "grass_areas": {"not": "a list"},
        "cliff_symbols": [{"upper": [{"name": "u"}], "strokes": [{"e1": 1, "n2": "2.5"}]}, 7,
                          {"upper": []}],
        "slope_fortified_symbols": [{"circles": [{"e": 1, "r": 2}]}],
        "grid_nodes": [{"east": 1, "north": 2}, {"east": "bad"}, {"east": 3}]}})");
    // two vertices are dropped; the one after is read; a bad record ends the list
    ASSERT_EQ(d.forest_areas.size(), 1u);
    // The area kept is the second record: the first has two vertices and is skipped. The third
    // holds a bad number and ends the list, so the valid fourth is not read. The text "3" is
    // accepted as a number here.
    EXPECT_EQ(d.forest_areas[0].contour[2]->north, 3.0);
    // An object where a list is expected leaves the list empty and is not an error.
    EXPECT_TRUE(d.grass_areas.empty());
    // The 7 ends the list, but the symbol read before it stays. The grid below behaves differently
    // and loses its good first node too.
    ASSERT_EQ(d.cliff_symbols.size(), 1u);
    // Stroke ends missing from the record become 0, and the text "2.5" is converted.
    EXPECT_EQ(d.cliff_symbols[0].strokes[0], (Stroke{1.0, 0.0, 0.0, 2.5}));
    ASSERT_EQ(d.slope_fortified_symbols.size(), 1u);
    // The flag is not stored in this record; having circles is enough to set it.
    EXPECT_TRUE(d.slope_fortified_symbols[0].has_circles);
    EXPECT_EQ(d.slope_fortified_symbols[0].circles[0].n, 0.0);
    EXPECT_EQ(d.slope_fortified_symbols[0].circles[0].r, 2.0);
    EXPECT_TRUE(d.grid_nodes.empty());  // one bad node empties the grid
}

TEST(ProjectReader, ContourLinesAndToggles) {
    const ProjectFileData d = read_string(R"({
        "view_settings": {"show_points": false, "show_point_heights": 1, "show_symbols": ""},
        "graphics": {"contour_lines": [
            {"elevation": 5, "polylines": [[[1, 2], [3.5, "4"]]], "thick": 1},
            {"polylines": [], "thick": ""},
            {"thick": [0]}]}})");
    ASSERT_EQ(d.contours.size(), 3u);
    EXPECT_EQ(d.contours[0].elevation, 5.0);
    EXPECT_TRUE(d.contours[0].thick);
    // A polyline pair may mix numbers and texts: [3.5, "4"] reads as 3.5 and 4.
    EXPECT_EQ(d.contours[0].polylines[0][1], PlanVertex(3.5, 4.0));
    EXPECT_EQ(d.contours[1].elevation, 0.0);
    EXPECT_FALSE(d.contours[1].thick);
    EXPECT_TRUE(d.contours[2].thick);  // the member's truth value
    EXPECT_FALSE(d.toggles.show_points);
    // Toggles also go by truth value: 1 turns one on and an empty text turns one off.
    EXPECT_TRUE(d.toggles.show_point_heights);
    EXPECT_FALSE(d.toggles.show_symbols);
    // This toggle is absent from the file and keeps its default.
    EXPECT_TRUE(d.toggles.show_contours);
}

// ---- round trips -------------------------------------------------------------------

TEST(ProjectRoundTrip, EverythingComesBackAndTrianglesShareThePoints) {
    ProjectDocument d;
    fill_everything(d);
    const ProjectFileData r = read_string(write_to_string(d, ProjectFileForm::Save, nullptr));

    // points: the file's two, then the triangle's two vertices outside the points
    ASSERT_EQ(r.points.size(), 4u);
    EXPECT_EQ(r.points[0]->annotation, QStringLiteral("опора ЛЭП"));
    ASSERT_EQ(r.triangles.size(), 1u);
    // The first corner is the very point from the list, not an equal copy, so a later edit of the
    // point moves the triangle with it. The other two corners were not among the points and follow
    // them.
    EXPECT_EQ(r.triangles[0][0], r.points[0]);
    EXPECT_EQ(r.triangles[0][1], r.points[2]);
    EXPECT_EQ(r.triangles[0][2], r.points[3]);
    ASSERT_EQ(r.boundaries.size(), 1u);
    EXPECT_EQ(r.boundaries[0][0], r.points[0]);

    // structural line: generated point once in the points; the cliff record is a line
    // without points
    ASSERT_EQ(r.structural_lines.size(), 2u);
    // Both base vertices come back as the same object, since they link to one point by name.
    EXPECT_EQ(r.structural_lines[0].base, (std::vector<PointPtr>{r.points[0], r.points[0]}));
    EXPECT_EQ(r.structural_lines[0].generated, std::vector<PointPtr>{r.points[1]});
    EXPECT_FALSE(r.structural_lines[1].is_cliff());
    EXPECT_TRUE(r.structural_lines[1].base.empty());
    EXPECT_TRUE(r.structural_lines[1].generated.empty());

    for (const auto* list : {&r.cliff_symbols, &r.rock_symbols, &r.slope_symbols}) {
        ASSERT_EQ(list->size(), 1u);
        EXPECT_EQ((*list)[0].upper.size(), 2u);
        // The three lists were filled from one symbol, so the cliff strokes serve as the expected
        // value for each.
        EXPECT_EQ((*list)[0].strokes, d.cliff_symbols[0].strokes);
    }
    ASSERT_EQ(r.slope_fortified_symbols.size(), 1u);
    EXPECT_EQ(r.slope_fortified_symbols[0].circles[0].r, 0.5);
    for (const auto* list : {&r.forest_areas, &r.grass_areas, &r.bush_areas, &r.lawn_areas, &r.stone_areas})
        EXPECT_EQ(list->size(), 1u);
    ASSERT_EQ(r.contours.size(), 1u);
    EXPECT_EQ(r.contours[0].polylines, d.elevation_contours[0].polylines);
    EXPECT_TRUE(r.contours[0].thick);
    EXPECT_EQ(r.grid_nodes.size(), 2u);

    // a second round trip changes nothing
    ProjectDocument again;
    // Symbols and areas are not carried over; the second trip is about the links. The appended
    // corners are now ordinary points.
    again.properties = r.properties;
    again.points.replace(r.points);
    again.tin_triangles.replace(r.triangles);
    again.completed_contours.replace(r.boundaries);
    again.structural_lines.replace(r.structural_lines);
    again.elevation_contours.replace(r.contours);
    again.grid_nodes.replace(r.grid_nodes);
    const ProjectFileData r2 = read_string(write_to_string(again, ProjectFileForm::Save, nullptr));
    // Still 4: the corners appended by the first read are found by name, so repeated saving and
    // loading does not make the list grow.
    EXPECT_EQ(r2.points.size(), r.points.size());
    EXPECT_EQ(r2.structural_lines[0].generated.size(), 1u);
}

TEST(ProjectRoundTrip, NonAsciiFileNamesOnDisk) {
    TempCwd cwd;
    ProjectDocument d;
    fill_golden_document(d, cwd.path());
    const QString path = cwd.file(QStringLiteral("план участка №1.json"));
    write_project_file(path, ProjectFileInput{d, {}, nullptr, ProjectFileForm::Save, kWhen});
    const ProjectFileData r = read_project_file(path);
    EXPECT_EQ(r.properties.project_name, QStringLiteral("Тест"));
    // One point comes from the document and two from triangle corners outside the points.
    EXPECT_EQ(r.points.size(), 3u);
    // A file that does not exist gives the reader's own error type, so a caller can handle it like
    // broken content.
    EXPECT_THROW(read_project_file(cwd.file(QStringLiteral("нет такого.json"))), ProjectLoadError);
}

// ---- autosave snapshot -------------------------------------------------------------

TEST(AutosaveSnapshot, MemberOrderAndCreatedStamp) {
    ProjectDocument d;
    fill_golden_document(d, QStringLiteral("/p"));
    const ordered_json j = ordered_json::parse(autosave_snapshot_json(d, kWhen));
    // ordered_json keeps the members in file order, so the comparison checks the order as well as
    // the names.
    std::vector<std::string> keys;
    for (const auto& item : j.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "folder", "survey_scale", "contour_height",
                                              "thick_contour_step", "points", "created", "autosave"}));
    EXPECT_EQ(j["created"], "2024-03-05T07:08:09.123456");
    EXPECT_EQ(j["autosave"], true);
    EXPECT_EQ(j["points"][0].dump(), R"({"name":"1","north":5432100.125,"east":412345.5,"height":151.0,"annotation":"опора ЛЭП"})");
    EXPECT_EQ(autosave_snapshot_json(d, kWhen), j.dump(4));
    // A fraction of zero is left out of the stamp. Otherwise it has six digits, so 7 microseconds
    // are .000007. The plain date and time form below shows no fraction.
    EXPECT_EQ(format_iso_date_time({2024, 12, 31, 23, 59, 58, 0}), QStringLiteral("2024-12-31T23:59:58"));
    EXPECT_EQ(format_iso_date_time({2024, 1, 2, 3, 4, 5, 7}), QStringLiteral("2024-01-02T03:04:05.000007"));
    EXPECT_EQ(format_date_time(kWhen), QStringLiteral("2024-03-05 07:08:09"));
}

TEST(ProjectReader, BoundaryLinksMatchAScanOverThePoints) {
    // Dense points (0.0007 m apart) so that several lie within a millimetre of a vertex;
    // the link must be the first of them in the points, as a plain scan finds it. Each
    // file mixes a survey site with a second one: as near, beyond 1e12 m (where the cell
    // index once switched itself off) and beyond 1e15 m.
    struct Site { double north, east; };
    const Site home{5432100.0, 412300.0};
    // At the far sites doubles are coarse: near 4e16 they are 8 apart, so the small offsets added
    // below vanish and the points there coincide. The link must then be the first of many equal
    // positions.
    for (const Site& other : {Site{5432500.0, 412300.0}, Site{3e12, -412300.0}, Site{-4e16, 7e15},
                              Site{2e15, 0.5}}) {
        std::string text = R"({"graphics": {"points": [)";
        std::vector<std::pair<double, double>> pts;
        unsigned seed = 12345;
        // A small generator with a fixed seed. Unsigned overflow wraps round by definition, so
        // each run and platform gets the same points.
        auto next = [&seed] { seed = seed * 1103515245u + 12345u; return (seed >> 8) % 1000; };
        for (int i = 0; i < 400; ++i) {
            // Two points in three belong to the home site, so the indices of the two sites
            // interleave in the list.
            const Site& at = i % 3 ? home : other;
            const double n = at.north + 0.0007 * static_cast<double>(next() % 40);
            // Forty steps of 0.0007 keep a site's points within 0.028 m, so close neighbours and
            // repeated positions are common. The vertices further down use steps of 0.00005 over
            // 0.03 m and fall between them.
            const double e = at.east + 0.0007 * static_cast<double>(next() % 40);
            pts.emplace_back(n, e);
            // The shortest form reads back as the same double, so the scan below works on exactly
            // the values that the reader got.
            text += (i ? "," : "") + std::string(R"({"name": "p", "north": )") + format_shortest(n) +
                    R"(, "east": )" + format_shortest(e) + "}";
        }
        text += R"(], "contours": [{"points": [)";
        std::vector<std::pair<double, double>> verts;
        for (int i = 0; i < 300; ++i) {
            const Site& at = i % 2 ? home : other;
            const double n = at.north + 0.00005 * static_cast<double>(next() % 600);
            const double e = at.east + 0.00005 * static_cast<double>(next() % 600);
            verts.emplace_back(n, e);
            text += (i ? "," : "") + std::string(R"({"north": )") + format_shortest(n) +
                    R"(, "east": )" + format_shortest(e) + "}";
        }
        text += "]}]}}";
        const ProjectFileData d = read_string(text);
        ASSERT_EQ(d.boundaries.size(), 1u);
        int linked = 0;
        for (std::size_t v = 0; v < verts.size(); ++v) {
            PointPtr expected;
            // The plain scan stops at the first match and compares each axis strictly with 0.001.
            // Index i is valid in d.points as well, because both lists keep the order of the file.
            for (std::size_t i = 0; i < pts.size() && !expected; ++i)
                if (std::fabs(pts[i].first - verts[v].first) < 0.001 &&
                    std::fabs(pts[i].second - verts[v].second) < 0.001)
                    expected = d.points[i];
            if (expected) {
                ++linked;
                EXPECT_EQ(d.boundaries[0][v], expected) << other.north << " " << v;
            } else {
                // A vertex without a match must be a point of its own, not a link to one that is
                // merely close.
                EXPECT_EQ(std::find(d.points.begin(), d.points.end(), d.boundaries[0][v]), d.points.end())
                    << other.north << " " << v;
            }
        }
        // Guards against an empty test: more than 100 of the 300 vertices must really have been
        // linked.
        EXPECT_GT(linked, 100) << other.north;
    }
}

TEST(ProjectReader, BlanksInsideTextsSurviveAcrossReadBlocks) {
    // The reader drops the blanks between tokens block by block; texts keep every blank,
    // also where an escape or a long run of blanks crosses a block's end.
    ProjectDocument d;
    fill_golden_document(d, QStringLiteral("/f"));
    // Quotes and backslashes stand on both sides of 5,242,880 blanks, so escapes come before and
    // after a run far longer than ordinary text.
    const QString long_name = QStringLiteral("a \"q\" \\ ") + QString(5 << 20, QLatin1Char(' ')) +
                              QStringLiteral("\\\"  end \t tab");
    d.points.front()->name = long_name;
    d.points.front()->annotation = QStringLiteral("  два  пробела  ");
    std::string text = write_to_string(d, ProjectFileForm::Save, nullptr);
    // Up to two leading blanks move the rest of the text by one byte each, so an escape that lies
    // whole within a block in one round may be split in another.
    for (int shift = 0; shift < 3; ++shift) {
        const ProjectFileData r = read_string(std::string(shift, ' ') + text);
        // The count also guards the name: if the point's copy and the triangle's copy were read
        // differently, the corner would be appended as a fourth point.
        ASSERT_EQ(r.points.size(), 3u);
        EXPECT_EQ(r.points[0]->name, long_name);
        EXPECT_EQ(r.points[0]->annotation, QStringLiteral("  два  пробела  "));
        EXPECT_EQ(r.triangles[0][0], r.points[0]);  // the triangle's copy of the name matches
    }
}
