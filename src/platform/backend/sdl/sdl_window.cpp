// The game in a window: the window opened (or a line saying why not), then its frames.
//
// [SECTION] The process's clock      seconds since the process started, for the first frame's line
// [SECTION] Opening the window       hints, a display or none, the window and its renderer, insets
// [SECTION] The frame loop           events in, the game's frame, the frame drawn or not at all
//
// What is drawn only in the parts that changed, and when that may be, is part_redraw's.

#include "platform/backend/sdl/sdl_window.hpp"

#include "platform/backend/sdl/part_redraw.hpp"
#include "platform/backend/sdl/sdl_audio.hpp"
#include "platform/backend/sdl/sdl_input.hpp"
#include "platform/engine/engine.hpp"
#include "platform/engine/frame_clock.hpp"
#include "platform/text/languages.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#if defined(__linux__)
#include <unistd.h>
#endif

namespace candy {

namespace sdl {

// [SECTION] The process's clock

namespace {

const auto kFirstSeen = std::chrono::steady_clock::now();

}  // namespace

double seconds_since_process_start()
{
#if defined(__linux__)
    // Field 22 of /proc/self/stat is the start time in clock ticks after boot.
    std::ifstream stat("/proc/self/stat");
    std::ifstream uptime_file("/proc/uptime");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    double uptime = 0;
    auto close = text.rfind(')');
    if (close != std::string::npos && (uptime_file >> uptime)) {
        std::istringstream rest(text.substr(close + 2));
        std::string field;
        unsigned long long start_ticks = 0;
        for (int i = 3; i <= 22 && rest >> field; ++i)
            if (i == 22) start_ticks = std::stoull(field);
        long hz = sysconf(_SC_CLK_TCK);
        if (start_ticks > 0 && hz > 0) return uptime - static_cast<double>(start_ticks) / hz;
    }
#endif
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - kFirstSeen).count();
}

// [SECTION] Opening the window

namespace {

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};

// Linear filtering for scaled art; a finger also moves the primary pointer (the mouse), the
// mouse does not make touches; the Android back key comes to us as a key.
void set_hints()
{
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
}

bool driver_asked()
{
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked && *asked;
}

// No desktop session at all: said before SDL's own probing prints lines of its own.
bool no_desktop_session()
{
#if defined(__linux__) && !defined(__ANDROID__)
    auto set = [](const char* name) {
        const char* v = SDL_getenv(name);
        return v && *v;
    };
    return !driver_asked() && !set("DISPLAY") && !set("WAYLAND_DISPLAY");
#else
    return false;
#endif
}

// With no display SDL falls back to drawing off screen: a game nobody can see or stop. That
// is only right when someone asked for it by name.
bool only_off_screen()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && !driver_asked() &&
           (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// An X server may reset a connection made just as another one closed (a window opened again at
// once, as the window tests do, on a busy machine: about one time in fifteen here); SDL then
// fails, or falls back to drawing off screen. A display that is there gets three more tries,
// 0.1, 0.2 and 0.4 s apart, before the game says there is none.
struct SdlVideo {
    bool ok = false;
    SdlVideo()
    {
        for (int wait_ms = 100;; wait_ms *= 2) {
            ok = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
            if ((ok && !only_off_screen()) || wait_ms > 400) return;
            if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            ok = false;
            SDL_Delay(static_cast<Uint32>(wait_ms));
        }
    }
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
    ~SdlVideo()
    {
        if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
};

bool handheld_platform()
{
    const char* p = SDL_GetPlatform();
    return p && (std::strcmp(p, "Android") == 0 || std::strcmp(p, "iOS") == 0);
}

// A full-screen window's insets from its display's usable bounds; a window of the desktop has
// its own frame and none.
SafeInsets window_insets(SDL_Window* window, float scale_x, float scale_y)
{
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN)) return {};
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_Rect usable{};
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &usable) != 0) return {};
    SDL_Rect at{};
    SDL_GetWindowPosition(window, &at.x, &at.y);
    SDL_GetWindowSize(window, &at.w, &at.h);
    return insets_outside(at, usable, scale_x, scale_y);
}

struct Screen {
    std::unique_ptr<SDL_Window, WindowDeleter> window;
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer;
};

// The window and a renderer for it (the GPU's if there is one); on failure, says why.
std::optional<Screen> open_screen(const WindowOptions& options)
{
    Screen s;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    s.window.reset(SDL_CreateWindow("Candy", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    std::max(1, options.width), std::max(1, options.height),
                                    flags));
    if (!s.window) {
        std::fprintf(stderr, "candy: cannot open a window (%s); run with --headless instead\n",
                     SDL_GetError());
        return std::nullopt;
    }
    SDL_SetWindowMinimumSize(s.window.get(), 90, 160);
    s.renderer.reset(SDL_CreateRenderer(
        s.window.get(), -1,
        SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE));
    if (!s.renderer)
        s.renderer.reset(SDL_CreateRenderer(s.window.get(), -1, SDL_RENDERER_PRESENTVSYNC));
    if (!s.renderer) s.renderer.reset(SDL_CreateRenderer(s.window.get(), -1, 0));
    if (!s.renderer) {
        std::fprintf(stderr, "candy: cannot draw in the window (%s); run with --headless instead\n",
                     SDL_GetError());
        return std::nullopt;
    }
    return s;
}

}  // namespace

SafeInsets insets_outside(const SDL_Rect& window, const SDL_Rect& usable, float scale_x,
                          float scale_y)
{
    auto px = [](int points, float scale) {
        return static_cast<int>(std::lround(static_cast<float>(std::max(0, points)) * scale));
    };
    return {
        px(usable.y - window.y, scale_y), px(window.x + window.w - (usable.x + usable.w), scale_x),
        px(window.y + window.h - (usable.y + usable.h), scale_y), px(usable.x - window.x, scale_x)};
}

// The device's preferred languages, most wanted first: SDL asks the system (on Linux, LANGUAGE
// and LANG); where it says none, the environment is read as Linux writes it.
static std::vector<std::string> preferred_locales()
{
    std::vector<std::string> out;
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        for (const SDL_Locale* l = locales; l->language; ++l)
            out.push_back(std::string(l->language) +
                          (l->country ? "-" + std::string(l->country) : ""));
        SDL_free(locales);
    }
    if (out.empty()) out = languages_from_environment(std::getenv("LANGUAGE"), std::getenv("LANG"));
    return out;
}

// [SECTION] The frame loop

namespace {

// A frame that shows nothing new waits this long for the next one: a 60 Hz screen's refresh,
// which paces a frame that is drawn and shown.
constexpr double kIdleFrameSeconds = 1.0 / 60.0;

// What the window lends the engine (the sound device, the link opener, a hidden cursor) is
// given back however the loop ends, a scene that fails to load included.
struct LentToEngine {
    Engine& engine;
    std::unique_ptr<MixerAudioDevice> audio;
    bool cursor_hidden = false;
    ~LentToEngine()
    {
        if (cursor_hidden) SDL_ShowCursor(SDL_ENABLE);
        engine.system().set_url_opener(nullptr);
        if (audio) engine.audio().set_device(nullptr);
    }
};

// What the window lends the engine, lent: the sound device (or a line saying there is none)
// and the opener of links.
void lend(LentToEngine& lent)
{
    Engine& engine = lent.engine;
    std::string audio_error;
    lent.audio = MixerAudioDevice::open(engine.audio().bank(), audio_error);
    if (lent.audio)
        engine.audio().set_device(lent.audio.get());
    else
        engine.log().write("sound: no audio device (" + audio_error + "); playing silently");
    engine.system().set_url_opener([](const std::string& url) { SDL_OpenURL(url.c_str()); });
}

// The window's frames until it is closed or the game quits: events in, a frame of the game,
// and the frame drawn (whole, in the parts that changed, or not at all when it would look as
// the one on screen).
class WindowLoop {
public:
    WindowLoop(Engine& engine, const WindowOptions& options, const WindowHooks& hooks,
               Screen& screen, LentToEngine& lent)
        : engine_(engine),
          hooks_(hooks),
          screen_(screen),
          lent_(lent),
          painter_(screen.renderer.get(), engine.art(),
                   [&engine](const std::string& line) { engine.log().write(line); }),
          part_redraw_(screen.renderer.get()),
          fullscreen_(options.fullscreen),
          handheld_(options.handheld.value_or(handheld_platform()))
    {
        if (!options.scene.empty()) engine_.start(options.scene);
        if (hooks_.opened) hooks_.opened(screen_.window.get(), screen_.renderer.get());
    }

    void run()
    {
        for (;;) {
            const Output out = measure();
            if (!take_events(out.mapping)) return;
            step_game(out);
            // A test that watches each drawn frame (the drawn hook) gets every one drawn.
            const bool as_shown =
                !must_draw_ && !turned_shown_ && out.w == shown_w_ && out.h == shown_h_;
            const ScreenChange change =
                as_shown ? screen_change(shown_, engine_.draw_list(), out.w, out.h)
                         : ScreenChange{};
            if (as_shown && !change.shows && !hooks_.drawn) {
                if (hooks_.idle) hooks_.idle();
                if (engine_.system().quit_requested()) return;
                // Nothing to show: paced as the screen's refresh would have paced a drawn frame.
                wait_for_next_frame();
                continue;
            }
            draw_and_show(out, as_shown, change);
            if (engine_.system().quit_requested()) return;
        }
    }

private:
    // Output pixels differ from window points on a high-DPI screen; the game's screen is the
    // whole output, and its safe frame is found from it like every backend's.
    struct Output {
        int w = 0, h = 0;
        PointerMapping mapping;
    };

    Output measure() const
    {
        Output out;
        int win_w = 0, win_h = 0;
        SDL_GetRendererOutputSize(screen_.renderer.get(), &out.w, &out.h);
        SDL_GetWindowSize(screen_.window.get(), &win_w, &win_h);
        out.mapping.scale_x = win_w > 0 ? static_cast<float>(out.w) / win_w : 1.0f;
        out.mapping.scale_y = win_h > 0 ? static_cast<float>(out.h) / win_h : 1.0f;
        out.mapping.output_w = static_cast<float>(out.w);
        out.mapping.output_h = static_cast<float>(out.h);
        return out;
    }

    // Every event waiting, to the game or to the window; false when the window is to close.
    bool take_events(const PointerMapping& mapping)
    {
        bool running = true;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    running = false;
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_CLOSE) running = false;
                    window_event(e.window.event);
                    break;
                case SDL_RENDER_TARGETS_RESET:
                case SDL_RENDER_DEVICE_RESET:
                    must_draw_ = true;
                    break;
                case SDL_APP_WILLENTERBACKGROUND:
                case SDL_APP_TERMINATING:
                    // A phone may end a game in the background without a word: the settings'
                    // writes still under way reach the disk before it goes there.
                    engine_.finish_writes();
                    break;
                case SDL_KEYDOWN:
                    if (window_key(e.key)) break;
                    [[fallthrough]];
                default:
                    to_game(e, mapping);
                    break;
            }
        }
        return running;
    }

    void window_event(Uint8 event)
    {
        switch (event) {
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                must_draw_ = true;
                insets_stale_ = true;
                break;
            case SDL_WINDOWEVENT_MOVED:
            case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                insets_stale_ = true;
                break;
            default:
                break;
        }
    }

    // The window's own keys (full screen, the network switched by hand); false for a key the
    // game may take.
    bool window_key(const SDL_KeyboardEvent& key)
    {
        if (key.keysym.sym == SDLK_F11 && !key.repeat) {
            fullscreen_ = !fullscreen_;
            SDL_SetWindowFullscreen(screen_.window.get(),
                                    fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            insets_stale_ = true;
            return true;
        }
        if (key.keysym.sym == SDLK_F9 && !key.repeat) {
            // The device's network, switched by hand: ads stop loading offline.
            System& sys = engine_.system();
            bool online = !sys.reachable();
            sys.set_reachability(online ? Reachability::ViaLocalArea : Reachability::NotReachable);
            engine_.log().write(online ? "network: online" : "network: offline");
            return true;
        }
        return false;
    }

    void to_game(const SDL_Event& e, const PointerMapping& mapping)
    {
        if (auto raw = raw_event(e, mapping)) {
            // Sideways the game is behind the picture: nothing new reaches it, but a finger or
            // key that was down when the phone turned still comes up.
            using T = RawEvent::Type;
            const bool ends =
                raw->type == T::Up || raw->type == T::Cancel || raw->type == T::BackUp;
            if (!turned_shown_ || ends) engine_.input().push(*raw);
        }
    }

    // The screen as the game sees it this frame, then the game's frame.
    void step_game(const Output& out)
    {
        if (insets_stale_ || out.w != insets_w_ || out.h != insets_h_) {
            engine_.input().set_safe_insets(
                window_insets(screen_.window.get(), out.mapping.scale_x, out.mapping.scale_y));
            insets_stale_ = false;
            insets_w_ = out.w;
            insets_h_ = out.h;
        }
        // A phone held sideways: a handheld's window is its whole screen, here wider than
        // tall. A desktop's window may take any shape, the game letterboxed in it.
        const bool turned = handheld_ && out.w > out.h;
        if (turned != turned_shown_) must_draw_ = true;
        turned_shown_ = turned;
        engine_.input().set_screen_size(out.w, out.h);
        engine_.input().take_frame();
        // Game time is clamped; the real-time clock is not.
        frame_started_ = seconds_now();
        FrameClock::Tick tick = clock_.tick(frame_started_);
        engine_.frame(tick.dt, tick.real_dt);

        bool hide_cursor = !engine_.input().cursor_visible();
        if (hide_cursor != lent_.cursor_hidden) {
            SDL_ShowCursor(hide_cursor ? SDL_DISABLE : SDL_ENABLE);
            lent_.cursor_hidden = hide_cursor;
        }
    }

    // `as_shown`: the frame's size is the one on screen, and `change` where the frame differs.
    void draw_and_show(const Output& out, bool as_shown, const ScreenChange& change)
    {
        SDL_Renderer* renderer = screen_.renderer.get();
        const bool in_part =
            part_redraw_.may_draw_part(out.w, out.h) && as_shown && !change.everywhere;
        if (turned_shown_) {
            painter_.draw_turn_picture(out.w, out.h, seconds_now());
        } else if (in_part) {
            parts_.clear();
            ScreenChange redrawn = change;
            if (part_redraw_.wipe_mark()) redrawn.add({0, 0, 1, 1});
            for (int k = 0; k < redrawn.part_count; ++k)
                parts_.push_back(covering_pixels(redrawn.parts[k]));
            painter_.draw(engine_.draw_list(), out.w, out.h, parts_);
        } else {
            painter_.draw(engine_.draw_list(), out.w, out.h);
        }
        if (!in_part) part_redraw_.drawn_whole();
        if (hooks_.drawn) hooks_.drawn(renderer, painter_);
        if (in_part) {
            part_redraw_.show_parts(parts_, out.h);
            // A copy waits for no refresh of the screen: the frame is paced here.
            wait_for_next_frame();
        } else {
            SDL_RenderPresent(renderer);
        }
        shown_ = engine_.draw_list();
        shown_w_ = out.w;
        shown_h_ = out.h;
        must_draw_ = false;
        if (!first_shown_) {
            first_shown_ = true;
            char line[96];
            std::snprintf(line, sizeof line, "window: first frame shown %.3f s after start",
                          seconds_since_process_start());
            engine_.log().write(line);
        }
    }

    double seconds_now() const
    {
        return static_cast<double>(SDL_GetPerformanceCounter()) / ticks_per_second_;
    }

    // Sleeps until the next frame is due or an event comes.
    void wait_for_next_frame() const
    {
        const double wait = kIdleFrameSeconds - (seconds_now() - frame_started_);
        if (wait > 0.001) SDL_WaitEventTimeout(nullptr, static_cast<int>(wait * 1000.0));
    }

    Engine& engine_;
    const WindowHooks& hooks_;
    Screen& screen_;
    LentToEngine& lent_;
    Painter painter_;
    PartRedraw part_redraw_;
    std::vector<SDL_Rect> parts_;

    bool fullscreen_;
    const bool handheld_;
    // The display's usable bounds are asked for again only when the window may have moved
    // against them (a window system's answer costs a round trip).
    bool insets_stale_ = true;
    int insets_w_ = -1, insets_h_ = -1;
    bool turned_shown_ = false;
    bool first_shown_ = false;
    FrameClock clock_;
    const double ticks_per_second_ = static_cast<double>(SDL_GetPerformanceFrequency());
    double frame_started_ = 0;
    // What the window shows: a frame that would look as the last one drawn (the same size, its
    // list the same or moved by less than shows) draws and shows nothing (a still page costs
    // no drawing, a pulse's slow end little), unless the window system asks for its pixels.
    DrawList shown_;
    int shown_w_ = -1, shown_h_ = -1;
    bool must_draw_ = true;
};

}  // namespace

int run_window(Engine& engine, const WindowOptions& options, const WindowHooks& hooks)
{
    set_hints();
    if (no_desktop_session()) {
        std::fprintf(stderr,
                     "candy: no display to open a window on; run with --headless instead\n");
        return 1;
    }
    SdlVideo video;
    if (!video.ok) {
        std::fprintf(stderr,
                     "candy: no display to open a window on (%s); run with --headless instead\n",
                     SDL_GetError());
        return 1;
    }
    if (only_off_screen()) {
        std::fprintf(stderr,
                     "candy: no display to open a window on; run with --headless instead\n");
        return 1;
    }
    // The grown-ups' words in the device's language, unless --lang has said one.
    if (engine.preferred_languages().empty()) engine.set_preferred_languages(preferred_locales());
    std::optional<Screen> screen = open_screen(options);
    if (!screen) return 1;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(screen->renderer.get(), &info);
    engine.log().write(std::string("window: drawing with the ") + (info.name ? info.name : "?") +
                       " renderer");

    LentToEngine lent{engine, nullptr};
    lend(lent);
    WindowLoop loop(engine, options, hooks, *screen, lent);
    loop.run();
    return 0;
}

}  // namespace sdl

int run_window(Engine& engine, const WindowOptions& options)
{
    return sdl::run_window(engine, options, {});
}

}  // namespace candy
