// The decoration stage: a letter, a fun shape and a colour put on the candy, then eating it.
//
// [SECTION] The three item families            letters, fun shapes and colours, by number
// [SECTION] Creation and scene start
// [SECTION] Panels and selections
// [SECTION] Per-frame step                     back key, next button, bites, end of eating
// [SECTION] Finishing                          the candy kept as a picture, the way home
// [SECTION] The next step, for the helping hand
// [SECTION] What the stage asks of its scene

#include "decoration/decoration_stage.hpp"

#include "core/game_manager.hpp"
#include "core/sprite_button.hpp"
#include "core/stage.hpp"
#include "decoration/decoration_drag.hpp"
#include "platform/engine/engine.hpp"
#include "platform/input/input.hpp"
#include "platform/render/art_library.hpp"
#include "platform/render/particles.hpp"
#include "platform/render/picture.hpp"
#include "platform/render/renderers.hpp"
#include "platform/tween/tween.hpp"

#include <algorithm>
#include <array>
#include <cmath>

using candy::Axes;
using candy::GameObject;
using candy::Vec3;
using stage::play;
using stage::scale_to;
using stage::sparkle;

// [SECTION] The three item families

namespace {

// How a family's items are named, which grid offers them and where its flag lives. A selection
// closes the colour grid to (0, 0, 1) and the others to (0, 0, 0); either way it is out of sight.
struct Family {
    const char* object_prefix;
    int count;
    const char* sprite_prefix;
    const char* grid;
    Vec3 closed;
    bool GameManager::*flag;
};

constexpr Family kLetters{"a", 26, "a_", "ab_grid", {0, 0, 0}, &GameManager::letter_placed};
constexpr Family kFunShapes{"fe_", 12, "f", "e_grid", {0, 0, 0}, &GameManager::fun_shape_placed};
constexpr Family kColours{"co_", 8, "cg", "colorgrid", {0, 0, 1}, &GameManager::colour_placed};
constexpr std::array<const Family*, 3> kFamilies{&kLetters, &kFunShapes, &kColours};

std::string item_name(const Family& f, int n)
{
    return f.object_prefix + std::to_string(n);
}
std::string sprite_name(const Family& f, int n)
{
    return f.sprite_prefix + std::to_string(n);
}

// The bite area over the candy; every bound is strict.
bool in_bite_area(Vec3 p)
{
    return p.x > -0.77f && p.x < 2.34f && p.y < 3.79f && p.y > -0.51f;
}

constexpr Vec3 kOpen{1, 1, 1};
// How far from where it showed up a chosen item counts as put somewhere by the child, for the
// helping hand (a press that barely moves it leaves it waiting).
constexpr float kMoved = 0.1f;
// The decoration stage's buttons swell less than the others: they sit close to the candy.
constexpr float kPulse = 1.1f;

// A grid's tiles answer only while it is open: as a closing grid shrinks towards its centre,
// other tiles pass under the finger, and the second tap of a double tap would choose one. They
// shrink away as they are, not greyed: they are closing, not locked.
void tiles_on(GameObject& grid, bool on)
{
    for (std::size_t i = 0; i < grid.child_count(); ++i)
        if (auto* tile = grid.child(i).get<SpriteButton>()) {
            tile->set_muted_when_off(false);
            tile->set_enabled(on);
        }
}

// Opens one grid (its tiles answer) and closes the two others to the given scales.
void open_grid(GameObject& open, GameObject& other, Vec3 other_closed, GameObject& third,
               Vec3 third_closed)
{
    scale_to(open, kOpen);
    tiles_on(open, true);
    scale_to(other, other_closed);
    tiles_on(other, false);
    scale_to(third, third_closed);
    tiles_on(third, false);
}

candy::Input& input_of(const candy::World& world)
{
    return world.services().get<candy::Input>();
}

}  // namespace

void DecorationStage::reflect(candy::Reflect<DecorationStage>& r)
{
    r.op("abbutton", &DecorationStage::open_letters)
        .op("febutton", &DecorationStage::open_fun_shapes)
        .op("colorbutton", &DecorationStage::open_colours)
        .op("s_ab", &DecorationStage::choose_letter)
        .op("s_fe", &DecorationStage::choose_fun_shape)
        .op("s_color", &DecorationStage::choose_colour)
        .op("nextbutton", &DecorationStage::finish_decorating)
        .op("homebutton", &DecorationStage::go_home)
        .check(&DecorationStage::check);
}

// [SECTION] Creation and scene start

void DecorationStage::on_create()
{
    const GameManager& game = GameManager::instance();
    find("fillcandy")
        .require<candy::SpriteRenderer>()
        .set_sprite("c" + std::to_string(game.candy_shape) + "_" + std::to_string(game.flavour));
    find("stick").require<candy::SpriteRenderer>().set_sprite("s" + std::to_string(game.stick));
}

void DecorationStage::on_start()
{
    for (const Family* f : kFamilies) {
        scale_to(find(f->grid), {0, 0, 0});
        tiles_on(find(f->grid), false);
    }
    // A family's items wait for their turn together at one place by the candy: a hidden one
    // keeps its collider off there, so it takes no press meant for an item already shown.
    for (std::size_t i = 0; i < kFamilies.size(); ++i)
        waiting_[i] = place_of(find(item_name(*kFamilies[i], 1)));
    for (const Family* f : kFamilies)
        for (int n = 1; n <= f->count; ++n) {
            GameObject& item = find(item_name(*f, n));
            item.require<candy::SpriteRenderer>().set_enabled(false);
            item.require<candy::BoxCollider>().set_enabled(false);
        }
    GameManager& game = GameManager::instance();
    game.eating = false;
    game.letter_placed = false;
    game.fun_shape_placed = false;
    game.colour_placed = false;
    find("star").require<candy::ParticleSystem>().sorting_order = 30;
    game.bites = 0;
    find("particle").require<candy::ParticleSystem>().sorting_order = 30;
}

void DecorationStage::on_destroy()
{
    set_draw_list_held(false);
}

void DecorationStage::set_draw_list_held(bool held)
{
    if (held == (draw_list_held_on_ != nullptr)) return;
    if (held) {
        draw_list_held_on_ = world().services().find<candy::Engine>();
        if (draw_list_held_on_) draw_list_held_on_->hold_draw_list();
    } else {
        draw_list_held_on_->release_draw_list();
        draw_list_held_on_ = nullptr;
    }
}

void DecorationStage::hold_draw_list_for_a_press()
{
    if (!next_offered_) return set_draw_list_held(false);
    const candy::InputState& in = input_of(world()).state();
    const SpriteButton* next = find("next").get<SpriteButton>();
    set_draw_list_held(in.pointer_down || in.pointer_held || !in.touches.empty() ||
                       (next && next->pressing));
}

// [SECTION] Panels and selections

void DecorationStage::open_letters()
{
    play(find("click"));
    open_grid(find("ab_grid"), find("e_grid"), {0, 0, 0}, find("colorgrid"), {0, 0, 1});
}

void DecorationStage::open_fun_shapes()
{
    play(find("click"));
    open_grid(find("e_grid"), find("ab_grid"), {0, 0, 1}, find("colorgrid"), {0, 0, 1});
}

void DecorationStage::open_colours()
{
    play(find("click"));
    open_grid(find("colorgrid"), find("e_grid"), {0, 0, 1}, find("ab_grid"), {0, 0, 1});
}

// The selection of item `number` of a family: it gets its sprite, shows where it stands and
// becomes draggable (one more handler on every selection, even of an item already shown).
void DecorationStage::select(int family, int number)
{
    const Family& f = *kFamilies[static_cast<std::size_t>(family)];
    GameObject& item = find(item_name(f, number));
    auto& sprite = item.require<candy::SpriteRenderer>();
    sprite.set_sprite(sprite_name(f, number));
    play(find("tin"));
    scale_to(find(f.grid), f.closed);
    tiles_on(find(f.grid), false);
    sparkle(find("star"));
    play(find("p_sound"));
    sprite.set_enabled(true);
    // Once the candy is being eaten nothing is dragged any more, even an item whose tile was
    // tapped while its grid closed.
    if (!GameManager::instance().eating) item.require<candy::BoxCollider>().set_enabled(true);
    item.add<DecorationDrag>();
    GameManager::instance().*f.flag = true;
}

void DecorationStage::choose_letter(int letter)
{
    select(0, letter);
}
void DecorationStage::choose_fun_shape(int shape)
{
    select(1, shape);
}
void DecorationStage::choose_colour(int colour)
{
    select(2, colour);
}

void DecorationStage::go_home()
{
    world().load_scene("mainpage");
}

// [SECTION] Per-frame step: back key, next button, bites, end of eating

void DecorationStage::on_update()
{
    hold_draw_list_for_a_press();
    stage::leave_on_back(world(), "mouldscene");
    offer_next();
    bite();
    end_of_eating();
}

void DecorationStage::offer_next()
{
    GameManager& game = GameManager::instance();
    if (!(game.letter_placed && game.fun_shape_placed && game.colour_placed)) return;
    sparkle(find("particle"));
    next_offered_ = true;
    hold_draw_list_for_a_press();
    GameObject& next = find("next");
    candy::tween_move(next, {.to = {2.39f, -2.23f, 0}, .axes = Axes::XY});
    stage::pulse(next, kPulse);
    // Cleared together, so the button is offered once for each round of three families.
    game.letter_placed = false;
    game.fun_shape_placed = false;
    game.colour_placed = false;
}

void DecorationStage::bite()
{
    const candy::InputState& in = input_of(world()).state();
    if (!in.pointer_down) return;
    candy::Camera* camera = candy::main_camera(world());
    if (!camera) throw candy::SceneError("the decoration scene has no main camera for bites");
    Vec3 origin = camera->screen_ray(in.pointer).origin;
    if (!in_bite_area(origin)) return;
    GameManager& game = GameManager::instance();
    if (!game.eating) return;
    log("mask");
    GameObject& copy = world().instantiate(find("DepthMask"), {origin.x, origin.y, 0});
    copy.set_local_rotation({0, 0, 0});
    crumbs_at(origin);
    eat_from(origin);
    game.bites += 1;
    play(find("eating"));
}

// Once the bites leave less than this share of the candy, what is left goes with that bite:
// the round bites never quite meet, and the crumbs and edges between them are too small to aim
// at.
constexpr float kCrumbsLeft = 0.125f;
// How far a bite reaches, as a share of its mask's half width: the scallops' inner edge.
constexpr float kBiteReach = 0.86f;

void DecorationStage::eat_from(Vec3 where)
{
    if (eaten_) return;
    if (!candy_left_read_) {
        candy_left_read_ = true;
        try {
            candy_left_ = CandyLeft::read(world().services().get<candy::Engine>().assets(),
                                          GameManager::instance().candy_shape);
        } catch (const candy::InputError& e) {
            log(std::string("candy: the bites are not counted: ") + e.what());
        }
    }
    if (!candy_left_) return;
    GameObject& candy = find("fillcandy");
    const Vec3 at = candy.position(), scale = candy.world_scale();
    if (scale.x <= 0 || scale.y <= 0) return;
    // The bite's reach, from its mask as drawn.
    const GameObject& mask = find("DepthMask");
    const auto& shape = mask.require<candy::SpriteMask>();
    const auto* art = world().services().find<candy::ArtLibrary>();
    const auto mask_px = art ? art->pixel_size(shape.collection, shape.sprite) : std::nullopt;
    if (!mask_px) return;
    const float reach = mask_px->x / 2 * mask.world_scale().x * kBiteReach / scale.x;
    const float half = candy_left_->size() / 2;
    candy_left_->bite(
        {half + (where.x - at.x) * 100 / scale.x, half - (where.y - at.y) * 100 / scale.y}, reach);
    if (candy_left_->left() > kCrumbsLeft * static_cast<float>(candy_left_->cells())) return;

    // The last crumbs go in a burst of their own, and what was on the candy with them.
    if (auto crumbs = candy_left_->middle_left())
        crumbs_at({at.x + (crumbs->x - half) * scale.x / 100,
                   at.y + (half - crumbs->y) * scale.y / 100, 0});
    candy.require<candy::SpriteRenderer>().set_enabled(false);
    for (const Family* f : kFamilies)
        for (int n = 1; n <= f->count; ++n)
            find(item_name(*f, n)).require<candy::SpriteRenderer>().set_enabled(false);
    eaten_ = true;
}

// Crumbs fly from the bite, where the scene has them.
void DecorationStage::crumbs_at(Vec3 where)
{
    GameObject* crumbs = find_or_null("crumbs");
    if (!crumbs) return;
    auto* burst = crumbs->get<candy::ParticleSystem>();
    if (!burst) return;
    crumbs->set_position({where.x, where.y, crumbs->position().z});
    burst->play();
}

void DecorationStage::end_of_eating()
{
    GameManager& game = GameManager::instance();
    if (game.bites < 4) return;
    // This step repeats every frame once the candy is eaten. A play while the burst is still
    // flying would start another burst in every frame and bury the candy in sparkles, so the
    // celebration bursts again only once the last one has faded.
    auto& celebration = find("particle").require<candy::ParticleSystem>();
    if (!celebration.is_playing()) celebration.play();
    GameObject& home = find("home");
    // Asked again every frame: the running pulse drops the identical request and goes on.
    candy::tween_move(home, {.to = {-2.17f, 2.79f, 0}, .axes = Axes::XY});
    stage::pulse(home, kPulse);
    game.bites = 4;
}

// [SECTION] Finishing

// The candy as the child made it, kept as a picture for the shelf: the candy, its stick and
// every placed decoration, drawn on their own with the stage's background behind them, as the
// last frame showed them.
void DecorationStage::keep_candy()
{
    candy::Engine& engine = world().services().get<candy::Engine>();
    std::vector<std::string> names = {"stick", "fillcandy"};
    for (const Family* f : kFamilies)
        for (int n = 1; n <= f->count; ++n) {
            GameObject& item = find(item_name(*f, n));
            if (item.require<candy::SpriteRenderer>().enabled()) names.push_back(item.name());
        }
    auto bounds = candy::world_bounds(candy::only_objects(engine.draw_list(), names));
    if (!bounds) return log("candies: nothing of the candy is drawn; no picture kept");
    candy::Vec2 centre = (bounds->min + bounds->max) * 0.5f;
    // A little air around the candy, so no decoration touches the edge.
    float half = std::max(bounds->max.x - bounds->min.x, bounds->max.y - bounds->min.y) * 0.55f;
    // Moved, where it can be, to lie on the background: the candy stands right of the middle.
    if (auto bg = candy::world_bounds(candy::only_objects(engine.draw_list(), {"bg"}))) {
        auto within = [half](float c, float lo, float hi) {
            return hi - lo < 2 * half ? (lo + hi) / 2 : std::clamp(c, lo + half, hi - half);
        };
        centre = {within(centre.x, bg->min.x, bg->max.x), within(centre.y, bg->min.y, bg->max.y)};
    }
    names.push_back("bg");
    std::string error;
    if (!engine.keep_picture(candy::only_objects(engine.draw_list(), names), centre, half,
                             kPictureSize, error))
        return log("candies: the candy is not kept: " + error);
    auto kept = engine.album().pictures();
    log("candies: kept " + (kept.empty() ? std::string("?") : kept.front().name));
}

void DecorationStage::finish_decorating()
{
    keep_candy();
    next_offered_ = false;
    set_draw_list_held(false);
    for (const char* name : {"funny", "colors", "abc"})
        candy::tween_move(find(name), {.to = {-8, 0, 0}, .axes = Axes::X});
    candy::tween_move(find("next"), {.to = {8, 0, 0}, .axes = Axes::X});
    // A grid left open would stay over the candy for the whole eating, with nothing to close it.
    for (const Family* f : kFamilies) {
        scale_to(find(f->grid), f->closed);
        tiles_on(find(f->grid), false);
    }
    GameManager::instance().eating = true;
    for (const Family* f : kFamilies)
        for (int n = 1; n <= f->count; ++n) {
            GameObject& item = find(item_name(*f, n));
            item.require<candy::BoxCollider>().set_enabled(false);
            if (DecorationDrag* drag = item.get<DecorationDrag>()) item.remove(*drag);
        }
}

// [SECTION] The next step, for the helping hand

std::optional<HintStep> DecorationStage::next_step() const
{
    const GameManager& game = GameManager::instance();
    const GameObject* candy = find_or_null("fillcandy");
    if (!candy) return std::nullopt;
    if (game.eating) {
        if (game.bites < 4) return HintStep::tap(place_of(*candy));
        return tap_on(find_or_null("home"));
    }

    // An open grid: one of its tiles. A grid that is closing has shrunk below half.
    const GameObject* open = nullptr;
    float widest = 0.4f;
    for (const Family* f : kFamilies)
        if (const GameObject* grid = find_or_null(f->grid);
            grid && panel_open(*grid, 0.4f) && grid->local_scale().x > widest) {
            widest = grid->local_scale().x;
            open = grid;
        }
    if (open) {
        for (std::size_t i = 0; i < open->child_count(); ++i)
            if (auto tile = tap_on(&open->child(i))) return tile;
        return std::nullopt;
    }

    // A chosen item still where it showed up: onto the candy with it. One the child has put
    // somewhere is placed, wherever that is: a choice, not a mistake.
    std::array<bool, 3> chosen{};
    for (std::size_t f = 0; f < kFamilies.size(); ++f)
        for (int n = 1; n <= kFamilies[f]->count; ++n) {
            const GameObject* item = find_or_null(item_name(*kFamilies[f], n));
            const auto* sprite = item ? item->get<candy::SpriteRenderer>() : nullptr;
            if (!sprite || !sprite->enabled()) continue;
            chosen[f] = true;
            candy::Vec2 at = place_of(*item);
            bool waiting = std::hypot(at.x - waiting_[f].x, at.y - waiting_[f].y) < kMoved;
            if (waiting)
                if (auto drag = drag_from(item, place_of(*candy))) return drag;
        }

    if (auto next = tap_on(find_or_null("next"))) return next;
    const char* const panel_buttons[] = {"abc", "funny", "colors"};
    for (std::size_t f = 0; f < kFamilies.size(); ++f)
        if (!chosen[f])
            if (auto button = tap_on(find_or_null(panel_buttons[f]))) return button;
    return std::nullopt;
}

// [SECTION] What the stage asks of its scene

void DecorationStage::check(const DecorationStage&, candy::SceneCheck& s)
{
    s.object("fillcandy", "SpriteRenderer");
    for (int shape = 1; shape <= 8; ++shape)
        for (int flavour = 1; flavour <= 6; ++flavour)
            s.sprite("fillcandy", "c" + std::to_string(shape) + "_" + std::to_string(flavour));
    s.object("stick", "SpriteRenderer");
    for (int stick = 1; stick <= 6; ++stick) s.sprite("stick", "s" + std::to_string(stick));
    for (const char* grid : {"ab_grid", "e_grid", "colorgrid"}) s.object(grid);
    for (const char* button : {"abc", "funny", "colors", "next", "home", "DepthMask"})
        s.object(button);
    s.object("star", "ParticleSystem");
    s.object("particle", "ParticleSystem");
    for (const char* sound : {"click", "tin", "p_sound", "eating"}) s.sound(sound);
    s.tag("alphab");
    s.tag("funyex");
    s.tag("colors");
    for (const Family* f : kFamilies)
        for (int n = 1; n <= f->count; ++n) {
            std::string name = item_name(*f, n);
            s.object(name, "SpriteRenderer");
            s.object(name, "BoxCollider");
            s.sprite(name, sprite_name(*f, n));
        }
}
