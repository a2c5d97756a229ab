// A part of the frame drawn again (the window's, where only what changed is drawn): the items
// that lie wholly apart from it are passed over, and the still items under a change (a pulsing
// hint over the kitchen's many layers) are read back once as they were drawn there and copied
// in from then on, so that a frame draws its changing items alone.
//
// The copy is the window's own pixels, read back, put back texel for pixel on whole pixels:
// the frame is the same to the bit as one that draws every layer.

#include "platform/backend/sdl/painter.hpp"

#include <algorithm>

namespace candy::sdl {

namespace {

// Below this many still items in a part, drawing them costs no more than the copy.
constexpr int kWorthKeeping = 2;
// Parts read back, kept until a larger one takes in theirs (a pulse's, at its largest), and
// the margin read around each.
constexpr std::size_t kMostParts = 8;
constexpr int kMargin = 32;

const DrawItem& at(const DrawList& list, std::size_t i)
{
    if (i < list.world.size()) return list.world[i];
    i -= list.world.size();
    if (i < list.ui.size()) return list.ui[i];
    return list.overlay[i - list.ui.size()];
}

std::size_t count(const DrawList& list)
{
    return list.world.size() + list.ui.size() + list.overlay.size();
}

bool has_mask(const DrawList& list)
{
    return std::any_of(list.world.begin(), list.world.end(),
                       [](const DrawItem& d) { return d.kind == DrawKind::Mask; });
}

// How many items, in drawing order, the two lists begin with alike, on the same screen.
std::size_t same_start(const DrawList& a, const DrawList& b)
{
    if (a.clear != b.clear || a.camera_half_height != b.camera_half_height ||
        a.camera_center != b.camera_center || a.insets != b.insets ||
        a.world.size() != b.world.size())
        return 0;
    const std::size_t n = std::min(count(a), count(b));
    std::size_t i = 0;
    while (i < n && at(a, i) == at(b, i)) ++i;
    return i;
}

bool inside(const SDL_Rect& a, const SDL_Rect& b)
{
    return a.x >= b.x && a.y >= b.y && a.x + a.w <= b.x + b.w && a.y + a.h <= b.y + b.h;
}

}  // namespace

bool Painter::meets_clip(const DrawItem& item, bool world) const
{
    PixelBox box;
    if (world) {
        const float hw = item.size.x * 0.5f, hh = item.size.y * 0.5f;
        const Vec3 corners[4] = {{-hw, hh, 0}, {hw, hh, 0}, {hw, -hh, 0}, {-hw, -hh, 0}};
        box = {1e30f, 1e30f, -1e30f, -1e30f};
        for (const Vec3& c : corners) {
            const SDL_FPoint p = to_screen(item.transform.apply(c));
            box = {std::min(box.x0, p.x), std::min(box.y0, p.y), std::max(box.x1, p.x),
                   std::max(box.y1, p.y)};
        }
    } else if (item.kind == DrawKind::UiImage || item.kind == DrawKind::Sprite) {
        box = ui_output_box(item, viewport_, output_w_, output_h_);
    } else {
        return true;  // a text's picture may reach past its rectangle
    }
    return box.x1 > static_cast<float>(clip_.x) && box.y1 > static_cast<float>(clip_.y) &&
           box.x0 < static_cast<float>(clip_.x + clip_.w) &&
           box.y0 < static_cast<float>(clip_.y + clip_.h);
}

bool Painter::draw_part_over_base(const DrawList& list)
{
    if (has_mask(list)) return false;  // drawn through layers, by sorting order
    const std::size_t n = count(list);
    const bool held = base_ && base_w_ == output_w_ && base_h_ == output_h_ &&
                      same_start(list, base_list_) >= base_count_ &&
                      std::any_of(base_parts_.begin(), base_parts_.end(),
                                  [&](const SDL_Rect& r) { return inside(clip_, r); });
    std::size_t from = 0;
    if (held) {
        SDL_SetTextureBlendMode(base_, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(renderer_, base_, &clip_, &clip_);
        from = base_count_;
        ++parts_over_still_;
    } else {
        // What has stood still since the frame before, kept where it is worth it: read back
        // with a margin, for a change that drifts as it pulses. The margin is drawn whole too;
        // it reaches the screen only with a later part, which draws it again.
        const std::size_t still = same_start(list, previous_);
        int meeting = 0;
        for (std::size_t i = 0; i < still; ++i)
            meeting += meets_clip(at(list, i), i < list.world.size()) ? 1 : 0;
        const bool keep = meeting >= kWorthKeeping;
        if (keep) {
            const SDL_Rect grown{clip_.x - kMargin, clip_.y - kMargin, clip_.w + 2 * kMargin,
                                 clip_.h + 2 * kMargin};
            const SDL_Rect output{0, 0, output_w_, output_h_};
            SDL_IntersectRect(&grown, &output, &clip_);
            SDL_RenderSetClipRect(renderer_, &clip_);
        }
        // A clear ignores the clip: the part is filled, unless the backdrop covers it.
        if (!first_covers(list)) SDL_RenderFillRect(renderer_, &clip_);
        if (keep) {
            for (; from < still; ++from) draw_item(list, from);
            keep_base(list, still);
        }
    }
    for (std::size_t i = from; i < n; ++i) draw_item(list, i);
    return true;
}

void Painter::draw_item(const DrawList& list, std::size_t i)
{
    const bool world = i < list.world.size();
    const DrawItem& item = at(list, i);
    if (!meets_clip(item, world)) return;
    if (world)
        draw_world_item(item);
    else
        draw_ui_item(item);
}

// The part as the first `still` items left it, read back into the base.
void Painter::keep_base(const DrawList& list, std::size_t still)
{
    if (!base_ || base_w_ != output_w_ || base_h_ != output_h_) {
        if (base_) SDL_DestroyTexture(base_);
        base_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                  output_w_, output_h_);
        base_w_ = output_w_;
        base_h_ = output_h_;
        base_parts_.clear();
        if (!base_) return;
        SDL_SetTextureScaleMode(base_, SDL_ScaleModeNearest);
    }
    if (still != base_count_ || same_start(list, base_list_) < still) {
        base_parts_.clear();
        base_count_ = still;
        base_list_ = list;
    }
    base_pixels_.resize(static_cast<std::size_t>(clip_.w) * static_cast<std::size_t>(clip_.h));
    if (SDL_RenderReadPixels(renderer_, &clip_, SDL_PIXELFORMAT_ARGB8888, base_pixels_.data(),
                             clip_.w * 4) != 0 ||
        SDL_UpdateTexture(base_, &clip_, base_pixels_.data(), clip_.w * 4) != 0) {
        base_parts_.clear();
        return;
    }
    std::erase_if(base_parts_, [&](const SDL_Rect& r) { return inside(r, clip_); });
    if (base_parts_.size() >= kMostParts) base_parts_.erase(base_parts_.begin());
    base_parts_.push_back(clip_);
}

}  // namespace candy::sdl
