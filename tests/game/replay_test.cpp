// The recorded whole playthrough (bench/playthrough: its taps and drags, ads that fill and
// show) replayed headless must give the same state, frame by frame, on every run and every
// build. The state of each frame is the dump; its digests are chained and the chain is kept
// once a second of game time in replay.digest, so a change shows within the second it starts.
//
// Dumping every frame is most of the cost, so the check runs in quarters side by side: each
// plays from the start, dumps only its own quarter, and takes up the chain where the kept file
// says the quarter before ended (an earlier change fails that earlier quarter).
//
// A change in behaviour that is meant writes the new file with CANDY_REPLAY_UPDATE=1 set.
#include "app/game.hpp"
#include "support/game.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kFrames = 4768;  // the playthrough and a little of the main page after it
constexpr std::uint64_t kEvery = 60;     // a line a second
constexpr int kQuarters = 4;
constexpr std::uint64_t kChainStart = 1469598103934665603ull;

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

// Plays the recording and digests the frames after `after_frame`, the chain starting at
// `chain`, until `lines_wanted` lines are written (or the recording ends).
std::vector<std::string> replay(std::uint64_t after_frame, std::uint64_t chain,
                                std::size_t lines_wanted)
{
    const std::filesystem::path recording = CANDY_PLAYTHROUGH_DIR;
    candy::test::GameOptions options;
    options.ads = read_json(recording / "ads.json");
    options.first_scene = candy::kFirstScene;
    candy::test::GameFixture game(options);
    game.headless().schedule(candy::parse_input_script(recording / "script.json"));
    game.start(candy::kFirstScene);
    std::vector<std::string> lines;
    for (std::uint64_t i = 0; i < kFrames && lines.size() < lines_wanted; ++i) {
        game.step();
        const std::uint64_t frame = game.world().frame_count();
        if (frame <= after_frame) continue;
        nlohmann::json state = game.engine().dump();
        // Where the kept candies live differs from run to run (a fresh folder each).
        if (state.contains("shelf")) state["shelf"].erase("folder");
        chain = fnv1a(chain, state.dump());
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

std::vector<std::string> kept_lines()
{
    std::ifstream in(CANDY_REPLAY_DIGEST);
    std::vector<std::string> want;
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) want.push_back(l);
    return want;
}

class Replay : public ::testing::TestWithParam<int> {};

TEST_P(Replay, TheRecordedPlaythroughGivesTheSameStateEveryFrame)
{
    const std::filesystem::path expected_file = CANDY_REPLAY_DIGEST;
    if (const char* update = std::getenv("CANDY_REPLAY_UPDATE"); update && *update == '1') {
        if (GetParam() != 0) GTEST_SKIP() << "the first quarter writes the whole file";
        std::ofstream out(expected_file, std::ios::binary | std::ios::trunc);
        for (const std::string& l : replay(0, kChainStart, SIZE_MAX)) out << l << '\n';
        GTEST_SKIP() << "wrote " << expected_file;
    }
    const std::vector<std::string> want = kept_lines();
    ASSERT_GE(want.size(), static_cast<std::size_t>(kQuarters)) << expected_file;
    const std::size_t first = want.size() * GetParam() / kQuarters;
    const std::size_t end = want.size() * (GetParam() + 1) / kQuarters;
    std::uint64_t after_frame = 0;
    std::uint64_t chain = kChainStart;
    if (first > 0) {
        unsigned long long frame = 0, kept_chain = 0;
        char scene[64];
        ASSERT_EQ(
            std::sscanf(want[first - 1].c_str(), "%llu %63s %llx", &frame, scene, &kept_chain), 3)
            << expected_file << ": line " << first << " is not 'frame scene digest'";
        after_frame = frame;
        chain = kept_chain;
    }
    // The last quarter plays to the end, so it also sees a recording that got longer or shorter.
    const bool last = GetParam() + 1 == kQuarters;
    const std::vector<std::string> got = replay(after_frame, chain, last ? SIZE_MAX : end - first);
    ASSERT_EQ(got.size(), end - first) << expected_file;
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_EQ(got[i], want[first + i])
            << "the game plays differently from this second on (frame, scene, digest chain); "
               "if that is meant, run this test with CANDY_REPLAY_UPDATE=1";
}

INSTANTIATE_TEST_SUITE_P(Quarters, Replay, ::testing::Range(0, kQuarters));

}  // namespace
