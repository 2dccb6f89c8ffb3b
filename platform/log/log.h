// The platform log: information, warning and error lines, to stderr by default.
// Listeners see every line written (the runner's trace, tests' capture sinks).
// A warning or error logged again from the same place with the same text is counted,
// not written again: a fault met every frame is one line, then one more at its 10th,
// 100th, 1000th... time saying how often it has come ("(10 times so far)").
// Does NOT: format with printf, or buffer: each line is written when logged.
#pragma once

#include <cstdint>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

namespace eng::log {

enum class Level { Info, Warning, Error };

[[nodiscard]] std::string_view LevelName(Level level);  // "info", "warning", "error"

void Info(std::string_view text);
void Warning(std::string_view text, std::source_location where = std::source_location::current());
void Error(std::string_view text, std::source_location where = std::source_location::current());
void Write(Level level, std::string_view text, std::source_location where = std::source_location::current());

// How many times this warning or error has been logged from that place (written or
// counted); 0 when never.
[[nodiscard]] uint64_t TimesLogged(std::string_view text, std::source_location where);

// stderr output on or off (on by default); listeners are called either way.
void SetStderr(bool enabled);

using Listener = std::function<void(Level, std::string_view)>;
// Returns a token for RemoveListener.
int AddListener(Listener listener);
void RemoveListener(int token);

// Records every line written while it lives; for tests. A new capture starts the
// counting of repeats afresh, so each test sees its own first lines.
class Capture {
 public:
  struct Line {
    Level level;
    std::string text;
  };
  // everyRepeat: while this capture lives, repeats are written too (tests that count
  // how often a callback ran through its error lines).
  explicit Capture(bool silenceStderr = true, bool everyRepeat = false);
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  [[nodiscard]] const std::vector<Line>& lines() const { return lines_; }
  [[nodiscard]] bool Contains(std::string_view fragment) const;
  [[nodiscard]] bool Contains(Level level, std::string_view fragment) const;
  [[nodiscard]] size_t Count(Level level) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<Line> lines_;
  int token_;
  bool restoreStderr_;
  bool everyRepeat_;
};

}  // namespace eng::log
