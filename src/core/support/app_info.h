#pragma once

#include <QString>

// The program's name and version as its window titles and About box show them.
namespace app_info {

// The title of the window with no project, and the stem of the title with one.
inline QString base_title() { return QStringLiteral("Mirvel - Velmora v.2.0 Kovra"); }
// The title the properties dialog and Save As give the window, before " - " and the name.
inline QString properties_title() { return QStringLiteral("Mirvel - Velmora v.2.01"); }
// The program's short name in the About box.
inline QString short_name() { return QStringLiteral("Mirvel - Velmora"); }

}  // namespace app_info
