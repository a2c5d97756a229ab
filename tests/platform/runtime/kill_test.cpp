// The game killed at random moments while it writes its settings and keeps candies: whatever
// the moment, what is stored reads back whole afterwards.
#include "platform/album/album.hpp"
#include "platform/store/store.hpp"
#include "platform/system/system.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

namespace candy {
namespace {

namespace fs = std::filesystem;

// A whole 1 x 1 picture.
const std::vector<std::uint8_t> kPng = {
    0x89, 'P',  'N',  'G',  '\r', '\n', 0x1a, '\n', 0,    0,    0,    13,   'I',  'H',
    'D',  'R',  0,    0,    0,    1,    0,    0,    0,    1,    8,    6,    0,    0,
    0,    0x1f, 0x15, 0xc4, 0x89, 0,    0,    0,    13,   'I',  'D',  'A',  'T',  0x78,
    0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0,    0x05, 0x00, 0x01, 0xff, 0x89, 0x99,
    0x3d, 0x1d, 0,    0,    0,    0,    'I',  'E',  'N',  'D',  0xae, 0x42, 0x60, 0x82};

// Runs in the child until it is killed. The count goes on from the stored one, so "writes" grows
// from one round to the next, and every fourth pass also keeps a picture, which lets kills land in
// either kind of write.
[[noreturn]] void write_for_ever(const fs::path& dir)
{
    Store store(dir);
    Album album(dir / "candies", nullptr, 8);
    std::string error;
    for (int i = store.get_int("writes") + 1;; ++i) {
        store.set_int("writes", i);
        store.set_int("music_off", i % 2);
        store.flush();
        if (i % 4 == 0) album.keep(kPng, error);
    }
}

TEST(KillTest, StoredDataReadsBackAfterEveryKill)
{
    const fs::path dir = fs::temp_directory_path() / ("candy-kill-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::mt19937 rng(std::random_device{}());
    constexpr int kKills = 200;
    // "last" is the highest count read so far. "progressed" counts the rounds that got past it,
    // and must exceed 50 of the 200.
    int unreadable = 0, last = 0, progressed = 0;
    for (int k = 0; k < kKills; ++k) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child never comes back from this call, so it runs none of the test's checks.
        if (child == 0) write_for_ever(dir);
        ::usleep(static_cast<useconds_t>(rng() % 20000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // The child was waited for, so nothing writes any more when the files are opened. One that
        // exited by itself fails here.
        ASSERT_TRUE(WIFSIGNALED(status));

        Store read(dir);
        if (read.problem()) {
            ++unreadable;
            ADD_FAILURE() << "after kill " << k << ": " << *read.problem();
            fs::remove_all(dir);
            continue;
        }
        // Compared before "last" is moved on. An equal count is allowed, since a kill can come
        // before the round's first flush; a lower one means flushed data was lost.
        if (read.get_int("writes") > last) ++progressed;
        EXPECT_GE(read.get_int("writes"), last) << "a kill lost what was written before it";
        last = read.get_int("writes");
        std::size_t files = 0;
        std::error_code ec;  // no folder yet when the kill came first
        // Counts the .png files as the kill left them, before an Album opens the folder. Each one
        // must then be listed as a picture.
        for (const auto& e : fs::directory_iterator(dir / "candies", ec))
            if (e.path().extension() == ".png") ++files;
        Album album(dir / "candies");
        EXPECT_EQ(album.pictures().size(), files) << "a candy picture is broken after kill " << k;
    }
    EXPECT_EQ(unreadable, 0);
    // The kills landed while it was writing, not before it started.
    EXPECT_GT(progressed, kKills / 4);
    RecordProperty("kills", kKills);
    RecordProperty("unreadable", unreadable);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace candy
