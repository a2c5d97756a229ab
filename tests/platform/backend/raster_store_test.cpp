// Rasters kept across runs: read back exactly as drawn, never trusted when an entry is damaged
// or was made for other bytes, another size or by another rasteriser, kept in the user's cache
// folder and within the room given.
#include "platform/backend/sdl/raster_store.hpp"
#include "platform/backend/sdl/painter.hpp"
#include "platform/backend/sdl/svg_raster.hpp"
#include "scoped_env.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

namespace candy {
namespace {

namespace fs = std::filesystem;
using sdl::RasterStore;

// Soft edges, a gradient and flat colour: every kind of pixel the art has.
constexpr const char* kDrawing =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60\" height=\"40\" viewBox=\"0 0 60 40\">"
    "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#ff4080\"/>"
    "<stop offset=\"1\" stop-color=\"#40a0ff\"/></linearGradient></defs>"
    "<rect x=\"2\" y=\"2\" width=\"56\" height=\"36\" rx=\"8\" fill=\"url(#g)\"/>"
    "<circle cx=\"20\" cy=\"20\" r=\"9\" fill=\"#ffffff\" fill-opacity=\"0.6\"/></svg>\n";

// A folder path of the test's own, emptied before use and removed with everything in it when the
// object goes.
class Folder {
public:
    Folder()
    {
        // The process number keeps apart tests running side by side; the counter keeps apart the
        // folders within one process.
        static int counter = 0;
        path_ = fs::temp_directory_path() /
                ("candy-rasters-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Clears what an earlier process with the same number may have left. The folder is not
        // made here, so a store has to create it before its first entry.
        fs::remove_all(path_);
    }
    ~Folder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// Takes ownership of a surface the caller must free. Null is allowed: the pointer then tests false
// and frees nothing.
Surface hold(SDL_Surface* s)
{
    return {s, &SDL_FreeSurface};
}

// The same format, size and pixels, row by row.
::testing::AssertionResult same_raster(const SDL_Surface* a, const SDL_Surface* b)
{
    if (!a || !b) return ::testing::AssertionFailure() << "a raster is missing";
    // The sizes must agree before any pixels are read, or the loop below would run past the
    // smaller raster.
    if (a->format->format != b->format->format || a->w != b->w || a->h != b->h)
        return ::testing::AssertionFailure()
               << a->w << "x" << a->h << " against " << b->w << "x" << b->h;
    // Rows are compared one at a time because a surface may pad them: the pitch can be more than
    // width * 4, and the padding says nothing about the picture. Pixels must be four bytes each.
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<const char*>(a->pixels) + y * a->pitch,
                        static_cast<const char*>(b->pixels) + y * b->pitch,
                        static_cast<std::size_t>(a->w) * 4) != 0)
            return ::testing::AssertionFailure() << "row " << y << " differs";
    return ::testing::AssertionSuccess();
}

// A file that cannot be opened gives an empty string, which the callers have to check for.
std::string bytes_of(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put_bytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(RasterStore, AKeptRasterIsTheRasterisersToTheByte)
{
    Folder folder;
    // Drawn without any store, as the measure for both the first drawing and the one read back.
    const Surface drawn = hold(sdl::rasterise_svg(kDrawing, 120, 80));
    ASSERT_TRUE(drawn) << SDL_GetError();

    RasterStore first(folder.path());
    const Surface cold = hold(first.rasterise(kDrawing, 120, 80));
    EXPECT_TRUE(same_raster(cold.get(), drawn.get()));
    EXPECT_EQ(first.written(), 1);
    EXPECT_TRUE(fs::is_regular_file(first.entry_path(kDrawing, 120, 80)));

    // A second store on the same folder stands for the next run: its counts start at zero, and it
    // shares only the files with the first.
    RasterStore next_run(folder.path());
    const Surface warm = hold(next_run.rasterise(kDrawing, 120, 80));
    EXPECT_TRUE(same_raster(warm.get(), drawn.get()));
    EXPECT_EQ(next_run.read_back(), 1);
    EXPECT_EQ(next_run.written(), 0);

    // Another size or other bytes are other entries.
    const Surface bigger = hold(next_run.rasterise(kDrawing, 240, 160));
    std::string recoloured = kDrawing;
    // The new colour is as long as the old one, so only the content of the drawing tells the two
    // apart, not its length.
    recoloured.replace(recoloured.find("#ffffff"), 7, "#fffffe");
    const Surface other = hold(next_run.rasterise(recoloured, 120, 80));
    // Still the one from the warm read: neither the larger raster nor the recoloured one may be
    // served from the first entry.
    EXPECT_EQ(next_run.read_back(), 1);
    EXPECT_EQ(next_run.written(), 2);
    EXPECT_TRUE(same_raster(bigger.get(), hold(sdl::rasterise_svg(kDrawing, 240, 160)).get()));
}

// An entry cut short, changed, or made for something else: drawn again (the same pixels as a
// fresh drawing) and written anew, so that the run after reads it back.
TEST(RasterStore, AnEntryThatCannotBeTrustedIsDrawnAgainAndWrittenAnew)
{
    // Where the entry's header says what made it (its layout is the store's own).
    constexpr std::size_t kLayoutAt = 8, kRasteriserAt = 12, kSvgHashAt = 24, kAskedWAt = 32,
                          kWidthAt = 44;
    // Makes a damage that changes a single byte of the header and keeps the entry's length, so the
    // length alone cannot give it away.
    auto add_one = [](std::size_t at) { return [at](std::string& b) { ++b[at]; }; };
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        // Corrupt
        {"cut short", [](std::string& b) { b.resize(b.size() / 2); }},
        {"a byte of its last pixel changed", [](std::string& b) { b.back() ^= 0x10; }},
        {"one byte longer", [](std::string& b) { b.push_back('\0'); }},
        {"empty", [](std::string& b) { b.clear(); }},
        {"not an entry at all", [](std::string& b) { b.assign(b.size(), 'x'); }},
        {"its raster's width changed", add_one(kWidthAt)},
        // Stale
        {"drawn by another rasteriser", add_one(kRasteriserAt)},
        {"written in another layout", add_one(kLayoutAt)},
        {"made from other bytes", add_one(kSvgHashAt)},
        {"made for another size", add_one(kAskedWAt)},
    };
    const Surface drawn = hold(sdl::rasterise_svg(kDrawing, 90, 60));
    ASSERT_TRUE(drawn);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Folder folder;
        // The path follows from the drawing and the size asked for, so a store made just for this
        // line names the same file the others use.
        const fs::path entry = RasterStore(folder.path()).entry_path(kDrawing, 90, 60);
        // Writes a sound entry for this case to damage; the raster itself is freed at once.
        hold(RasterStore(folder.path()).rasterise(kDrawing, 90, 60));
        std::string bytes = bytes_of(entry);
        // The damages reach into the header as far as byte 44 and to the last byte, so the entry
        // must be longer than that.
        ASSERT_GT(bytes.size(), 64u);
        c.damage(bytes);
        put_bytes(entry, bytes);

        RasterStore run(folder.path());
        EXPECT_TRUE(same_raster(hold(run.rasterise(kDrawing, 90, 60)).get(), drawn.get()));
        // The pixels alone would not settle it: the stale cases alter only the header, so a store
        // that wrongly used such an entry would still return the right picture. The counts show it
        // was drawn anew.
        EXPECT_EQ(run.read_back(), 0);
        EXPECT_EQ(run.written(), 1);
        // A third run reads the entry back, which shows that the damaged file was replaced and not
        // merely passed over.
        RasterStore after(folder.path());
        EXPECT_TRUE(same_raster(hold(after.rasterise(kDrawing, 90, 60)).get(), drawn.get()));
        EXPECT_EQ(after.read_back(), 1);
    }
}

TEST(RasterStore, LivesInTheUsersCacheFolder)
{
    {
        ScopedEnv xdg("XDG_CACHE_HOME", "/var/cache-of/ann");
        ScopedEnv home("HOME", "/home/ann");
        EXPECT_EQ(RasterStore::user_folder(), fs::path("/var/cache-of/ann/candy/rasters"));
    }
    {
        // Not an absolute path: as good as unset.
        ScopedEnv xdg("XDG_CACHE_HOME", "cache");
        ScopedEnv home("HOME", "/home/ann");
        EXPECT_EQ(RasterStore::user_folder(), fs::path("/home/ann/.cache/candy/rasters"));
    }
    {
        ScopedEnv xdg("XDG_CACHE_HOME", "");
        ScopedEnv home("HOME", "");
        // With neither variable to go by there is no folder, and a store without one still draws
        // but keeps nothing.
        EXPECT_TRUE(RasterStore::user_folder().empty());
        RasterStore none(RasterStore::user_folder());
        EXPECT_TRUE(hold(none.rasterise(kDrawing, 60, 40)));
        EXPECT_EQ(none.written(), 0);
    }

    // The painter keeps its rasters there, and the next painter's frame is the same.
    Folder cache;
    // From here on the cache is the test's own folder. The art lies in it too, under "art", apart
    // from the rasters under "candy/rasters".
    ScopedEnv xdg("XDG_CACHE_HOME", cache.path().c_str());
    fs::create_directories(cache.path() / "art" / "fix");
    std::ofstream(cache.path() / "art" / "fix" / "card.svg") << kDrawing;
    const ArtLibrary art(std::make_shared<FolderAssets>(cache.path()));
    DrawList list;
    DrawItem card;
    card.collection = "fix";
    card.sprite = "card";
    card.color = {1, 1, 1, 1};
    card.size = {1.5f, 1};
    card.transform = Affine::trs({0.3f, -0.2f, 0}, {0, 0, 0}, {1, 1, 1});
    list.world.push_back(card);
    // Draws the list with a new painter and renderer each time, so the cache folder is all that
    // one frame can hand to the next.
    auto frame = [&] {
        const Surface target =
            hold(SDL_CreateRGBSurfaceWithFormat(0, 180, 320, 32, SDL_PIXELFORMAT_ARGB8888));
        SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target.get());
        int read_back = -1;
        {
            // The inner block ends the painter before the renderer it draws with is destroyed, and
            // its count is read while it still exists.
            sdl::Painter painter(renderer, art);
            painter.draw(list, 180, 320);
            read_back = painter.rasters_read_back();
        }
        SDL_DestroyRenderer(renderer);
        // A copy is returned because the target is freed when the lambda ends.
        return std::pair{hold(SDL_DuplicateSurface(target.get())), read_back};
    };
    const auto [cold, cold_read] = frame();
    EXPECT_EQ(cold_read, 0);
    EXPECT_FALSE(fs::is_empty(cache.path() / "candy" / "rasters"));
    const auto [warm, warm_read] = frame();
    // The list holds a single sprite, so one raster is read back.
    EXPECT_EQ(warm_read, 1);
    EXPECT_TRUE(same_raster(warm.get(), cold.get()));
}

TEST(RasterStore, TheEntriesUsedLongestAgoGoWhenItIsFull)
{
    Folder folder;
    std::uintmax_t one = 0;
    {
        RasterStore probe(folder.path());
        hold(probe.rasterise(kDrawing, 200, 200));
        // The room is measured from a real entry and not written as a number, so the test does not
        // depend on the size of the store's header.
        one = fs::file_size(probe.entry_path(kDrawing, 200, 200));
        // Emptied again, so the probe's entry does not count against the room of the store under
        // test.
        fs::remove_all(folder.path());
    }
    // Room for four entries of about that size (the smaller sizes are smaller still).
    RasterStore store(folder.path(), 4 * one);
    // Six entries, with sides from 150 to 200. Counting by side squared they come to 185500
    // against room for 4 * 40000 = 160000, so something has to go. None is used again after it is
    // written, so the longest unused is the first one, 150.
    for (int side = 150; side <= 200; side += 10) hold(store.rasterise(kDrawing, side, side));
    // Adds up the files on disk rather than asking the store, so the limit is checked against what
    // is really kept.
    std::uintmax_t held = 0;
    for (const auto& e : fs::directory_iterator(folder.path())) held += e.file_size();
    EXPECT_LE(held, 4 * one);
    EXPECT_TRUE(fs::exists(store.entry_path(kDrawing, 200, 200))) << "the newest stays";
    EXPECT_FALSE(fs::exists(store.entry_path(kDrawing, 150, 150))) << "the oldest goes";
}

}  // namespace
}  // namespace candy
