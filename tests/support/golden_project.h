#pragma once

// The golden project "Тест" and the fixed clock its files were written at.

#include "core/models/project_document.h"
#include "core/support/local_clock.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

namespace golden_project {

inline const LocalDateTime kWhen{2024, 3, 5, 7, 8, 9, 123456};

class FixedClock {
public:
    explicit FixedClock(LocalDateTime t) { set_local_clock([t] { return t; }); }
    ~FixedClock() { set_local_clock({}); }
};

inline QByteArray golden(const char* name, const QString& folder) {
    QByteArray text = test_files::read_all(QStringLiteral(MIRVEL_TEST_DATA "/") + QLatin1String(name));
    EXPECT_FALSE(text.isEmpty()) << name;
    text.replace("@FOLDER@", folder.toUtf8());
    return text;
}

// A project named "Тест": one point, one boundary and one triangle through two points
// that are not (or no longer) among the points, one contour, two grid nodes.
inline void fill_golden_document(ProjectDocument& d, const QString& folder) {
    d.properties.project_name = QStringLiteral("Тест");
    d.properties.project_folder = folder;
    d.properties.survey_scale = QStringLiteral("500");
    d.properties.contour_height = QStringLiteral("0.25");
    d.properties.thick_contour_step = QStringLiteral("1");
    PointPtr a = make_point(QStringLiteral("1"), 5432100.125, 412345.5, 151.0, QStringLiteral("опора ЛЭП"));
    PointPtr b = make_point(QStringLiteral("2"), 5432110.0, 412345.5, 152.25);
    PointPtr c = make_point(QStringLiteral("3"), 5432105.0, 412360.75, 150.5);
    d.points.replace({a});
    d.completed_contours.replace({{a, b, c}});
    d.tin_triangles.replace({{a, b, c}});
    ElevationContour contour;
    contour.elevation = 151.0;
    contour.polylines = {{{412345.5, 5432100.125}, {412350.0, 5432105.0}, {412352.5, 5432103.75}}};
    contour.thick = true;
    d.elevation_contours.replace({contour});
    d.grid_nodes.replace({{412340.0, 5432100.0}, {412390.0, 5432100.0}});
}

inline ViewToggles golden_toggles() {
    ViewToggles t;
    t.show_point_heights = true;
    t.show_tin_surface = false;
    t.show_grid = false;  // not stored
    return t;
}

}  // namespace golden_project
