/*
 * Picks the SVG file for a button in the current theme and turns it into a QIcon. load_icon drives
 * the rest: themed_name may swap the name, icon_file chooses the folder, and render_svg draws the
 * file once per pixel ratio. A missing or invalid file gives a null pixmap or an empty icon.
 */
#include "gui/toolbar/toolbar_icons.h"

#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

namespace toolbar_icons {

QString themed_name(const QString& name, bool dark) {
    if (name == QLatin1String("theme") && !dark)
        return QStringLiteral("theme_dark");
    return name;
}

QString icon_file(const QString& name, bool dark) {
    const QString file = name + QStringLiteral(".svg");
    if (dark) {
        const QString own = QStringLiteral("icons_dark/") + file;
        if (QFileInfo(own).isFile())
            return own;
    }
    return QStringLiteral("icons/") + file;
}

QPixmap render_svg(const QString& file, QSize size, qreal pixel_ratio) {
    if (!QFileInfo(file).isFile() || size.isEmpty())
        return {};
    QSvgRenderer renderer(file);
    if (!renderer.isValid())
        return {};
    QPixmap pixmap(size * pixel_ratio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
    }
    // The ratio is set only after painting. Set earlier, it would make the painter scale by it,
    // and the pixmap.size() target would come out twice too large at ratio 2.
    pixmap.setDevicePixelRatio(pixel_ratio);
    return pixmap;
}

QIcon load_icon(const QString& name, bool dark) {
    const QString file = icon_file(themed_name(name, dark), dark);
    if (!QFileInfo(file).isFile())
        return {};
    const QSize own_size = QSvgRenderer(file).defaultSize();
    QIcon icon;
    for (qreal ratio : {1.0, 2.0}) {
        const QPixmap pixmap = render_svg(file, own_size, ratio);
        if (pixmap.isNull())
            return {};
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace toolbar_icons
