#pragma once

#include <QString>

// The rules that read a language setting ("Русский", "English", "中國人"). They agree on
// the three values the program writes but differ on anything else, so each keeps its own
// name; a table test sets them side by side.
enum class UiLanguage { Russian, English, Chinese };

// The translation rule of the menus, boxes and status texts (_tr): the value trimmed and
// lower-cased; containing "рус" gives Russian, "eng" or "англ" English, "китай" or "中"
// Chinese, anything else (and an empty value) Russian.
UiLanguage translation_language(const QString& language);

// One of three literal translations by the translation rule.
QString choose_translation(const QString& language, const QString& ru, const QString& en,
                           const QString& zh);

// The code beside the language button (_lang_code): "EN" or "ZH" by the translation rule's
// English and Chinese tests on the lower-cased (untrimmed) value, "RU" otherwise.
QString language_code(const QString& language);

// The rule of the two modal dialogs, case-sensitive and untrimmed: containing "English"
// or "Англ" gives English, "中國" or "Китай" Chinese, anything else Russian.
UiLanguage dialog_language(const QString& language);

// The east label's width when measuring its sample text fails: 160 px when the value,
// lower-cased, begins with "рус", else 140 px.
int east_label_fallback_width(const QString& language);
