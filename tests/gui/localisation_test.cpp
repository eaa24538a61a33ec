/*
 * Checks the lookup functions and the menu text table behind the three interface languages. The
 * functions take the language by its own name and treat an unknown one as Russian. The table test
 * walks the rows once, sorts them by kind and then compares the collected names and counts.
 */
#include "gui/localisation.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace localisation;

namespace {

TEST(Localisation, CoordinatePrefixesAndEastSample) {
    EXPECT_EQ(coord_prefixes("Русский"), std::make_pair(QString("Север:"), QString("Восток:")));
    EXPECT_EQ(coord_prefixes("English"), std::make_pair(QString("North:"), QString("East:")));
    EXPECT_EQ(coord_prefixes("中國人"), std::make_pair(QString("北:"), QString("東:")));
    EXPECT_EQ(east_label_sample("中國人"), QString("東: 9999999.999"));
    EXPECT_EQ(east_label_sample("Deutsch"), QString("Восток: 9999999.999"));
}

TEST(Localisation, LanguageCycle) {
    // From Russian the cycle runs to English, Chinese and back. An empty or unknown name counts as
    // Russian, so its next step is English.
    EXPECT_EQ(next_language("Русский"), kEnglish);
    EXPECT_EQ(next_language("English"), kChinese);
    EXPECT_EQ(next_language("中國人"), kRussian);
    EXPECT_EQ(next_language(""), kEnglish);
    EXPECT_EQ(next_language("Deutsch"), kEnglish);
}

TEST(Localisation, MenuTableCoversEveryMenuOnceInOrder) {
    const auto& table = menu_texts();
    QStringList titles;
    QSet<QString> entries;
    int by_text = 0, tips = 0;
    for (const MenuText& t : table) {
        EXPECT_STRNE(t.ru, "");
        EXPECT_STRNE(t.en, "");
        EXPECT_STRNE(t.zh, "");
        switch (t.kind) {
        case MenuText::MenuTitle: titles << QString::fromLatin1(t.field); break;
        case MenuText::EntryText:
            // A field may appear only once among the entry texts, otherwise two rows would compete
            // for one menu entry.
            EXPECT_FALSE(entries.contains(t.field)) << t.field;
            entries.insert(QString::fromLatin1(t.field));
            break;
        case MenuText::StatusTip:
            ++tips;
            EXPECT_STREQ(t.field, "edit_edge_action");
            break;
        case MenuText::PointsEntryByText:
            ++by_text;
            EXPECT_STREQ(t.ru, "Удалить в контуре");
            EXPECT_STREQ(t.en, "Delete in contour");
            break;
        }
    }
    EXPECT_EQ(titles, QStringList({"file_menu", "points_menu", "surface_menu", "map_menu",
                                   "view_menu", "about_menu", "symbols_menu"}));
    // The terms follow the order of the titles above and add up to 50. The points menu counts 6
    // because its seventh entry, found by text, has a kind of its own.
    EXPECT_EQ(entries.size(), 10 + 6 + 8 + 4 + 10 + 2 + 10);
    EXPECT_EQ(by_text, 1);
    EXPECT_EQ(tips, 1);
}

}  // namespace
