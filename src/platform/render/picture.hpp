// Pictures: a part of the world drawn on its own, as the game draws it (a candy kept, the
// benchmarks' and tools' pictures of single objects).
#pragma once

#include "platform/render/draw_list.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace candy {

// The world items of the objects named (the last part of their path), and nothing else: no UI,
// no overlays. The camera stays as it was.
DrawList only_objects(const DrawList& frame, const std::vector<std::string>& names);
// The world rectangle the items cover (their sprites' corners through their transforms).
struct WorldBounds {
    Vec2 min, max;
};
std::optional<WorldBounds> world_bounds(const DrawList& list);

// A square picture of `size` pixels of the world around `centre`, half a side `half` world
// units: the painters draw on a 9:16 output, so the list is drawn at `width` x `height`
// with its camera widened to match and the square is cut out at (crop_x, crop_y).
struct PictureFrame {
    DrawList list;
    int width = 0, height = 0;
    int crop_x = 0, crop_y = 0, size = 0;
};
PictureFrame picture_frame(DrawList list, Vec2 centre, float half, int size);

class ArtLibrary;

// Paints a picture frame into PNG bytes: the backends that can paint give one to the engine.
using PicturePainter = std::function<bool(const PictureFrame&, const ArtLibrary&,
                                          std::vector<std::uint8_t>& png, std::string& error)>;

}  // namespace candy
