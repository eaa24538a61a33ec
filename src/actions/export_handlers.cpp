/*
 * Exports the document as OBJ, GeoJSON or PDF from one save dialog. The chosen filter first
 * completes the path, then the ending of the completed path selects the writer. Writers report
 * failure by exception, which becomes an error box, while areas left without their pattern are
 * counted and mentioned in the success box. One table of endings drives both steps.
 */
#include "actions/export_handlers.h"

#include "actions/export_messages.h"
#include "core/support/app_paths.h"
#include "exchange/geojson_writer.h"
#include "exchange/obj_writer.h"
#include "exchange/pdf_writer.h"

#include <QDir>
#include <exception>

namespace {

// One row serves both lookups: the pattern recognises the chosen filter and the ending completes
// or classifies the path. A new format needs a row here, a filter in export_filters and a case in
// the export switch.
struct FormatEnding {
    const char* pattern;  // as the filter writes it
    const char* ending;
    ExportFormat format;
};
const FormatEnding kEndings[] = {
    {"*.obj", ".obj", ExportFormat::Obj},
    {"*.geojson", ".geojson", ExportFormat::GeoJson},
    {"*.pdf", ".pdf", ExportFormat::Pdf},
};

QString export_title(ShellPort& shell) {
    return shell.tr(QStringLiteral("Экспорт"), QStringLiteral("Export"), QStringLiteral("導出"));
}

}  // namespace

QString export_filters() { return QStringLiteral("OBJ (*.obj);;GeoJSON (*.geojson);;PDF (*.pdf)"); }

QString export_path_for_filter(const QString& path, const QString& selected_filter) {
    // The table's patterns are lower case, so the filter is lowered once to make the search
    // independent of case.
    const QString filter = selected_filter.toLower();
    for (const FormatEnding& e : kEndings)
        if (filter.contains(QLatin1String(e.pattern))) {
            if (!path.endsWith(QLatin1String(e.ending), Qt::CaseInsensitive))
                return path + QLatin1String(e.ending);
            return path;
        }
    return path;
}

ExportFormat export_format_of(const QString& path) {
    for (const FormatEnding& e : kEndings)
        if (path.endsWith(QLatin1String(e.ending), Qt::CaseInsensitive))
            return e.format;
    return ExportFormat::Unknown;
}

void menu_file_export(AppContext& ctx) {
    if (!check_project_exists(ctx))
        return;
    ShellPort& shell = ctx.shell;
    const ProjectProperties& props = ctx.doc.properties;
    // The suggested name has no extension, because the format is still open until a filter is
    // chosen.
    const QString start = QDir(get_initial_directory(props)).filePath(props.project_name);
    const SaveFileChoice choice = shell.get_save_file_choice(
        shell.tr(QStringLiteral("Экспорт в ..."), QStringLiteral("Export..."), QStringLiteral("導出...")),
        start, export_filters());
    if (choice.path.isEmpty())
        return;
    // The path is completed before its format is read, so the filter wins over a typed ending:
    // plan.obj with the PDF filter becomes plan.obj.pdf and is written as PDF.
    const QString path = export_path_for_filter(choice.path, choice.selected_filter);
    const ExportFormat format = export_format_of(path);
    if (format == ExportFormat::Unknown) {
        shell.show_warning(export_title(shell),
                           shell.tr(QStringLiteral("Неизвестный формат файла:\n%1"),
                                    QStringLiteral("Unknown file format:\n%1"),
                                    QStringLiteral("未知的文件格式：\n%1"))
                               .arg(path));
        return;
    }
    // Stays 0 for OBJ, whose writer gets only the triangles and reports no refused areas.
    int skipped_patterns = 0;
    try {
        switch (format) {
        case ExportFormat::Obj:
            obj_export::write_obj(path, ctx.doc.tin_triangles);
            break;
        case ExportFormat::GeoJson:
            skipped_patterns = geojson_export::write_geojson(path, ctx.doc).refused_areas;
            break;
        case ExportFormat::Pdf:
            skipped_patterns =
                pdf_export::write_pdf(path, ctx.doc, shell.view_toggles()).refused_areas;
            break;
        // Already handled by the return above; the case keeps the switch complete over the enum.
        case ExportFormat::Unknown:
            break;
        }
    } catch (const std::exception& e) {
        shell.show_critical(export_title(shell),
                            shell.tr(QStringLiteral("Не удалось экспортировать файл:\n%1"),
                                     QStringLiteral("Failed to export file:\n%1"),
                                     QStringLiteral("無法導出文件：\n%1"))
                                .arg(QString::fromUtf8(e.what())));
        return;
    }
    QString text = shell.tr(QStringLiteral("Файл успешно сохранён:\n%1"),
                            QStringLiteral("File saved successfully:\n%1"),
                            QStringLiteral("文件已成功保存：\n%1"))
                       .arg(path);
    if (skipped_patterns > 0)
        text += QLatin1Char('\n') + skipped_patterns_line(shell, skipped_patterns);
    shell.show_information(export_title(shell), text);
}
