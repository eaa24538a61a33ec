#pragma once

#include "actions/app_context.h"
#include "gui/dialogs/dialog_common.h"
#include "core/support/local_clock.h"

#include <QString>
#include <optional>

class QLineEdit;
class QPushButton;
class QWidget;

// The five texts of the properties dialog (its result map: name, folder, scale,
// contour_height, thick_contour_step).
struct ProjectPropertiesValues {
    QString name;
    QString folder;
    QString scale;
    QString contour_height;
    QString thick_contour_step;
};

// "Mirvel/Project" in the user's Documents (or "Документы", or the home) folder.
QString default_project_folder();

// What the fields show when the dialog opens.
ProjectPropertiesValues initial_project_properties(const ProjectProperties& properties,
                                                   const LocalDateTime& now);

// The OK button's checks, in order; each refusal is shown through the shell and gives
// no value. A missing folder is created when the user agrees. The accepted texts come
// back with their blanks trimmed.
std::optional<ProjectPropertiesValues> validate_project_properties(const ProjectPropertiesValues& input,
                                                                  ShellPort& shell,
                                                                  DialogLanguage language);

// Takes accepted values into the project: properties, toolbar fields, project label,
// window title, the settings file (when a project is then open) and the menus.
void apply_project_properties(AppContext& ctx, const ProjectPropertiesValues& values);

// The modal dialog that names and places the project.
class ProjectPropertiesDialog : public ModalDialog {
    Q_OBJECT
public:
    ProjectPropertiesDialog(AppContext& ctx, QWidget* parent = nullptr);

    void set_values(const ProjectPropertiesValues& values);
    // The fields as they stand.
    ProjectPropertiesValues field_values() const;
    // The accepted result (trimmed); valid after accept_dialog succeeded.
    ProjectPropertiesValues get_project_properties() const { return result_; }

    QLineEdit* name_input = nullptr;
    QLineEdit* folder_input = nullptr;
    QLineEdit* scale_input = nullptr;
    QLineEdit* height_input = nullptr;
    QLineEdit* step_input = nullptr;
    QPushButton* folder_button = nullptr;

public slots:
    void browse_folder();
    void accept_dialog() override;

private:
    void init_ui();

    ProjectPropertiesValues result_;
};

// File > Project properties: the modal dialog that names and places the project (the
// caller first takes the toolbar fields' texts into the properties). Returns true when
// the user accepted it.
bool show_project_properties_dialog(AppContext& ctx, QWidget* parent);
