#include "platform/backend/sdl/sdl_window.hpp"

#include "platform/backend/sdl/sdl_audio.hpp"
#include "platform/backend/sdl/sdl_input.hpp"
#include "platform/engine/frame_clock.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#if defined(__linux__)
#include <unistd.h>
#endif

namespace candy {

namespace sdl {

namespace {

const auto kFirstSeen = std::chrono::steady_clock::now();

// A frame that shows nothing new waits this long for the next one: a 60 Hz screen's refresh,
// which paces a frame that is drawn and shown.
constexpr double kIdleFrameSeconds = 1.0 / 60.0;

struct SdlVideo {
    bool ok = false;
    SdlVideo() { ok = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0; }
    ~SdlVideo()
    {
        if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
};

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

namespace {

struct WindowDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
};
struct RendererDeleter {
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};

// What the window lends the engine (the sound device, the link opener, a hidden cursor) is
// given back however the loop ends, a scene that fails to load included.
struct Lent {
    Engine& engine;
    std::unique_ptr<MixerAudioDevice> audio;
    bool cursor_hidden = false;
    ~Lent()
    {
        if (cursor_hidden) SDL_ShowCursor(SDL_ENABLE);
        engine.system().set_url_opener(nullptr);
        if (audio) engine.audio().set_device(nullptr);
    }
};

}  // namespace

namespace {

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
    std::optional<Screen> screen = open_screen(options);
    if (!screen) return 1;
    auto& window = screen->window;
    auto& renderer = screen->renderer;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer.get(), &info);
    engine.log().write(std::string("window: drawing with the ") + (info.name ? info.name : "?") +
                       " renderer");

    Lent lent{engine, nullptr};
    std::string audio_error;
    lent.audio = MixerAudioDevice::open(engine.audio().bank(), audio_error);
    if (lent.audio)
        engine.audio().set_device(lent.audio.get());
    else
        engine.log().write("sound: no audio device (" + audio_error + "); playing silently");
    engine.system().set_url_opener([](const std::string& url) { SDL_OpenURL(url.c_str()); });

    Painter painter(renderer.get(), engine.art(),
                    [&engine](const std::string& line) { engine.log().write(line); });
    if (!options.scene.empty()) engine.start(options.scene);
    if (hooks.opened) hooks.opened(window.get(), renderer.get());

    bool running = true;
    bool fullscreen = options.fullscreen;
    const bool handheld = options.handheld.value_or(handheld_platform());
    // The display's usable bounds are asked for again only when the window may have moved
    // against them (a window system's answer costs a round trip).
    bool insets_stale = true;
    int insets_w = -1, insets_h = -1;
    bool turned_shown = false;
    bool first_shown = false;
    FrameClock clock;
    const double ticks_per_second = static_cast<double>(SDL_GetPerformanceFrequency());
    auto seconds_now = [&] {
        return static_cast<double>(SDL_GetPerformanceCounter()) / ticks_per_second;
    };
    // What the window shows: a frame whose draw list and size are the same draws and shows
    // nothing (a still page costs no drawing), unless the window system asks for its pixels.
    DrawList shown;
    int shown_w = -1, shown_h = -1;
    bool must_draw = true;
    double frame_started = seconds_now();
    while (running) {
        // Output pixels differ from window points on a high-DPI screen; the game's screen is
        // the whole output, and its safe frame is found from it like every backend's.
        int out_w = 0, out_h = 0, win_w = 0, win_h = 0;
        SDL_GetRendererOutputSize(renderer.get(), &out_w, &out_h);
        SDL_GetWindowSize(window.get(), &win_w, &win_h);
        PointerMapping mapping;
        mapping.scale_x = win_w > 0 ? static_cast<float>(out_w) / win_w : 1.0f;
        mapping.scale_y = win_h > 0 ? static_cast<float>(out_h) / win_h : 1.0f;
        mapping.output_w = static_cast<float>(out_w);
        mapping.output_h = static_cast<float>(out_h);

        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT:
                    running = false;
                    break;
                case SDL_WINDOWEVENT:
                    switch (e.window.event) {
                        case SDL_WINDOWEVENT_CLOSE:
                            running = false;
                            break;
                        case SDL_WINDOWEVENT_EXPOSED:
                        case SDL_WINDOWEVENT_SHOWN:
                        case SDL_WINDOWEVENT_RESTORED:
                        case SDL_WINDOWEVENT_MAXIMIZED:
                        case SDL_WINDOWEVENT_RESIZED:
                        case SDL_WINDOWEVENT_SIZE_CHANGED:
                            must_draw = true;
                            insets_stale = true;
                            break;
                        case SDL_WINDOWEVENT_MOVED:
                        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                            insets_stale = true;
                            break;
                        default:
                            break;
                    }
                    break;
                case SDL_RENDER_TARGETS_RESET:
                case SDL_RENDER_DEVICE_RESET:
                    must_draw = true;
                    break;
                case SDL_KEYDOWN:
                    if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
                        fullscreen = !fullscreen;
                        SDL_SetWindowFullscreen(window.get(),
                                                fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                        insets_stale = true;
                        break;
                    }
                    if (e.key.keysym.sym == SDLK_F9 && !e.key.repeat) {
                        // The device's network, switched by hand: ads stop loading offline.
                        System& sys = engine.system();
                        bool online = !sys.reachable();
                        sys.set_reachability(online ? Reachability::ViaLocalArea
                                                    : Reachability::NotReachable);
                        engine.log().write(online ? "network: online" : "network: offline");
                        break;
                    }
                    [[fallthrough]];
                default:
                    if (auto raw = raw_event(e, mapping)) {
                        // Sideways the game is behind the picture: nothing new reaches it, but
                        // a finger or key that was down when the phone turned still comes up.
                        using T = RawEvent::Type;
                        const bool ends =
                            raw->type == T::Up || raw->type == T::Cancel || raw->type == T::BackUp;
                        if (!turned_shown || ends) engine.input().push(*raw);
                    }
                    break;
            }
        }
        if (!running) break;

        if (insets_stale || out_w != insets_w || out_h != insets_h) {
            engine.input().set_safe_insets(
                window_insets(window.get(), mapping.scale_x, mapping.scale_y));
            insets_stale = false;
            insets_w = out_w;
            insets_h = out_h;
        }
        // A phone held sideways: a handheld's window is its whole screen, here wider than
        // tall. A desktop's window may take any shape, the game letterboxed in it.
        const bool turned = handheld && out_w > out_h;
        if (turned != turned_shown) must_draw = true;
        turned_shown = turned;
        engine.input().set_screen_size(out_w, out_h);
        engine.input().take_frame();
        // Game time is clamped; the real-time clock is not.
        frame_started = seconds_now();
        FrameClock::Tick tick = clock.tick(frame_started);
        engine.frame(tick.dt, tick.real_dt);

        bool hide_cursor = !engine.input().cursor_visible();
        if (hide_cursor != lent.cursor_hidden) {
            SDL_ShowCursor(hide_cursor ? SDL_DISABLE : SDL_ENABLE);
            lent.cursor_hidden = hide_cursor;
        }
        // A test that watches each drawn frame (the drawn hook) gets every one drawn.
        const bool same = !must_draw && !hooks.drawn && !turned && out_w == shown_w &&
                          out_h == shown_h && engine.draw_list() == shown;
        if (same) {
            if (hooks.idle) hooks.idle();
            if (engine.system().quit_requested()) break;
            // Nothing to show: sleep until the next frame is due or an event comes, as the
            // screen's refresh would have paced a drawn frame.
            double wait = kIdleFrameSeconds - (seconds_now() - frame_started);
            if (wait > 0.001) SDL_WaitEventTimeout(nullptr, static_cast<int>(wait * 1000.0));
            continue;
        }
        if (turned)
            painter.draw_turn_picture(out_w, out_h, seconds_now());
        else
            painter.draw(engine.draw_list(), out_w, out_h);
        if (hooks.drawn) hooks.drawn(renderer.get(), painter);
        SDL_RenderPresent(renderer.get());
        shown = engine.draw_list();
        shown_w = out_w;
        shown_h = out_h;
        must_draw = false;
        if (!first_shown) {
            first_shown = true;
            char line[96];
            std::snprintf(line, sizeof line, "window: first frame shown %.3f s after start",
                          seconds_since_process_start());
            engine.log().write(line);
        }
        if (engine.system().quit_requested()) running = false;
    }
    return 0;
}

}  // namespace sdl

int run_window(Engine& engine, const WindowOptions& options)
{
    return sdl::run_window(engine, options, {});
}

}  // namespace candy
