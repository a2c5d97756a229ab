/*
 * Ties the world's renderers and masks to scene files and state dumps: each type names its fields
 * in `reflect` and reports them, with its enabled flag, in `dump_state`. Only the sprite renderer
 * does more, as its picture can be changed by name at run time and that name is checked against
 * the art library.
 */
#include "platform/render/renderers.hpp"

#include "platform/render/art_library.hpp"
#include "platform/runtime/math_json.hpp"
#include "platform/runtime/world.hpp"

#include <nlohmann/json.hpp>

namespace candy {

void SpriteRenderer::reflect(Reflect<SpriteRenderer>& r)
{
    // Reading a scene writes `sprite_` directly, without the check in `set_sprite`. `muted` is
    // left out, so it is no scene field.
    r.field("collection", &SpriteRenderer::collection)
        .field("sprite", &SpriteRenderer::sprite_)
        .field("color", &SpriteRenderer::color)
        .field<int>("sorting_order", &SpriteRenderer::sorting_order)
        .field("center", &SpriteRenderer::center);
}

void SpriteRenderer::set_sprite(const std::string& name)
{
    // The name is looked up in the current `collection`, so a change of both has to set
    // `collection` first.
    const ArtLibrary* art = world().services().find<ArtLibrary>();
    // A world without any art (unit tests of controllers) takes every name.
    bool known = !art || art->collections().empty() || art->has(collection, name);
    if (!known)
        throw SceneError("object \"" + object().name() + "\": sprite \"" + name +
                         "\" is not in collection \"" + collection + "\"");
    sprite_ = name;
}

nlohmann::json SpriteRenderer::dump_state() const
{
    nlohmann::json j = {{"collection", collection},
                        {"sprite", sprite_},
                        {"color", color},
                        {"enabled", enabled()},
                        {"sorting_order", sorting_order}};
    // Written only when they differ from the default: a dump without `muted` or `center` means
    // false and the origin.
    if (muted) j["muted"] = true;
    if (center != Vec2{}) j["center"] = center;
    return j;
}

void MeshRenderer::reflect(Reflect<MeshRenderer>& r)
{
    r.field("collection", &MeshRenderer::collection)
        .field("sprite", &MeshRenderer::sprite)
        .field("color", &MeshRenderer::color)
        .field<int>("sorting_order", &MeshRenderer::sorting_order);
}

nlohmann::json MeshRenderer::dump_state() const
{
    return {{"collection", collection},
            {"sprite", sprite},
            {"color", color},
            {"enabled", enabled()},
            {"sorting_order", sorting_order}};
}

void SpriteMask::reflect(Reflect<SpriteMask>& r)
{
    r.field("collection", &SpriteMask::collection)
        .field("sprite", &SpriteMask::sprite)
        .field("back", &SpriteMask::back)
        .field("front", &SpriteMask::front);
}

nlohmann::json SpriteMask::dump_state() const
{
    // The scene's two fields become one array here: back 2 and front 5 give "range": [2, 5].
    return {{"collection", collection},
            {"sprite", sprite},
            {"range", {back, front}},
            {"enabled", enabled()}};
}
}  // namespace candy
