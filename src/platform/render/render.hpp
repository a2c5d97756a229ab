// Renderer, UI and particle components, the art library, and the per-frame draw list.
#pragma once

#include "platform/input/input.hpp"
#include "platform/render/draw_list.hpp"
#include "platform/runtime/component.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace candy {

// Colour lists in scene files (a particle effect's colours): [[r, g, b, a], ...].
template <>
const FieldCodec& field_codec<std::vector<Color>>();

// [SECTION] Art library

// How much of an SVG is read for its size, and the largest side a sprite may have (a side
// past it would take more memory to rasterise than a phone gives a game).
constexpr std::size_t kSvgHeaderBytes = 4096;
constexpr float kLargestSvgSide = 8192;
// The size of an SVG from the start of its text (its root tag's width and height, else its
// viewBox); when there is none that can be drawn, `problem` says why.
std::optional<Vec2> svg_header_size(std::string_view head, std::string& problem);

// The sprite collections under assets/art/<collection>/<sprite>.svg. Only the SVG headers are
// read here (sizes); rasterising is the backends' business.
class ArtLibrary {
public:
    ArtLibrary() = default;
    // Throws InputError when the folder is missing or an SVG has no readable size.
    explicit ArtLibrary(const std::filesystem::path& art_folder);
    // The sizes from a list written when the game was built ("collection/sprite width
    // height" a line), not from the SVGs: the web page starts without opening every file (its
    // painters keep the SVGs elsewhere, so the folder need not be there). Throws InputError
    // naming the line that is not such a line.
    ArtLibrary(const std::filesystem::path& art_folder, const std::filesystem::path& size_list);
    bool has(std::string_view collection, std::string_view sprite) const;
    // Native size in SVG pixels (world units x 100; reference pixels for UI art).
    std::optional<Vec2> pixel_size(std::string_view collection, std::string_view sprite) const;
    std::filesystem::path file(std::string_view collection, std::string_view sprite) const;
    std::vector<std::string> collections() const;
    std::vector<std::string> sprites(std::string_view collection) const;
    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path folder_;
    std::map<std::string, std::map<std::string, Vec2, std::less<>>, std::less<>> sizes_;
};

// [SECTION] World renderers

// Anything drawn in the world: on/off is the component's enabled flag.
class Renderer : public Component {
public:
    int sorting_order = 0;
    bool renderer_enabled() const { return enabled(); }
};

class SpriteRenderer : public Renderer {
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

// A burst of sparkles that fly out and fade. Deterministic (seeded) so runs repeat.
class ParticleSystem : public Renderer {
public:
    static constexpr const char* kTypeName = "ParticleSystem";
    static void reflect(Reflect<ParticleSystem>& r);

    std::string collection = "ui";
    std::string sprite = "sparkle";
    std::vector<Color> colors;  // picked in turn; white when empty
    int count = 24;             // particles per burst
    float lifetime = 1.0f;      // seconds
    float speed = 2.0f;         // world units per second
    float size = 1.0f;          // scale of the sprite
    float gravity = 0.0f;
    bool loop = false;  // keep emitting while playing (sugar sprinkling)
    bool play_on_awake = false;
    int seed = 1;  // the same seed, the same sparkles

    void play();
    void stop();  // stops emitting; live particles fade out
    bool is_playing() const;
    void advance(float dt);
    nlohmann::json dump_state() const override;
    void on_create() override;

    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age = 0;
        float spin = 0;
        Color color;
    };
    const std::vector<Particle>& particles() const { return particles_; }

private:
    std::vector<Particle> particles_;
    bool playing_ = false;
    float emit_clock_ = 0;
    std::uint32_t seed_ = 1;
    std::minstd_rand rng_{1};
    std::uint32_t emitted_ = 0;  // picks the colours in turn
    void emit(int n);
    float unit();  // [0, 1], the same on every toolchain (no std distributions)
};

// [SECTION] UI (screen space, in reference pixels (platform/layout), drawn over the world)

// What a UI rectangle is laid out against. Most of the UI lies in the 9:16 frame with the world;
// a corner button stays as far from its corner of the screen's clear area (Input::clear_area)
// as the scene puts it from the frame's corner, so on a tall phone it stands at the real top
// edge, below the notch, and on a tablet at the real side.
enum class ScreenAnchor { Frame, TopLeft, TopRight, BottomLeft, BottomRight };
const char* anchor_name(ScreenAnchor a);

// Written by name in scene files: "frame", "top_left", ...
template <>
const FieldCodec& field_codec<ScreenAnchor>();

class UIImage : public Component, public ScreenCover {
public:
    static constexpr const char* kTypeName = "UIImage";
    static void reflect(Reflect<UIImage>& r);

    // Rectangle in reference pixels: x, y of the top-left corner, width, height.
    float x = 0, y = 0, w = 100, h = 100;
    ScreenAnchor anchor = ScreenAnchor::Frame;
    std::string collection;
    std::string sprite;  // empty: a plain rectangle of `color`
    Color color;

    float fill_amount() const;      // the scene's value is clamped too
    void set_fill_amount(float f);  // kept within 0 to 1
    nlohmann::json dump_state() const override;
    bool covers(Vec2 reference_point) const override;

    float fill_ = 1.0f;
};

class UIText : public Component {
public:
    static constexpr const char* kTypeName = "UIText";
    static void reflect(Reflect<UIText>& r);

    float x = 0, y = 0, w = 200, h = 60;
    std::string text;
    float font_size = 40;
    Color color{0.2f, 0.1f, 0.2f, 1};
    std::string align = "center";  // "left", "center", "right"
    nlohmann::json dump_state() const override;
};

// A UI button over the image on its object: a press inside its rectangle and a release inside
// it sends `on_click` to `target` (its own object when not set), while interactable.
class UIButton : public Component, public ScreenControl {
public:
    static constexpr const char* kTypeName = "UIButton";
    static void reflect(Reflect<UIButton>& r);

    bool interactable = true;
    ObjectRef target;
    std::string on_click;
    nlohmann::json dump_state() const override;
    // The rectangle, from the UIImage on the same object (else its UIText).
    bool contains(Vec2 reference_point) const;

    bool hit(Vec2 reference_point) const override { return contains(reference_point); }
    bool accepts_press() const override { return interactable; }
    void click() override;  // sends on_click; a target that has gone is a scene-content error
};

// [SECTION] Frame steps

// Frame step 7 (with the tweens): particles move, fade and die.
void advance_particles(World& world, float dt);
// Frame step 8. The second form reuses `into`'s storage: a frame like the last allocates nothing.
DrawList build_draw_list(const World& world);
void build_draw_list(const World& world, DrawList& into);

// [SECTION] Pictures: a part of the world drawn on its own, as the game draws it

// The world items of the objects named (the last part of their path), and nothing else: no UI,
// no overlays. The camera stays as it was.
DrawList only_objects(const DrawList& frame, const std::vector<std::string>& names);
// The world rectangle the items cover (their sprites' corners through their transforms).
struct WorldBounds {
    Vec2 min, max;
};
std::optional<WorldBounds> world_bounds(const DrawList& list);

// A square picture of `size` pixels of the world around `centre`, half a side `half` world
// units: the painters draw on a 9:16 output, so the list is drawn at `width` x `height`
// with its camera widened to match and the square is cut out at (crop_x, crop_y).
struct PictureFrame {
    DrawList list;
    int width = 0, height = 0;
    int crop_x = 0, crop_y = 0, size = 0;
};
PictureFrame picture_frame(DrawList list, Vec2 centre, float half, int size);

void register_render_components(ComponentRegistry& registry);

}  // namespace candy
