// A hook during which the platform may sleep: the web page waits there for
// the browser (its storage, the end of a replay).
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

namespace kobi {

// Made and called as a std::function<void()> is, and called by a type that
// no other call of the program has. The web page rewrites for sleeping
// (Asyncify) only the functions that can be on the stack while it sleeps,
// and a call by table can reach every function of the table with its type:
// a std::function<void()> that sleeps would have every call of that type
// rewritten (every destructor, every method without arguments). So the
// hook's call returns a 64-bit value, which no other call by table does.
class SleepingHook {
 public:
  SleepingHook() = default;
  template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, SleepingHook> &&
                                                    std::is_invocable_v<std::decay_t<F>&>>>
  SleepingHook(F hook)  // NOLINT: converts as std::function does
      : call_([hook = std::move(hook)]() mutable {
          hook();
          return Woken::kWoken;
        }) {}

  explicit operator bool() const { return static_cast<bool>(call_); }
  void operator()() const { call_(); }

 private:
  enum class Woken : std::int64_t { kWoken };
  std::function<Woken()> call_;
};

}  // namespace kobi
