#include "platform/backend/sdl/sdl_input.hpp"

namespace candy::sdl {

namespace {

bool is_back_key(const SDL_KeyboardEvent& k)
{
    return k.keysym.sym == SDLK_ESCAPE || k.keysym.sym == SDLK_AC_BACK ||
           k.keysym.scancode == SDL_SCANCODE_AC_BACK;
}

// The mouse is one pointer; SDL's finger ids are kept apart from it by the touch flag.
constexpr std::int64_t kMouseId = 0;

}  // namespace

std::optional<RawEvent> raw_event(const SDL_Event& e, const PointerMapping& m)
{
    using T = RawEvent::Type;
    auto window = [&](int x, int y) {
        return Vec2{static_cast<float>(x) * m.scale_x, static_cast<float>(y) * m.scale_y};
    };
    switch (e.type) {
        case SDL_MOUSEMOTION:
            return RawEvent{T::Move, kMouseId, window(e.motion.x, e.motion.y)};
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT) return std::nullopt;
            return RawEvent{e.type == SDL_MOUSEBUTTONDOWN ? T::Down : T::Up, kMouseId,
                            window(e.button.x, e.button.y)};
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (!is_back_key(e.key) || (e.type == SDL_KEYDOWN && e.key.repeat)) return std::nullopt;
            return RawEvent::back(e.type == SDL_KEYDOWN);
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // A finger also moves the mouse (SDL sends both): here it is a touch only.
            const T type = e.type == SDL_FINGERDOWN ? T::Down
                           : e.type == SDL_FINGERUP ? T::Up
                                                    : T::Move;
            return RawEvent{type,
                            static_cast<std::int64_t>(e.tfinger.fingerId),
                            {e.tfinger.x * m.output_w, e.tfinger.y * m.output_h},
                            /*pointer=*/false,
                            /*touch=*/true};
        }
        default:
            return std::nullopt;
    }
}

}  // namespace candy::sdl
