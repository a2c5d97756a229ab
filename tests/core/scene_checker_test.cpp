// The scene checker on the real splash and main page (complete) and on a small broken folder.
#include "core/scene_checker.hpp"

#include "app/registry.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <sstream>

using namespace candy;
namespace fs = std::filesystem;

namespace {

// An asset folder with the real art and sounds and only the given scene files.
struct AssetFolder {
    // Belongs to this object alone and is deleted with it, so two folders must never share a path.
    fs::path root;
    explicit AssetFolder(const std::vector<fs::path>& scenes)
    {
        // The random number keeps test runs at the same time out of each other's folders.
        root =
            fs::temp_directory_path() / ("candy-check-" + std::to_string(std::random_device{}()));
        fs::create_directories(root / "scenes");
        // Art and sounds are only linked, which saves copying them; the scene files are real
        // copies.
        fs::create_directory_symlink(fs::path(CANDY_ASSETS_DIR) / "art", root / "art");
        fs::create_directory_symlink(fs::path(CANDY_ASSETS_DIR) / "sounds", root / "sounds");
        for (const auto& s : scenes) fs::copy_file(s, root / "scenes" / s.filename());
    }
    ~AssetFolder()
    {
        // With an error code, a failed removal does not throw, which would end the program from a
        // destructor. The links are removed, not the folders they point to.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

struct Result {
    // 0 when nothing is missing, 1 when something is or the scenes cannot be found.
    int code;
    std::vector<std::string> lines;
};

Result check(const fs::path& assets)
{
    ComponentRegistry registry;
    // The checker looks up components in this registry, so it must be filled before the check.
    register_all_components(registry);
    std::ostringstream out;
    int code = check_scenes(assets, registry, out);
    Result r{code, {}};
    // Splits the report into lines, so tests can count complaints as well as search them.
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) r.lines.push_back(line);
    return r;
}

bool has_line(const Result& r, const std::string& part)
{
    for (const auto& l : r.lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

TEST(SceneChecker, SplashAndMainPageAreComplete)
{
    fs::path real = fs::path(CANDY_ASSETS_DIR) / "scenes";
    AssetFolder folder({real / "splash.json", real / "mainpage.json"});
    Result r = check(folder.root);
    EXPECT_EQ(r.code, 0);
    // Comparing the whole list also proves that nothing else was printed.
    EXPECT_EQ(r.lines, std::vector<std::string>{"2 scenes checked, nothing missing"});
}

TEST(SceneChecker, ReportsEachMissingThingWithSceneAndPlace)
{
    fs::path fixtures = fs::path(CANDY_CORE_FIXTURES) / "broken";
    fs::path real = fs::path(CANDY_ASSETS_DIR) / "scenes";
    // The broken main page takes the real one's place under the same file name, beside the real
    // splash. The garbled file cannot be parsed, yet the other scenes must still be checked.
    AssetFolder folder(
        {real / "splash.json", fixtures / "mainpage.json", fixtures / "garbled.json"});
    Result r = check(folder.root);
    EXPECT_EQ(r.code, 1);
    for (const char* expected : {
             "mainpage: main (mainscript): no object \"Tital\"",
             "mainpage: main (mainscript): object \"click\": no sound \"clank\"",
             "mainpage: Play (SpriteButton): \"main\" has no operation \"loadscenes\" without "
             "argument",
             "mainpage: exit/exit_rate (SpriteButton): \"main\" has no operation \"exit_btns\" "
             "without "
             "argument",
             "mainpage: Rate (SpriteRenderer): no sprite \"star\" in collection \"main\"",
             "mainpage: Privacy (SpriteButton): no sound \"boing\"",
             "mainpage: click (AudioSource): object \"click\": no sound \"clank\"",
             "mainpage: main (exit_script): object \"More\" has no SpriteButton",
             "garbled.json: line 3",
         })
        EXPECT_TRUE(has_line(r, expected)) << expected;
    // The music object comes along from the splash: no complaint about it.
    EXPECT_FALSE(has_line(r, "bgsound"));
    // Nine complaints are expected above, so a tenth line of any kind fails here.
    EXPECT_EQ(r.lines.size(), 9u);
}

TEST(SceneChecker, NoScenesFolderIsAFailure)
{
    // A missing folder must come back as a code and one line of explanation, not as an exception.
    Result r = check(fs::temp_directory_path() / "candy-no-such-assets");
    EXPECT_EQ(r.code, 1);
    ASSERT_EQ(r.lines.size(), 1u);
}

}  // namespace
