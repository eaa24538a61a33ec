#pragma once

#include <QString>

// Qt's own texts (standard buttons, file dialogs) in the interface language, from the
// catalogues that the system's Qt translations package installs.
namespace qt_translations {

// The catalogue of a language value by the menus' translation rule: "qtbase_ru" for
// Russian, "qtbase_zh_TW" for Chinese (traditional characters), empty for English.
QString catalogue_name(const QString& language);

// Installs the catalogue of the language in place of the one installed before (English
// removes it). False when the catalogue could not be loaded; Qt then speaks English.
bool apply(const QString& language);

}  // namespace qt_translations
