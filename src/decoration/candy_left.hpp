// What is left of the candy to eat: its shape on a coarse grid over its sprite, as the art
// generator writes it (assets/shapes/candies.json), each bite taking the cells within its reach.
// Round bites never quite meet, so the stage finishes the candy off once little is left.
#pragma once

#include "platform/runtime/fwd.hpp"
#include "platform/runtime/math.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class CandyLeft {
public:
    // Where the art generator writes the shapes in the game's assets.
    static constexpr const char* kAssetPath = "shapes/candies.json";
    // Shape `shape` (1 to 8) of the assets' shapes file. Throws InputError naming the file and
    // the place when it cannot be read or does not hold that shape as a grid.
    static CandyLeft read(const candy::AssetSource& assets, int shape);

    // A bite at `at`, in the sprite's pixels from its top-left corner (y down), takes whatever
    // lies within `reach` pixels of it.
    void bite(candy::Vec2 at, float reach);

    int cells() const { return cells_; }
    int left() const { return left_; }
    float size() const { return size_; }  // the sprite's side, in its pixels
    // The middle of what is left, in the sprite's pixels; nothing once all is eaten.
    std::optional<candy::Vec2> middle_left() const;

private:
    std::size_t index(int row, int col) const
    {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(grid_) +
               static_cast<std::size_t>(col);
    }

    float size_ = 0;
    int grid_ = 0;
    std::vector<bool> candy_;  // row by row from the top: still there
    int cells_ = 0;
    int left_ = 0;
};
