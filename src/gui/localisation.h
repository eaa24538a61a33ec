#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

// Choosing among three literal translations (Russian, English, Chinese) by the
// language value of the settings, and the fixed texts of the menus.
namespace localisation {

// The cycle of the toolbar's language button.
inline const QString kRussian = QStringLiteral("Русский");
inline const QString kEnglish = QStringLiteral("English");
inline const QString kChinese = QStringLiteral("中國人");

// One of the three texts for the language value (blank counts as Russian).
QString tr(const QString& language, const QString& ru, const QString& en, const QString& zh);

// "RU", "EN" or "ZH".
QString lang_code(const QString& language);

// (north prefix, east prefix) in the language.
std::pair<QString, QString> coord_prefixes(const QString& language);

// The widest east readout, measured to size the east label.
QString east_label_sample(const QString& language);

// The language after this one in the cycle; a value outside the cycle counts as the first.
QString next_language(const QString& language);

// One translated text of the menus: a menu title, an entry text or a status tip.
struct MenuText {
    enum Kind { MenuTitle, EntryText, StatusTip, PointsEntryByText };
    Kind kind;
    const char* field;  // the window's field; empty for the entry found by its text
    const char* ru;
    const char* en;
    const char* zh;
};

// Every menu text in the order the re-texting applies them.
const std::vector<MenuText>& menu_texts();

}  // namespace localisation
