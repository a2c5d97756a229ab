// The game in a real window (under Xvfb when there is no desktop).
// A tiny world is built in code: one red sprite with a collider that counts presses and sees
// the back key. The window is 540 x 960 points, so a world point (x, y) is at window point
// (270 + 96 x, 480 - 96 y).
#include "platform/backend/sdl/sdl_window.hpp"
#include "platform/engine/engine.hpp"
#include "platform/layout/layout.hpp"
#include "platform/render/render.hpp"
#include "platform/render/renderers.hpp"
#include "platform/render/ui.hpp"
#include "scoped_env.hpp"

#include <SDL_image.h>
#include <gtest/gtest.h>
// After the test library: the X headers it pulls in define None and Bool.
#include <SDL_syswm.h>
#undef None
#undef Bool

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

namespace candy {
namespace {

namespace fs = std::filesystem;

struct Probe : Component {
    static constexpr const char* kTypeName = "Probe";
    static inline int presses = 0;
    static inline int back_frames = 0;
    static inline int touches_began = 0;
    bool wants_pointer() const override { return true; }
    void on_press() override { ++presses; }
    void on_update() override
    {
        const InputState& in = world().services().get<Input>().state();
        if (in.back_held) ++back_frames;
        for (const Touch& t : in.touches)
            if (t.phase == TouchPhase::Began) ++touches_began;
    }
};

class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) {
            if (std::getenv("CI")) FAIL() << "CI must run the window tests (test.sh starts Xvfb)";
            GTEST_SKIP() << "no display: run under Xvfb (test.sh starts one on :99)";
        }
        root_ = fs::temp_directory_path() / ("candy-window-" + std::to_string(::getpid()));
        fs::create_directories(root_ / "art" / "fix");
        fs::create_directories(root_ / "scenes");
        // The picture a phone held sideways shows.
        fs::create_directories(root_ / "art" / "ui");
        for (const char* part : {"turn_arrow.svg", "turn_phone.svg"})
            fs::copy_file(fs::path(CANDY_ASSETS_DIR) / "art" / "ui" / part,
                          root_ / "art" / "ui" / part);
        std::ofstream(root_ / "art" / "fix" / "square.svg")
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
               "<rect width=\"100\" height=\"100\" fill=\"#ffffff\"/></svg>\n";
        // Red on its left half, blue on its right: a mirrored copy shows which way it faces.
        std::ofstream(root_ / "art" / "fix" / "halves.svg")
            << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
               "<rect width=\"50\" height=\"100\" fill=\"#ff0000\"/>"
               "<rect x=\"50\" width=\"50\" height=\"100\" fill=\"#0000ff\"/></svg>\n";
        register_render_components(registry_);
        register_input_components(registry_);
        registry_.add<Probe>();
        EngineOptions options;
        options.assets = root_;
        options.registry = &registry_;
        options.echo_log = false;
        engine_ = std::make_unique<Engine>(options);

        GameObject& button = engine_->world().create_object("button");
        button.set_local_position({1, 2, 0});
        auto& sprite = button.add<SpriteRenderer>();
        sprite.collection = "fix";
        sprite.sprite_ = "square";
        sprite.color = {1, 0, 0, 1};
        button.add<BoxCollider>().size = {1, 1, 0.2f};
        button.add<Probe>();
        // A mask over the sprite's right half: the background shows there.
        GameObject& bite = engine_->world().create_object("bite");
        bite.set_local_position({1.5f, 2, 0});
        auto& mask = bite.add<SpriteMask>();
        mask.collection = "fix";
        mask.sprite = "square";
        GameObject& bar = engine_->world().create_object("bar");
        auto& image = bar.add<UIImage>();
        image.x = 100;
        image.y = 1100;
        image.w = 500;
        image.h = 60;
        image.color = {0.2f, 0.8f, 0.3f, 1};
        image.set_fill_amount(0.5f);
        GameObject& label = engine_->world().create_object("label");
        auto& text = label.add<UIText>();
        text.x = 0;
        text.y = 100;
        text.w = 720;
        text.h = 120;
        text.text = "Candy 10";
        text.font_size = 80;
        Probe::presses = 0;
        Probe::back_frames = 0;
        Probe::touches_began = 0;
    }
    void TearDown() override
    {
        engine_.reset();
        if (!root_.empty()) fs::remove_all(root_);
    }

    static void push_button(Uint32 type, int x, int y)
    {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    static void push_click(int x, int y)
    {
        push_button(SDL_MOUSEBUTTONDOWN, x, y);
        push_button(SDL_MOUSEBUTTONUP, x, y);
    }
    static void push_key(SDL_Keycode key)
    {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.keysym.sym = key;
            SDL_PushEvent(&e);
        }
    }
    static void push_finger(Uint32 type, float x, float y)
    {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = 7;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
    static void push_quit()
    {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
    }
    static SDL_Color pixel(SDL_Renderer* r, int x, int y)
    {
        Uint32 p = 0;
        SDL_Rect one{x, y, 1, 1};
        SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_ARGB8888, &p, 4);
        return {static_cast<Uint8>(p >> 16), static_cast<Uint8>(p >> 8), static_cast<Uint8>(p),
                255};
    }

    // Pixels of the window's frame that differ from a software screenshot of the same draw list
    // by more than a rounding step, in thousandths of the frame.
    int permille_unlike_screenshot(SDL_Renderer* r, int w, int h)
    {
        std::vector<Uint32> shown(static_cast<std::size_t>(w) * h);
        SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), w * 4);
        fs::path file = root_ / "same.png";
        std::string error;
        if (!sdl_screenshot_writer()(engine_->draw_list(), w, h, file, engine_->art(), error)) {
            ADD_FAILURE() << error;
            return 1000;
        }
        SDL_Surface* loaded = IMG_Load(file.string().c_str());
        SDL_Surface* shot =
            loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        if (loaded) SDL_FreeSurface(loaded);
        if (!shot || shot->w != w || shot->h != h) {
            ADD_FAILURE() << "the screenshot cannot be read back";
            if (shot) SDL_FreeSurface(shot);
            return 1000;
        }
        long unlike = 0;
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(
                static_cast<const Uint8*>(shot->pixels) + y * shot->pitch);
            for (int x = 0; x < w; ++x) {
                Uint32 a = row[x], b = shown[static_cast<std::size_t>(y) * w + x];
                for (int shift : {0, 8, 16})
                    if (std::abs(static_cast<int>((a >> shift) & 0xff) -
                                 static_cast<int>((b >> shift) & 0xff)) > 24) {
                        ++unlike;
                        break;
                    }
            }
        }
        SDL_FreeSurface(shot);
        return static_cast<int>(unlike * 1000 / (static_cast<long>(w) * h));
    }

    fs::path root_;
    ComponentRegistry registry_;
    std::unique_ptr<Engine> engine_;
};

TEST_F(Window, PlaysClicksBackKeyAndClosesCleanly)
{
    int frame = 0;
    SDL_Window* window = nullptr;
    SDL_Color sprite{}, masked{}, background{}, letterboxed{};
    int unlike = -1;
    int presses_after_click = -1, presses_after_resize = -1, backs_after_key = -1;
    bool cursor_hidden = false;
    float stalled_dt = 0;
    sdl::WindowHooks hooks;
    hooks.opened = [&](SDL_Window* w, SDL_Renderer*) { window = w; };
    hooks.drawn = [&](SDL_Renderer* r, const sdl::Painter&) {
        ++frame;
        int out_w = 0, out_h = 0;
        SDL_GetRendererOutputSize(r, &out_w, &out_h);
        // Output pixels per world unit (high-DPI included); the scene has no camera.
        float ppu = out_h / (2 * kDefaultHalfHeight);
        if (frame == 2) {
            int y = static_cast<int>(out_h / 2 - 2 * ppu);
            sprite = pixel(r, static_cast<int>(out_w / 2 + 0.75f * ppu), y);
            masked = pixel(r, static_cast<int>(out_w / 2 + 1.35f * ppu), y);
            background = pixel(r, out_w / 4, out_h - 20);
            push_click(270 + 96, 480 - 2 * 96);
        } else if (frame == 3) {
            unlike = permille_unlike_screenshot(r, out_w, out_h);
        } else if (frame == 8) {
            presses_after_click = Probe::presses;
            push_key(SDLK_ESCAPE);
        } else if (frame == 14) {
            backs_after_key = Probe::back_frames;
            engine_->input().set_cursor_visible(false);
            push_finger(SDL_FINGERDOWN, 0.5f, 0.5f);
            push_finger(SDL_FINGERUP, 0.5f, 0.5f);
        } else if (frame == 16) {
            cursor_hidden = SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE;
            // A stall: the next frame's game time is clamped, so no tween jumps.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        } else if (frame == 17) {
            stalled_dt = engine_->world().delta_time();
            SDL_SetWindowSize(window, 740, 960);  // bars of 100 points left and right
        } else if (frame == 24) {
            letterboxed = pixel(r, 10, out_h / 2);
            push_click(100 + 270 + 96, 480 - 2 * 96);
        } else if (frame == 30) {
            presses_after_resize = Probe::presses;
            push_quit();
        } else if (frame > 600) {
            push_quit();  // never hang the test run
        }
    };
    EXPECT_EQ(sdl::run_window(*engine_, {}, hooks), 0);

    EXPECT_EQ(frame, 30);
    EXPECT_GT(sprite.r, 200);
    EXPECT_LT(sprite.g, 40);
    EXPECT_NE(background.r, sprite.r) << "the frame is not one colour";
    EXPECT_EQ(masked.r, background.r) << "the mask lets the background show";
    EXPECT_EQ(masked.g, background.g);
    EXPECT_EQ(Probe::touches_began, 1) << "a finger is a touch";
    // Edges of art and glyphs may round apart between the renderers; nothing more.
    EXPECT_LE(unlike, 5) << "the screenshot shows what the window shows";
    EXPECT_EQ(presses_after_click, 1) << "a click at the sprite reaches its collider";
    EXPECT_GE(backs_after_key, 1) << "Escape is the back key";
    EXPECT_TRUE(cursor_hidden);
    EXPECT_TRUE(SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE || SDL_WasInit(SDL_INIT_VIDEO) == 0)
        << "the cursor is given back";
    EXPECT_NEAR(stalled_dt, 0.1f, 1e-6f);
    // A desktop window of another shape shows the scene's own colour beside the 9:16 frame,
    // not a dark bar.
    EXPECT_EQ(letterboxed.r, background.r) << "the scene's colour beside the game";
    EXPECT_EQ(letterboxed.g, background.g);
    EXPECT_EQ(presses_after_resize, 2) << "clicks map through the letterbox";
}

// A phone held sideways (its window, the whole screen, wider than tall) shows the picture of a
// phone turning upright on the page's plum, and the game behind it takes no tap; the same
// window on a desktop shows the game.
TEST_F(Window, AHandheldHeldSidewaysShowsThePhoneTurningAndTheGameTakesNoTap)
{
    for (bool handheld : {true, false}) {
        SCOPED_TRACE(handheld ? "handheld" : "desktop");
        Probe::presses = 0;
        int frame = 0, out_w = 0, out_h = 0, presses = -1;
        SDL_Color corner{}, middle{};
        sdl::WindowHooks hooks;
        hooks.drawn = [&](SDL_Renderer* r, const sdl::Painter&) {
            ++frame;
            SDL_GetRendererOutputSize(r, &out_w, &out_h);
            if (frame == 8) {
                corner = pixel(r, 2, 2);
                middle = pixel(r, out_w / 2, out_h / 2);
                // Where the game's sprite at (1, 2) would be, on a screen of one point a pixel.
                const float ppu = out_h / (2 * kDefaultHalfHeight);
                push_click(static_cast<int>(out_w / 2 + ppu),
                           static_cast<int>(out_h / 2 - 2 * ppu));
            } else if (frame == 16) {
                presses = Probe::presses;
                push_quit();
            } else if (frame > 600) {
                push_quit();
            }
        };
        WindowOptions options;
        options.width = 960;
        options.height = 540;
        options.handheld = handheld;
        EXPECT_EQ(sdl::run_window(*engine_, options, hooks), 0);
        if (handheld) {
            EXPECT_EQ(corner.r, 0x3b);
            EXPECT_EQ(corner.g, 0x24);
            EXPECT_EQ(corner.b, 0x40);
            EXPECT_GT(middle.r, 200) << "the lollipop on the phone's screen, in the middle";
            EXPECT_LT(middle.g, 120);
            EXPECT_EQ(presses, 0) << "the game behind the picture took a tap";
        } else {
            EXPECT_NE(corner.r, 0x3b) << "a desktop's full screen shows the game";
            EXPECT_EQ(presses, 1);
        }
    }
}

// A finger that was down when the phone turned sideways still comes up in the game, so nothing
// stays held behind the picture.
TEST_F(Window, AFingerDownAsThePhoneTurnsComesUpInTheGame)
{
    int frame = 0;
    bool held_upright = false, held_after = true;
    SDL_Window* window = nullptr;
    sdl::WindowHooks hooks;
    hooks.opened = [&](SDL_Window* w, SDL_Renderer*) { window = w; };
    hooks.drawn = [&](SDL_Renderer*, const sdl::Painter&) {
        ++frame;
        if (frame == 4) {
            push_button(SDL_MOUSEBUTTONDOWN, 270, 480);
        } else if (frame == 6) {
            held_upright = engine_->input().state().pointer_held;
            SDL_SetWindowSize(window, 960, 540);
        } else if (frame == 14) {
            push_button(SDL_MOUSEBUTTONUP, 480, 270);
        } else if (frame == 18) {
            held_after = engine_->input().state().pointer_held;
            push_quit();
        } else if (frame > 600) {
            push_quit();
        }
    };
    WindowOptions options;
    options.handheld = true;
    EXPECT_EQ(sdl::run_window(*engine_, options, hooks), 0);
    EXPECT_TRUE(held_upright);
    EXPECT_FALSE(held_after) << "the press stayed held behind the picture";
}

// A full-screen window keeps clear of what its display keeps for itself (a taskbar, a notch),
// in output pixels.
TEST(WindowInsets, AreWhatOfTheWindowLiesOutsideTheUsableBounds)
{
    // A 1920 x 1080 display with a 40-point taskbar below, at 2 pixels a point.
    SafeInsets in = sdl::insets_outside({0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 2, 2);
    EXPECT_EQ(in, (SafeInsets{0, 0, 80, 0}));
    // A bar on the left and one on top of a second display at x = 1920.
    in = sdl::insets_outside({1920, 0, 1280, 800}, {1990, 30, 1210, 770}, 1, 1);
    EXPECT_EQ(in, (SafeInsets{30, 0, 0, 70}));
    // A window inside the usable part has none.
    EXPECT_EQ(sdl::insets_outside({100, 50, 540, 960}, {0, 0, 1920, 1040}, 1, 1), SafeInsets{});
}

TEST_F(Window, TheGamesQuitEndsTheLoop)
{
    int frame = 0;
    sdl::WindowHooks hooks;
    hooks.drawn = [&](SDL_Renderer*, const sdl::Painter&) {
        if (++frame == 3) engine_->system().quit();
        if (frame > 600) push_quit();
    };
    EXPECT_EQ(sdl::run_window(*engine_, {}, hooks), 0);
    EXPECT_EQ(frame, 3);
}

TEST_F(Window, AStillFrameDrawsNothingUntilTheWindowAsksOrTheListChanges)
{
    int idle = 0;
    long drawn_at_5 = -1, drawn_at_10 = -1, drawn_at_15 = -1;
    SDL_Window* window = nullptr;
    auto drawn = [&] { return static_cast<long>(engine_->world().frame_count()) - idle; };
    sdl::WindowHooks hooks;
    hooks.opened = [&](SDL_Window* w, SDL_Renderer*) { window = w; };
    hooks.idle = [&] {
        ++idle;
        if (idle == 5) {
            drawn_at_5 = drawn();
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_EXPOSED;
            e.window.windowID = SDL_GetWindowID(window);
            SDL_PushEvent(&e);
        } else if (idle == 10) {
            drawn_at_10 = drawn();
            engine_->world().find("label")->require<UIText>().text = "Candy 11";
        } else if (idle == 15) {
            drawn_at_15 = drawn();
            push_quit();
        }
    };
    engine_->add_frame_hook([&](float) {
        if (engine_->world().frame_count() > 600) push_quit();  // never hang the test run
    });
    EXPECT_EQ(sdl::run_window(*engine_, {}, hooks), 0);

    EXPECT_EQ(idle, 15);
    EXPECT_GE(drawn_at_5, 1) << "the first frame is drawn";
    EXPECT_EQ(drawn_at_10, drawn_at_5 + 1) << "the window asked for its pixels once";
    EXPECT_EQ(drawn_at_15, drawn_at_10 + 1) << "the new text is drawn once";
}

// Where the window keeps its back buffer (Mesa's software rasteriser under Xvfb), a frame whose
// change lies in parts of the window is drawn there only; what it shows is what drawing the
// whole frame shows, to the bit.
TEST_F(Window, AFrameDrawnInPartShowsWhatAFrameDrawnWholeShows)
{
    // Under a mask every change is the whole screen's.
    engine_->world().destroy(*engine_->world().find("bite"));
    // An opaque backdrop over the whole window: a part it covers is not cleared first.
    GameObject& backdrop = engine_->world().create_object("backdrop");
    backdrop.set_local_scale({12, 12, 1});
    auto& art = backdrop.add<SpriteRenderer>();
    art.collection = "fix";
    art.sprite_ = "square";
    art.color = {0.8f, 0.9f, 1, 1};
    art.sorting_order = -10;
    std::unique_ptr<sdl::Painter> whole;
    int in_part = 0, unlike = 0;
    sdl::WindowHooks hooks;
    hooks.opened = [&](SDL_Window*, SDL_Renderer* r) {
        whole = std::make_unique<sdl::Painter>(r, engine_->art());
    };
    hooks.drawn = [&](SDL_Renderer* r, const sdl::Painter& painter) {
        if (!painter.drew_part()) return;
        ++in_part;
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(r, &w, &h);
        std::vector<Uint32> part(static_cast<std::size_t>(w) * h), all(part.size());
        SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, part.data(), w * 4);
        whole->draw(engine_->draw_list(), w, h);
        SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, all.data(), w * 4);
        if (part != all) ++unlike;
    };
    // The sprite drifts 0.38 px a frame, the bar fills 1.5 px a frame: each frame's change
    // shows (a smaller one is left until it does, so the frame is not that list's picture).
    engine_->add_frame_hook([&](float) {
        const float f = static_cast<float>(engine_->world().frame_count());
        engine_->world().find("button")->set_local_position({1 + 0.004f * f, 2, 0});
        engine_->world().find("bar")->require<UIImage>().set_fill_amount(0.5f + 0.004f * f);
        if (f > 40) push_quit();
    });
    EXPECT_EQ(sdl::run_window(*engine_, {}, hooks), 0);
    if (in_part == 0) GTEST_SKIP() << "this renderer draws every frame whole";
    EXPECT_GE(in_part, 10);
    EXPECT_EQ(unlike, 0) << "of " << in_part << " frames drawn in part";
}

// Still layers under a change that drifts and pulses (a hint over the kitchen's many layers) are
// read back once and copied in from then on: the frames show what frames drawn whole show, to
// the bit, the bar's part beside it too.
TEST_F(Window, StillLayersUnderAChangeAreCopiedInAsTheyWereDrawn)
{
    engine_->world().destroy(*engine_->world().find("bite"));
    struct Layer {
        const char* name;
        const char* sprite;
        Vec3 at, scale;
        Color color;
        int order;
    };
    for (const Layer& l :
         {Layer{"backdrop", "square", {0, 0, 0}, {12, 12, 1}, {0.8f, 0.9f, 1, 1}, -10},
          Layer{"glaze", "square", {1.1f, 2.1f, 0}, {2.6f, 2.3f, 1}, {1, 0.5f, 0.2f, 0.45f}, -5},
          Layer{"halves", "halves", {0.9f, 1.8f, 0}, {1.9f, 1.7f, 1}, {1, 1, 1, 0.6f}, -4}}) {
        GameObject& o = engine_->world().create_object(l.name);
        o.set_local_position(l.at);
        o.set_local_scale(l.scale);
        auto& art = o.add<SpriteRenderer>();
        art.collection = "fix";
        art.sprite_ = l.sprite;
        art.color = l.color;
        art.sorting_order = l.order;
    }
    std::unique_ptr<sdl::Painter> whole;
    int in_part = 0, unlike = 0, over_still = 0;
    sdl::WindowHooks hooks;
    hooks.opened = [&](SDL_Window*, SDL_Renderer* r) {
        whole = std::make_unique<sdl::Painter>(r, engine_->art());
    };
    hooks.drawn = [&](SDL_Renderer* r, const sdl::Painter& painter) {
        over_still = painter.parts_over_still();
        if (!painter.drew_part()) return;
        ++in_part;
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(r, &w, &h);
        std::vector<Uint32> part(static_cast<std::size_t>(w) * h), all(part.size());
        SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, part.data(), w * 4);
        whole->draw(engine_->draw_list(), w, h);
        SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, all.data(), w * 4);
        if (part != all) ++unlike;
    };
    engine_->add_frame_hook([&](float) {
        const float f = static_cast<float>(engine_->world().frame_count());
        GameObject& button = *engine_->world().find("button");
        button.set_local_position({1 + 0.004f * f, 2, 0});
        const float pulse = 1 + 0.15f * std::sin(f * 0.2f);
        button.set_local_scale({pulse, pulse, 1});
        engine_->world().find("bar")->require<UIImage>().set_fill_amount(0.5f + 0.004f * f);
        if (f > 60) push_quit();
    });
    EXPECT_EQ(sdl::run_window(*engine_, {}, hooks), 0);
    if (in_part == 0) GTEST_SKIP() << "this renderer draws every frame whole";
    EXPECT_GE(in_part, 20);
    EXPECT_GE(over_still, 10) << "of " << in_part << " frames drawn in part";
    EXPECT_EQ(unlike, 0) << "of " << in_part << " frames drawn in part";
}

// Another client of the X display that resizes the game's window behind SDL's back (a window
// manager, a person dragging its corner), opened through the system's own X library so the test
// builds without it.
class OutsideResizer {
public:
    explicit OutsideResizer(SDL_Window* window)
    {
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
        window_ = info.info.x11.window;
        library_ = SDL_LoadObject("libX11.so.6");
        if (!library_) return;
        auto open =
            reinterpret_cast<void* (*)(const char*)>(SDL_LoadFunction(library_, "XOpenDisplay"));
        resize_ = reinterpret_cast<int (*)(void*, unsigned long, unsigned, unsigned)>(
            SDL_LoadFunction(library_, "XResizeWindow"));
        flush_ = reinterpret_cast<int (*)(void*)>(SDL_LoadFunction(library_, "XFlush"));
        close_ = reinterpret_cast<int (*)(void*)>(SDL_LoadFunction(library_, "XCloseDisplay"));
        if (open && resize_ && flush_ && close_) display_ = open(nullptr);
    }
    ~OutsideResizer()
    {
        if (display_) close_(display_);
        if (library_) SDL_UnloadObject(library_);
    }
    bool ready() const { return display_ != nullptr; }
    void resize(int w, int h)
    {
        resize_(display_, window_, static_cast<unsigned>(w), static_cast<unsigned>(h));
        flush_(display_);
    }

private:
    void* library_ = nullptr;
    void* display_ = nullptr;
    unsigned long window_ = 0;
    int (*resize_)(void*, unsigned long, unsigned, unsigned) = nullptr;
    int (*flush_)(void*) = nullptr;
    int (*close_)(void*) = nullptr;
};

// Full screen and back (F11), the window resized by the game and from outside, a change in
// every frame: nothing of the back buffer is read while its size may be changing (the software
// rasteriser crashed reading it), and once the storm is over the frames drawn in part show what
// frames drawn whole show again.
TEST_F(Window, FullScreenAndResizeStormsDrawOnSafely)
{
    engine_->world().destroy(*engine_->world().find("bite"));  // a mask makes every change whole
    SDL_Window* window = nullptr;
    std::unique_ptr<OutsideResizer> outside;
    std::unique_ptr<sdl::Painter> whole;
    int in_part_before = 0, in_part_after = 0, unlike_after = 0;
    constexpr long kStormFrom = 30, kStormTo = 250;
    sdl::WindowHooks hooks;
    hooks.opened = [&](SDL_Window* w, SDL_Renderer* r) {
        window = w;
        outside = std::make_unique<OutsideResizer>(w);
        whole = std::make_unique<sdl::Painter>(r, engine_->art());
    };
    hooks.drawn = [&](SDL_Renderer* r, const sdl::Painter& painter) {
        const long f = static_cast<long>(engine_->world().frame_count());
        if (!painter.drew_part()) return;
        if (f < kStormFrom) ++in_part_before;
        if (f < kStormTo + 30) return;
        ++in_part_after;
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(r, &w, &h);
        std::vector<Uint32> part(static_cast<std::size_t>(w) * h), all(part.size());
        SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, part.data(), w * 4);
        whole->draw(engine_->draw_list(), w, h);
        SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, all.data(), w * 4);
        if (part != all) ++unlike_after;
    };
    std::uint32_t seed = 2026;
    auto next = [&seed](int lo, int hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(hi - lo + 1));
    };
    engine_->add_frame_hook([&](float) {
        const long f = static_cast<long>(engine_->world().frame_count());
        // A slow drift: each frame changes a part of the window only.
        engine_->world().find("button")->set_local_position(
            {1 + 0.004f * static_cast<float>(f), 2, 0});
        if (f >= kStormFrom && f < kStormTo) {
            switch (next(0, 3)) {
                case 0:
                    push_key(SDLK_F11);
                    break;
                case 1:
                    SDL_SetWindowSize(window, next(90, 1000), next(160, 1000));
                    break;
                case 2:
                    if (outside->ready()) outside->resize(next(90, 1000), next(160, 1000));
                    break;
                default:
                    break;
            }
        }
        if (f == kStormTo) {
            SDL_SetWindowFullscreen(window, 0);
            SDL_SetWindowSize(window, 540, 960);
        }
        if (f > kStormTo + 80) push_quit();
    });
    EXPECT_EQ(sdl::run_window(*engine_, {}, hooks), 0);
    if (in_part_before == 0) GTEST_SKIP() << "this renderer draws every frame whole";
    EXPECT_GT(in_part_after, 0) << "drawn whole for good after the storm";
    EXPECT_EQ(unlike_after, 0) << "of " << in_part_after << " frames drawn in part";
}

// A sprite mirrored by a negative scale faces the other way in the window, as in a screenshot.
TEST_F(Window, AMirroredSpriteFacesTheOtherWay)
{
    GameObject& mirrored = engine_->world().create_object("mirrored");
    mirrored.set_local_position({-1, -2, 0});
    mirrored.set_local_scale({-1, 1, 1});
    auto& art = mirrored.add<SpriteRenderer>();
    art.collection = "fix";
    art.sprite_ = "halves";
    SDL_Color left{}, right{};
    sdl::WindowHooks hooks;
    hooks.drawn = [&](SDL_Renderer* r, const sdl::Painter&) {
        if (engine_->world().frame_count() != 2) return;
        // The sprite's 96 px square around window point (270 - 96, 480 + 192).
        left = pixel(r, 270 - 96 - 24, 480 + 192);
        right = pixel(r, 270 - 96 + 24, 480 + 192);
        push_quit();
    };
    engine_->add_frame_hook([&](float) {
        if (engine_->world().frame_count() > 600) push_quit();
    });
    EXPECT_EQ(sdl::run_window(*engine_, {}, hooks), 0);
    EXPECT_GT(left.b, 200) << "its blue half on the left";
    EXPECT_LT(left.r, 60);
    EXPECT_GT(right.r, 200) << "its red half on the right";
    EXPECT_LT(right.b, 60);
}

TEST(WindowWithoutDisplay, SaysSoAndFails)
{
    struct Case {
        const char* what;
        const char* driver;  // null: SDL picks
        const char* display;
    };
    const Case cases[] = {
        {"an X display that is not there", "x11", ":4242"},
        {"no display at all (SDL would draw off screen)", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        std::optional<ScopedEnv> driver, display, wayland;
        driver.emplace("SDL_VIDEODRIVER", c.driver ? c.driver : "");
        display.emplace("DISPLAY", c.display ? c.display : "");
        wayland.emplace("WAYLAND_DISPLAY", "");
        if (!c.driver) ::unsetenv("SDL_VIDEODRIVER");
        if (!c.display) ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ComponentRegistry registry;
        EngineOptions options;
        options.assets = fs::temp_directory_path();
        options.registry = &registry;
        options.echo_log = false;
        Engine engine(options);
        int frames = 0;
        sdl::WindowHooks hooks;  // should a window open after all, it closes at once
        hooks.drawn = [&](SDL_Renderer*, const sdl::Painter&) {
            if (++frames == 1) engine.system().quit();
        };
        ::testing::internal::CaptureStderr();
        int code = sdl::run_window(engine, {}, hooks);
        std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(code, 1) << c.what;
        EXPECT_EQ(frames, 0) << c.what;
        EXPECT_NE(said.find("--headless"), std::string::npos) << c.what << ": " << said;
    }
}

}  // namespace
}  // namespace candy
