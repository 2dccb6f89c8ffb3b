// The platform log: information, warning and error lines, to stderr by default.
// Listeners see every line (the runner's trace, tests' capture sinks).
// Does NOT: format with printf, or buffer: each line is written when logged.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::log {

enum class Level { Info, Warning, Error };

[[nodiscard]] std::string_view LevelName(Level level);  // "info", "warning", "error"

void Info(std::string_view text);
void Warning(std::string_view text);
void Error(std::string_view text);
void Write(Level level, std::string_view text);

// stderr output on or off (on by default); listeners are called either way.
void SetStderr(bool enabled);

using Listener = std::function<void(Level, std::string_view)>;
// Returns a token for RemoveListener.
int AddListener(Listener listener);
void RemoveListener(int token);

// Records every line while it lives; for tests.
class Capture {
 public:
  struct Line {
    Level level;
    std::string text;
  };
  explicit Capture(bool silenceStderr = true);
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
};

}  // namespace eng::log
