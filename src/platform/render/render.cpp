#include "platform/render/render.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <cctype>
#include <cstdlib>

namespace candy {

// [SECTION] Art library

namespace {

// The value of `name="..."` in an SVG's root tag (the name preceded by white space), if any.
std::optional<std::string> attribute(const std::string& tag, std::string_view name)
{
    for (std::size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
        if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
        std::size_t i = at + name.size();
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
        std::size_t end = tag.find(tag[i], i + 1);
        if (end == std::string::npos) return std::nullopt;
        return tag.substr(i + 1, end - i - 1);
    }
    return std::nullopt;
}

// Numbers separated by white space or commas; a trailing "px" is allowed on a lone number.
std::vector<float> numbers(const std::string& text)
{
    std::vector<float> out;
    const char* p = text.c_str();
    while (*p) {
        while (*p && (std::isspace(static_cast<unsigned char>(*p)) || *p == ',')) ++p;
        if (!*p) break;
        char* end = nullptr;
        float v = std::strtof(p, &end);
        if (end == p) return {};
        out.push_back(v);
        p = end;
        if (std::string_view(p).substr(0, 2) == "px") p += 2;
    }
    return out;
}

// The size of an SVG from its root element: width/height (plain or "px"), else the viewBox.
// Read by hand: the art library reads every file's header whenever a game starts.
std::optional<Vec2> svg_size(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    auto open = head.find("<svg");
    if (open == std::string::npos) return std::nullopt;
    auto close = head.find('>', open);
    std::string tag = head.substr(open, close == std::string::npos ? std::string::npos : close - open);
    auto one = [&](std::string_view name) -> std::optional<float> {
        auto text = attribute(tag, name);
        if (!text) return std::nullopt;
        auto v = numbers(*text);
        if (v.size() != 1) return std::nullopt;
        return v[0];
    };
    auto w = one("width"), h = one("height");
    if (w && h && *w > 0 && *h > 0) return Vec2{*w, *h};
    if (auto box = attribute(tag, "viewBox")) {
        auto v = numbers(*box);
        if (v.size() == 4 && v[2] > 0 && v[3] > 0) return Vec2{v[2], v[3]};
    }
    return std::nullopt;
}

}  // namespace

ArtLibrary::ArtLibrary(const std::filesystem::path& art_folder) : folder_(art_folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(art_folder, ec))
        throw InputError(art_folder.string() + ": the art folder is missing");
    for (const auto& dir : fs::directory_iterator(art_folder)) {
        if (!dir.is_directory()) continue;
        auto& sprites = sizes_[dir.path().filename().string()];
        for (const auto& f : fs::directory_iterator(dir.path())) {
            if (!f.is_regular_file() || f.path().extension() != ".svg") continue;
            auto size = svg_size(f.path());
            if (!size) throw InputError(f.path().string() + ": the SVG has no readable size");
            sprites[f.path().stem().string()] = *size;
        }
    }
}

bool ArtLibrary::has(std::string_view collection, std::string_view sprite) const
{
    auto c = sizes_.find(collection);
    return c != sizes_.end() && c->second.find(sprite) != c->second.end();
}

std::optional<Vec2> ArtLibrary::pixel_size(std::string_view collection, std::string_view sprite) const
{
    auto c = sizes_.find(collection);
    if (c == sizes_.end()) return std::nullopt;
    auto s = c->second.find(sprite);
    if (s == c->second.end()) return std::nullopt;
    return s->second;
}

std::filesystem::path ArtLibrary::file(std::string_view collection, std::string_view sprite) const
{
    return folder_ / std::string(collection) / (std::string(sprite) + ".svg");
}

std::vector<std::string> ArtLibrary::collections() const
{
    std::vector<std::string> out;
    for (const auto& [name, sprites] : sizes_) out.push_back(name);
    return out;
}

std::vector<std::string> ArtLibrary::sprites(std::string_view collection) const
{
    std::vector<std::string> out;
    if (auto c = sizes_.find(collection); c != sizes_.end())
        for (const auto& [name, size] : c->second) out.push_back(name);
    return out;
}

namespace {

nlohmann::json color_json(Color c) { return {c.r, c.g, c.b, c.a}; }

const ArtLibrary* art_of(const World& world) { return world.services().find<ArtLibrary>(); }

// A sprite's size in world units (100 SVG px to the unit). Art that is not known (a test
// world without assets) is drawn as a unit square, so it still shows up.
Vec2 world_size(const World& world, const std::string& collection, const std::string& sprite)
{
    if (const ArtLibrary* art = art_of(world))
        if (auto px = art->pixel_size(collection, sprite)) return {px->x / 100.0f, px->y / 100.0f};
    return {1, 1};
}

}  // namespace

// [SECTION] World renderers

void SpriteRenderer::reflect(Reflect<SpriteRenderer>& r)
{
    r.field("collection", &SpriteRenderer::collection)
        .field("sprite", &SpriteRenderer::sprite_)
        .field("color", &SpriteRenderer::color)
        .field<int>("sorting_order", &SpriteRenderer::sorting_order);
}

void SpriteRenderer::set_sprite(const std::string& name)
{
    const ArtLibrary* art = art_of(world());
    // A world without any art (unit tests of controllers) takes every name.
    bool known = !art || art->collections().empty() || art->has(collection, name);
    if (!known)
        throw SceneError("object \"" + object().name() + "\": sprite \"" + name +
                         "\" is not in collection \"" + collection + "\"");
    sprite_ = name;
}

nlohmann::json SpriteRenderer::dump_state() const
{
    return {{"collection", collection}, {"sprite", sprite_}, {"color", color_json(color)},
            {"enabled", enabled()}, {"sorting_order", sorting_order}};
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
    return {{"collection", collection}, {"sprite", sprite}, {"color", color_json(color)},
            {"enabled", enabled()}, {"sorting_order", sorting_order}};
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
    return {{"collection", collection}, {"sprite", sprite}, {"range", {back, front}},
            {"enabled", enabled()}};
}

// [SECTION] Particles

void ParticleSystem::reflect(Reflect<ParticleSystem>& r)
{
    r.field("collection", &ParticleSystem::collection)
        .field("sprite", &ParticleSystem::sprite)
        .field("colors", &ParticleSystem::colors)
        // A burst of a thousand is far past what a phone draws smoothly; a stream keeps
        // `count` alive at once, renewed every `lifetime`.
        .field("count", &ParticleSystem::count, {0, 1000})
        .field("lifetime", &ParticleSystem::lifetime, {0.05, 60})
        .field("speed", &ParticleSystem::speed, {-100, 100})
        .field("size", &ParticleSystem::size, {0, 100})
        .field("gravity", &ParticleSystem::gravity, {-1000, 1000})
        .field("loop", &ParticleSystem::loop)
        .field("play_on_awake", &ParticleSystem::play_on_awake)
        .field("seed", &ParticleSystem::seed)
        .field<int>("sorting_order", &ParticleSystem::sorting_order)
        .op("play", &ParticleSystem::play)
        .op("stop", &ParticleSystem::stop);
}

void ParticleSystem::on_create()
{
    seed_ = static_cast<std::uint32_t>(seed);
    rng_.seed(seed_ % std::minstd_rand::modulus == 0 ? 1u : seed_);  // 0 is no state for minstd
    if (play_on_awake) play();
}

float ParticleSystem::unit()
{
    return static_cast<float>(rng_() - std::minstd_rand::min()) /
           static_cast<float>(std::minstd_rand::max() - std::minstd_rand::min());
}

void ParticleSystem::emit(int n)
{
    constexpr float kTau = 6.2831853f;
    Vec3 origin = object().position();
    for (int i = 0; i < n; ++i) {
        Particle p;
        p.position = origin;
        float angle = unit() * kTau;
        // Between half and full speed, so a burst is a cloud rather than a ring.
        float v = speed * (0.5f + 0.5f * unit());
        p.velocity = {std::cos(angle) * v, std::sin(angle) * v, 0};
        p.spin = (unit() - 0.5f) * 360.0f;
        p.color = colors.empty() ? Color{} : colors[emitted_ % colors.size()];
        ++emitted_;
        particles_.push_back(p);
    }
}

void ParticleSystem::play()
{
    playing_ = true;
    emit_clock_ = 0;
    if (!loop) emit(std::max(count, 0));
}

void ParticleSystem::stop() { playing_ = false; }

bool ParticleSystem::is_playing() const { return playing_; }

void ParticleSystem::advance(float dt)
{
    float life = lifetime > 0 ? lifetime : 0.0001f;
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.position = p.position + p.velocity * dt;
    }
    std::erase_if(particles_, [&](const Particle& p) { return p.age >= life; });
    if (!playing_) return;
    if (loop) {
        // A steady stream: `count` particles over each lifetime, so as many live at once.
        float rate = static_cast<float>(std::max(count, 0)) / life;
        emit_clock_ += dt;
        int n = static_cast<int>(std::floor(emit_clock_ * rate));
        if (n > 0) {
            emit(n);
            emit_clock_ -= static_cast<float>(n) / rate;
        }
    } else if (particles_.empty()) {
        playing_ = false;  // the burst has faded
    }
}

nlohmann::json ParticleSystem::dump_state() const
{
    return {{"playing", is_playing()},
            {"particles", particles_.size()},
            {"loop", loop},
            {"enabled", enabled()},
            {"sorting_order", sorting_order}};
}

void advance_particles(World& world, float dt)
{
    world.for_each_component<ParticleSystem>([&](ParticleSystem& p) {
        if (p.active_and_enabled()) p.advance(dt);
    });
}

// [SECTION] UI

namespace {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

// The scene's rectangle, scaled about its centre by the object's scale: a button's pulse
// shows on the UI layer as it does in the world.
Rect ui_rect(const Component& c, float x, float y, float w, float h)
{
    Vec3 s = c.object().world_scale();
    float nw = std::fabs(w * s.x), nh = std::fabs(h * s.y);
    return {x + w * 0.5f - nw * 0.5f, y + h * 0.5f - nh * 0.5f, nw, nh};
}

nlohmann::json rect_json(const Rect& r) { return {r.x, r.y, r.w, r.h}; }

}  // namespace

void UIImage::reflect(Reflect<UIImage>& r)
{
    r.field("x", &UIImage::x)
        .field("y", &UIImage::y)
        .field("w", &UIImage::w)
        .field("h", &UIImage::h)
        .field("collection", &UIImage::collection)
        .field("sprite", &UIImage::sprite)
        .field("color", &UIImage::color)
        .field("fill", &UIImage::fill_);
}

float UIImage::fill_amount() const
{
    if (!(fill_ >= 0.0f)) return 0.0f;  // also NaN
    return std::min(fill_, 1.0f);
}

void UIImage::set_fill_amount(float f)
{
    fill_ = f;
    fill_ = fill_amount();
}

nlohmann::json UIImage::dump_state() const
{
    return {{"collection", collection}, {"sprite", sprite}, {"color", color_json(color)},
            {"fill", fill_amount()}, {"rect", rect_json(ui_rect(*this, x, y, w, h))},
            {"enabled", enabled()}};
}

void UIText::reflect(Reflect<UIText>& r)
{
    r.field("x", &UIText::x)
        .field("y", &UIText::y)
        .field("w", &UIText::w)
        .field("h", &UIText::h)
        .field("text", &UIText::text)
        .field("font_size", &UIText::font_size, {1, 400})
        .field("color", &UIText::color)
        .field("align", &UIText::align);
}

nlohmann::json UIText::dump_state() const
{
    return {{"text", text}, {"color", color_json(color)}, {"font_size", font_size},
            {"rect", rect_json(ui_rect(*this, x, y, w, h))}, {"enabled", enabled()}};
}

void UIButton::reflect(Reflect<UIButton>& r)
{
    r.field("interactable", &UIButton::interactable)
        .field("target", &UIButton::target)
        .field("on_click", &UIButton::on_click);
}

bool UIButton::contains(Vec2 reference_point) const
{
    // The button is where its image is drawn: an image switched off takes no taps.
    if (const UIImage* image = object().get<UIImage>())
        return image->enabled() &&
               ui_rect(*image, image->x, image->y, image->w, image->h).contains(reference_point);
    if (const UIText* text = object().get<UIText>())
        return ui_rect(*text, text->x, text->y, text->w, text->h).contains(reference_point);
    return false;
}

void UIButton::click()
{
    if (on_click.empty()) return;
    GameObject* to = target.get();
    if (!to) {
        // Set in the scene but gone since: sending to the button itself would be a wrong call.
        if (target.id().generation != 0)
            throw SceneError("button \"" + object().name() + "\": its target has gone");
        to = &object();
    }
    to->send(on_click);
}

nlohmann::json UIButton::dump_state() const
{
    GameObject* t = target.get();
    return {{"interactable", interactable}, {"on_click", on_click},
            {"target", t ? nlohmann::json(t->path()) : nlohmann::json(nullptr)},
            {"enabled", enabled()}};
}

// [SECTION] The draw list

namespace {

struct Sorted {
    DrawItem item;
    std::size_t order;  // scene order, for equal sorting order and depth
};

DrawItem world_item(const GameObject& o, const std::string& collection, const std::string& sprite,
                    Color color, int sorting_order)
{
    DrawItem d;
    d.kind = DrawKind::Sprite;
    d.collection = collection;
    d.sprite = sprite;
    d.color = color;
    d.transform = o.world_matrix();
    d.size = world_size(o.world(), collection, sprite);
    d.sorting_order = sorting_order;
    d.depth = d.transform.t.z;
    d.object = o.path();
    return d;
}

void particle_items(const ParticleSystem& ps, std::size_t order, std::vector<Sorted>& out)
{
    const GameObject& o = ps.object();
    Vec2 size = world_size(o.world(), ps.collection, ps.sprite);
    float life = ps.lifetime > 0 ? ps.lifetime : 0.0001f;
    std::string path = o.path();
    for (const auto& p : ps.particles()) {
        float t = std::clamp(p.age / life, 0.0f, 1.0f);
        // Sparkles shrink a little and fade out over their life.
        float scale = ps.size * (1.0f - 0.5f * t);
        DrawItem d;
        d.collection = ps.collection;
        d.sprite = ps.sprite;
        d.color = p.color;
        d.color.a *= 1.0f - t;
        d.transform = Affine::trs(p.position, {0, 0, p.spin * p.age}, {scale, scale, 1});
        d.size = size;
        d.sorting_order = ps.sorting_order;
        d.depth = p.position.z;
        d.object = path;
        out.push_back({std::move(d), order});
    }
}

}  // namespace

DrawList build_draw_list(const World& world)
{
    DrawList list;
    if (const Camera* cam = main_camera(world)) {
        list.camera_half_height = cam->half_height;
        Vec3 eye = cam->object().position();
        list.camera_center = {eye.x, eye.y};
    }

    std::vector<Sorted> items;
    std::size_t order = 0;
    std::function<void(const GameObject&)> walk = [&](const GameObject& o) {
        if (!o.active_self() || o.destroyed()) return;
        for (const auto& c : o.components()) {
            if (c->removed() || !c->enabled()) continue;
            Component* comp = c.get();
            if (auto* s = dynamic_cast<SpriteRenderer*>(comp)) {
                if (!s->sprite().empty())
                    items.push_back(
                        {world_item(o, s->collection, s->sprite(), s->color, s->sorting_order), order});
            } else if (auto* m = dynamic_cast<MeshRenderer*>(comp)) {
                items.push_back({world_item(o, m->collection, m->sprite, m->color, m->sorting_order),
                                 order});
            } else if (auto* k = dynamic_cast<SpriteMask*>(comp)) {
                DrawItem d = world_item(o, k->collection, k->sprite, Color{}, k->front);
                d.kind = DrawKind::Mask;
                d.mask_back = k->back;
                d.mask_front = k->front;
                items.push_back({std::move(d), order});
            } else if (auto* p = dynamic_cast<ParticleSystem*>(comp)) {
                particle_items(*p, order, items);
            } else if (auto* img = dynamic_cast<UIImage*>(comp)) {
                Rect r = ui_rect(*img, img->x, img->y, img->w, img->h);
                DrawItem d;
                d.kind = DrawKind::UiImage;
                d.collection = img->collection;
                d.sprite = img->sprite;
                d.color = img->color;
                d.x = r.x, d.y = r.y, d.w = r.w, d.h = r.h;
                d.fill = img->fill_amount();
                d.object = o.path();
                list.ui.push_back(std::move(d));
            } else if (auto* txt = dynamic_cast<UIText*>(comp)) {
                Rect r = ui_rect(*txt, txt->x, txt->y, txt->w, txt->h);
                DrawItem d;
                d.kind = DrawKind::UiText;
                d.color = txt->color;
                d.x = r.x, d.y = r.y, d.w = r.w, d.h = r.h;
                d.text = txt->text;
                d.font_size = txt->font_size;
                d.align = txt->align == "left"    ? TextAlign::Left
                          : txt->align == "right" ? TextAlign::Right
                                                  : TextAlign::Center;
                d.object = o.path();
                list.ui.push_back(std::move(d));
            }
        }
        ++order;
        for (std::size_t i = 0; i < o.child_count(); ++i) walk(o.child(i));
    };
    for (GameObject* root : world.roots()) walk(*root);

    // Sorting order first; then the farther (larger z) first, so nearer is drawn over it;
    // then scene order.
    std::stable_sort(items.begin(), items.end(), [](const Sorted& a, const Sorted& b) {
        if (a.item.sorting_order != b.item.sorting_order)
            return a.item.sorting_order < b.item.sorting_order;
        if (a.item.depth != b.item.depth) return a.item.depth > b.item.depth;
        return a.order < b.order;
    });
    list.world.reserve(items.size());
    for (auto& s : items) list.world.push_back(std::move(s.item));
    return list;
}

void register_render_components(ComponentRegistry& registry)
{
    registry.add<SpriteRenderer>();
    registry.add<MeshRenderer>();
    registry.add<SpriteMask>();
    registry.add<ParticleSystem>();
    registry.add<UIImage>();
    registry.add<UIText>();
    registry.add<UIButton>();
}

}  // namespace candy
