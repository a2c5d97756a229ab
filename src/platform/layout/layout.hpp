// The screen layout, decided here once for the backends, the painters and the web page.
//
// The game is written for a portrait phone of 720 x 1280 reference pixels: the UI's rectangles
// are in those pixels, and the cameras show 9:16 of the world. On a screen of any other shape
// that 9:16 picture, the safe frame, sits centred and as large as fits; whatever lies outside
// it is background or bars. Every conversion between the screen, the reference layout and the
// world goes through the frame computed here, so a tap lands on what is drawn under it.
//
//   screen pixels    origin top-left of the whole output, y down (what a backend measures)
//   reference pixels 0..720 x 0..1280 across the safe frame, y down (the UI's layout)
//   world units      a camera's eye at the frame's centre, y up, `half_height` to the top
#pragma once

#include "platform/runtime/math.hpp"

namespace candy {

inline constexpr int kReferenceWidth = 720;
inline constexpr int kReferenceHeight = 1280;
// A scene without a camera is seen as the game's cameras see it: half-height 5 world units.
inline constexpr float kDefaultHalfHeight = 5.0f;

// The safe frame on a screen, in whole screen pixels.
struct SafeFrame {
    int x = 0, y = 0, w = kReferenceWidth, h = kReferenceHeight;
};

// As large as fits, centred, with bars on the other axis. Compared in integers, so an exact
// 9:16 screen is used whole, to the pixel. A screen of no pixels (a minimised window) has an
// empty frame: nothing to draw.
SafeFrame safe_frame(int screen_width, int screen_height);

Vec2 screen_to_reference(Vec2 screen, const SafeFrame& frame);
Vec2 screen_to_reference(Vec2 screen, int screen_width, int screen_height);
// Screen pixels per reference pixel, across and down (the same up to rounding).
Vec2 reference_scale(const SafeFrame& frame);

// An orthographic camera's picture on the screen: its eye's x and y at the frame's centre.
struct ScreenView {
    Vec2 eye;
    float half_height = kDefaultHalfHeight;
    SafeFrame frame;

    float pixels_per_unit() const { return static_cast<float>(frame.h) / (2.0f * half_height); }
    Vec2 world_to_screen(Vec2 world) const;
    Vec2 screen_to_world(Vec2 screen) const;
};

}  // namespace candy
