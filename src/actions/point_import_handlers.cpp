/*
 * Imports survey points from text, DXF and GeoJSON files into the open project. Each handler
 * checks for a project, asks for a file, reads it whole through read_import_file and passes the
 * bytes to the reader for its format. Text and DXF points then go through finish_load, which adds
 * them by one command and registers a repeat action. GeoJSON points are appended to the document
 * directly, so that handler marks the project dirty and refreshes the view itself.
 */
#include "actions/point_import_handlers.h"

#include "core/support/app_paths.h"
#include "core/commands/command_stack.h"
#include "core/commands/point_commands.h"
#include "exchange/point_readers.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <functional>

namespace {

// One diagnostic line on standard output.
void print_line(const QString& line) {
    // The line goes out as UTF-8 bytes, independent of the locale, and is flushed so that it
    // appears at once even when the output is redirected to a file.
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QString start_folder(AppContext& ctx) { return get_initial_directory(ctx.doc.properties); }

// The wording that differs between the text and DXF imports, so that finish_load can serve both.
struct LoadTexts {
    QString done;            // the information box, with %1 for the count
    QString nothing;         // the warning box when the file gave no point
    QString repeat_name;     // the "Repeat" entry
};

// The common end of the text and DXF imports: one undoable command for all points. The
// information box names the lines that were skipped for a bad number, if any.
void finish_load(AppContext& ctx, std::vector<PointPtr> points, const LoadTexts& texts,
                 std::function<void()> repeat, int skipped_lines = 0) {
    ShellPort& shell = ctx.shell;
    // Without points no command is run, so the undo history and the repeat entry stay as they
    // were.
    if (points.empty()) {
        shell.show_warning(QStringLiteral("Предупреждение"), texts.nothing);
        return;
    }
    // The first point and the count are taken now, because the vector is moved into the command
    // below and both are still needed afterwards.
    const PointPtr first = points.front();
    const int count = int(points.size());
    if (!execute_command(ctx.doc, std::make_shared<LoadPointsCommand>(ctx.doc, ctx.canvas, std::move(points)))) {
        // The command was logged and dropped: nothing was added, so say so.
        shell.show_critical(QStringLiteral("Ошибка"),
                            QStringLiteral("Не удалось добавить точки в проект"));
        return;
    }
    QString done = texts.done.arg(count);
    if (skipped_lines > 0)
        done += QLatin1Char('\n') + shell.tr(QStringLiteral("Пропущено строк: %1"), QStringLiteral("Skipped lines: %1"),
                                             QStringLiteral("跳過行數：%1"))
                                        .arg(skipped_lines);
    shell.show_information(QStringLiteral("Загрузка завершена"), done);
    // The points are already in the document, so a failing status bar or menu must not look like a
    // failed import. Each update has its own guard, so a failure in the first does not skip the
    // second.
    try {
        shell.update_statusbar_coords(first->north, first->east);
    } catch (...) {
    }
    try {
        shell.update_menu_state();
    } catch (...) {
    }
    // Registered last, so an empty or dropped import never replaces the previous repeat action.
    set_last_command(ctx.doc, texts.repeat_name, std::move(repeat));
}

}  // namespace

// The result is either the whole file or nothing: bytes is cleared at the start and again on each
// failure after reading, so a false return leaves no partial data behind. An empty file counts as
// success, and it is up to the reader to find no points in it.
bool read_import_file(const QString& path, QByteArray& bytes, QString& error, qint64 max_bytes) {
    bytes.clear();
    const QFileInfo info(path);
    // Tested before opening, so that a folder gets a plain reason of its own rather than whatever
    // error the platform gives for opening one.
    if (info.isDir()) {
        error = QStringLiteral("Is a directory: '%1'").arg(path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: '%2'").arg(file.errorString(), path);
        return false;
    }
    const qint64 size = file.size();
    // Rejects a file already known to be too large before any memory is spent on its contents.
    if (size > max_bytes) {
        // The size is rounded up to whole megabytes: one byte over a 256 MB limit is shown as 257
        // MB, where rounding down would give the puzzling "256 MB; at most 256 MB".
        error = QStringLiteral("the file is too large (%1 MB; at most %2 MB): '%3'")
                    .arg((size + 1024 * 1024 - 1) / (1024 * 1024))
                    .arg(max_bytes / (1024 * 1024))
                    .arg(path);
        return false;
    }
    // Read at most one byte more than allowed, so a file that grows meanwhile is caught too.
    bytes = file.read(max_bytes + 1);
    if (bytes.size() > max_bytes) {
        error = QStringLiteral("the file is too large (at most %1 MB): '%2'")
                    .arg(max_bytes / (1024 * 1024))
                    .arg(path);
        bytes.clear();
        return false;
    }
    // A read that fails part-way still returns the bytes it got, so the error state has to be
    // checked or a truncated file would pass as complete.
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("%1: '%2'").arg(file.errorString(), path);
        bytes.clear();
        return false;
    }
    return true;
}

void load_points_from_txt(AppContext& ctx) {
    if (!check_project_exists(ctx))
        return;
    ShellPort& shell = ctx.shell;
    const QString path = shell.get_open_file_name(
        shell.tr(QStringLiteral("Выберите файл с точками"), QStringLiteral("Select points file"),
                 QStringLiteral("選擇點文件")),
        start_folder(ctx),
        // "(*)" rather than "(*.*)": files without a dot in their name show as well.
        shell.tr(QStringLiteral("Текстовые файлы (*.txt);;Все файлы (*)"),
                 QStringLiteral("Text files (*.txt);;All files (*)"),
                 QStringLiteral("文本文件 (*.txt);;所有文件 (*)")));
    if (path.isEmpty())
        return;

    QByteArray bytes;
    QString error;
    if (!read_import_file(path, bytes, error)) {
        shell.show_critical(QStringLiteral("Ошибка"),
                            QStringLiteral("Не удалось прочитать файл:\n") + error);
        return;
    }
    // No separate status is checked here: a file that yields no points arrives at finish_load as
    // an empty list and gets the warning there.
    PointReadResult result = read_text_points(bytes);
    // The raw bytes are not needed once the points exist, and dropping them here keeps a large
    // file from staying in memory while the command runs and the box is open.
    bytes.clear();
    for (const QString& line : result.warnings)
        print_line(line);
    // The number of warnings serves as the number of skipped lines in the box. The repeat action
    // captures the context by reference, so the context must outlive it, and repeating opens the
    // file dialog again rather than reloading the same file.
    finish_load(ctx, std::move(result.points),
                {QStringLiteral("Успешно загружено %1 точек"),
                 QStringLiteral("Не удалось загрузить точки из файла"),
                 QStringLiteral("Загрузить из txt")},
                [&ctx]() { load_points_from_txt(ctx); }, int(result.warnings.size()));
}

void menu_points_load_dxf(AppContext& ctx) {
    if (!check_project_exists(ctx))
        return;
    ShellPort& shell = ctx.shell;
    const QString path = shell.get_open_file_name(
        shell.tr(QStringLiteral("Выберите DXF файл с точками"),
                 QStringLiteral("Select DXF file with points"),
                 QStringLiteral("選擇包含點的 DXF 文件")),
        start_folder(ctx),
        shell.tr(QStringLiteral("DXF файлы (*.dxf);;Все файлы (*)"),
                 QStringLiteral("DXF files (*.dxf);;All files (*)"),
                 QStringLiteral("DXF 文件 (*.dxf);;所有文件 (*)")));
    if (path.isEmpty())
        return;

    // Built before the file is read, because the "nothing loaded" text is also used when reading
    // or parsing fails.
    const LoadTexts texts{
        QStringLiteral("Успешно загружено %1 точек из DXF файла"),
        QStringLiteral("Не удалось загрузить точки из DXF файла или файл не содержит точек с "
                       "координатой Z"),
        QStringLiteral("Загрузить из dxf")};
    QByteArray bytes;
    QString error;
    // When the file cannot be read, this result stays as constructed and error holds the reason.
    // The failure branch below therefore relies on ok being false by default.
    PointReadResult result;
    if (read_import_file(path, bytes, error)) {
        result = read_dxf_points(bytes);
        error = result.error;
    }
    bytes.clear();
    if (!result.ok) {
        // The exact reason goes to standard output only; the box shows the general text for a file
        // without usable points.
        print_line(QStringLiteral("Error parsing DXF file: ") + error);
        shell.show_warning(QStringLiteral("Предупреждение"), texts.nothing);
        return;
    }
    finish_load(ctx, std::move(result.points), texts, [&ctx]() { menu_points_load_dxf(ctx); });
}

void menu_points_load_geojson(AppContext& ctx) {
    if (!check_project_exists(ctx))
        return;
    ShellPort& shell = ctx.shell;
    const QString title = shell.tr(QStringLiteral("Загрузить из GeoJSON"),
                                   QStringLiteral("Load from GeoJSON"),
                                   QStringLiteral("從 GeoJSON 載入"));
    const QString path = shell.get_open_file_name(
        title, start_folder(ctx),
        shell.tr(QStringLiteral("GeoJSON файлы (*.geojson *.json)"),
                 QStringLiteral("GeoJSON files (*.geojson *.json)"),
                 QStringLiteral("GeoJSON 文件 (*.geojson *.json)")));
    if (path.isEmpty())
        return;

    // Shared by the failed read and the failed parse, so both appear under the same title and
    // wording.
    const auto load_error = [&](const QString& error) {
        shell.show_critical(title, shell.tr(QStringLiteral("Ошибка загрузки: %1"),
                                            QStringLiteral("Load error: %1"),
                                            QStringLiteral("載入錯誤：%1"))
                                       .arg(error));
    };
    QByteArray bytes;
    QString error;
    if (!read_import_file(path, bytes, error)) {
        load_error(error);
        return;
    }
    PointReadResult result = read_geojson_points(bytes, int(ctx.doc.points.size()));
    bytes.clear();
    // Tested before ok, so that a file which is not GeoJSON gets this warning instead of a load
    // error.
    if (result.not_geojson) {
        shell.show_warning(title, shell.tr(QStringLiteral("Некорректный GeoJSON"),
                                           QStringLiteral("Invalid GeoJSON"),
                                           QStringLiteral("無效的 GeoJSON")));
        return;
    }
    if (!result.ok) {
        load_error(result.error);
        return;
    }
    if (result.points.empty()) {
        shell.show_information(title, shell.tr(QStringLiteral("Точек не найдено"),
                                               QStringLiteral("No points found"),
                                               QStringLiteral("未找到點")));
        return;
    }

    // The whole file has been read: all its points go in together.
    const int count = int(result.points.size());
    // Appending keeps the existing points and their order. No command is involved, so this import
    // adds no undo step and sets no repeat action.
    ctx.doc.points.insert(ctx.doc.points.end(), result.points.begin(), result.points.end());
    // Only a file without a single height gets the warning: 40 points with 0 heights end here,
    // while 40 points with 12 heights get the plain summary with both counts.
    if (result.points_with_height == 0) {
        shell.show_warning(
            title,
            shell.tr(QStringLiteral("Загружено точек: %1\n\nВнимание: В загруженном массиве "
                                    "GeoJSON отсутствуют высоты (Z-координаты).\n\nВы можете "
                                    "создать только ситуационные объекты (Точки, Условные "
                                    "знаки).\n\nДля построения TIN и горизонталей загрузите "
                                    "массив с координатами XYZ."),
                     QStringLiteral("Loaded points: %1\n\nWarning: The loaded GeoJSON does not "
                                    "contain elevations (Z-coordinates).\n\nYou can only create "
                                    "situational objects (Points, Symbols).\n\nTo build TIN and "
                                    "contours, load a dataset with XYZ coordinates."),
                     QStringLiteral("已載入點：%1\n\n警告：載入的 GeoJSON 不包含高程（Z 座標）。"
                                    "\n\n您只能創建情境對象（點、符號）。\n\n要構建 TIN 和等高線，"
                                    "請載入包含 XYZ 座標的數據集。"))
                .arg(count));
    } else {
        shell.show_information(
            title, shell.tr(QStringLiteral("Загружено точек: %1\nТочек с высотами: %2"),
                            QStringLiteral("Loaded points: %1\nPoints with elevations: %2"),
                            QStringLiteral("已載入點：%1\n帶高程的點：%2"))
                       .arg(count)
                       .arg(result.points_with_height));
    }
    ctx.doc.project_dirty = true;
    // The points are in the document by now, so a failed redraw does not turn the import into an
    // error.
    try {
        ctx.canvas.refresh_view();
    } catch (...) {
    }
}
