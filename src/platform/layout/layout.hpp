// The screen layout, decided here once for the backends, the painters and the web page.
//
// The game is written for a portrait phone of 720 x 1280 reference pixels: the UI's rectangles
// are in those pixels, and the cameras show 9:16 of the world. On a screen of any other shape
// that 9:16 picture, the safe frame, sits centred and as large as fits. Around it the camera
// shows more of the world (the scenes' backdrops go on past it), out to the widest picture the
// art is made for; a screen wider still (a laptop, a tablet held sideways) shows a quiet border
// beside that picture. Every conversion between the screen, the reference layout and the world
// goes through the frame computed here, so a tap lands on what is drawn under it.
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

// A rectangle in reference pixels, corner to corner; empty when x1 <= x0 or y1 <= y0.
struct ReferenceBox {
    float x0 = 0, y0 = 0, x1 = kReferenceWidth, y1 = kReferenceHeight;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    friend bool operator==(const ReferenceBox&, const ReferenceBox&) = default;
};

// The widest picture of the world the scenes' art is made for, in reference pixels: 3:4 of the
// frame's height. Each backdrop's edge pieces carry its wall, sky and floor on that far past the
// frame's sides (x +-3.75 world units) and no further, and everything that waits off stage (the
// exit dialog and the Next buttons at x +-8, the kitchen's bottles) waits beyond it.
inline constexpr float kWidestPicture = kReferenceHeight * 3.0f / 4.0f;

// Where the world is shown, in the frame's reference pixels: the whole screen, but no wider than
// the widest picture, centred on the frame. The notch and the home bar do not cut it: the world
// goes on under them.
ReferenceBox picture_area(int screen_width, int screen_height, const SafeInsets& insets = {});
// The screen beside the picture, left and right, in reference pixels: the quiet border that is
// drawn there and takes no tap. Both empty unless the screen is wider than the widest picture.
struct Border {
    ReferenceBox left, right;
};
Border border_area(int screen_width, int screen_height, const SafeInsets& insets = {});
// Whether a press at this point of the screen (screen pixels) lands on the picture.
bool on_picture(Vec2 screen, int screen_width, int screen_height, const SafeInsets& insets = {});

// The clear part of the picture in the frame's reference pixels: where screen-anchored things
// (the corner buttons, the banner, an ad's close button) stand, so a parent finds them beside the
// game on any screen and none of them stands on the border. On a screen taller than 9:16 it
// reaches above 0 and below 1280, on a wider one left of 0 and right of 720.
ReferenceBox clear_area(int screen_width, int screen_height, const SafeInsets& insets = {});

Vec2 screen_to_reference(Vec2 screen, const SafeFrame& frame);
Vec2 reference_to_screen(Vec2 reference, const SafeFrame& frame);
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

// The game's cameras as the reference screen shows them: its pixels are the frame's reference
// pixels, the world's centre at the frame's centre, kDefaultHalfHeight above it. What turns a
// rectangle of the UI's layout (a banner's) into world units, and a collider into the layout's.
inline constexpr ScreenView kReferenceView{};

}  // namespace candy
