#include "kitchen/kitchen_drag.hpp"

#include "core/game_manager.hpp"
#include "core/stage.hpp"
#include "kitchen/kitchen_stage.hpp"
#include "platform/input/input.hpp"
#include "platform/render/renderers.hpp"
#include "platform/tween/tween.hpp"

#include <array>
#include <optional>
#include <string>

using candy::Vec3;

namespace {

// Where each item counts as over the pan (all bounds exclusive), where it then stands to
// pour or stir, and which step of the stage it starts. The water and the juice pour from the
// same place on the pan's right.
struct DropArea {
    const char* name;
    float x_greater, x_less, y_greater, y_less;
    Vec3 snap_local;
    bool sends_cap_away;  // the milk carton's cap ("lid") is sent off as it is opened
    void (KitchenStage::*start)();
};

constexpr std::array<DropArea, 4> kDropAreas{{
    {"spoon", -0.91f, 0.83f, -0.38f, 1.25f, {-1.69f, 1.11f, 0}, false, &KitchenStage::spoon_in},
    {"milk", -2.05f, 1.23f, -0.62f, 2.39f, {-1.4f, 1.44f, 0}, true, &KitchenStage::milk_in},
    {"water", -1.56f, 1.42f, -0.86f, 2.75f, {1.61f, 1.07f, 0}, false, &KitchenStage::water_in},
    {"juice", -1.56f, 1.42f, -0.86f, 2.75f, {1.61f, 1.07f, 0}, false, &KitchenStage::juice_in},
}};

bool inside(const DropArea& a, Vec3 p)
{
    return p.x > a.x_greater && p.x < a.x_less && p.y > a.y_greater && p.y < a.y_less;
}

// The lid is lifted aside as soon as an item is picked up: to the right for the milk, which
// pours from the left, and to the left for the others. Other objects leave it alone.
std::optional<Vec3> lid_aside_for(const std::string& name)
{
    if (name == "spoon") return Vec3{-2.57f, 0.81f, 0};
    if (name == "milk") return Vec3{1.3f, 0.98f, 0};
    if (name == "water") return Vec3{-2.57f, 0.81f, 0};
    if (name == "juice") return Vec3{-2.57f, 0.81f, 0};
    return std::nullopt;
}

// How much the pan's lit rim swells and shrinks while an ingredient is carried.
constexpr float kGlowPulse = 1.08f;

}  // namespace

// The pan's rim lights up while an ingredient is carried, where the scene has the light: it is
// where the item goes in (for the spoon, the place its bowl must reach).
void KitchenDrag::light_the_pan(bool on)
{
    candy::GameObject* glow = find_or_null("panglow");
    auto* sprite = glow ? glow->get<candy::SpriteRenderer>() : nullptr;
    if (!sprite) return;
    sprite->set_enabled(on);
    if (on)
        stage::pulse(*glow, kGlowPulse);
    else
        stage::scale_to(*glow, {1, 1, 1});
}

std::optional<candy::Vec2> pan_drop_point(const std::string& item)
{
    for (const DropArea& a : kDropAreas)
        if (item == a.name)
            return candy::Vec2{(a.x_greater + a.x_less) / 2, (a.y_greater + a.y_less) / 2};
    return std::nullopt;
}

void KitchenDrag::picked_up()
{
    GameManager::instance().drag_start = object().position();
    if (auto aside = lid_aside_for(object().name()))
        candy::tween_move(find("panlid"), {.to = *aside, .axes = candy::Axes::XY});
    light_the_pan(true);
}

void KitchenDrag::moved()
{
    for (const DropArea& area : kDropAreas) {
        if (object().name() != area.name || !inside(area, object().position())) continue;
        if (area.sends_cap_away)
            candy::tween_move(find("lid"), {.to = {8, 0, 0}, .axes = candy::Axes::X});
        candy::GameObject& item = find(area.name);
        item.set_local_position(area.snap_local);
        put_down();
        if (KitchenDrag* drag = item.get<KitchenDrag>()) item.remove(*drag);
        // Without its KitchenDrag the item never hears the release that would show the mouse
        // pointer again, so the drop shows it; otherwise the cursor would stay hidden for the
        // rest of the game.
        show_cursor(true);
        light_the_pan(false);
        (find("Candyobject").require<KitchenStage>().*area.start)();
    }
}

void KitchenDrag::let_go()
{
    object().set_position(GameManager::instance().drag_start);
    light_the_pan(false);
}

// [SECTION] Scene check

// The stage adds these at run time; one that a scene places from the start needs the same.
void KitchenDrag::check(const KitchenDrag& d, candy::SceneCheck& s)
{
    const candy::GameObject& o = d.object();
    if (!o.get<candy::BoxCollider>())
        s.problem("Drag on \"" + o.name() + "\" has no BoxCollider to be pressed through");
    s.object("Main Camera", "Camera");
    if (lid_aside_for(o.name())) s.object("panlid");
    for (const DropArea& area : kDropAreas)
        if (o.name() == area.name) {
            s.object("Candyobject", "kitchenscript");
            if (area.sends_cap_away) s.object("lid");
        }
}
