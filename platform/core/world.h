// World: the live scene tree, its behaviours, the scheduler and the scene registry.
//
// The world runs the engine-independent phases of a frame (creation steps, fixed and
// per-frame callbacks, delayed calls and sequences, deferred destroys, scene loads);
// the runtime's Engine interleaves them with input, physics, tweens and rendering.
// Each world belongs to one engine and reaches its modules through context(); the
// Engine makes it (there is no world outside an engine, see context.h).
// Does NOT: render, simulate physics or read input.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/context.h"
#include "platform/core/node.h"
#include "platform/core/random.h"
#include "platform/core/scheduler.h"
#include "platform/core/template.h"

namespace eng {

class World {
 public:
  explicit World(Context& context);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The engine this world belongs to: every module of it.
  [[nodiscard]] Context& context() const noexcept { return context_; }

  // Nodes.
  Node& CreateNode(std::string name, Node* parent = nullptr);
  // Destroys the node and its subtree at the end of this frame, or after a delay.
  void Destroy(Node& node, double delaySeconds = 0);
  // Destroys at once: OnDestroy of the subtree runs, the node leaves the tree and every
  // Ref to it tests false. Inside a frame its memory is kept until the frame ends, so a
  // callback that destroys its own node may still return (or throw) safely.
  void DestroyImmediate(Node& node);
  // Keeps a root node (and its subtree) across scene loads.
  void DontDestroyOnLoad(Node& node);
  [[nodiscard]] const std::vector<std::unique_ptr<Node>>& roots() const noexcept { return roots_; }

  // Lookups. Find searches active nodes, depth first in scene order.
  [[nodiscard]] Node* Find(std::string_view name) const;
  template <class T>
  [[nodiscard]] T* FindObjectOfType() const {
    for (auto& r : roots_)
      if (T* t = r->GetComponentInChildren<T>(false)) return t;
    return nullptr;
  }
  template <class T>
  [[nodiscard]] std::vector<T*> FindObjectsOfType() const {
    std::vector<T*> out;
    for (auto& r : roots_) r->GetComponentsInChildren<T>(out, false);
    return out;
  }

  // Scenes and templates.
  using SceneBuilder = std::function<void(World&)>;
  void RegisterScene(std::string name, SceneBuilder builder);
  [[nodiscard]] bool HasScene(std::string_view name) const;
  // Requests a load; it takes effect after the current frame. An unknown name logs an
  // error and the current scene stays.
  void LoadScene(std::string_view name);
  [[nodiscard]] const std::string& activeSceneName() const noexcept { return activeScene_; }
  [[nodiscard]] bool loadPending() const noexcept { return !pendingScene_.empty(); }
  // Listeners called after each scene load with its name (the runner's trace).
  void OnSceneLoaded(std::function<void(const std::string&)> listener);
  void RegisterTemplate(std::string path, Template t);
  // The template at a resource path; an empty template when none is registered.
  [[nodiscard]] Template LoadTemplate(std::string_view path) const;

  // Time. time() is the clock at the start of this frame; deltaTime() the frame's dt.
  [[nodiscard]] double time() const noexcept { return time_; }
  [[nodiscard]] float deltaTime() const noexcept { return deltaTime_; }
  [[nodiscard]] float fixedDeltaTime() const noexcept { return kFixedStep; }
  [[nodiscard]] uint64_t frameCount() const noexcept { return frameCount_; }
  static constexpr float kFixedStep = 0.02f;

  [[nodiscard]] Scheduler& scheduler() noexcept { return scheduler_; }
  [[nodiscard]] Random& random() noexcept { return random_; }

  // Frame phases, in the order the Engine calls them.
  void BeginFrame(float dt);  // advances the clock
  void RunCreationSteps();    // Start of every newly eligible behaviour
  int FixedStepsDue();        // how many 0.02 s steps the accumulator allows
  void RunFixedUpdate();
  void RunUpdate();
  void RunDueCallsAndSequences();  // delayed calls, then time and next-frame sequences
  void RunLateUpdate();            // after the engine's tweens and animators
  void RunEndOfFrame();            // sequences waiting for the end of the frame
  void EndFrame();                 // deferred destroys, then a requested scene load
  // Applies a requested scene load now (the runner's first scene).
  void ApplyPendingLoad();

  // Runs f, logging any error with the behaviour's class and node path.
  void Guard(Behaviour* b, std::string_view phase, const std::function<void()>& f);
  // Logs a set-up error found by engine code outside a behaviour.
  static void ReportSetupError(const Node* node, std::string_view what);

  // Hooks used by other engine modules.
  void OnBehaviourAttached(Behaviour& b);
  void OnBehaviourEnabled(Behaviour& b);
  void OnActiveInHierarchyLost(Behaviour& b);
  // Called before a node's subtree is destroyed (physics, tweens, pointer captures).
  void AddDestroyListener(std::function<void(Node&)> listener);

 private:
  friend class Node;
  void DestroySubtree(Node& node);
  void RetireSubtree(Node& node);
  void Unhook(Behaviour& b);
  void FreeGraveyard();
  void AssignSceneOrder();
  void CompactLists();
  void RunEach(const std::vector<Behaviour*>& list, void (Behaviour::*callback)(), const char* phase);

  Context& context_;
  std::vector<std::unique_ptr<Node>> roots_;
  std::vector<Ref<Behaviour>> pendingStart_;
  bool startsDirty_ = false;            // something may have become eligible to start
  std::vector<Behaviour*> updateList_;  // tombstoned with nullptr on destroy
  std::vector<Behaviour*> fixedList_;
  std::vector<Behaviour*> lateList_;
  bool listsDirty_ = false;
  std::vector<Ref<Node>> destroyQueue_;
  // Destroyed subtrees, already out of the tree and unreachable by Ref; freed when the
  // frame (or the outermost DestroyImmediate outside a frame) ends.
  std::vector<std::unique_ptr<Node>> graveyard_;
  int busy_ = 0;  // callbacks, walks and destroys on the stack
  bool inFrame_ = false;
  struct Busy {
    explicit Busy(World& world) : w(world) { ++w.busy_; }
    ~Busy();
    World& w;
  };
  std::map<std::string, SceneBuilder, std::less<>> scenes_;
  std::map<std::string, Template, std::less<>> templates_;
  std::vector<std::function<void(const std::string&)>> sceneListeners_;
  std::vector<std::function<void(Node&)>> destroyListeners_;
  std::string activeScene_;
  std::string pendingScene_;
  Scheduler scheduler_;
  Random random_;
  double time_ = 0;
  float deltaTime_ = 0;
  double fixedAccumulator_ = 0;
  uint64_t frameCount_ = 0;
};

}  // namespace eng
