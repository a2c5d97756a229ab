/*
 * Fits a 9:16 frame into the part of the screen the insets leave clear, and derives the picture,
 * the borders, the clear area and the conversions from it. safe_frame works in whole screen
 * pixels; picture_of then maps the screen's corners through screen_to_reference and cuts the sides
 * at kWidestPicture. No state is kept, so results agree only when callers pass the same screen
 * size and insets. screen_to_reference divides by the frame's size, which is why the area
 * functions turn an empty frame away first.
 */
#include "platform/layout/layout.hpp"

#include <algorithm>

namespace candy {

SafeInsets usable_insets(int screen_width, int screen_height, const SafeInsets& insets)
{
    SafeInsets s{std::max(0, insets.top), std::max(0, insets.right), std::max(0, insets.bottom),
                 std::max(0, insets.left)};
    // Exactly half is still honoured: on a height of 1000, insets of 300 and 200 stay, while 300
    // and 201 both become 0.
    if (2L * (s.top + s.bottom) > screen_height) s.top = s.bottom = 0;
    if (2L * (s.left + s.right) > screen_width) s.left = s.right = 0;
    return s;
}

SafeFrame safe_frame(int screen_width, int screen_height, const SafeInsets& insets)
{
    SafeFrame f;
    if (screen_width <= 0 || screen_height <= 0) return {0, 0, 0, 0};
    const SafeInsets in = usable_insets(screen_width, screen_height, insets);
    const int area_w = screen_width - in.left - in.right;
    const int area_h = screen_height - in.top - in.bottom;
    const long w = area_w, h = area_h;
    // Wider than 9:16, so the height decides. A 1920 x 1080 screen gives (9720 + 8) / 16 = 608
    // across, at x = 656; adding half the divisor rounds to the nearest pixel.
    if (w * 16 > h * 9) {
        f.h = area_h;
        f.w = static_cast<int>(std::max(1L, (h * 9 + 8) / 16));
    } else {
        // Here the width decides: 1080 x 2400 gives a frame 1920 high, at y = 240.
        f.w = area_w;
        f.h = static_cast<int>(std::max(1L, (w * 16 + 4) / 9));
    }
    f.x = in.left + (area_w - f.w) / 2;
    f.y = in.top + (area_h - f.h) / 2;
    return f;
}

namespace {

// The whole screen, and the picture on it, in the frame's reference pixels. A side of the screen
// that reaches past the widest picture has the border; `bordered` is false when neither does
// (or by no more than the pixel a frame rounded to whole pixels leaves at one side, as on a 3:4
// screen): the picture is the whole screen. The sides are judged apart: uneven insets at the
// sides (a phone's notch at one of them) set the frame off the screen's middle.
struct Picture {
    ReferenceBox screen, shown;
    bool bordered = false;
};

Picture picture_of(int screen_width, int screen_height, const SafeFrame& f)
{
    constexpr float kRoundingPixels = 1.5f;
    Picture p;
    const Vec2 lo = screen_to_reference({0, 0}, f);
    const Vec2 hi = screen_to_reference(
        {static_cast<float>(screen_width), static_cast<float>(screen_height)}, f);
    p.screen = {lo.x, lo.y, hi.x, hi.y};
    p.shown = p.screen;
    const float mid = kReferenceWidth / 2.0f, half = kWidestPicture / 2.0f;
    const float scale = reference_scale(f).x;
    // The overhang is scaled to screen pixels before the comparison. On 900 x 1200 the 675 wide
    // frame sits at x = 112, not 112.5, so the right side runs half a pixel over and still counts
    // as no border.
    const bool left = (mid - half - p.screen.x0) * scale > kRoundingPixels;
    const bool right = (p.screen.x1 - (mid + half)) * scale > kRoundingPixels;
    p.bordered = left || right;
    if (left) p.shown.x0 = mid - half;
    if (right) p.shown.x1 = mid + half;
    return p;
}

}  // namespace

ReferenceBox picture_area(int screen_width, int screen_height, const SafeInsets& insets)
{
    const SafeFrame f = safe_frame(screen_width, screen_height, insets);
    // A default ReferenceBox is the full 720 x 1280 frame, so a screen of no pixels yields that
    // and not an empty box.
    if (f.w <= 0 || f.h <= 0) return {};
    return picture_of(screen_width, screen_height, f).shown;
}

Border border_area(int screen_width, int screen_height, const SafeInsets& insets)
{
    const SafeFrame f = safe_frame(screen_width, screen_height, insets);
    // The zeros are spelled out because a default box is not empty.
    Border b{{0, 0, 0, 0}, {0, 0, 0, 0}};
    if (f.w <= 0 || f.h <= 0) return b;
    const Picture p = picture_of(screen_width, screen_height, f);
    if (!p.bordered) return b;
    // On a side that was not cut, shown equals screen, so that side's box has no width.
    b.left = {p.screen.x0, p.screen.y0, p.shown.x0, p.screen.y1};
    b.right = {p.shown.x1, p.screen.y0, p.screen.x1, p.screen.y1};
    return b;
}

bool on_picture(Vec2 screen, int screen_width, int screen_height, const SafeInsets& insets)
{
    const SafeFrame f = safe_frame(screen_width, screen_height, insets);
    if (f.w <= 0 || f.h <= 0) return true;
    const Picture p = picture_of(screen_width, screen_height, f);
    const float x = screen_to_reference(screen, f).x;
    // The left edge belongs to the picture and the right edge does not; the height is not tested.
    return !p.bordered || (x >= p.shown.x0 && x < p.shown.x1);
}

ReferenceBox clear_area(int screen_width, int screen_height, const SafeInsets& insets)
{
    const SafeFrame f = safe_frame(screen_width, screen_height, insets);
    if (f.w <= 0 || f.h <= 0) return {};
    const SafeInsets in = usable_insets(screen_width, screen_height, insets);
    Vec2 lo = screen_to_reference({static_cast<float>(in.left), static_cast<float>(in.top)}, f);
    Vec2 hi = screen_to_reference({static_cast<float>(screen_width - in.right),
                                   static_cast<float>(screen_height - in.bottom)},
                                  f);
    const ReferenceBox shown = picture_of(screen_width, screen_height, f).shown;
    // Only the sides are cut to the picture. With a top inset of 100 on 1080 x 2400 the frame
    // starts at y = 290, so the clear area's top is (100 - 290) * 1280 / 1920, about -126.7.
    return {std::max(lo.x, shown.x0), lo.y, std::min(hi.x, shown.x1), hi.y};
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

Vec2 reference_to_screen(Vec2 reference, const SafeFrame& frame)
{
    const Vec2 k = reference_scale(frame);
    return {static_cast<float>(frame.x) + reference.x * k.x,
            static_cast<float>(frame.y) + reference.y * k.y};
}

Vec2 ScreenView::world_to_screen(Vec2 p) const
{
    // One scale, taken from the height, serves both axes, and y is subtracted because the world's
    // y points up. In a 720 x 1280 frame with half-height 5 it is 128, so with the eye at the
    // origin world (1, 1) lands on (488, 512).
    const float ppu = pixels_per_unit();
    const float cx = static_cast<float>(frame.x) + static_cast<float>(frame.w) * 0.5f;
    const float cy = static_cast<float>(frame.y) + static_cast<float>(frame.h) * 0.5f;
    return {cx + (p.x - eye.x) * ppu, cy - (p.y - eye.y) * ppu};
}

Vec2 ScreenView::screen_to_world(Vec2 s) const
{
    // Undoes world_to_screen step by step, so a change to one must be made in the other. The frame
    // needs a height above 0, as the scale is a divisor here.
    const float ppu = pixels_per_unit();
    const float cx = static_cast<float>(frame.x) + static_cast<float>(frame.w) * 0.5f;
    const float cy = static_cast<float>(frame.y) + static_cast<float>(frame.h) * 0.5f;
    return {eye.x + (s.x - cx) / ppu, eye.y - (s.y - cy) / ppu};
}

}  // namespace candy
