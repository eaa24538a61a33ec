/*
 * Decides from the property texts alone whether a project is open, without touching the disk.
 */
#include "core/models/project_document.h"

bool is_project_open(const ProjectProperties& properties) {
    return !properties.project_name.isEmpty() && !properties.project_folder.isEmpty() &&
           properties.project_name != default_project_name();
}
