/*
 * Loads one shape's rows of '#' and '.' into a flat grid of flags, then lets bites clear them.
 * Sizes and points are in sprite pixels, and a cell is judged by its centre. The count of flags
 * still set is kept beside the grid, so asking how much is left needs no scan, while the middle is
 * averaged afresh at each call.
 */
#include "decoration/candy_left.hpp"

#include "platform/runtime/asset_source.hpp"
#include "platform/runtime/json_file.hpp"

#include <nlohmann/json.hpp>

#include <cmath>

using candy::JsonDoc;
using candy::JsonFields;
using candy::Vec2;

CandyLeft CandyLeft::read(const candy::AssetSource& assets, int shape)
{
    const JsonDoc doc = JsonDoc::parse(assets.read(kAssetPath, candy::JsonLimits{}.max_bytes),
                                       assets.shown(kAssetPath));
    JsonFields top(doc, doc.root(), "");
    top.string("about", "");
    CandyLeft left;
    left.size_ = static_cast<float>(top.number("size", 0, 1, 4096));
    left.grid_ = static_cast<int>(top.integer("grid", 0, 1, 256));
    JsonFields shapes(doc, top.required("shapes"), "shapes");
    const std::string key = std::to_string(shape);
    const nlohmann::json* rows = shapes.find(key);
    if (!rows) shapes.fail(key, "no candy shape " + key);
    if (!rows->is_array() || rows->size() != static_cast<std::size_t>(left.grid_))
        shapes.fail(key, "expected " + std::to_string(left.grid_) + " rows");
    for (const nlohmann::json& row : *rows) {
        const std::string cells = row.is_string() ? row.get<std::string>() : std::string();
        // A row that is not text was read as empty, so the length test turns it down with the
        // short and long ones.
        if (cells.size() != static_cast<std::size_t>(left.grid_) ||
            cells.find_first_not_of("#.") != std::string::npos)
            doc.fail(row, "expected a row of " + std::to_string(left.grid_) + " '#' or '.'");
        for (char c : cells) left.candy_.push_back(c == '#');
    }
    top.done();
    for (bool c : left.candy_) left.cells_ += c;
    left.left_ = left.cells_;
    return left;
}

void CandyLeft::bite(Vec2 at, float reach)
{
    // With size 512 and grid 64 a cell is 8 pixels, so column 3 has its centre at x = 28.
    const float cell = size_ / static_cast<float>(grid_);
    for (int row = 0; row < grid_; ++row)
        for (int col = 0; col < grid_; ++col) {
            const std::size_t i = index(row, col);
            // Skipping cells already eaten keeps left_ right where bites overlap.
            if (!candy_[i]) continue;
            const float dx = (static_cast<float>(col) + 0.5f) * cell - at.x;
            const float dy = (static_cast<float>(row) + 0.5f) * cell - at.y;
            if (dx * dx + dy * dy > reach * reach) continue;
            candy_[i] = false;
            --left_;
        }
}

std::optional<Vec2> CandyLeft::middle_left() const
{
    // With no cell left, the average below would divide by zero.
    if (left_ == 0) return std::nullopt;
    const float cell = size_ / static_cast<float>(grid_);
    Vec2 sum;
    for (int row = 0; row < grid_; ++row)
        for (int col = 0; col < grid_; ++col)
            if (candy_[index(row, col)])
                sum = sum + Vec2{(static_cast<float>(col) + 0.5f) * cell,
                                 (static_cast<float>(row) + 0.5f) * cell};
    return sum * (1.0f / static_cast<float>(left_));
}
