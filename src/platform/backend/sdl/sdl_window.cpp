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
#include <vector>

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

// [SECTION] Drawing only what changed

// A frame that changed in parts of the window is drawn in those parts only, where the
// window's back buffer is known to hold the frame shown last when the next one is drawn, and
// is shown by copying those parts to the window. That is so of Mesa's software rasterisers
// on X, whose back buffer is the program's own memory, copied to the window at each swap;
// they draw every pixel on the CPU, so there it pays. A GPU's buffers may be swapped rather
// than copied: there every frame is drawn whole.
//
// Even there it is checked, after every frame drawn whole (a new size gives a new buffer):
// the corner pixel is marked one step of blue away from what was drawn (a difference no eye
// sees) and the next frame finds the mark still there before it draws in part, the mark
// drawn over with its parts.
//
// Nothing of the back buffer is read or copied while its size may be changing (full screen
// and back, a window dragged bigger): the rasteriser crashed reading a buffer whose window
// had just changed size, and a part copied at a size the window no longer has is an error
// that ends the program. So the window's size as the X server has it is asked for each frame
// drawn, and only a size that is the frame's own and was so the frame before lets the mark be
// made or read; meanwhile every frame is drawn whole. (Without a window manager SDL's full
// screen is a size the window never gets: drawn whole until it is left.)
class PartRedraw {
public:
    explicit PartRedraw(SDL_Renderer* renderer) : renderer_(renderer)
    {
        // GLX only: through EGL the names below may come back as stubs that do nothing.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || std::strcmp(driver, "x11") != 0 ||
            SDL_GetHintBoolean(SDL_HINT_VIDEO_X11_FORCE_EGL, SDL_FALSE))
            return;
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name ||
            std::strcmp(info.name, "opengl") != 0)
            return;
        using GetString = const unsigned char* (*)(unsigned);
        auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        constexpr unsigned kGlRenderer = 0x1F01;
        const unsigned char* name = get_string ? get_string(kGlRenderer) : nullptr;
        const std::string gl = name ? reinterpret_cast<const char*>(name) : "";
        if (gl.find("llvmpipe") == std::string::npos && gl.find("softpipe") == std::string::npos)
            return;
        current_display_ =
            reinterpret_cast<CurrentDisplay>(SDL_GL_GetProcAddress("glXGetCurrentDisplay"));
        current_drawable_ =
            reinterpret_cast<CurrentDrawable>(SDL_GL_GetProcAddress("glXGetCurrentDrawable"));
        copy_part_ = reinterpret_cast<CopyPart>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
        query_drawable_ =
            reinterpret_cast<QueryDrawable>(SDL_GL_GetProcAddress("glXQueryDrawable"));
        may_ = current_display_ && current_drawable_ && copy_part_ && query_drawable_ &&
               current_display_() && current_drawable_();
    }

    // Before a frame of this output size is drawn: whether it may be drawn in part (the
    // buffer holds the frame shown last), and whether the corner's mark is to be drawn over
    // with its parts.
    bool may_draw_part(int output_w, int output_h)
    {
        settled_ = may_ && size_settled(output_w, output_h);
        if (!settled_) {
            marked_ = kept_ = wipe_mark_ = false;
            return false;
        }
        if (marked_) {
            marked_ = false;
            // The rasteriser takes up a new size of its window when it is next drawn in; a read
            // before that finds its buffer mid-change. A point of no colour is drawn first.
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
            SDL_RenderDrawPoint(renderer_, 0, 0);
            const std::optional<Uint32> p = corner();
            kept_ = p && *p == marker_;
            wipe_mark_ = kept_;
            if (kept_)
                ever_kept_ = true;
            else if (!ever_kept_ && ++misses_ >= kMisses)
                may_ = false;  // swapped, not copied: drawn whole from now on
        }
        return kept_;
    }
    bool wipe_mark() const { return wipe_mark_; }

    // After a frame drawn whole, before it is shown.
    void drawn_whole()
    {
        kept_ = wipe_mark_ = false;
        if (!settled_) return;
        const std::optional<Uint32> p = corner();
        if (!p) return;
        marker_ = *p ^ 1u;
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, (marker_ >> 16) & 0xff, (marker_ >> 8) & 0xff,
                               marker_ & 0xff, 255);
        SDL_RenderDrawPoint(renderer_, 0, 0);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        marked_ = true;
    }

    // After a frame drawn in part: its parts go from the back buffer to the window.
    void show_parts(const std::vector<SDL_Rect>& parts, int output_height)
    {
        wipe_mark_ = false;
        SDL_RenderFlush(renderer_);
        for (const SDL_Rect& part : parts)
            copy_part_(current_display_(), current_drawable_(), part.x,
                       output_height - (part.y + part.h), part.w, part.h);
    }

private:
    // A renderer whose first few checks all fail is taken to swap its buffers.
    static constexpr int kMisses = 3;
    using CurrentDisplay = void* (*)();
    using CurrentDrawable = unsigned long (*)();
    using CopyPart = void (*)(void*, unsigned long, int, int, int, int);
    using QueryDrawable = void (*)(void*, unsigned long, int, unsigned*);

    // Whether the frame's size `w` x `h` is the renderer's still (an event may have changed
    // it since) and the window's drawable's on the X server, as it was the frame before.
    bool size_settled(int w, int h)
    {
        constexpr int kGlxWidth = 0x801D, kGlxHeight = 0x801E;
        int renderer_w = 0, renderer_h = 0;
        SDL_GetRendererOutputSize(renderer_, &renderer_w, &renderer_h);
        unsigned now_w = 0, now_h = 0;
        query_drawable_(current_display_(), current_drawable_(), kGlxWidth, &now_w);
        query_drawable_(current_display_(), current_drawable_(), kGlxHeight, &now_h);
        const bool same = renderer_w == w && renderer_h == h && static_cast<int>(now_w) == w &&
                          static_cast<int>(now_h) == h && now_w == last_w_ && now_h == last_h_;
        last_w_ = now_w;
        last_h_ = now_h;
        return same;
    }

    std::optional<Uint32> corner() const
    {
        SDL_Rect one{0, 0, 1, 1};
        Uint32 p = 0;
        if (SDL_RenderReadPixels(renderer_, &one, SDL_PIXELFORMAT_ARGB8888, &p, 4) != 0)
            return std::nullopt;
        return p & 0x00ffffffu;
    }

    SDL_Renderer* renderer_;
    bool may_ = false, settled_ = false;
    bool marked_ = false, kept_ = false, wipe_mark_ = false, ever_kept_ = false;
    unsigned last_w_ = 0, last_h_ = 0;
    int misses_ = 0;
    Uint32 marker_ = 0;
    CurrentDisplay current_display_ = nullptr;
    CurrentDrawable current_drawable_ = nullptr;
    CopyPart copy_part_ = nullptr;
    QueryDrawable query_drawable_ = nullptr;
};

// The whole output pixels a change covers.
SDL_Rect covering_pixels(const PixelBox& b)
{
    const int x0 = static_cast<int>(std::floor(b.x0)), y0 = static_cast<int>(std::floor(b.y0));
    const int x1 = static_cast<int>(std::ceil(b.x1)), y1 = static_cast<int>(std::ceil(b.y1));
    return {x0, y0, x1 - x0, y1 - y0};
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

    LentToEngine lent{engine, nullptr};
    std::string audio_error;
    lent.audio = MixerAudioDevice::open(engine.audio().bank(), audio_error);
    if (lent.audio)
        engine.audio().set_device(lent.audio.get());
    else
        engine.log().write("sound: no audio device (" + audio_error + "); playing silently");
    engine.system().set_url_opener([](const std::string& url) { SDL_OpenURL(url.c_str()); });

    Painter painter(renderer.get(), engine.art(),
                    [&engine](const std::string& line) { engine.log().write(line); });
    PartRedraw part_redraw(renderer.get());
    std::vector<SDL_Rect> parts;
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
    // What the window shows: a frame that would look as the last one drawn (the same size, its
    // list the same or moved by less than shows) draws and shows nothing (a still page costs
    // no drawing, a pulse's slow end little), unless the window system asks for its pixels.
    DrawList shown;
    int shown_w = -1, shown_h = -1;
    bool must_draw = true;
    double frame_started = seconds_now();
    // Sleeps until the next frame is due or an event comes.
    auto wait_for_next_frame = [&] {
        const double wait = kIdleFrameSeconds - (seconds_now() - frame_started);
        if (wait > 0.001) SDL_WaitEventTimeout(nullptr, static_cast<int>(wait * 1000.0));
    };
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
        const bool as_shown = !must_draw && !turned && out_w == shown_w && out_h == shown_h;
        const ScreenChange change =
            as_shown ? screen_change(shown, engine.draw_list(), out_w, out_h) : ScreenChange{};
        if (as_shown && !change.shows && !hooks.drawn) {
            if (hooks.idle) hooks.idle();
            if (engine.system().quit_requested()) break;
            // Nothing to show: paced as the screen's refresh would have paced a drawn frame.
            wait_for_next_frame();
            continue;
        }
        const bool in_part =
            part_redraw.may_draw_part(out_w, out_h) && as_shown && !change.everywhere;
        if (turned) {
            painter.draw_turn_picture(out_w, out_h, seconds_now());
        } else if (in_part) {
            parts.clear();
            ScreenChange redrawn = change;
            if (part_redraw.wipe_mark()) redrawn.add({0, 0, 1, 1});
            for (int k = 0; k < redrawn.part_count; ++k)
                parts.push_back(covering_pixels(redrawn.parts[k]));
            painter.draw(engine.draw_list(), out_w, out_h, parts);
        } else {
            painter.draw(engine.draw_list(), out_w, out_h);
        }
        if (!in_part) part_redraw.drawn_whole();
        if (hooks.drawn) hooks.drawn(renderer.get(), painter);
        if (in_part) {
            part_redraw.show_parts(parts, out_h);
            // A copy waits for no refresh of the screen: the frame is paced here.
            wait_for_next_frame();
        } else {
            SDL_RenderPresent(renderer.get());
        }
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
