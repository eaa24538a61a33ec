#include "core/models/collection.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

// Every way a list gets new contents mints a new generation; an edit in place keeps it.
// A list that took another's generation by copy or assignment would leave the canvas
// caches of the other list in use.
TEST(Collection, NewContentsGetANewGenerationEditsInPlaceKeepIt) {
    Collection<int> a{1, 2, 3};
    std::set<std::uint64_t> seen{a.generation()};
    const auto fresh = [&seen](std::uint64_t g) { return seen.insert(g).second; };

    const std::uint64_t before = a.generation();
    a.push_back(4);
    a[0] = 9;
    a.clear_in_place();
    EXPECT_EQ(a.generation(), before);

    a.replace({5, 6});
    EXPECT_TRUE(fresh(a.generation()));

    Collection<int> copied(a);
    EXPECT_TRUE(fresh(copied.generation()));
    EXPECT_EQ(copied.copy(), a.copy());

    Collection<int> assigned;
    fresh(assigned.generation());
    const std::uint64_t a_generation = a.generation();
    assigned = a;
    EXPECT_TRUE(fresh(assigned.generation()));
    EXPECT_EQ(a.generation(), a_generation);

    Collection<int> moved(std::move(copied));
    EXPECT_TRUE(fresh(moved.generation()));
    EXPECT_TRUE(fresh(copied.generation()));  // emptied: new contents too
    EXPECT_EQ(moved.copy(), (std::vector<int>{5, 6}));

    Collection<int> move_assigned{7};
    fresh(move_assigned.generation());
    move_assigned = std::move(moved);
    EXPECT_TRUE(fresh(move_assigned.generation()));
    EXPECT_TRUE(fresh(moved.generation()));

    a = {8, 9};  // a braced list is a new collection assigned
    EXPECT_TRUE(fresh(a.generation()));
    EXPECT_EQ(a.size(), 2u);
}
