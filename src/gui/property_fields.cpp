#include "gui/property_fields.h"

void PropertyFields::install(QToolBar*, AppContext&) {}
void PropertyFields::sync(QToolBar*, const ProjectProperties&) {}
