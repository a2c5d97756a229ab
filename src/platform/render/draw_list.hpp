// The per-frame draw list: everything a backend needs to draw a frame, without knowing the
// game. World items come sorted (sorting order, then depth, then scene order); UI items are
// drawn over them in the reference layout (platform/layout); overlays (the ads) over everything.
#pragma once

#include "platform/layout/layout.hpp"
#include "platform/runtime/math.hpp"

#include <array>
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
// That sprite for a file: its path, '|' and its size in bytes (0 when it cannot be read).
std::string picture_file_sprite(const std::string& path);
// What the game's state (dumps, digests) shows of such a sprite: the file's name alone, the
// same wherever the data folder lies and whichever build painted the picture.
std::string picture_file_name(const std::string& sprite);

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
    float camera_half_height = kDefaultHalfHeight;  // world units from the centre to the top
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

// [SECTION] What a new list changes on the screen

// A rectangle of output pixels, corner to corner; empty when x1 <= x0 or y1 <= y0.
struct PixelBox {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    float area() const { return empty() ? 0.0f : (x1 - x0) * (y1 - y0); }
    bool meets(const PixelBox& b) const
    {
        return !empty() && !b.empty() && b.x0 <= x1 && x0 <= b.x1 && b.y0 <= y1 && y0 <= b.y1;
    }
    void add(const PixelBox& b);
};

// Art drawn a quarter of an output pixel from where it stood looks the same: its edges are
// smoothed over a pixel or more, and a pulse's slow ends (an ease-out's last half second)
// move it by far less than that a frame.
inline constexpr float kUnseenShift = 0.25f;

// What a new list changes on a screen of width x height pixels against the list last drawn
// there. Sprites, colours, alpha and texts must be the same; a place may have moved by up to
// `kUnseenShift` output pixels at each corner. Measured against the list last DRAWN, so a
// slow movement shows once its whole shift since then does.
struct ScreenChange {
    // Changes far apart (a pulsing title and a pulsing button) stay apart, up to this many.
    static constexpr int kMaxParts = 4;

    bool shows = false;       // false: the screen as it stands shows the new list
    bool everywhere = false;  // the whole screen may differ (another camera, a mask, a text)
    // Else the parts of the screen that may differ: what the changed items covered and cover
    // now, with a margin for their smoothed edges, within the screen. They do not overlap.
    std::array<PixelBox, kMaxParts> parts{};
    int part_count = 0;

    // Takes in a part: merged with the parts it meets, or kept apart while there is room.
    void add(const PixelBox& b);
};
ScreenChange screen_change(const DrawList& shown, const DrawList& next, int width, int height);

// Where a UI item lands on a screen of width x height pixels with that safe frame, its fill
// (the part drawn, from the left) taken: a backdrop over the whole reference layout covers
// the whole screen, cropped rather than squeezed.
PixelBox ui_output_box(const DrawItem& item, const SafeFrame& frame, int width, int height);

}  // namespace candy
