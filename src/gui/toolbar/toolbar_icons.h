#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>

// The toolbar's SVG icons in icons/ and icons_dark/ of the working directory.
namespace toolbar_icons {

// The name a button asks for in the theme: "theme" becomes "theme_dark" in the light
// theme (the button shows the theme it switches to).
QString themed_name(const QString& name, bool dark);

// The file of an icon: icons_dark/NAME.svg in the dark theme when it exists, else
// icons/NAME.svg (which may not exist either).
QString icon_file(const QString& name, bool dark);

// An SVG file drawn into a transparent pixmap of size (times the pixel ratio); a null
// pixmap when the file is missing or unreadable.
QPixmap render_svg(const QString& file, QSize size, qreal pixel_ratio = 1.0);

// The icon of a button at the drawing's own size (and twice that for dense screens);
// an empty icon when the file is missing or unreadable.
QIcon load_icon(const QString& name, bool dark);

}  // namespace toolbar_icons
