#include "kitchen/kitchen_stage.hpp"

#include "ads/ad_facade.hpp"
#include "core/game_manager.hpp"
#include "core/sprite_button.hpp"
#include "core/stage.hpp"
#include "kitchen/kitchen_drag.hpp"
#include "platform/render/particles.hpp"
#include "platform/render/renderers.hpp"
#include "platform/render/ui.hpp"
#include "platform/runtime/world.hpp"
#include "platform/store/store.hpp"
#include "platform/tween/tween.hpp"

using candy::Axes;
using candy::Sequence;
using candy::wait;
using stage::play;
using stage::pulse;
using stage::sparkle;
using stage::stop;

// One pouring sequence: the liquid tilts over the pan, pours for two seconds, straightens,
// leaves the way it came and the lid goes back on.
struct KitchenStage::Pour {
    std::string item;
    float tilt;  // degrees about z; the milk pours from the left, so it tips the other way
    std::string stream;
    std::string sound;
    float out_x;            // off screen, on the side the item came from
    float lid_x;            // the lid's place on the pan (local)
    std::string next_item;  // slides in next; empty after the juice, which lights the burner
    std::string next_ready;
};

void KitchenStage::show_clock(const std::string& text)
{
    candy::GameObject* clock = clock_text.get();
    if (!clock)
        throw candy::SceneError("kitchenscript on \"" + object().name() +
                                "\" has no clock text (tm)");
    clock->require<candy::UIText>().text = text;
}

// [SECTION] Scene start and per-frame step

void KitchenStage::on_start()
{
    object().child(1).set_active(false);
    find("spoon").require<candy::BoxCollider>().set_enabled(false);
    find("milk").require<candy::BoxCollider>().set_enabled(false);
    find("layer").require<candy::MeshRenderer>().set_enabled(false);
    find("water").require<candy::BoxCollider>().set_enabled(false);
    find("w_layer").require<candy::MeshRenderer>().set_enabled(false);
    find("juice").require<candy::BoxCollider>().set_enabled(false);
    find("j_layer").require<candy::MeshRenderer>().set_enabled(false);
    candy::tween_move(find("sugar"), {.to = {1.89f, -0.18f, 0},
                                      .axes = Axes::XY,
                                      .on_complete = "drag_spoon",
                                      .complete_target = object().ref()});
    GameManager& game = GameManager::instance();
    game.clock_left = 10;
    show_clock("00 : " + std::to_string(static_cast<int>(game.clock_left)));
    game.clock_stopped = true;
    world().services().get<candy::Store>().set_int("load", 0);
    find("of").require<SpriteButton>().set_enabled(false);
    find("s_sugar").require<candy::ParticleSystem>().sorting_order = 12;
    game.sugar_fading = false;
    find("particle").require<candy::ParticleSystem>().sorting_order = 20;
    find("star").require<candy::ParticleSystem>().sorting_order = 20;
    AdFacade::require_instance().show_banner(AdFacade::BottomCenter);
}

void KitchenStage::on_update()
{
    stage::leave_when_loaded(world(), "mouldscene");
    stage::leave_on_back(world(), "mainpage");
    if (!GameManager::instance().clock_stopped) run_clock();
    if (GameManager::instance().sugar_fading) fade_sugar();
}

// The clock counts down in frame time. Whole seconds truncate toward zero, so the last frame,
// which may take the clock a little below 0, still reads "00 : 00".
void KitchenStage::run_clock()
{
    GameManager& game = GameManager::instance();
    game.clock_left -= delta_time();
    show_clock("00 : 0" + std::to_string(static_cast<int>(game.clock_left)));
    if (game.clock_left >= 1) return;
    // Cooked: the flame goes out and Next slides in from the right.
    stop(find("clock"));
    bubbles(false);
    game.clock_stopped = true;
    find("of").require<candy::SpriteRenderer>().set_sprite("off");
    find("of").require<SpriteButton>().set_muted_when_off(true);
    find("burner").require<candy::SpriteRenderer>().set_sprite("1");
    stop(find("gasburn"));
    sparkle(find("particle"));
    play(find("p_sound"));
    candy::GameObject& next = find("Next");
    candy::tween_move(next, {.to = {2.21f, -2.58f, 0}, .axes = Axes::XY});
    pulse(next);
}

// The stirred sugar melts away. Taking 0.005 off a single-precision alpha of 1 leaves a
// little above 0 after 200 frames, so the sugar is gone on the 201st.
void KitchenStage::fade_sugar()
{
    candy::SpriteRenderer& layer = find("s_layer").require<candy::SpriteRenderer>();
    float alpha = layer.color.a - 0.005f;
    layer.color = {1, 1, 1, alpha};
    if (alpha > 0) return;
    find("s_sugar").require<candy::ParticleSystem>().stop();
    stop(find("sounds"));
    candy::tween_move(find("spoon"), {.to = {8, 0, 0}, .axes = Axes::X, .delay = 0.4f});
    candy::tween_move(find("sugar"), {.to = {8, 0, 0}, .axes = Axes::X});
    sparkle(find("star"));
    play(find("p_sound"));
    candy::tween_move(find("panlid"),
                      {.to = {-0.77f, 0.13f, 0}, .axes = Axes::XY, .local = true, .delay = 0.4f});
    candy::tween_move(find("milk"), {.to = {-2.54f, 0.85f, 0},
                                     .axes = Axes::XY,
                                     .on_complete = "drag_milk",
                                     .complete_target = object().ref()});
    GameManager::instance().sugar_fading = false;
}

// [SECTION] Buttons

void KitchenStage::start_cooking()
{
    GameManager::instance().clock_stopped = false;
    candy::GameObject& oven = find("of");
    oven.require<candy::SpriteRenderer>().set_sprite("On");
    play(find("oventin"));
    // A different scale request replaces the pulse that the juice started.
    candy::tween_scale(oven, {.to = {1, 1, 1}});
    // Off while it cooks, but lit: the knob that is on does not look like one still waiting.
    auto& knob = oven.require<SpriteButton>();
    knob.set_muted_when_off(false);
    knob.set_enabled(false);
    play(find("clock"));
    bubbles(true);
}

// Steam and bubbles over the pan while the clock runs, where the scene has them.
void KitchenStage::bubbles(bool on)
{
    candy::GameObject* o = find_or_null("bubbles");
    auto* p = o ? o->get<candy::ParticleSystem>() : nullptr;
    if (!p) return;
    if (on)
        p->play();
    else
        p->stop();
}

Sequence KitchenStage::go_next()
{
    play(find("nextclick"));
    co_await wait(0.5f);
    object().child(1).set_active(true);
    AdFacade::require_instance().show_interstitial();
}

// [SECTION] Ingredients

Sequence KitchenStage::make_usable(std::string item)
{
    co_await wait(0.2f);
    candy::GameObject& o = find(item);
    o.add<KitchenDrag>();
    o.require<candy::BoxCollider>().set_enabled(true);
}

Sequence KitchenStage::spoon_ready()
{
    return make_usable("spoon");
}
Sequence KitchenStage::milk_ready()
{
    return make_usable("milk");
}
Sequence KitchenStage::water_ready()
{
    return make_usable("water");
}
Sequence KitchenStage::juice_ready()
{
    return make_usable("juice");
}

void KitchenStage::spoon_in()
{
    start(stir());
}
void KitchenStage::milk_in()
{
    start(pour_milk());
}
void KitchenStage::water_in()
{
    start(pour_water());
}
void KitchenStage::juice_in()
{
    start(pour_juice());
}

Sequence KitchenStage::stir()
{
    co_await wait(0.2f);
    candy::tween_rotate(find("spoon"), {.to = {0, 0, 20}});
    log("play");
    sparkle(find("s_sugar"));
    play(find("sounds"));
    co_await wait(0.2f);
    // The per-frame step fades the sugar from here and brings in the milk.
    GameManager::instance().sugar_fading = true;
}

Sequence KitchenStage::pour(Pour steps)
{
    co_await wait(0.2f);
    candy::tween_rotate(find(steps.item), {.to = {0, 0, steps.tilt}});
    co_await wait(0.5f);
    find(steps.stream).require<candy::MeshRenderer>().set_enabled(true);
    play(find(steps.sound));
    co_await wait(2.0f);
    find(steps.stream).require<candy::MeshRenderer>().set_enabled(false);
    stop(find(steps.sound));
    co_await wait(1.0f);
    candy::tween_rotate(find(steps.item), {.to = {0, 0, 0}});
    co_await wait(1.0f);
    candy::tween_move(find(steps.item), {.to = {steps.out_x, 0, 0}, .axes = Axes::X});
    sparkle(find("star"));
    play(find("p_sound"));
    co_await wait(0.5f);
    candy::tween_move(find("panlid"),
                      {.to = {steps.lid_x, 0.14f, 0}, .axes = Axes::XY, .local = true});
    if (!steps.next_item.empty()) {
        candy::tween_move(find(steps.next_item), {.to = {2.46f, 0.18f, 0},
                                                  .axes = Axes::XY,
                                                  .on_complete = steps.next_ready,
                                                  .complete_target = object().ref()});
        co_return;
    }
    co_await wait(0.5f);
    light_burner();
}

Sequence KitchenStage::pour_milk()
{
    return pour({.item = "milk",
                 .tilt = -20,
                 .stream = "layer",
                 .sound = "m_pouring",
                 .out_x = -8,
                 .lid_x = -0.83f,
                 .next_item = "water",
                 .next_ready = "drag_water"});
}

Sequence KitchenStage::pour_water()
{
    return pour({.item = "water",
                 .tilt = 20,
                 .stream = "w_layer",
                 .sound = "w_pouring",
                 .out_x = 8,
                 .lid_x = -0.77f,
                 .next_item = "juice",
                 .next_ready = "drag_juice"});
}

Sequence KitchenStage::pour_juice()
{
    return pour({.item = "juice",
                 .tilt = 20,
                 .stream = "j_layer",
                 .sound = "j_pouring",
                 .out_x = 8,
                 .lid_x = -0.77f,
                 .next_item = "",
                 .next_ready = ""});
}

// Everything is in the pan: the flame lights and the oven button starts to pulse.
void KitchenStage::light_burner()
{
    find("burner").require<candy::SpriteRenderer>().set_sprite("burn");
    play(find("gasburn"));
    candy::GameObject& oven = find("of");
    pulse(oven);
    oven.require<SpriteButton>().set_enabled(true);
}

// [SECTION] The next step, for the helping hand

std::optional<HintStep> KitchenStage::next_step() const
{
    if (object().child_count() > 1 && object().child(1).active_self()) return std::nullopt;
    for (const char* item : {"spoon", "milk", "water", "juice"}) {
        candy::GameObject* o = find_or_null(item);
        if (!o || !o->get<KitchenDrag>()) continue;
        auto* box = o->get<candy::BoxCollider>();
        if (!box || !box->enabled()) continue;
        // The drop area tests the item's origin; the finger holds the item off it, and lets go
        // as far off the drop point.
        const candy::Vec2 origin{o->position().x, o->position().y};
        if (auto drop = pan_drop_point(item)) return drag_from(o, *drop + place_of(*o) - origin);
    }
    if (auto oven = tap_on(find_or_null("of"))) return oven;
    const GameManager& game = GameManager::instance();
    if (game.clock_stopped && game.clock_left < 1) return tap_on(find_or_null("Next"));
    return std::nullopt;
}

// [SECTION] Scene check

void KitchenStage::check(const KitchenStage& k, candy::SceneCheck& s)
{
    if (k.object().child_count() < 2)
        s.problem("kitchenscript on \"" + k.object().name() +
                  "\" needs its loading panel as the second child");
    else if (!k.object().child(1).find_child("bar"))
        s.problem("the loading panel of \"" + k.object().name() + "\" has no \"bar\"");
    if (!k.clock_text)
        s.problem("kitchenscript on \"" + k.object().name() + "\" has no clock text (tm)");
    else if (!k.clock_text->get<candy::UIText>())
        s.problem("the clock text \"" + k.clock_text->name() + "\" of kitchenscript has no UIText");

    s.object("Main Camera", "Camera");
    s.object("Candyobject", "kitchenscript");
    s.object("sugar", "SpriteRenderer");
    s.object("s_layer", "SpriteRenderer");
    for (const char* item : {"spoon", "milk", "water", "juice"}) {
        s.object(item, "SpriteRenderer");
        s.object(item, "BoxCollider");
    }
    for (const char* stream : {"layer", "w_layer", "j_layer"}) s.object(stream, "MeshRenderer");
    s.object("panlid", "SpriteRenderer");
    s.object("lid");
    s.object("of", "SpriteButton");
    s.sprite("of", "On");
    s.sprite("of", "off");
    s.sprite("burner", "burn");
    s.sprite("burner", "1");
    s.object("Next", "SpriteButton");
    for (const char* effect : {"s_sugar", "particle", "star"}) s.object(effect, "ParticleSystem");
    for (const char* sound : {"clock", "gasburn", "oventin", "p_sound", "sounds", "nextclick",
                              "m_pouring", "w_pouring", "j_pouring"})
        s.sound(sound);
}
