// The game killed at random moments while it writes its settings and keeps candies, alone or
// with a second game on the same folder: whatever the moment, what is stored reads back whole
// afterwards, and neither game writes back what it read over what the other wrote.
#include "platform/album/album.hpp"
#include "platform/runtime/json_file.hpp"
#include "platform/store/data_folder.hpp"
#include "platform/store/store.hpp"
#include "platform/system/system.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

namespace candy {
namespace {

namespace fs = std::filesystem;

// A picture the album takes for one of 512 x 512: signature, header chunk, end chunk.
std::vector<std::uint8_t> picture(std::uint8_t tag)
{
    std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0,   0,   0,
                                   13,   'I', 'H', 'D', 'R',  0,    0,    2,    0,   0,   0,
                                   2,    0,   8,   6,   0,    0,    0,    tag,  tag, tag, tag};
    b.resize(b.size() + 20000, tag);  // long enough to be caught half-written
    const std::uint8_t end[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    b.insert(b.end(), std::begin(end), std::end(end));
    return b;
}

[[noreturn]] void write_for_ever(const fs::path& dir)
{
    Store store(dir);
    Album album(dir / "candies", nullptr, 8);
    std::string error;
    for (int i = store.get_int("writes") + 1;; ++i) {
        store.set_int("writes", i);
        store.set_int("music_off", i % 2);
        store.flush();
        if (i % 4 == 0) album.keep(picture(static_cast<std::uint8_t>(i)), error);
    }
}

fs::path fresh_folder(const char* name)
{
    const fs::path dir =
        fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    return dir;
}

// Every file named like a candy is a whole picture.
void expect_whole_pictures(const fs::path& candies, int kill)
{
    std::size_t files = 0;
    std::error_code ec;  // no folder yet when the kill came first
    for (const auto& e : fs::directory_iterator(candies, ec))
        if (e.path().extension() == ".png") ++files;
    EXPECT_EQ(Album(candies).pictures(files).size(), files)
        << "a candy picture is broken after kill " << kill;
}

TEST(KillTest, StoredDataReadsBackAfterEveryKill)
{
    const fs::path dir = fresh_folder("candy-kill");
    std::mt19937 rng(std::random_device{}());
    constexpr int kKills = 200;
    int unreadable = 0, last = 0, progressed = 0;
    for (int k = 0; k < kKills; ++k) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) write_for_ever(dir);
        ::usleep(static_cast<useconds_t>(rng() % 20000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));

        Store read(dir);
        if (read.problem()) {
            ++unreadable;
            ADD_FAILURE() << "after kill " << k << ": " << *read.problem();
            fs::remove_all(dir);
            continue;
        }
        if (read.get_int("writes") > last) ++progressed;
        EXPECT_GE(read.get_int("writes"), last) << "a kill lost what was written before it";
        last = read.get_int("writes");
        expect_whole_pictures(dir / "candies", k);
    }
    EXPECT_EQ(unreadable, 0);
    // The kills landed while it was writing, not before it started.
    EXPECT_GT(progressed, kKills / 4);
    RecordProperty("kills", kKills);
    RecordProperty("unreadable", unreadable);
    fs::remove_all(dir);
}

// One of two games started together on one folder: as the engine puts it together, the data
// folder taken (or not) first. Each counts its own setting up, keeps a candy now and then, and
// the first sets the parents' switch to this round's value at once.
[[noreturn]] void play_for_ever(const fs::path& dir, int game, int round)
{
    DataFolder folder(dir);
    Store store(dir, &folder);
    Album album(dir / "candies", nullptr, 8, &folder);
    const std::string mine = game == 0 ? "first" : "second";
    if (game == 0) {
        store.set_int("music_off", round % 2);
        store.set_int("music_round", round);
    }
    std::string error;
    bool said = false;
    for (int i = 1;; ++i) {
        store.set_int(mine, store.get_int(mine) + 1);
        // A pause between the tries of a game that does not have the folder.
        if (store.flush(i * Store::kRetrySeconds) && game == 0 && !said) {
            said = true;  // the switch is on the disk: from here on it must stay
            std::ofstream(dir.parent_path() / (dir.filename().string() + ".switched"));
        }
        if (i % 8 == 0) album.keep(picture(static_cast<std::uint8_t>(i)), error);
    }
}

TEST(KillTest, TwoGamesOnOneFolderLoseNothingOfEachOthers)
{
    const fs::path dir = fresh_folder("candy-kill-two");
    fs::create_directories(dir);
    const fs::path settings = dir / "settings.json";
    std::mt19937 rng(std::random_device{}());
    constexpr int kRounds = 100;
    int reads = 0, empty_reads = 0, unreadable = 0, lost_switches = 0, went_back = 0;
    std::map<std::string, int> last;
    for (int round = 1; round <= kRounds; ++round) {
        const fs::path switched = dir.parent_path() / (dir.filename().string() + ".switched");
        fs::remove(switched);
        pid_t games[2];
        for (int g = 0; g < 2; ++g) {
            games[g] = ::fork();
            ASSERT_GE(games[g], 0);
            if (games[g] == 0) play_for_ever(dir, g, round);
        }
        // A reader of the settings while both play: the file is never seen empty or broken.
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::microseconds(2000 + rng() % 20000);
        while (std::chrono::steady_clock::now() < until) {
            try {
                const std::string text = read_regular_file(settings, 64 * 1024);
                ++reads;
                if (text.empty()) ++empty_reads;
                (void)JsonDoc::parse(text, settings.string());
            } catch (const InputError& e) {
                // Before the first write there is no file: not yet is not broken.
                if (std::string(e.what()).find("No such file") == std::string::npos) {
                    ++unreadable;
                    ADD_FAILURE() << "a reader in round " << round << ": " << e.what();
                }
            }
        }
        for (pid_t g : games) ::kill(g, SIGKILL);
        for (pid_t g : games) {
            int status = 0;
            ::waitpid(g, &status, 0);
            ASSERT_TRUE(WIFSIGNALED(status));
        }

        Store read(dir);
        if (read.problem()) {
            ++unreadable;
            ADD_FAILURE() << "after round " << round << ": " << *read.problem();
            fs::remove_all(dir);
            fs::create_directories(dir);
            last.clear();
            continue;
        }
        // The first game's switch of this round, once written, is never written back over by
        // the other game's older copy of the settings.
        if (fs::exists(switched) &&
            (read.get_int("music_round") != round || read.get_int("music_off") != round % 2))
            ++lost_switches;
        for (const char* key : {"first", "second"}) {
            if (read.get_int(key) < last[key]) ++went_back;
            last[key] = read.get_int(key);
        }
        expect_whole_pictures(dir / "candies", round);
    }
    EXPECT_EQ(empty_reads, 0);
    EXPECT_EQ(unreadable, 0);
    EXPECT_EQ(lost_switches, 0);
    EXPECT_EQ(went_back, 0) << "a game wrote back an older count of the other's";
    EXPECT_GT(reads, kRounds);
    RecordProperty("rounds", kRounds);
    RecordProperty("reads", reads);
    fs::remove_all(dir);
    fs::remove(dir.parent_path() / (dir.filename().string() + ".switched"));
}

}  // namespace
}  // namespace candy
