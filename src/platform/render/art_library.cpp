/*
 * Builds a table of sprite sizes by collection when it is constructed, and answers later size and
 * name queries from that table without touching the files again. For an entry that comes without a
 * size, the constructor reads the start of its SVG and passes it to svg_header_size, which picks
 * the root tag apart with attribute and numbers. A file with no usable size stops construction
 * with an InputError, so a finished library has a size for every sprite it lists.
 */
#include "platform/render/art_library.hpp"

#include "platform/runtime/errors.hpp"

#include <cctype>
#include <cstdlib>

namespace candy {

namespace {

// The value of `name="..."` in an SVG's root tag (the name preceded by white space), if any.
std::optional<std::string> attribute(const std::string& tag, std::string_view name)
{
    for (std::size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
        // Passes over longer names that end the same way: in stroke-width="2" width="80" the first
        // match follows a hyphen and is skipped, and the second gives 80.
        if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
        std::size_t i = at + name.size();
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
        // Looks for the same kind of quote that opened the value, so the other kind may stand
        // inside it. A value with no closing quote counts as absent.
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
        // Text that is no number voids the whole list. "100%" reads 100, then stops at the percent
        // sign and returns nothing, so a relative size is never taken for pixels.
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
    // Each return without a size first sets problem, which the constructor puts into its error
    // message.
    auto open = head.find("<svg");
    if (open == std::string_view::npos) {
        problem = "no <svg> tag in its first " + std::to_string(kSvgHeaderBytes) + " bytes";
        return std::nullopt;
    }
    auto close = head.find('>', open);
    // When the head ends before the tag does, what is there of the tag is still searched.
    std::string tag(
        head.substr(open, close == std::string_view::npos ? std::string_view::npos : close - open));
    // What a renderer draws is the width and height: one that is there but no usable size
    // would draw nothing (or eat the memory), so it is an error rather than a fallback.
    auto one = [&](std::string_view name, std::optional<float>& out) {
        auto text = attribute(tag, name);
        // An absent attribute is no failure: out stays empty and the viewBox may supply that side.
        if (!text) return true;
        auto v = numbers(*text);
        // Written as a negated range so that a NaN, which strtof can return, fails it as well.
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
    // Reached when at least one side is missing. The third and fourth numbers are the size, so "0
    // 0 64 32" gives 64 x 32; a side that was given keeps its own value.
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

// The source must not be null, since it is used at once. The library shares ownership of it.
ArtLibrary::ArtLibrary(std::shared_ptr<const AssetSource> assets) : assets_(std::move(assets))
{
    for (ArtEntry& entry : assets_->art()) {
        // A size the source already supplies is taken as it stands, and the file is not opened.
        if (!entry.size) {
            const std::string file = path(entry.collection, entry.sprite);
            std::string problem;
            entry.size = svg_header_size(assets_->read_head(file, kSvgHeaderBytes), problem);
            if (!entry.size)
                throw InputError(assets_->shown(file) + ": the SVG has no usable size: " + problem);
        }
        // If a collection and sprite pair comes twice, the later entry's size replaces the earlier
        // one.
        sizes_[entry.collection][entry.sprite] = *entry.size;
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
    // Uses find and not the subscript, which would add an empty collection for each unknown name
    // and cannot be used in a const method.
    auto c = sizes_.find(collection);
    if (c == sizes_.end()) return std::nullopt;
    auto s = c->second.find(sprite);
    if (s == c->second.end()) return std::nullopt;
    return s->second;
}

std::string ArtLibrary::path(std::string_view collection, std::string_view sprite)
{
    return "art/" + std::string(collection) + "/" + std::string(sprite) + ".svg";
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
    // An unknown collection gives an empty list, the same answer as one without sprites.
    if (auto c = sizes_.find(collection); c != sizes_.end())
        for (const auto& [name, size] : c->second) out.push_back(name);
    return out;
}

Vec2 sprite_world_size(const ArtLibrary* art, const std::string& collection,
                       const std::string& sprite)
{
    // A hundred pixels make one world unit, so a 250 x 80 sprite is 2.5 x 0.8. With no library, or
    // a sprite it does not know, the size falls back to 1 x 1.
    if (art)
        if (auto px = art->pixel_size(collection, sprite)) return {px->x / 100.0f, px->y / 100.0f};
    return {1, 1};
}

}  // namespace candy
