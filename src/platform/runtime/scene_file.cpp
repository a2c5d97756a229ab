// Scene files: read and check the whole file first, then build. A file with any fault is
// reported with the file and the place in it, and nothing of it is used.
#include "platform/runtime/asset_source.hpp"
#include "platform/runtime/json_file.hpp"
#include "platform/runtime/math_json.hpp"
#include "platform/runtime/world.hpp"
#include "platform/runtime/world_impl.hpp"

#include <nlohmann/json.hpp>

#include <limits>
#include <set>

namespace candy {

// A scene whose document parse_scene has checked. objects() indexes the root without looking for
// the key, so a document must pass the check for "objects" before it is put in here.
struct SceneDescription {
    std::string name;
    JsonDoc doc;  // checked
    const nlohmann::json& objects() const { return doc.root()["objects"]; }
};

namespace {

// The keys check_object lets through. A new key needs its check there and its reading in
// build_scene as well, or it is accepted and then ignored.
const std::set<std::string, std::less<>> kObjectKeys = {
    "name", "tag", "active", "position", "rotation", "scale", "components", "children"};

// The real scenes hold a few hundred objects; this many is a broken or hostile file.
constexpr std::size_t kMaxObjects = 10000;
// An object of the real scenes has at most three components; each is drawn or run every frame.
constexpr std::size_t kMaxComponents = 8;
// The stage is 10 units tall and what waits off it stands at x = +-8; the largest scale of the
// real scenes is 40 (a dim over the whole screen). Far beyond these a scene means nothing a
// player could see: a sprite's corners lie past any count of pixels.
constexpr float kMostPosition = 10000;
constexpr float kMostScale = 1000;

// [x, y] takes z from `fallback_z_from`: 0 for a position, 1 for a scale; each from -most to most.
Vec3 read_vec3(const nlohmann::json& j, Vec3 fallback_z_from, float most)
{
    // The checker and build_scene both read through here with the same limits, so a value that
    // passed the check does not throw halfway through a build.
    if (!j.is_array() || (j.size() != 2 && j.size() != 3))
        throw JsonValueError("expected [x, y] or [x, y, z], got " + json_shown(j));
    // With the fallback {0, 0, 1} a scale of [2, 3] becomes {2, 3, 1}; a z of 0 would flatten the
    // object.
    return {json_float(j[0], -most, most), json_float(j[1], -most, most),
            j.size() == 3 ? json_float(j[2], -most, most) : fallback_z_from.z};
}

Vec3 read_rotation(const nlohmann::json& j)
{
    // A bare number turns the object about z, the usual case in 2D: 90 becomes {0, 0, 90}. Angles
    // have no limit but a float's range.
    if (j.is_number()) return {0, 0, json_float(j)};
    return read_vec3(j, {}, std::numeric_limits<float>::max());
}

// Checks a document in two passes: collect must have walked the whole tree before check_objects
// starts, because a reference may name an object further down the file. It keeps references to the
// registry and the document, so both must stay in place while it works.
class Checker {
public:
    Checker(const ComponentRegistry& registry, const JsonDoc& doc) : registry_(registry), doc_(doc)
    {
    }

    [[noreturn]] void fail(const nlohmann::json& at, const std::string& where,
                           const std::string& what) const
    {
        doc_.fail(at, where + ": " + what);
    }

    // First pass: every name and path, so references can be checked.
    void collect(const nlohmann::json& objects, const std::string& prefix)
    {
        // Wrong shapes are passed over in this pass; check_objects meets them again and reports
        // them with their full key path.
        if (!objects.is_array()) return;
        for (const auto& o : objects) {
            // The count runs on through the nested calls and includes malformed entries, so the
            // limit is for the whole file: the 10001st entry fails.
            if (++objects_ > kMaxObjects)
                fail(o, "objects", "more than " + std::to_string(kMaxObjects) + " objects");
            if (!o.is_object() || !o.contains("name") || !o["name"].is_string()) continue;
            std::string name = o["name"];
            // An object "lid" under "pot" is known by the name "lid" and the path "pot/lid".
            // Duplicates fall together in the sets, so a reference to a repeated name passes.
            std::string path = prefix.empty() ? name : prefix + "/" + name;
            names_.insert(name);
            paths_.insert(path);
            // The recursion is as deep as the file's nesting, which JsonDoc::parse has already
            // capped.
            if (o.contains("children") && o["children"].is_array()) collect(o["children"], path);
        }
    }

    void check_objects(const nlohmann::json& objects, const std::string& where)
    {
        if (!objects.is_array()) fail(objects, where, "expected an array of objects");
        for (std::size_t i = 0; i < objects.size(); ++i)
            check_object(objects[i], where + "[" + std::to_string(i) + "]");
    }

    void check_object(const nlohmann::json& o, const std::string& where)
    {
        if (!o.is_object()) fail(o, where, "expected an object");
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!kObjectKeys.count(it.key())) fail(*it, where, "unknown key \"" + it.key() + "\"");
        if (!o.contains("name") || !o["name"].is_string() || o["name"].get<std::string>().empty())
            fail(o, where, "every object needs a \"name\"");
        std::string here = where + " (\"" + o["name"].get<std::string>() + "\")";
        // Runs a reader on an optional key and drops the result; only the throw matters. The
        // reader's message has no place in it, so the key path and the position in the file are
        // added here.
        const auto check = [&](const char* key, auto read) {
            auto it = o.find(key);
            if (it == o.end()) return;
            try {
                read(*it);
            } catch (const JsonValueError& e) {
                fail(*it, here + "." + key, e.what());
            }
        };
        check("tag", [](const nlohmann::json& j) { (void)json_string(j); });
        check("active", [](const nlohmann::json& j) { (void)json_bool(j); });
        check("position", [](const nlohmann::json& j) { (void)read_vec3(j, {}, kMostPosition); });
        check("rotation", [](const nlohmann::json& j) { (void)read_rotation(j); });
        check("scale", [](const nlohmann::json& j) { (void)read_vec3(j, {0, 0, 1}, kMostScale); });
        if (o.contains("components")) {
            const auto& cs = o["components"];
            if (!cs.is_array()) fail(cs, here + ".components", "expected an array");
            if (cs.size() > kMaxComponents)
                fail(cs, here + ".components",
                     "more than " + std::to_string(kMaxComponents) + " components on one object");
            for (std::size_t i = 0; i < cs.size(); ++i)
                check_component(cs[i], here + ".components[" + std::to_string(i) + "]");
        }
        if (o.contains("children")) check_objects(o["children"], here + ".children");
    }

    void check_component(const nlohmann::json& c, const std::string& where)
    {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
            fail(c, where, "a component needs a \"type\"");
        std::string type = c["type"];
        const TypeInfo* info = registry_.find(type);
        if (!info) fail(c["type"], where, "unknown component type \"" + type + "\"");
        // A throwaway component of the type, on no object, takes the values, so that the field's
        // own codec and range decide what is valid.
        std::unique_ptr<Component> trial = info->create();
        for (auto it = c.begin(); it != c.end(); ++it) {
            if (it.key() == "type") continue;
            if (it.key() == "enabled") {
                if (!it->is_boolean())
                    fail(*it, where + ".enabled", "expected true or false, got " + json_shown(*it));
                continue;
            }
            const FieldInfo* f = info->field(it.key());
            if (!f) fail(*it, where, type + " has no field \"" + it.key() + "\"");
            // A reference given as a string is looked up among the collected names, as no object
            // exists yet to resolve it to. Any other kind of value goes on to the codec below.
            if (f->is_reference && it->is_string()) {
                std::string ref = *it;
                // A slash makes it a path from a root object, otherwise it is a bare name; resolve
                // in build_scene splits the two cases the same way.
                bool known =
                    ref.find('/') != std::string::npos ? paths_.count(ref) : names_.count(ref);
                if (!known)
                    fail(*it, where + "." + it.key(), "no object \"" + ref + "\" in this scene");
                continue;
            }
            try {
                // The resolver gives an empty reference, since there is nothing to find during the
                // check. The catch takes every standard exception, so an error from a module's own
                // codec gets its place too.
                f->read(*trial, *it, [](const std::string&) { return ObjectRef{}; });
            } catch (const std::exception& e) {
                fail(*it, where + "." + it.key(), e.what());
            }
        }
    }

private:
    const ComponentRegistry& registry_;
    const JsonDoc& doc_;
    std::size_t objects_ = 0;
    std::set<std::string> names_;
    std::set<std::string> paths_;
};

}  // namespace

std::shared_ptr<SceneDescription> World::parse_scene(const std::string& name) const
{
    // The name becomes part of a path, so separators and ".." are refused: "a/b" throws before
    // anything is read.
    if (name.empty() || name.find('/') != std::string::npos ||
        name.find('\\') != std::string::npos || name.find("..") != std::string::npos)
        throw InputError("bad scene name \"" + name + "\"");
    if (!impl_->assets) throw InputError("scene " + name + ": no assets to read it from");
    const std::string path = "scenes/" + name + ".json";
    std::string text = impl_->assets->read(path, JsonLimits{}.max_bytes);
    // The text is read again on each call and compared, so an edited file or another registry
    // leads to a new parse, while an unchanged one gives back the same shared description.
    Impl::ParsedScene& parsed = impl_->parsed_scenes[path];
    if (parsed.scene && parsed.registry == impl_->registry && parsed.text == text)
        return parsed.scene;
    // Emptied before the parse: if anything below throws, no outdated scene stays under this path.
    parsed = {};
    JsonDoc doc = JsonDoc::parse(text, impl_->assets->shown(path));
    // Must come before the checker is made, which dereferences the registry.
    if (!impl_->registry) throw InputError(doc.file() + ": no component registry to build it with");
    Checker checker(*impl_->registry, doc);
    const nlohmann::json& top = doc.root();
    if (!top.is_object() || !top.contains("objects"))
        checker.fail(top, "top level", "expected an object with \"objects\"");
    for (auto it = top.begin(); it != top.end(); ++it)
        if (it.key() != "objects" && it.key() != "name" && it.key() != "comment")
            checker.fail(*it, "top level", "unknown key \"" + it.key() + "\"");
    checker.collect(top["objects"], "");
    checker.check_objects(top["objects"], "objects");
    auto scene = std::make_shared<SceneDescription>();
    scene->name = name;
    // The checker refers to doc, so the move has to wait until its last check is done.
    scene->doc = std::move(doc);
    parsed = {std::move(text), impl_->registry, scene};
    return scene;
}

// Builds in three rounds: all objects and components, then the component fields, then activation.
// It relies on the checks of parse_scene and does not repeat them: a type or field the registry
// lacks would be a null pointer here.
void World::build_scene(const SceneDescription& scene)
{
    // A component waiting for its fields and the JSON they come from. The JSON pointer leads into
    // the scene's document, which must therefore outlive the call.
    struct Built {
        Component* component;
        const nlohmann::json* json;
    };
    std::vector<Built> built;
    std::vector<GameObject*> created_roots;
    std::unordered_map<std::string, GameObject*> first_by_name;

    // Components are created without their creation calls: those come once the whole tree
    // exists and references are resolved.
    std::function<void(const nlohmann::json&, GameObject*)> make = [&](const nlohmann::json& j,
                                                                       GameObject* parent) {
        GameObject& o = create_object(j["name"].get<std::string>(), parent);
        if (!parent) created_roots.push_back(&o);
        // emplace keeps the first entry, and a parent is made before its children, so a repeated
        // name means the object that comes first in the file.
        first_by_name.emplace(o.name(), &o);
        o.tag_ = j.value("tag", std::string());
        o.active_ = j.value("active", true);
        if (j.contains("position"))
            o.transform_->position = read_vec3(j["position"], {}, kMostPosition);
        if (j.contains("rotation")) o.transform_->rotation = read_rotation(j["rotation"]);
        if (j.contains("scale")) o.transform_->scale = read_vec3(j["scale"], {0, 0, 1}, kMostScale);
        if (j.contains("components"))
            for (const auto& cj : j["components"]) {
                const TypeInfo* info = impl_->registry->find(cj["type"].get<std::string>());
                auto c = info->create();
                c->object_ = &o;
                c->type_ = info;
                c->enabled_ = cj.value("enabled", true);
                // Taken before the move, which leaves c empty; the object owns the component from
                // then on.
                Component* raw = c.get();
                o.components_.push_back(std::move(c));
                impl_->register_component(*raw);
                built.push_back({raw, &cj});
            }
        if (j.contains("children"))
            for (const auto& cj : j["children"]) make(cj, &o);
    };
    for (const auto& j : scene.objects()) make(j, nullptr);

    auto resolve = [&](const std::string& ref) -> ObjectRef {
        // For "pot/lid/knob" the root must be named "pot"; the loop then steps to its child "lid"
        // and on to "knob", where no slash is left. If a step finds no child, the next root of the
        // same name is tried.
        if (ref.find('/') != std::string::npos) {
            for (GameObject* r : created_roots) {
                std::string_view path = ref;
                std::size_t slash = path.find('/');
                if (r->name() != path.substr(0, slash)) continue;
                GameObject* at = r;
                while (at && slash != std::string_view::npos) {
                    path = path.substr(slash + 1);
                    slash = path.find('/');
                    at = at->find_child(path.substr(0, slash));
                }
                if (at) return at->ref();
            }
            return {};
        }
        auto it = first_by_name.find(ref);
        return it == first_by_name.end() ? ObjectRef{} : it->second->ref();
    };
    // A second round, because a field may refer to an object made after its own component. "type"
    // and "enabled" were used in the first round and are no reflected fields.
    for (auto& b : built)
        for (auto it = b.json->begin(); it != b.json->end(); ++it) {
            if (it.key() == "type" || it.key() == "enabled") continue;
            b.component->type().field(it.key())->read(*b.component, *it, resolve);
        }
    // Last, so that whatever activation runs finds the fields filled in. Roots that are inactive
    // are left alone.
    for (GameObject* r : created_roots)
        if (r->active_in_hierarchy()) impl_->activate(*r);
}

}  // namespace candy
