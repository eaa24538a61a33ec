#pragma once

#include <QString>

// The toolbar's button texts and tooltips in the three languages, keyed by their
// English key as the buttons are created with it.
namespace toolbar_texts {

// The text of a button key in the language; the key itself when the table has none.
QString text(const QString& language, const QString& key);
// The tooltip of a tooltip key in the language; the key itself when the table has none.
QString tooltip(const QString& language, const QString& key);

}  // namespace toolbar_texts
