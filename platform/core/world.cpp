/*
 * Owns the node tree and drives the phases of a frame over it. New behaviours wait in
 * pendingStart_ until a creation step starts them and enters them in the update, fixed and late
 * lists, which the Run functions then walk. Destruction runs callbacks first, then unlinks the
 * subtree, retires it and parks its memory in graveyard_ until no callback is on the stack. busy_
 * counts those nested walks, and inFrame_ holds the freeing back to the end of the frame. EndFrame
 * swaps in a requested scene after the deferred destroys.
 */
#include "platform/core/world.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "platform/core/due_time.h"
#include "platform/log/log.h"

namespace eng {
World::World(Context& context) : context_(context) {
  scheduler_.SetGuard([this](Behaviour* b, const char* phase, const std::function<void()>& f) { Guard(b, phase, f); });
}

World::~World() {
  // Destroy the tree while the world (and its scheduler) still exist.
  inFrame_ = false;
  while (!roots_.empty()) DestroyImmediate(*roots_.back());
  FreeGraveyard();
}

Node& World::CreateNode(std::string name, Node* parent) {
  auto owned = std::unique_ptr<Node>(new Node(*this, std::move(name)));
  Node& n = *owned;
  if (parent) {
    n.parent_ = parent;
    parent->children_.push_back(std::move(owned));
    n.activeInHierarchy_ = parent->activeInHierarchy_;
    n.worldDirty_ = true;
  } else {
    roots_.push_back(std::move(owned));
  }
  return n;
}

void World::Destroy(Node& node, double delay) {
  if (delay > 0) {
    Ref<Node> target = &node;
    // The due time counts from the frame clock: a delay of 0.5 asked for at time 2.0 falls due at
    // 2.5. The call only queues the node, so the destroy itself still happens in EndFrame.
    scheduler_.After(target, time_ + delay, [this, target] {
      if (Node* n = target.get()) destroyQueue_.push_back(Ref<Node>(n));
    });
    return;
  }
  destroyQueue_.push_back(Ref<Node>(&node));
}

void World::DontDestroyOnLoad(Node& node) {
  if (node.parent_) {
    log::Error("DontDestroyOnLoad only works for root nodes: " + node.path());
    return;
  }
  node.survivesLoad_ = true;
}

void World::AddDestroyListener(std::function<void(Node&)> listener) {
  destroyListeners_.push_back(std::move(listener));
}

World::Busy::~Busy() {
  // Only the outermost scope frees, and not inside a frame, where EndFrame does it; otherwise a
  // callback still on the stack could lose its own object.
  if (--w.busy_ == 0 && !w.inFrame_) w.FreeGraveyard();
}

void World::DestroySubtree(Node& node) {
  // An OnDestroy may destroy an ancestor, whose walk then comes back to this node. The second
  // visit still descends into the children but leaves the components to the first, so no OnDestroy
  // runs twice.
  const bool first = !node.destroying_;
  node.destroying_ = true;
  // A snapshot: an OnDestroy below may destroy or re-parent a sibling of this walk.
  std::vector<Ref<Node>> children;
  children.reserve(node.children_.size());
  for (auto& ch : node.children_) children.emplace_back(ch.get());
  for (auto& r : children)
    if (Node* ch = r.get(); ch && ch->parent_ == &node) DestroySubtree(*ch);
  if (!first) return;
  for (size_t i = 0; i < node.components_.size(); ++i) {  // OnDestroy may add components
    Component* c = node.components_[i].get();
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
      if (b->started_) Guard(b, "OnDestroy", [b] { b->OnDestroy(); });
      Unhook(*b);
    }
    c->OnDetaching();
  }
}

void World::Unhook(Behaviour& b) {
  scheduler_.StopAll(b);
  scheduler_.CancelInvokes(b);
  // Slots are set to null rather than erased, because a RunEach further up the stack may be
  // walking the list by index. An index of -1 means not listed.
  if (b.updateIndex_ >= 0) updateList_[b.updateIndex_] = nullptr;
  if (b.fixedIndex_ >= 0) fixedList_[b.fixedIndex_] = nullptr;
  if (b.lateIndex_ >= 0) lateList_[b.lateIndex_] = nullptr;
  b.updateIndex_ = b.fixedIndex_ = b.lateIndex_ = -1;
  listsDirty_ = true;
}

void World::RetireSubtree(Node& node) {
  for (auto& ch : node.children_) RetireSubtree(*ch);
  for (auto& c : node.components_) {
    // A node moved into the dying subtree after the walk passed: no callbacks, but
    // nothing of the engine may keep pointing at it.
    if (!node.destroying_) {
      if (auto* b = dynamic_cast<Behaviour*>(c.get())) Unhook(*b);
      c->OnDetaching();
    }
    c->Retire();
  }
  node.destroying_ = true;
  node.Retire();
}

void World::DestroyImmediate(Node& node) {
  if (node.destroying_) return;
  Busy busy(*this);
  Ref<Node> self = &node;
  for (size_t i = 0; i < destroyListeners_.size(); ++i) destroyListeners_[i](node);
  DestroySubtree(node);
  if (!self) return;  // an OnDestroy destroyed an ancestor: gone with it
  // Looked up only now, because an OnDestroy may have moved the node to another parent.
  auto& list = node.parent_ ? node.parent_->children_ : roots_;
  auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &node; });
  if (it == list.end()) return;
  graveyard_.push_back(std::move(*it));
  list.erase(it);
  RetireSubtree(node);
}

void World::FreeGraveyard() {
  if (listsDirty_) CompactLists();
  while (!graveyard_.empty()) {
    auto dead = std::move(graveyard_);
    graveyard_.clear();
    dead.clear();
  }
}

// Closes the gaps in place, keeping the order, and rewrites each stored index: [a, null, c]
// becomes [a, c] and c's index drops from 2 to 1. It must not run during a RunEach, whose position
// and count would no longer fit.
void World::CompactLists() {
  auto compact = [](std::vector<Behaviour*>& list, int32_t Behaviour::*index) {
    size_t w = 0;
    for (size_t r = 0; r < list.size(); ++r) {
      if (Behaviour* b = list[r]) {
        b->*index = static_cast<int32_t>(w);
        list[w++] = b;
      }
    }
    list.resize(w);
  };
  compact(updateList_, &Behaviour::updateIndex_);
  compact(fixedList_, &Behaviour::fixedIndex_);
  compact(lateList_, &Behaviour::lateIndex_);
  listsDirty_ = false;
}

Node* World::Find(std::string_view name) const {
  std::vector<Node*> stack;
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    // Skipping an inactive node drops its whole subtree from the search.
    if (!n->activeInHierarchy_) continue;
    if (n->name_ == name) return n;
    for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(it->get());
  }
  return nullptr;
}

void World::RegisterScene(std::string name, SceneBuilder builder) { scenes_[std::move(name)] = std::move(builder); }
bool World::HasScene(std::string_view name) const { return scenes_.find(name) != scenes_.end(); }

void World::LoadScene(std::string_view name) {
  if (!HasScene(name)) {
    log::Error("Scene '" + std::string(name) +
               "' couldn't be loaded because it has not been added to the build; staying in '" + activeScene_ + "'");
    return;
  }
  // Only a registered name is stored, which lets ApplyPendingLoad use its lookup without a test. A
  // later request before the load replaces this one.
  pendingScene_ = std::string(name);
}

void World::OnSceneLoaded(std::function<void(const std::string&)> listener) {
  sceneListeners_.push_back(std::move(listener));
}

void World::RegisterTemplate(std::string path, Template t) { templates_[std::move(path)] = std::move(t); }

Template World::LoadTemplate(std::string_view path) const {
  auto it = templates_.find(path);
  return it == templates_.end() ? Template() : it->second;
}

void World::ApplyPendingLoad() {
  if (pendingScene_.empty()) return;
  // Taken out before the unload, so a LoadScene called from an OnDestroy, the builder or a
  // listener stays pending for the next call.
  std::string name = std::move(pendingScene_);
  pendingScene_.clear();
  // Unload: every root except the survivors, newest first.
  for (size_t i = roots_.size(); i-- > 0;) {
    // One destroy can take other roots with it, so the index is tested again: with three roots, if
    // destroying the last also removes the second, i = 1 is past the end and i = 0 still gets its
    // turn.
    if (i < roots_.size() && !roots_[i]->survivesLoad_) DestroyImmediate(*roots_[i]);
  }
  if (busy_ == 0) FreeGraveyard();  // the old scene's memory goes before the new one is built
  activeScene_ = name;
  auto it = scenes_.find(name);
  try {
    it->second(*this);
  } catch (const std::exception& e) {
    log::Error("Building scene '" + name + "' failed: " + e.what());
  }
  for (auto& l : sceneListeners_) l(name);
}

void World::BeginFrame(float dt) {
  inFrame_ = true;
  scheduler_.BeginFrame();
  deltaTime_ = dt;
  time_ += dt;
  fixedAccumulator_ += dt;
  ++frameCount_;
}

int World::FixedStepsDue() {
  int n = 0;
  // An accumulator of 0.05 gives two steps and carries 0.01 over. After a 0.5 stall eight steps
  // use 0.16, and the remaining 0.34 is dropped below because it exceeds one step.
  while (IsDue(kFixedStep, fixedAccumulator_) && n < 8) {  // at most 8: avoid a spiral after a stall
    fixedAccumulator_ -= kFixedStep;
    ++n;
  }
  if (n == 8 && fixedAccumulator_ > kFixedStep) fixedAccumulator_ = 0;
  return n;
}

void World::Guard(Behaviour* b, std::string_view phase, const std::function<void()>& f) {
  Busy busy(*this);  // b stays readable even if f destroys its node
  try {
    f();
  } catch (const std::exception& e) {
    std::string who = b ? b->className() + " on " + b->node().path() : std::string("engine");
    log::Error(who + " (" + std::string(phase) + "): " + e.what());
  }
}

void World::ReportSetupError(const Node* node, std::string_view what) {
  log::Error((node ? node->path() + ": " : std::string()) + std::string(what));
}

void World::OnBehaviourAttached(Behaviour& b) {
  pendingStart_.push_back(&b);
  startsDirty_ = true;
}

void World::OnBehaviourEnabled(Behaviour& b) {
  // Pending behaviours stay in pendingStart_ until eligible; the next creation steps
  // look again.
  if (!b.started_) startsDirty_ = true;
}

// Unlike Unhook, this leaves the behaviour's invokes pending and its list slots in place.
void World::OnActiveInHierarchyLost(Behaviour& b) { scheduler_.StopAll(b); }

void World::AssignSceneOrder() {
  // Depth-first, in child order: the "scene order" that breaks execution-order ties.
  uint32_t order = 0;
  std::vector<Node*> stack;
  for (auto it = roots_.rbegin(); it != roots_.rend(); ++it) stack.push_back(it->get());
  while (!stack.empty()) {
    Node* n = stack.back();
    stack.pop_back();
    // Roots A and D, with B and C under A, are numbered A 0, B 1, C 2, D 3.
    n->sceneOrder_ = order++;
    for (auto it = n->children_.rbegin(); it != n->children_.rend(); ++it) stack.push_back(it->get());
  }
}

void World::RunCreationSteps() {
  if (!startsDirty_) return;
  // Cleared before the scan, so a behaviour attached by a Start below sets it again and is picked
  // up by the next call.
  startsDirty_ = false;
  std::vector<Behaviour*> ready;
  size_t keep = 0;
  for (size_t i = 0; i < pendingStart_.size(); ++i) {
    Behaviour* b = pendingStart_[i].get();
    if (!b || b->started_) continue;  // destroyed before it started
    if (b->isActiveAndEnabled()) {
      ready.push_back(b);
    } else {
      pendingStart_[keep++] = pendingStart_[i];
    }
  }
  pendingStart_.resize(keep);
  if (ready.empty()) return;
  AssignSceneOrder();
  // Lower executionOrder goes first, then scene order. Behaviours of equal order on one node tie
  // on both, and the stable sort leaves them in pendingStart_ order.
  std::stable_sort(ready.begin(), ready.end(), [](Behaviour* a, Behaviour* b) {
    int oa = a->classInfo().executionOrder, ob = b->classInfo().executionOrder;
    if (oa != ob) return oa < ob;
    return a->node().sceneOrder_ < b->node().sceneOrder_;
  });
  // Held as Refs, because one Start may destroy a behaviour that comes later in the batch.
  std::vector<Ref<Behaviour>> refs(ready.begin(), ready.end());
  Busy busy(*this);
  for (auto& r : refs) {
    Behaviour* b = r.get();
    if (!b || b->started_) continue;
    if (!b->isActiveAndEnabled()) {
      // An earlier Start of this walk disabled it or deactivated its node: it waits
      // until it is eligible again.
      pendingStart_.push_back(r);
      continue;
    }
    // Marked started and listed before Start runs: if Start destroys the behaviour, OnDestroy
    // still runs and Unhook finds the slots to clear; if Start throws, it stays listed.
    b->started_ = true;
    const ClassInfo& info = b->classInfo();
    auto enlist = [b](bool has, std::vector<Behaviour*>& list, int32_t Behaviour::*index) {
      if (!has) return;
      b->*index = static_cast<int32_t>(list.size());
      list.push_back(b);
    };
    enlist(info.hasUpdate, updateList_, &Behaviour::updateIndex_);
    enlist(info.hasFixedUpdate, fixedList_, &Behaviour::fixedIndex_);
    enlist(info.hasLateUpdate, lateList_, &Behaviour::lateIndex_);
    Guard(b, "Start", [b] { b->Start(); });
  }
}

// Tombstones (destroyed behaviours) are skipped; the lists are compacted between frames.
void World::RunEach(const std::vector<Behaviour*>& list, void (Behaviour::*callback)(), const char* phase) {
  Busy busy(*this);
  // The count is fixed on entry, so a behaviour listed during the walk waits for the next one.
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = list[i];
    if (b && b->isActiveAndEnabled()) {
      try {
        (b->*callback)();
      } catch (const std::exception& e) {
        log::Error(b->className() + " on " + b->node().path() + " (" + phase + "): " + e.what());
      }
    }
  }
}

void World::RunFixedUpdate() { RunEach(fixedList_, &Behaviour::FixedUpdate, "FixedUpdate"); }
void World::RunUpdate() { RunEach(updateList_, &Behaviour::Update, "Update"); }
void World::RunLateUpdate() { RunEach(lateList_, &Behaviour::LateUpdate, "LateUpdate"); }

void World::RunDueCallsAndSequences() {
  Busy busy(*this);
  scheduler_.RunDueCalls(time_);
  scheduler_.RunSequences(time_);
}

void World::RunEndOfFrame() {
  Busy busy(*this);
  scheduler_.RunEndOfFrame(time_);
}

void World::EndFrame() {
  // Destroys may queue more destroys (OnDestroy); drain until empty.
  while (!destroyQueue_.empty()) {
    // Moved out because the destroys below can append to destroyQueue_ while the loop runs. A node
    // queued twice is handled once, as its second Ref tests false by then.
    auto queue = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& r : queue)
      if (Node* n = r.get()) DestroyImmediate(*n);
  }
  if (busy_ == 0) FreeGraveyard();
  ApplyPendingLoad();
  inFrame_ = false;
  if (busy_ == 0) FreeGraveyard();
}

}  // namespace eng
