/*
 * Reads and writes the global settings as a JSON file with two sections. Loading starts from the
 * defaults, parses the whole file, then assigns the members one by one through small converters
 * that throw on a wrong type, each throw becoming one printed line. Two rules run last on the
 * result: without a truthy "_customized" the global values return to their defaults, and a blank
 * or placeholder autosave path becomes the default folder. Saving sets "_customized" itself, so
 * that the next load keeps what was saved.
 */
#include "gui/settings_file.h"

#include "core/support/app_paths.h"

#include <QFile>
#include <QSaveFile>
#include <cmath>
#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

using ordered_json = nlohmann::ordered_json;

namespace settings_file {

namespace {

void print_line(const QString& text) {
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
    // Flushed at once, so the line is not held back in the buffer when standard output is a pipe
    // or a file.
    std::fflush(stdout);
}

// Truthiness of the "_customized" member: false, null, 0 and empty values are false.
bool is_truthy(const ordered_json& value) {
    switch (value.type()) {
    case ordered_json::value_t::null: return false;
    case ordered_json::value_t::boolean: return value.get<bool>();
    case ordered_json::value_t::number_integer:
    case ordered_json::value_t::number_unsigned:
    case ordered_json::value_t::number_float: return value.get<double>() != 0.0;
    case ordered_json::value_t::string: return !value.get<std::string>().empty();
    case ordered_json::value_t::array:
    case ordered_json::value_t::object: return !value.empty();
    default: return true;
    }
}

// A missing or null section counts as an empty one. The result refers into root or to the caller's
// empty object, so both must outlive it.
const ordered_json& member_object(const ordered_json& root, const char* key,
                                  const ordered_json& empty) {
    auto it = root.find(key);
    if (it == root.end() || it->is_null())
        return empty;
    if (!it->is_object())
        throw std::runtime_error(std::string("'") + key + "' is not an object");
    return *it;
}

// Whole numbers for the interval and the cursor size; a fractional value is rounded.
int whole_number(const ordered_json& value, const char* key) {
    if (!value.is_number() || value.is_boolean())
        throw std::runtime_error(std::string("'") + key + "' is not a number");
    const double d = value.get<double>();
    // The range is checked while the value is still a double, because converting an out-of-range
    // one to int would be undefined. 1e10 is refused here.
    if (!std::isfinite(d) || d > std::numeric_limits<int>::max() ||
        d < std::numeric_limits<int>::min())
        throw std::runtime_error(std::string("'") + key + "' is out of range");
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    return int(std::lround(d));
}

QString text_value(const ordered_json& value, const char* key) {
    if (!value.is_string())
        throw std::runtime_error(std::string("'") + key + "' is not a text");
    return QString::fromStdString(value.get<std::string>());
}

bool boolean_value(const ordered_json& value, const char* key) {
    if (value.is_boolean())
        return value.get<bool>();
    // Whole numbers pass as booleans, 0 as false and 1 or -3 as true; a fractional type such as
    // 1.0 is refused.
    if (value.is_number_integer() || value.is_number_unsigned())
        return value.get<long long>() != 0;
    throw std::runtime_error(std::string("'") + key + "' is not a boolean");
}

}  // namespace

QString file_name() { return QStringLiteral("mirvel_settings.json"); }

GlobalSettings defaults() {
    GlobalSettings s;
    s.is_dark_theme = false;
    s.autosave_path = default_autosave_folder();
    s.autosave_interval = 5;
    s.cross_cursor_size = 50;
    s.language = QStringLiteral("Русский");
    return s;
}

void load_settings(GlobalSettings& settings, const QString& path) {
    // Assigned before the first early return, so the caller gets a complete set of values on every
    // path.
    settings = defaults();
    if (!QFile::exists(path))
        return;
    const auto report = [](const std::exception& e) {
        print_line(QStringLiteral("Error loading settings: ") + QString::fromUtf8(e.what()));
    };
    ordered_json root;
    // Errors in this block concern the file as a whole. No member has been assigned yet, so
    // returning leaves the defaults in place.
    try {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        const QByteArray bytes = file.readAll();
        root = ordered_json::parse(bytes.constData(), bytes.constData() + bytes.size());
        if (!root.is_object())
            throw std::runtime_error("the settings are not a JSON object");
    } catch (const std::exception& e) {
        report(e);
        return;
    }

    // Each member on its own: a bad one keeps its default and the others are still read.
    const ordered_json empty = ordered_json::object();
    // The return type is spelled out because a deduced one would copy the section. A section of
    // the wrong type is reported once and then read as empty, so its members are simply absent.
    const auto section = [&](const char* key) -> const ordered_json& {
        try {
            return member_object(root, key, empty);
        } catch (const std::exception& e) {
            report(e);
            return empty;
        }
    };
    // The converter inside assign throws before the assignment takes place, so a bad value leaves
    // the default untouched.
    const auto read = [&](const ordered_json& object, const char* key, auto assign) {
        const auto it = object.find(key);
        if (it == object.end())
            return;
        try {
            assign(*it);
        } catch (const std::exception& e) {
            report(e);
        }
    };
    const ordered_json& application = section("application");
    const ordered_json& global = section("global_settings");
    read(application, "dark_theme",
         [&](const ordered_json& v) { settings.is_dark_theme = boolean_value(v, "dark_theme"); });
    read(global, "autosave_path",
         [&](const ordered_json& v) { settings.autosave_path = text_value(v, "autosave_path"); });
    read(global, "autosave_interval",
         [&](const ordered_json& v) { settings.autosave_interval = whole_number(v, "autosave_interval"); });
    read(global, "cursor_size",
         [&](const ordered_json& v) { settings.cross_cursor_size = whole_number(v, "cursor_size"); });
    read(global, "language", [&](const ordered_json& v) { settings.language = text_value(v, "language"); });

    // Always, whatever was wrong above.
    auto customized = global.find("_customized");
    // A file with "autosave_interval": 10 but no "_customized" therefore loads as 5. The dark
    // theme is not reset, since it belongs to the other section.
    if (customized == global.end() || !is_truthy(*customized)) {
        const GlobalSettings fresh = defaults();
        settings.autosave_path = fresh.autosave_path;
        settings.autosave_interval = fresh.autosave_interval;
        settings.cross_cursor_size = fresh.cross_cursor_size;
        settings.language = fresh.language;
    }
    // The trimmed copy serves only the test: "  " and " AutoSave " both give the default folder,
    // while any other path keeps its blanks.
    const QString trimmed = settings.autosave_path.trimmed();
    if (trimmed.isEmpty() || trimmed.compare(QLatin1String("autosave"), Qt::CaseInsensitive) == 0)
        settings.autosave_path = default_autosave_folder();
}

QByteArray serialize(const GlobalSettings& settings) {
    // ordered_json keeps insertion order, so the order of the assignments below is the order in
    // the file.
    ordered_json root = ordered_json::object();
    root["application"]["dark_theme"] = settings.is_dark_theme;
    // Add no further member to root while this reference is in use: ordered_json holds its members
    // in a vector, which may move them when it grows.
    ordered_json& global = root["global_settings"];
    global["autosave_path"] = settings.autosave_path.toStdString();
    global["autosave_interval"] = settings.autosave_interval;
    global["cursor_size"] = settings.cross_cursor_size;
    global["language"] = settings.language.toStdString();
    global["_customized"] = true;
    // The false keeps letters outside ASCII unescaped, and the replace handler substitutes invalid
    // UTF-8 where the default one would throw.
    const std::string text = root.dump(4, ' ', false, ordered_json::error_handler_t::replace);
    return QByteArray(text.data(), int(text.size()));
}

bool save_settings(const GlobalSettings& settings, const QString& path, QString* error) {
    try {
        const QByteArray bytes = serialize(settings);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error(file.errorString().toStdString());
        if (file.write(bytes) != bytes.size())
            throw std::runtime_error(file.errorString().toStdString());
        // Only commit puts the temporary file in the place of the old one. A throw before it
        // leaves the previous settings as they were, and the unfinished file is discarded.
        if (!file.commit())
            throw std::runtime_error(file.errorString().toStdString());
        return true;
    } catch (const std::exception& e) {
        print_line(QStringLiteral("Error saving settings: ") + QString::fromUtf8(e.what()));
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
}

}  // namespace settings_file
