#include "gui/dialogs/project_properties_dialog.h"

#include "core/support/numbers.h"
#include "actions/project_lifecycle.h"
#include "gui/property_fields.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

bool is_placeholder_name(const QString& name) {
    return name == QStringLiteral("Новый проект") || name == QStringLiteral("New project") ||
           name == QStringLiteral("新項目");
}

}  // namespace

QString dialog_text(DialogLanguage language, const char* ru, const char* en, const char* zh) {
    switch (language) {
    case DialogLanguage::English: return QString::fromUtf8(en);
    case DialogLanguage::Chinese: return QString::fromUtf8(zh);
    default: return QString::fromUtf8(ru);
    }
}

QString default_project_folder() {
    const QDir home(QDir::homePath());
    QString base = home.path();
    if (QFileInfo(home.filePath(QStringLiteral("Documents"))).isDir())
        base = home.filePath(QStringLiteral("Documents"));
    else if (QFileInfo(home.filePath(QStringLiteral("Документы"))).isDir())
        base = home.filePath(QStringLiteral("Документы"));
    return QDir(QDir(base).filePath(QStringLiteral("Mirvel"))).filePath(QStringLiteral("Project"));
}

ProjectPropertiesValues initial_project_properties(const ProjectProperties& p, const LocalDateTime& now) {
    ProjectPropertiesValues v;
    const QString name = p.project_name.trimmed();
    v.name = name.isEmpty() || is_placeholder_name(name)
                 ? QStringLiteral("Project_") + format_compact_date_time(now)
                 : p.project_name;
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
    if (!QFileInfo(v.folder).isDir()) {
        const auto answer = shell.ask_question(
            t("Создать папку?", "Create folder?", "創建資料夾？"),
            t("Папка '%1' не существует.\nСоздать новую папку?", "Folder '%1' does not exist.\nCreate a new folder?",
              "資料夾 '%1' 不存在。\n是否創建新資料夾？").arg(v.folder),
            false, ShellPort::Answer::Yes);
        if (answer != ShellPort::Answer::Yes)
            return std::nullopt;
        if (!QDir().mkpath(v.folder) || !QFileInfo(v.folder).isDir()) {
            shell.show_critical(t("Ошибка", "Error", "錯誤"),
                                t("Не удалось создать папку:\n", "Failed to create folder:\n", "無法創建資料夾：\n") +
                                    QStringLiteral("cannot create the folder '") + v.folder + QLatin1Char('\''));
            return std::nullopt;
        }
    }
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
    ProjectProperties& p = ctx.doc.properties;
    p.project_name = v.name;
    p.project_folder = v.folder;
    p.survey_scale = v.scale;
    p.contour_height = v.contour_height;
    p.thick_contour_step = v.thick_contour_step;
    ctx.shell.sync_property_fields();
    ctx.shell.set_project_label(v.name);
    ctx.shell.set_window_title(properties_window_title(v.name));
    if (v.name != default_project_name() && !v.folder.isEmpty())
        ctx.shell.save_settings();
    ctx.shell.update_menu_state();
}

// ---- the dialog ------------------------------------------------------------------------

ProjectPropertiesDialog::ProjectPropertiesDialog(AppContext& ctx, QWidget* parent)
    : QDialog(parent), ctx_(ctx), language_(dialog_language(ctx.shell.settings().language)) {
    init_ui();
    apply_theme();
}

QString ProjectPropertiesDialog::_tr(const char* ru, const char* en, const char* zh) const {
    return dialog_text(language_, ru, en, zh);
}

void ProjectPropertiesDialog::init_ui() {
    setWindowTitle(_tr("Свойства проекта", "Project Properties", "項目屬性"));
    setModal(true);
    setFixedSize(500, 300);
    setFont(QFont(QStringLiteral("Arial"), 9));

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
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

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_button = new QPushButton(_tr("OK", "OK", "確定"), this);
    ok_button->setObjectName(QStringLiteral("ok_button"));
    cancel_button = new QPushButton(_tr("Отмена", "Cancel", "取消"), this);
    cancel_button->setObjectName(QStringLiteral("cancel_button"));
    buttons->addWidget(ok_button);
    buttons->addWidget(cancel_button);
    layout->addLayout(buttons);

    connect(folder_button, &QPushButton::clicked, this, &ProjectPropertiesDialog::browse_folder);
    connect(ok_button, &QPushButton::clicked, this, &ProjectPropertiesDialog::accept_dialog);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);

    set_values(ProjectPropertiesValues{QString(), default_project_folder(), QStringLiteral("1000"),
                                       QStringLiteral("0.5"), QStringLiteral("5")});
}

void ProjectPropertiesDialog::apply_theme() {
    if (ctx_.shell.settings().is_dark_theme)
        set_dark_theme();
    else
        set_light_theme();
}

void ProjectPropertiesDialog::set_dark_theme() {
    setStyleSheet(QStringLiteral(
        "QPushButton { background-color: #404040; color: #FFFFFF; border: 1px solid #555555; "
        "padding: 6px 12px; border-radius: 3px; }"
        "QPushButton:hover { background-color: #505050; }"
        "QPushButton:pressed { background-color: #606060; }"
        "QLineEdit { background-color: #3E3E42; color: #FFFFFF; border: 1px solid #555555; padding: 2px; }"));
}

void ProjectPropertiesDialog::set_light_theme() {
    setStyleSheet(QStringLiteral(
        "QPushButton { background-color: #E1E1E1; color: #000000; border: 1px solid #CCCCCC; "
        "padding: 6px 12px; border-radius: 3px; }"
        "QPushButton:hover { background-color: #D1D1D1; }"
        "QPushButton:pressed { background-color: #C1C1C1; }"
        "QLineEdit { background-color: #FFFFFF; color: #000000; border: 1px solid #CCCCCC; padding: 2px; }"));
}

void ProjectPropertiesDialog::set_values(const ProjectPropertiesValues& v) {
    name_input->setText(v.name);
    folder_input->setText(v.folder);
    scale_input->setText(v.scale);
    height_input->setText(v.contour_height);
    step_input->setText(v.thick_contour_step);
}

ProjectPropertiesValues ProjectPropertiesDialog::field_values() const {
    return {name_input->text(), folder_input->text(), scale_input->text(), height_input->text(),
            step_input->text()};
}

void ProjectPropertiesDialog::browse_folder() {
    const QString folder = ctx_.shell.get_existing_directory(
        _tr("Выберите папку проекта", "Select project folder", "選擇項目資料夾"), folder_input->text());
    if (!folder.isEmpty())
        folder_input->setText(folder);
}

void ProjectPropertiesDialog::accept_dialog() {
    if (auto v = validate_project_properties(field_values(), ctx_.shell, language_)) {
        result_ = *v;
        accept();
    }
}

bool show_project_properties_dialog(AppContext& ctx, QWidget* parent) {
    // The toolbar fields hold what the user typed last.
    PropertyFields::store_into(parent, ctx.doc.properties);
    ProjectPropertiesDialog dialog(ctx, parent);
    dialog.set_values(initial_project_properties(ctx.doc.properties, local_now()));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    apply_project_properties(ctx, dialog.get_project_properties());
    return true;
}
