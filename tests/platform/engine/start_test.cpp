// Starting a run at a later scene: the music and the ads that live across scenes are there,
// as for a player who came from the splash.
#include "support/game.hpp"

#include "platform/audio/audio.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

namespace {

using candy::test::GameFixture;
using candy::test::GameOptions;

// A run that plays a frame of the splash before the scene it starts, as the program does.
GameOptions after_splash()
{
    GameOptions options;
    options.engine.first_scene = "splash";
    return options;
}

int count_named(candy::World& world, const std::string& name)
{
    int n = 0;
    world.for_each_object([&](candy::GameObject& o) {
        if (!o.destroyed() && o.name() == name && o.active_in_hierarchy()) ++n;
    });
    return n;
}

TEST(StartAtAScene, BringsTheObjectsThatLiveAcrossScenesAndNoSceneErrors)
{
    for (const char* scene : {"mainpage", "kitchenScene"}) {
        SCOPED_TRACE(scene);
        GameFixture game(after_splash());
        game.start(scene);
        game.run_seconds(1.0f);
        EXPECT_EQ(game.scene(), scene);
        EXPECT_EQ(game.world().frame_count(), 61u);  // the splash's frame of no time, then 60
        EXPECT_NEAR(game.world().time(), 1.0f, 1e-3f);
        auto* music = game.find("bgsound").get<candy::AudioSource>();
        ASSERT_NE(music, nullptr);
        // The main page starts the music; the kitchen finds it there, silent, as it would be
        // for a player who skipped the main page.
        EXPECT_EQ(music->is_playing(), std::string(scene) == "mainpage");
        EXPECT_EQ(count_named(game.world(), "bgsound"), 1);
        for (const auto& line : game.log().lines())
            EXPECT_EQ(line.find("scene error"), std::string::npos) << line;
    }
}

TEST(StartAtAScene, TheFirstSceneItselfAndAFolderWithoutItStartAlone)
{
    GameFixture game(after_splash());
    game.start("splash");
    game.step();
    EXPECT_EQ(game.world().frame_count(), 1u);

    GameFixture alone;  // no first scene: the kitchen as its file has it, without the music
    alone.start("kitchenScene");
    alone.step();
    EXPECT_EQ(alone.find_or_null("bgsound"), nullptr);
}

TEST(StartAtAScene, ScriptEventsByFrameAndBySecondsEachComeWhenTheyMean)
{
    // Game time lags the frame count by the splash's frame here: second 1.0 is frame 61, and a
    // frame-numbered event listed beside it must not wait for it.
    GameFixture game(after_splash());
    auto file = [&](const char* name) { return (game.scratch_dir() / name).string(); };
    nlohmann::json script = {{{"at", 1.0}, {"dump", file("a.json")}},
                             {{"frame", 60}, {"dump", file("b.json")}},
                             {{"frame", 30}, {"dump", file("c.json")}},
                             {{"at", 0.25}, {"dump", file("d.json")}}};
    game.headless().schedule(candy::parse_input_script(script, "script"));
    game.start("kitchenScene");
    game.run_seconds(1.2f);
    auto frame_of = [&](const char* name) {
        std::ifstream in(file(name));
        return nlohmann::json::parse(in).at("frame").get<int>();
    };
    EXPECT_EQ(frame_of("a.json"), 61);
    EXPECT_EQ(frame_of("b.json"), 60);
    EXPECT_EQ(frame_of("c.json"), 30);
    EXPECT_EQ(frame_of("d.json"), 16);
    EXPECT_TRUE(game.headless().problems().empty());
}

std::string text_of(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A script's screenshot written over the data folder's settings.json set them aside at the next
// start.
TEST(DataFolder, AScriptWritesNoDumpOrScreenshotInsideIt)
{
    GameFixture game;
    game.store().set_int("music_off", 1);
    game.start("mainpage");
    game.step();
    game.engine().finish_writes();
    const std::filesystem::path settings = game.data_dir() / "settings.json";
    const std::string before = text_of(settings);
    ASSERT_NE(before, "");
    const std::filesystem::path link = game.scratch_dir() / "shot.png";
    std::filesystem::create_symlink(settings, link);
    for (const auto& [action, file] : {std::pair{"screenshot", settings},
                                       {"dump", game.data_dir() / "candies" / "x.json"},
                                       {"screenshot", link}}) {
        nlohmann::json script = {{{"at", 0.5}, {action, file.string()}}};
        try {
            game.headless().schedule(candy::parse_input_script(script, "script"));
            ADD_FAILURE() << action << " " << file << " was taken";
        } catch (const candy::InputError& e) {
            EXPECT_EQ(e.what(), std::string(action) + " " + file.string() +
                                    ": inside the data folder " + game.data_dir().string() +
                                    ", where only the game writes");
        }
    }
    std::string error;
    EXPECT_FALSE(game.headless().write_screenshot(settings, error));
    EXPECT_FALSE(game.headless().write_dump(link, error));
    EXPECT_NE(error.find("inside the data folder"), std::string::npos) << error;
    game.run_seconds(1);
    EXPECT_EQ(text_of(settings), before);
    EXPECT_TRUE(game.headless().write_dump(game.scratch_dir() / "state.json", error)) << error;
}

// Two games on one data folder: the second says so, plays on, and writes nothing there.
TEST(DataFolder, ASecondGameOnItPlaysOnAndWritesNothing)
{
    GameFixture first;
    GameOptions options;
    options.engine.data_dir = first.data_dir();
    GameFixture second(options);
    bool said = false;
    for (const auto& line : second.log().lines())
        said |= line == "another game is using the data folder " + first.data_dir().string() +
                            ": this game plays on without keeping its settings or candies";
    EXPECT_TRUE(said);
    second.start("mainpage");
    second.store().set_int("music_off", 1);
    second.run_seconds(0.5f);
    EXPECT_FALSE(std::filesystem::exists(first.data_dir() / "settings.json"));
    EXPECT_EQ(second.store().get_int("music_off"), 1) << "obeyed in the game that plays";
}

// The settings are written on a thread of their own: a game that ends right after a change
// waits for that write, and nothing handed on is lost.
TEST(DataFolder, TheLastFramesSettingsAreOnTheDiskWhenTheGameEnds)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("candy-ends-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    for (int round = 1; round <= 4; ++round) {
        {
            GameOptions options;
            options.engine.data_dir = dir;
            GameFixture game(options);
            game.start("mainpage");
            for (int i = 0; i < 5; ++i) {
                game.store().set_int("round", round * 10 + i);
                game.step();
            }
        }
        EXPECT_EQ(candy::Store(dir).get_int("round"), round * 10 + 4) << "round " << round;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
