/*
 * Builds each entry as a single byte array and appends it in one write, opening and closing the
 * log for every call so that no handle is kept between entries.
 */
#include "core/support/debug_log.h"

#include <QFile>

namespace debug_log {

QString file_name() { return QStringLiteral("edgeflip_debug.log"); }

namespace {
void append(const QByteArray& bytes) {
    QFile file(file_name());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(bytes);
}
}  // namespace

void line(const QString& text) { append((text + QLatin1Char('\n')).toUtf8()); }

// An empty list still writes two newlines.
void block(const QStringList& lines) {
    QString text = QStringLiteral("\n");
    for (const QString& l : lines)
        text += l + QLatin1Char('\n');
    text += QLatin1Char('\n');
    append(text.toUtf8());
}

}  // namespace debug_log
