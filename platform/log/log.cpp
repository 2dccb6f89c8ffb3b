/*
 * Writes log lines to a stderr logger and to registered listeners, counting repeated warnings and
 * errors so that a flood becomes a few lines. Info, Warning and Error go through Write, which asks
 * LineFor what to print, and they share one State made on first use. A Capture registers a
 * listener that collects lines while it lives. Nothing here takes a lock and the logger is
 * spdlog's single-threaded kind, so calls must come from one thread.
 */
#include "platform/log/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <map>
#include <unordered_map>

namespace eng::log {
namespace {
struct State {
  std::shared_ptr<spdlog::logger> logger;
  bool toStderr = true;
  int nextToken = 1;
  std::map<int, Listener> listeners;
  // Warnings and errors seen, by place and text, with how often. Bounded: past the
  // limit a new line is written every time, as if repeats were not counted.
  static constexpr size_t kMaxCounted = 4096;
  std::unordered_map<std::string, uint64_t> seen;
  int everyRepeat = 0;  // captures that want every repeat written
  State() {
    logger = spdlog::stderr_color_st("salon");
    logger->set_pattern("[%l] %v");
    logger->set_level(spdlog::level::info);
  }
};
State& state() {
  static State s;
  return s;
}

// File, line and text together make the key, so the same words logged from two places are counted
// apart.
std::string PlaceKey(std::string_view text, const std::source_location& where) {
  std::string key = where.file_name();
  key += ':' + std::to_string(where.line()) + '\x1f';
  key += text;
  return key;
}

// 100 is cut to 10 and then 1, so it passes; 20 stops at 2 and 0 stays 0, so both fail.
bool IsPowerOfTen(uint64_t n) {
  while (n >= 10 && n % 10 == 0) n /= 10;
  return n == 1;
}

// The line to write for this occurrence; empty when it is only counted.
std::string LineFor(State& s, Level level, std::string_view text, const std::source_location& where) {
  if (level == Level::Info || s.everyRepeat > 0) return std::string(text);
  std::string key = PlaceKey(text, where);
  auto it = s.seen.find(key);
  if (it == s.seen.end()) {
    if (s.seen.size() < State::kMaxCounted) s.seen.emplace(std::move(key), 1);
    return std::string(text);
  }
  const uint64_t n = ++it->second;
  // The first occurrence is written plain, then the 10th, 100th and 1000th with the count; the 2nd
  // to 9th return an empty line, which Write drops.
  if (!IsPowerOfTen(n)) return {};
  return std::string(text) + " (" + std::to_string(n) + " times so far)";
}
}  // namespace

std::string_view LevelName(Level level) {
  switch (level) {
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    case Level::Error: return "error";
  }
  return "?";
}

// Gives 0 for text that was not counted, such as info lines and those written while everyRepeat is
// above 0.
uint64_t TimesLogged(std::string_view text, std::source_location where) {
  const State& s = state();
  auto it = s.seen.find(PlaceKey(text, where));
  return it == s.seen.end() ? 0 : it->second;
}

void Write(Level level, std::string_view original, std::source_location where) {
  State& s = state();
  const std::string line = LineFor(s, level, original, where);
  if (line.empty()) return;
  const std::string_view text = line;
  if (s.toStderr) {
    switch (level) {
      case Level::Info: s.logger->info("{}", text); break;
      case Level::Warning: s.logger->warn("{}", text); break;
      case Level::Error: s.logger->error("{}", text); break;
    }
  }
  // Copy: a listener may remove itself.
  auto listeners = s.listeners;
  for (auto& [token, l] : listeners) l(level, text);
}

void Info(std::string_view text) { Write(Level::Info, text); }
void Warning(std::string_view text, std::source_location where) { Write(Level::Warning, text, where); }
void Error(std::string_view text, std::source_location where) { Write(Level::Error, text, where); }
void SetStderr(bool enabled) { state().toStderr = enabled; }

int AddListener(Listener listener) {
  State& s = state();
  int token = s.nextToken++;
  s.listeners.emplace(token, std::move(listener));
  return token;
}
void RemoveListener(int token) { state().listeners.erase(token); }

Capture::Capture(bool silenceStderr, bool everyRepeat) : restoreStderr_(state().toStderr), everyRepeat_(everyRepeat) {
  if (silenceStderr) SetStderr(false);
  // A counter rather than a flag, so overlapping captures can end in any order without switching
  // repeats off for one another.
  if (everyRepeat_) ++state().everyRepeat;
  state().seen.clear();  // each capture (each test) sees its first lines
  // The listener holds a pointer to this Capture, so the destructor must remove it.
  token_ = AddListener([this](Level l, std::string_view t) { lines_.push_back({l, std::string(t)}); });
}
Capture::~Capture() {
  if (everyRepeat_) --state().everyRepeat;
  RemoveListener(token_);
  SetStderr(restoreStderr_);
}
bool Capture::Contains(std::string_view fragment) const {
  for (auto& l : lines_)
    if (l.text.find(fragment) != std::string::npos) return true;
  return false;
}
bool Capture::Contains(Level level, std::string_view fragment) const {
  for (auto& l : lines_)
    if (l.level == level && l.text.find(fragment) != std::string::npos) return true;
  return false;
}
size_t Capture::Count(Level level) const {
  size_t n = 0;
  for (auto& l : lines_) n += l.level == level;
  return n;
}

}  // namespace eng::log
