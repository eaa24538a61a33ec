/*
 * Runs the DXF export from the save dialog to the closing message box. The filter picked in the
 * dialog is turned into a format version, the exporter writes the document to the chosen path, and
 * its result decides between an error box and a success box. The document is handed to the
 * exporter but not changed here.
 */
#include "actions/dxf_export_handler.h"

#include "actions/export_messages.h"
#include "core/support/app_paths.h"
#include "exchange/dxf_export.h"

#include <QDir>

namespace {

QString tr3(const ShellPort& shell, const char* ru, const char* en, const char* zh) {
    return shell.tr(QString::fromUtf8(ru), QString::fromUtf8(en), QString::fromUtf8(zh));
}

}  // namespace

// The year is the one part of the filter that is the same in all three languages, so the match
// does not depend on the interface language. "DXF files 2007 (*.dxf)" gives R2007, while the 2010
// filter and an empty string both fall through to R2010.
DxfVersion dxf_version_for_filter(const QString& filter) {
    if (filter.contains(QLatin1String("2000")))
        return DxfVersion::R2000;
    if (filter.contains(QLatin1String("2004")))
        return DxfVersion::R2004;
    if (filter.contains(QLatin1String("2007")))
        return DxfVersion::R2007;
    return DxfVersion::R2010;
}

void menu_file_save_dxf(AppContext& ctx) {
    if (!check_project_exists(ctx))
        return;
    ShellPort& shell = ctx.shell;
    const ProjectProperties& properties = ctx.doc.properties;
    const QString start =
        QDir(get_initial_directory(properties)).filePath(properties.project_name + QStringLiteral(".dxf"));
    const SaveFileChoice choice = shell.get_save_file_choice(
        tr3(shell, "Сохранить DXF", "Save DXF", "保存 DXF"), start,
        tr3(shell,
            "DXF файлы 2010 (*.dxf);;DXF файлы 2007 (*.dxf);;DXF файлы 2004 (*.dxf);;DXF файлы 2000 (*.dxf)",
            "DXF files 2010 (*.dxf);;DXF files 2007 (*.dxf);;DXF files 2004 (*.dxf);;DXF files 2000 (*.dxf)",
            "DXF 文件 2010 (*.dxf);;DXF 文件 2007 (*.dxf);;DXF 文件 2004 (*.dxf);;DXF 文件 2000 (*.dxf)"));
    // An empty path means the dialog was cancelled, which ends the command without a message.
    if (choice.path.isEmpty())
        return;
    const DxfVersion version = dxf_version_for_filter(choice.selected_filter);

    shell.show_status(tr3(shell, "Сохранение DXF...", "Saving DXF...", "正在保存 DXF..."));
    const DxfExportResult result = export_scene_to_dxf(ctx.doc, choice.path, version);
    // A missing write permission gets a translated sentence; for other failures the exporter's own
    // error text is shown as it is.
    if (!result.ok()) {
        const QString reason =
            result.status == DxfExportResult::Status::NoWritePermission
                ? tr3(shell, "Нет прав записи в выбранную папку.",
                      "No write permission for the selected folder.", "沒有對所選文件夾的寫入權限。")
                : result.error;
        shell.show_critical(tr3(shell, "Ошибка", "Error", "錯誤"),
                            tr3(shell, "Не удалось сохранить DXF: %1", "Failed to save DXF: %1",
                                "無法保存 DXF：%1")
                                .arg(reason));
        return;
    }

    shell.show_status(tr3(shell, "DXF сохранён: ", "DXF saved: ", "DXF 已保存：") + choice.path);
    QString text = tr3(shell, "Файл успешно сохранён:\n%1", "File saved successfully:\n%1",
                       "文件已成功保存：\n%1")
                       .arg(choice.path);
    // Refused patterns do not make the export fail, so they are only added as a second line to the
    // success text.
    if (result.refused_pattern_areas > 0)
        text += QLatin1Char('\n') + skipped_patterns_line(shell, result.refused_pattern_areas);
    try {
        shell.show_information(tr3(shell, "Сохранение DXF", "Save DXF", "保存 DXF"), text);
    } catch (...) {
        // The file is written; a box that cannot be shown changes nothing.
    }
}
