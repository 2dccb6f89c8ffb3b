// The one scheduler: delayed calls (by method name, or a closure owned by a node) and
// timed sequences. Owned by the World (so it sits in core beside it, above the
// coroutine type in platform/time); advanced by the frame loop.
//
// Costs: a frame with nothing due is O(1) whatever is pending (min-heaps keyed by due
// time); a sequence step is one resume plus one push. Calls and sequences live in slot
// pools; heap entries and behaviours hold their ids, so a cancelled entry is a clean miss.
// Entries hold weak references: work whose owner is gone is dropped silently.
// Work scheduled during a frame waits for the next frame, even when already due; it
// never holds back older work that is due (a repeating call whose period is shorter
// than a frame runs once a frame, and calls due after it still run in their frame).
// Does NOT: read a wall clock (only the world's frame clock), or run work on threads.
#pragma once

#include <cstdint>
#include <functional>
#include <queue>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/object.h"
#include "platform/core/slot_pool.h"
#include "platform/time/sequence.h"

namespace eng {

class Node;

class Scheduler {
 public:
  Scheduler() = default;
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Delayed calls by name. period < 0: once.
  void Invoke(Behaviour& owner, std::string_view method, double dueTime, double period = -1);
  void CancelInvoke(const Behaviour& owner, std::string_view method);
  void CancelInvokes(const Behaviour& owner);
  [[nodiscard]] bool IsInvoking(const Behaviour& owner, std::string_view method) const;
  // A closure that runs at dueTime unless its owner node is gone by then.
  void After(Ref<Node> owner, double dueTime, std::function<void()> action);

  // Timed sequences. Start runs the sequence at once up to its first wait.
  SequenceId Start(Behaviour& owner, Sequence sequence, std::string_view label, double now);
  void Stop(SequenceId id);
  void Stop(const Behaviour& owner, std::string_view label);
  void StopAll(const Behaviour& owner);
  [[nodiscard]] size_t RunningCount(const Behaviour& owner) const;
  [[nodiscard]] size_t RunningCount() const;

  // Frame phases. BeginFrame closes the previous frame's work: only what was scheduled
  // before it may run in this frame.
  void BeginFrame();
  void RunDueCalls(double now);
  void RunSequences(double now);  // due time waits, then next-frame waits
  void RunEndOfFrame(double now);
  // Some sequence waits for the end of this frame (it may read the frame's picture).
  [[nodiscard]] bool WaitingForEndOfFrame() const { return !endOfFrame_.empty(); }

  // Guard wrapper for game code: set by the World so errors carry the node's path.
  using Guard = std::function<void(Behaviour*, const char* phase, const std::function<void()>&)>;
  void SetGuard(Guard g) { guard_ = std::move(g); }

 private:
  struct Call {
    Ref<Behaviour> owner;
    Ref<Node> nodeOwner;
    std::string method;
    std::function<void()> action;
    double period = -1;
  };
  struct Seq {
    Sequence::Handle handle;
    Ref<Behaviour> owner;
    std::string label;
    bool resuming = false;  // inside resume(): freeing must wait until it suspends
    bool stopRequested = false;
  };
  using CallId = DelayedCallId;
  template <class Id>
  struct Due {
    double time;
    uint64_t order;  // ties, and the barrier between this frame's work and older work
    Id id;
    bool operator>(const Due& o) const { return time != o.time ? time > o.time : order > o.order; }
  };
  template <class Id>
  using Heap = std::priority_queue<Due<Id>, std::vector<Due<Id>>, std::greater<Due<Id>>>;

  void FreeCall(CallId id);
  void FreeSeq(SequenceId id);
  void Resume(SequenceId id, double now);
  void Park(SequenceId id, Seq& s, double now);
  void ResumeAll(std::vector<SequenceId>& waiting, double now);
  template <class Id, class Run>
  void RunDue(Heap<Id>& heap, std::vector<Due<Id>>& held, double now, Run run);
  void RunGuarded(Behaviour* b, const char* phase, const std::function<void()>& f);

  SlotPool<Call, CallId> calls_;
  Heap<CallId> callHeap_;
  std::vector<Due<CallId>> heldCalls_;
  SlotPool<Seq, SequenceId> seqs_;
  Heap<SequenceId> seqHeap_;
  std::vector<Due<SequenceId>> heldSeqs_;
  std::vector<SequenceId> nextFrame_, readyNext_, endOfFrame_, scratch_;
  uint64_t order_ = 0;
  uint64_t frameBarrier_ = 0;  // order_ at the start of this frame
  Guard guard_;
};

}  // namespace eng
