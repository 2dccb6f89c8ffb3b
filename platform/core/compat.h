// The few places where the web build's C++ library (emscripten 3.1.6's libc++) falls
// short of the C++20 the desktop build compiles against: std::source_location,
// <coroutine> (it has the coroutine machinery as <experimental/coroutine>), and
// constexpr constructors of its containers (so a static holding one cannot be
// constinit: there it is initialised before main like any other static). The web
// build includes this header first in every file, and its headers <source_location>
// and <coroutine> (web/include/) are empty, so the code reads the same on both.
// Does NOT: change anything in the desktop build, which has the real headers.
#pragma once

#if defined(__EMSCRIPTEN__) || (defined(__clang__) && __clang_major__ < 15)
#include <cstdint>
#if !defined(__EMSCRIPTEN__)
#include <source_location>  // clang before 15 (clang-tidy here) lacks the builtin the real one needs
#endif
#if !defined(__cpp_lib_source_location)
namespace std {

// What log lines need of a call site; filled by the compiler's builtins as a default
// argument, the way the standard one is.
struct source_location {
  static constexpr source_location current(const char* file = __builtin_FILE(),
                                           const char* function = __builtin_FUNCTION(),
                                           uint_least32_t line = __builtin_LINE(),
                                           uint_least32_t column = __builtin_COLUMN()) noexcept {
    source_location where;
    where.file_ = file;
    where.function_ = function;
    where.line_ = line;
    where.column_ = column;
    return where;
  }
  constexpr source_location() noexcept = default;
  [[nodiscard]] constexpr const char* file_name() const noexcept { return file_; }
  [[nodiscard]] constexpr const char* function_name() const noexcept { return function_; }
  [[nodiscard]] constexpr uint_least32_t line() const noexcept { return line_; }
  [[nodiscard]] constexpr uint_least32_t column() const noexcept { return column_; }

 private:
  const char* file_ = "";
  const char* function_ = "";
  uint_least32_t line_ = 0;
  uint_least32_t column_ = 0;
};

}  // namespace std
#endif
#endif

#if defined(__EMSCRIPTEN__)

#include <cstdint>
#include <experimental/coroutine>

#define constinit

namespace std {

using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;

}  // namespace std

#endif
