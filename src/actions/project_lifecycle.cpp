/*
 * Carries a project through new, open, save, save as and close. The shared state is the document:
 * its properties tell whether a project is open, its lists hold the content, and its dirty flag is
 * cleared once a file has been written or loaded. New and Open first close an open project, and
 * closing first tries to save it, so a refusal there stops the whole chain. After the document
 * changes, the shell's fields, labels and menus and the canvas are brought up to date.
 */
#include "actions/project_lifecycle.h"

#include "core/support/background_release.h"

#include "core/support/app_info.h"

#include "core/support/app_paths.h"
#include "core/contours/contours.h"
#include "core/support/error_repr.h"
#include "core/support/local_clock.h"
#include "core/io/project_file_reader.h"
#include "core/io/project_file_writer.h"

#include <QDir>
#include <QFileInfo>

#include <iostream>

namespace {

QString tr3(const ShellPort& s, const char* ru, const char* en, const char* zh) {
    return s.tr(QString::fromUtf8(ru), QString::fromUtf8(en), QString::fromUtf8(zh));
}

QString placeholder_label(const ShellPort& s) {
    return tr3(s, "Название проекта", "Project name", "項目名稱");
}

// Works only inside a catch block: it rethrows the exception being handled to find its type, and a
// bare throw with none active would end the program. Exceptions not derived from std::exception
// are described by current_exception_repr.
QString exception_text() {
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return current_exception_repr();
    }
}

void show_save_error(AppContext& ctx, const QString& error) {
    ctx.shell.show_critical(tr3(ctx.shell, "Ошибка сохранения", "Save error", "保存錯誤"),
                            tr3(ctx.shell, "Не удалось сохранить проект:\n", "Failed to save project:\n",
                                "無法保存項目：\n") + error);
}

// The stem of a file name with only its last extension removed; leading dots do not
// start an extension (".json" stays ".json").
QString without_last_extension(const QString& file_name) {
    const int dot = file_name.lastIndexOf(QLatin1Char('.'));
    // Covers a name without a dot (-1) and one whose only dot comes first (0).
    if (dot <= 0)
        return file_name;
    // Some character before the last dot must be something other than a dot. "plan.v2.json" gives
    // "plan.v2", while "..json" has only a dot before its last one and is returned whole.
    for (int i = 0; i < dot; ++i)
        if (file_name[i] != QLatin1Char('.'))
            return file_name.left(dot);
    return file_name;
}

// Empties every list of the document in place and the stacks (New, Close, Open).
void reset_document(AppContext& ctx) {
    ProjectDocument& d = ctx.doc;
    d.points.clear_in_place();
    d.completed_contours.clear_in_place();
    d.tin_triangles.clear_in_place();
    d.structural_lines.clear_in_place();
    d.elevation_contours.clear_in_place();
    d.locked_edges.clear();
    d.surface_contours.clear_in_place();
    clear_symbol_layers(ctx);
    // The stacks are emptied together with the lists, since their commands were made for the
    // content that has just been removed and undoing one would act on a document it no longer
    // fits.
    d.undo_stack.clear();
    d.redo_stack.clear();
}

// Properties not assigned here keep their values. The folder is cleared, so the new state no
// longer points at where the previous project was stored.
void reset_properties(ProjectProperties& p, const QString& name) {
    p.project_name = name;
    p.project_folder.clear();
    p.survey_scale = QStringLiteral("1000");
    p.contour_height = QStringLiteral("0.5");
    p.thick_contour_step = QStringLiteral("5");
}

}  // namespace

QString properties_window_title(const QString& project_name) {
    return app_info::properties_title() + QStringLiteral(" - ") + project_name;
}

QString project_file_filter(const ShellPort& shell) {
    // "(*)" rather than "(*.*)": files without a dot in their name show as well.
    return tr3(shell, "JSON файлы (*.json);;Все файлы (*)", "JSON files (*.json);;All files (*)",
               "JSON 文件 (*.json);;所有文件 (*)");
}

// The name becomes a file name in both Save and autosave. A slash or backslash could lead into
// another folder, a null character would cut the path short in system calls, and "." and ".."
// stand for directories. Inner dots are fine: "plan.v2" passes.
bool is_usable_project_name(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0)) &&
           name != QLatin1String(".") && name != QLatin1String("..");
}

// An empty result means the name can be used, so callers test for emptiness rather than for a
// flag.
QString project_name_problem(const ShellPort& shell, const QString& name) {
    if (is_usable_project_name(name))
        return {};
    return tr3(shell, "Имя проекта не может быть именем файла: '", "The project name cannot be a file name: '",
               "項目名稱不能作為文件名：'") + name + QLatin1Char('\'');
}

// Tells its callers how a save ended: Stopped when there is no project to save, Declined when the
// user keeps the existing file, Failed with a reason that has already been shown in a box, and
// Saved. Exceptions not derived from std::exception, and those thrown outside the write step, pass
// through to the caller.
SaveResult save_project_checked(AppContext& ctx) {
    ProjectDocument& d = ctx.doc;
    ShellPort& shell = ctx.shell;
    using Outcome = SaveResult::Outcome;

    // Points without an open project are still worth saving, so only a document that has neither
    // stops here.
    if (d.points.empty() && !is_project_open(d.properties)) {
        shell.show_information(tr3(shell, "Сохранение", "Save", "保存"),
                               tr3(shell,
                                   "Ни один проект еще не открыт.\nСначала создайте новый проект или откройте существующий.",
                                   "No project is open yet.\nCreate a new project or open an existing one first.",
                                   "尚未打開任何項目。\n請先創建新項目或打開現有項目。"));
        return {Outcome::Stopped, {}};
    }
    if (!is_project_open(d.properties)) {
        shell.edit_project_properties();
        // The dialog returns no verdict, so the properties are tested again: if the project still
        // does not count as open, the save ends quietly.
        if (!is_project_open(d.properties))
            return {Outcome::Stopped, {}};
    }

    // Contours are written as they are shown: a TIN without contours gets them now, and
    // they stay in the document even when the save stops later.
    if (d.elevation_contours.empty() && !d.tin_triangles.empty()) {
        const ContourSettings cs = contour_settings_with_fallbacks(d.properties);
        // The contours are built in a local list and get the index rule there, so the document
        // receives only the finished list.
        std::vector<ElevationContour> generated =
            generate_elevation_contours(d.tin_triangles.copy(), cs.interval);
        apply_index_rule(generated, cs.index_step);
        d.elevation_contours.replace(std::move(generated));
    }

    const ProjectProperties& p = d.properties;
    // Checked after the properties dialog, which may have changed the name, and before any folder
    // is created for it.
    const QString problem = project_name_problem(shell, p.project_name);
    if (!problem.isEmpty()) {
        show_save_error(ctx, problem);
        return {Outcome::Failed, problem};
    }

    const QDir folder(p.project_folder);
    // Creates missing parent folders as well, so a project can be saved into a path that does not
    // exist yet.
    if (!folder.exists() && !QDir().mkpath(p.project_folder)) {
        const QString error = QStringLiteral("cannot create the folder '") + p.project_folder +
                              QLatin1Char('\'');
        shell.show_critical(tr3(shell, "Ошибка", "Error", "錯誤"),
                            tr3(shell, "Не удалось создать папку проекта:\n",
                                "Failed to create project folder:\n", "無法創建項目資料夾：\n") + error);
        return {Outcome::Failed, error};
    }

    // The extension is appended, never substituted: the project "plan.v2" is saved as
    // "plan.v2.json".
    const QString file_name = p.project_name + QStringLiteral(".json");
    const QString target = folder.filePath(file_name);
    // Save builds its target from the properties without a file dialog, so it has to ask about
    // overwriting itself. The default answer is No, which leaves the existing file untouched.
    if (QFileInfo::exists(target)) {
        const auto answer = shell.ask_question(
            tr3(shell, "Файл существует", "File exists", "文件已存在"),
            tr3(shell, "Файл '%1' уже существует.\nПерезаписать?", "File '%1' already exists.\nOverwrite?",
                "文件 '%1' 已存在。\n是否覆蓋？").arg(file_name),
            false, ShellPort::Answer::No);
        if (answer != ShellPort::Answer::Yes)
            return {Outcome::Declined, {}};
    }

    try {
        write_project_file(target, ProjectFileInput{d, shell.view_toggles(), nullptr,
                                                    ProjectFileForm::Save, local_now()});
    } catch (const std::exception& e) {
        const QString error = QString::fromUtf8(e.what());
        show_save_error(ctx, error);
        return {Outcome::Failed, error};
    }
    // Reached only after the write has succeeded, so a failed or declined save leaves the flag as
    // it was.
    d.project_dirty = false;
    shell.show_information(tr3(shell, "Сохранение завершено", "Save completed", "保存完成"),
                           tr3(shell, "Проект успешно сохранен:\n", "Project saved successfully:\n",
                               "項目已成功保存：\n") + target);
    return {Outcome::Saved, {}};
}

// Reduces the outcome to whether a file was written: Stopped, Declined and Failed all give false.
bool save_project(AppContext& ctx) {
    // An error Save has no box of its own for goes to the caller: the menu and exit
    // handlers run guarded, so the uncaught-error handler reports and logs it.
    return save_project_checked(ctx).outcome == SaveResult::Outcome::Saved;
}

// Gives the project the name and folder of the chosen file, and takes both back if the write
// fails. The properties change before the write because the writer gets the whole document and
// must see the new values.
bool save_project_as(AppContext& ctx) {
    ProjectDocument& d = ctx.doc;
    ShellPort& shell = ctx.shell;
    ProjectProperties& p = d.properties;

    const QString start = QDir(get_initial_directory(p)).filePath(p.project_name + QStringLiteral(".json"));
    const QString path = shell.get_save_file_name(
        tr3(shell, "Сохранить проект как", "Save project as", "項目另存為"), start,
        project_file_filter(shell));
    if (path.isEmpty())
        return false;

    const QString previous_name = p.project_name;
    const QString previous_folder = p.project_folder;
    const QFileInfo chosen(path);
    // Choosing plan.v2.json in a folder sets the name to "plan.v2" and the project folder to the
    // absolute path of that folder.
    p.project_name = without_last_extension(chosen.fileName());
    p.project_folder = chosen.absolutePath();

    try {
        const QString problem = project_name_problem(shell, p.project_name);
        // Thrown rather than shown directly, so that an unusable name takes the same path as a
        // failed write, including the return to the previous name. The text travels as UTF-8 and
        // is decoded the same way in exception_text.
        if (!problem.isEmpty())
            throw std::runtime_error(problem.toStdString());
        std::cout << "DEBUG: Save As: " << d.tin_triangles.size() << " triangles in the document"
                  << std::endl;
        // Unlike Save, this form also hands the shell's settings to the writer.
        const ProjectWriteStats stats = write_project_file(
            path, ProjectFileInput{d, shell.view_toggles(), &shell.settings(),
                                   ProjectFileForm::SaveAs, local_now()});
        std::cout << "DEBUG: Save As: " << stats.triangles_written << " triangles written"
                  << std::endl;
    } catch (...) {
        // The text is taken first, while the exception is still being handled. The old name and
        // folder are back in place before the error box opens, so the interface does not work with
        // a name that was never saved.
        const QString error = exception_text();
        p.project_name = previous_name;
        p.project_folder = previous_folder;
        show_save_error(ctx, error);
        return false;
    }

    d.project_dirty = false;
    shell.show_information(tr3(shell, "Сохранение завершено", "Save completed", "保存完成"),
                           tr3(shell, "Проект успешно сохранен как:\n", "Project saved as:\n",
                               "項目已另存為：\n") + path);
    // The project may have a new name now, which a plain Save does not cause unless its properties
    // dialog was shown.
    shell.set_window_title(properties_window_title(p.project_name));
    shell.update_menu_state();
    return true;
}

// Returns false only when saving failed and the user chose to keep the project; in that case the
// document has not been reset.
bool close_project(AppContext& ctx) {
    ShellPort& shell = ctx.shell;
    if (is_project_open(ctx.doc.properties)) {
        bool ask = false;
        QString error;
        try {
            const SaveResult r = save_project_checked(ctx);
            // Only Failed leads to the question below. After Saved, Declined or Stopped the
            // closing goes on.
            if (r.outcome == SaveResult::Outcome::Failed) {
                ask = true;
                error = r.error;
            }
        } catch (...) {
            // An exception that escapes the save is treated like a reported failure, so it cannot
            // end the closing without the user being asked.
            ask = true;
            error = exception_text();
        }
        if (ask) {
            // The default is No, so dismissing the question by its default answer keeps the
            // unsaved work open.
            const auto answer = shell.ask_question(
                tr3(shell, "Ошибка сохранения", "Save error", "保存錯誤"),
                tr3(shell, "Не удалось сохранить проект:\n%1\n\nЗакрыть проект без сохранения?",
                    "Failed to save project:\n%1\n\nClose project without saving?",
                    "無法保存項目：\n%1\n\n是否在不保存的情況下關閉？").arg(error),
                false, ShellPort::Answer::No);
            if (answer != ShellPort::Answer::Yes)
                return false;
        }
    }

    reset_document(ctx);
    reset_properties(ctx.doc.properties, default_project_name());
    shell.sync_property_fields();
    shell.set_project_label(placeholder_label(shell));
    shell.reset_statusbar_coords();
    // A failed language update is ignored, because the tools, the view, the menus and the settings
    // still have to follow the emptied document.
    try {
        shell.update_ui_language();
    } catch (...) {
    }
    ctx.canvas.reset_tools();
    ctx.canvas.refresh_view();
    shell.update_menu_state();
    shell.save_settings();
    return true;
}

// The reset below is not redundant after a close: when no project is open, close_project is
// skipped, yet the document may still hold content that must not end up in the new project.
void new_project(AppContext& ctx) {
    ShellPort& shell = ctx.shell;
    if (is_project_open(ctx.doc.properties) && !close_project(ctx))
        return;

    reset_properties(ctx.doc.properties, tr3(shell, "Новый проект", "New project", "新項目"));
    shell.sync_property_fields();
    reset_document(ctx);
    shell.set_project_label(placeholder_label(shell));
    shell.reset_statusbar_coords();
    shell.update_window_title();
    ctx.canvas.reset_tools();
    ctx.canvas.refresh_view();
    shell.update_menu_state();
    try {
        shell.edit_project_properties();
    } catch (...) {
        // The project then keeps its placeholder name and stays closed.
    }
}

// The current project is closed before the file dialog opens, so cancelling the dialog leaves no
// project open. The file is then read completely into a separate structure, and only after that
// does the document change.
void open_project(AppContext& ctx) {
    ShellPort& shell = ctx.shell;
    ProjectDocument& d = ctx.doc;
    if (is_project_open(d.properties) && !close_project(ctx))
        return;

    const QString path = shell.get_open_file_name(tr3(shell, "Открыть проект", "Open project", "打開項目"),
                                                  get_initial_directory(d.properties),
                                                  project_file_filter(shell));
    if (path.isEmpty())
        return;

    // Filled apart from the document, so a file that turns out to be unreadable half-way leaves no
    // mixture of old and new content.
    ProjectFileData data;
    try {
        data = read_project_file(path);
    } catch (...) {
        shell.show_critical(tr3(shell, "Ошибка загрузки", "Load error", "加載錯誤"),
                            tr3(shell, "Не удалось загрузить проект:\n", "Failed to load project:\n",
                                "無法加載項目：\n") + exception_text());
        return;
    }
    std::cout << "DEBUG: Open: " << data.triangles.size() << " triangles read, "
              << data.appended_triangle_vertices << " triangle vertices added to the points"
              << std::endl;

    // The whole file was read: the previous document goes, the file's takes its place.
    reset_document(ctx);
    d.properties = data.properties;
    // The lists are moved, so data must not be used for them afterwards; later steps take counts
    // and coordinates from the document. Locked edges and surface contours are not taken from the
    // file and stay empty after the reset.
    d.points.replace(std::move(data.points));
    d.completed_contours.replace(std::move(data.boundaries));
    d.tin_triangles.replace(std::move(data.triangles));
    d.elevation_contours.replace(std::move(data.contours));
    d.structural_lines.replace(std::move(data.structural_lines));
    d.forest_areas.replace(std::move(data.forest_areas));
    d.grass_areas.replace(std::move(data.grass_areas));
    d.bush_areas.replace(std::move(data.bush_areas));
    d.lawn_areas.replace(std::move(data.lawn_areas));
    d.stone_areas.replace(std::move(data.stone_areas));
    d.cliff_symbols.replace(std::move(data.cliff_symbols));
    d.rock_symbols.replace(std::move(data.rock_symbols));
    d.slope_symbols.replace(std::move(data.slope_symbols));
    d.slope_fortified_symbols.replace(std::move(data.slope_fortified_symbols));
    d.grid_nodes.replace(std::move(data.grid_nodes));
    // The reader's parse tree and the previous document are gone: their heap pages go
    // back now rather than at the next large allocation (an export's first table).
    return_free_memory_to_system();

    // The toggles are set as a whole, so the current grid toggle has to be carried over or the
    // call would overwrite it.
    ViewToggles toggles = data.toggles;
    toggles.show_grid = shell.view_toggles().show_grid;  // the grid toggle is not stored
    shell.set_view_toggles(toggles);
    shell.sync_property_fields();

    shell.set_project_label(d.properties.project_name);
    // A project may have no points, and front() on an empty list is not allowed.
    if (!d.points.empty())
        shell.update_statusbar_coords(d.points.front()->north, d.points.front()->east);
    shell.update_window_title();
    ctx.canvas.reset_tools();
    ctx.canvas.refresh_view();
    // Fitting needs some content to fit to, so a project without points keeps the current view.
    if (!d.points.empty())
        ctx.canvas.fit_to_content();
    shell.update_menu_state();
    // Cleared after the lists have been replaced and the shell updated, so a flag set along the
    // way does not mark a freshly opened project as changed.
    d.project_dirty = false;

    // The three values are filled in by one arg call, which replaces all markers in a single pass.
    // With chained calls, a file name containing "%2" would be taken for a marker.
    shell.show_information(tr3(shell, "Загрузка завершена", "Load complete", "加載完成"),
                           tr3(shell, "Проект успешно загружен:\n%1\nТочек: %2\nКонтуров: %3",
                               "Project loaded successfully:\n%1\nPoints: %2\nContours: %3",
                               "項目已成功加載：\n%1\n點數：%2\n等高線：%3")
                               .arg(QFileInfo(path).fileName(), QString::number(d.points.size()),
                                    QString::number(d.completed_contours.size())));
}
