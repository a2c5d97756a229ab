#include "app/scene_checker.hpp"

#include "app/game.hpp"
#include "platform/audio/audio.hpp"
#include "platform/engine/engine.hpp"
#include "platform/render/render.hpp"

#include <algorithm>
#include <functional>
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

    void problem(std::string text) override { report(std::move(text)); }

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
    void report(std::string what) { problems_.push_back(place_ + what); }

    Engine& engine_;
    std::string scene_;
    std::string place_;
    std::vector<std::string>& problems_;
};

void check_one(const std::filesystem::path& assets, const ComponentRegistry& registry,
               const std::string& scene, bool after_first, std::vector<std::string>& problems)
{
    EngineOptions options;
    options.assets = assets;
    options.registry = &registry;
    options.echo_log = false;
    Engine engine(options);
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
        return;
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
    for (const std::string& scene : scenes) {
        try {
            check_one(assets, registry, scene, has_first && scene != kFirstScene, problems);
        } catch (const std::exception& e) {
            problems.push_back(scene + ": " + e.what());
        }
    }
    for (const std::string& p : problems) out << p << '\n';
    if (problems.empty()) out << scenes.size() << " scenes checked, nothing missing\n";
    return problems.empty() ? 0 : 1;
}

}  // namespace candy
