#include "platform/store/store.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

using namespace candy;

namespace {

struct StoreTest : ::testing::Test {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("candy-store-" + std::to_string(std::random_device{}()));
    StoreTest() { std::filesystem::create_directories(dir); }
    ~StoreTest() override { std::filesystem::remove_all(dir); }
};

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
    EXPECT_FALSE(std::filesystem::exists(dir / "settings.json.new"));
}

TEST_F(StoreTest, ATruncatedFileIsReportedKeptAsideAndDefaultsUsed)
{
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

}  // namespace
