#include "core/support/language.h"

#include <gtest/gtest.h>

namespace {

// Each rule's reading of one language value: "ru", "en" or "zh" for the translation and
// dialog rules, the code, and the east label's fallback width.
struct LanguageCase {
    const char* language;
    const char* translation;
    const char* code;
    const char* dialog;
    int east_fallback;
};

const char* short_name(UiLanguage l) {
    switch (l) {
    case UiLanguage::English: return "en";
    case UiLanguage::Chinese: return "zh";
    default: return "ru";
    }
}

class LanguageRules : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageRules, EachRuleReadsTheValueItsOwnWay) {
    const LanguageCase& c = GetParam();
    const QString language = QString::fromUtf8(c.language);
    EXPECT_STREQ(short_name(translation_language(language)), c.translation) << c.language;
    EXPECT_EQ(choose_translation(language, "ru", "en", "zh"), QString::fromLatin1(c.translation));
    EXPECT_EQ(language_code(language), QString::fromLatin1(c.code)) << c.language;
    EXPECT_STREQ(short_name(dialog_language(language)), c.dialog) << c.language;
    EXPECT_EQ(east_label_fallback_width(language), c.east_fallback) << c.language;
}

// The three values the program writes agree everywhere; the others show where the rules
// part: the translation rule trims and lower-cases and tests Russian first, the code tests
// English first without trimming, the dialogs compare case-sensitively, and the east
// fallback looks only at the start of the value.
INSTANTIATE_TEST_SUITE_P(
    Values, LanguageRules,
    ::testing::Values(LanguageCase{"Русский", "ru", "RU", "ru", 160},
                      LanguageCase{"English", "en", "EN", "en", 140},
                      LanguageCase{"中國人", "zh", "ZH", "zh", 140},
                      LanguageCase{"", "ru", "RU", "ru", 140},
                      LanguageCase{"english", "en", "EN", "ru", 140},
                      LanguageCase{" English ", "en", "EN", "en", 140},
                      LanguageCase{"русский english", "ru", "EN", "ru", 160},
                      LanguageCase{"Deutsch", "ru", "RU", "ru", 140},
                      LanguageCase{"Английский", "en", "EN", "en", 140},
                      LanguageCase{"Китайский", "zh", "ZH", "zh", 140},
                      LanguageCase{"Russian", "ru", "RU", "ru", 140},
                      LanguageCase{"ENGLISH", "en", "EN", "ru", 140}));

}  // namespace
