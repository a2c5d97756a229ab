// The art library: the sprite collections under assets/art and each sprite's size, read from
// the SVGs' headers (or from a list written when the game was built). Rasterising is the
// backends' business.
#pragma once

#include "platform/runtime/math.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace candy {

// How much of an SVG is read for its size, and the largest side a sprite may have (a side
// past it would take more memory to rasterise than a phone gives a game).
constexpr std::size_t kSvgHeaderBytes = 4096;
constexpr float kLargestSvgSide = 8192;
// The size of an SVG from the start of its text (its root tag's width and height, else its
// viewBox); when there is none that can be drawn, `problem` says why.
std::optional<Vec2> svg_header_size(std::string_view head, std::string& problem);

// The sprite collections under assets/art/<collection>/<sprite>.svg. Only the SVG headers are
// read here (sizes); rasterising is the backends' business.
class ArtLibrary {
public:
    ArtLibrary() = default;
    // Throws InputError when the folder is missing or an SVG has no readable size.
    explicit ArtLibrary(const std::filesystem::path& art_folder);
    // The sizes from a list written when the game was built ("collection/sprite width
    // height" a line), not from the SVGs: the web page starts without opening every file (its
    // painters keep the SVGs elsewhere, so the folder need not be there). Throws InputError
    // naming the line that is not such a line.
    ArtLibrary(const std::filesystem::path& art_folder, const std::filesystem::path& size_list);
    bool has(std::string_view collection, std::string_view sprite) const;
    // Native size in SVG pixels (world units x 100; reference pixels for UI art).
    std::optional<Vec2> pixel_size(std::string_view collection, std::string_view sprite) const;
    std::filesystem::path file(std::string_view collection, std::string_view sprite) const;
    std::vector<std::string> collections() const;
    std::vector<std::string> sprites(std::string_view collection) const;
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::map<std::string, std::map<std::string, Vec2, std::less<>>, std::less<>> sizes_;
};

// A sprite's size in world units (100 SVG px to the unit). Art that is not known (a test
// world without assets) is drawn as a unit square, so it still shows up.
Vec2 sprite_world_size(const ArtLibrary* art, const std::string& collection,
                       const std::string& sprite);

}  // namespace candy
