/*
 * Builds the runtime's services in dependency order, registers them with the world by pointer,
 * then drives them all in one fixed sequence per frame. Input goes first to the panels and only
 * then to the scene; sequences and tweens run before the draw list is marked as due, and removals,
 * the scene switch and the settings flush come last. The draw list is built on demand from the
 * world, the overlay hooks and the panels, and the same cached list serves both painting and the
 * JSON dump. The store's change count ties the settings to the sound switches and the language,
 * which are worked out again only when that count moves.
 */
#include "platform/engine/engine.hpp"

#include "platform/audio/synth.hpp"
#include "platform/render/draw_list_builder.hpp"
#include "platform/render/particles.hpp"
#include "platform/runtime/math_json.hpp"

#include <nlohmann/json.hpp>

#include <chrono>

namespace candy {

namespace {

// Describes one drawn item for the dump. World kinds get a position, a size and a sorting order,
// UI kinds get a screen rectangle, so a reader has to look at "kind" before it expects either set
// of keys.
nlohmann::json draw_item(const DrawItem& d)
{
    nlohmann::json j;
    // Indexed by the numeric value of DrawKind, so the names must stay in the enum's order, and a
    // new kind needs its entry here or the lookup runs past the end.
    static const char* kinds[] = {"sprite", "mask", "ui_image", "ui_text"};
    j["kind"] = kinds[static_cast<int>(d.kind)];
    j["object"] = d.object;
    // The key is left out only when both parts are empty. Items from the picture file collection
    // go through picture_file_name instead of showing the stored sprite string as it is.
    if (!d.collection.empty() || !d.sprite.empty())
        j["sprite"] =
            d.collection + "/" +
            (d.collection == kPictureFileCollection ? picture_file_name(d.sprite) : d.sprite);
    j["color"] = d.color;
    if (d.kind == DrawKind::Sprite || d.kind == DrawKind::Mask) {
        j["position"] = d.transform.t;
        j["size"] = d.size;
        j["sorting_order"] = d.sorting_order;
        if (d.kind == DrawKind::Mask) j["range"] = {d.mask_back, d.mask_front};
    } else {
        j["rect"] = {d.x, d.y, d.w, d.h};
        if (d.kind == DrawKind::UiImage) j["fill"] = d.fill;
        if (d.kind == DrawKind::UiText) j["text"] = d.text;
    }
    return j;
}

}  // namespace

// The order of the body matters: the log is open before anything reports to it, the data folder
// and the writer exist before the store that is given both, and every service is registered before
// the album, the settings and the scene callback are set up.
Engine::Engine(EngineOptions options)
    : options_(std::move(options)),
      assets_(options_.asset_source ? options_.asset_source
                                    : std::make_shared<FolderAssets>(options_.assets))
{
    log_.set_echo(options_.echo_log);
    if (options_.log_file) log_.open_file(*options_.log_file);
    // The sink and the scene callback below capture this, and the services hold pointers to
    // members, so an engine has to stay at the address where it was built.
    world_.set_log_sink([this](std::string_view line) { log_.write(line); });
    world_.set_registry(options_.registry);
    world_.set_assets(assets_.get());

    if (options_.data_dir) {
        data_folder_ = std::make_unique<DataFolder>(*options_.data_dir);
        // A refused folder is not an error: the refusal is logged and the store is still built
        // with that folder object.
        if (!data_folder_->owned())
            log_.write(data_folder_->refusal() +
                       ": this game plays on without keeping its settings or candies");
#ifndef __EMSCRIPTEN__
        // In the browser writer_ stays null; the store is handed that null, and finish_writes has
        // nothing to wait for.
        writer_ = std::make_unique<FileWriter>();
#endif
        store_ = std::make_unique<Store>(*options_.data_dir, data_folder_.get(), writer_.get());
    } else {
        store_ = std::make_unique<Store>();
    }
    if (store_->problem()) log_.write(*store_->problem());

    input_.set_screen_size(options_.screen_width, options_.screen_height);
    input_.set_safe_insets(options_.safe_insets);
    if (options_.art)
        art_ = std::move(*options_.art);
    else if (assets_->has("art"))
        art_ = ArtLibrary(assets_);
    // Moving from the optional leaves it engaged with an emptied library inside; the reset keeps
    // options() from offering that as art.
    options_.art.reset();
    if (options_.sounds) {
        sounds_ = options_.sounds;
    } else if (assets_->has(audio::SoundBank::kAssetPath)) {
        // Whatever goes wrong while loading the sounds leaves here as InputError, the one type the
        // constructor's callers are told to expect.
        try {
            sounds_ = std::make_shared<audio::SoundBank>(audio::SoundBank::load(*assets_));
        } catch (const std::exception& e) {
            throw InputError(e.what());
        }
    } else {
        // Without definitions an empty bank stands in, so the audio is built on a real object in
        // every case.
        sounds_ = std::make_shared<audio::SoundBank>();
    }
    audio_ = std::make_unique<Audio>(sounds_);
    tweens_ = std::make_unique<Tweens>(world_);

    Services& s = world_.services();
    s.set<Log>(&log_);
    s.set<Store>(store_.get());
    s.set<System>(&system_);
    s.set<Input>(&input_);
    s.set<ArtLibrary>(&art_);
    s.set<Audio>(audio_.get());
    s.set<Tweens>(tweens_.get());
    s.set<Engine>(this);
    s.set<Words>(&words_);
    if (options_.data_dir)
        album_ = Album(*options_.data_dir / "candies", &log_, Album::kLimit, data_folder_.get());
    // No change count has been seen yet, so this call and the next get past their early return and
    // apply the settings at once.
    apply_sound_switches();  // the music may start before the first frame
    apply_language();
    system_.set_log(&log_);
    world_.on_scene_loaded([this](const std::string&) {
        if (input_.state().back_held) back_blocked_ = true;
        // What the panels were opened for belonged to the scene that has gone.
        for (auto it = panels_.rbegin(); it != panels_.rend(); ++it)
            it->second->close_for("its scene has gone");
    });
}

Engine::~Engine()
{
    // Runs in the destructor's body, while the store, the writer and the log are all still alive.
    finish_writes();
}

void Engine::finish_writes()
{
    if (!writer_) return;
    // A failed write is said in the log as in play; a retry the store hands on is waited for.
    do {
        // Draining first lets the flush see how the writes ended. If the flush hands over a retry,
        // pending() is above zero and the loop goes round again; otherwise it ends after one pass.
        writer_->drain();
        store_->flush(world_.real_time());
        if (auto report = store_->take_report()) log_.write(*report);
    } while (writer_->pending() > 0);
}

void Engine::start(const std::string& scene)
{
    const std::string& first = options_.first_scene;
    // With first_scene "main" and scene "decoration", main is loaded, runs one frame of zero
    // seconds and is then replaced. Asking for main itself, or having no file for it, loads just
    // the scene asked for.
    if (!first.empty() && scene != first && assets_->has("scenes/" + first + ".json")) {
        world_.load_scene_now(first);
        frame(0.0f, 0.0f);
    }
    world_.load_scene_now(scene);
}

// A painting that fails leaves the last view and times untouched. One that is painted but not
// written updates the times and keeps the old view, so last_picture_view always belongs to a
// picture in the album.
bool Engine::keep_picture(const DrawList& list, Vec2 centre, float half, int size,
                          std::string& error)
{
    if (!picture_painter_) {
        error = "this build paints no pictures";
        return false;
    }
    using Clock = std::chrono::steady_clock;
    auto t0 = Clock::now();
    std::vector<std::uint8_t> png;
    if (!picture_painter_(picture_frame(list, centre, half, size), art_, png, error)) return false;
    auto t1 = Clock::now();
    bool kept = album_.keep(png, error);
    if (kept) picture_view_ = {centre, half};
    auto t2 = Clock::now();
    picture_times_ = {std::chrono::duration<double>(t1 - t0).count(),
                      std::chrono::duration<double>(t2 - t1).count()};
    return kept;
}

void Engine::apply_sound_switches()
{
    // Twice a frame: the settings are looked up only when one of them has changed.
    if (sound_switches_seen_ == store_->changes()) return;
    sound_switches_seen_ = store_->changes();
    // The settings store "off" while the audio takes "on", hence the comparison with 0: music_off
    // = 1 passes false, a missing key reads 0 and passes true.
    audio_->set_switches(store_->get_int(kMusicOffSetting) == 0,
                         store_->get_int(kSoundsOffSetting) == 0);
}

void Engine::apply_language()
{
    if (language_seen_ == store_->changes()) return;
    language_seen_ = store_->changes();
    // A null result means that no language of the game matches the setting, and the device's list
    // decides instead.
    const Language* chosen = language_by_setting(store_->get_int(kLanguageSetting));
    words_.set_language(chosen ? *chosen : preferred_language(preferred_languages_));
}

void Engine::set_preferred_languages(std::vector<std::string> preferred)
{
    preferred_languages_ = std::move(preferred);
    // A new list does not move the store's change count, so without this reset apply_language
    // would return early and keep the old words.
    language_seen_.reset();
    apply_language();
}

void Engine::full_screen_ad_opens()
{
    input_.state().kept_from_game = true;
    for (auto it = panels_.rbegin(); it != panels_.rend(); ++it)
        it->second->close_for("an ad came up");
}

void Engine::add_panel(std::string name, std::unique_ptr<Panel> panel)
{
    // The position in the vector is the stacking order: input and closing walk it from the back,
    // drawing walks it from the front.
    panels_.emplace_back(std::move(name), std::move(panel));
}

void Engine::add_frame_hook(std::function<void(float)> hook)
{
    frame_hooks_.push_back(std::move(hook));
}
void Engine::add_overlay_hook(std::function<void(DrawList&)> hook)
{
    overlay_hooks_.push_back(std::move(hook));
}
void Engine::add_dump_hook(std::string key, std::function<nlohmann::json()> hook)
{
    dump_hooks_.emplace_back(std::move(key), std::move(hook));
}

void Engine::frame(float dt, float real_dt)
{
    // Every stage goes back one scene while the back key is held. A key still held when the
    // new scene starts was meant for the old one: without this one press would run on through
    // every stage to the main page. It counts again once it has been let go.
    InputState& in = input_.state();
    if (back_blocked_ && !in.back_held) back_blocked_ = false;
    // This clears the shared input state, so everything later in the frame sees the key as up. The
    // release test above therefore relies on the backend writing the key's real state again before
    // each frame.
    if (back_blocked_) in.back_held = false;
    world_.frame_begin(dt, real_dt);
    apply_sound_switches();
    // The panels stand over everything, ads included: they take the input first.
    for (auto it = panels_.rbegin(); it != panels_.rend(); ++it)
        world_.guard(nullptr, it->first, [&] {
            it->second->handle_input(in, input_.safe_frame(), world_.time_exact());
        });
    for (auto& hook : frame_hooks_) world_.guard(nullptr, "frame hook", [&] { hook(dt); });
    world_.frame_posted();
    world_.frame_starts();
    dispatch_pointer(world_);
    world_.frame_updates();
    world_.frame_sequences();
    apply_sound_switches();  // a switch turned in this frame is heard in this frame
    apply_language();        // and a language chosen is shown in this frame's picture
    tweens_->advance(dt);
    advance_particles(world_, dt);
    audio_->device().advance(dt);
    // Marked before the build, which clears the mark. The other way round, the next read would
    // build the list again, after the removals.
    draw_list_due_ = true;
    if (draw_list_holds_ > 0 || world_.frame_end_has_work()) build_draw_list_now();
    world_.frame_end();
    store_->flush(world_.real_time());
    if (auto report = store_->take_report()) log_.write(*report);
}

void Engine::build_draw_list_now() const
{
    build_draw_list(world_, draw_list_);
    // Overlay hooks run before the panels, so the panels' items are added after the ads'.
    for (auto& hook : overlay_hooks_) hook(draw_list_);
    for (const auto& [name, panel] : panels_) panel->overlay(draw_list_);
    draw_list_due_ = false;
}

const DrawList& Engine::draw_list() const
{
    // Further reads before the next frame return the same list. The reference is to a single
    // member that the next build writes over, so copy what has to last longer.
    if (draw_list_due_) build_draw_list_now();
    return draw_list_;
}

void Engine::hold_draw_list()
{
    ++draw_list_holds_;
}

void Engine::release_draw_list()
{
    if (draw_list_holds_ > 0) --draw_list_holds_;
}

nlohmann::json Engine::dump() const
{
    nlohmann::json j;
    j["scene"] = world_.scene_name();
    j["frame"] = world_.frame_count();
    j["time"] = world_.time();
    j["settings"] = store_->values();
    j["language"] = words_.language().code;
    j["cursor_visible"] = input_.cursor_visible();
    // The screen's size and the world it shows, edge to edge of the picture (the safe frame is
    // the 9:16 part of it that the game is laid out in; a wide screen's border shows none).
    {
        const int w = input_.screen_width(), h = input_.screen_height();
        const SafeFrame f = input_.safe_frame();
        const SafeInsets& in = input_.safe_insets();
        const ReferenceBox clear = input_.clear_area();
        const ReferenceBox picture = input_.picture_area();
        nlohmann::json screen = {{"size", {w, h}},
                                 {"safe_insets", {in.top, in.right, in.bottom, in.left}},
                                 {"safe_frame", {f.x, f.y, f.w, f.h}},
                                 {"picture", {picture.x0, picture.y0, picture.x1, picture.y1}},
                                 {"clear_area", {clear.x0, clear.y0, clear.x1, clear.y1}}};
        // Without a main camera the "world" key is simply missing.
        if (const Camera* cam = main_camera(world_)) {
            // The reference box counts y downwards and the world upwards, so the low corner pairs
            // x0 with y1 and the high corner x1 with y0.
            Vec3 lo = cam->screen_to_world(reference_to_screen({picture.x0, picture.y1}, f));
            Vec3 hi = cam->screen_to_world(reference_to_screen({picture.x1, picture.y0}, f));
            screen["world"] = {lo.x, lo.y, hi.x, hi.y};
        }
        j["screen"] = std::move(screen);
    }
    nlohmann::json objects = nlohmann::json::array();
    world_.for_each_object([&](GameObject& o) {
        if (o.destroyed()) return;
        nlohmann::json oj;
        oj["path"] = o.path();
        oj["name"] = o.name();
        if (!o.tag().empty()) oj["tag"] = o.tag();
        oj["active"] = o.active_in_hierarchy();
        // Written only when the two differ: an object switched on under a parent that is off shows
        // active false and active_self true.
        if (o.active_self() != o.active_in_hierarchy()) oj["active_self"] = o.active_self();
        oj["position"] = o.position();
        oj["scale"] = o.local_scale();
        oj["rotation_z"] = o.local_rotation().z;
        nlohmann::json cs = nlohmann::json::array();
        for (const auto& c : o.components()) {
            if (c->removed()) continue;
            nlohmann::json cj = c->dump_state();
            // A component with nothing to tell may return null or another kind of value; the
            // "type" key below needs an object, and indexing a number or a string by key would
            // throw.
            if (!cj.is_object()) cj = nlohmann::json::object();
            cj["type"] = c->type().name;
            if (!c->enabled()) cj["enabled"] = false;
            cs.push_back(std::move(cj));
        }
        if (!cs.empty()) oj["components"] = std::move(cs);
        nlohmann::json tw = tweens_->describe(o);
        if (!tw.is_null() && !tw.empty()) oj["tweens"] = std::move(tw);
        objects.push_back(std::move(oj));
    });
    j["objects"] = std::move(objects);
    // This read may build the list now, from the world as it stands, if the last frame left it
    // due.
    const DrawList& list = draw_list();
    nlohmann::json dl;
    dl["world"] = nlohmann::json::array();
    for (const auto& d : list.world) dl["world"].push_back(draw_item(d));
    dl["ui"] = nlohmann::json::array();
    for (const auto& d : list.ui) dl["ui"].push_back(draw_item(d));
    dl["overlay"] = nlohmann::json::array();
    for (const auto& d : list.overlay) dl["overlay"].push_back(draw_item(d));
    j["draw_list"] = std::move(dl);
    j["links"] = {{"opened", system_.opened_urls()}};
    // Sections go in last, so a hook whose key matches one above, or an earlier hook's, replaces
    // that section.
    for (const auto& [key, hook] : dump_hooks_) j[key] = hook();
    return j;
}

}  // namespace candy
