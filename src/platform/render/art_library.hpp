// The art library: the sprite collections under the assets' art/ and each sprite's size, read
// from the SVGs' headers (or from the listing written when the game was built), all through the
// assets' one way in. Rasterising is the backends' business.
#pragma once

#include "platform/runtime/asset_source.hpp"
#include "platform/runtime/math.hpp"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace candy {

// How much of an SVG is read for its size (the largest side a sprite may have is
// kLargestSvgSide, asset_source.hpp).
constexpr std::size_t kSvgHeaderBytes = 4096;
// The size of an SVG from the start of its text (its root tag's width and height, else its
// viewBox); when there is none that can be drawn, `problem` says why.
std::optional<Vec2> svg_header_size(std::string_view head, std::string& problem);

// The sprite collections, art/<collection>/<sprite>.svg in the assets. Only the SVG headers are
// read here (sizes), and only for drawings the assets' listing gives no size: the web page starts
// without opening every file (its painters keep the SVGs elsewhere).
class ArtLibrary {
public:
    ArtLibrary() = default;
    // Throws InputError when the assets have no art or an SVG has no readable size.
    explicit ArtLibrary(std::shared_ptr<const AssetSource> assets);
    bool has(std::string_view collection, std::string_view sprite) const;
    // Native size in SVG pixels (world units x 100; reference pixels for UI art).
    std::optional<Vec2> pixel_size(std::string_view collection, std::string_view sprite) const;
    // Where a drawing lies in the assets.
    static std::string path(std::string_view collection, std::string_view sprite);
    std::vector<std::string> collections() const;
    std::vector<std::string> sprites(std::string_view collection) const;
    // What the drawings are read from; none for a library made empty.
    const AssetSource* assets() const { return assets_.get(); }

private:
    std::shared_ptr<const AssetSource> assets_;
    std::map<std::string, std::map<std::string, Vec2, std::less<>>, std::less<>> sizes_;
};

// A sprite's size in world units (100 SVG px to the unit). Art that is not known (a test
// world without assets) is drawn as a unit square, so it still shows up.
Vec2 sprite_world_size(const ArtLibrary* art, const std::string& collection,
                       const std::string& sprite);

}  // namespace candy
