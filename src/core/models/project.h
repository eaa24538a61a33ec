#pragma once

// The project records of the record package (see point_cloud.h): settings, the point
// cloud and the map form. Not the running document's project file.

#include "core/models/point_cloud.h"

#include <QString>
#include <optional>
#include <vector>

namespace record_package {

// The settings of a package project. Here the index step is a count of contour
// intervals: the index interval is contour_step x thick_contour_step.
struct ProjectSettings {
    QString name = QStringLiteral("Новый проект");
    QString location;
    long long scale = 1000;
    double contour_step = 1.0;
    long long thick_contour_step = 5;
    double kriging_alpha = 0.5;

    // The defaults.
    ProjectSettings() = default;
    // Validates (RecordValueError, see validate()).
    ProjectSettings(QString name_, QString location_, long long scale_, double contour_step_,
                    long long thick_contour_step_, double kriging_alpha_);

    // In this order: scale, contour step, index step, mixing coefficient; the first
    // failing check throws RecordValueError with its message.
    void validate() const;
    double thick_contour_interval() const { return contour_step * double(thick_contour_step); }

    Json to_dict() const;
    // Members by field name, each optional (default when missing); an unknown member
    // gives RecordKeyError, a value of the wrong kind RecordTypeError; then validates.
    static ProjectSettings from_dict(const Json& values);
};

// The six counts and the extent of a project.
struct ProjectStatistics {
    std::size_t points_count = 0;
    std::size_t visible_points = 0;
    std::size_t surfaces_count = 0;
    std::size_t contours_count = 0;
    std::size_t structural_lines_count = 0;
    std::size_t terrain_symbols_count = 0;
    std::optional<Bounds3D> bounds;
    std::optional<double> project_area;  // (max_x - min_x) x (max_y - min_y) of the bounds
};

// What validate() found.
struct ValidationReport {
    std::vector<QString> errors;
    std::vector<QString> warnings;
};

// A package project: settings, points, four record lists the package leaves to its
// users, a file path and a modified flag.
class Project {
public:
    Project() = default;
    explicit Project(ProjectSettings s) : settings(std::move(s)) {}

    ProjectSettings settings;
    PointCollection points;
    std::vector<Json> surfaces;
    std::vector<Json> contours;
    std::vector<Json> structural_lines;
    std::vector<Json> terrain_symbols;
    QString version = QString::fromLatin1(kPackageVersion);

    const std::optional<QString>& file_path() const { return file_path_; }
    // A non-empty path also makes its parent folder the settings' location; an empty
    // one clears the path.
    void set_file_path(const QString& path);

    bool is_modified() const { return modified_; }
    void mark_modified() { modified_ = true; }
    void mark_saved() { modified_ = false; }

    // The file's name without its extension when a path is set, else the settings' name.
    QString project_name() const;
    ProjectStatistics get_statistics() const;
    // Empties the points and the four lists and marks the project modified.
    void clear_all_data();
    bool has_data() const;
    ValidationReport validate() const;

    Json to_dict() const;
    // A new project from the map form, marked saved. Settings from "settings" (defaults
    // when missing), version from "version" ("1.0.0" when missing), a point per element
    // of "points"; the four lists start empty.
    static Project from_dict(const Json& values);

    // "Project 'name': 5 points, 0 surfaces, scale 1:1000".
    QString text() const;

private:
    std::optional<QString> file_path_;
    bool modified_ = false;
};

}  // namespace record_package
