/*
 * Holds the frame and helpers that the modal dialogs build on. A derived dialog calls init_frame
 * for the outer layout, adds its own rows, then calls add_button_row, which creates the buttons
 * and connects OK to the virtual accept_dialog. Texts are picked by the language read from the
 * shell's settings at construction, and the theme is read from the same settings when apply_theme
 * runs.
 */
#include "gui/dialogs/dialog_common.h"

#include "gui/theme/theme.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

QString dialog_text(DialogLanguage language, const char* ru, const char* en, const char* zh) {
    switch (language) {
    case DialogLanguage::English: return QString::fromUtf8(en);
    case DialogLanguage::Chinese: return QString::fromUtf8(zh);
    default: return QString::fromUtf8(ru);
    }
}

bool ensure_folder_exists(const QString& folder, ShellPort& shell, DialogLanguage lang) {
    // A plain file of this name does not count as a folder: the user is still asked, and the
    // creation then fails with the critical box.
    if (QFileInfo(folder).isDir())
        return true;
    auto t = [lang](const char* ru, const char* en, const char* zh) {
        return dialog_text(lang, ru, en, zh);
    };
    const auto answer = shell.ask_question(
        t("Создать папку?", "Create folder?", "創建資料夾？"),
        t("Папка '%1' не существует.\nСоздать новую папку?",
          "Folder '%1' does not exist.\nCreate a new folder?", "資料夾 '%1' 不存在。\n是否創建新資料夾？")
            .arg(folder),
        false, ShellPort::Answer::Yes);
    if (answer != ShellPort::Answer::Yes)
        return false;
    // mkpath also creates missing parents; the second test confirms that a directory is really
    // there before the caller relies on it.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        shell.show_critical(t("Ошибка", "Error", "錯誤"),
                            t("Не удалось создать папку:\n", "Failed to create folder:\n", "無法創建資料夾：\n") +
                                QStringLiteral("cannot create the folder '") + folder + QLatin1Char('\''));
        return false;
    }
    return true;
}

// The language is fixed here, so a later change of the setting does not affect an open dialog. The
// shell is held by reference and must outlive the dialog.
ModalDialog::ModalDialog(ShellPort& shell, QWidget* parent)
    : QDialog(parent), shell_(shell), language_(dialog_language(shell.settings().language)) {}

QString ModalDialog::_tr(const char* ru, const char* en, const char* zh) const {
    return dialog_text(language_, ru, en, zh);
}

QVBoxLayout* ModalDialog::init_frame(const QString& title) {
    setWindowTitle(title);
    setModal(true);
    setFixedSize(500, 300);
    setFont(QFont(QStringLiteral("Arial"), 9));
    // Constructing the layout with this installs it on the dialog, which can hold only one, so
    // call this once per dialog.
    return new QVBoxLayout(this);
}

void ModalDialog::add_button_row(QVBoxLayout* layout) {
    // The stretch takes the spare height and keeps the line and buttons at the bottom, so the
    // dialog's rows must be added before this call.
    layout->addStretch();
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok_button = new QPushButton(_tr("OK", "OK", "確定"), this);
    ok_button->setObjectName(QStringLiteral("ok_button"));
    ok_button->setDefault(true);
    cancel_button = new QPushButton(_tr("Отмена", "Cancel", "取消"), this);
    cancel_button->setObjectName(QStringLiteral("cancel_button"));
    buttons->addWidget(ok_button);
    buttons->addWidget(cancel_button);
    layout->addLayout(buttons);
    // OK does not close the dialog by itself: accept_dialog decides whether to call accept().
    // Cancel rejects without any check.
    connect(ok_button, &QPushButton::clicked, this, [this] { accept_dialog(); });
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
}

void ModalDialog::apply_theme() {
    if (shell_.settings().is_dark_theme)
        set_dark_theme();
    else
        set_light_theme();
}

void ModalDialog::set_dark_theme() { setStyleSheet(theme::dialog_style_sheet(true)); }

void ModalDialog::set_light_theme() { setStyleSheet(theme::dialog_style_sheet(false)); }
