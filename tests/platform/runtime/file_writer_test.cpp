/*
 * Runs a FileWriter on a fresh temporary folder and checks both the bytes on disk and the records
 * take_done hands back. Where order matters, a HeldWrite blocks the first write, so later requests
 * surely queue behind it. Files are read only after the writer has drained or ended.
 */
#include "platform/store/file_writer.hpp"

#include "held_write.hpp"
#include "platform/runtime/json_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <thread>

using namespace candy;
using candy::test::HeldWrite;

namespace {

namespace fs = std::filesystem;

struct FileWriterTest : ::testing::Test {
    fs::path dir =
        fs::temp_directory_path() / ("candy-writer-" + std::to_string(std::random_device{}()));
    FileWriterTest() { fs::create_directories(dir); }
    ~FileWriterTest() override { fs::remove_all(dir); }

    // A file that cannot be opened reads as empty. No test here expects empty text, so a missing
    // file fails the comparison.
    static std::string text_of(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(FileWriterTest, TheNewestBytesTakeTheWaitingWritesPlaceNeverTheOneUnderWay)
{
    HeldWrite gate;
    FileWriter writer(gate.hook());
    const fs::path settings = dir / "settings.json", other = dir / "other.json";
    const std::uint64_t first = writer.write(settings, "1");
    // Until "1" is under way it could still be replaced by "2", and the id in first would not come
    // back.
    gate.wait_held();
    writer.write(settings, "2");
    const std::uint64_t between = writer.write(other, "x");
    writer.write(settings, "3");
    const std::uint64_t last = writer.write(settings, "4");
    // "1" is held, "x" waits for other.json, and "4" has replaced "3", which had replaced "2": 1 +
    // 1 + 1 = 3.
    EXPECT_EQ(writer.pending(), 3u) << "one under way, one a file waiting";
    gate.let_go();
    writer.drain();
    EXPECT_EQ(writer.pending(), 0u);
    const auto done = writer.take_done(settings);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0].id, first);
    EXPECT_EQ(done[1].id, last);
    EXPECT_EQ(done[1].failure, "");
    EXPECT_EQ(text_of(settings), "4");
    const auto others = writer.take_done(other);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0].id, between);
    EXPECT_TRUE(writer.take_done(settings).empty()) << "each comes back once";
    // Nothing of the writes is left beside the files.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 2u);
}

TEST_F(FileWriterTest, AFailureComesBackInTheWordsOfTheWriteDoneInTheFrame)
{
    std::ofstream(dir / "plain") << "a file, not a folder";
    const fs::path file = dir / "plain" / "settings.json";
    FileWriter writer;
    writer.write(file, "{}");
    writer.drain();
    const auto done = writer.take_done(file);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_NE(done[0].failure, "");
    // The same write done directly must fail with the same text, since a caller sees either one.
    EXPECT_EQ(done[0].failure, write_file_durably(file, "{}"));
}

TEST_F(FileWriterTest, NothingAskedForIsLostWhenTheWriterEnds)
{
    // The gate and the thread are declared outside the block because the writer's hook still uses
    // the gate while the writer is ending.
    HeldWrite gate;
    std::thread opener;
    {
        FileWriter writer(gate.hook());
        writer.write(dir / "candy-0.json", "0");
        gate.wait_held();
        for (int i = 1; i < 20; ++i)
            writer.write(dir / ("candy-" + std::to_string(i) + ".json"), std::to_string(i));
        // The writer ends while its first write is still held and nineteen wait.
        opener = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            gate.let_go();
        });
    }
    opener.join();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(text_of(dir / ("candy-" + std::to_string(i) + ".json")), std::to_string(i));
}

}  // namespace
