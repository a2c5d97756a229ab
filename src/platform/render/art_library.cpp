#include "platform/render/art_library.hpp"

#include "platform/runtime/errors.hpp"
#include "platform/runtime/json_file.hpp"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace candy {

namespace {

// The value of `name="..."` in an SVG's root tag (the name preceded by white space), if any.
std::optional<std::string> attribute(const std::string& tag, std::string_view name)
{
    for (std::size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
        if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
        std::size_t i = at + name.size();
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
        std::size_t end = tag.find(tag[i], i + 1);
        if (end == std::string::npos) return std::nullopt;
        return tag.substr(i + 1, end - i - 1);
    }
    return std::nullopt;
}

// Numbers separated by white space or commas; a trailing "px" is allowed on a lone number.
std::vector<float> numbers(const std::string& text)
{
    std::vector<float> out;
    const char* p = text.c_str();
    while (*p) {
        while (*p && (std::isspace(static_cast<unsigned char>(*p)) || *p == ',')) ++p;
        if (!*p) break;
        char* end = nullptr;
        float v = std::strtof(p, &end);
        if (end == p) return {};
        out.push_back(v);
        p = end;
        if (std::string_view(p).substr(0, 2) == "px") p += 2;
    }
    return out;
}

}  // namespace

// The size of an SVG from its root element: width/height (plain or "px"), else the viewBox.
// Read by hand: the art library reads every file's header whenever a game starts.
std::optional<Vec2> svg_header_size(std::string_view head, std::string& problem)
{
    auto open = head.find("<svg");
    if (open == std::string_view::npos) {
        problem = "no <svg> tag in its first " + std::to_string(kSvgHeaderBytes) + " bytes";
        return std::nullopt;
    }
    auto close = head.find('>', open);
    std::string tag(
        head.substr(open, close == std::string_view::npos ? std::string_view::npos : close - open));
    // What a renderer draws is the width and height: one that is there but no usable size
    // would draw nothing (or eat the memory), so it is an error rather than a fallback.
    auto one = [&](std::string_view name, std::optional<float>& out) {
        auto text = attribute(tag, name);
        if (!text) return true;
        auto v = numbers(*text);
        if (v.size() != 1 || !(v[0] > 0 && v[0] <= kLargestSvgSide)) {
            problem = std::string(name) + " \"" + text->substr(0, 40) +
                      "\" is not a size from 0 to " +
                      std::to_string(static_cast<int>(kLargestSvgSide)) + " pixels";
            return false;
        }
        out = v[0];
        return true;
    };
    std::optional<float> w, h;
    if (!one("width", w) || !one("height", h)) return std::nullopt;
    if (w && h) return Vec2{*w, *h};
    if (auto box = attribute(tag, "viewBox")) {
        auto v = numbers(*box);
        if (v.size() == 4 && v[2] > 0 && v[3] > 0 && v[2] <= kLargestSvgSide &&
            v[3] <= kLargestSvgSide)
            return Vec2{w ? *w : v[2], h ? *h : v[3]};
        problem = "viewBox \"" + box->substr(0, 40) + "\" is not 4 numbers with a size from 0 to " +
                  std::to_string(static_cast<int>(kLargestSvgSide)) + " pixels";
        return std::nullopt;
    }
    problem = "no width and height, and no viewBox";
    return std::nullopt;
}

namespace {

// Every sprite's header is read once at start-up, so this is a plain read into a buffer on the
// stack, of a file opened by its name in its collection's folder (already open): a stream
// object per file cost more than the parsing on a phone, and the kernel's walk of each whole
// path about as much as the reading.
std::optional<Vec2> svg_size(int folder, const std::filesystem::path& file, std::string& problem)
{
    const int in = ::openat(folder, file.filename().c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        problem = "cannot open it";
        return std::nullopt;
    }
    std::array<char, kSvgHeaderBytes> head;
    std::size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = ::read(in, head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(in);
    return svg_header_size(std::string_view(head.data(), got), problem);
}

// A line for each of a few hundred sprites; far more is not a size list.
constexpr std::size_t kMaxSizeListBytes = std::size_t{1} << 20;

}  // namespace

ArtLibrary::ArtLibrary(const std::filesystem::path& art_folder) : folder_(art_folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(art_folder, ec))
        throw InputError(art_folder.string() + ": the art folder is missing");
    for (const auto& dir : fs::directory_iterator(art_folder)) {
        if (!dir.is_directory()) continue;
        auto& sprites = sizes_[dir.path().filename().string()];
        const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            throw InputError(dir.path().string() + ": cannot open the art folder (" +
                             std::strerror(errno) + ")");
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{folder};
        for (const auto& f : fs::directory_iterator(dir.path())) {
            if (!f.is_regular_file() || f.path().extension() != ".svg") continue;
            std::string problem;
            auto size = svg_size(folder, f.path(), problem);
            if (!size)
                throw InputError(f.path().string() + ": the SVG has no usable size: " + problem);
            sprites[f.path().stem().string()] = *size;
        }
    }
}

ArtLibrary::ArtLibrary(const std::filesystem::path& art_folder,
                       const std::filesystem::path& size_list)
    : folder_(art_folder)
{
    const std::string text = read_regular_file(size_list, kMaxSizeListBytes);
    std::size_t number = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        auto fail = [&](const std::string& why) {
            throw InputError(size_list.string() + ":" + std::to_string(number) + ": " + why);
        };
        const std::size_t space = line.find(' ');
        const std::size_t slash = line.find('/');
        if (space == std::string::npos || slash == std::string::npos || slash == 0 ||
            slash + 1 >= space || line.find('/', slash + 1) < space)
            fail("expected \"collection/sprite width height\"");
        const std::vector<float> size = numbers(line.substr(space + 1));
        if (size.size() != 2 || !(size[0] > 0 && size[0] <= kLargestSvgSide) ||
            !(size[1] > 0 && size[1] <= kLargestSvgSide))
            fail("the size is not two numbers from 0 to " +
                 std::to_string(static_cast<int>(kLargestSvgSide)) + " pixels");
        sizes_[line.substr(0, slash)][line.substr(slash + 1, space - slash - 1)] = {size[0],
                                                                                    size[1]};
    }
}

bool ArtLibrary::has(std::string_view collection, std::string_view sprite) const
{
    auto c = sizes_.find(collection);
    return c != sizes_.end() && c->second.find(sprite) != c->second.end();
}

std::optional<Vec2> ArtLibrary::pixel_size(std::string_view collection,
                                           std::string_view sprite) const
{
    auto c = sizes_.find(collection);
    if (c == sizes_.end()) return std::nullopt;
    auto s = c->second.find(sprite);
    if (s == c->second.end()) return std::nullopt;
    return s->second;
}

std::filesystem::path ArtLibrary::file(std::string_view collection, std::string_view sprite) const
{
    return folder_ / std::string(collection) / (std::string(sprite) + ".svg");
}

std::vector<std::string> ArtLibrary::collections() const
{
    std::vector<std::string> out;
    for (const auto& [name, sprites] : sizes_) out.push_back(name);
    return out;
}

std::vector<std::string> ArtLibrary::sprites(std::string_view collection) const
{
    std::vector<std::string> out;
    if (auto c = sizes_.find(collection); c != sizes_.end())
        for (const auto& [name, size] : c->second) out.push_back(name);
    return out;
}

Vec2 sprite_world_size(const ArtLibrary* art, const std::string& collection,
                       const std::string& sprite)
{
    if (art)
        if (auto px = art->pixel_size(collection, sprite)) return {px->x / 100.0f, px->y / 100.0f};
    return {1, 1};
}

}  // namespace candy
