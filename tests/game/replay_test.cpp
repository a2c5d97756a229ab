// The recorded whole playthrough (bench/playthrough: its taps and drags, ads that fill and
// show) replayed headless must give the same state, frame by frame, on every run and every
// build. The state of each frame is the dump; its digests are chained and the chain is kept
// once a second of game time in replay.digest, so a change shows within the second it starts.
//
// A change in behaviour that is meant writes the new file with CANDY_REPLAY_UPDATE=1 set.
#include "app/game.hpp"
#include "support/game.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kFrames = 4768;  // the playthrough and a little of the main page after it
constexpr std::uint64_t kEvery = 60;     // a line a second

std::uint64_t fnv1a(std::uint64_t h, const std::string& text)
{
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

nlohmann::json read_json(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return nlohmann::json::parse(ss.str());
}

std::vector<std::string> replay()
{
    const std::filesystem::path recording = CANDY_PLAYTHROUGH_DIR;
    candy::test::GameOptions options;
    options.ads = read_json(recording / "ads.json");
    options.first_scene = candy::kFirstScene;
    candy::test::GameFixture game(options);
    game.headless().schedule(candy::parse_input_script(recording / "script.json"));
    game.start(candy::kFirstScene);
    std::vector<std::string> lines;
    std::uint64_t chain = 1469598103934665603ull;
    for (std::uint64_t i = 0; i < kFrames; ++i) {
        game.step();
        nlohmann::json state = game.engine().dump();
        // Where the kept candies live differs from run to run (a fresh folder each).
        if (state.contains("shelf")) state["shelf"].erase("folder");
        chain = fnv1a(chain, state.dump());
        const std::uint64_t frame = game.world().frame_count();
        if (frame % kEvery == 0 || i + 1 == kFrames) {
            char line[64];
            std::snprintf(line, sizeof line, "%llu %s %016llx",
                          static_cast<unsigned long long>(frame), game.scene().c_str(),
                          static_cast<unsigned long long>(chain));
            lines.emplace_back(line);
        }
    }
    return lines;
}

TEST(Replay, TheRecordedPlaythroughGivesTheSameStateEveryFrame)
{
    const std::filesystem::path expected_file = CANDY_REPLAY_DIGEST;
    std::vector<std::string> got = replay();
    if (const char* update = std::getenv("CANDY_REPLAY_UPDATE"); update && *update == '1') {
        std::ofstream out(expected_file, std::ios::binary | std::ios::trunc);
        for (const std::string& l : got) out << l << '\n';
        GTEST_SKIP() << "wrote " << expected_file;
    }
    std::ifstream in(expected_file);
    std::vector<std::string> want;
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) want.push_back(l);
    ASSERT_EQ(got.size(), want.size()) << expected_file;
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], want[i])
            << "the game plays differently from this second on (frame, scene, digest chain); "
               "if that is meant, run this test with CANDY_REPLAY_UPDATE=1";
}

}  // namespace
