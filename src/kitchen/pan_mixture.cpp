#include "kitchen/pan_mixture.hpp"

#include "platform/render/renderers.hpp"
#include "platform/runtime/world.hpp"

#include <algorithm>

using namespace candy;

namespace {

struct Pour {
    const char* stream;
    Color colour;
};

// Milk turns the syrup creamy, water thins it a little, the juice gives it its fruit colour.
constexpr Pour kPours[] = {
    {"layer", {1.0f, 0.97f, 0.9f, 1.0f}},
    {"w_layer", {0.93f, 0.93f, 0.86f, 1.0f}},
    {"j_layer", {1.0f, 0.55f, 0.45f, 1.0f}},
};

// A pour runs two seconds; most of the way to its colour by its end.
constexpr float kBlendPerSecond = 0.9f;

}  // namespace

void PanMixture::reflect(Reflect<PanMixture>& r)
{
    r.check(
        [](const PanMixture&, SceneCheck& check) { check.object("s_layer", "SpriteRenderer"); });
}

void PanMixture::on_start()
{
    if (auto* sprite = object().get<SpriteRenderer>()) sprite->color = colour_;
}

void PanMixture::on_update()
{
    auto* sprite = object().get<SpriteRenderer>();
    if (!sprite) return;
    // The syrup shows as the sugar melts away over it.
    if (GameObject* sugar = find_or_null("s_layer"))
        if (auto* layer = sugar->get<SpriteRenderer>())
            colour_.a = std::max(colour_.a, std::clamp(1.0f - layer->color.a, 0.0f, 1.0f));
    float t = std::min(1.0f, kBlendPerSecond * world().delta_time());
    for (const Pour& pour : kPours) {
        GameObject* stream = find_or_null(pour.stream);
        auto* mesh = stream ? stream->get<MeshRenderer>() : nullptr;
        if (!mesh || !mesh->active_and_enabled()) continue;
        colour_.r += (pour.colour.r - colour_.r) * t;
        colour_.g += (pour.colour.g - colour_.g) * t;
        colour_.b += (pour.colour.b - colour_.b) * t;
        colour_.a = 1.0f;
    }
    sprite->color = colour_;
}
