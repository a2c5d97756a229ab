// The web backend. The page's script (candy_web.js, linked in front of the program) owns the
// canvas, the event queue, WebAudio and the browser's storage; this file is the frame loop
// that reads the queue into the input state, runs a frame and hands the draw list over, and
// the few calls the program makes of the page as it starts (web_main.cpp has no Emscripten).
//
// [SECTION] Sound        WebAudio voices, timed in game time like the headless device
// [SECTION] Input        the page's queued events into the platform's input queue
// [SECTION] Drawing      the draw list to the page in one call, names sent once as numbers
// [SECTION] The frame loop
// [SECTION] The start    what the program asks of the page before the frame loop

#include "platform/backend/web/web_backend.hpp"

// The page's JavaScript is written inline, with $0, $1 ... for the arguments.
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"

#include "platform/audio/synth.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/frame_clock.hpp"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace candy {

namespace {

// [SECTION] Sound: WebAudio voices, timed in game time like the headless device so that
// `is_playing` answers the same in the browser as in the tests.

class WebAudioDevice : public AudioDevice {
public:
    explicit WebAudioDevice(const audio::SoundBank& bank) : bank_(bank) {}

    void play(std::uint64_t voice, const std::string& clip, bool loop, float volume) override
    {
        if (!upload(clip)) return;
        EM_ASM({ Module.candyWeb.playVoice($0, UTF8ToString($1), $2, $3); },
               static_cast<double>(voice), clip.c_str(), loop ? 1 : 0, volume);
        const audio::ClipInfo* info = bank_.info(clip);
        voices_[voice] = loop ? -1.0 : now_ + (info ? info->seconds : 0.0f);
    }

    void stop(std::uint64_t voice) override
    {
        EM_ASM({ Module.candyWeb.stopVoice($0); }, static_cast<double>(voice));
        voices_.erase(voice);
    }

    bool is_playing(std::uint64_t voice) const override
    {
        auto it = voices_.find(voice);
        return it != voices_.end() && (it->second < 0 || now_ < it->second);
    }

    void set_volume(std::uint64_t voice, float volume) override
    {
        EM_ASM({ Module.candyWeb.setVoiceVolume($0, $1); }, static_cast<double>(voice), volume);
    }

    void play_one_shot(const std::string& clip, float volume) override
    {
        if (!upload(clip)) return;
        EM_ASM({ Module.candyWeb.playOneShot(UTF8ToString($0), $1); }, clip.c_str(), volume);
    }

    void advance(float dt) override
    {
        // The clips asked for before sound was allowed, one a frame once it is, the shortest
        // first (the music last): rendered all at once in the frame of a child's first touch,
        // they held its answer up by a quarter of a second, more on a slow phone. The frame in
        // which sound was allowed, the touch's own, renders none.
        if (!waiting_.empty() && sound_ready()) {
            if (allowed_)
                upload(shortest_waiting());
            else
                allowed_ = true;
        }
        now_ += dt;
        for (auto it = voices_.begin(); it != voices_.end();)
            it = (it->second >= 0 && now_ >= it->second) ? voices_.erase(it) : std::next(it);
    }

private:
    std::string shortest_waiting()
    {
        auto seconds = [this](const std::string& clip) {
            const audio::ClipInfo* info = bank_.info(clip);
            return info ? info->seconds : 0.0f;
        };
        auto it = std::min_element(
            waiting_.begin(), waiting_.end(),
            [&](const std::string& a, const std::string& b) { return seconds(a) < seconds(b); });
        std::string clip = *it;
        waiting_.erase(it);
        return clip;
    }

    static bool sound_ready()
    {
        return EM_ASM_INT({ return Module.candyWeb.soundReady(); }) != 0;
    }

    // The clip's samples go to the page once; it keeps them as an AudioBuffer. Browsers start
    // sound only after the first touch or key, so until then a clip is only remembered, not
    // rendered (the music takes long enough to hold up the page's start); the page starts a
    // loop that waited when its clip comes.
    bool upload(const std::string& clip)
    {
        if (uploaded_.count(clip)) return true;
        if (!bank_.has(clip)) return false;
        if (!sound_ready()) {
            waiting_.insert(clip);
            return true;
        }
        const audio::Pcm& pcm = bank_.pcm(clip, kRate);
        EM_ASM({ Module.candyWeb.addClip(UTF8ToString($0), $1, $2, $3, $4); }, clip.c_str(),
               pcm.samples.data(), static_cast<int>(pcm.samples.size()), pcm.sample_rate,
               pcm.channels);
        uploaded_.insert(clip);
        return true;
    }

    static constexpr int kRate = 22050;
    const audio::SoundBank& bank_;
    std::map<std::uint64_t, double> voices_;  // voice -> game time it ends, -1 while looping
    std::set<std::string> uploaded_;
    std::set<std::string> waiting_;  // asked for before the page's sound was allowed
    bool allowed_ = false;           // sound was allowed before this frame
    double now_ = 0;
};

// [SECTION] Input: the page queues its pointer, touch and key events in the order they came;
// each frame hands them all to the platform's input queue, which decides the frames they
// belong to as it does for every backend.

// The numbers candy_web.js gives the kinds of event it queues.
enum class PageEvent { Down = 1, Move = 2, Up = 3, Cancel = 4, BackDown = 5, BackUp = 6 };

bool next_page_event(RawEvent& raw)
{
    float out[5] = {};
    int has = EM_ASM_INT({ return Module.candyWeb.takeEvent($0); }, out);
    if (!has) return false;
    using T = RawEvent::Type;
    const auto type = static_cast<PageEvent>(static_cast<int>(out[0]));
    if (type == PageEvent::BackDown || type == PageEvent::BackUp) {
        raw = RawEvent::back(type == PageEvent::BackDown);
        return true;
    }
    raw.type = type == PageEvent::Down     ? T::Down
               : type == PageEvent::Up     ? T::Up
               : type == PageEvent::Cancel ? T::Cancel
                                           : T::Move;
    raw.id = static_cast<std::int64_t>(out[1]);
    raw.position = {out[2], out[3]};
    raw.pointer = true;  // the page's pointer events: the first one down drives the pointer
    raw.touch = out[4] != 0;
    return true;
}

void poll_page(Input& input)
{
    int w = EM_ASM_INT({ return Module.candyWeb.width(); });
    int h = EM_ASM_INT({ return Module.candyWeb.height(); });
    if (w > 0 && h > 0 && (w != input.screen_width() || h != input.screen_height()))
        input.set_screen_size(w, h);
    float in[4] = {};
    EM_ASM({ Module.candyWeb.insets($0); }, in);
    auto px = [](float v) { return static_cast<int>(std::lround(v)); };
    const SafeInsets insets{px(in[0]), px(in[1]), px(in[2]), px(in[3])};
    if (!(insets == input.safe_insets())) input.set_safe_insets(insets);
    RawEvent raw;
    while (next_page_event(raw)) input.push(raw);
    input.take_frame();
}

// [SECTION] Drawing: the whole draw list goes to the page in one call, as numbers: each name
// (collection, sprite, text) is sent once and then stands as its number. A frame whose list is
// that would look as the last one painted (the same, or moved by less than shows since) is not
// sent at all: the page keeps its picture (and paints it again only when its canvas changed
// size or art it waited for has come).

class PageDrawing {
public:
    // The page paints into the same safe frame that the input is read through, on a canvas of
    // width x height pixels.
    void paint(const DrawList& list, const SafeFrame& frame, int width, int height)
    {
        const bool same_canvas =
            painted_ && frame == painted_frame_ && width == painted_w_ && height == painted_h_;
        if (same_canvas && !screen_change(painted_list_, list, width, height).shows) {
            EM_ASM({ Module.candyWeb.unchanged(); });
            return;
        }
        pack(list, frame);
        if (packed_ == last_) {
            EM_ASM({ Module.candyWeb.unchanged(); });
            return;
        }
        EM_ASM({ Module.candyWeb.paint($0, $1); }, packed_.data(),
               static_cast<int>(packed_.size()));
        last_.swap(packed_);
        painted_ = true;
        painted_list_ = list;
        painted_frame_ = frame;
        painted_w_ = width;
        painted_h_ = height;
    }

    // A kept candy's picture: painted by the page on a canvas of its own, cut square and
    // encoded as a PNG there, then handed back.
    bool picture(const PictureFrame& f, std::vector<std::uint8_t>& png, std::string& error)
    {
        pack(f.list, safe_frame(f.width, f.height, f.list.insets));
        int n = EM_ASM_INT({ return Module.candyWeb.paintPicture($0, $1, $2, $3, $4, $5, $6); },
                           packed_.data(), static_cast<int>(packed_.size()), f.width, f.height,
                           f.crop_x, f.crop_y, f.size);
        packed_.clear();
        if (n <= 0) {
            error = "the page cannot paint the picture";
            return false;
        }
        png.resize(static_cast<std::size_t>(n));
        EM_ASM({ Module.candyWeb.takePicture($0); }, png.data());
        return true;
    }

private:
    // Per item: kind, collection, sprite, text, then the numbers the painters read.
    static constexpr int kItemFloats = 27;
    // Texts that change (a clock) keep adding names; past this many both sides start over.
    static constexpr std::size_t kMaxNames = 4096;

    float name(const std::string& s)
    {
        auto it = names_.find(s);
        if (it != names_.end()) return static_cast<float>(it->second);
        int id = static_cast<int>(names_.size());
        names_.emplace(s, id);
        EM_ASM({ Module.candyWeb.name($0, UTF8ToString($1)); }, id, s.c_str());
        return static_cast<float>(id);
    }

    void pack_item(const DrawItem& d)
    {
        const float f[kItemFloats] = {static_cast<float>(d.kind),
                                      name(d.collection),
                                      name(d.sprite),
                                      name(d.text),
                                      d.color.r,
                                      d.color.g,
                                      d.color.b,
                                      d.color.a,
                                      d.transform.m[0][0],
                                      d.transform.m[0][1],
                                      d.transform.m[1][0],
                                      d.transform.m[1][1],
                                      d.transform.t.x,
                                      d.transform.t.y,
                                      d.size.x,
                                      d.size.y,
                                      static_cast<float>(d.sorting_order),
                                      static_cast<float>(d.mask_back),
                                      static_cast<float>(d.mask_front),
                                      d.x,
                                      d.y,
                                      d.w,
                                      d.h,
                                      d.fill,
                                      d.font_size,
                                      static_cast<float>(d.align),
                                      d.muted ? 1.0f : 0.0f};
        packed_.insert(packed_.end(), std::begin(f), std::end(f));
    }

    void pack(const DrawList& list, const SafeFrame& frame)
    {
        if (names_.size() >= kMaxNames) {
            names_.clear();
            EM_ASM({ Module.candyWeb.forgetNames(); });
            last_.clear();
        }
        packed_.clear();
        packed_.insert(
            packed_.end(),
            {list.clear.r, list.clear.g, list.clear.b, list.camera_center.x, list.camera_center.y,
             list.camera_half_height, static_cast<float>(frame.x), static_cast<float>(frame.y),
             static_cast<float>(frame.w), static_cast<float>(frame.h),
             static_cast<float>(list.world.size()), static_cast<float>(list.ui.size()),
             static_cast<float>(list.overlay.size())});
        for (const auto* layer : {&list.world, &list.ui, &list.overlay})
            for (const DrawItem& d : *layer) pack_item(d);
    }

    std::unordered_map<std::string, int> names_;
    std::vector<float> packed_, last_;
    // What the page was last sent, and for which canvas.
    bool painted_ = false;
    DrawList painted_list_;
    SafeFrame painted_frame_;
    int painted_w_ = 0, painted_h_ = 0;
};

// [SECTION] The frame loop

struct WebGame {
    std::unique_ptr<Engine> engine;
    std::unique_ptr<WebAudioDevice> sound;
    FrameClock clock;
    PageDrawing drawing;
    std::size_t settings_writes = 0;
    std::size_t album_writes = 0;    // the candies live in the same storage
    std::string dump;                // kept alive for the page's debug call
    const char* language = nullptr;  // the language the page was last told of
};

WebGame* page_game = nullptr;

void frame(void* arg)
{
    auto& game = *static_cast<WebGame*>(arg);
    Engine& engine = *game.engine;
    const double started = emscripten_get_now();
    // A stall (a tab in the background, a slow phone) counts as a tenth of a second at most.
    FrameClock::Tick tick = game.clock.tick(started / 1000.0);
    poll_page(engine.input());
    EM_ASM({ Module.candyWeb.setCursor($0); }, engine.input().cursor_visible() ? 1 : 0);
    engine.frame(tick.dt, tick.real_dt);
    // The page's own words (its title, its manifest) follow the grown-ups' language.
    if (const char* code = engine.words().language().code; code != game.language) {
        game.language = code;
        EM_ASM({ Module.candyWeb.language(UTF8ToString($0)); }, code);
    }
    game.drawing.paint(engine.draw_list(), engine.input().safe_frame(),
                       engine.input().screen_width(), engine.input().screen_height());
    EM_ASM({ Module.candyWeb.noteFrameCost($0); }, emscripten_get_now() - started);

    if (engine.store().writes() != game.settings_writes ||
        engine.album().writes() != game.album_writes) {
        game.settings_writes = engine.store().writes();
        game.album_writes = engine.album().writes();
        EM_ASM({ Module.candyWeb.saveSettings(); });
    }
    if (engine.system().quit_requested()) {
        // A page cannot close itself: it says goodbye, and a tap starts the game again.
        emscripten_cancel_main_loop();
        EM_ASM({ Module.candyWeb.goodbye(); });
    }
}

}  // namespace

void run_web(std::unique_ptr<Engine> engine)
{
    page_game = new WebGame;  // lives as long as the page
    page_game->engine = std::move(engine);
    Engine& e = *page_game->engine;
    page_game->sound = std::make_unique<WebAudioDevice>(e.audio().bank());
    e.audio().set_device(page_game->sound.get());
    e.system().set_url_opener([](const std::string& url) {
        EM_ASM({ Module.candyWeb.openUrl(UTF8ToString($0)); }, url.c_str());
    });
    page_game->settings_writes = e.store().writes();
    page_game->album_writes = e.album().writes();
    e.set_picture_painter(
        [](const PictureFrame& f, const ArtLibrary&, std::vector<std::uint8_t>& png,
           std::string& error) { return page_game->drawing.picture(f, png, error); });
    EM_ASM({ Module.candyWeb.started($0); }, kReferenceWidth);
    emscripten_set_main_loop_arg(frame, page_game, 0, 0);
}

// [SECTION] The start: what the program asks of the page before the frame loop

std::string page_scene()
{
    return emscripten_run_script_string("new URLSearchParams(location.search).get('scene') || ''");
}

std::vector<std::string> page_languages()
{
    const std::string all = emscripten_run_script_string(
        "(navigator.languages && navigator.languages.length ? navigator.languages "
        ": [navigator.language || '']).join(',')");
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at <= all.size()) {
        const std::size_t comma = std::min(all.find(',', at), all.size());
        if (comma > at) out.push_back(all.substr(at, comma - at));
        at = comma + 1;
    }
    return out;
}

void in_next_task(std::function<void()> task)
{
    emscripten_async_call(
        [](void* held) {
            std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(held));
            (*task)();
        },
        new std::function<void()>(std::move(task)), 0);
}

void share_picture(const std::filesystem::path& file, const std::string& name)
{
    EM_ASM({ Module.candyWeb.sharePicture(UTF8ToString($0), UTF8ToString($1)); },
           file.string().c_str(), name.c_str());
}

void show_start_failed()
{
    EM_ASM({ document.body.classList.add('failed'); });
}

}  // namespace candy

// The page's test and debug hook: the game's state as JSON (as `candy --headless --dump`).
extern "C" EMSCRIPTEN_KEEPALIVE const char* candy_web_dump()
{
    if (!candy::page_game) return "{}";
    candy::page_game->dump = candy::page_game->engine->dump().dump();
    return candy::page_game->dump.c_str();
}
