// The recorded whole playthrough (bench/playthrough: its taps and drags, ads that fill and
// show) replayed headless. The state of each frame is the dump; its digests are chained and the
// chain is kept once a second of game time, so two runs that part show it within the second
// they part. The native tests and the web build's program under node replay it alike and
// compare with the same kept file.
#pragma once

#include "platform/engine/engine.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace candy::replay {

inline constexpr std::uint64_t kFrames = 4768;  // the playthrough and a little of the main page
inline constexpr std::uint64_t kEvery = 60;     // a line a second
inline constexpr std::uint64_t kChainStart = 1469598103934665603ull;

struct Setup {
    std::filesystem::path assets;
    std::filesystem::path recording;  // ads.json and script.json
    PicturePainter painter;           // the candy's picture, kept when the decoration is done
    // A part of the replay: only the frames after `after_frame` are digested, the chain taken
    // up from `chain`, and the play stops once `lines` lines are written.
    std::uint64_t after_frame = 0;
    std::uint64_t chain = kChainStart;
    std::size_t lines = SIZE_MAX;
};

// One line a second and one for the last frame: "frame scene chain". The settings and the
// candies kept live in a fresh folder, gone afterwards.
std::vector<std::string> play(const Setup& setup);

// The kept lines, blank lines skipped; none when the file cannot be read.
std::vector<std::string> read_lines(const std::filesystem::path& file);
void write_lines(const std::filesystem::path& file, const std::vector<std::string>& lines);

// Part `k` of `n` (from 0) of the kept lines, for replays side by side: `base` set to play just
// those lines, taking up the chain where the kept file says part k-1 ended, and the lines it must
// give. The last part plays to the end, so it also sees a recording that got longer or shorter.
// Throws InputError when there are fewer lines than parts or a kept line is not
// "frame scene chain".
struct Part {
    Setup setup;
    std::vector<std::string> want;
};
Part part(Setup base, const std::vector<std::string>& kept, int k, int n);

// Where `got` first leaves `want`, said for whoever reads the test's output; empty when they
// agree.
std::string first_difference(const std::vector<std::string>& got,
                             const std::vector<std::string>& want);

}  // namespace candy::replay
