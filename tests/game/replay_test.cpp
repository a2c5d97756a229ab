// The recorded whole playthrough replayed headless must give the same state, frame by frame,
// on every run and every build (tests/replay/replay.hpp says how the state is kept).
//
// Digesting every frame is most of the cost, so the check runs in quarters side by side: each
// plays from the start, digests only its own quarter, and takes up the chain where the kept file
// says the quarter before ended (an earlier change fails that earlier quarter).
//
// A change in behaviour that is meant writes the new file with CANDY_REPLAY_UPDATE=1 set.
#include "replay/replay.hpp"
#include "platform/backend/sdl/sdl_backend.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kQuarters = 4;

candy::replay::Setup recording()
{
    return {CANDY_ASSETS_DIR, CANDY_PLAYTHROUGH_DIR, candy::sdl_picture_painter()};
}

class Replay : public ::testing::TestWithParam<int> {};

TEST_P(Replay, TheRecordedPlaythroughGivesTheSameStateEveryFrame)
{
    const std::filesystem::path kept = CANDY_REPLAY_DIGEST;
    if (const char* update = std::getenv("CANDY_REPLAY_UPDATE"); update && *update == '1') {
        if (GetParam() != 0) GTEST_SKIP() << "the first quarter writes the whole file";
        candy::replay::write_lines(kept, candy::replay::play(recording()));
        GTEST_SKIP() << "wrote " << kept;
    }
    const std::vector<std::string> want = candy::replay::read_lines(kept);
    ASSERT_GE(want.size(), static_cast<std::size_t>(kQuarters)) << kept;
    const std::size_t first = want.size() * GetParam() / kQuarters;
    const std::size_t end = want.size() * (GetParam() + 1) / kQuarters;
    candy::replay::Setup part = recording();
    if (first > 0) {
        unsigned long long frame = 0, chain = 0;
        char scene[64];
        ASSERT_EQ(std::sscanf(want[first - 1].c_str(), "%llu %63s %llx", &frame, scene, &chain), 3)
            << kept << ": line " << first << " is not 'frame scene digest'";
        part.after_frame = frame;
        part.chain = chain;
    }
    // The last quarter plays to the end, so it also sees a recording that got longer or shorter.
    if (GetParam() + 1 < kQuarters) part.lines = end - first;
    const std::vector<std::string> got = candy::replay::play(part);
    const std::vector<std::string> quarter(want.begin() + static_cast<std::ptrdiff_t>(first),
                                           want.begin() + static_cast<std::ptrdiff_t>(end));
    const std::string difference = candy::replay::first_difference(got, quarter);
    EXPECT_TRUE(difference.empty())
        << difference << "\nif that is meant, run this test with CANDY_REPLAY_UPDATE=1";
}

INSTANTIATE_TEST_SUITE_P(Quarters, Replay, ::testing::Range(0, kQuarters));

}  // namespace
