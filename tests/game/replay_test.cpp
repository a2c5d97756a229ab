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
    const candy::replay::Part part =
        candy::replay::part(recording(), candy::replay::read_lines(kept), GetParam(), kQuarters);
    const std::string difference =
        candy::replay::first_difference(candy::replay::play(part.setup), part.want);
    EXPECT_TRUE(difference.empty())
        << difference << "\nif that is meant, run this test with CANDY_REPLAY_UPDATE=1";
}

INSTANTIATE_TEST_SUITE_P(Quarters, Replay, ::testing::Range(0, kQuarters));

}  // namespace
