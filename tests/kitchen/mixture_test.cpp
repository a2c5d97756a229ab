// The pan's contents: hidden under the sugar at first, showing as it melts, then taking on
// each pour's colour.
#include "kitchen_game.hpp"

namespace kitchen_test {
namespace {

TEST_F(KitchenGame, ThePansContentsShowAndChangeColourWithEachPour)
{
    auto syrup = [&] { return find("syrup").require<candy::SpriteRenderer>().color; };
    EXPECT_EQ(syrup().a, 0.0f) << "nothing shows before the sugar melts";
    run_until_draggable("spoon", 2.0f);
    carry_from({1.89f, -0.18f}, {0.0f, 0.5f});
    let_go();
    ASSERT_TRUE(game().run_until([&] { return syrup().a >= 1.0f; }, 6.0f));
    candy::Color before = syrup();
    for (const char* item : {"milk", "water", "juice"}) {
        run_until_draggable(item, 8.0f);
        carry(item, {0.0f, 1.0f});
        let_go();
        game().run_seconds(3.5f);
        candy::Color after = syrup();
        EXPECT_FALSE(after == before) << item << " changed nothing";
        EXPECT_EQ(after.a, 1.0f) << item;
        before = after;
    }
    EXPECT_GT(before.r - before.b, 0.3f) << "the juice leaves it fruity, not milky";
}

}  // namespace
}  // namespace kitchen_test
