/*
 * Edits the autosave folder and interval, the crosshair size and the language. The constructor
 * builds the controls, set_settings fills them, and accept_dialog gathers them into result_ once
 * the folder has passed its checks. Nothing is applied to the running program here: changed values
 * exist only in the controls and then in result_. The spin boxes enforce their own ranges, so only
 * the folder needs checking on OK.
 */
#include "gui/dialogs/settings_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

SettingsDialog::SettingsDialog(ShellPort& shell, QWidget* parent) : ModalDialog(shell, parent) {
    init_ui();
    apply_theme();
}

void SettingsDialog::init_ui() {
    QVBoxLayout* layout = init_frame(_tr("Настройки", "Settings", "設置"));
    auto* grid = new QGridLayout;
    // The control must already exist when its label is added, since it becomes the label's buddy;
    // the control itself is placed in the grid separately.
    auto add_label = [&](int row, const QString& text, QWidget* control) {
        auto* label = new QLabel(text, this);
        label->setBuddy(control);
        grid->addWidget(label, row, 0);
    };

    path_input = new QLineEdit(this);
    path_input->setObjectName(QStringLiteral("path_input"));
    add_label(0, _tr("Путь к папке автосохранения:", "Autosave folder:", "自動保存資料夾:"), path_input);
    grid->addWidget(path_input, 0, 1);
    path_button = new QPushButton(_tr("Обзор...", "Browse...", "瀏覽..."), this);
    path_button->setObjectName(QStringLiteral("path_button"));
    grid->addWidget(path_button, 0, 2);

    interval_input = new QSpinBox(this);
    interval_input->setObjectName(QStringLiteral("interval_input"));
    // The spin box also clamps values set from code: a stored interval of 0 shows as 1, and 90
    // shows as 60.
    interval_input->setRange(1, 60);
    add_label(1, _tr("Частота автосохранения, мин:", "Autosave interval, min:", "自動保存間隔 (分鐘):"),
              interval_input);
    grid->addWidget(interval_input, 1, 1, 1, 2);

    cursor_input = new QSpinBox(this);
    cursor_input->setObjectName(QStringLiteral("cursor_input"));
    // Clamped in the same way: a stored size of 3 shows as 5, and OK would then return 5.
    cursor_input->setRange(5, 10000);
    add_label(2, _tr("Размер перекрестия курсора, px:", "Crosshair cursor size, px:", "十字準星大小 (px):"),
              cursor_input);
    grid->addWidget(cursor_input, 2, 1, 1, 2);

    language_combo = new QComboBox(this);
    language_combo->setObjectName(QStringLiteral("language_combo"));
    // These texts are also the values exchanged with the settings: set_settings looks the language
    // up by text and accept_dialog returns the current text. Changing one here means a stored
    // language with the old spelling is no longer found.
    language_combo->addItems({QStringLiteral("Русский"), QStringLiteral("English"), QStringLiteral("中國人")});
    add_label(3, _tr("Язык:", "Language:", "語言:"), language_combo);
    grid->addWidget(language_combo, 3, 1, 1, 2);
    layout->addLayout(grid);

    add_button_row(layout);

    connect(path_button, &QPushButton::clicked, this, &SettingsDialog::browse_folder);
}

void SettingsDialog::set_settings(const SettingsValues& values) {
    path_input->setText(values.autosave_path);
    interval_input->setValue(values.autosave_interval);
    cursor_input->setValue(values.cursor_size);
    // findText gives -1 for an unknown language; the selection then stays as it was, which in a
    // new dialog is the first item, "Русский".
    const int item = language_combo->findText(values.language);
    if (item >= 0)
        language_combo->setCurrentIndex(item);
}

void SettingsDialog::browse_folder() {
    // The chooser's title is Russian in every language.
    const QString folder = shell_.get_existing_directory(
        QStringLiteral("Выберите папку для автосохранения"), path_input->text());
    // An empty answer means nothing was chosen, so the typed path is kept.
    if (!folder.isEmpty())
        path_input->setText(folder);
}

void SettingsDialog::accept_dialog() {
    const QString path = path_input->text().trimmed();
    if (path.isEmpty()) {
        shell_.show_warning(_tr("Предупреждение", "Warning", "警告"),
                            _tr("Выберите папку для автосохранения", "Select autosave folder",
                                "選擇自動保存資料夾"));
        return;
    }
    // A missing folder is offered for creation; if the user declines or creation fails, the dialog
    // stays open with its entries intact.
    if (!ensure_folder_exists(path, shell_, language_))
        return;
    // Stores the trimmed path that was checked, not the field's raw text, and does so before
    // accept() closes the dialog so the result is complete when exec returns.
    result_ = {path, interval_input->value(), cursor_input->value(), language_combo->currentText()};
    accept();
}
