#pragma once
// One place that picks the coroutine header: the web toolchain only has the experimental one.
#if __has_include(<coroutine>)
#include <coroutine>
namespace qr::co {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace qr::co
#else
#include <experimental/coroutine>
namespace qr::co {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace qr::co
#endif
