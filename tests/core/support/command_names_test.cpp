/*
 * Checks two table lookups that translate recorded command names for a chosen interface language.
 * The first gives the lower-case phrase for a command or view action, the second the display name.
 * Both hand back a name they do not find as it came, so old or numbered names still show.
 */
#include "core/support/command_names.h"

#include <gtest/gtest.h>

using namespace command_names;

namespace {

// Matching is exact in letter case, so "панорамирование" stays untranslated, while the ё and е
// spellings of the slope command give one phrase. A missing name gives an empty text.
TEST(CommandNames, PhrasesOfCommandsAndViewActions) {
    struct Case {
        const char* language;
        std::optional<QString> name;
        const char* expected;
    };
    const Case cases[] = {
        {"English", QString("Панорамирование"), "pan"},
        {"Русский", QString("Панорамирование"), "панорамировать"},
        {"中國人", QString("Показать всё"), "適配視圖"},
        {"English", QString("Создать откос укреплённый"), "create fortified slope"},
        {"English", QString("Создать откос укрепленный"), "create fortified slope"},
        {"English", QString("Удалить откос укрепленный"), "delete fortified slope"},
        {"English", QString("Построить/Перестроить TIN-поверхность"), "build/rebuild TIN surface"},
        // Names outside the table come back unchanged.
        {"English", QString("Создать точку 17"), "Создать точку 17"},
        {"English", QString("панорамирование"), "панорамирование"},
        {"English", std::nullopt, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(localize_command_name(c.language, c.name), QString::fromUtf8(c.expected))
            << c.language << " " << c.name.value_or("<none>").toStdString();
}

// A row can be found by its text in any of the three languages, and the answer is that row's text
// in the requested one: "森林" in English gives "Forest".
TEST(CommandNames, TableMatchesAnyOfARowsThreeTexts) {
    struct Case {
        const char* language;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"English", "Лес", "Forest"},
        {"English", "森林", "Forest"},
        {"中國人", "Forest", "森林"},
        {"Русский", "Delete points in contour", "Удалить точки в контуре"},
        {"English", "Построить/Перестроить TIN-поверхность", "Build/Rebuild TIN surface"},
        {"English", "Создать контур поверхности", "Create boundary"},
        {"English", "Загрузить из txt", "Загрузить из txt"},  // in no row: as recorded
        {"English", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(display_name(c.language, QString::fromUtf8(c.name)), QString::fromUtf8(c.expected))
            << c.language << " " << c.name;
}

}  // namespace
