/*
 * Turns part of a drawn frame into a picture of its own. World items can be picked by object name
 * and the box they cover measured; `picture_frame` then sets the camera and the output size so
 * that the wanted square lands at a known crop.
 */
#include "platform/render/picture.hpp"

#include <algorithm>

namespace candy {

DrawList only_objects(const DrawList& frame, const std::vector<std::string>& names)
{
    DrawList out;
    out.clear = frame.clear;
    out.camera_half_height = frame.camera_half_height;
    out.camera_center = frame.camera_center;
    for (const DrawItem& d : frame.world) {
        // "Table/Candy" is compared as "Candy", and a path without a slash as a whole. Objects
        // that share a last part are all kept.
        std::string_view path = d.object;
        std::size_t slash = path.rfind('/');
        std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (std::find(names.begin(), names.end(), name) != names.end()) out.world.push_back(d);
    }
    return out;
}

std::optional<WorldBounds> world_bounds(const DrawList& list)
{
    std::optional<WorldBounds> b;
    for (const DrawItem& d : list.world) {
        for (float sx : {-0.5f, 0.5f})
            for (float sy : {-0.5f, 0.5f}) {
                // All four corners are needed, as a turned sprite may reach furthest with any of
                // them. An empty list gives no bounds.
                Vec3 p = d.transform.apply({d.size.x * sx, d.size.y * sy, 0});
                if (!b) {
                    b = WorldBounds{{p.x, p.y}, {p.x, p.y}};
                    continue;
                }
                b->min = {std::min(b->min.x, p.x), std::min(b->min.y, p.y)};
                b->max = {std::max(b->max.x, p.x), std::max(b->max.y, p.y)};
            }
    }
    return b;
}

PictureFrame picture_frame(DrawList list, Vec2 centre, float half, int size)
{
    PictureFrame f;
    f.size = std::max(size, 1);
    // The narrowest 9:16 output whose safe frame is at least `size` wide and tall enough.
    f.width = f.size;
    f.height = (f.size * kReferenceHeight + kReferenceWidth - 1) / kReferenceWidth + 1;
    list.insets = {};  // a picture of its own, with no notch
    SafeFrame frame = safe_frame(f.width, f.height);
    // `half` must be above zero. At size 200 and `half` 2, a unit is 50 pixels, and the camera's
    // half height follows from the safe frame at that scale.
    float pixels_per_unit = static_cast<float>(f.size) / (2.0f * half);
    list.camera_center = centre;
    list.camera_half_height = static_cast<float>(frame.h) / (2.0f * pixels_per_unit);
    f.crop_x = frame.x + (frame.w - f.size) / 2;
    f.crop_y = frame.y + (frame.h - f.size) / 2;
    list.ui.clear();
    list.overlay.clear();
    f.list = std::move(list);
    return f;
}
}  // namespace candy
