// Adding an area symbol of each kind, its undo among equal rings and its redo.
#include "core/commands/area_commands.h"

#include <gtest/gtest.h>

namespace {

struct AreaCommandTest : ::testing::TestWithParam<AreaSymbolKind> {
    ProjectDocument doc;
    PointPtr a = make_point("1", 0, 0, 0), b = make_point("2", 0, 10, 0),
             c = make_point("3", 10, 0, 0), d = make_point("4", 10, 10, 0);
    Collection<AreaSymbol>& list() { return area_list(doc, GetParam()); }
};

}  // namespace

TEST_P(AreaCommandTest, ExecuteGivesANewListAndUndoRemovesTheLaterEqualRing) {
    const std::vector<PointPtr> ring = {a, b, c};
    AddAreaCommand first(doc, GetParam(), ring);
    AddAreaCommand other(doc, GetParam(), {a, b, d});
    AddAreaCommand second(doc, GetParam(), ring);
    const std::uint64_t before = list().generation();
    first.execute();
    EXPECT_NE(list().generation(), before);  // the pattern cache sees a new list
    other.execute();
    second.execute();
    ASSERT_EQ(list().size(), 3u);
    EXPECT_TRUE(doc.project_dirty);

    // Undoing the first command takes out the last area with the same points in the same
    // order, which the second command added; the list is shortened in place.
    doc.project_dirty = false;
    const std::uint64_t kept = list().generation();
    first.undo();
    ASSERT_EQ(list().size(), 2u);
    EXPECT_EQ(list().generation(), kept);
    EXPECT_EQ(list()[0].contour, ring);
    EXPECT_EQ(list()[1].contour, (std::vector<PointPtr>{a, b, d}));
    EXPECT_TRUE(doc.project_dirty);

    // Equal coordinates are not the same points: a copy of the ring is left alone.
    AddAreaCommand copies(doc, GetParam(),
                          {make_point("1", 0, 0, 0), make_point("2", 0, 10, 0), make_point("3", 10, 0, 0)});
    copies.undo();
    EXPECT_EQ(list().size(), 2u);

    // Redo appends once more.
    first.execute();
    ASSERT_EQ(list().size(), 3u);
    EXPECT_EQ(list()[2].contour, ring);
}

TEST_P(AreaCommandTest, TheOtherListsStayAsTheyWere) {
    AddAreaCommand cmd(doc, GetParam(), {a, b, c});
    cmd.execute();
    for (AreaSymbolKind k : kAreaSymbolKinds)
        EXPECT_EQ(area_list(doc, k).size(), k == GetParam() ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, AreaCommandTest, ::testing::ValuesIn(kAreaSymbolKinds),
                         [](const auto& info) { return std::string(area_symbol_kind_name(info.param)); });

TEST(AreaCommand, NamesAreTheRussianKindNames) {
    ProjectDocument doc;
    const std::pair<AreaSymbolKind, const char*> names[] = {
        {AreaSymbolKind::Forest, "Лес"}, {AreaSymbolKind::Grass, "Трава"}, {AreaSymbolKind::Bush, "Кусты"},
        {AreaSymbolKind::Stone, "Камни"}, {AreaSymbolKind::Lawn, "Газон"}};
    for (const auto& [kind, name] : names)
        EXPECT_EQ(AddAreaCommand(doc, kind, {}).name(), QString::fromUtf8(name));
}
