// The engine puts the runtime and its services together and runs one frame in the order the
// whole game relies on:
//
//   1. the backend has written this frame's input into input().state()
//   2. the panels over the game (the game's gate and shelf), frame hooks (the ad simulation's
//      clocks), then work posted by other threads
//   3. scene-start calls
//   4. pointer press / drag / release
//   5. per-frame calls
//   6. timed sequences and delayed calls
//   7. tweens, particles, sound timing
//   8. the draw list
//   9. removals, the scene switch, the settings written
#pragma once

#include "platform/album/album.hpp"
#include "platform/audio/audio.hpp"
#include "platform/engine/panel.hpp"
#include "platform/input/input.hpp"
#include "platform/render/art_library.hpp"
#include "platform/render/picture.hpp"
#include "platform/runtime/asset_source.hpp"
#include "platform/runtime/world.hpp"
#include "platform/store/data_folder.hpp"
#include "platform/store/file_writer.hpp"
#include "platform/store/store.hpp"
#include "platform/system/system.hpp"
#include "platform/text/words.hpp"
#include "platform/tween/tween.hpp"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace candy {

// The sound switches, kept in the settings (a missing key reads 0: both on by default).
inline constexpr const char* kMusicOffSetting = "music_off";
inline constexpr const char* kSoundsOffSetting = "sounds_off";
// The language chosen in the parents' corner (Language::setting); missing or 0: the device's.
inline constexpr const char* kLanguageSetting = "language";

struct EngineOptions {
    std::filesystem::path assets;  // scenes/, art/, sounds/, shapes/, texts/, fonts/
    // What the assets are read through; none: the folder `assets` (FolderAssets).
    std::shared_ptr<const AssetSource> asset_source;
    std::optional<std::filesystem::path> data_dir;  // none: settings in memory only
    std::optional<std::filesystem::path> log_file;
    const ComponentRegistry* registry = nullptr;
    bool echo_log = true;  // log lines to stderr as well
    int screen_width = kReferenceWidth;
    int screen_height = kReferenceHeight;
    SafeInsets safe_insets;  // the screen's notch and home bar, in its pixels
    // The scene a run begins with. Starting at another one, this one runs a frame of no time
    // first, so that the objects living across scenes (the music, the ads) exist as they would
    // for a player who came from it. Empty: the asked-for scene alone.
    std::string first_scene;
    // The art library and the sound definitions, when they were read beforehand (the web page
    // reads each in a step of its own, so that no one step of its start holds the page up);
    // else they are read from `assets`.
    std::optional<ArtLibrary> art;
    std::shared_ptr<const audio::SoundBank> sounds;
};

class Engine {
public:
    // Throws InputError for a bad asset folder, log file or sound definitions.
    explicit Engine(EngineOptions options);
    // Waits for the settings' writes (finish_writes).
    ~Engine();

    World& world() { return world_; }
    Log& log() { return log_; }
    Store& store() { return *store_; }
    System& system() { return system_; }
    Input& input() { return input_; }
    Tweens& tweens() { return *tweens_; }
    Audio& audio() { return *audio_; }
    const ArtLibrary& art() const { return art_; }
    // The one way in to the assets, for every reader of them.
    const AssetSource& assets() const { return *assets_; }
    // The grown-ups' words in the language shown: the corner's choice, else the device's.
    const Words& words() const { return words_; }
    const EngineOptions& options() const { return options_; }

    // Loads the scene to start with (after one frame of `first_scene`, see EngineOptions);
    // throws InputError (file and place) when it cannot.
    void start(const std::string& scene);
    // One frame of `dt` seconds of game time and `real_dt` of real time.
    void frame(float dt, float real_dt);
    void frame(float dt) { frame(dt, dt); }
    // What the last frame drew: its world, its UI and the overlays over them, as they stood at
    // step 8. Built when first asked for after the frame, not in every frame: a headless run
    // reads it only for a dump or a screenshot. Steps 8 and 9 may change nothing that is drawn
    // for that to hold, so a frame whose step 9 has removals or a scene switch to do builds it
    // before them. Read it between frames; inside a frame only while someone holds it.
    const DrawList& draw_list() const;
    // While the list is held, it is built at step 8 of every frame, so that a read inside the
    // next frame (before its own step 8) still finds the last frame's list, as a picture of
    // what the child saw needs. Counted: each hold needs its release; a release of nothing held
    // does nothing.
    void hold_draw_list();
    void release_draw_list();

    // Returns once the settings handed to the writer's thread are on the disk, or have failed
    // (which the log says, as in play). A game waits for it before it ends.
    void finish_writes();

    // The candies kept as pictures (`candies/` in the data folder).
    Album& album() { return album_; }
    void set_picture_painter(PicturePainter painter) { picture_painter_ = std::move(painter); }
    bool can_paint_pictures() const { return static_cast<bool>(picture_painter_); }
    // Paints the list's world around `centre` (half a side `half` world units) into a square
    // picture of `size` pixels and keeps it in the album. False, and `error`, when it cannot.
    bool keep_picture(const DrawList& list, Vec2 centre, float half, int size, std::string& error);
    // Where the last picture kept was taken: its centre and half a side in world units.
    std::pair<Vec2, float> last_picture_view() const { return picture_view_; }
    // Time the last keep_picture took to paint and to write, in real seconds.
    std::pair<double, double> last_picture_times() const { return picture_times_; }

    // The audio obeys the sound switches in the settings; the engine calls it every frame.
    void apply_sound_switches();
    // The words follow the language setting; the engine calls it every frame.
    void apply_language();
    // The device's preferred languages, most wanted first ("de-AT", "pt_BR.UTF-8"): the
    // grown-ups' words are in the first the game has (English when none is), unless the
    // parents' corner chose one. None until a backend or --lang says (a headless run: English).
    void set_preferred_languages(std::vector<std::string> preferred);
    const std::vector<std::string>& preferred_languages() const { return preferred_languages_; }

    // A full-screen ad comes up over the game now: it takes the rest of this frame's touches,
    // and the panels, which never lie under an ad, go with nothing done.
    void full_screen_ad_opens();

    // Puts a panel over the game (panel.hpp), above those put before; `name` is what the log
    // says of a fault in its handling of the input.
    void add_panel(std::string name, std::unique_ptr<Panel> panel);

    // Called at step 2 of every frame with the frame time (the ad simulation's clocks).
    void add_frame_hook(std::function<void(float dt)> hook);
    // Adds overlay items (ads) to the draw list at step 8.
    void add_overlay_hook(std::function<void(DrawList&)> hook);
    // Adds a section to the dump ("ads": the providers' state).
    void add_dump_hook(std::string key, std::function<nlohmann::json()> hook);

    // The game's state: scene, frame, time, settings, every object with its components'
    // visible state and running tweens, the draw list, and the dump hooks' sections.
    nlohmann::json dump() const;

private:
    EngineOptions options_;
    std::shared_ptr<const AssetSource> assets_;  // before the world, which reads through it
    World world_;
    Log log_;
    std::unique_ptr<DataFolder> data_folder_;  // before what writes there, which it outlives
    // The settings' writes, off the frame loop (none in the browser, which has no threads).
    std::unique_ptr<FileWriter> writer_;
    std::unique_ptr<Store> store_;
    System system_;
    Input input_;
    ArtLibrary art_;
    std::shared_ptr<const audio::SoundBank> sounds_;
    std::unique_ptr<Audio> audio_;
    std::unique_ptr<Tweens> tweens_;
    // Built lazily (draw_list()): mutable so that a const read can build it.
    mutable DrawList draw_list_;
    mutable bool draw_list_due_ = false;  // the last frame's list is not built yet
    int draw_list_holds_ = 0;             // holds not yet released
    void build_draw_list_now() const;
    Album album_;
    std::vector<std::pair<std::string, std::unique_ptr<Panel>>> panels_;  // the topmost last
    PicturePainter picture_painter_;
    std::pair<double, double> picture_times_{0, 0};
    std::pair<Vec2, float> picture_view_{{0, 0}, 0};
    bool back_blocked_ = false;  // the back key is held across a scene switch
    // The settings' change count the sound switches were last applied at (none yet).
    std::optional<std::uint64_t> sound_switches_seen_;
    Words words_;
    std::vector<std::string> preferred_languages_;
    std::optional<std::uint64_t> language_seen_;
    std::vector<std::function<void(float)>> frame_hooks_;
    std::vector<std::function<void(DrawList&)>> overlay_hooks_;
    std::vector<std::pair<std::string, std::function<nlohmann::json()>>> dump_hooks_;
};

}  // namespace candy
