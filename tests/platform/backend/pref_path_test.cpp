// The one-library build may find the data folder through SDL, the other build finds it by
// itself: on a desktop both must name the same folder, or a player's settings and candies would
// seem lost when the game is built the other way. Where they part (XDG_DATA_HOME set but empty,
// which SDL takes as the root), a desktop keeps its own folder.
#include "platform/backend/sdl/sdl_backend.hpp"
#include "platform/store/data_folder.hpp"
#include "scoped_env.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(DataFolder, SdlsPrefPathIsTheDesktopsOwnFolder)
{
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("candy-pref-" + std::to_string(::getpid()));
    const std::string xdg = (home / "xdg").string();
    ScopedEnv h("HOME", home.c_str());
    {
        ScopedEnv x("XDG_DATA_HOME", xdg.c_str());
        EXPECT_EQ(candy::desktop_data_folder("candy"), home / "xdg/candy");
        EXPECT_EQ(candy::sdl_pref_path("candy"), home / "xdg/candy");
    }
    {
        ScopedEnv x("XDG_DATA_HOME", "");
        ::unsetenv("XDG_DATA_HOME");
        EXPECT_EQ(candy::desktop_data_folder("candy"), home / ".local/share/candy");
        EXPECT_EQ(candy::sdl_pref_path("candy"), home / ".local/share/candy");
    }
    {
        ScopedEnv x("XDG_DATA_HOME", "");  // as unset, for the desktop (not for SDL)
        EXPECT_EQ(candy::desktop_data_folder("candy"), home / ".local/share/candy");
    }
    std::filesystem::remove_all(home);
}

}  // namespace
