#include "gui/dialogs/project_properties_dialog.h"

#include "core/not_built.h"

bool show_project_properties_dialog(AppContext& ctx, QWidget*) {
    report_not_built(ctx, QStringLiteral("Project properties"));
    return false;
}
