#pragma once

#include "actions/shell_port.h"
#include "core/support/language.h"

#include <QDialog>
#include <QString>

class QPushButton;
class QVBoxLayout;

// What the two modal dialogs (project properties, settings) share: their own language
// rule ("English"/"Англ" gives English, "中國"/"Китай" Chinese, anything else Russian)
// and the check that the folder the user typed exists.
using DialogLanguage = UiLanguage;

QString dialog_text(DialogLanguage language, const char* ru, const char* en, const char* zh);

// True when the folder exists or was created on the user's Yes (with any missing
// parents). A No, or a folder that cannot be created (reported in a critical box), gives
// false: the dialog stays open.
bool ensure_folder_exists(const QString& folder, ShellPort& shell, DialogLanguage language);

// The frame of the two modal dialogs: texts by their own language rule, 500 x 300 pixels,
// Arial 9 pt, the OK / Cancel row below a sunken line, and the style sheet of the theme.
class ModalDialog : public QDialog {
public:
    QPushButton* ok_button = nullptr;
    QPushButton* cancel_button = nullptr;

    // OK: checks the input and closes the dialog with OK when it is acceptable.
    virtual void accept_dialog() = 0;

protected:
    ModalDialog(ShellPort& shell, QWidget* parent);

    QString _tr(const char* ru, const char* en, const char* zh) const;
    // Title, modality, size and font; returns the dialog's layout for its rows.
    QVBoxLayout* init_frame(const QString& title);
    // The sunken line and the OK / Cancel row pushed to the right.
    void add_button_row(QVBoxLayout* layout);
    // The style sheet of the shell's theme.
    void apply_theme();
    void set_dark_theme();
    void set_light_theme();

    ShellPort& shell_;
    DialogLanguage language_;
};
