#pragma once

#include <QString>

// One of three literal translations by the language setting ("Русский", "English",
// "中國人"; an empty value counts as Russian, anything unknown too).
QString choose_translation(const QString& language, const QString& ru, const QString& en,
                           const QString& zh);
