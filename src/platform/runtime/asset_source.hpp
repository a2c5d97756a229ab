// The one way in to the game's assets. Every reader of a scene, the sound definitions, the
// candies' shapes, the parents' corner's texts and the drawings asks an AssetSource for a
// file's bytes by its path inside the assets ("scenes/kitchenScene.json"), and for the list of
// the drawings the game has, instead of opening files or listing folders itself: a desktop and
// the tests serve a folder, a phone's package or the page's preloaded files serve the same
// paths, with the art from a listing written when the game was built (a package has no folders
// to list).
#pragma once

#include "platform/runtime/math.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace candy {

// The largest side a drawing may have, in SVG pixels: a side past it would take more memory to
// rasterise than a phone gives a game.
constexpr float kLargestSvgSide = 8192;

// A drawing the game has: art/<collection>/<sprite>.svg, and its size in SVG pixels when a
// listing gives it (else the art library reads it from the drawing's header).
struct ArtEntry {
    std::string collection;
    std::string sprite;
    std::optional<Vec2> size;
};

class AssetSource {
public:
    virtual ~AssetSource() = default;
    // The bytes of the asset at `path`, at most `max_bytes` of them. Throws InputError naming
    // it when the path would leave the assets, or the asset is missing, no file or larger.
    virtual std::string read(std::string_view path, std::size_t max_bytes) const = 0;
    // Its first `bytes` bytes (all of a shorter one): a drawing's size is in its header.
    virtual std::string read_head(std::string_view path, std::size_t bytes) const = 0;
    // How an error names the asset at `path` (a folder's: the file's whole path).
    virtual std::string shown(std::string_view path) const { return std::string(path); }
    // Whether there is an asset at `path` (a path leaving the assets has none).
    virtual bool has(std::string_view path) const = 0;
    // Every drawing, by collection and sprite, in order.
    virtual std::vector<ArtEntry> art() const = 0;
};

// `path` when it names something inside the assets: relative, parts separated by '/', none of
// them empty, "." or "..". Else throws InputError naming it: a scene's or a page's name comes
// from outside the program and must not reach past the assets.
std::string_view checked_asset_path(std::string_view path);

// The listing of the drawings, written when the game was built ("collection/sprite width
// height" a line, sizes from 0 to kLargestSvgSide). Throws InputError naming `shown` and the
// line that is not such a line.
std::vector<ArtEntry> parse_art_listing(std::string_view text, const std::string& shown);

// The assets as files in a folder: the desktop's, the tests', --assets DIR. The drawings are
// the listing's: the one given, else the folder's own kArtListing (the build writes one into the
// asset folder it leaves beside the program and installs), else the folder's
// art/<collection>/*.svg (a folder of sources, as --assets may name).
class FolderAssets final : public AssetSource {
public:
    static constexpr const char* kArtListing = "art-sizes.txt";

    explicit FolderAssets(std::filesystem::path folder,
                          std::optional<std::filesystem::path> art_listing = std::nullopt);
    std::string read(std::string_view path, std::size_t max_bytes) const override;
    std::string read_head(std::string_view path, std::size_t bytes) const override;
    bool has(std::string_view path) const override;
    std::string shown(std::string_view path) const override { return (folder_ / path).string(); }
    // Throws InputError when the art folder (or the listing) cannot be read.
    std::vector<ArtEntry> art() const override;

private:
    std::filesystem::path folder_;
    std::optional<std::filesystem::path> art_listing_;
};

}  // namespace candy
