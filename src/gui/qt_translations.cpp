/*
 * Swaps the translator for Qt's own texts when the interface language changes. apply turns the
 * language into a catalogue name, compares it with the one process-wide record of what is
 * installed, and removes the old translator before it loads the new one.
 */
#include "gui/qt_translations.h"

#include "core/support/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace qt_translations {

namespace {

struct Installed {
    // The application object owns the translator; if it deletes it, this pointer turns null and a
    // leftover catalogue name no longer counts as installed.
    QPointer<QTranslator> translator;
    QString catalogue;
};

Installed& installed() {
    static Installed state;
    return state;
}

}  // namespace

QString catalogue_name(const QString& language) {
    switch (translation_language(language)) {
    case UiLanguage::English: return {};
    case UiLanguage::Chinese: return QStringLiteral("qtbase_zh_TW");
    default: return QStringLiteral("qtbase_ru");
    }
}

bool apply(const QString& language) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    Installed& state = installed();
    const QString catalogue = catalogue_name(language);
    if (state.translator && state.catalogue == catalogue)
        return true;
    if (state.translator) {
        QCoreApplication::removeTranslator(state.translator);
        delete state.translator;
        state.catalogue.clear();
    }
    // English needs no catalogue, so removing the old one was enough.
    if (catalogue.isEmpty())
        return true;
    auto* translator = new QTranslator(app);
    if (!translator->load(catalogue, QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    state.translator = translator;
    state.catalogue = catalogue;
    return true;
}

}  // namespace qt_translations
