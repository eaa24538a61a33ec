#pragma once

#include "actions/shell_port.h"
#include "gui/dialogs/dialog_common.h"

#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

// The four values the settings dialog edits (keys autosave_path, autosave_interval,
// cursor_size, language).
struct SettingsValues {
    QString autosave_path;
    int autosave_interval = 5;
    int cursor_size = 50;
    QString language;
};

// File > Settings: the modal dialog of the autosave folder and interval, the cursor
// size and the language. Its texts and style follow the shell's language (by the
// dialogs' own rule) and theme when it is built.
class SettingsDialog : public ModalDialog {
    Q_OBJECT
public:
    explicit SettingsDialog(ShellPort& shell, QWidget* parent = nullptr);

    // Shows the values; a number outside its spin box's range shows at the nearest
    // bound, a language other than the three leaves the combo box as it is.
    void set_settings(const SettingsValues& values);
    // The accepted values; valid after accept_dialog succeeded.
    SettingsValues get_settings() const { return result_; }

    QLineEdit* path_input = nullptr;
    QPushButton* path_button = nullptr;
    QSpinBox* interval_input = nullptr;
    QSpinBox* cursor_input = nullptr;
    QComboBox* language_combo = nullptr;

public slots:
    void browse_folder();
    void accept_dialog() override;

private:
    void init_ui();

    SettingsValues result_;
};
