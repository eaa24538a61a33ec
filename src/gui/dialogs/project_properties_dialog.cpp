/*
 * Fills, checks and applies the project's name, folder and three numeric texts. The values travel
 * as one ProjectPropertiesValues: initial_project_properties derives it from the document, the
 * dialog's fields show it, validate_project_properties returns a trimmed copy on OK, and
 * apply_project_properties writes that copy to the document and refreshes the shell. The document
 * stays untouched until the dialog has been accepted. The numbers remain texts throughout; parsing
 * only decides whether they are accepted.
 */
#include "gui/dialogs/project_properties_dialog.h"

#include "core/support/numbers.h"
#include "actions/project_lifecycle.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The placeholder is recognised in all three languages whatever the current one is, because the
// project may have been named under another language setting.
bool is_placeholder_name(const QString& name) {
    return name == QStringLiteral("Новый проект") || name == QStringLiteral("New project") ||
           name == QStringLiteral("新項目");
}

}  // namespace

QString default_project_folder() {
    const QDir home(QDir::homePath());
    QString base = home.path();
    // "Documents" wins when both folders exist. With only "Документы" in /home/u the result is
    // /home/u/Документы/Mirvel/Project; with neither it is /home/u/Mirvel/Project. The path is
    // only composed here, and nothing is created on disk.
    if (QFileInfo(home.filePath(QStringLiteral("Documents"))).isDir())
        base = home.filePath(QStringLiteral("Documents"));
    else if (QFileInfo(home.filePath(QStringLiteral("Документы"))).isDir())
        base = home.filePath(QStringLiteral("Документы"));
    return QDir(QDir(base).filePath(QStringLiteral("Mirvel"))).filePath(QStringLiteral("Project"));
}

ProjectPropertiesValues initial_project_properties(const ProjectProperties& p, const LocalDateTime& now) {
    ProjectPropertiesValues v;
    const QString name = p.project_name.trimmed();
    // The trimmed name serves only for the test: "  New project " is replaced by "Project_" plus
    // the compact date and time, while any other name is shown exactly as stored, blanks included.
    v.name = name.isEmpty() || is_placeholder_name(name)
                 ? QStringLiteral("Project_") + format_compact_date_time(now)
                 : p.project_name;
    // A folder of blanks counts as unset and gets the default; otherwise the stored text is shown
    // untrimmed, since trimming happens on OK.
    v.folder = p.project_folder.trimmed().isEmpty() ? default_project_folder() : p.project_folder;
    v.scale = p.survey_scale;
    v.contour_height = p.contour_height;
    v.thick_contour_step = p.thick_contour_step;
    return v;
}

std::optional<ProjectPropertiesValues> validate_project_properties(const ProjectPropertiesValues& input,
                                                                  ShellPort& shell,
                                                                  DialogLanguage lang) {
    auto t = [lang](const char* ru, const char* en, const char* zh) { return dialog_text(lang, ru, en, zh); };
    const QString warning = t("Предупреждение", "Warning", "警告");

    // The initializer is positional, so its order must follow the struct's members: name, folder,
    // scale, contour height, thick step. All later checks and the returned result use these
    // trimmed texts, so a name of blanks is refused as empty.
    ProjectPropertiesValues v{input.name.trimmed(), input.folder.trimmed(), input.scale.trimmed(),
                              input.contour_height.trimmed(), input.thick_contour_step.trimmed()};
    if (v.name.isEmpty()) {
        shell.show_warning(warning, t("Введите имя проекта", "Enter project name", "請輸入項目名稱"));
        return std::nullopt;
    }
    // The name is the project file's name in its folder: nothing that leaves the folder.
    if (!is_usable_project_name(v.name)) {
        shell.show_warning(warning, t("Имя проекта не может содержать символы «/», «\\» и нулевой символ "
                                      "и не может быть «.» или «..»",
                                      "The project name must not contain \"/\", \"\\\" or a null character "
                                      "and must not be \".\" or \"..\"",
                                      "項目名稱不能包含「/」、「\\」或空字符，也不能是「.」或「..」"));
        return std::nullopt;
    }
    if (v.folder.isEmpty()) {
        shell.show_warning(warning, t("Выберите папку проекта", "Select project folder", "選擇項目資料夾"));
        return std::nullopt;
    }
    // This may ask the user and create the folder, so the cheaper name checks come first. The
    // numbers are checked afterwards, and a folder created here stays on disk even if one of them
    // is then refused. A refusal has already been answered or reported inside the call, so no
    // second message follows.
    if (!ensure_folder_exists(v.folder, shell, lang))
        return std::nullopt;
    // Only the success of the parse matters; the text itself is kept, so the user's way of writing
    // the number reaches the document.
    if (!parse_number(v.scale)) {
        shell.show_warning(warning, t("Масштаб съемки должен быть числом", "Survey scale must be a number",
                                      "測量比例必須是數字"));
        return std::nullopt;
    }
    if (!parse_number(v.contour_height)) {
        shell.show_warning(warning, t("Высота сечения должна быть числом", "Contour interval must be a number",
                                      "等高距必須是數字"));
        return std::nullopt;
    }
    if (!parse_number(v.thick_contour_step)) {
        shell.show_warning(warning, t("Шаг утолщенных горизонталей должен быть числом",
                                      "Index contour step must be a number", "加粗等高線步距必須是數字"));
        return std::nullopt;
    }
    return v;
}

void apply_project_properties(AppContext& ctx, const ProjectPropertiesValues& v) {
    // The document is updated before the shell calls below, because sync_property_fields receives
    // no values and needs the new ones to be in place already.
    ProjectProperties& p = ctx.doc.properties;
    p.project_name = v.name;
    p.project_folder = v.folder;
    p.survey_scale = v.scale;
    p.contour_height = v.contour_height;
    p.thick_contour_step = v.thick_contour_step;
    ctx.shell.sync_property_fields();
    ctx.shell.set_project_label(v.name);
    ctx.shell.set_window_title(properties_window_title(v.name));
    // A project that still has the default name, or has no folder, does not get its settings
    // saved; the document and the window are updated all the same.
    if (v.name != default_project_name() && !v.folder.isEmpty())
        ctx.shell.save_settings();
    ctx.shell.update_menu_state();
}

// ---- the dialog ------------------------------------------------------------------------

ProjectPropertiesDialog::ProjectPropertiesDialog(AppContext& ctx, QWidget* parent)
    : ModalDialog(ctx.shell, parent) {
    // The fields must exist before set_values or field_values is called, so the constructor builds
    // them at once.
    init_ui();
    apply_theme();
}

void ProjectPropertiesDialog::init_ui() {
    QVBoxLayout* layout = init_frame(_tr("Свойства проекта", "Project Properties", "項目屬性"));
    auto* grid = new QGridLayout;
    // The field is passed as a reference to a pointer, so each call creates the line edit and
    // stores it in the dialog's member. The span is 2 for a field reaching the right edge, and 1
    // for the folder row, which leaves column 2 to the browse button.
    auto add_row = [&](int row, const QString& text, QLineEdit*& field, const char* name, int span) {
        auto* label = new QLabel(text, this);
        field = new QLineEdit(this);
        field->setObjectName(QLatin1String(name));
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1, 1, span);
    };
    add_row(0, _tr("Имя проекта:", "Project name:", "項目名稱:"), name_input, "name_input", 2);
    add_row(1, _tr("Папка проекта:", "Project folder:", "項目資料夾:"), folder_input, "folder_input", 1);
    // Created between the folder and scale fields because Qt's default tab order follows creation
    // order: Tab goes from the folder to this button, then to the scale.
    folder_button = new QPushButton(_tr("Обзор...", "Browse...", "瀏覽..."), this);
    folder_button->setObjectName(QStringLiteral("folder_button"));
    folder_button->setAccessibleName(folder_button->text());
    grid->addWidget(folder_button, 1, 2);
    add_row(2, _tr("Масштаб съемки:", "Survey scale:", "測量比例:"), scale_input, "scale_input", 2);
    add_row(3, _tr("Высота сечения рельефа, м:", "Contour interval, m:", "等高距, 米:"), height_input,
            "height_input", 2);
    add_row(4, _tr("Шаг утолщенных горизонталей, м:", "Index contour step, m:", "加粗等高線步距, 米:"),
            step_input, "step_input", 2);
    layout->addLayout(grid);

    add_button_row(layout);

    connect(folder_button, &QPushButton::clicked, this, &ProjectPropertiesDialog::browse_folder);

    // Starting values for a dialog used on its own; show_project_properties_dialog replaces them
    // with the document's. The name starts empty, so OK is refused until one is entered.
    set_values(ProjectPropertiesValues{QString(), default_project_folder(), QStringLiteral("1000"),
                                       QStringLiteral("0.5"), QStringLiteral("5")});
}

void ProjectPropertiesDialog::set_values(const ProjectPropertiesValues& v) {
    name_input->setText(v.name);
    folder_input->setText(v.folder);
    scale_input->setText(v.scale);
    height_input->setText(v.contour_height);
    step_input->setText(v.thick_contour_step);
}

// Returns the raw texts, untrimmed and unchecked, in the order of the struct's members.
ProjectPropertiesValues ProjectPropertiesDialog::field_values() const {
    return {name_input->text(), folder_input->text(), scale_input->text(), height_input->text(),
            step_input->text()};
}

void ProjectPropertiesDialog::browse_folder() {
    const QString folder = shell_.get_existing_directory(
        _tr("Выберите папку проекта", "Select project folder", "選擇項目資料夾"), folder_input->text());
    // An empty answer means no folder was chosen, and what the user had typed stays.
    if (!folder.isEmpty())
        folder_input->setText(folder);
}

// The result is stored before accept() ends the modal loop, so the caller can read it once exec
// returns. A refusal leaves the dialog open and the earlier result unchanged.
void ProjectPropertiesDialog::accept_dialog() {
    if (auto v = validate_project_properties(field_values(), shell_, language_)) {
        result_ = *v;
        accept();
    }
}

// The clock is read once here, so a generated name carries the time the dialog was opened, not the
// time OK was pressed.
bool show_project_properties_dialog(AppContext& ctx, QWidget* parent) {
    ProjectPropertiesDialog dialog(ctx, parent);
    dialog.set_values(initial_project_properties(ctx.doc.properties, local_now()));
    // Cancel, Escape and closing the window all end here, with the document and shell unchanged.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    apply_project_properties(ctx, dialog.get_project_properties());
    return true;
}
