/*
 * Places the UI's images, texts and buttons on the reference layout, and answers which points they
 * cover and what a click does. Images and texts both get their rectangle from `ui_rect`, which
 * applies the object's scale and, for images, the screen anchor. A button has no rectangle of its
 * own: it borrows that of the image or text on the same object. A click is a message sent to the
 * button's target, or to its own object when none was set.
 */
#include "platform/render/ui.hpp"

#include "platform/layout/layout.hpp"
#include "platform/render/draw_list.hpp"
#include "platform/runtime/json_file.hpp"
#include "platform/runtime/math_json.hpp"
#include "platform/runtime/world.hpp"

#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

namespace candy {

// In dumps, as [x, y, w, h] (found by the JSON library next to the type).
void to_json(nlohmann::json& j, const UiRect& r)
{
    j = nlohmann::json::array({r.x, r.y, r.w, r.h});
}

namespace {

// The scene's rectangle, scaled about its centre by the object's scale: a button's pulse
// shows on the UI layer as it does in the world. An anchored one is moved by as much as its
// corner of the screen's clear area lies from the frame's.
UiRect ui_rect(const Component& c, float x, float y, float w, float h,
               ScreenAnchor anchor = ScreenAnchor::Frame)
{
    Vec3 s = c.object().world_scale();
    // The absolute value keeps the size positive when a negative scale mirrors the object. With x
    // 100, w 200 and scale 1.5, the width becomes 300 and x becomes 50, so the centre stays at
    // 200.
    float nw = std::fabs(w * s.x), nh = std::fabs(h * s.y);
    UiRect r{x + w * 0.5f - nw * 0.5f, y + h * 0.5f - nh * 0.5f, nw, nh};
    if (anchor == ScreenAnchor::Frame) return r;
    const Input* in = c.world().services().find<Input>();
    // Without an input service there is no clear area to follow, and the rectangle stays where the
    // frame puts it.
    if (!in) return r;
    const ReferenceBox clear = in->clear_area();
    const bool top = anchor == ScreenAnchor::TopLeft || anchor == ScreenAnchor::TopRight;
    const bool left = anchor == ScreenAnchor::TopLeft || anchor == ScreenAnchor::BottomLeft;
    // On a layout 720 wide, a clear area from 30 to 700 moves a left anchored rectangle by 30 and
    // a right anchored one by -20. The size does not change.
    r.x += left ? clear.x0 : clear.x1 - kReferenceWidth;
    r.y += top ? clear.y0 : clear.y1 - kReferenceHeight;
    return r;
}

// Used in both directions, by `anchor_name` for writing and by the codec for reading, so a name
// that is dumped can be read back.
constexpr std::pair<ScreenAnchor, const char*> kAnchors[] = {
    {ScreenAnchor::Frame, "frame"},
    {ScreenAnchor::TopLeft, "top_left"},
    {ScreenAnchor::TopRight, "top_right"},
    {ScreenAnchor::BottomLeft, "bottom_left"},
    {ScreenAnchor::BottomRight, "bottom_right"},
};

}  // namespace

const char* anchor_name(ScreenAnchor a)
{
    for (const auto& [value, name] : kAnchors)
        if (value == a) return name;
    return "frame";
}

template <>
const FieldCodec& field_codec<ScreenAnchor>()
{
    static constexpr FieldCodec kCodec{
        [](void* field, const nlohmann::json& j, const FieldRange&, const Resolve&) {
            // A name outside the table runs through the loop to the throw, and the field keeps its
            // value. The names in the message are written out by hand, so a new anchor has to be
            // added there as well.
            const std::string name = json_string(j);
            for (const auto& [value, n] : kAnchors)
                if (name == n) {
                    *static_cast<ScreenAnchor*>(field) = value;
                    return;
                }
            throw JsonValueError(
                "expected one of frame, top_left, top_right, bottom_left, "
                "bottom_right, got " +
                json_shown(j));
        },
        [](const void* field) {
            return nlohmann::json(anchor_name(*static_cast<const ScreenAnchor*>(field)));
        }};
    return kCodec;
}

void UIImage::reflect(Reflect<UIImage>& r)
{
    r.field("x", &UIImage::x)
        .field("y", &UIImage::y)
        .field("w", &UIImage::w)
        .field("h", &UIImage::h)
        .field("anchor", &UIImage::anchor)
        .field("collection", &UIImage::collection)
        .field("sprite", &UIImage::sprite)
        .field("color", &UIImage::color)
        .field("fill", &UIImage::fill_);
}

// Clamps on every read, because a scene's `fill` goes straight into `fill_`: -0.5 reads as 0 and
// 1.7 as 1.
float UIImage::fill_amount() const
{
    if (!(fill_ >= 0.0f)) return 0.0f;  // also NaN
    return std::min(fill_, 1.0f);
}

void UIImage::set_fill_amount(float f)
{
    // Stored raw for a moment so that the getter can clamp it, which keeps the range rule in one
    // place.
    fill_ = f;
    fill_ = fill_amount();
}

UiRect UIImage::rect() const
{
    return ui_rect(*this, x, y, w, h, anchor);
}

nlohmann::json UIImage::dump_state() const
{
    const bool picture = collection == kPictureFileCollection;
    nlohmann::json j = {
        {"collection", collection}, {"sprite", picture ? picture_file_name(sprite) : sprite},
        {"color", color},           {"fill", fill_amount()},
        {"rect", rect()},           {"enabled", enabled()}};
    if (anchor != ScreenAnchor::Frame) j["anchor"] = anchor_name(anchor);
    return j;
}

bool UIImage::covers(Vec2 reference_point) const
{
    // A backdrop over the whole layout is drawn over the whole screen (ui_output_box).
    const UiRect r = rect();
    // A full backdrop also covers points outside the layout, such as x = -20. With a fill below 1
    // it loses that wider reach, but its whole rectangle still counts below, not just the filled
    // part.
    if (fill_amount() >= 1 && r.x <= 0 && r.y <= 0 && r.x + r.w >= kReferenceWidth &&
        r.y + r.h >= kReferenceHeight)
        return true;
    return r.contains(reference_point);
}

void UIText::reflect(Reflect<UIText>& r)
{
    r.field("x", &UIText::x)
        .field("y", &UIText::y)
        .field("w", &UIText::w)
        .field("h", &UIText::h)
        .field("text", &UIText::text)
        .field("words", &UIText::words)
        .field("font_size", &UIText::font_size, {1, 400})
        .field("color", &UIText::color)
        .field("align", &UIText::align);
}

UiRect UIText::rect() const
{
    // A text has no anchor field, so it keeps to the frame and only the scale applies.
    return ui_rect(*this, x, y, w, h);
}

nlohmann::json UIText::dump_state() const
{
    nlohmann::json j = {{"text", text},
                        {"color", color},
                        {"font_size", font_size},
                        {"rect", rect()},
                        {"enabled", enabled()}};
    if (words) j["words"] = true;
    return j;
}

void UIButton::reflect(Reflect<UIButton>& r)
{
    r.field("interactable", &UIButton::interactable)
        .field("target", &UIButton::target)
        .field("on_click", &UIButton::on_click);
}

bool UIButton::contains(Vec2 reference_point) const
{
    // The button is where its image is drawn: an image switched off takes no taps.
    if (const UIImage* image = object().get<UIImage>())
        return image->enabled() && image->rect().contains(reference_point);
    // Reached only when the object has no image: an object with both is judged by its image alone.
    // `interactable` plays no part in this answer.
    if (const UIText* text = object().get<UIText>()) return text->rect().contains(reference_point);
    return false;
}

void UIButton::click()
{
    // Returns before the target is looked up, so a button with no message never throws over a
    // target that has gone.
    if (on_click.empty()) return;
    // A null target has two meanings, told apart by the id: generation 0 was never set and falls
    // back to the button's own object, while any other once named an object and throws.
    GameObject* to = target.get();
    if (!to) {
        // Set in the scene but gone since: sending to the button itself would be a wrong call.
        if (target.id().generation != 0)
            throw SceneError("button \"" + object().name() + "\": its target has gone");
        to = &object();
    }
    to->send(on_click);
}

nlohmann::json UIButton::dump_state() const
{
    // Unlike a click, a dump does not throw for a target that has gone: it shows null, the same as
    // for one never set.
    GameObject* t = target.get();
    return {{"interactable", interactable},
            {"on_click", on_click},
            {"target", t ? nlohmann::json(t->path()) : nlohmann::json(nullptr)},
            {"enabled", enabled()}};
}

}  // namespace candy
