#include "app/scene_checker.hpp"

#include "app/game.hpp"
#include "platform/audio/audio.hpp"
#include "platform/engine/engine.hpp"
#include "platform/input/input.hpp"
#include "platform/layout/layout.hpp"
#include "platform/render/art_library.hpp"
#include "platform/render/picture.hpp"
#include "platform/render/renderers.hpp"
#include "platform/render/ui.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace candy {

namespace {

class Checker : public SceneCheck {
public:
    Checker(Engine& engine, std::string scene, std::vector<std::string>& problems)
        : engine_(engine), scene_(std::move(scene)), problems_(problems)
    {
    }

    void at(const GameObject& o, const Component& c)
    {
        place_ = scene_ + ": " + o.path() + " (" + c.type().name + "): ";
    }

    // Objects that start inactive (a loading panel and its bar) count: the stage shows them
    // before it needs them.
    GameObject* lookup(std::string_view name) const
    {
        World& w = engine_.world();
        if (GameObject* o = w.find(name)) return o;
        return w.find_any(name);
    }

    void object(std::string_view name, std::string_view component) override
    {
        GameObject* o = lookup(name);
        if (!o) return report("no object \"" + std::string(name) + "\"");
        if (component.empty()) return;
        for (const auto& c : o->components())
            if (c->type().name == component) return;
        report("object \"" + std::string(name) + "\" has no " + std::string(component));
    }

    void sprite(std::string_view object, std::string_view sprite) override
    {
        GameObject* o = lookup(object);
        if (!o) return report("no object \"" + std::string(object) + "\"");
        std::string collection;
        if (auto* s = o->get<SpriteRenderer>())
            collection = s->collection;
        else if (auto* m = o->get<MeshRenderer>())
            collection = m->collection;
        else
            return report("object \"" + std::string(object) + "\" has no sprite renderer");
        if (!engine_.art().has(collection, sprite))
            report("object \"" + std::string(object) + "\": no sprite \"" + std::string(sprite) +
                   "\" in collection \"" + collection + "\"");
    }

    void sound(std::string_view object) override
    {
        GameObject* o = lookup(object);
        if (!o) return report("no object \"" + std::string(object) + "\"");
        auto* source = o->get<AudioSource>();
        if (!source) return report("object \"" + std::string(object) + "\" has no AudioSource");
        if (!engine_.audio().has_clip(source->clip))
            report("object \"" + std::string(object) + "\": no sound \"" + source->clip + "\"");
    }

    void tag(std::string_view tag) override
    {
        bool found = false;
        engine_.world().for_each_object([&](GameObject& o) { found = found || o.tag() == tag; });
        if (!found) report("no object tagged \"" + std::string(tag) + "\"");
    }

    void operation(const GameObject& target, std::string_view op, int arity) override
    {
        if (target.answers(op, arity)) return;
        report("\"" + target.path() + "\" has no operation \"" + std::string(op) + "\"" +
               (arity ? " taking an item number" : " without argument"));
    }

    void problem(std::string text) override { report(text); }

    // What a component without its own check still needs: its art and its clip.
    void generic(const Component& c)
    {
        const ArtLibrary& art = engine_.art();
        auto need_sprite = [&](const std::string& collection, const std::string& sprite) {
            if (!sprite.empty() && !art.has(collection, sprite))
                report("no sprite \"" + sprite + "\" in collection \"" + collection + "\"");
        };
        if (auto* s = dynamic_cast<const SpriteRenderer*>(&c))
            need_sprite(s->collection, s->sprite());
        if (auto* m = dynamic_cast<const MeshRenderer*>(&c)) need_sprite(m->collection, m->sprite);
        if (auto* i = dynamic_cast<const UIImage*>(&c)) need_sprite(i->collection, i->sprite);
        if (auto* k = dynamic_cast<const SpriteMask*>(&c)) need_sprite(k->collection, k->sprite);
        if (auto* a = dynamic_cast<const AudioSource*>(&c))
            if (!a->clip.empty() && !engine_.audio().has_clip(a->clip))
                report("no sound \"" + a->clip + "\"");
    }

private:
    void report(const std::string& what) { problems_.push_back(place_ + what); }

    Engine& engine_;
    std::string scene_;
    std::string place_;
    std::vector<std::string>& problems_;
};

// [SECTION] Nothing to tap under the banner

// How long a checked scene plays so that its controller has asked for its banner (the
// simulated networks fill banners at once here).
constexpr int kBannerFrames = 30;

struct Rect {
    float x, y, w, h;
    bool overlaps(const Rect& o) const
    {
        return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
};

// A banner's rectangle in the simulation's state: [x, y, w, h].
void from_json(const nlohmann::json& j, Rect& r)
{
    r = {j.at(0).get<float>(), j.at(1).get<float>(), j.at(2).get<float>(), j.at(3).get<float>()};
}

std::string describe(const Rect& r)
{
    auto n = [](float v) { return std::to_string(static_cast<int>(std::lround(v))); };
    return n(r.x) + ", " + n(r.y) + " " + n(r.w) + " x " + n(r.h);
}

struct TapTarget {
    std::string path;
    Rect rect;  // reference pixels of the 9:16 frame
};

// Everything a finger can take as the scene file lays it out: each collider on an active
// object with some width (a panel scaled shut takes no tap), enabled or not, since a stage
// switches colliders on when their turn comes.
std::vector<TapTarget> tap_targets(World& world,
                                   const std::set<std::pair<std::uint32_t, std::uint32_t>>& skip)
{
    const float ppu = kReferenceView.pixels_per_unit();  // reference pixels a world unit
    std::vector<TapTarget> out;
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        if (!o.active_self()) return;
        if (auto* box = o.get<BoxCollider>()) {
            auto [lo, hi] = box->world_bounds();
            if (hi.x - lo.x > 1e-4f && hi.y - lo.y > 1e-4f) {
                const Vec2 corner = kReferenceView.world_to_screen({lo.x, hi.y});  // top left
                const Rect r{corner.x, corner.y, (hi.x - lo.x) * ppu, (hi.y - lo.y) * ppu};
                out.push_back({o.path(), r});
            }
        }
        for (std::size_t i = 0; i < o.child_count(); ++i) walk(o.child(i));
    };
    for (GameObject* root : world.roots())
        if (!skip.count({root->id().index, root->id().generation})) walk(*root);
    return out;
}

// The banners shown once the scene has played a moment; each tap target under one is a line.
// Returns whether any banner showed.
bool check_banner(Engine& engine, const std::string& scene, const std::vector<TapTarget>& targets,
                  std::vector<std::string>& problems)
{
    for (int i = 0; i < kBannerFrames && engine.world().scene_name() == scene; ++i)
        engine.frame(1.0f / 60.0f);
    const nlohmann::json banners = banners_shown(engine);
    for (const auto& banner : banners) {
        const Rect b = banner["rect"].get<Rect>();
        for (const TapTarget& t : targets) {
            if (!t.rect.overlaps(b)) continue;
            std::string line = scene + ": " + t.path + ": a tap target (" + describe(t.rect) +
                               ") lies under the " + banner["position"].get<std::string>() +
                               " banner (" + describe(b) + ")";
            if (std::find(problems.begin(), problems.end(), line) == problems.end())
                problems.push_back(std::move(line));
        }
    }
    return !banners.empty();
}

std::unique_ptr<Engine> checking_engine(const std::filesystem::path& assets,
                                        const ComponentRegistry& registry)
{
    EngineOptions options;
    options.assets = assets;
    options.registry = &registry;
    options.echo_log = false;
    auto engine = std::make_unique<Engine>(options);
    // Banners fill at once, so that what a scene's ads object asks for shows in its first frames.
    install_ads(*engine, JsonDoc::parse(R"({"primary": {"banner": {"latency": 0}},
                                           "secondary": {"banner": {"latency": 0}}})",
                                        "the scene checker's ads"));
    return engine;
}

// A banner asked for by one scene stays over the next ones until one hides it: the scene is
// played after `lead_in`, as a player comes to it, and checked under what still shows.
void check_banner_after(const std::filesystem::path& assets, const ComponentRegistry& registry,
                        const std::string& lead_in, const std::string& scene,
                        std::vector<std::string>& problems)
{
    auto engine = checking_engine(assets, registry);
    World& world = engine->world();
    try {
        engine->start(kFirstScene);
        engine->frame(1.0f / 60.0f);
        world.load_scene_now(lead_in);
        for (int i = 0; i < kBannerFrames; ++i) engine->frame(1.0f / 60.0f);
        std::set<std::pair<std::uint32_t, std::uint32_t>> before;
        for (GameObject* r : world.roots()) before.insert({r->id().index, r->id().generation});
        world.load_scene_now(scene);
        check_banner(*engine, scene, tap_targets(world, before), problems);
    } catch (const InputError&) {
        // Reported when the scenes themselves are checked.
    }
}

// Returns whether the scene shows a banner of its own asking.
bool check_one(const std::filesystem::path& assets, const ComponentRegistry& registry,
               const std::string& scene, bool after_first, std::vector<std::string>& problems)
{
    auto owned = checking_engine(assets, registry);
    Engine& engine = *owned;
    World& world = engine.world();

    if (after_first) {
        try {
            engine.start(kFirstScene);
            engine.frame(1.0f / 60.0f);  // its scene-start calls mark what stays
        } catch (const InputError&) {
            // Reported when the first scene itself is checked.
        }
    }
    // Roots from before the load that are still there came with the first scene: they are
    // checked with it, not again here.
    std::set<std::pair<std::uint32_t, std::uint32_t>> before;
    for (GameObject* r : world.roots()) before.insert({r->id().index, r->id().generation});
    try {
        world.load_scene_now(scene);
    } catch (const InputError& e) {
        problems.push_back(e.what());
        return false;
    }

    Checker checker(engine, scene, problems);
    for (GameObject* root : world.roots()) {
        if (before.count({root->id().index, root->id().generation})) continue;
        std::function<void(GameObject&)> walk = [&](GameObject& o) {
            for (const auto& c : o.components()) {
                checker.at(o, *c);
                if (c->type().check)
                    c->type().check(*c, checker);
                else
                    checker.generic(*c);
            }
            for (std::size_t i = 0; i < o.child_count(); ++i) walk(o.child(i));
        };
        walk(*root);
    }
    return check_banner(engine, scene, tap_targets(world, before), problems);
}

}  // namespace

int check_scenes(const std::filesystem::path& assets, const ComponentRegistry& registry,
                 std::ostream& out)
{
    std::filesystem::path folder = assets / "scenes";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        out << folder.string() << ": no scenes folder\n";
        return 1;
    }
    std::vector<std::string> scenes;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            scenes.push_back(entry.path().stem().string());
    std::sort(scenes.begin(), scenes.end());
    bool has_first = std::find(scenes.begin(), scenes.end(), kFirstScene) != scenes.end();

    std::vector<std::string> problems;
    std::vector<std::string> banner_scenes;
    for (const std::string& scene : scenes) {
        try {
            if (check_one(assets, registry, scene, has_first && scene != kFirstScene, problems))
                banner_scenes.push_back(scene);
        } catch (const std::exception& e) {
            problems.push_back(scene + ": " + e.what());
        }
    }
    if (has_first)
        for (const std::string& lead_in : banner_scenes)
            for (const std::string& scene : scenes) {
                if (scene == lead_in || scene == kFirstScene) continue;
                try {
                    check_banner_after(assets, registry, lead_in, scene, problems);
                } catch (const std::exception& e) {
                    problems.push_back(scene + ": " + e.what());
                }
            }
    for (const std::string& p : problems) out << p << '\n';
    if (problems.empty()) out << scenes.size() << " scenes checked, nothing missing\n";
    return problems.empty() ? 0 : 1;
}

}  // namespace candy
