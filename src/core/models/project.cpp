/*
 * Turns project settings and a whole project into JSON maps and back, checks their values and sums
 * up their contents. Reading runs from Project::from_dict through ProjectSettings::from_dict and
 * the point collection, while the helpers at the top convert single values or throw
 * RecordTypeError. ProjectSettings::validate is shared: it throws during construction from values
 * and during reading, whereas Project::validate catches its exception and reports it as text. The
 * settings fields are public, so a direct assignment stays unchecked until one of these validate
 * calls.
 */
#include "core/models/project.h"

#include <QFileInfo>
#include <cmath>
#include <limits>
#include <string>

namespace record_package {

namespace {

QString text_of(const Json& value, const char* key) {
    if (!value.is_string())
        throw RecordTypeError(QStringLiteral("Поле %1 должно быть текстом").arg(QLatin1String(key)));
    return QString::fromStdString(value.get<std::string>());
}

double number_of(const Json& value, const char* key) {
    if (!value.is_number())
        throw RecordTypeError(QStringLiteral("Поле %1 должно быть числом").arg(QLatin1String(key)));
    return value.get<double>();
}

// A whole number: a JSON integer, or a floating-point value without a fraction that
// fits the field.
long long whole_of(const Json& value, const char* key) {
    const QString message = QStringLiteral("Поле %1 должно быть целым числом").arg(QLatin1String(key));
    // is_number_integer() is true for unsigned values too, so those are excluded here and go
    // through the range check below instead of wrapping to a negative number.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<long long>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
            throw RecordTypeError(message);
        return static_cast<long long>(u);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The limit lies just under 2^63 (about 9.223e18), which keeps the cast from overflowing.
        // 5.0 gives 5, while 5.5, NaN and infinity fall through to the throw.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
            return static_cast<long long>(d);
    }
    throw RecordTypeError(message);
}

// The last path component without its last extension (".json"); a name that starts
// with its only dot keeps it (".hidden").
QString stem_of(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Covers no dot (-1), a leading dot (0) and a trailing one, so "plan." stays whole. Only the
    // last extension goes: "a.b.json" gives "a.b".
    if (dot <= 0 || dot == name.size() - 1)
        return name;
    return name.left(dot);
}

}  // namespace

// ---- ProjectSettings ---------------------------------------------------------------

ProjectSettings::ProjectSettings(QString name_, QString location_, long long scale_,
                                 double contour_step_, long long thick_contour_step_,
                                 double kriging_alpha_)
    : name(std::move(name_)), location(std::move(location_)), scale(scale_),
      contour_step(contour_step_), thick_contour_step(thick_contour_step_),
      kriging_alpha(kriging_alpha_) {
    // A throw here leaves the constructor, so no object with refused values comes into being this
    // way.
    validate();
}

void ProjectSettings::validate() const {
    if (scale <= 0)
        throw RecordValueError(QStringLiteral("Масштаб должен быть больше 0"));
    // Written so that a NaN step is refused as well.
    if (!(contour_step > 0))
        throw RecordValueError(QStringLiteral("Высота сечения должна быть больше 0"));
    if (thick_contour_step <= 0)
        throw RecordValueError(QStringLiteral("Шаг утолщенных горизонталей должен быть больше 0"));
    // Both ends are allowed. NaN fails both comparisons, and the negation then refuses it.
    if (!(kriging_alpha >= 0 && kriging_alpha <= 1))
        throw RecordValueError(QStringLiteral("Коэффициент смешивания должен быть от 0 до 1"));
}

Json ProjectSettings::to_dict() const {
    // Json is the ordered variant, so the members come out in the order they are assigned here.
    Json out = Json::object();
    out["name"] = name.toStdString();
    out["location"] = location.toStdString();
    out["scale"] = scale;
    out["contour_step"] = contour_step;
    out["thick_contour_step"] = thick_contour_step;
    out["kriging_alpha"] = kriging_alpha;
    return out;
}

ProjectSettings ProjectSettings::from_dict(const Json& values) {
    if (!values.is_object())
        throw RecordTypeError(QStringLiteral("Настройки проекта должны быть объектом"));
    ProjectSettings s;
    // Walks the input's members rather than the known fields: this is how an unknown key is
    // noticed, and a missing one simply keeps its default.
    for (auto it = values.begin(); it != values.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        if (key == "name")
            s.name = text_of(v, "name");
        else if (key == "location")
            s.location = text_of(v, "location");
        else if (key == "scale")
            s.scale = whole_of(v, "scale");
        else if (key == "contour_step")
            s.contour_step = number_of(v, "contour_step");
        else if (key == "thick_contour_step")
            s.thick_contour_step = whole_of(v, "thick_contour_step");
        else if (key == "kriging_alpha")
            s.kriging_alpha = number_of(v, "kriging_alpha");
        else
            throw RecordKeyError(
                QStringLiteral("Неизвестное поле настроек: %1").arg(QString::fromStdString(key)));
    }
    // Runs once after all members are read, so which range error is reported does not depend on
    // their order in the map.
    s.validate();
    return s;
}

// ---- Project -----------------------------------------------------------------------

void Project::set_file_path(const QString& path) {
    if (path.isEmpty()) {
        // Clearing the path leaves settings.location as it was.
        file_path_.reset();
        return;
    }
    file_path_ = path;
    // "/data/site/plan.json" gives "/data/site"; a bare "plan.json" gives ".".
    settings.location = QFileInfo(path).path();
}

QString Project::project_name() const {
    if (file_path_)
        return stem_of(*file_path_);
    return settings.name;
}

ProjectStatistics Project::get_statistics() const {
    ProjectStatistics s;
    s.points_count = points.size();
    s.visible_points = points.get_visible_points().size();
    s.surfaces_count = surfaces.size();
    s.contours_count = contours.size();
    s.structural_lines_count = structural_lines.size();
    s.terrain_symbols_count = terrain_symbols.size();
    s.bounds = points.get_bounds();
    // The bounds cover visible points only, so with none visible the area has no value rather than
    // 0. An extent of 10 by 20 gives 200.
    if (s.bounds)
        s.project_area = (s.bounds->max_x - s.bounds->min_x) * (s.bounds->max_y - s.bounds->min_y);
    return s;
}

void Project::clear_all_data() {
    points.clear();
    surfaces.clear();
    contours.clear();
    structural_lines.clear();
    terrain_symbols.clear();
    // The settings, version and file path are kept; only the contents go.
    mark_modified();
}

bool Project::has_data() const {
    return !points.empty() || !surfaces.empty() || !contours.empty() ||
           !structural_lines.empty() || !terrain_symbols.empty();
}

ValidationReport Project::validate() const {
    ValidationReport r;
    try {
        settings.validate();
    } catch (const RecordValueError& e) {
        // settings.validate() stops at its first failing check, so at most one settings error is
        // reported, and the checks below still run.
        r.errors.push_back(QStringLiteral("Ошибка в настройках: ") + e.message());
    }
    // Hidden points count here, unlike in the extent check below, which sees only visible ones.
    if (points.empty())
        r.warnings.push_back(QStringLiteral("Проект не содержит точек"));
    else if (points.size() < 3)
        r.warnings.push_back(QStringLiteral("Недостаточно точек для построения поверхности (минимум 3)"));
    if (const auto b = points.get_bounds()) {
        // A zero extent in x or y is the test: (5, 0) and (5, 9) give 5 - 5 = 0. A single visible
        // point gives 0 by 0 and is reported too.
        if (b->max_x - b->min_x == 0 || b->max_y - b->min_y == 0)
            r.errors.push_back(QStringLiteral("Все точки лежат на одной линии"));
    }
    return r;
}

Json Project::to_dict() const {
    Json out = Json::object();
    out["version"] = version.toStdString();
    out["settings"] = settings.to_dict();
    Json pts = Json::array();
    // Hidden points are written as well.
    for (const Point3D& p : points)
        pts.push_back(p.to_dict());
    out["points"] = std::move(pts);
    // The four keys are written as empty arrays whatever the lists hold, and from_dict does not
    // read them.
    for (const char* key : {"surfaces", "contours", "structural_lines", "terrain_symbols"})
        out[key] = Json::array();
    return out;
}

Project Project::from_dict(const Json& values) {
    if (!values.is_object())
        throw RecordTypeError(QStringLiteral("Проект должен быть объектом"));
    Project p;
    // Each top-level member is optional, and other names are ignored here, while an unknown name
    // inside "settings" throws. An exception from any step discards the local project, so the
    // caller never gets a half-read one.
    if (const auto it = values.find("settings"); it != values.end())
        p.settings = ProjectSettings::from_dict(*it);
    if (const auto it = values.find("version"); it != values.end())
        p.version = text_of(*it, "version");
    if (const auto it = values.find("points"); it != values.end())
        p.points.add_points(*it);
    p.mark_saved();
    return p;
}

QString Project::text() const {
    return QStringLiteral("Project '%1': %2 points, %3 surfaces, scale 1:%4")
        .arg(project_name())
        .arg(points.size())
        .arg(surfaces.size())
        .arg(settings.scale);
}

}  // namespace record_package
