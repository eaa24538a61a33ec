/*
 * Pins down how a project and its settings validate, what defaults they start with, and how both
 * turn into JSON and back. Rejected settings are compared through their message text, so the order
 * of the checks shows as well as the outcome. The project tests fill the public collections
 * directly, then read the derived name, flags, statistics and validation report. The last test
 * sends a project through its map form and then feeds the reader partial and malformed maps.
 */
#include "core/models/project.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace record_package;

namespace {

// The object is built only for its constructor's checks and then discarded. Only RecordValueError
// becomes text; an exception of another type leaves the helper and fails the calling test.
QString settings_error(long long scale, double step, long long thick, double alpha) {
    try {
        ProjectSettings("p", "", scale, step, thick, alpha);
    } catch (const RecordValueError& e) {
        return e.message();
    }
    // Accepted values give a null QString, which Qt compares equal to the empty string expected in
    // the table.
    return {};
}

// Points keep the order of the list, so results can be checked by index.
Project with_points(std::initializer_list<Point3D> points) {
    Project p;
    for (const Point3D& pt : points)
        p.points.add_point(pt);
    return p;
}

}  // namespace

// Rows with several bad values fix the order scale, contour step, thick step, alpha. For example
// {500, 0.0, 0, 2.0} breaks the last three rules and must report the contour step.
TEST(ProjectSettings, ValidationOrderAndMessages) {
    // Comparisons with NaN are false, so a check written as "step <= 0" would let it through; the
    // NaN rows require rejection.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { long long scale; double step; long long thick; double alpha; const char* message; };
    const Case cases[] = {
        {1000, 1.0, 5, 0.5, ""},
        {1000, 1.0, 5, 0.0, ""},
        {1000, 1.0, 5, 1.0, ""},
        {0, 1.0, 5, 2.0, "Масштаб должен быть больше 0"},  // the first check wins
        {-5, -1.0, 0, -1.0, "Масштаб должен быть больше 0"},
        {500, 0.0, 0, 2.0, "Высота сечения должна быть больше 0"},
        {500, nan, 5, 0.5, "Высота сечения должна быть больше 0"},
        {500, 0.5, -1, 2.0, "Шаг утолщенных горизонталей должен быть больше 0"},
        {500, 0.5, 2, 1.0001, "Коэффициент смешивания должен быть от 0 до 1"},
        {500, 0.5, 2, -0.1, "Коэффициент смешивания должен быть от 0 до 1"},
        {500, 0.5, 2, nan, "Коэффициент смешивания должен быть от 0 до 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settings_error(c.scale, c.step, c.thick, c.alpha), QString::fromUtf8(c.message))
            << c.scale << " " << c.step << " " << c.thick << " " << c.alpha;
}

TEST(ProjectSettings, DefaultsIntervalAndMapForm) {
    const ProjectSettings d;
    EXPECT_EQ(d.name, "Новый проект");
    EXPECT_EQ(d.scale, 1000);
    EXPECT_DOUBLE_EQ(d.thick_contour_interval(), 5.0);  // a count of intervals: 1.0 x 5
    EXPECT_DOUBLE_EQ(ProjectSettings("p", "", 500, 0.5, 4, 0.3).thick_contour_interval(), 2.0);
    // Comparing the dumped text also fixes the key order and the number form: contour_step is
    // written as 1.0, thick_contour_step as 5.
    EXPECT_EQ(d.to_dict().dump(),
              R"({"name":"Новый проект","location":"","scale":1000,"contour_step":1.0,)"
              R"("thick_contour_step":5,"kriging_alpha":0.5})");

    // Keys absent from the map keep their defaults, here the thick step of 5.
    const ProjectSettings s = ProjectSettings::from_dict(Json::parse(R"({"scale": 2000, "contour_step": 0.25})"));
    EXPECT_EQ(s.scale, 2000);
    EXPECT_EQ(s.contour_step, 0.25);
    EXPECT_EQ(s.thick_contour_step, 5);
    // A float with no fractional part is accepted for an integer field; 10.5 below is a type
    // error.
    EXPECT_EQ(ProjectSettings::from_dict(Json::parse(R"({"scale": 500.0})")).scale, 500);

    // An unknown key is refused rather than ignored, even beside a valid one.
    EXPECT_THROW(ProjectSettings::from_dict(Json::parse(R"({"scale": 1000, "colour": 1})")), RecordKeyError);
    EXPECT_THROW(ProjectSettings::from_dict(Json::parse(R"({"scale": "1000"})")), RecordTypeError);
    EXPECT_THROW(ProjectSettings::from_dict(Json::parse(R"({"scale": 10.5})")), RecordTypeError);
    EXPECT_THROW(ProjectSettings::from_dict(Json::parse(R"({"name": 1})")), RecordTypeError);
    // EXPECT_THROW cannot look at the message, hence the explicit try. Scale and alpha are both
    // out of range, so the scale message shows that reading a map keeps the constructor's order of
    // checks.
    try {
        ProjectSettings::from_dict(Json::parse(R"({"scale": 0, "kriging_alpha": 2})"));
        ADD_FAILURE() << "no error";
    } catch (const RecordValueError& e) {
        EXPECT_EQ(e.message(), "Масштаб должен быть больше 0");
    }
}

TEST(Project, PathNameFlagsAndText) {
    Project p;
    EXPECT_FALSE(p.file_path());
    EXPECT_FALSE(p.is_modified());
    EXPECT_EQ(p.version, "1.0.0");
    EXPECT_EQ(p.project_name(), "Новый проект");
    // Only the last extension is dropped, so "plan.v2.json" is named "plan.v2". Setting the path
    // also moves settings.location to its directory.
    p.set_file_path("/data/site/plan.v2.json");
    EXPECT_EQ(p.project_name(), "plan.v2");
    EXPECT_EQ(p.settings.location, "/data/site");
    // An empty path means no path: the name falls back to the settings' name, while the location
    // keeps its last value.
    p.set_file_path("");
    EXPECT_FALSE(p.file_path());
    EXPECT_EQ(p.settings.location, "/data/site");
    EXPECT_EQ(p.project_name(), "Новый проект");

    p.points.add_point(Point3D(1, 2, 3));
    p.surfaces.push_back(Json::object());
    p.mark_modified();
    EXPECT_TRUE(p.is_modified());
    EXPECT_EQ(p.text(), "Project 'Новый проект': 1 points, 1 surfaces, scale 1:1000");
    p.mark_saved();
    EXPECT_FALSE(p.is_modified());

    EXPECT_TRUE(p.has_data());
    // The flag was cleared by mark_saved() just above, so clearing the data must set it again by
    // itself.
    p.clear_all_data();
    EXPECT_FALSE(p.has_data());
    EXPECT_TRUE(p.is_modified());
    // One contour without points or surfaces is enough to count as data.
    p.contours.push_back(Json(1));
    EXPECT_TRUE(p.has_data());
}

TEST(Project, Statistics) {
    // The hidden point counts in points_count but not in the bounds: the visible ones span 4 by 2,
    // area 8, whereas including (9, 9) would give 81.
    Project p = with_points({Point3D(0, 0, 1), Point3D(4, 2, 5), Point3D(9, 9, 9, "", "", false)});
    p.structural_lines.push_back(Json::object());
    const ProjectStatistics s = p.get_statistics();
    EXPECT_EQ(s.points_count, 3u);
    EXPECT_EQ(s.visible_points, 2u);
    EXPECT_EQ(s.structural_lines_count, 1u);
    EXPECT_EQ(s.surfaces_count, 0u);
    // The optional is dereferenced below, so the test must stop here if it is empty.
    ASSERT_TRUE(s.bounds);
    ASSERT_TRUE(s.project_area);
    EXPECT_DOUBLE_EQ(*s.project_area, 8.0);
    // Without points the bounds and area are absent, not zero.
    const ProjectStatistics none = Project().get_statistics();
    EXPECT_FALSE(none.bounds);
    EXPECT_FALSE(none.project_area);
}

TEST(Project, ValidationReport) {
    using V = std::vector<QString>;
    struct Case {
        Project project;
        V errors, warnings;
    };
    Project bad_settings = with_points({Point3D(0, 0, 0), Point3D(1, 1, 0), Point3D(2, 0, 0)});
    // Assigning the field bypasses the constructor's checks, so validate() has to test the
    // settings again.
    bad_settings.settings.kriging_alpha = 3;
    Project all_hidden = with_points({Point3D(0, 0, 0, "", "", false), Point3D(1, 1, 0, "", "", false),
                                      Point3D(2, 0, 0, "", "", false)});
    // The one-line error goes with bounds of zero width or height, as when every y is 3. Points
    // (0, 0) and (1, 1) have 1 by 1 bounds and get only the too-few-points warning.
    const Case cases[] = {
        {Project(), {}, {"Проект не содержит точек"}},
        // One visible point: both the warning and the zero-width bounds.
        {with_points({Point3D(5, 5, 5)}),
         {"Все точки лежат на одной линии"},
         {"Недостаточно точек для построения поверхности (минимум 3)"}},
        {with_points({Point3D(0, 0, 0), Point3D(1, 1, 0)}), {}, {"Недостаточно точек для построения поверхности (минимум 3)"}},
        {with_points({Point3D(0, 3, 0), Point3D(1, 3, 0), Point3D(2, 3, 0)}), {"Все точки лежат на одной линии"}, {}},
        {with_points({Point3D(0, 0, 0), Point3D(1, 1, 0), Point3D(2, 0, 0)}), {}, {}},
        // No bounds: no collinearity error.
        {all_hidden, {}, {}},
        {bad_settings, {"Ошибка в настройках: Коэффициент смешивания должен быть от 0 до 1"}, {}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ValidationReport r = cases[i].project.validate();
        EXPECT_EQ(r.errors, cases[i].errors) << "case " << i;
        EXPECT_EQ(r.warnings, cases[i].warnings) << "case " << i;
    }
}

TEST(Project, MapFormRoundTrip) {
    Project p(ProjectSettings("Участок", "/x", 500, 0.5, 4, 0.25));
    p.points.add_point(Point3D(1, 2, 3, "p1", "угол"));
    p.points.add_point(Point3D(4, 5, 6, "p2", "", false));
    // Surfaces and terrain symbols are filled here because the map form writes both lists empty,
    // so the project read back has none.
    p.surfaces.push_back(Json::object({{"k", 1}}));
    p.terrain_symbols.push_back(Json(2));
    p.mark_modified();
    const Json d = p.to_dict();
    // Collecting the keys by iteration checks their order too, which comparing two Json values
    // need not do.
    std::vector<std::string> keys;
    for (auto it = d.begin(); it != d.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "settings", "points", "surfaces", "contours",
                                              "structural_lines", "terrain_symbols"}));
    EXPECT_TRUE(d["surfaces"].empty());
    EXPECT_TRUE(d["terrain_symbols"].empty());

    const Project back = Project::from_dict(d);
    // The modified flag set before writing is not carried over: a project just read counts as
    // unmodified.
    EXPECT_FALSE(back.is_modified());
    EXPECT_EQ(back.to_dict(), d);
    EXPECT_EQ(back.settings.name, "Участок");
    ASSERT_EQ(back.points.size(), 2u);
    EXPECT_EQ(back.points[1], Point3D(4, 5, 6, "p2", "", false));
    EXPECT_TRUE(back.surfaces.empty());
    EXPECT_TRUE(back.terrain_symbols.empty());

    // Missing sections and optional point fields take defaults: version 1.0.0, scale 1000, empty
    // texts and a visible point.
    const Project bare = Project::from_dict(Json::parse(R"({"points": [{"x": 1, "y": 2, "z": 3}]})"));
    EXPECT_EQ(bare.version, "1.0.0");
    EXPECT_EQ(bare.settings.scale, 1000);
    EXPECT_EQ(bare.points[0], Point3D(1, 2, 3, "", "", true));
    EXPECT_EQ(Project::from_dict(Json::parse(R"({"version": "0.9"})")).version, "0.9");

    // Each failure has its own type: a missing coordinate is a key error, a wrong JSON type a type
    // error, and a well-typed value out of range a value error.
    EXPECT_THROW(Project::from_dict(Json::parse(R"({"points": [{"x": 1, "y": 2}]})")), RecordKeyError);
    EXPECT_THROW(Project::from_dict(Json::parse(R"({"points": [{"x": 1, "y": 2, "z": "3"}]})")), RecordTypeError);
    EXPECT_THROW(Project::from_dict(Json::parse(R"({"points": [1]})")), RecordTypeError);
    EXPECT_THROW(Project::from_dict(Json::parse(R"({"settings": {"scale": -1}})")), RecordValueError);
    EXPECT_THROW(Project::from_dict(Json::parse("[]")), RecordTypeError);
}
