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
    friend bool operator==(const SafeFrame&, const SafeFrame&) = default;
};

// What the platform keeps for itself at each edge of the screen, in screen pixels: a phone's
// notch and home bar, a desktop's taskbar beside a full-screen window. None by default.
struct SafeInsets {
    int top = 0, right = 0, bottom = 0, left = 0;
    friend bool operator==(const SafeInsets&, const SafeInsets&) = default;
};

// The insets a screen can honour: none below 0, and an axis whose two insets would leave
// less than half the screen is taken as having none (a figure that cannot be a real device's).
SafeInsets usable_insets(int screen_width, int screen_height, const SafeInsets& insets);

// As large as fits in the clear part of the screen, centred in it. Compared in integers, so an
// exact 9:16 screen is used whole, to the pixel. A screen of no pixels (a minimised window)
// has an empty frame: nothing to draw.
SafeFrame safe_frame(int screen_width, int screen_height, const SafeInsets& insets = {});

// A rectangle in reference pixels, corner to corner.
struct ReferenceBox {
    float x0 = 0, y0 = 0, x1 = kReferenceWidth, y1 = kReferenceHeight;
    friend bool operator==(const ReferenceBox&, const ReferenceBox&) = default;
};
// The clear part of the screen in the frame's reference pixels: on a screen taller than 9:16
// it reaches above 0 and below 1280, on a wider one left of 0 and right of 720.
ReferenceBox clear_area(int screen_width, int screen_height, const SafeInsets& insets = {});

Vec2 screen_to_reference(Vec2 screen, const SafeFrame& frame);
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
