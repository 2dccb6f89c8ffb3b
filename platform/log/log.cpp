#include "platform/log/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <map>

namespace eng::log {
namespace {
struct State {
  std::shared_ptr<spdlog::logger> logger;
  bool toStderr = true;
  int nextToken = 1;
  std::map<int, Listener> listeners;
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
}  // namespace

std::string_view LevelName(Level level) {
  switch (level) {
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    case Level::Error: return "error";
  }
  return "?";
}

void Write(Level level, std::string_view text) {
  State& s = state();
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
void Warning(std::string_view text) { Write(Level::Warning, text); }
void Error(std::string_view text) { Write(Level::Error, text); }
void SetStderr(bool enabled) { state().toStderr = enabled; }

int AddListener(Listener listener) {
  State& s = state();
  int token = s.nextToken++;
  s.listeners.emplace(token, std::move(listener));
  return token;
}
void RemoveListener(int token) { state().listeners.erase(token); }

Capture::Capture(bool silenceStderr) : restoreStderr_(state().toStderr) {
  if (silenceStderr) SetStderr(false);
  token_ = AddListener([this](Level l, std::string_view t) { lines_.push_back({l, std::string(t)}); });
}
Capture::~Capture() {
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
