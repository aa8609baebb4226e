#pragma once
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

#include "platform/core/Coroutine.hpp"

namespace qr {

class Behaviour;
struct LifeToken;

enum class SequenceStatus { Running, Finished, Stopped };
enum class SequenceWait { None, Frame, EndOfFrame, Seconds };

// Book-keeping of one started sequence, shared by the scheduler and the owner's handle.
struct SequenceState {
  Behaviour* Owner = nullptr;
  SequenceStatus Status = SequenceStatus::Running;
  SequenceWait Wait = SequenceWait::None;
  double ResumeAt = 0.0;          // game time, for Seconds
  std::int64_t WaitFrame = 0;     // frame in which the wait began
  std::uint64_t WaitSerial = 0;   // tells one wait from the next
  bool Resuming = false;          // inside resume(): destruction is deferred
  co::coroutine_handle<> Root;
  co::coroutine_handle<> Leaf;    // innermost awaited sequence, the one to resume
};

// A timed sequence: a coroutine owned by a Behaviour. Write it as a member function returning
// Sequence and start it with Behaviour::StartSequence; inside, co_await WaitFrame(),
// WaitEndOfFrame(), WaitSeconds(s) or another Sequence (which runs to its end first).
class Sequence {
 public:
  struct promise_type;
  using Handle = co::coroutine_handle<promise_type>;

  // No symmetric transfer (WebAssembly has no tail calls without a newer feature): a parent
  // that started this sequence inline goes on by itself once that start returns; a sequence
  // resumed later by the scheduler resumes its parent here.
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    bool await_suspend(Handle h) noexcept {
      auto& p = h.promise();
      if (!p.StartingInline && p.Continuation) p.Continuation.resume();
      return true;
    }
    void await_resume() noexcept {}
  };

  struct promise_type {
    SequenceState* State = nullptr;
    co::coroutine_handle<> Continuation;
    bool StartingInline = false;  // inside the awaiting parent's await_suspend
    Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
    co::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };

  Sequence() = default;
  explicit Sequence(Handle h) : _handle(h) {}
  Sequence(Sequence&& o) noexcept : _handle(std::exchange(o._handle, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      Reset();
      _handle = std::exchange(o._handle, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() { Reset(); }

  // Awaiting a sequence runs it inside the awaiting one.
  bool await_ready() const noexcept { return !_handle || _handle.done(); }
  // Runs the inner sequence up to its first wait; the parent suspends only when it is still
  // running then.
  template <class P>
  bool await_suspend(co::coroutine_handle<P> parent) noexcept {
    auto& p = _handle.promise();
    p.State = parent.promise().State;
    p.Continuation = parent;
    if (p.State) p.State->Leaf = _handle;
    p.StartingInline = true;
    _handle.resume();
    p.StartingInline = false;
    return !_handle.done();
  }
  void await_resume() noexcept {}

  // Hands the coroutine frame over to the scheduler.
  Handle Release() { return std::exchange(_handle, {}); }
  bool Valid() const { return static_cast<bool>(_handle); }

 private:
  void Reset() {
    if (_handle) _handle.destroy();
    _handle = {};
  }
  Handle _handle;
};

namespace detail {
void BeginWait(SequenceState* state, SequenceWait wait, double seconds);
}

// Waits: the sequence resumes in the next frame's sequence stage.
struct WaitFrame {
  bool await_ready() const noexcept { return false; }
  template <class P> void await_suspend(co::coroutine_handle<P> h) noexcept {
    h.promise().State->Leaf = h;
    detail::BeginWait(h.promise().State, SequenceWait::Frame, 0.0);
  }
  void await_resume() const noexcept {}
};

// Resumes after this frame's drawing.
struct WaitEndOfFrame {
  bool await_ready() const noexcept { return false; }
  template <class P> void await_suspend(co::coroutine_handle<P> h) noexcept {
    h.promise().State->Leaf = h;
    detail::BeginWait(h.promise().State, SequenceWait::EndOfFrame, 0.0);
  }
  void await_resume() const noexcept {}
};

// Resumes in the first sequence stage (next frame at the earliest) at which `Seconds` of game
// time have passed.
struct WaitSeconds {
  float Seconds = 0.0f;
  explicit WaitSeconds(float s) : Seconds(s) {}
  bool await_ready() const noexcept { return false; }
  template <class P> void await_suspend(co::coroutine_handle<P> h) noexcept {
    h.promise().State->Leaf = h;
    detail::BeginWait(h.promise().State, SequenceWait::Seconds, Seconds);
  }
  void await_resume() const noexcept {}
};

// What the owner keeps of a started sequence: its visible state and a way to stop it.
class SequenceHandle {
 public:
  SequenceHandle() = default;
  explicit SequenceHandle(std::shared_ptr<SequenceState> s) : _state(std::move(s)) {}
  SequenceStatus Status() const { return _state ? _state->Status : SequenceStatus::Stopped; }
  bool IsRunning() const { return _state && _state->Status == SequenceStatus::Running; }
  bool IsFinished() const { return _state && _state->Status == SequenceStatus::Finished; }
  bool Valid() const { return static_cast<bool>(_state); }
  SequenceState* State() const { return _state.get(); }
  explicit operator bool() const { return IsRunning(); }

 private:
  std::shared_ptr<SequenceState> _state;
};

}  // namespace qr
