#include "mould/mould_stage.hpp"

#include "ads/ad_facade.hpp"
#include "core/game_manager.hpp"
#include "core/sprite_button.hpp"
#include "core/stage.hpp"
#include "platform/render/particles.hpp"
#include "platform/render/renderers.hpp"
#include "platform/runtime/world.hpp"
#include "platform/store/store.hpp"
#include "platform/tween/tween.hpp"

#include <array>
#include <string>

using candy::GameObject;
using candy::Sequence;
using candy::wait;
using stage::play;
using stage::pulse;
using stage::scale_to;
using stage::sparkle;

// [SECTION] Helpers

namespace {

// How a chosen number becomes a sprite name. The decoration stage rebuilds the stick and
// fill names from GameManager the same way, so these must not change on their own.
std::string flavour_sprite(int flavour)
{
    return "m_" + std::to_string(flavour);
}
std::string stick_sprite(int stick)
{
    return "s" + std::to_string(stick);
}
std::string shape_sprite(int shape)
{
    return "c" + std::to_string(shape) + "_";
}
std::string fill_sprite(int shape, int flavour)
{
    return shape_sprite(shape) + std::to_string(flavour);
}
std::string layers_sprite(int flavour)
{
    return "l_" + std::to_string(flavour);
}

std::string item_name(const char* family, int n)
{
    return family + std::to_string(n);
}

constexpr int kFlavours = 6;
constexpr int kSticks = 6;
constexpr int kShapes = 8;

void set_button(GameObject& o, bool on)
{
    o.require<SpriteButton>().set_enabled(on);
}
void set_renderer(GameObject& o, bool on)
{
    o.require<candy::SpriteRenderer>().set_enabled(on);
}
void set_sprite(GameObject& o, const std::string& name)
{
    o.require<candy::SpriteRenderer>().set_sprite(name);
}

}  // namespace

// [SECTION] Scene start and per-frame step

void MouldStage::on_start()
{
    object().child(1).set_active(false);
    world().services().get<candy::Store>().set_int("load", 0);
    pulse(find("b_fruit"));
    scale_to(find("fruitbg"), {0, 0, 0});
    scale_to(find("candybg"), {0, 0, 0});
    scale_to(find("stickbg"), {0, 0, 0});
    set_renderer(find("candy"), false);
    set_button(find("b_stick"), false);
    set_button(find("b_candy"), false);
    set_renderer(find("stick"), false);
    set_button(find("button"), false);
    set_renderer(find("layers"), false);
    // Above the panels (20s), so a choice's sparkle shows over the closing panel.
    find("particle").require<candy::ParticleSystem>().sorting_order = 30;
    find("star").require<candy::ParticleSystem>().sorting_order = 30;
}

void MouldStage::on_update()
{
    stage::leave_when_loaded(world(), "decoration");
    stage::leave_on_back(world(), "kitchenScene");
}

// [SECTION] The three choices

// A choice, flavour, stick or shape, in the order the player makes them: the button that opens
// its panel (it takes no more taps once the panel is open), the panel and its items, the object
// that shows the choice and its sprite, where GameManager keeps it for the decoration stage,
// and the button of the next step.
struct MouldStage::Choice {
    const char* button;
    const char* panel;
    const char* item;  // the panel's items are item + 1..count
    int count;
    const char* shows;
    std::string (*sprite)(int);
    std::int32_t GameManager::*kept;
    const char* next_button;
};

const MouldStage::Choice MouldStage::kFlavour{
    "b_fruit", "fruitbg", "f_", kFlavours, "fruit", &flavour_sprite, &GameManager::flavour,
    "b_stick"};
const MouldStage::Choice MouldStage::kStick{
    "b_stick", "stickbg", "s_", kSticks, "stick", &stick_sprite, &GameManager::stick, "b_candy"};
const MouldStage::Choice MouldStage::kShape{
    "b_candy", "candybg", "c_", kShapes, "candy", &shape_sprite, &GameManager::candy_shape,
    "button"};
const std::array<const MouldStage::Choice*, 3> MouldStage::kChoices{&kFlavour, &kStick, &kShape};

void MouldStage::open_panel(const Choice& c)
{
    play(find("click"));
    scale_to(find(c.button), {1, 1, 1});
    play(find("gridsound"));
    set_button(find(c.button), false);
    scale_to(find(c.panel), {0.85f, 0.74f, 1});
    for (int n = 1; n <= c.count; ++n) pulse(find(item_name(c.item, n)));
}

// Closes the panel, shows and keeps the choice, and unlocks the next step.
void MouldStage::choose(const Choice& c, int n)
{
    play(find("selection"));
    scale_to(find(c.panel), {0, 0, 0});
    GameObject& shown = find(c.shows);
    set_sprite(shown, c.sprite(n));
    set_renderer(shown, true);
    GameManager& game = GameManager::instance();
    game.*c.kept = n;
    // The flavour slides into the mould; the shape fills with the flavour chosen before it.
    if (&c == &kFlavour)
        candy::tween_move(shown, {.to = {0.36f, 4.41f, 0}, .axes = candy::Axes::XY, .local = true});
    if (&c == &kShape) set_sprite(find("fillcandy"), fill_sprite(n, game.flavour));
    set_button(find(c.button), false);
    sparkle(find("star"));
    play(find("p_sound"));
    pulse(find(c.next_button));
    set_button(find(c.next_button), true);
}

void MouldStage::open_flavours()
{
    open_panel(kFlavour);
}
void MouldStage::open_sticks()
{
    open_panel(kStick);
}
void MouldStage::open_shapes()
{
    open_panel(kShape);
}

void MouldStage::choose_flavour(int flavour)
{
    choose(kFlavour, flavour);
}
void MouldStage::choose_stick(int stick)
{
    choose(kStick, stick);
}
void MouldStage::choose_shape(int shape)
{
    choose(kShape, shape);
}

Sequence MouldStage::go_next()
{
    object().child(1).set_active(true);
    co_await wait(0.3f);
    play(find("click"));
    AdFacade::require_instance().show_interstitial();
}

// [SECTION] Pressing and unmoulding

void MouldStage::press_candy()
{
    play(find("click"));
    scale_to(find("button"), {1, 1, 1});
    GameObject& layers = find("layers");
    set_sprite(layers, layers_sprite(GameManager::instance().flavour));
    play(find("s_machine"));
    set_renderer(layers, true);
    scale_to(layers, {1.2f, 1.2f, 1});
    candy::tween_scale(find("DepthMask"), {.to = {1, 0, 1},
                                           .time = 6.0f,
                                           .delay = 0.2f,
                                           .on_complete = "mask",
                                           .complete_target = object().ref()});
    sparkle(find("star"));
    play(find("p_sound"));
}

Sequence MouldStage::unmould()
{
    set_renderer(find("layers"), false);
    stage::stop(find("s_machine"));
    sparkle(find("particle"));
    co_await wait(0.2f);
    GameObject& next = find("next");
    candy::tween_move(next, {.to = {1.87f, -2.79f, 0}, .axes = candy::Axes::XY});
    pulse(next);
}

// [SECTION] The next step, for the helping hand

std::optional<HintStep> MouldStage::next_step() const
{
    if (object().child_count() > 1 && object().child(1).active_self()) return std::nullopt;
    // Pressed: the mask shrinks to nothing and stays so; Next follows the unmoulding.
    if (const GameObject* mask = find_or_null("DepthMask"); mask && mask->local_scale().y < 0.99f)
        return tap_on(find_or_null("next"));
    if (auto press = tap_on(find_or_null("button"))) return press;
    // An open panel: one of its items. The panel that is closing has shrunk below half.
    const Choice* open = nullptr;
    float widest = 0.4f;
    for (const Choice* c : kChoices)
        if (const GameObject* o = find_or_null(c->panel);
            o && panel_open(*o, 0.4f) && o->local_scale().x > widest) {
            widest = o->local_scale().x;
            open = c;
        }
    if (open) {
        for (int n = 1; n <= open->count; ++n)
            if (auto item = tap_on(find_or_null(item_name(open->item, n)))) return item;
        return std::nullopt;
    }
    for (const Choice* c : kChoices)
        if (auto button = tap_on(find_or_null(c->button))) return button;
    return std::nullopt;
}

// [SECTION] Scene check

void MouldStage::check(const MouldStage& m, candy::SceneCheck& s)
{
    const GameObject& self = m.object();
    if (self.child_count() < 2)
        s.problem("mouldscript on \"" + self.name() +
                  "\" needs its loading panel as the second child");
    else if (!self.child(1).find_child("bar"))
        s.problem("the loading panel of \"" + self.name() + "\" has no \"bar\"");

    for (const char* button : {"b_fruit", "b_stick", "b_candy", "button", "next"}) {
        s.object(button, "SpriteRenderer");
        s.object(button, "SpriteButton");
    }
    for (const Choice* c : kChoices) {
        s.object(c->panel, "SpriteRenderer");
        for (int n = 1; n <= c->count; ++n) {
            s.object(item_name(c->item, n), "SpriteRenderer");
            s.object(item_name(c->item, n), "SpriteButton");
        }
    }
    for (const char* shown : {"fruit", "stick", "candy", "fillcandy", "layers"})
        s.object(shown, "SpriteRenderer");
    s.object("DepthMask");
    for (int n = 1; n <= kFlavours; ++n) {
        s.sprite("fruit", flavour_sprite(n));
        s.sprite("layers", layers_sprite(n));
    }
    for (int n = 1; n <= kSticks; ++n) s.sprite("stick", stick_sprite(n));
    for (int c = 1; c <= kShapes; ++c) {
        s.sprite("candy", shape_sprite(c));
        for (int f = 1; f <= kFlavours; ++f) s.sprite("fillcandy", fill_sprite(c, f));
    }
    for (const char* effect : {"star", "particle"}) s.object(effect, "ParticleSystem");
    for (const char* sound : {"click", "gridsound", "selection", "p_sound", "s_machine"})
        s.sound(sound);
}
