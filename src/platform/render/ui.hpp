// The UI components: images, texts and buttons in screen space, in reference pixels
// (platform/layout), drawn over the world.
#pragma once

#include "platform/input/input.hpp"
#include "platform/runtime/component.hpp"

#include <string>

namespace candy {

// What a UI rectangle is laid out against. Most of the UI lies in the 9:16 frame with the world;
// a corner button stays as far from its corner of the screen's clear area (Input::clear_area)
// as the scene puts it from the frame's corner, so on a tall phone it stands at the real top
// edge, below the notch, and on a tablet at the real side.
enum class ScreenAnchor { Frame, TopLeft, TopRight, BottomLeft, BottomRight };
const char* anchor_name(ScreenAnchor a);

// Written by name in scene files: "frame", "top_left", ...
template <>
const FieldCodec& field_codec<ScreenAnchor>();

// A rectangle in reference pixels: x, y of the top-left corner, width, height.
struct UiRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

class UIImage : public Component, public ScreenCover {
public:
    static constexpr const char* kTypeName = "UIImage";
    static void reflect(Reflect<UIImage>& r);

    // Rectangle in reference pixels: x, y of the top-left corner, width, height.
    float x = 0, y = 0, w = 100, h = 100;
    ScreenAnchor anchor = ScreenAnchor::Frame;
    std::string collection;
    std::string sprite;  // empty: a plain rectangle of `color`
    Color color;

    float fill_amount() const;      // the scene's value is clamped too
    void set_fill_amount(float f);  // kept within 0 to 1
    // Where it is drawn: the scene's rectangle scaled about its centre by the object's scale
    // (a button's pulse shows on the UI layer as it does in the world), an anchored one moved
    // by as much as its corner of the screen's clear area lies from the frame's.
    UiRect rect() const;
    nlohmann::json dump_state() const override;
    bool covers(Vec2 reference_point) const override;

    float fill_ = 1.0f;
};

class UIText : public Component {
public:
    static constexpr const char* kTypeName = "UIText";
    static void reflect(Reflect<UIText>& r);

    float x = 0, y = 0, w = 200, h = 60;
    std::string text;
    // Words for a grown-up: `text` is the English, shown in the language chosen (Words). Every
    // text is fitted to its box (text_fit.hpp), set smaller or broken into lines.
    bool words = false;
    float font_size = 40;
    Color color{0.2f, 0.1f, 0.2f, 1};
    std::string align = "center";  // "left", "center", "right"
    // Where it is laid out: the scene's rectangle scaled about its centre by the object's scale.
    UiRect rect() const;
    nlohmann::json dump_state() const override;
};

// A UI button over the image on its object: a press inside its rectangle and a release inside
// it sends `on_click` to `target` (its own object when not set), while interactable.
class UIButton : public Component, public ScreenControl {
public:
    static constexpr const char* kTypeName = "UIButton";
    static void reflect(Reflect<UIButton>& r);

    bool interactable = true;
    ObjectRef target;
    std::string on_click;
    nlohmann::json dump_state() const override;
    // The rectangle, from the UIImage on the same object (else its UIText).
    bool contains(Vec2 reference_point) const;

    bool hit(Vec2 reference_point) const override { return contains(reference_point); }
    bool accepts_press() const override { return interactable; }
    void click() override;  // sends on_click; a target that has gone is a scene-content error
};

}  // namespace candy
