// One press of the back key goes back one scene, however long the finger rests on it.
#include "support/game.hpp"

#include <gtest/gtest.h>

namespace {

using candy::test::GameFixture;

TEST(BackKey, AHeldKeyGoesBackOneSceneAndOpensNothingThere)
{
    GameFixture game;
    game.start("kitchenScene");
    game.run_seconds(0.5f);
    // Held for a third of a second: many frames, across the switch to the main page.
    game.back_key(0.33f);
    game.run_seconds(1.5f);
    ASSERT_EQ(game.scene(), "mainpage");
    // The exit dialog answers the back key on the main page; this press was the kitchen's.
    EXPECT_GT(game.find("exit").position().x, 4.0f);

    // A new press on the main page is the main page's.
    game.back_key();
    game.run_seconds(1.5f);
    EXPECT_NEAR(game.find("exit").position().x, 0.0f, 1e-3f);
}

}  // namespace
