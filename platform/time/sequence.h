// Timed sequences: C++20 coroutines owned by a behaviour and advanced by the scheduler.
//
//   eng::Sequence Blink() {
//     co_await eng::WaitSeconds{2};
//     co_await eng::EndOfFrame{};
//   }
//   StartCoroutine(Blink());
//
// Starting one runs it at once up to its first wait. It ends when it returns, when its
// behaviour stops it, or when its node is destroyed or deactivated.
// Does NOT: return values, or await another sequence.
#pragma once

#include <coroutine>
#include <exception>
#include <utility>

namespace eng {

enum class WaitKind { None, Seconds, EndOfFrame, NextFrame };

class Sequence {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double seconds = 0;
    std::exception_ptr error;

    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : handle_(h) {}
  Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Sequence() {
    if (handle_) handle_.destroy();
  }
  // Hands the coroutine frame to the scheduler.
  [[nodiscard]] Handle Release() noexcept { return std::exchange(handle_, {}); }
  [[nodiscard]] bool valid() const noexcept { return static_cast<bool>(handle_); }

 private:
  Handle handle_;
};

namespace internal {
template <WaitKind K>
struct SimpleWait {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept { h.promise().wait = K; }
  void await_resume() const noexcept {}
};
}  // namespace internal

// Resume at the first frame whose clock has advanced by at least this many seconds.
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept {
    h.promise().wait = WaitKind::Seconds;
    h.promise().seconds = seconds;
  }
  void await_resume() const noexcept {}
};
// Resume after this frame has been rendered.
struct EndOfFrame : internal::SimpleWait<WaitKind::EndOfFrame> {};
// Resume in the next frame, after its per-frame callbacks.
struct NextFrame : internal::SimpleWait<WaitKind::NextFrame> {};

}  // namespace eng
