// The assets' one way in: a path from outside (a scene's name, a page's) never reaches past the
// assets, and a missing asset is named in its error.
#include "platform/runtime/asset_source.hpp"

#include "platform/runtime/errors.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace candy {
namespace {

namespace fs = std::filesystem;

struct AssetFolder : ::testing::Test {
    fs::path root =
        fs::temp_directory_path() / ("candy-assets-" + std::to_string(std::random_device{}()));
    fs::path folder = root / "assets";
    FolderAssets assets{folder};

    AssetFolder()
    {
        fs::create_directories(folder / "texts");
        std::ofstream(folder / "texts" / "credits.txt") << "Made by us";
        std::ofstream(root / "secret.txt") << "not an asset";
    }
    ~AssetFolder() override { fs::remove_all(root); }

    // The error of reading `path` through each way in that reads ("" when there was none).
    std::string refusal(const std::string& path, bool head)
    {
        try {
            if (head)
                assets.read_head(path, 16);
            else
                assets.read(path, 1024);
        } catch (const InputError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(AssetFolder, APathLeavingTheAssetsIsRefusedNamingIt)
{
    const std::string outside = (root / "secret.txt").string();
    for (const std::string& path :
         {std::string("../secret.txt"), std::string("texts/../../secret.txt"), outside,
          std::string("texts//credits.txt"), std::string("./texts/credits.txt"),
          std::string("texts\\credits.txt"), std::string("")}) {
        SCOPED_TRACE(path);
        for (bool head : {false, true}) {
            const std::string error = refusal(path, head);
            EXPECT_NE(error.find("\"" + path + "\": not a path inside the assets"),
                      std::string::npos)
                << error;
        }
        EXPECT_FALSE(assets.has(path));
    }
    EXPECT_EQ(assets.read("texts/credits.txt", 1024), "Made by us");
    EXPECT_EQ(assets.read_head("texts/credits.txt", 4), "Made");
    EXPECT_TRUE(assets.has("texts/credits.txt"));
}

TEST_F(AssetFolder, AMissingAssetNamesItself)
{
    for (bool head : {false, true}) {
        const std::string error = refusal("texts/missing.txt", head);
        EXPECT_NE(error.find((folder / "texts" / "missing.txt").string() + ": cannot open"),
                  std::string::npos)
            << error;
    }
    EXPECT_FALSE(assets.has("texts/missing.txt"));
    // No art folder to list is said as such, not taken for no art.
    try {
        assets.art();
        ADD_FAILURE() << "no art folder listed";
    } catch (const InputError& e) {
        EXPECT_NE(std::string(e.what()).find("art: the art folder is missing"), std::string::npos)
            << e.what();
    }
}

}  // namespace
}  // namespace candy
