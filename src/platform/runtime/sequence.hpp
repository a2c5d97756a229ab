// Timed sequences: C++20 coroutines that the world resumes on the main loop.
//
//   Sequence KitchenStage::nextbutton()
//   {
//       find("nextclick").require<AudioSource>().play();
//       co_await wait(0.5f);
//       ...
//   }
//
// A sequence runs synchronously up to its first wait when it is started, then resumes at the
// frame's sequence step on the first frame after the wait has passed. It never resumes in the
// frame in which it suspended. It ends when its component is destroyed.
#pragma once

#include "coro.hpp"

#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace candy {

enum class WaitKind { None, GameTime, RealTime, Frame, Until };

struct WaitState {
    WaitKind kind = WaitKind::None;
    double until = 0;                 // game or real time at which the wait is over
    std::uint64_t frame = 0;          // the frame in which the sequence suspended
    std::function<bool()> condition;  // for WaitKind::Until
    bool armed = false;               // set by the world once `until` is absolute
};

class Sequence {
public:
    struct promise_type {
        WaitState wait;
        std::exception_ptr error;

        Sequence get_return_object()
        {
            return Sequence{coro::coroutine_handle<promise_type>::from_promise(*this)};
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept
    {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { reset(); }

    Handle release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return bool(handle_); }

private:
    void reset()
    {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// The awaitables. They only record what the sequence waits for; the world decides when it
// is over (it knows the clocks and the frame number).
struct WaitAwaitable {
    WaitState state;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) noexcept { h.promise().wait = std::move(state); }
    void await_resume() const noexcept {}
};

// Wait `seconds` of game time.
inline WaitAwaitable wait(float seconds)
{
    return {{.kind = WaitKind::GameTime, .until = static_cast<double>(seconds)}};
}
// Wait `seconds` of real time (unaffected by the game clock).
inline WaitAwaitable wait_real(float seconds)
{
    return {{.kind = WaitKind::RealTime, .until = static_cast<double>(seconds)}};
}
// Wait until the next frame.
inline WaitAwaitable next_frame()
{
    return {{.kind = WaitKind::Frame}};
}
// Wait until `condition` holds; it is tested once a frame, from the next frame on.
inline WaitAwaitable wait_until(std::function<bool()> condition)
{
    return {{.kind = WaitKind::Until, .condition = std::move(condition)}};
}

}  // namespace candy
