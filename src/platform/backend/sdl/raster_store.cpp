#include "platform/backend/sdl/raster_store.hpp"

#include "platform/backend/sdl/svg_raster.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <type_traits>
#include <vector>

#if defined(__unix__)
#include <unistd.h>
#endif

namespace candy::sdl {

namespace fs = std::filesystem;

namespace {

// The entry's layout; another is an entry of another program.
constexpr std::uint32_t kLayout = 1;
constexpr char kMagic[8] = {'c', 'a', 'n', 'd', 'y', 'r', 's', 't'};
// No raster of the game is larger (kMaxRaster a side).
constexpr int kMostSide = 4096;

struct Header {
    char magic[8];
    std::uint32_t layout;
    std::uint32_t rasteriser;  // rasteriser_version() of the one that drew it
    std::uint64_t svg_bytes;   // the drawing's length and hash
    std::uint64_t svg_hash;
    std::int32_t asked_w, asked_h;  // the size asked for
    std::uint32_t format;           // the raster's SDL pixel format and size
    std::int32_t w, h;
    std::uint32_t payload_bytes;  // the pixels, packed (pack_pixels), and their hash
    std::uint64_t payload_hash;
};
static_assert(sizeof(Header) == 64 && std::is_trivially_copyable_v<Header>);

// A hash of bytes, eight at a time: what tells a cut or changed entry, and one drawing's bytes
// from another's. (Not a defence against someone who can write the user's own cache folder.)
std::uint64_t hash_bytes(const void* data, std::size_t n)
{
    constexpr std::uint64_t k1 = 0x9e3779b97f4a7c15ull, k2 = 0xbf58476d1ce4e5b9ull;
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t h = n * k1;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = std::rotl(h ^ (w * k1), 31) * k2;
    }
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    h = std::rotl(h ^ (w * k1), 31) * k2;
    h ^= h >> 31;
    h *= 0x94d049bb133111ebull;
    return h ^ (h >> 29);
}

// Rows of 32-bit pixels packed in runs: a word n < 2^31 and n pixels as they are, or a word
// 2^31 + n and one pixel that repeats n times. The art's flat colours and clear margins pack
// well, and unpacking is little more than copying.
constexpr std::uint32_t kRepeat = 0x80000000u;

void pack_pixels(const std::uint32_t* px, std::size_t n, std::vector<std::uint32_t>& out)
{
    std::size_t i = 0, literal = 0;
    auto flush_literal = [&](std::size_t end) {
        if (literal == end) return;
        out.push_back(static_cast<std::uint32_t>(end - literal));
        out.insert(out.end(), px + literal, px + end);
    };
    while (i < n) {
        std::size_t j = i + 1;
        while (j < n && px[j] == px[i] && j - i < kRepeat - 1) ++j;
        if (j - i >= 4) {
            flush_literal(i);
            out.push_back(kRepeat | static_cast<std::uint32_t>(j - i));
            out.push_back(px[i]);
            literal = j;
        }
        i = j;
    }
    flush_literal(n);
}

// Whether `words` unpack to exactly n pixels, into `px`.
bool unpack_pixels(const std::uint32_t* words, std::size_t count, std::uint32_t* px, std::size_t n)
{
    std::size_t at = 0, k = 0;
    while (k < count) {
        const std::uint32_t word = words[k++];
        const std::size_t run = word & ~kRepeat;
        if (run == 0 || run > n - at) return false;
        if (word & kRepeat) {
            if (k >= count) return false;
            std::fill_n(px + at, run, words[k++]);
        } else {
            if (run > count - k) return false;
            std::memcpy(px + at, words + k, run * 4);
            k += run;
        }
        at += run;
    }
    return at == n;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string hex(std::uint64_t v)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

}  // namespace

RasterStore::RasterStore(fs::path folder, std::uintmax_t most_bytes)
    : folder_(std::move(folder)), most_bytes_(most_bytes)
{
}

fs::path RasterStore::user_folder()
{
    auto absolute = [](const char* name) -> fs::path {
        const char* v = SDL_getenv(name);
        if (!v || !*v) return {};
        fs::path p(v);
        return p.is_absolute() ? p : fs::path();
    };
    if (fs::path xdg = absolute("XDG_CACHE_HOME"); !xdg.empty()) return xdg / "candy" / "rasters";
    if (fs::path home = absolute("HOME"); !home.empty())
        return home / ".cache" / "candy" / "rasters";
    return {};
}

fs::path RasterStore::entry_path(std::string_view svg, int w, int h) const
{
    const std::uint64_t size = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(w)) << 32) |
                               static_cast<std::uint32_t>(h);
    const std::uint64_t key[3] = {hash_bytes(svg.data(), svg.size()), svg.size(), size};
    return folder_ / (hex(hash_bytes(key, sizeof key)) + ".raster");
}

SDL_Surface* RasterStore::rasterise(std::string_view svg, int w, int h)
{
    if (folder_.empty()) return rasterise_svg(svg, w, h);
    const fs::path file = entry_path(svg, w, h);
    if (SDL_Surface* kept = read_entry(file, svg, w, h)) {
        ++read_back_;
        return kept;
    }
    SDL_Surface* drawn = rasterise_svg(svg, w, h);
    if (drawn) write_entry(file, svg, w, h, *drawn);
    return drawn;
}

SDL_Surface* RasterStore::read_entry(const fs::path& file, std::string_view svg, int w, int h) const
{
    File f(std::fopen(file.c_str(), "rb"));
    if (!f) return nullptr;
    Header head{};
    if (std::fread(&head, sizeof head, 1, f.get()) != 1) return nullptr;
    // Another layout, rasteriser, drawing or size: stale, whatever its pixels.
    if (std::memcmp(head.magic, kMagic, sizeof kMagic) != 0 || head.layout != kLayout ||
        head.rasteriser != rasteriser_version() || head.svg_bytes != svg.size() ||
        head.svg_hash != hash_bytes(svg.data(), svg.size()) || head.asked_w != w ||
        head.asked_h != h)
        return nullptr;
    if (head.w < 1 || head.h < 1 || head.w > kMostSide || head.h > kMostSide ||
        SDL_BITSPERPIXEL(head.format) != 32 || SDL_BYTESPERPIXEL(head.format) != 4)
        return nullptr;
    const std::size_t pixels = static_cast<std::size_t>(head.w) * static_cast<std::size_t>(head.h);
    // Packed, no raster takes more than a word a pixel and a word a run of them.
    if (head.payload_bytes % 4 != 0 || head.payload_bytes > 8 * pixels + 8) return nullptr;
    std::vector<std::uint32_t> words(head.payload_bytes / 4);
    if (std::fread(words.data(), 4, words.size(), f.get()) != words.size() ||
        std::fgetc(f.get()) != EOF)
        return nullptr;
    if (hash_bytes(words.data(), head.payload_bytes) != head.payload_hash) return nullptr;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, head.w, head.h, 32, head.format);
    if (!s) return nullptr;
    std::vector<std::uint32_t> tight;
    const bool packed_rows = s->pitch == head.w * 4;
    if (!packed_rows) tight.resize(pixels);
    auto* into = packed_rows ? static_cast<std::uint32_t*>(s->pixels) : tight.data();
    if (!unpack_pixels(words.data(), words.size(), into, pixels)) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    if (!packed_rows)
        for (int y = 0; y < head.h; ++y)
            std::memcpy(
                static_cast<unsigned char*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch,
                tight.data() + static_cast<std::size_t>(y) * head.w,
                static_cast<std::size_t>(head.w) * 4);
    // Used again: the last to go when the store makes room.
    std::error_code ec;
    fs::last_write_time(file, fs::file_time_type::clock::now(), ec);
    return s;
}

void RasterStore::write_entry(const fs::path& file, std::string_view svg, int w, int h,
                              const SDL_Surface& raster)
{
    if (raster.format->BytesPerPixel != 4 || raster.w < 1 || raster.h < 1) return;
    const std::size_t pixels = static_cast<std::size_t>(raster.w) * raster.h;
    std::vector<std::uint32_t> tight;
    const auto* px = static_cast<const std::uint32_t*>(raster.pixels);
    if (raster.pitch != raster.w * 4) {
        tight.resize(pixels);
        for (int y = 0; y < raster.h; ++y)
            std::memcpy(tight.data() + static_cast<std::size_t>(y) * raster.w,
                        static_cast<const unsigned char*>(raster.pixels) +
                            static_cast<std::size_t>(y) * raster.pitch,
                        static_cast<std::size_t>(raster.w) * 4);
        px = tight.data();
    }
    std::vector<std::uint32_t> words;
    pack_pixels(px, pixels, words);
    Header head{};
    std::memcpy(head.magic, kMagic, sizeof kMagic);
    head.layout = kLayout;
    head.rasteriser = rasteriser_version();
    head.svg_bytes = svg.size();
    head.svg_hash = hash_bytes(svg.data(), svg.size());
    head.asked_w = w;
    head.asked_h = h;
    head.format = raster.format->format;
    head.w = raster.w;
    head.h = raster.h;
    head.payload_bytes = static_cast<std::uint32_t>(words.size() * 4);
    head.payload_hash = hash_bytes(words.data(), head.payload_bytes);
    const std::uintmax_t bytes = sizeof head + head.payload_bytes;
    if (bytes > most_bytes_) return;

    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) return;
    make_room(bytes);
    // Written whole under a name of its own, then put in place: a run reading the entry at the
    // same time finds the old one or the new one, never half of one.
#if defined(__unix__)
    const long pid = static_cast<long>(getpid());
#else
    const long pid = 0;
#endif
    fs::path part = file;
    part += "." + std::to_string(pid) + ".part";
    bool ok = false;
    if (File f{std::fopen(part.c_str(), "wb")}) {
        ok = std::fwrite(&head, sizeof head, 1, f.get()) == 1 &&
             std::fwrite(words.data(), 4, words.size(), f.get()) == words.size();
        ok = std::fclose(f.release()) == 0 && ok;
    }
    if (ok) fs::rename(part, file, ec);
    if (!ok || ec) {
        fs::remove(part, ec);
        return;
    }
    ++written_;
    bytes_ += static_cast<std::intmax_t>(bytes);
}

// Room for `bytes` more: the entries used longest ago go until the store holds at most three
// quarters of what it may (so that it is not counted again at every entry written).
void RasterStore::make_room(std::uintmax_t bytes)
{
    std::error_code ec;
    struct Entry {
        fs::file_time_type used;
        std::uintmax_t bytes;
        fs::path file;
    };
    std::vector<Entry> entries;
    if (bytes_ < 0) {
        bytes_ = 0;
        for (const auto& e : fs::directory_iterator(folder_, ec)) {
            std::error_code one;
            if (!e.is_regular_file(one)) continue;
            const std::uintmax_t size = e.file_size(one);
            if (!one) bytes_ += static_cast<std::intmax_t>(size);
        }
    }
    if (static_cast<std::uintmax_t>(bytes_) + bytes <= most_bytes_) return;
    for (const auto& e : fs::directory_iterator(folder_, ec)) {
        std::error_code one;
        if (!e.is_regular_file(one)) continue;
        Entry entry{e.last_write_time(one), e.file_size(one), e.path()};
        if (!one) entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.used < b.used; });
    std::uintmax_t held = 0;
    for (const Entry& e : entries) held += e.bytes;
    const std::uintmax_t goal = most_bytes_ / 4 * 3;
    for (const Entry& e : entries) {
        if (held + bytes <= goal) break;
        std::error_code one;
        if (fs::remove(e.file, one)) held -= e.bytes;
    }
    bytes_ = static_cast<std::intmax_t>(held);
}

}  // namespace candy::sdl
