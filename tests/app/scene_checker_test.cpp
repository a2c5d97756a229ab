// The scene checker on the real splash and main page (complete) and on a small broken folder.
#include "app/scene_checker.hpp"

#include "app/game.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using namespace candy;
namespace fs = std::filesystem;

namespace {

// An asset folder with the real art and sounds and only the given scene files.
struct AssetFolder {
    // A folder under the system's temporary directory, made by the constructor and deleted by the
    // destructor.
    fs::path root;
    explicit AssetFolder(const std::vector<fs::path>& scenes)
    {
        // The random number keeps folders apart when several tests or processes run at once.
        root =
            fs::temp_directory_path() / ("candy-check-" + std::to_string(std::random_device{}()));
        fs::create_directories(root / "scenes");
        // Art and sounds are linked, not copied, so nothing may write through these paths: it
        // would change the real assets.
        fs::create_directory_symlink(fs::path(CANDY_ASSETS_DIR) / "art", root / "art");
        fs::create_directory_symlink(fs::path(CANDY_ASSETS_DIR) / "sounds", root / "sounds");
        // The file name is kept because the checker's messages name the scene after it; a fixture
        // called mainpage.json therefore stands in for the real main page.
        for (const auto& s : scenes) fs::copy_file(s, root / "scenes" / s.filename());
    }
    ~AssetFolder()
    {
        std::error_code ec;
        // Removes the links themselves and does not follow them, so the real art and sounds stay.
        // Errors go into ec, since throwing from a destructor would end the test program.
        fs::remove_all(root, ec);
    }
};

// The checker's return code and its output, one entry per line without the line ends.
struct Result {
    int code;
    std::vector<std::string> lines;
};

// Builds a new registry for each call, with the same component registration as the game, so scene
// files are read against the real component types.
Result check(const fs::path& assets)
{
    ComponentRegistry registry;
    register_all_components(registry);
    std::ostringstream out;
    int code = check_scenes(assets, registry, out);
    Result r{code, {}};
    std::istringstream in(out.str());
    // A line end at the close of the output adds no empty entry, so tests can compare the number
    // of lines exactly.
    for (std::string line; std::getline(in, line);) r.lines.push_back(line);
    return r;
}

// Matches any part of a line, so callers need not give the whole message.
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
    // Compares the whole output, so a single extra complaint fails the test even if the code were
    // 0.
    EXPECT_EQ(r.lines, std::vector<std::string>{"2 scenes checked, nothing missing"});
}

TEST(SceneChecker, ReportsEachMissingThingWithSceneAndPlace)
{
    fs::path fixtures = fs::path(CANDY_APP_FIXTURES) / "broken";
    fs::path real = fs::path(CANDY_ASSETS_DIR) / "scenes";
    // The splash is the real one, the main page has wrong names in it, and the third file is not
    // valid JSON. That last one must not keep the others from being checked.
    AssetFolder folder(
        {real / "splash.json", fixtures / "mainpage.json", fixtures / "garbled.json"});
    Result r = check(folder.root);
    EXPECT_EQ(r.code, 1);
    // The missing sound "clank" is expected twice, once from the script that plays it through the
    // object and once from the audio source itself. The garbled file is reported by line and
    // column instead of by object.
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
             "garbled.json:3:28: expected a key in quotes",
         })
        EXPECT_TRUE(has_line(r, expected)) << expected;
    // The music object comes along from the splash: no complaint about it.
    EXPECT_FALSE(has_line(r, "bgsound"));
    // As many lines as there are messages expected above, so there is no complaint beyond them and
    // no summary line.
    EXPECT_EQ(r.lines.size(), 9u);
}

// The kitchen asks for a bottom banner that stays up over the next scene: a tap target of that
// scene under it is reported with both rectangles (reference pixels), the others are not.
TEST(SceneChecker, ReportsATapTargetUnderTheBannerThatAnEarlierSceneLeftUp)
{
    fs::path real = fs::path(CANDY_ASSETS_DIR) / "scenes";
    AssetFolder folder({real / "splash.json", real / "kitchenScene.json",
                        fs::path(CANDY_APP_FIXTURES) / "banner" / "mouldscene.json"});
    Result r = check(folder.root);
    EXPECT_EQ(r.code, 1);
    // The target spans x 439 to 536 and y 1180 to 1277, wholly inside the banner's 40 to 680 and
    // 1180 to 1280.
    EXPECT_EQ(r.lines, std::vector<std::string>{
                           "mouldscene: low: a tap target (439, 1180 97 x 97) lies under the "
                           "bottom banner (40, 1180 640 x 100)"});
}

// The path is never created. The checker must return a failure with one line of explanation, whose
// wording is left open here.
TEST(SceneChecker, NoScenesFolderIsAFailure)
{
    Result r = check(fs::temp_directory_path() / "candy-no-such-assets");
    EXPECT_EQ(r.code, 1);
    ASSERT_EQ(r.lines.size(), 1u);
}

}  // namespace

// Values that once loaded as something else (or crashed the game later) stop the file, each
// message naming the field.
TEST(SceneChecker, FieldValuesOutOfTheirKindOrRangeStopTheFile)
{
    // Each component is put into a scene with a single object, hence components[0] in the
    // messages. The rows cover both kinds of mistake: 3.5 lies within the range of itemNumber but
    // is not whole, true is not taken for the number 1, and a lifetime of 0 is a number but below
    // 0.05.
    const struct {
        const char* component;
        const char* expected;
    } cases[] = {
        {R"({"type": "ParticleSystem", "count": 10000000})",
         "components[0].count: expected a whole number from 0 to 1000, got 10000000"},
        {R"({"type": "ParticleSystem", "lifetime": 0})",
         "components[0].lifetime: expected a number from 0.05 to 60, got 0"},
        {R"({"type": "ParticleSystem", "colors": [[true, false, true, true]]})",
         "components[0].colors: expected a number, got true"},
        {R"({"type": "SpriteRenderer", "sorting_order": 1e30})",
         "components[0].sorting_order: expected a whole number from -2147483648 to 2147483647, got "
         "1e+30"},
        {R"({"type": "SpriteRenderer", "color": [1, 2, 1, 1]})",
         "components[0].color: expected a number from 0 to 1, got 2"},
        {R"({"type": "SpriteButton", "itemNumber": 3.5})",
         "components[0].itemNumber: expected a whole number from -2147483648 to 2147483647, got "
         "3.5"},
        {R"({"type": "SpriteButton", "scaleTime": 1e6})",
         "components[0].scaleTime: expected a number from 0 to 5, got 1000000"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, without other scenes, so bad.json is the only file that can
        // be complained about.
        AssetFolder folder({});
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the checker reads it.
        std::ofstream(folder.root / "scenes" / "bad.json")
            << R"({"objects": [{"name": "x", "components": [)" << c.component << "]}]}";
        Result r = check(folder.root);
        EXPECT_EQ(r.code, 1) << c.component;
        EXPECT_TRUE(has_line(r, c.expected)) << c.component << "\n"
                                             << (r.lines.empty() ? "" : r.lines[0]);
    }
}
