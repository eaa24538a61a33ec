/*
 * Reads a language setting by looking for parts of words in it and gives a language, a code or a
 * width. The translation and code rules first replace an empty value with Russian; the dialog and
 * width rules take the value as it is. Unrecognized values never fail but end in each rule's
 * default.
 */
#include "core/support/language.h"

namespace {
QString or_russian(const QString& language) {
    return language.isEmpty() ? QStringLiteral("Русский") : language;
}
}  // namespace

UiLanguage translation_language(const QString& language) {
    const QString value = or_russian(language).trimmed();
    const QString lower = value.toLower();
    // Russian is tested first, so a value naming both Russian and English is Russian here, while
    // language_code, which tests English first, gives "EN".
    if (lower.contains(QStringLiteral("рус")) || value == QLatin1String("Russian"))
        return UiLanguage::Russian;
    if (lower.contains(QStringLiteral("eng")) || lower.contains(QStringLiteral("англ")))
        return UiLanguage::English;
    if (lower.contains(QStringLiteral("китай")) || value.contains(QStringLiteral("中")))
        return UiLanguage::Chinese;
    return UiLanguage::Russian;
}

QString choose_translation(const QString& language, const QString& ru, const QString& en,
                           const QString& zh) {
    switch (translation_language(language)) {
    case UiLanguage::English: return en;
    case UiLanguage::Chinese: return zh;
    default: return ru;
    }
}

QString language_code(const QString& language) {
    const QString lower = or_russian(language).toLower();
    if (lower.contains(QStringLiteral("eng")) || lower.contains(QStringLiteral("англ")))
        return QStringLiteral("EN");
    if (lower.contains(QStringLiteral("китай")) || lower.contains(QStringLiteral("中")))
        return QStringLiteral("ZH");
    return QStringLiteral("RU");
}

// Case counts here: "english" falls to Russian, although translation_language reads it as English.
UiLanguage dialog_language(const QString& language) {
    if (language.contains(QStringLiteral("English")) || language.contains(QStringLiteral("Англ")))
        return UiLanguage::English;
    if (language.contains(QStringLiteral("中國")) || language.contains(QStringLiteral("Китай")))
        return UiLanguage::Chinese;
    return UiLanguage::Russian;
}

int east_label_fallback_width(const QString& language) {
    // An empty value is not taken as Russian here and gives 140.
    return language.toLower().startsWith(QStringLiteral("рус")) ? 160 : 140;
}
