/*
 * Compares the draw list last shown with the next one and works out which output pixels must be
 * drawn again. screen_change first checks what concerns the whole screen, then pairs items by
 * index; item_change turns each pair into pixel boxes, and ScreenChange::add merges those into a
 * few parts that stay apart. One difference that cannot be confined to a box gives up the parts
 * and marks the whole screen. ui_output_box places UI items for this comparison, and two helpers
 * make and take apart the sprite names of picture files.
 */
#include "platform/render/draw_list.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace candy {

std::string picture_file_sprite(const std::string& path)
{
    // With an error code a missing file does not throw; its size is then written as 0.
    std::error_code ec;
    auto bytes = std::filesystem::file_size(path, ec);
    return path + "|" + std::to_string(ec ? 0 : bytes);
}

std::string picture_file_name(const std::string& sprite)
{
    // Cut at the last '|', as a path may hold one itself: "d/a|b.png|120" gives "a|b.png". Without
    // any '|' the whole string is taken as the path.
    std::string path = sprite.substr(0, sprite.rfind('|'));
    return std::filesystem::path(path).filename().string();
}

namespace {

// Smoothed edges and linear filtering reach a pixel past a quad's corners; one more for the
// rounding of where a clipped redraw starts and ends.
constexpr float kEdgeMargin = 2.0f;

// Everything of an item but its place on the screen.
bool same_look(const DrawItem& a, const DrawItem& b)
{
    // Transform, size, rectangle and fill are left out on purpose: they show in the corners or box
    // that item_change compares with a tolerance. A new DrawItem field that alters the look
    // without moving it belongs here.
    return a.kind == b.kind && a.collection == b.collection && a.sprite == b.sprite &&
           a.color == b.color && a.sorting_order == b.sorting_order && a.depth == b.depth &&
           a.muted == b.muted && a.mask_back == b.mask_back && a.mask_front == b.mask_front &&
           a.text == b.text && a.font_size == b.font_size && a.align == b.align &&
           a.object == b.object;
}

// A world item's corners on the screen: top-left, top-right, bottom-right, bottom-left.
struct Corners {
    // An index means the same corner of the picture in both lists, so moves can be compared pair
    // by pair even when the item is turned.
    Vec2 p[4];
};

Corners world_corners(const DrawItem& item, const ScreenView& view)
{
    const float hw = item.size.x * 0.5f, hh = item.size.y * 0.5f;
    const Vec3 at[4] = {{-hw, hh, 0}, {hw, hh, 0}, {hw, -hh, 0}, {-hw, -hh, 0}};
    Corners c;
    for (int i = 0; i < 4; ++i) {
        const Vec3 w = item.transform.apply(at[i]);
        c.p[i] = view.world_to_screen({w.x, w.y});
    }
    return c;
}

PixelBox box_of(const Corners& c)
{
    // Starts from a real corner, as a box of zeros would stretch every result to the screen's
    // origin.
    PixelBox b{c.p[0].x, c.p[0].y, c.p[0].x, c.p[0].y};
    for (const Vec2& p : c.p) {
        b.x0 = std::min(b.x0, p.x), b.x1 = std::max(b.x1, p.x);
        b.y0 = std::min(b.y0, p.y), b.y1 = std::max(b.y1, p.y);
    }
    return b;
}

bool near(float a, float b)
{
    return std::fabs(a - b) <= kUnseenShift;
}

struct Screen {
    int width, height;
    SafeFrame frame;
    ScreenView view;

    bool on_screen(const PixelBox& b) const
    {
        return !(b.x1 <= 0 || b.y1 <= 0 || b.x0 >= static_cast<float>(width) ||
                 b.y0 >= static_cast<float>(height));
    }
};

// What one item's change covers, `shows` false when it is too small to see or happens wholly
// off the screen.
ScreenChange item_change(const DrawItem& a, const DrawItem& b, const Screen& s, bool world)
{
    ScreenChange c;
    if (a == b) return c;
    if (a.kind == DrawKind::UiText || b.kind == DrawKind::UiText) {
        // A text's picture may reach past its rectangle, and is placed on whole pixels.
        c.shows = c.everywhere = true;
        return c;
    }
    PixelBox from, to;
    bool moved = false;
    if (world) {
        // Corners are compared rather than boxes: a square given a quarter turn keeps its box
        // while its picture changes.
        const Corners ca = world_corners(a, s.view), cb = world_corners(b, s.view);
        for (int i = 0; i < 4; ++i)
            moved = moved || !near(ca.p[i].x, cb.p[i].x) || !near(ca.p[i].y, cb.p[i].y);
        from = box_of(ca);
        to = box_of(cb);
    } else {
        from = ui_output_box(a, s.frame, s.width, s.height);
        to = ui_output_box(b, s.frame, s.width, s.height);
        moved = !near(from.x0, to.x0) || !near(from.y0, to.y0) || !near(from.x1, to.x1) ||
                !near(from.y1, to.y1);
    }
    if (!moved && same_look(a, b)) return c;
    // Drawn nowhere before or after (art waiting off stage): nothing to see.
    if (!s.on_screen(from) && !s.on_screen(to)) return c;
    c.shows = true;
    // One box spans the old and new places, so the old picture is cleared too: x from 10 to 20
    // moving to 14 to 24 gives 10 to 24, and 8 to 26 with the margin.
    PixelBox both = from;
    both.add(to);
    c.add({both.x0 - kEdgeMargin, both.y0 - kEdgeMargin, both.x1 + kEdgeMargin,
           both.y1 + kEdgeMargin});
    return c;
}

}  // namespace

void PixelBox::add(const PixelBox& b)
{
    if (b.empty()) return;
    if (empty()) {
        *this = b;
        return;
    }
    x0 = std::min(x0, b.x0), y0 = std::min(y0, b.y0);
    x1 = std::max(x1, b.x1), y1 = std::max(y1, b.y1);
}

void ScreenChange::add(const PixelBox& box)
{
    if (box.empty()) return;
    // A copy, because it grows below while the caller's box is const.
    PixelBox b = box;
    // Whatever it meets joins it, and the grown part may meet others in turn.
    for (int k = 0; k < part_count;) {
        if (parts[k].meets(b)) {
            b.add(parts[k]);
            // The last part fills the freed slot, and the scan restarts since the grown box may
            // now meet parts already passed. Each merge removes a part, so this ends.
            parts[k] = parts[--part_count];
            k = 0;
        } else {
            ++k;
        }
    }
    if (part_count == kMaxParts) {
        // No room: it joins the part it grows least, and that part is taken in anew.
        int best = 0;
        float least = 0;
        for (int k = 0; k < part_count; ++k) {
            PixelBox joined = parts[k];
            joined.add(b);
            // The extra area drawn by joining: a 10 by 10 part and an equal box 10 pixels to its
            // right join to 300, which grows the part by 200.
            const float grown = joined.area() - parts[k].area();
            if (k == 0 || grown < least) best = k, least = grown;
        }
        b.add(parts[best]);
        parts[best] = parts[--part_count];
        // A slot has just been freed, so this second call finds room and goes no deeper. It is
        // needed because the joined box may now meet other parts.
        add(b);
        return;
    }
    parts[part_count++] = b;
}

PixelBox ui_output_box(const DrawItem& item, const SafeFrame& frame, int width, int height)
{
    const Vec2 scale = reference_scale(frame);
    const float fill = std::clamp(item.fill, 0.0f, 1.0f);
    float x = static_cast<float>(frame.x) + item.x * scale.x;
    float y = static_cast<float>(frame.y) + item.y * scale.y;
    float w = item.w * scale.x * fill, h = item.h * scale.y;
    // Tested in reference units before fitting; a partly filled image is not a backdrop, so its
    // cut edge stays where the fill puts it.
    const bool backdrop = fill >= 1.0f && item.x <= 0 && item.y <= 0 &&
                          item.x + item.w >= kReferenceWidth && item.y + item.h >= kReferenceHeight;
    if (backdrop && w > 0 && h > 0) {
        const float out_w = static_cast<float>(width), out_h = static_cast<float>(height);
        // The larger ratio covers both sides: 1000 by 500 on a 1200 by 1000 screen takes 2, not
        // 1.2, and becomes 2000 by 1000 with 800 pixels of width cropped.
        const float k = std::max(out_w / w, out_h / h);
        const float cx = x + w / 2, cy = y + h / 2;
        w *= k;
        h *= k;
        // Keeps the old centre unless that would bare an edge. With that width of 2000, x may lie
        // from -800 to 0: a centre at 600 gives -400, one at 100 would give -900 and is held at
        // -800.
        x = std::min(0.0f, std::max(out_w - w, cx - w / 2));
        y = std::min(0.0f, std::max(out_h - h, cy - h / 2));
    }
    return {x, y, x + w, y + h};
}

ScreenChange screen_change(const DrawList& shown, const DrawList& next, int width, int height)
{
    ScreenChange change;
    // The counts must match because items are paired by index below; this also keeps b[i] within
    // its list.
    const bool same_screen =
        shown.clear == next.clear && shown.camera_half_height == next.camera_half_height &&
        shown.camera_center == next.camera_center && shown.insets == next.insets &&
        shown.world.size() == next.world.size() && shown.ui.size() == next.ui.size() &&
        shown.overlay.size() == next.overlay.size();
    if (!same_screen) {
        change.shows = change.everywhere = true;
        return change;
    }
    Screen s{width, height, safe_frame(width, height, next.insets), {}};
    const float half = next.camera_half_height > 0 ? next.camera_half_height : kDefaultHalfHeight;
    s.view = ScreenView{.eye = next.camera_center, .half_height = half, .frame = s.frame};

    bool masked = false;
    auto take = [&](const std::vector<DrawItem>& a, const std::vector<DrawItem>& b, bool world) {
        for (std::size_t i = 0; i < a.size() && !change.everywhere; ++i) {
            // Noted before the item is compared, so a mask that did not change itself still counts
            // when something else did.
            masked = masked || a[i].kind == DrawKind::Mask || b[i].kind == DrawKind::Mask;
            const ScreenChange c = item_change(a[i], b[i], s, world);
            if (!c.shows) continue;
            change.shows = true;
            change.everywhere = change.everywhere || c.everywhere;
            for (int k = 0; k < c.part_count; ++k) change.add(c.parts[k]);
        }
    };
    take(shown.world, next.world, true);
    take(shown.ui, next.ui, false);
    take(shown.overlay, next.overlay, false);
    // A mask's layer is the whole screen's, and what it hides is found by sorting order.
    if (change.shows && masked) change.everywhere = true;
    if (change.everywhere) {
        // Items taken before the one that set `everywhere` may have left parts, which no longer
        // tell the whole change.
        change.part_count = 0;
        return change;
    }
    for (int k = 0; k < change.part_count; ++k) {
        PixelBox& w = change.parts[k];
        // Clipped only after merging; boxes only shrink here, so parts that were apart stay apart.
        w = {std::max(0.0f, w.x0), std::max(0.0f, w.y0), std::min(static_cast<float>(width), w.x1),
             std::min(static_cast<float>(height), w.y1)};
    }
    return change;
}

}  // namespace candy
