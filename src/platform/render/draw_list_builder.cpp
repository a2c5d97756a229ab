// Frame step 8: the draw list from the world's drawing components.
//
// [SECTION] The builder's memory   what is kept between frames, so a steady frame allocates nothing
// [SECTION] Items                  one drawing component's items, by kind
// [SECTION] A frame's list         gathered in scene order, the border added, the world sorted

#include "platform/render/draw_list_builder.hpp"

#include "platform/input/input.hpp"
#include "platform/render/art_library.hpp"
#include "platform/render/particles.hpp"
#include "platform/render/renderers.hpp"
#include "platform/render/text_fit.hpp"
#include "platform/render/ui.hpp"
#include "platform/runtime/world.hpp"
#include "platform/text/words.hpp"

#include <algorithm>
#include <unordered_map>

namespace candy {

namespace {

// [SECTION] The builder's memory

// Empties a reused item: its strings keep their storage. Field by field, as a whole new item
// and four string moves cost a steady frame more than the rest of an item's making; a field
// added to DrawItem is reset here too.
void reset(DrawItem& d)
{
    static const DrawItem blank{};
    d.kind = blank.kind;
    d.collection.clear();
    d.sprite.clear();
    d.color = blank.color;
    d.transform = blank.transform;
    d.size = blank.size;
    d.sorting_order = blank.sorting_order;
    d.depth = blank.depth;
    d.muted = blank.muted;
    d.mask_back = blank.mask_back;
    d.mask_front = blank.mask_front;
    d.x = blank.x, d.y = blank.y, d.w = blank.w, d.h = blank.h;
    d.fill = blank.fill;
    d.text.clear();
    d.font_size = blank.font_size;
    d.align = blank.align;
    d.object.clear();
}

DrawItem& next_item(std::vector<DrawItem>& items, std::size_t& used)
{
    if (used == items.size()) {
        ++used;
        return items.emplace_back();
    }
    DrawItem& d = items[used++];
    reset(d);
    return d;
}

// "root/child/name", written into `out` without a new string per level.
void write_path(const GameObject& o, std::string& out)
{
    const GameObject* chain[64];
    std::size_t n = 0;
    for (const GameObject* at = &o; at; at = at->parent()) {
        if (n == std::size(chain)) {  // deeper than any scene: the plain way
            out = o.path();
            return;
        }
        chain[n++] = at;
    }
    out.clear();
    while (n-- > 0) {
        out += chain[n]->name();
        if (n) out += '/';
    }
}

// What a frame's draw list is built from, kept between frames so that a steady frame
// allocates nothing: the drawing components found, their place in the scene, and the items.
class Drawer {
public:
    // Frame step 8 into `out`, whose storage is reused.
    void build(const World& world, DrawList& out);

private:
    enum class Source : std::uint8_t { Sprite, Mesh, Mask, Particles, Image, Text };
    struct Found {
        const Component* component;
        Source source;
        std::uint32_t key_at, key_size;  // the object's place in scene order, in `keys_`
        // Its place among its object's components, which keep the order they were made in.
        std::uint32_t place;
    };
    // World items by how they are drawn: sorting order, then the farther (larger z) first,
    // so nearer is drawn over it, then scene order; the same object's keep their own order.
    struct Sorted {
        int sorting_order;
        float depth;
        std::uint32_t order;
        std::uint32_t item;
    };
    // Each drawing component's art size as last looked up, kept while its collection and
    // sprite stay those (a component gone leaves an entry that no longer matches anything).
    struct Size {
        const ArtLibrary* art = nullptr;
        std::string collection, sprite;
        Vec2 size;
    };

    void start(const World& world, DrawList& out);
    void gather(const World& world, const TypeInfo& type, Source source);
    // Whether a's object comes before b's in scene order (depth first, parents before children).
    bool scene_before(const Found& a, const Found& b) const;
    Vec2 size_of(const Component& c, const std::string& collection, const std::string& sprite);

    DrawItem& next_world_item() { return next_item(items_, used_); }
    DrawItem& next_ui_item(DrawList& out) { return next_item(out.ui, ui_used_); }
    // Sorted in with the world's items of this frame.
    void add_world(const DrawItem& d);
    void world_item(DrawItem& d, const Component& c, const std::string& collection,
                    const std::string& sprite, Color color, int sorting_order);

    void sprite_item(const SpriteRenderer& r);
    void mesh_item(const MeshRenderer& m);
    void mask_item(const SpriteMask& k);
    void particle_items(const ParticleSystem& ps);
    void image_item(const UIImage& img, DrawList& out);
    void text_item(const UIText& txt, DrawList& out);
    void list_items(DrawList& out);
    void border_items(const World& world, DrawList& out);
    void sort_world(DrawList& out);

    std::unordered_map<const Component*, Size> sizes_;
    std::vector<Found> found_;
    std::vector<std::uint64_t> keys_;
    std::vector<DrawItem> items_;  // world items, unsorted; the first `used_` are this frame's
    std::size_t used_ = 0;
    std::vector<Sorted> sorted_;

    // This frame's: the art, the UI items made so far, and the scene order of the object whose
    // items are being made.
    const ArtLibrary* art_ = nullptr;
    const Words* words_ = nullptr;
    std::size_t ui_used_ = 0;
    std::uint32_t order_ = 0;
};

// [SECTION] Items

// The art's size for a component, from the drawer's memo (the art's own lookup walks two maps
// of names, a good part of a steady frame's list).
Vec2 Drawer::size_of(const Component& c, const std::string& collection, const std::string& sprite)
{
    // Scenes have some hundreds of drawing components; a memo grown far past that has mostly
    // gone ones.
    constexpr std::size_t kMostRemembered = 8192;
    if (sizes_.size() > kMostRemembered) sizes_.clear();
    Size& m = sizes_[&c];
    if (m.art != art_ || m.collection != collection || m.sprite != sprite) {
        m.art = art_;
        m.collection = collection;
        m.sprite = sprite;
        m.size = sprite_world_size(art_, collection, sprite);
    }
    return m.size;
}

void Drawer::add_world(const DrawItem& d)
{
    sorted_.push_back({d.sorting_order, d.depth, order_, static_cast<std::uint32_t>(used_ - 1)});
}

void Drawer::world_item(DrawItem& d, const Component& c, const std::string& collection,
                        const std::string& sprite, Color color, int sorting_order)
{
    const GameObject& o = c.object();
    d.kind = DrawKind::Sprite;
    d.collection = collection;
    d.sprite = sprite;
    d.color = color;
    d.transform = o.world_matrix();
    d.size = size_of(c, collection, sprite);
    d.sorting_order = sorting_order;
    d.depth = d.transform.t.z;
    d.muted = false;
    write_path(o, d.object);
}

void Drawer::sprite_item(const SpriteRenderer& r)
{
    if (r.sprite().empty()) return;
    DrawItem& d = next_world_item();
    world_item(d, r, r.collection, r.sprite(), r.color, r.sorting_order);
    if (r.center != Vec2{}) d.transform.t = d.transform.apply({r.center.x, r.center.y, 0});
    d.muted = r.muted;
    add_world(d);
}

void Drawer::mesh_item(const MeshRenderer& m)
{
    DrawItem& d = next_world_item();
    world_item(d, m, m.collection, m.sprite, m.color, m.sorting_order);
    add_world(d);
}

void Drawer::mask_item(const SpriteMask& k)
{
    DrawItem& d = next_world_item();
    world_item(d, k, k.collection, k.sprite, Color{}, k.front);
    d.kind = DrawKind::Mask;
    d.mask_back = k.back;
    d.mask_front = k.front;
    add_world(d);
}

void Drawer::particle_items(const ParticleSystem& ps)
{
    const GameObject& o = ps.object();
    Vec2 size = size_of(ps, ps.collection, ps.sprite);
    float life = ps.lifetime > 0 ? ps.lifetime : 0.0001f;
    const std::size_t first = used_;
    for (const auto& p : ps.particles()) {
        float t = std::clamp(p.age / life, 0.0f, 1.0f);
        // Sparkles shrink a little and fade out over their life.
        float scale = ps.size * (1.0f - 0.5f * t);
        DrawItem& d = next_world_item();
        d.collection = ps.collection;
        d.sprite = ps.sprite;
        d.color = p.color;
        d.color.a *= 1.0f - t;
        d.transform = Affine::trs(p.position, {0, 0, p.spin * p.age}, {scale, scale, 1});
        d.size = size;
        d.sorting_order = ps.sorting_order;
        d.depth = p.position.z;
        if (used_ - 1 == first)
            write_path(o, d.object);
        else
            d.object = items_[first].object;
        add_world(d);
    }
}

void Drawer::image_item(const UIImage& img, DrawList& out)
{
    UiRect r = img.rect();
    DrawItem& d = next_ui_item(out);
    d.kind = DrawKind::UiImage;
    d.collection = img.collection;
    d.sprite = img.sprite;
    d.color = img.color;
    d.x = r.x, d.y = r.y, d.w = r.w, d.h = r.h;
    d.fill = img.fill_amount();
    write_path(img.object(), d.object);
}

void Drawer::text_item(const UIText& txt, DrawList& out)
{
    UiRect r = txt.rect();
    DrawItem& d = next_ui_item(out);
    d.kind = DrawKind::UiText;
    d.color = txt.color;
    d.x = r.x, d.y = r.y, d.w = r.w, d.h = r.h;
    d.text = txt.words && words_ ? words_->tr(txt.text) : txt.text;
    d.font_size = txt.font_size;
    fit_item(d);
    d.align = txt.align == "left"    ? TextAlign::Left
              : txt.align == "right" ? TextAlign::Right
                                     : TextAlign::Center;
    write_path(txt.object(), d.object);
}

// The quiet border beside the picture on a screen wider than the art is made for: over the
// world and the UI, so nothing waiting off stage is seen there, and under the ads and the
// panels over the game, which dim the whole screen.
void Drawer::border_items(const World& world, DrawList& out)
{
    const Input* in = world.services().find<Input>();
    if (!in) return;
    const Border border = in->border_area();
    const Camera* cam = main_camera(world);
    const Color colour = cam ? cam->border : Camera::kBorder;
    // Reaching well past the screen's edges, so no painter's rounding of them leaves a
    // column of the world showing there.
    constexpr float kPast = kReferenceWidth;
    const ReferenceBox left = border.left, right = border.right;
    if (!left.empty())
        next_ui_item(out) = ui_rect(left.x0 - kPast, left.y0 - kPast, left.x1 - left.x0 + kPast,
                                    left.y1 - left.y0 + 2 * kPast, colour, "border");
    if (!right.empty())
        next_ui_item(out) = ui_rect(right.x0, right.y0 - kPast, right.x1 - right.x0 + kPast,
                                    right.y1 - right.y0 + 2 * kPast, colour, "border");
}

// [SECTION] A frame's list

// The drawing types' tables are made as the program starts rather than in the first frame
// that looks for them: a frame then makes no allocation of its own.
[[maybe_unused]] const bool kDrawTypesMade =
    (type_info<Camera>(), type_info<SpriteRenderer>(), type_info<MeshRenderer>(),
     type_info<SpriteMask>(), type_info<ParticleSystem>(), type_info<UIImage>(),
     type_info<UIText>(), true);

// Only the components that draw, from the world's per-type lists; what an inactive object (or
// one under an inactive parent) holds is not drawn.
void Drawer::gather(const World& world, const TypeInfo& type, Source source)
{
    for (const Component* c : world.components_of(type)) {
        if (c->removed() || !c->enabled()) continue;
        const GameObject& o = c->object();
        if (!o.active_in_hierarchy()) continue;
        const auto at = static_cast<std::uint32_t>(keys_.size());
        for (const GameObject* p = &o; p; p = p->parent()) keys_.push_back(p->sibling_order());
        std::reverse(keys_.begin() + at, keys_.end());
        std::uint32_t place = 0;
        while (o.components()[place].get() != c) ++place;
        found_.push_back({c, source, at, static_cast<std::uint32_t>(keys_.size() - at), place});
    }
}

bool Drawer::scene_before(const Found& a, const Found& b) const
{
    const std::uint64_t* ka = keys_.data() + a.key_at;
    const std::uint64_t* kb = keys_.data() + b.key_at;
    const std::uint32_t n = std::min(a.key_size, b.key_size);
    for (std::uint32_t i = 0; i < n; ++i)
        if (ka[i] != kb[i]) return ka[i] < kb[i];
    if (a.key_size != b.key_size) return a.key_size < b.key_size;
    return a.place < b.place;  // one object's in their order
}

void Drawer::sort_world(DrawList& out)
{
    std::stable_sort(sorted_.begin(), sorted_.end(), [](const Sorted& a, const Sorted& b) {
        if (a.sorting_order != b.sorting_order) return a.sorting_order < b.sorting_order;
        if (a.depth != b.depth) return a.depth > b.depth;
        return a.order < b.order;
    });
    out.world.resize(sorted_.size());
    for (std::size_t i = 0; i < sorted_.size(); ++i) out.world[i] = items_[sorted_[i].item];
}

// A list like the last one keeps its items' storage; the camera and the screen's insets are this
// frame's.
void Drawer::start(const World& world, DrawList& out)
{
    {
        std::vector<DrawItem> w = std::move(out.world), u = std::move(out.ui),
                              o = std::move(out.overlay);
        out = DrawList{};
        out.world = std::move(w);
        out.ui = std::move(u);
        out.overlay = std::move(o);
        out.overlay.clear();
    }
    if (const Camera* cam = main_camera(world)) {
        out.camera_half_height = cam->half_height;
        Vec3 eye = cam->object().position();
        out.camera_center = {eye.x, eye.y};
    }
    if (const Input* in = world.services().find<Input>()) out.insets = in->safe_insets();

    art_ = world.services().find<ArtLibrary>();
    words_ = world.services().find<Words>();
    found_.clear();
    keys_.clear();
    sorted_.clear();
    used_ = 0;
    ui_used_ = 0;
    order_ = 0;
}

// Each component's items, in scene order: the world's to be sorted, the UI's as they come.
void Drawer::list_items(DrawList& out)
{
    const GameObject* last = nullptr;
    for (const Found& f : found_) {
        const GameObject& o = f.component->object();
        if (&o != last) {
            if (last) ++order_;
            last = &o;
        }
        switch (f.source) {
            case Source::Sprite:
                sprite_item(static_cast<const SpriteRenderer&>(*f.component));
                break;
            case Source::Mesh:
                mesh_item(static_cast<const MeshRenderer&>(*f.component));
                break;
            case Source::Mask:
                mask_item(static_cast<const SpriteMask&>(*f.component));
                break;
            case Source::Particles:
                particle_items(static_cast<const ParticleSystem&>(*f.component));
                break;
            case Source::Image:
                image_item(static_cast<const UIImage&>(*f.component), out);
                break;
            case Source::Text:
                text_item(static_cast<const UIText&>(*f.component), out);
                break;
        }
    }
}

void Drawer::build(const World& world, DrawList& out)
{
    start(world, out);
    gather(world, type_info<SpriteRenderer>(), Source::Sprite);
    gather(world, type_info<MeshRenderer>(), Source::Mesh);
    gather(world, type_info<SpriteMask>(), Source::Mask);
    gather(world, type_info<ParticleSystem>(), Source::Particles);
    gather(world, type_info<UIImage>(), Source::Image);
    gather(world, type_info<UIText>(), Source::Text);
    std::sort(found_.begin(), found_.end(),
              [this](const Found& a, const Found& b) { return scene_before(a, b); });
    list_items(out);
    border_items(world, out);
    out.ui.resize(ui_used_);
    sort_world(out);
}

}  // namespace

void build_draw_list(const World& world, DrawList& out)
{
    static thread_local Drawer drawer;
    drawer.build(world, out);
}

DrawList build_draw_list(const World& world)
{
    DrawList list;
    build_draw_list(world, list);
    return list;
}

}  // namespace candy
