#include "platform/render/render.hpp"

#include "platform/runtime/json_file.hpp"
#include "platform/runtime/math_json.hpp"
#include "platform/runtime/world.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_map>

#include <fcntl.h>
#include <unistd.h>

namespace candy {

template <>
const FieldCodec& field_codec<std::vector<Color>>()
{
    static constexpr FieldCodec codec{
        [](void* field, const nlohmann::json& j, const FieldRange&, const Resolve&) {
            if (!j.is_array())
                throw JsonValueError("expected a list of colours, got " + json_shown(j));
            if (j.size() > 64) throw JsonValueError("more than 64 colours");
            *static_cast<std::vector<Color>*>(field) = j.get<std::vector<Color>>();
        },
        [](const void* field) {
            return nlohmann::json(*static_cast<const std::vector<Color>*>(field));
        }};
    return codec;
}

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

}  // namespace

// The size of an SVG from its root element: width/height (plain or "px"), else the viewBox.
// Read by hand: the art library reads every file's header whenever a game starts.
std::optional<Vec2> svg_header_size(std::string_view head, std::string& problem)
{
    auto open = head.find("<svg");
    if (open == std::string_view::npos) {
        problem = "no <svg> tag in its first " + std::to_string(kSvgHeaderBytes) + " bytes";
        return std::nullopt;
    }
    auto close = head.find('>', open);
    std::string tag(
        head.substr(open, close == std::string_view::npos ? std::string_view::npos : close - open));
    // What a renderer draws is the width and height: one that is there but no usable size
    // would draw nothing (or eat the memory), so it is an error rather than a fallback.
    auto one = [&](std::string_view name, std::optional<float>& out) {
        auto text = attribute(tag, name);
        if (!text) return true;
        auto v = numbers(*text);
        if (v.size() != 1 || !(v[0] > 0 && v[0] <= kLargestSvgSide)) {
            problem = std::string(name) + " \"" + text->substr(0, 40) +
                      "\" is not a size from 0 to " +
                      std::to_string(static_cast<int>(kLargestSvgSide)) + " pixels";
            return false;
        }
        out = v[0];
        return true;
    };
    std::optional<float> w, h;
    if (!one("width", w) || !one("height", h)) return std::nullopt;
    if (w && h) return Vec2{*w, *h};
    if (auto box = attribute(tag, "viewBox")) {
        auto v = numbers(*box);
        if (v.size() == 4 && v[2] > 0 && v[3] > 0 && v[2] <= kLargestSvgSide &&
            v[3] <= kLargestSvgSide)
            return Vec2{w ? *w : v[2], h ? *h : v[3]};
        problem = "viewBox \"" + box->substr(0, 40) + "\" is not 4 numbers with a size from 0 to " +
                  std::to_string(static_cast<int>(kLargestSvgSide)) + " pixels";
        return std::nullopt;
    }
    problem = "no width and height, and no viewBox";
    return std::nullopt;
}

namespace {

// Every sprite's header is read once at start-up, so this is a plain read into a buffer on the
// stack, of a file opened by its name in its collection's folder (already open): a stream
// object per file cost more than the parsing on a phone, and the kernel's walk of each whole
// path about as much as the reading.
std::optional<Vec2> svg_size(int folder, const std::filesystem::path& file, std::string& problem)
{
    const int in = ::openat(folder, file.filename().c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        problem = "cannot open it";
        return std::nullopt;
    }
    std::array<char, kSvgHeaderBytes> head;
    std::size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = ::read(in, head.data() + got, head.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(in);
    return svg_header_size(std::string_view(head.data(), got), problem);
}

// A line for each of a few hundred sprites; far more is not a size list.
constexpr std::size_t kMaxSizeListBytes = std::size_t{1} << 20;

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
        const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            throw InputError(dir.path().string() + ": cannot open the art folder (" +
                             std::strerror(errno) + ")");
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{folder};
        for (const auto& f : fs::directory_iterator(dir.path())) {
            if (!f.is_regular_file() || f.path().extension() != ".svg") continue;
            std::string problem;
            auto size = svg_size(folder, f.path(), problem);
            if (!size)
                throw InputError(f.path().string() + ": the SVG has no usable size: " + problem);
            sprites[f.path().stem().string()] = *size;
        }
    }
}

ArtLibrary::ArtLibrary(const std::filesystem::path& art_folder,
                       const std::filesystem::path& size_list)
    : folder_(art_folder)
{
    const std::string text = read_regular_file(size_list, kMaxSizeListBytes);
    std::size_t number = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        ++number;
        auto fail = [&](const std::string& why) {
            throw InputError(size_list.string() + ":" + std::to_string(number) + ": " + why);
        };
        const std::size_t space = line.find(' ');
        const std::size_t slash = line.find('/');
        if (space == std::string::npos || slash == std::string::npos || slash == 0 ||
            slash + 1 >= space || line.find('/', slash + 1) < space)
            fail("expected \"collection/sprite width height\"");
        const std::vector<float> size = numbers(line.substr(space + 1));
        if (size.size() != 2 || !(size[0] > 0 && size[0] <= kLargestSvgSide) ||
            !(size[1] > 0 && size[1] <= kLargestSvgSide))
            fail("the size is not two numbers from 0 to " +
                 std::to_string(static_cast<int>(kLargestSvgSide)) + " pixels");
        sizes_[line.substr(0, slash)][line.substr(slash + 1, space - slash - 1)] = {size[0],
                                                                                    size[1]};
    }
}

bool ArtLibrary::has(std::string_view collection, std::string_view sprite) const
{
    auto c = sizes_.find(collection);
    return c != sizes_.end() && c->second.find(sprite) != c->second.end();
}

std::optional<Vec2> ArtLibrary::pixel_size(std::string_view collection,
                                           std::string_view sprite) const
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

const ArtLibrary* art_of(const World& world)
{
    return world.services().find<ArtLibrary>();
}

// A sprite's size in world units (100 SVG px to the unit). Art that is not known (a test
// world without assets) is drawn as a unit square, so it still shows up.
Vec2 art_size(const ArtLibrary* art, const std::string& collection, const std::string& sprite)
{
    if (art)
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
        .field<int>("sorting_order", &SpriteRenderer::sorting_order)
        .field("center", &SpriteRenderer::center);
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
    nlohmann::json j = {{"collection", collection},
                        {"sprite", sprite_},
                        {"color", color},
                        {"enabled", enabled()},
                        {"sorting_order", sorting_order}};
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
    return {{"collection", collection},
            {"sprite", sprite},
            {"range", {back, front}},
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
        p.velocity = {stable_cos(angle) * v, stable_sin(angle) * v, 0};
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

void ParticleSystem::stop()
{
    playing_ = false;
}

bool ParticleSystem::is_playing() const
{
    return playing_;
}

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
    const auto& systems = world.components_of(type_info<ParticleSystem>());
    // Index loop: nothing here adds particle systems, but the list is the world's.
    for (std::size_t i = 0; i < systems.size(); ++i) {
        auto* p = static_cast<ParticleSystem*>(systems[i]);
        if (p->active_and_enabled()) p->advance(dt);
    }
}

// [SECTION] UI

namespace {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

// The scene's rectangle, scaled about its centre by the object's scale: a button's pulse
// shows on the UI layer as it does in the world. An anchored one is moved by as much as its
// corner of the screen's clear area lies from the frame's.
Rect ui_rect(const Component& c, float x, float y, float w, float h,
             ScreenAnchor anchor = ScreenAnchor::Frame)
{
    Vec3 s = c.object().world_scale();
    float nw = std::fabs(w * s.x), nh = std::fabs(h * s.y);
    Rect r{x + w * 0.5f - nw * 0.5f, y + h * 0.5f - nh * 0.5f, nw, nh};
    if (anchor == ScreenAnchor::Frame) return r;
    const Input* in = c.world().services().find<Input>();
    if (!in) return r;
    const ReferenceBox clear = in->clear_area();
    const bool top = anchor == ScreenAnchor::TopLeft || anchor == ScreenAnchor::TopRight;
    const bool left = anchor == ScreenAnchor::TopLeft || anchor == ScreenAnchor::BottomLeft;
    r.x += left ? clear.x0 : clear.x1 - kReferenceWidth;
    r.y += top ? clear.y0 : clear.y1 - kReferenceHeight;
    return r;
}

Rect image_rect(const UIImage& i)
{
    return ui_rect(i, i.x, i.y, i.w, i.h, i.anchor);
}

void to_json(nlohmann::json& j, const Rect& r)
{
    j = nlohmann::json::array({r.x, r.y, r.w, r.h});
}

constexpr std::pair<ScreenAnchor, const char*> kAnchors[] = {
    {ScreenAnchor::Frame, "frame"},
    {ScreenAnchor::TopLeft, "top_left"},
    {ScreenAnchor::TopRight, "top_right"},
    {ScreenAnchor::BottomLeft, "bottom_left"},
    {ScreenAnchor::BottomRight, "bottom_right"},
};

}  // namespace

const char* anchor_name(ScreenAnchor a)
{
    for (const auto& [value, name] : kAnchors)
        if (value == a) return name;
    return "frame";
}

template <>
const FieldCodec& field_codec<ScreenAnchor>()
{
    static constexpr FieldCodec codec{
        [](void* field, const nlohmann::json& j, const FieldRange&, const Resolve&) {
            const std::string name = json_string(j);
            for (const auto& [value, n] : kAnchors)
                if (name == n) {
                    *static_cast<ScreenAnchor*>(field) = value;
                    return;
                }
            throw JsonValueError(
                "expected one of frame, top_left, top_right, bottom_left, "
                "bottom_right, got " +
                json_shown(j));
        },
        [](const void* field) {
            return nlohmann::json(anchor_name(*static_cast<const ScreenAnchor*>(field)));
        }};
    return codec;
}

void UIImage::reflect(Reflect<UIImage>& r)
{
    r.field("x", &UIImage::x)
        .field("y", &UIImage::y)
        .field("w", &UIImage::w)
        .field("h", &UIImage::h)
        .field("anchor", &UIImage::anchor)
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
    const bool picture = collection == kPictureFileCollection;
    nlohmann::json j = {{"collection", collection},
                        {"sprite", picture ? picture_file_name(sprite) : sprite},
                        {"color", color},
                        {"fill", fill_amount()},
                        {"rect", image_rect(*this)},
                        {"enabled", enabled()}};
    if (anchor != ScreenAnchor::Frame) j["anchor"] = anchor_name(anchor);
    return j;
}

bool UIImage::covers(Vec2 reference_point) const
{
    // A backdrop over the whole layout is drawn over the whole screen (ui_output_box).
    const Rect r = image_rect(*this);
    if (fill_amount() >= 1 && r.x <= 0 && r.y <= 0 && r.x + r.w >= kReferenceWidth &&
        r.y + r.h >= kReferenceHeight)
        return true;
    return r.contains(reference_point);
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
    return {{"text", text},
            {"color", color},
            {"font_size", font_size},
            {"rect", ui_rect(*this, x, y, w, h)},
            {"enabled", enabled()}};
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
        return image->enabled() && image_rect(*image).contains(reference_point);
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
    return {{"interactable", interactable},
            {"on_click", on_click},
            {"target", t ? nlohmann::json(t->path()) : nlohmann::json(nullptr)},
            {"enabled", enabled()}};
}

// [SECTION] The draw list

namespace {

// What a frame's draw list is built from, kept between frames so that a steady frame
// allocates nothing: the drawing components found, their place in the scene, and the items.
struct Drawer {
    enum class Source : std::uint8_t { Sprite, Mesh, Mask, Particles, Image, Text };
    struct Found {
        const Component* component;
        Source source;
        std::uint32_t key_at, key_size;  // the object's place in scene order, in `keys`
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
    std::unordered_map<const Component*, Size> sizes;

    std::vector<Found> found;
    std::vector<std::uint64_t> keys;
    std::vector<DrawItem> items;  // world items, unsorted; the first `used` are this frame's
    std::size_t used = 0;
    std::vector<Sorted> sorted;
};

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

// The art's size for a component, from the drawer's memo (the art's own lookup walks two maps
// of names, a good part of a steady frame's list).
Vec2 size_of(Drawer& s, const Component& c, const ArtLibrary* art, const std::string& collection,
             const std::string& sprite)
{
    // Scenes have some hundreds of drawing components; a memo grown far past that has mostly
    // gone ones.
    constexpr std::size_t kMostRemembered = 8192;
    if (s.sizes.size() > kMostRemembered) s.sizes.clear();
    Drawer::Size& m = s.sizes[&c];
    if (m.art != art || m.collection != collection || m.sprite != sprite) {
        m.art = art;
        m.collection = collection;
        m.sprite = sprite;
        m.size = art_size(art, collection, sprite);
    }
    return m.size;
}

void world_item(Drawer& s, DrawItem& d, const Component& c, const ArtLibrary* art,
                const std::string& collection, const std::string& sprite, Color color,
                int sorting_order)
{
    const GameObject& o = c.object();
    d.kind = DrawKind::Sprite;
    d.collection = collection;
    d.sprite = sprite;
    d.color = color;
    d.transform = o.world_matrix();
    d.size = size_of(s, c, art, collection, sprite);
    d.sorting_order = sorting_order;
    d.depth = d.transform.t.z;
    d.muted = false;
    write_path(o, d.object);
}

void particle_items(Drawer& s, const ParticleSystem& ps, std::uint32_t order, const ArtLibrary* art)
{
    const GameObject& o = ps.object();
    Vec2 size = size_of(s, ps, art, ps.collection, ps.sprite);
    float life = ps.lifetime > 0 ? ps.lifetime : 0.0001f;
    const std::size_t first = s.used;
    for (const auto& p : ps.particles()) {
        float t = std::clamp(p.age / life, 0.0f, 1.0f);
        // Sparkles shrink a little and fade out over their life.
        float scale = ps.size * (1.0f - 0.5f * t);
        DrawItem& d = next_item(s.items, s.used);
        d.collection = ps.collection;
        d.sprite = ps.sprite;
        d.color = p.color;
        d.color.a *= 1.0f - t;
        d.transform = Affine::trs(p.position, {0, 0, p.spin * p.age}, {scale, scale, 1});
        d.size = size;
        d.sorting_order = ps.sorting_order;
        d.depth = p.position.z;
        if (s.used - 1 == first)
            write_path(o, d.object);
        else
            d.object = s.items[first].object;
        s.sorted.push_back(
            {d.sorting_order, d.depth, order, static_cast<std::uint32_t>(s.used - 1)});
    }
}

// Whether a's object comes before b's in scene order (depth first, parents before children).
bool scene_before(const Drawer& s, const Drawer::Found& a, const Drawer::Found& b)
{
    const std::uint64_t* ka = s.keys.data() + a.key_at;
    const std::uint64_t* kb = s.keys.data() + b.key_at;
    const std::uint32_t n = std::min(a.key_size, b.key_size);
    for (std::uint32_t i = 0; i < n; ++i)
        if (ka[i] != kb[i]) return ka[i] < kb[i];
    if (a.key_size != b.key_size) return a.key_size < b.key_size;
    return a.component->serial() < b.component->serial();  // one object's in their order
}

// The drawing types' tables are made as the program starts rather than in the first frame
// that looks for them: a frame then makes no allocation of its own.
[[maybe_unused]] const bool kDrawTypesMade =
    (type_info<Camera>(), type_info<SpriteRenderer>(), type_info<MeshRenderer>(),
     type_info<SpriteMask>(), type_info<ParticleSystem>(), type_info<UIImage>(),
     type_info<UIText>(), true);

}  // namespace

void build_draw_list(const World& world, DrawList& out)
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

    const ArtLibrary* art = art_of(world);
    static thread_local Drawer s;
    s.found.clear();
    s.keys.clear();
    s.sorted.clear();
    s.used = 0;

    // Only the components that draw, from the world's per-type lists; what an inactive
    // object (or one under an inactive parent) holds is not drawn.
    auto gather = [&](const TypeInfo& type, Drawer::Source source) {
        for (const Component* c : world.components_of(type)) {
            if (c->removed() || !c->enabled()) continue;
            const GameObject& o = c->object();
            if (!o.active_in_hierarchy()) continue;
            const auto at = static_cast<std::uint32_t>(s.keys.size());
            for (const GameObject* p = &o; p; p = p->parent()) s.keys.push_back(p->sibling_order());
            std::reverse(s.keys.begin() + at, s.keys.end());
            s.found.push_back({c, source, at, static_cast<std::uint32_t>(s.keys.size() - at)});
        }
    };
    gather(type_info<SpriteRenderer>(), Drawer::Source::Sprite);
    gather(type_info<MeshRenderer>(), Drawer::Source::Mesh);
    gather(type_info<SpriteMask>(), Drawer::Source::Mask);
    gather(type_info<ParticleSystem>(), Drawer::Source::Particles);
    gather(type_info<UIImage>(), Drawer::Source::Image);
    gather(type_info<UIText>(), Drawer::Source::Text);
    std::sort(s.found.begin(), s.found.end(), [&](const Drawer::Found& a, const Drawer::Found& b) {
        return scene_before(s, a, b);
    });

    std::size_t ui_used = 0;
    std::uint32_t order = 0;
    const GameObject* last = nullptr;
    auto add_world = [&](DrawItem& d) {
        s.sorted.push_back(
            {d.sorting_order, d.depth, order, static_cast<std::uint32_t>(s.used - 1)});
    };
    for (const Drawer::Found& f : s.found) {
        const GameObject& o = f.component->object();
        if (&o != last) {
            if (last) ++order;
            last = &o;
        }
        switch (f.source) {
            case Drawer::Source::Sprite: {
                const auto& r = static_cast<const SpriteRenderer&>(*f.component);
                if (r.sprite().empty()) break;
                DrawItem& d = next_item(s.items, s.used);
                world_item(s, d, *f.component, art, r.collection, r.sprite(), r.color,
                           r.sorting_order);
                if (r.center != Vec2{})
                    d.transform.t = d.transform.apply({r.center.x, r.center.y, 0});
                d.muted = r.muted;
                add_world(d);
                break;
            }
            case Drawer::Source::Mesh: {
                const auto& m = static_cast<const MeshRenderer&>(*f.component);
                DrawItem& d = next_item(s.items, s.used);
                world_item(s, d, *f.component, art, m.collection, m.sprite, m.color,
                           m.sorting_order);
                add_world(d);
                break;
            }
            case Drawer::Source::Mask: {
                const auto& k = static_cast<const SpriteMask&>(*f.component);
                DrawItem& d = next_item(s.items, s.used);
                world_item(s, d, *f.component, art, k.collection, k.sprite, Color{}, k.front);
                d.kind = DrawKind::Mask;
                d.mask_back = k.back;
                d.mask_front = k.front;
                add_world(d);
                break;
            }
            case Drawer::Source::Particles:
                particle_items(s, static_cast<const ParticleSystem&>(*f.component), order, art);
                break;
            case Drawer::Source::Image: {
                const auto& img = static_cast<const UIImage&>(*f.component);
                Rect r = image_rect(img);
                DrawItem& d = next_item(out.ui, ui_used);
                d.kind = DrawKind::UiImage;
                d.collection = img.collection;
                d.sprite = img.sprite;
                d.color = img.color;
                d.x = r.x, d.y = r.y, d.w = r.w, d.h = r.h;
                d.fill = img.fill_amount();
                write_path(o, d.object);
                break;
            }
            case Drawer::Source::Text: {
                const auto& txt = static_cast<const UIText&>(*f.component);
                Rect r = ui_rect(txt, txt.x, txt.y, txt.w, txt.h);
                DrawItem& d = next_item(out.ui, ui_used);
                d.kind = DrawKind::UiText;
                d.color = txt.color;
                d.x = r.x, d.y = r.y, d.w = r.w, d.h = r.h;
                d.text = txt.text;
                d.font_size = txt.font_size;
                d.align = txt.align == "left"    ? TextAlign::Left
                          : txt.align == "right" ? TextAlign::Right
                                                 : TextAlign::Center;
                write_path(o, d.object);
                break;
            }
        }
    }
    // The quiet border beside the picture on a screen wider than the art is made for: over the
    // world and the UI, so nothing waiting off stage is seen there, and under the ads and the
    // panels over the game, which dim the whole screen.
    if (const Input* in = world.services().find<Input>()) {
        const Border border = in->border_area();
        const Camera* cam = main_camera(world);
        const Color colour = cam ? cam->border : Camera::kBorder;
        // Reaching well past the screen's edges, so no painter's rounding of them leaves a
        // column of the world showing there.
        constexpr float kPast = kReferenceWidth;
        const ReferenceBox left = border.left, right = border.right;
        if (!left.empty())
            next_item(out.ui, ui_used) =
                ui_rect(left.x0 - kPast, left.y0 - kPast, left.x1 - left.x0 + kPast,
                        left.y1 - left.y0 + 2 * kPast, colour, "border");
        if (!right.empty())
            next_item(out.ui, ui_used) =
                ui_rect(right.x0, right.y0 - kPast, right.x1 - right.x0 + kPast,
                        right.y1 - right.y0 + 2 * kPast, colour, "border");
    }
    out.ui.resize(ui_used);

    std::stable_sort(s.sorted.begin(), s.sorted.end(),
                     [](const Drawer::Sorted& a, const Drawer::Sorted& b) {
                         if (a.sorting_order != b.sorting_order)
                             return a.sorting_order < b.sorting_order;
                         if (a.depth != b.depth) return a.depth > b.depth;
                         return a.order < b.order;
                     });
    out.world.resize(s.sorted.size());
    for (std::size_t i = 0; i < s.sorted.size(); ++i) out.world[i] = s.items[s.sorted[i].item];
}

DrawList build_draw_list(const World& world)
{
    DrawList list;
    build_draw_list(world, list);
    return list;
}

DrawList only_objects(const DrawList& frame, const std::vector<std::string>& names)
{
    DrawList out;
    out.clear = frame.clear;
    out.camera_half_height = frame.camera_half_height;
    out.camera_center = frame.camera_center;
    for (const DrawItem& d : frame.world) {
        std::string_view path = d.object;
        std::size_t slash = path.rfind('/');
        std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (std::find(names.begin(), names.end(), name) != names.end()) out.world.push_back(d);
    }
    return out;
}

std::optional<WorldBounds> world_bounds(const DrawList& list)
{
    std::optional<WorldBounds> b;
    for (const DrawItem& d : list.world) {
        for (float sx : {-0.5f, 0.5f})
            for (float sy : {-0.5f, 0.5f}) {
                Vec3 p = d.transform.apply({d.size.x * sx, d.size.y * sy, 0});
                if (!b) {
                    b = WorldBounds{{p.x, p.y}, {p.x, p.y}};
                    continue;
                }
                b->min = {std::min(b->min.x, p.x), std::min(b->min.y, p.y)};
                b->max = {std::max(b->max.x, p.x), std::max(b->max.y, p.y)};
            }
    }
    return b;
}

PictureFrame picture_frame(DrawList list, Vec2 centre, float half, int size)
{
    PictureFrame f;
    f.size = std::max(size, 1);
    // The narrowest 9:16 output whose safe frame is at least `size` wide and tall enough.
    f.width = f.size;
    f.height = (f.size * kReferenceHeight + kReferenceWidth - 1) / kReferenceWidth + 1;
    list.insets = {};  // a picture of its own, with no notch
    SafeFrame frame = safe_frame(f.width, f.height);
    float pixels_per_unit = static_cast<float>(f.size) / (2.0f * half);
    list.camera_center = centre;
    list.camera_half_height = static_cast<float>(frame.h) / (2.0f * pixels_per_unit);
    f.crop_x = frame.x + (frame.w - f.size) / 2;
    f.crop_y = frame.y + (frame.h - f.size) / 2;
    list.ui.clear();
    list.overlay.clear();
    f.list = std::move(list);
    return f;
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
