// Test probes for the engine core: behaviours that write each callback into a shared
// journal ("name:Callback"), with optional hooks to act inside a callback.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/runtime/engine.h"

namespace coretest {

using Journal = std::vector<std::string>;
inline constexpr float kDt = 1.0f / 60;

class Probe : public eng::Behaviour {
  ENG_BEHAVIOUR(Probe)
 public:
  using Hook = std::function<void(Probe&)>;
  Journal* journal = nullptr;
  std::string label;  // journal name; the node's name when empty
  Hook onStart, onUpdate, onFixedUpdate, onDestroy, onPing;
  int ticks = 0;

  void Start() override { Step("Start", onStart); }
  void Update() override { Step("Update", onUpdate); }
  void FixedUpdate() override { Step("FixedUpdate", onFixedUpdate); }
  void OnDestroy() override { Step("OnDestroy", onDestroy); }

  // Callable by name.
  void Ping() { Step("Ping", onPing); }
  void Pong() { Note("Pong"); }
  void Take(int v) { Note("Take " + std::to_string(v)); }
  void Fail() { throw eng::SetupError("Fail was called"); }

  // A sequence that notes one tick per frame, forever.
  eng::Sequence Ticks() {
    for (;;) {
      ++ticks;
      Note("tick " + std::to_string(ticks));
      co_await eng::NextFrame{};
    }
  }
  // Notes "name 0" at once, then "name i" after the i-th wait of the list.
  struct Wait {
    enum Kind { Next, Eof, Secs } kind;
    double seconds = 0;
  };
  eng::Sequence Steps(std::string name, std::vector<Wait> waits);
  // Waits per the list, then runs the action.
  eng::Sequence After(std::vector<Wait> waits, Hook action);

  void Note(const std::string& what) {
    if (journal) journal->push_back(Name() + ":" + what);
  }
  [[nodiscard]] std::string Name() const { return label.empty() ? node().name() : label; }

  static void Bind(eng::ClassBinder<Probe>& b) {
    b.Method("Ping", &Probe::Ping);
    b.Method("Pong", &Probe::Pong);
    b.Method("Take", &Probe::Take);
    b.Method("Fail", &Probe::Fail);
    b.Sequence("Ticks", &Probe::Ticks);
  }

 private:
  void Step(const char* what, const Hook& hook) {
    Note(what);
    if (hook) hook(*this);
  }
};

// Probes of other execution orders (creation steps sort by class first).
class EarlyProbe : public Probe {
  ENG_BEHAVIOUR(EarlyProbe)
 public:
  static constexpr int kExecutionOrder = -100;
};
class LateProbe : public Probe {
  ENG_BEHAVIOUR(LateProbe)
 public:
  static constexpr int kExecutionOrder = 100;
};

// An engine with a journal, a log capture and frame markers ("frame N" at the start of
// every frame, before creation steps).
class CoreTest : public ::testing::Test {
 protected:
  CoreTest() {
    engine.AddBetweenFramesHook([this](double) { journal.push_back("frame " + std::to_string(world.frameCount())); });
  }

  template <class P = Probe>
  P& AddProbe(const std::string& nodeName, eng::Node* parent = nullptr) {
    eng::Node& n = world.CreateNode(nodeName, parent);
    return AddProbeTo<P>(n);
  }
  template <class P = Probe>
  P& AddProbeTo(eng::Node& n, std::string label = {}) {
    P& p = n.AddComponent<P>();
    p.journal = &journal;
    p.label = std::move(label);
    return p;
  }

  void Frame() { engine.Frame(kDt); }
  void Frames(int n) { engine.RunFrames(n, kDt); }
  [[nodiscard]] uint64_t frame() const { return world.frameCount(); }

  // The journal entries of the given frame, without the marker.
  [[nodiscard]] Journal FrameEntries(uint64_t f) const {
    Journal out;
    std::string marker = "frame " + std::to_string(f);
    auto it = std::find(journal.begin(), journal.end(), marker);
    if (it == journal.end()) return out;
    for (++it; it != journal.end() && it->rfind("frame ", 0) != 0; ++it) out.push_back(*it);
    return out;
  }
  // The frame in which an entry was first written (0 when it never was, or before frame 1).
  [[nodiscard]] uint64_t FrameOf(const std::string& entry) const {
    uint64_t f = 0;
    for (auto& e : journal) {
      if (e.rfind("frame ", 0) == 0) f = std::stoull(e.substr(6));
      if (e == entry) return f;
    }
    return 0;
  }
  [[nodiscard]] size_t CountOf(const std::string& entry) const {
    return static_cast<size_t>(std::count(journal.begin(), journal.end(), entry));
  }
  [[nodiscard]] bool Logged(const std::string& entry) const { return CountOf(entry) > 0; }

  // Before the engine: lines logged and OnDestroy entries written while it shuts down
  // land in live objects. Every repeat is written: tests count faults by their lines.
  eng::log::Capture cap{true, true};
  Journal journal;
  eng::Engine engine;
  eng::World& world = engine.world();
};

inline eng::Sequence Probe::Steps(std::string name, std::vector<Wait> waits) {
  Note(name + " 0");
  int i = 0;
  for (Wait w : waits) {
    switch (w.kind) {
      case Wait::Next: co_await eng::NextFrame{}; break;
      case Wait::Eof: co_await eng::EndOfFrame{}; break;
      case Wait::Secs: co_await eng::WaitSeconds{w.seconds}; break;
    }
    Note(name + " " + std::to_string(++i));
  }
}

inline eng::Sequence Probe::After(std::vector<Wait> waits, Hook action) {
  for (Wait w : waits) {
    switch (w.kind) {
      case Wait::Next: co_await eng::NextFrame{}; break;
      case Wait::Eof: co_await eng::EndOfFrame{}; break;
      case Wait::Secs: co_await eng::WaitSeconds{w.seconds}; break;
    }
  }
  action(*this);
}

inline constexpr Probe::Wait kNext{Probe::Wait::Next};
inline constexpr Probe::Wait kEof{Probe::Wait::Eof};
inline constexpr Probe::Wait Secs(double s) { return {Probe::Wait::Secs, s}; }

}  // namespace coretest
