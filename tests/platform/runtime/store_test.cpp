#include "platform/store/store.hpp"
#include "platform/store/data_folder.hpp"
#include "platform/store/file_writer.hpp"

#include "held_write.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

using namespace candy;

namespace {

struct StoreTest : ::testing::Test {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("candy-store-" + std::to_string(std::random_device{}()));
    StoreTest() { std::filesystem::create_directories(dir); }
    ~StoreTest() override { std::filesystem::remove_all(dir); }

    static std::string text_of(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// The store with its writes done in the flush, or handed to a writer's thread, as the game's.
struct StoreWritesTest : StoreTest, ::testing::WithParamInterface<bool> {
    std::unique_ptr<FileWriter> writer = GetParam() ? std::make_unique<FileWriter>() : nullptr;

    // A frame's flush and what a later frame sees of it: with a writer, its write waited for
    // and picked up.
    bool settle(Store& s, double now)
    {
        if (!writer) return s.flush(now);
        s.flush(now);
        writer->drain();
        return s.flush(now);
    }
};

INSTANTIATE_TEST_SUITE_P(Store, StoreWritesTest, ::testing::Bool(), [](const auto& info) {
    return info.param ? std::string("OnTheWritersThread") : std::string("InTheFlush");
});

TEST_F(StoreTest, SettingsSurviveARestartAndUnchangedValuesAreNotWritten)
{
    {
        Store s(dir);
        EXPECT_EQ(s.get_int("load"), 0);
        s.set_int("load", 0);  // a missing key already reads 0
        EXPECT_TRUE(s.flush());
        EXPECT_EQ(s.writes(), 0u);
        s.set_int("load", 1);
        EXPECT_TRUE(s.flush());
        s.set_int("load", 1);
        EXPECT_TRUE(s.flush());
        EXPECT_EQ(s.writes(), 1u);
    }
    Store again(dir);
    EXPECT_EQ(again.get_int("load"), 1);
    EXPECT_FALSE(again.problem());
    // The new contents go through settings.json.new, and a successful flush must leave none
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "settings.json.new"));
}

TEST_F(StoreTest, AValueChangedAndSetBackBeforeTheFlushRewritesNothing)
{
    {
        Store s(dir);
        s.set_int("load", 1);
        EXPECT_TRUE(s.flush());
        s.set_int("load", 0);
        s.set_int("load", 1);  // the hand-over flag cleared and set again in one frame
        EXPECT_TRUE(s.flush());
        // Dirty means different from the file, not touched since the flush: 1 to 0 to 1 ends equal
        // to the written 1.
        EXPECT_FALSE(s.dirty());
        EXPECT_EQ(s.writes(), 1u);
        s.set_int("load", 0);
        EXPECT_TRUE(s.flush());
        EXPECT_EQ(s.writes(), 2u);
    }
    Store again(dir);  // the values read at the start are what the file holds
    again.set_int("load", 1);
    again.set_int("load", 0);
    EXPECT_TRUE(again.flush());
    EXPECT_EQ(again.writes(), 0u);
    again.set_int("music_off", 1);
    EXPECT_TRUE(again.flush());
    // The whole map is written, not just the changed key, and a stored 0 stays in the file
    // although a missing key also reads 0.
    EXPECT_EQ(Store(dir).values(), (std::map<std::string, int>{{"load", 0}, {"music_off", 1}}));
}

TEST_F(StoreTest, ATruncatedFileIsReportedKeptAsideAndDefaultsUsed)
{
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // Store reads it.
    std::ofstream(dir / "settings.json") << "{\"load\": 1";
    Store s(dir);
    ASSERT_TRUE(s.problem());
    EXPECT_NE(s.problem()->find("settings.json"), std::string::npos) << *s.problem();
    EXPECT_EQ(s.get_int("load"), 0);
    EXPECT_TRUE(std::filesystem::exists(dir / "settings.json.bad"));
    // A second broken file does not overwrite the first one kept aside.
    std::ofstream(dir / "settings.json") << "[]";
    Store t(dir);
    EXPECT_TRUE(t.problem());
    EXPECT_TRUE(std::filesystem::exists(dir / "settings.json.bad1"));
}

// One value that is not one of the game's integers once cost every other setting with it.
TEST_F(StoreTest, AValueThatIsNotTheGamesIsSetAsideAndTheOthersKept)
{
    using Values = std::map<std::string, int>;
    const struct {
        const char* text;
        const char* reason;
        Values kept;
    } cases[] = {
        {R"({"music_off": 1, "load": 4294967297})",
         "settings.json:1:26: \"load\": expected a whole number from "
         "-2147483648 to 2147483647, got 4294967297",
         {{"music_off", 1}}},
        {R"({"load": 2147483648, "music_off": 1})", "got 2147483648", {{"music_off", 1}}},
        {R"({"load": true, "sounds_off": 1, "music_off": 0})",
         "\"load\": expected a whole number from -2147483648 to 2147483647, got true",
         {{"music_off", 0}, {"sounds_off", 1}}},
        {R"({"load": 1.5, "x": {"y": 1}, "music_off": 1})",
         "cannot read 2 of the settings, set aside: ",
         {{"music_off", 1}}},
        // Not a file of settings at all: it goes aside whole.
        {R"({"music_off": 1, "a": {"b": {"c": {"d": {"e": 1}}}}})",
         "nested deeper than 4 levels",
         {}},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "settings.json") << c.text;
        Store s(dir);
        ASSERT_TRUE(s.problem()) << c.text;
        EXPECT_NE(s.problem()->find(c.reason), std::string::npos) << *s.problem();
        EXPECT_NE(s.problem()->find("kept as settings.json.bad"), std::string::npos)
            << *s.problem();
        std::ifstream aside(dir / "settings.json.bad");
        std::string was((std::istreambuf_iterator<char>(aside)), std::istreambuf_iterator<char>());
        EXPECT_EQ(was, c.text) << "the file as it was is kept";
        EXPECT_EQ(s.values(), c.kept) << c.text;
        EXPECT_TRUE(s.flush());
        Store next(dir);
        EXPECT_FALSE(next.problem()) << *next.problem();
        EXPECT_EQ(next.values(), c.kept) << c.text;
    }
}

TEST_P(StoreWritesTest, AFailedWriteIsReportedOnceAndTriedAgainOnlyOnAChangeOrAfterAPause)
{
    Store s(dir, nullptr, writer.get());
    s.set_int("load", 1);
    ASSERT_TRUE(settle(s, 0));
    // Something in the way of the new file that the store must not remove: a folder.
    std::filesystem::remove(dir / "settings.json");
    std::filesystem::create_directories(dir / "settings.json" / "x");
    s.set_int("load", 2);
    EXPECT_FALSE(settle(s, 1.0));
    auto report = s.take_report();
    ASSERT_TRUE(report);
    EXPECT_NE(report->find("cannot put the new settings.json in place"), std::string::npos)
        << *report;
    for (double t = 1.0; t < 5.9; t += 1.0 / 60) EXPECT_FALSE(settle(s, t));
    EXPECT_EQ(s.failed_writes(), 1u) << "no retry every frame";
    EXPECT_FALSE(s.take_report()) << "the same failure is reported once";
    s.set_int("load", 3);
    EXPECT_FALSE(settle(s, 6.0));
    EXPECT_EQ(s.failed_writes(), 2u) << "a change is tried at once";
    EXPECT_FALSE(s.take_report());
    std::filesystem::remove_all(dir / "settings.json");
    EXPECT_FALSE(settle(s, 10.9));
    EXPECT_TRUE(settle(s, 11.0));
    report = s.take_report();
    ASSERT_TRUE(report);
    EXPECT_NE(report->find("written to"), std::string::npos) << *report;
    EXPECT_EQ(Store(dir).get_int("load"), 3);
}

// A write under way holds nothing up: the frames go on changing the settings, and what reaches
// the disk is what a write done in the frame would have left, the newest values.
TEST_F(StoreTest, HandedToTheWriterTheNewestValuesReachTheDiskInTheSameBytes)
{
    using Values = std::map<std::string, int>;
    test::HeldWrite held;
    FileWriter writer(held.hook());
    Store s(dir, nullptr, &writer);
    s.set_int("music_off", 1);
    EXPECT_FALSE(s.flush(0)) << "not on the disk while the write is under way";
    held.wait_held();
    s.set_int("load", 1);
    EXPECT_FALSE(s.flush(0));  // waits its turn
    s.set_int("sounds_off", 1);
    EXPECT_FALSE(s.flush(0));  // takes its place
    s.set_int("load", 0);
    s.set_int("load", 1);  // set back to what waits: nothing more to hand on
    EXPECT_FALSE(s.flush(0));
    EXPECT_EQ(writer.pending(), 2u);
    const Values all{{"load", 1}, {"music_off", 1}, {"sounds_off", 1}};
    EXPECT_EQ(s.values(), all) << "the game's state at once";
    held.let_go();
    writer.drain();
    EXPECT_TRUE(s.flush(0));
    EXPECT_EQ(s.writes(), 2u) << "the first and the newest; the one replaced never";
    EXPECT_FALSE(s.take_report());
    EXPECT_EQ(Store(dir).values(), all);

    const std::filesystem::path other = dir / "in_the_flush";
    Store same(other);
    for (const auto& [key, value] : all) same.set_int(key, value);
    ASSERT_TRUE(same.flush());
    EXPECT_EQ(text_of(dir / "settings.json"), text_of(other / "settings.json"));
}

TEST_F(StoreTest, NeitherALinkPlantedAsTheNewFileNorAFolderThatIsAFileLosesAnything)
{
    std::ofstream(dir / "precious") << "keep me";
    std::filesystem::create_symlink(dir / "precious", dir / "settings.json.new");
    {
        // Opening the new file through the link would overwrite precious, so the link itself has
        // to go first.
        Store s(dir);
        s.set_int("load", 7);
        EXPECT_TRUE(s.flush());
    }
    std::ifstream in(dir / "precious");
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");
    EXPECT_EQ(Store(dir).get_int("load"), 7);

    std::ofstream(dir / "plain") << "a file";
    // The parent is a regular file, so no folder can be made under it. Construction still
    // succeeds, and the failure comes out at the flush.
    Store blocked(dir / "plain" / "candy");
    blocked.set_int("load", 1);
    EXPECT_FALSE(blocked.flush());
    auto report = blocked.take_report();
    ASSERT_TRUE(report);
    EXPECT_NE(report->find("cannot make the folder"), std::string::npos) << *report;
    EXPECT_EQ(blocked.get_int("load"), 1) << "the game plays on with the value in memory";
}

// Two games on one folder each wrote back the settings they had read, over the other's: a
// parent's switch in one was lost to the next scene change in the other.
TEST_F(StoreTest, ASecondGameOnTheFolderWritesNothingUntilTheFolderIsItsOwn)
{
    using Values = std::map<std::string, int>;
    {
        Store before(dir);
        before.set_int("load", 1);
        ASSERT_TRUE(before.flush());
    }
    auto first_folder = std::make_unique<DataFolder>(dir);
    ASSERT_TRUE(first_folder->owned()) << first_folder->refusal();
    auto first = std::make_unique<Store>(dir, first_folder.get());
    DataFolder second_folder(dir);
    EXPECT_FALSE(second_folder.owned());
    EXPECT_EQ(second_folder.refusal(), "another game is using the data folder " + dir.string());
    Store second(dir, &second_folder);
    EXPECT_EQ(second.values(), (Values{{"load", 1}})) << "it reads what is there";

    first->set_int("music_off", 1);  // the parent's switch
    EXPECT_TRUE(first->flush(0));
    second.set_int("load", 0);  // the child's next scene
    second.set_int("sounds_off", 1);
    EXPECT_FALSE(second.flush(0));
    auto report = second.take_report();
    ASSERT_TRUE(report);
    EXPECT_NE(report->find("another game is using the data folder"), std::string::npos) << *report;
    EXPECT_EQ(Store(dir).values(), (Values{{"load", 1}, {"music_off", 1}}));

    // The first game ends: at its next try the second takes the folder, reads what the first
    // left there and puts its own changes over it.
    first.reset();
    first_folder.reset();
    EXPECT_FALSE(second.flush(1)) << "tried again after a pause, not every frame";
    EXPECT_TRUE(second.flush(1 + Store::kRetrySeconds));
    EXPECT_TRUE(second_folder.owned());
    report = second.take_report();
    ASSERT_TRUE(report);
    EXPECT_NE(report->find("this game's now"), std::string::npos) << *report;
    const Values all{{"load", 0}, {"music_off", 1}, {"sounds_off", 1}};
    EXPECT_EQ(second.values(), all) << "the first game's switch holds in the second at once";
    EXPECT_EQ(Store(dir).values(), all);
}

// A script's screenshot written over settings.json cost the settings at the next start.
TEST_F(StoreTest, WhatLiesInsideTheDataFolderThroughAnyWay)
{
    namespace fs = std::filesystem;
    const fs::path data = dir / "data", elsewhere = dir / "elsewhere";
    fs::create_directories(data / "candies");
    fs::create_directories(elsewhere);
    fs::create_symlink(data, elsewhere / "to-data");
    fs::create_symlink(data / "settings.json", elsewhere / "shot.png");
    std::ofstream(data / "settings.json") << "{}";
    const struct {
        fs::path file;
        bool inside;
    } cases[] = {
        {data / "settings.json", true},
        {data / "candies" / "candy-000001.png", true},
        {data, true},
        {data / "new" / "deeper.json", true},
        {elsewhere / "to-data" / "settings.json", true},  // through a link to the folder
        {elsewhere / "shot.png", true},                   // a link under the file's own name
        {elsewhere / ".." / "data" / "x.png", true},
        {elsewhere / "dump.json", false},
        {dir / "data-other" / "x.png", false},  // a name that only begins like the folder's
        {dir / "x.png", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_inside_folder(c.file, data), c.inside) << c.file;
    EXPECT_TRUE(is_inside_folder(fs::relative(data / "settings.json"), data));
    EXPECT_TRUE(is_inside_folder(data / "settings.json", data.string() + "/"));
}

}  // namespace
