// The world's renderers: sprites, the plain renderers the game switches on and off, and the
// masks that hide a range of sorting orders where their shape is opaque.
#pragma once

#include "platform/runtime/component.hpp"

#include <string>

namespace candy {

// Anything drawn in the world: on/off is the component's enabled flag.
class Renderer : public Component {
public:
    int sorting_order = 0;
    bool renderer_enabled() const { return enabled(); }
};

class SpriteRenderer final : public Renderer {
public:
    static constexpr const char* kTypeName = "SpriteRenderer";
    static void reflect(Reflect<SpriteRenderer>& r);

    std::string collection;
    Color color;
    // Where the picture's middle lies from the object's origin, in the object's own units (so
    // it turns and swells with the object), as a box collider's `center` places its box. An
    // item whose resting place is fixed near a screen edge keeps its picture, and the box that
    // takes its tap, clear of the edge this way.
    Vec2 center;
    // Drawn greyed and dimmed, whatever its colour: set by what owns the sprite (a button
    // that does not answer), never read from a scene file.
    bool muted = false;

    const std::string& sprite() const { return sprite_; }
    // A name not in the collection is a scene-content error; the old sprite stays.
    void set_sprite(const std::string& name);
    nlohmann::json dump_state() const override;

    std::string sprite_;  // as read from the scene; use set_sprite at run time
};

// A plain renderer that the game only switches on and off (the pouring streams). It draws a
// sprite of a collection like SpriteRenderer.
class MeshRenderer : public Renderer {
public:
    static constexpr const char* kTypeName = "MeshRenderer";
    static void reflect(Reflect<MeshRenderer>& r);

    std::string collection;
    std::string sprite;
    Color color;
    nlohmann::json dump_state() const override;
};

// Hides, where its shape is opaque, every world sprite whose sorting order lies in
// [back, front]; what lies behind (other orders, the background) shows through. The shape is
// a sprite of a collection, drawn through the object's transform like a sprite.
class SpriteMask : public Component {
public:
    static constexpr const char* kTypeName = "SpriteMask";
    static void reflect(Reflect<SpriteMask>& r);

    std::string collection;
    std::string sprite;
    int back = 0;
    int front = 0;
    nlohmann::json dump_state() const override;
};

}  // namespace candy
