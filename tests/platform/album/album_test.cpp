// The candies kept as pictures: written whole or not at all, at most the limit kept, the
// oldest going first, an unreadable file skipped with one line.
#include "platform/album/album.hpp"
#include "platform/store/data_folder.hpp"
#include "platform/system/system.hpp"
#include "support/unprivileged.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <random>

using namespace candy;
namespace fs = std::filesystem;

namespace {

struct Folder {
    fs::path path =
        fs::temp_directory_path() / ("candy-album-" + std::to_string(std::random_device{}()));
    Folder() { fs::create_directories(path); }
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// The smallest byte run the album takes for a PNG: signature, header chunk, end chunk; `tag`
// lands in the header so that pictures can be told apart.
std::vector<std::uint8_t> png(std::uint8_t tag, int size = 512)
{
    std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                   0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    for (int v : {size, size})
        for (int shift : {24, 16, 8, 0}) b.push_back(static_cast<std::uint8_t>(v >> shift));
    for (int x : {8, 6, 0, 0, 0}) b.push_back(static_cast<std::uint8_t>(x));
    for (int i = 0; i < 4; ++i) b.push_back(tag);  // stands for the chunk's check value
    const std::uint8_t end[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
    b.insert(b.end(), std::begin(end), std::end(end));
    return b;
}

std::uint8_t tag_of(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return static_cast<std::uint8_t>(b.at(29));
}

void keep(Album& album, std::uint8_t tag)
{
    std::string error;
    ASSERT_TRUE(album.keep(png(tag), error)) << error;
}

void plant(const fs::path& file, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> bytes_of(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t lines_with(const Log& log, const std::string& text)
{
    std::size_t n = 0;
    for (const auto& l : log.lines()) n += l.find(text) != std::string::npos;
    return n;
}

}  // namespace

TEST(Album, KeepsNewestFirstAndTheSixtyFirstDropsTheOldest)
{
    Folder f;
    Album album(f.path);
    for (int i = 1; i <= 60; ++i) keep(album, static_cast<std::uint8_t>(i));
    auto all = album.pictures();
    ASSERT_EQ(all.size(), 60u);
    EXPECT_EQ(tag_of(all.front().file), 60);
    EXPECT_EQ(tag_of(all.back().file), 1);
    EXPECT_EQ(all.front().width, 512);

    keep(album, 61);
    all = album.pictures();
    ASSERT_EQ(all.size(), 60u);
    EXPECT_EQ(tag_of(all.front().file), 61);
    EXPECT_EQ(tag_of(all.back().file), 2) << "the first candy went";

    // A new album over the same folder (the next run) sees the same shelf.
    EXPECT_EQ(Album(f.path).pictures().size(), 60u);
}

TEST(Album, AWriteCutShortLeavesTheOldSetWhole)
{
    Folder f;
    Album album(f.path);
    keep(album, 1);
    keep(album, 2);
    // The rename fails (a kill between the writing and the renaming looks the same to the set).
    album.set_before_rename([] { return false; });
    std::string error;
    EXPECT_FALSE(album.keep(png(3), error));
    EXPECT_NE(error.find("cannot keep"), std::string::npos) << error;
    auto all = album.pictures();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(tag_of(all[0].file), 2);
    EXPECT_EQ(tag_of(all[1].file), 1);

    // A kill halfway through the writing leaves a temporary file: it is no candy, and the next
    // run clears it away before it writes.
    album.set_before_rename([&] {
        for (const auto& e : fs::directory_iterator(f.path))
            if (e.path().extension() == ".new") fs::resize_file(e.path(), 20);
        throw std::runtime_error("killed");
        return true;
    });
    EXPECT_THROW(album.keep(png(4), error), std::runtime_error);
    EXPECT_EQ(album.pictures().size(), 2u);
    Album next_run(f.path);
    EXPECT_EQ(next_run.pictures().size(), 2u);
    // Not a PNG at all, or not of the game's size: refused before anything is written.
    EXPECT_FALSE(next_run.keep({1, 2, 3}, error));
    EXPECT_FALSE(next_run.keep(png(5, 4096), error));
    EXPECT_NE(error.find("4096 x 4096, not of the game's 512 x 512"), std::string::npos) << error;
    EXPECT_EQ(next_run.pictures().size(), 2u);
    for (const auto& e : fs::directory_iterator(f.path)) EXPECT_NE(e.path().extension(), ".new");
}

TEST(Album, AnUnreadableFileIsSkippedWithOneLogLine)
{
    Folder f;
    Log log;
    log.set_echo(false);
    Album album(f.path, &log);
    keep(album, 1);
    keep(album, 2);
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } bad[] = {
        {"candy-000003.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'}},
        {"candy-000004.png",
         [] {
             auto b = png(4);
             b.resize(b.size() - 12);  // no end chunk: a file cut short
             return b;
         }()},
        {"candy-000005.png", {}},
    };
    for (const auto& b : bad) {
        std::ofstream out(f.path / b.name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(b.bytes.data()),
                  static_cast<std::streamsize>(b.bytes.size()));
    }
    std::ofstream(f.path / "notes.txt") << "not one of ours";
    // Neither waited on nor read without end.
    ASSERT_EQ(::mkfifo((f.path / "candy-000006.png").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", f.path / "candy-000007.png");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(album.pictures().size(), 2u);
    EXPECT_EQ(lines_with(log, "; skipped"), 5u) << "one line a file, however often it is read";
    // The next candy still comes after them all.
    keep(album, 6);
    EXPECT_EQ(tag_of(album.pictures().front().file), 6);
}

TEST(Album, RemovesOneOrAllAndExports)
{
    Folder f, out;
    Album album(f.path / "candies");
    for (std::uint8_t i = 1; i <= 3; ++i) keep(album, i);
    Album::Export done = album.export_to(out.path / "for-granny");
    EXPECT_EQ(done.failure, "");
    EXPECT_EQ(done.copied, 3u);
    EXPECT_TRUE(done.skipped.empty());
    EXPECT_TRUE(fs::exists(out.path / "for-granny" / album.pictures()[0].name));

    EXPECT_TRUE(album.remove(album.pictures()[1].name));
    EXPECT_FALSE(album.remove("../settings.json"));
    ASSERT_EQ(album.pictures().size(), 2u);
    album.clear();
    EXPECT_TRUE(album.pictures().empty());
}

// Past the last name (nine digits) the next candy took a name the shelf never lists, and each
// one after it replaced the one before; a folder that could not be listed looked empty, and the
// new candy went over candy-000001.png.
TEST(Album, ANewPictureNeverReplacesOneThatIsThere)
{
    Folder f;
    Log log;
    log.set_echo(false);
    Album album(f.path, &log);
    plant(f.path / "candy-000007.png", png(7));
    plant(f.path / "candy-999999999.png", png(9));
    keep(album, 10);
    keep(album, 11);
    auto all = album.pictures();
    ASSERT_EQ(all.size(), 4u);
    const std::uint8_t newest_first[] = {11, 10, 9, 7};
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(tag_of(all[i].file), newest_first[i]) << all[i].name;
        EXPECT_EQ(all[i].name, "candy-00000" + std::to_string(4 - i) + ".png");
    }
    EXPECT_EQ(lines_with(log, "numbered anew"), 1u);

    // A name that is taken is never written over, whatever made it taken.
    const fs::path taken = f.path / "candy-000005.png";
    album.set_before_rename([&] {
        plant(taken, png(51));  // another writer got there first
        return true;
    });
    std::string error;
    EXPECT_FALSE(album.keep(png(12), error));
    EXPECT_NE(error.find("exists, and is not replaced"), std::string::npos) << error;
    EXPECT_EQ(tag_of(taken), 51);

    candy::test::run_unprivileged([] {
        Folder g;
        Album mine(g.path);
        keep(mine, 1);
        ASSERT_EQ(::chmod(g.path.c_str(), 0300), 0);  // written, not listed
        std::string error;
        EXPECT_FALSE(mine.keep(png(2), error));
        EXPECT_NE(error.find("cannot list"), std::string::npos) << error;
        ASSERT_EQ(::chmod(g.path.c_str(), 0700), 0);
        auto all = mine.pictures();
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(tag_of(all[0].file), 1);
    });
}

// A read-only data folder reported each lost candy as "cannot create candy-N.png.new (No such
// file or directory)".
TEST(Album, AReadOnlyDataFolderSaysSo)
{
    candy::test::run_unprivileged([] {
        Folder f;
        ASSERT_EQ(::chmod(f.path.c_str(), 0500), 0);
        DataFolder data(f.path);
        EXPECT_FALSE(data.owned());
        EXPECT_EQ(data.refusal(),
                  "the data folder " + f.path.string() + " is read-only (Permission denied)");
        Album album(f.path / "candies", nullptr, Album::kLimit, &data);
        std::string error;
        EXPECT_FALSE(album.keep(png(1), error));
        EXPECT_EQ(error, data.refusal());
        ASSERT_EQ(::chmod(f.path.c_str(), 0700), 0);
        // Made writable while the game plays: the next candy is kept.
        EXPECT_TRUE(album.keep(png(2), error)) << error;
        EXPECT_EQ(album.pictures().size(), 1u);
    });
}

// A picture of another size than the game's (a 1 MB file can say 16384 x 16384: gigabytes once
// decoded) is no candy: skipped with one line, and never handed to a painter.
TEST(Album, APictureOfAnotherSizeIsSkippedWithOneLine)
{
    Folder f;
    Log log;
    log.set_echo(false);
    Album album(f.path, &log);
    keep(album, 1);
    plant(f.path / "candy-000002.png", png(2, 16384));
    plant(f.path / "candy-000003.png", png(3, 511));
    keep(album, 4);
    for (int i = 0; i < 3; ++i) {
        auto all = album.pictures();
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(tag_of(all[0].file), 4);
        EXPECT_EQ(tag_of(all[1].file), 1);
    }
    EXPECT_EQ(lines_with(log,
                         "candy-000002.png is a picture of 16384 x 16384, not of the "
                         "game's 512 x 512; skipped"),
              1u);
    EXPECT_EQ(lines_with(log, "; skipped"), 2u);

    std::string why;
    EXPECT_FALSE(Album::read_picture(f.path / "candy-000002.png", why));
    EXPECT_NE(why.find("16384 x 16384"), std::string::npos) << why;
    EXPECT_TRUE(Album::read_picture(f.path / "candy-000001.png", why)) << why;

    // The newest few, for a jar that shows them.
    auto newest = album.pictures(1);
    ASSERT_EQ(newest.size(), 1u);
    EXPECT_EQ(tag_of(newest[0].file), 4);
}

// An export that a full disk stopped left a cut copy and named another cause; one into a folder
// with a link planted under a candy's name wrote through it; an unreadable picture went unsaid.
TEST(Album, AnExportIsWrittenWholeNeverThroughALinkAndSaysWhatItSkipped)
{
    Folder f, out;
    Album album(f.path / "candies");
    for (std::uint8_t i = 1; i <= 3; ++i) keep(album, i);
    plant(f.path / "candies" / "candy-000004.png", {'n', 'o', 't'});
    std::ofstream(out.path / "precious") << "keep me";
    fs::create_symlink(out.path / "precious", out.path / "candy-000001.png");

    Album::Export done = album.export_to(out.path);
    EXPECT_EQ(done.failure, "");
    EXPECT_EQ(done.copied, 3u);
    ASSERT_EQ(done.skipped.size(), 1u);
    EXPECT_NE(done.skipped[0].find("candy-000004.png: is not a picture"), std::string::npos)
        << done.skipped[0];
    std::ifstream precious(out.path / "precious");
    std::string text;
    std::getline(precious, text);
    EXPECT_EQ(text, "keep me");
    EXPECT_FALSE(fs::is_symlink(out.path / "candy-000001.png"));
    EXPECT_EQ(bytes_of(out.path / "candy-000001.png"), png(1));

    // A disk that fills up halfway: a limit on the size of a file written stands for it.
    const fs::path full = out.path / "full";
    rlimit was{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
    auto* handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = was;
    small.rlim_cur = 20;  // less than one picture
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    done = album.export_to(full);
    ::setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(done.copied, 0u);
    EXPECT_NE(done.failure.find("cannot write candy-000001.png (File too large)"),
              std::string::npos)
        << done.failure;
    EXPECT_TRUE(fs::is_empty(full)) << "no cut copy, no temporary file left";
}
