// The recorded whole playthrough (bench/playthrough) on the shapes of screen families hold: a 9:16
// phone, a tall 19.5:9 one, the same with a notch and a home bar, a 4:3 tablet, and sideways a
// laptop's 16:9, a phone's 19.5:9 and a wide monitor's 21:9 (where what waits off stage must not
// be on the picture, so it is judged as a target there). Read from the
// game's dumps three times a second: whatever a finger can tap or drag, once it stands still (at
// rest, pulsing or not, and so at the end of each of its moves), lies wholly inside the 9:16 frame,
// inside what the notch leaves clear, and off the banner; the screen's own buttons lie inside the
// clear part of the screen and off the banner too.
#include "app/game.hpp"
#include "platform/ads/simulation/simulation.hpp"
#include "support/game.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

struct Shape {
    int w, h;
    candy::SafeInsets insets;
    const char* name;
};
const Shape kShapes[] = {
    {720, 1280, {}, "9x16"},
    {1170, 2532, {}, "19_5x9"},
    {1170, 2532, {141, 0, 102, 0}, "19_5x9_notch"},
    {768, 1024, {}, "4x3"},
    {1280, 720, {}, "16x9_sideways"},
    {2532, 1170, {}, "19_5x9_sideways"},
    {2560, 1080, {}, "21x9"},
};

constexpr std::uint64_t kFrames = 4768;  // the recording, home again at its end
constexpr std::uint64_t kEvery = 20;     // a third of a second between dumps

// World units: the 9:16 frame, and reference pixels (128 a unit, y down from its top) in it.
constexpr float kHalfW = 5.0f * 9.0f / 16.0f, kHalfH = 5.0f;
constexpr float kSlack = 1e-3f;

struct Box {
    float x0, y0, x1, y1;
    // What stands still at rest: a world target's origin (its pulse swells about it, and its box
    // may be drawn off it), a screen button's middle.
    float px = (x0 + x1) / 2, py = (y0 + y1) / 2;
    bool inside(const Box& o) const
    {
        return x0 >= o.x0 - kSlack && y0 >= o.y0 - kSlack && x1 <= o.x1 + kSlack &&
               y1 <= o.y1 + kSlack;
    }
    bool overlaps(const Box& o) const { return x1 > o.x0 && x0 < o.x1 && y1 > o.y0 && y0 < o.y1; }
    // Standing in the same place: a button that pulses in place is at rest, its box at the
    // size of the moment.
    bool same_place(const Box& o) const
    {
        return std::abs(px - o.px) < 1e-4f && std::abs(py - o.py) < 1e-4f;
    }
};

// A rectangle of reference pixels [x, y, w, h] in world units.
Box world_of(const nlohmann::json& r)
{
    const float x = r[0].get<float>(), y = r[1].get<float>();
    return {x / 128 - kHalfW, kHalfH - (y + r[3].get<float>()) / 128,
            (x + r[2].get<float>()) / 128 - kHalfW, kHalfH - y / 128};
}
Box reference_of(const nlohmann::json& r)
{
    const float x = r[0].get<float>(), y = r[1].get<float>();
    return {x, y, x + r[2].get<float>(), y + r[3].get<float>()};
}

const nlohmann::json* component(const nlohmann::json& object, const char* type)
{
    auto list = object.find("components");
    if (list == object.end()) return nullptr;
    for (const auto& c : *list)
        if (c.value("type", "") == type) return &c;
    return nullptr;
}

// What a finger can take in one dump, by object path: world boxes of the enabled colliders of
// visible objects (a blocker over the whole frame is no target), and the screen's buttons.
struct Targets {
    std::map<std::string, Box> world, screen;
};

Targets targets_of(const nlohmann::json& dump)
{
    Targets t;
    std::map<std::string, const nlohmann::json*> by_path;
    for (const auto& o : dump["objects"]) by_path[o["path"].get<std::string>()] = &o;
    auto world_scale = [&](const std::string& path) {
        float sx = 1, sy = 1;
        for (std::size_t at = 0; at != std::string::npos;) {
            at = path.find('/', at + 1);
            auto it = by_path.find(path.substr(0, at));
            if (it == by_path.end()) continue;
            const auto& s = (*it->second)["scale"];
            sx *= s[0].get<float>();
            sy *= s[1].get<float>();
        }
        return std::pair{std::abs(sx), std::abs(sy)};
    };
    for (const auto& o : dump["objects"]) {
        if (!o["active"].get<bool>()) continue;
        const std::string path = o["path"];
        if (const auto* box = component(o, "BoxCollider"); box && box->value("enabled", false)) {
            if (const auto* r = component(o, "SpriteRenderer"); r && !r->value("enabled", true))
                continue;
            // Under the finger a pressed button swells a moment over its pulse (the press's own
            // feedback): judged before and after, not while it is held.
            if (const auto* b = component(o, "SpriteButton"); b && b->value("buttonDown", false))
                continue;
            auto [sx, sy] = world_scale(path);
            const auto& p = o["position"];
            const auto& c = (*box)["center"];
            const auto& size = (*box)["size"];
            const float cx = p[0].get<float>() + c[0].get<float>() * sx;
            const float cy = p[1].get<float>() + c[1].get<float>() * sy;
            const float hw = size[0].get<float>() * sx / 2, hh = size[1].get<float>() * sy / 2;
            if (hw < 1e-4f || hh < 1e-4f) continue;
            Box b{cx - hw, cy - hh, cx + hw, cy + hh};
            if (b.x0 <= -kHalfW && b.x1 >= kHalfW && b.y0 <= -kHalfH && b.y1 >= kHalfH) continue;
            b.px = p[0].get<float>(), b.py = p[1].get<float>();
            t.world[path] = b;
        }
        const auto* button = component(o, "UIButton");
        const auto* image = component(o, "UIImage");
        if (button && image && button->value("enabled", false) &&
            button->value("interactable", false) && image->value("enabled", false))
            t.screen[path] = reference_of((*image)["rect"]);
    }
    return t;
}

class NothingCut : public ::testing::TestWithParam<Shape> {};

TEST_P(NothingCut, EveryTargetAtRestLiesInTheFrameInsideTheClearAreaAndOffTheBanner)
{
    const Shape& shape = GetParam();
    const std::filesystem::path recording = CANDY_PLAYTHROUGH_DIR;
    std::ifstream ads_file(recording / "ads.json");
    std::stringstream ads;
    ads << ads_file.rdbuf();
    candy::test::GameOptions options;
    options.ads = candy::ads::ad_config(nlohmann::json::parse(ads.str()));
    options.engine.first_scene = candy::kFirstScene;
    options.engine.screen_width = shape.w;
    options.engine.screen_height = shape.h;
    options.engine.safe_insets = shape.insets;
    candy::test::GameFixture game(options);
    game.headless().schedule(candy::parse_input_script(recording / "script.json"));
    game.start(candy::kFirstScene);

    Targets before;
    std::set<std::string> scenes, checked;
    int banners_seen = 0;
    for (std::uint64_t i = 1; i <= kFrames; ++i) {
        game.step();
        if (i % kEvery != 0) continue;
        const nlohmann::json dump = game.engine().dump();
        const std::string scene = dump["scene"];
        scenes.insert(scene);
        const auto& s = dump["screen"];
        const auto& clear = s["clear_area"];  // corner to corner, reference pixels
        const Box clear_ref{clear[0], clear[1], clear[2], clear[3]};
        const Box clear_world = world_of(
            {clear_ref.x0, clear_ref.y0, clear_ref.x1 - clear_ref.x0, clear_ref.y1 - clear_ref.y0});
        const Box shown{s["world"][0], s["world"][1], s["world"][2], s["world"][3]};
        const Box frame{-kHalfW, -kHalfH, kHalfW, kHalfH};
        std::vector<nlohmann::json> banners;
        for (const auto& b : dump["ads"]["banners"]) banners.push_back(b["rect"]);
        banners_seen += banners.empty() ? 0 : 1;

        Targets now = targets_of(dump);
        const std::string at = " in " + scene + " at frame " + std::to_string(i);
        auto where = [](const Box& b) {
            char text[96];
            std::snprintf(text, sizeof text, " (%.3f, %.3f to %.3f, %.3f)", b.x0, b.y0, b.x1, b.y1);
            return std::string(text);
        };
        for (const auto& [path, b] : now.world) {
            auto was = before.world.find(path);
            if (was == before.world.end() || !was->second.same_place(b)) continue;  // on the move
            if (!b.overlaps(shown)) continue;  // waiting off the screen
            checked.insert(path);
            EXPECT_TRUE(b.inside(frame)) << path << where(b) << " is cut by the frame's edge" << at;
            EXPECT_TRUE(b.inside(clear_world)) << path << where(b) << " lies under the notch" << at;
            for (const auto& r : banners)
                EXPECT_FALSE(b.overlaps(world_of(r))) << path << " lies under the banner" << at;
        }
        for (const auto& [path, b] : now.screen) {
            auto was = before.screen.find(path);
            if (was == before.screen.end() || !was->second.same_place(b)) continue;
            checked.insert(path);
            EXPECT_TRUE(b.inside(clear_ref))
                << path << where(b) << " is cut by the screen's edge" << at;
            for (const auto& r : banners)
                EXPECT_FALSE(b.overlaps(reference_of(r))) << path << " lies under the banner" << at;
        }
        before = std::move(now);
    }
    // The recording's taps and drags, read in world units, played the whole game on this shape.
    for (const char* stage : {"mainpage", "kitchenScene", "mouldscene", "decoration"})
        EXPECT_TRUE(scenes.count(stage)) << "never reached " << stage;
    EXPECT_EQ(game.scene(), "mainpage");
    EXPECT_GT(banners_seen, 0) << "the banner was never up";
    for (const char* seen :
         {"Parents", "Play", "sugar/spoon", "milk", "Next", "b_stick", "abc", "colors", "next"})
        EXPECT_TRUE(checked.count(seen)) << seen << " was never judged at rest";
}

INSTANTIATE_TEST_SUITE_P(Shapes, NothingCut, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
