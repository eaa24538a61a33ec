#include "core/support/language.h"

QString choose_translation(const QString& language, const QString& ru, const QString& en,
                           const QString& zh) {
    const QString value = language.isEmpty() ? QStringLiteral("Русский") : language.trimmed();
    const QString lower = value.toLower();
    if (lower.contains(QStringLiteral("рус")) || value == QLatin1String("Russian"))
        return ru;
    if (lower.contains(QStringLiteral("eng")) || lower.contains(QStringLiteral("англ")))
        return en;
    if (lower.contains(QStringLiteral("китай")) || value.contains(QStringLiteral("中")))
        return zh;
    return ru;
}
