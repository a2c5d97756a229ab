// The per-frame draw list: everything a backend needs to draw a frame, without knowing the
// game. World items come sorted (sorting order, then depth, then scene order); UI items are
// drawn over them in the reference layout (platform/layout); overlays (the ads) over everything.
#pragma once

#include "platform/layout/layout.hpp"
#include "platform/runtime/math.hpp"

#include <string>
#include <utility>
#include <vector>

namespace candy {

enum class DrawKind {
    Sprite,  // a sprite of a collection, or a plain rectangle when `sprite` is empty
    Mask,    // hides, where its shape is opaque, the world items in its sorting range
    UiImage,
    UiText,
};

enum class TextAlign { Left, Center, Right };

// A picture file (a candy kept) drawn as a UI image: `collection` is this and `sprite` the file's
// path, then '|' and anything that changes when the file does (its size), so painters that
// keep what they loaded load a new file anew.
inline constexpr const char* kPictureFileCollection = "@file";

struct DrawItem {
    DrawKind kind = DrawKind::Sprite;
    std::string collection;  // "kitchen", "ui", ...
    std::string sprite;      // empty: a plain rectangle of `color`
    Color color;

    // World items: the sprite's native size in world units (SVG px / 100) is drawn through
    // `transform` (the object's world matrix), centred on the object's origin.
    Affine transform;
    Vec2 size;
    int sorting_order = 0;
    float depth = 0;     // world z; nearer the camera (smaller z) is drawn later
    bool muted = false;  // drawn greyed and dimmed: a button that does not answer now

    // Masks: the sorting orders they hide, back to front, both included.
    int mask_back = 0;
    int mask_front = 0;

    // UI items: rectangle in reference pixels (platform/layout), origin top-left, y down.
    float x = 0, y = 0, w = 0, h = 0;
    float fill = 1;  // images: the part drawn, from the left
    std::string text;
    float font_size = 32;  // reference pixels
    TextAlign align = TextAlign::Center;

    std::string object;  // the object's path, for dumps and debugging

    friend bool operator==(const DrawItem&, const DrawItem&) = default;
};

// A plain UI rectangle of `color` in reference pixels: the panels, keys and dimming of the
// full-screen overlays (ads, the grown-up gate, the candy shelf). `object` names it in dumps.
inline DrawItem ui_rect(float x, float y, float w, float h, Color color, std::string object)
{
    DrawItem d;
    d.kind = DrawKind::UiImage;
    d.x = x;
    d.y = y;
    d.w = w;
    d.h = h;
    d.color = color;
    d.object = std::move(object);
    return d;
}

struct DrawList {
    Color clear{0.98f, 0.93f, 0.96f, 1};
    float camera_half_height = 5;  // world units from the centre to the top edge
    Vec2 camera_center;
    // The screen's insets (a notch, a home bar), in its pixels: the safe frame is fitted
    // inside them, so a painter finds the same frame the input is read through.
    SafeInsets insets;
    std::vector<DrawItem> world;
    std::vector<DrawItem> ui;
    std::vector<DrawItem> overlay;  // ads: UI items in reference pixels

    // The same list draws the same picture on a screen of the same size: a backend that kept
    // the last list it drew may leave the screen as it is (a still menu costs no drawing).
    // Comparing is a walk over the items, far less than drawing them.
    friend bool operator==(const DrawList&, const DrawList&) = default;
};

}  // namespace candy
