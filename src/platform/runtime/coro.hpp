// The one place that picks the coroutine header: g++ 12 has <coroutine>, the web toolchain's
// libc++ 13 only <experimental/coroutine>.
#pragma once

#if __has_include(<coroutine>) && !defined(__clang__)
#include <coroutine>
namespace candy::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace candy::coro
#elif __has_include(<coroutine>) && defined(__cpp_impl_coroutine)
#include <coroutine>
namespace candy::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace candy::coro
#else
// clang 14 warns that the experimental traits go away in LLVM 15; this toolchain has no other.
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
#include <experimental/coroutine>
namespace candy::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace candy::coro
#endif
