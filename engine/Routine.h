#pragma once
// Waiting routines: C++20 coroutines that belong to a component and run across frames.
//
//   Routine Blink(float seconds) {
//     co_await WaitForSeconds{seconds};     // scaled game time, checked after the frame's updates
//     co_await NextFrame{};                  // one frame
//     co_await WaitForEndOfFrame{};          // after the frame has been drawn
//     co_await WaitForFixedUpdate{};         // after the next physics step
//     co_await WaitUntil{[&] { return done; }};  // condition tested once per frame
//   }
//   RoutineHandle h = StartCoroutine(Blink(1));   // runs up to its first wait inside this call
//   StopCoroutine(h);
//
// The world resumes routines on the main thread. A routine ends with its component: destroying
// the component (or its scene object) stops it. Routine is move-only and must be handed to
// StartCoroutine; a routine that is never started never runs.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace bq {

class World;
class Component;

enum class WaitKind : std::uint8_t { None, NextFrame, Seconds, SecondsRealtime, EndOfFrame, FixedUpdate, Until };

// What a suspended routine waits for; filled by the awaitables below.
struct WaitState {
  WaitKind kind = WaitKind::None;
  double seconds = 0;  // relative wait; converted to an absolute time by the scheduler
  std::function<bool()> condition;
};

class [[nodiscard]] Routine {
 public:
  struct promise_type {
    WaitState wait;
    Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle handle) : handle_(handle) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }
  // The scheduler takes the frame over.
  Handle Release() { return std::exchange(handle_, {}); }
  bool IsValid() const { return static_cast<bool>(handle_); }

 private:
  Handle handle_;
};

namespace detail {
struct WaitAwaitable {
  WaitState state;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle handle) noexcept { handle.promise().wait = std::move(state); }
  void await_resume() const noexcept {}
};
}  // namespace detail

struct WaitForSeconds {
  double seconds;
  detail::WaitAwaitable operator co_await() const { return {{WaitKind::Seconds, seconds, {}}}; }
};
struct WaitForSecondsRealtime {
  double seconds;
  detail::WaitAwaitable operator co_await() const { return {{WaitKind::SecondsRealtime, seconds, {}}}; }
};
struct NextFrame {
  detail::WaitAwaitable operator co_await() const { return {{WaitKind::NextFrame, 0, {}}}; }
};
struct WaitForEndOfFrame {
  detail::WaitAwaitable operator co_await() const { return {{WaitKind::EndOfFrame, 0, {}}}; }
};
struct WaitForFixedUpdate {
  detail::WaitAwaitable operator co_await() const { return {{WaitKind::FixedUpdate, 0, {}}}; }
};
// GCC 12 destroys temporaries of a co_await expression twice when they have a destructor (the
// operand and what it is built from). So every operand here is trivially destructible, the
// condition lives on the heap until the routine awaits it, and a condition written in place
// (a lambda temporary) may capture only pointers and references, e.g. [this] or [&]: a lambda
// that captures a shared_ptr or a string by value is refused at compile time. Capture by
// reference a local of the routine instead (locals live as long as the routine), or pass a
// named lambda. Always co_await a WaitUntil that you create (one never awaited leaks).
struct WaitUntil {
  template <class Condition>
  WaitUntil(Condition&& condition) : condition_(new std::function<bool()>(std::forward<Condition>(condition))) {
    static_assert(std::is_lvalue_reference_v<Condition> || std::is_trivially_destructible_v<std::decay_t<Condition>>,
                  "a condition written in a co_await may capture only pointers and references (GCC 12 destroys "
                  "its temporaries twice): capture by reference, or pass a named lambda");
  }
  detail::WaitAwaitable operator co_await() const {
    std::unique_ptr<std::function<bool()>> owned(condition_);
    return {{WaitKind::Until, 0, std::move(*owned)}};
  }

 private:
  std::function<bool()>* condition_;
};

static_assert(std::is_trivially_destructible_v<WaitForSeconds> && std::is_trivially_destructible_v<NextFrame> &&
                  std::is_trivially_destructible_v<WaitForEndOfFrame> &&
                  std::is_trivially_destructible_v<WaitForFixedUpdate> && std::is_trivially_destructible_v<WaitUntil> &&
                  std::is_trivially_destructible_v<WaitForSecondsRealtime>,
              "co_await operands must be trivially destructible (GCC 12 destroys them twice)");

// A value handle to a started routine; empty by default. It stays a valid value after the
// routine ends (stopping an ended routine does nothing).
struct RoutineHandle {
  std::uint64_t id = 0;
  bool IsValid() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

}  // namespace bq
