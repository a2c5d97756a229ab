#include "platform/layout/layout.hpp"

#include <algorithm>

namespace candy {

SafeFrame safe_frame(int screen_width, int screen_height)
{
    SafeFrame f;
    if (screen_width <= 0 || screen_height <= 0) return {0, 0, 0, 0};
    const long w = screen_width, h = screen_height;
    if (w * 16 > h * 9) {
        f.h = screen_height;
        f.w = static_cast<int>(std::max(1L, (h * 9 + 8) / 16));
    } else {
        f.w = screen_width;
        f.h = static_cast<int>(std::max(1L, (w * 16 + 4) / 9));
    }
    f.x = (screen_width - f.w) / 2;
    f.y = (screen_height - f.h) / 2;
    return f;
}

Vec2 reference_scale(const SafeFrame& frame)
{
    return {static_cast<float>(frame.w) / kReferenceWidth,
            static_cast<float>(frame.h) / kReferenceHeight};
}

Vec2 screen_to_reference(Vec2 screen, const SafeFrame& frame)
{
    return {
        (screen.x - static_cast<float>(frame.x)) * kReferenceWidth / static_cast<float>(frame.w),
        (screen.y - static_cast<float>(frame.y)) * kReferenceHeight / static_cast<float>(frame.h)};
}

Vec2 screen_to_reference(Vec2 screen, int screen_width, int screen_height)
{
    return screen_to_reference(screen, safe_frame(screen_width, screen_height));
}

Vec2 ScreenView::world_to_screen(Vec2 p) const
{
    const float ppu = pixels_per_unit();
    const float cx = static_cast<float>(frame.x) + static_cast<float>(frame.w) * 0.5f;
    const float cy = static_cast<float>(frame.y) + static_cast<float>(frame.h) * 0.5f;
    return {cx + (p.x - eye.x) * ppu, cy - (p.y - eye.y) * ppu};
}

Vec2 ScreenView::screen_to_world(Vec2 s) const
{
    const float ppu = pixels_per_unit();
    const float cx = static_cast<float>(frame.x) + static_cast<float>(frame.w) * 0.5f;
    const float cy = static_cast<float>(frame.y) + static_cast<float>(frame.h) * 0.5f;
    return {eye.x + (s.x - cx) / ppu, eye.y - (s.y - cy) / ppu};
}

}  // namespace candy
