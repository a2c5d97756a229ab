#include "soak/invariants.hpp"

#include "core/hint.hpp"
#include "core/loading_bar.hpp"
#include "core/panels.hpp"
#include "core/sprite_button.hpp"
#include "platform/ads/simulation/simulation.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

using candy::DrawItem;
using candy::DrawKind;
using candy::Vec2;

namespace soak {

namespace {

// The part of a pixel that rounding may leave over an edge.
constexpr float kPixelSlack = 1.0f;
// The box that takes a child's tap is at least 96 reference pixels (48 CSS pixels on a small
// phone) even round a thin picture (the spoon): a finger that lands within half a fingertip (16
// CSS pixels) of what it sees has touched it.
constexpr float kReachPastPicture = 32;
// What the child cannot see is not drawn: a picture this faint.
constexpr float kUnseen = 0.05f;

std::string at(Vec2 p)
{
    char text[48];
    std::snprintf(text, sizeof text, "(%.0f, %.0f)", p.x, p.y);
    return text;
}

struct Span {
    float x0, x1;
};

// The widest picture the art is made for, in screen pixels across: 3:4 of the frame's height,
// centred on the frame, and no wider than the screen.
Span picture_of(const candy::SafeFrame& frame, int width)
{
    const float mid = candy::kReferenceWidth / 2.0f, half = candy::kWidestPicture / 2.0f;
    const float x0 = candy::reference_to_screen({mid - half, 0}, frame).x;
    const float x1 = candy::reference_to_screen({mid + half, 0}, frame).x;
    return {std::max(0.0f, x0), std::min(static_cast<float>(width), x1)};
}

// The screen as a list of this size shows it.
struct Screen {
    int width = 0, height = 0;
    candy::SafeFrame frame;
    candy::ScreenView view;

    Screen(const candy::DrawList& list, int w, int h)
        : width(w), height(h), frame(candy::safe_frame(w, h, list.insets))
    {
        view = {.eye = list.camera_center, .half_height = list.camera_half_height, .frame = frame};
    }

    Span picture() const { return picture_of(frame, width); }

    candy::PixelBox box(const DrawItem& d) const
    {
        if (d.kind == DrawKind::UiImage || d.kind == DrawKind::UiText)
            return candy::ui_output_box(d, frame, width, height);
        candy::PixelBox b{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::lowest(),
                          std::numeric_limits<float>::lowest()};
        for (float sx : {-0.5f, 0.5f})
            for (float sy : {-0.5f, 0.5f}) {
                const candy::Vec3 w = d.transform.apply({d.size.x * sx, d.size.y * sy, 0});
                const Vec2 s = view.world_to_screen({w.x, w.y});
                b.x0 = std::min(b.x0, s.x), b.x1 = std::max(b.x1, s.x);
                b.y0 = std::min(b.y0, s.y), b.y1 = std::max(b.y1, s.y);
            }
        return b;
    }
};

// The UI's picture standing at this screen point, over the world, if any.
const DrawItem* ui_picture_at(const candy::DrawList& list, const Screen& screen, Vec2 p)
{
    for (const DrawItem& d : list.ui) {
        if (d.kind != DrawKind::UiImage || d.color.a < 1 - kUnseen || d.object == "border")
            continue;
        const candy::PixelBox b = screen.box(d);
        if (p.x >= b.x0 && p.x <= b.x1 && p.y >= b.y0 && p.y <= b.y1) return &d;
    }
    return nullptr;
}

bool same_or_part(const std::string& object, const std::string& path)
{
    return object == path ||
           (object.size() > path.size() && object.compare(0, path.size(), path) == 0 &&
            object[path.size()] == '/');
}

bool answers_pointer(const candy::GameObject& o)
{
    for (const auto& c : o.components())
        if (!c->removed() && c->wants_pointer() && c->active_and_enabled()) return true;
    return false;
}

}  // namespace

// [SECTION] Where the screen shows the picture

bool Invariants::in_clear_picture(Vec2 p) const
{
    const candy::Input& in = engine_.input();
    const int w = in.screen_width(), h = in.screen_height();
    const candy::SafeInsets s = candy::usable_insets(w, h, in.safe_insets());
    const Span picture = picture_of(in.safe_frame(), w);
    return p.x >= std::max(picture.x0, static_cast<float>(s.left)) - kPixelSlack &&
           p.x <= std::min(picture.x1, static_cast<float>(w - s.right)) + kPixelSlack &&
           p.y >= static_cast<float>(s.top) - kPixelSlack &&
           p.y <= static_cast<float>(h - s.bottom) + kPixelSlack;
}

void Invariants::frame_input(std::vector<std::string>& broken)
{
    const candy::Input& in = engine_.input();
    const candy::InputState& s = in.state();
    presses_.clear();
    pressed_pointer_ = s.pointer_down;
    if (s.pointer_down) presses_.push_back(s.pointer);
    int fingers_down = 0;
    for (const candy::Touch& t : s.touches)
        if (t.phase == candy::TouchPhase::Began) {
            presses_.push_back(t.position);
            ++fingers_down;
        }
    if (fingers_down > 1 || (fingers_down == 1 && s.touches.size() > 1)) ++checked_.second_finger;
    scene_before_ = engine_.world().scene_name();
    switched_off_.clear();
    engine_.world().for_each_component<SpriteButton>([&](SpriteButton& b) {
        if (!b.enabled()) switched_off_.insert(b.id());
    });
    const candy::GrownUpGate* g = candy::grown_up_gate(engine_);
    gate_was_up_ = g && g->up();
    shelf_was_open_ = candy::picture_shelf(engine_).is_open();

    // Nothing off the picture is hit: a press there is no input.
    const Span picture = picture_of(in.safe_frame(), in.screen_width());
    for (Vec2 p : presses_)
        if (p.x < picture.x0 - kPixelSlack || p.x > picture.x1 + kPixelSlack)
            broken.push_back("a press at " + at(p) + " reached the game off the picture (x " +
                             at({picture.x0, picture.x1}) + ")");
}

void Invariants::frame_done(std::vector<std::string>& broken)
{
    const candy::DrawList& list = engine_.draw_list();
    check_picture(list, broken);
    check_answers(broken);
    check_panels(broken);
    check_links_and_log(broken);
    check_hand(broken);
    // A hand-over under way: its loading bar fills (the splash's too, over which nothing opens).
    handing_over_ = false;
    engine_.world().for_each_component<LoadingBar>(
        [&](LoadingBar& bar) { handing_over_ = handing_over_ || bar.active_and_enabled(); });
    seen_ = list;
    seen_width_ = engine_.input().screen_width();
    seen_height_ = engine_.input().screen_height();
    seen_any_ = true;
}

// [SECTION] Nothing off the picture is drawn

void Invariants::check_picture(const candy::DrawList& list, std::vector<std::string>& broken) const
{
    const Screen screen(list, engine_.input().screen_width(), engine_.input().screen_height());
    const Span picture = screen.picture();
    const float width = static_cast<float>(screen.width),
                height = static_cast<float>(screen.height);
    // The quiet border: what it covers from the screen's top to its bottom is not seen.
    float left = 0, right = width;
    bool wide = false;
    for (const DrawItem& d : list.ui) {
        if (d.object != "border" || d.color.a < 1) continue;
        wide = true;
        const candy::PixelBox b = screen.box(d);
        if (b.y0 > 0 || b.y1 < height) continue;
        if (b.x0 <= 0) left = std::max(left, b.x1);
        if (b.x1 >= width) right = std::min(right, b.x0);
    }
    auto check = [&](const DrawItem& d) {
        if (d.kind == DrawKind::Mask || d.color.a < kUnseen || d.object == "border") return;
        const candy::PixelBox b = screen.box(d);
        if (b.y1 <= 0 || b.y0 >= height) return;
        const float x0 = std::max(b.x0, left), x1 = std::min(b.x1, right);
        if (x1 <= x0) return;
        if (x0 >= picture.x0 - kPixelSlack && x1 <= picture.x1 + kPixelSlack) return;
        broken.push_back(d.object + " (" + d.collection + "/" + d.sprite + ") is seen at x " +
                         at({x0, x1}) + ", off the picture (x " + at({picture.x0, picture.x1}) +
                         ")");
    };
    for (const DrawItem& d : list.world) check(d);
    for (const DrawItem& d : list.ui) check(d);
    if (wide) ++checked_.wide;
}

// [SECTION] What answers a touch

std::string Invariants::drawn_under(const std::string& path, Vec2 p, bool ui) const
{
    // The first frame, or the screen turned since: the child has not seen this screen yet.
    if (!seen_any_ || seen_width_ != engine_.input().screen_width() ||
        seen_height_ != engine_.input().screen_height())
        return "";
    const Screen screen(seen_, seen_width_, seen_height_);
    // The UI is drawn over the world and hides it. Under a hand-over's loading screen the stages
    // leave their buttons on (each press of Next asks again; the mould's items are never
    // switched off): what they may not do from behind it is checked with the panels.
    if (!ui && !handing_over_)
        if (const DrawItem* cover = ui_picture_at(seen_, screen, p))
            return "it was hidden under " + cover->object;
    const float reach = kReachPastPicture * candy::reference_scale(screen.frame).x;
    float nearest = std::numeric_limits<float>::max();
    bool greyed = false;
    for (const DrawItem& d : ui ? seen_.ui : seen_.world) {
        if (!same_or_part(d.object, path) || d.color.a < kUnseen || d.kind == DrawKind::Mask)
            continue;
        const candy::PixelBox b = screen.box(d);
        const float dx = std::max({b.x0 - p.x, 0.0f, p.x - b.x1});
        const float dy = std::max({b.y0 - p.y, 0.0f, p.y - b.y1});
        const float off = std::hypot(dx, dy);
        if (off <= reach && d.muted) greyed = true;
        if (off <= reach && !d.muted) return "";
        nearest = std::min(nearest, off);
    }
    if (greyed) return "it was drawn greyed there, as a button that does not answer";
    if (nearest == std::numeric_limits<float>::max()) return "it was not drawn at all";
    return "it was drawn " + std::to_string(static_cast<int>(nearest)) + " px away";
}

void Invariants::check_answers(std::vector<std::string>& broken)
{
    candy::World& world = engine_.world();
    candy::Input& input = engine_.input();
    // A blocker (the exit dialog's dim, a panel's back) answers nothing: it only has to be
    // seen where it stops the finger, which may be under a notch.
    auto judge = [&](const std::string& what, const std::string& path, bool ui, bool answers,
                     const std::vector<Vec2>& presses) {
        ++checked_.presses;
        std::string why = "there was no press in this frame";
        for (Vec2 p : presses) {
            why = drawn_under(path, p, ui);
            if (!why.empty()) continue;
            if (answers && !in_clear_picture(p))
                why = "the press at " + at(p) + " lies off the picture's clear part";
            else
                return;
        }
        broken.push_back(what + " took a press where the child did not see it: " + why);
    };

    // A button starts its press in the frame a finger goes down on it.
    std::map<candy::ComponentId, bool, ById> down;
    world.for_each_component<SpriteButton>([&](SpriteButton& b) {
        down[b.id()] = b.pressing;
        if (b.pressing && !buttons_down_[b.id()])
            judge("the button " + b.object().path(), b.object().path(), false, true, presses_);
    });
    buttons_down_ = std::move(down);

    // The primary pointer's press: what its ray hit, or a screen button.
    const candy::Input::Capture& capture = input.capture();
    if (pressed_pointer_ && (capture.object || capture.button)) {
        const Vec2 p = input.state().pointer;
        if (candy::GameObject* o = capture.object.get()) {
            // Switched off before the frame: a press of its own may switch it off as it acts.
            const auto* button = o->get<SpriteButton>();
            if (button && switched_off_.count(button->id()))
                broken.push_back("the switched-off button " + o->path() + " took the press at " +
                                 at(p) + " and hid what lies under it");
            else if (!button)  // a button is judged as it starts its press, above
                judge((answers_pointer(*o) ? "the item " : "the blocker ") + o->path(), o->path(),
                      false, answers_pointer(*o), {p});
        } else if (candy::Component* c = capture.button.get()) {
            judge("the screen button " + c->object().path(), c->object().path(), true, true, {p});
        }
    }
}

// [SECTION] Panels: never under an ad, never past their scene

bool Invariants::exit_dialog_open() const
{
    // Parked at x 8 off stage; open, it stands in the middle of the picture.
    const candy::GameObject* exit = engine_.world().find("exit");
    const float half_picture =
        candy::kWidestPicture / candy::kReferenceHeight * candy::kDefaultHalfHeight;  // world units
    return exit && std::abs(exit->position().x) < half_picture;
}

void Invariants::check_panels(std::vector<std::string>& broken)
{
    const std::string& scene = engine_.world().scene_name();
    const candy::GrownUpGate* g = candy::grown_up_gate(engine_);
    const bool gate = g && g->up();
    const bool shelf = candy::picture_shelf(engine_).is_open();
    if (gate && !gate_was_up_) ++checked_.gates;
    // Behind a loading screen the page is on its way: nothing opens from there, nor ends.
    if (handing_over_) {
        const std::string behind = " from behind the loading screen";
        if (gate && !gate_was_up_) broken.push_back("the grown-up gate came up" + behind);
        if (shelf && !shelf_was_open_) broken.push_back("the shelf opened" + behind);
        if (exit_dialog_open() && !dialog_was_open_)
            broken.push_back("the exit dialog opened" + behind);
        if (engine_.system().quit_requested()) broken.push_back("the game quit" + behind);
    }
    dialog_was_open_ = exit_dialog_open();
    bool ad = false;
    if (const auto* ads = candy::ads::Simulation::of(engine_))
        if (auto kind = ads->showing()) {
            ad = true;
            const std::string what =
                std::string("a full-screen ad (") + candy::ads::kind_name(*kind) + ")";
            if (gate) broken.push_back("the grown-up gate is up with " + what);
            if (shelf) broken.push_back("the shelf is open with " + what);
            if (exit_dialog_open()) broken.push_back("the exit dialog is open with " + what);
        }
    if (ad && !ad_was_up_) ++checked_.ads;
    ad_was_up_ = ad;
    // Asked in this frame: by the scene the frame began in.
    if (gate && !gate_was_up_) gate_scene_ = scene_before_;
    if (!gate) gate_scene_.clear();
    if (shelf && !shelf_was_open_) shelf_scene_ = scene_before_;
    if (!shelf) shelf_scene_.clear();
    if (gate && gate_scene_ != scene)
        broken.push_back("the grown-up gate asked in " + gate_scene_ + " is still up in " + scene);
    if (shelf && shelf_scene_ != scene)
        broken.push_back("the shelf opened in " + shelf_scene_ + " is still open in " + scene);
}

// [SECTION] Links, and the log

void Invariants::check_links_and_log(std::vector<std::string>& broken)
{
    candy::Log& log = engine_.log();
    bool passed = false;
    for (; log_seen_ < log.lines().size(); ++log_seen_) {
        const std::string& l = log.lines()[log_seen_];
        if (l == "grown-up gate: passed") passed = true;
        if (l.rfind("scene error in ", 0) == 0 || l.rfind("error in ", 0) == 0 ||
            l.rfind("cannot load scene", 0) == 0)
            broken.push_back(l);
    }
    // The log keeps every line; the soak reads them as they come and lets them go.
    if (log.lines().size() > 5000) {
        log.clear();
        log_seen_ = 0;
    }
    const auto& links = engine_.system().opened_urls();
    for (; links_seen_ < links.size(); ++links_seen_, ++checked_.links)
        if (candy::grown_up_gate(engine_) && !passed)
            broken.push_back("the link " + links[links_seen_] +
                             " opened without a grown-up's answer at the gate");
}

// [SECTION] The hand

void Invariants::check_hand(std::vector<std::string>& broken) const
{
    candy::World& world = engine_.world();
    const candy::InputState& in = engine_.input().state();
    const candy::Camera* camera = candy::main_camera(world);
    world.for_each_component<Hint>([&](Hint& hint) {
        if (!hint.active_and_enabled() || !hint.showing()) return;
        ++checked_.hand;
        const nlohmann::json step = hint.dump_state();
        const Vec2 from{step["from"][0].get<float>(), step["from"][1].get<float>()};
        const bool tap = step["kind"] == "tap";
        const std::string what = std::string("the hand shows a ") + (tap ? "tap" : "drag") +
                                 " at " + at(from) + " in world units";
        std::string panel;
        const candy::GrownUpGate* g = candy::grown_up_gate(engine_);
        if (g && g->up()) panel = "the grown-up gate is up";
        if (candy::picture_shelf(engine_).is_open()) panel = "the shelf is open";
        if (exit_dialog_open()) panel = "the exit dialog is open";
        if (const auto* ads = candy::ads::Simulation::of(engine_); ads && ads->showing())
            panel = "a full-screen ad is up";
        if (panel.empty() && in.kept_from_game)
            panel = "this frame's taps are kept from the game (a panel, or the moment after one)";
        if (!panel.empty()) return broken.push_back(what + " while " + panel);
        if (!camera) return;
        const Vec2 s = camera->world_to_screen({from.x, from.y, 0});
        if (!in_clear_picture(s))
            return broken.push_back(what + ", screen " + at(s) + ", off the picture's clear part");
        const candy::DrawList& list = engine_.draw_list();
        const Screen screen(list, engine_.input().screen_width(), engine_.input().screen_height());
        if (const DrawItem* cover = ui_picture_at(list, screen, s))
            return broken.push_back(what + ", hidden under " + cover->object);
        if (tap) {
            bool taken = false;
            world.for_each_component<SpriteButton>([&](SpriteButton& b) {
                taken = taken || (b.active_and_enabled() && b.would_take(s));
            });
            if (!taken) broken.push_back(what + ", where no button would take a tap");
            return;
        }
        auto hit = candy::raycast_all(world, camera->screen_ray(s),
                                      std::numeric_limits<float>::infinity());
        if (!hit || !answers_pointer(hit->collider->object()))
            broken.push_back(what + ", where a press would pick nothing up (it lands on " +
                             (hit ? hit->collider->object().path() : std::string("nothing")) + ")");
    });
}

}  // namespace soak
