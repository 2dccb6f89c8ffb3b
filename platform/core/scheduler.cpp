#include "platform/core/scheduler.h"

#include <algorithm>

#include "platform/core/due_time.h"
#include "platform/core/node.h"
#include "platform/log/log.h"

namespace eng {
namespace {
// A repeating call's shortest period: a zero period would be due again at once, forever.
constexpr double kMinPeriod = 1e-4;  // seconds

template <class Id>
void EraseValue(std::vector<Id>& v, Id x) {
  auto it = std::find(v.begin(), v.end(), x);
  if (it != v.end()) {
    *it = v.back();
    v.pop_back();
  }
}
}  // namespace

Scheduler::~Scheduler() {
  for (uint32_t i = 1; i < seqs_.end(); ++i)
    if (Seq* s = seqs_.At(i); s && s->handle) s->handle.destroy();
}

void Scheduler::RunGuarded(Behaviour* b, const char* phase, const std::function<void()>& f) {
  if (guard_) {
    guard_(b, phase, f);
    return;
  }
  try {
    f();
  } catch (const std::exception& e) {
    log::Error(std::string(phase) + ": " + e.what());
  }
}

// Pops, in due order, every entry that is due by now and was scheduled before this
// frame. Entries of this frame wait for the next one even when due; they are set aside
// rather than left on top, where they would hold back older entries due after them.
template <class Id, class Run>
void Scheduler::RunDue(Heap<Id>& heap, std::vector<Due<Id>>& held, double now, Run run) {
  const uint64_t barrier = frameBarrier_;
  while (!heap.empty() && IsDue(heap.top().time, now)) {
    Due<Id> d = heap.top();
    heap.pop();
    if (d.order >= barrier) {
      held.push_back(d);
    } else {
      run(d);
    }
  }
  for (const Due<Id>& d : held) heap.push(d);
  held.clear();
}

// --- delayed calls ------------------------------------------------------------------------

void Scheduler::FreeCall(CallId id) {
  Call* c = calls_.Get(id);
  if (!c) return;
  if (Behaviour* b = c->owner.get()) EraseValue(b->pendingCalls_, id);
  calls_.Destroy(id);
}

void Scheduler::Invoke(Behaviour& owner, std::string_view method, double dueTime, double period) {
  if (!owner.classInfo().FindMethod(method)) {
    log::Error("Trying to invoke " + owner.className() + "." + std::string(method) + " on " + owner.node().path() +
               ": no method of that name is callable by name");
    return;
  }
  Call call;
  call.owner = &owner;
  call.method = std::string(method);
  call.period = period;
  CallId id = calls_.Create(std::move(call));
  owner.pendingCalls_.push_back(id);
  callHeap_.push({dueTime, order_++, id});
}

void Scheduler::After(Ref<Node> owner, double dueTime, std::function<void()> action) {
  Call call;
  call.nodeOwner = owner;
  call.action = std::move(action);
  CallId id = calls_.Create(std::move(call));
  callHeap_.push({dueTime, order_++, id});
}

void Scheduler::CancelInvoke(const Behaviour& owner, std::string_view method) {
  auto ids = owner.pendingCalls_;
  for (CallId id : ids)
    if (const Call* c = calls_.Get(id); c && c->method == method) FreeCall(id);
}

void Scheduler::CancelInvokes(const Behaviour& owner) {
  auto ids = owner.pendingCalls_;
  for (CallId id : ids) FreeCall(id);
}

bool Scheduler::IsInvoking(const Behaviour& owner, std::string_view method) const {
  for (CallId id : owner.pendingCalls_)
    if (const Call* c = calls_.Get(id); c && c->method == method) return true;
  return false;
}

void Scheduler::BeginFrame() {
  frameBarrier_ = order_;
  if (readyNext_.empty()) {
    readyNext_.swap(nextFrame_);
  } else {
    readyNext_.insert(readyNext_.end(), nextFrame_.begin(), nextFrame_.end());
    nextFrame_.clear();
  }
}

void Scheduler::RunDueCalls(double now) {
  RunDue(callHeap_, heldCalls_, now, [&](const Due<CallId>& d) {
    Call* c = calls_.Get(d.id);
    if (!c) return;  // cancelled
    if (c->action) {
      auto action = std::move(c->action);
      bool ownerAlive = c->nodeOwner.alive();
      FreeCall(d.id);
      if (ownerAlive) RunGuarded(nullptr, "delayed action", action);
      return;
    }
    Behaviour* b = c->owner.get();
    if (!b) {
      FreeCall(d.id);
      return;
    }
    std::string method = c->method;
    if (c->period >= 0) {
      // Re-arm before the call, so the method may cancel itself.
      callHeap_.push({d.time + std::max(c->period, kMinPeriod), order_++, d.id});
    } else {
      FreeCall(d.id);
    }
    b->CallMethod(method);
  });
}

// --- timed sequences ----------------------------------------------------------------------

void Scheduler::FreeSeq(SequenceId id) {
  Seq* s = seqs_.Get(id);
  if (!s) return;
  if (s->resuming) {  // a sequence stopping itself (or its node): finish after it suspends
    s->stopRequested = true;
    return;
  }
  if (Behaviour* b = s->owner.get()) EraseValue(b->runningSequences_, id);
  if (s->handle) s->handle.destroy();
  seqs_.Destroy(id);
}

SequenceId Scheduler::Start(Behaviour& owner, Sequence sequence, std::string_view label, double now) {
  if (!sequence.valid()) return {};
  SequenceId id = seqs_.Create({.handle = sequence.Release(), .owner = &owner, .label = std::string(label)});
  owner.runningSequences_.push_back(id);
  Resume(id, now);
  return id;
}

void Scheduler::Resume(SequenceId id, double now) {
  Seq* s = seqs_.Get(id);
  if (!s) return;  // stopped since it parked
  Behaviour* b = s->owner.get();
  if (!b) {
    FreeSeq(id);
    return;
  }
  Sequence::Handle h = s->handle;
  h.promise().wait = WaitKind::None;
  s->resuming = true;
  h.resume();  // may start or stop other sequences and grow the pool: look the slot up again
  s = seqs_.Get(id);
  s->resuming = false;
  // An error is reported even when the step also stopped its sequence or destroyed its
  // node (the behaviour's memory lives until the frame ends).
  std::exception_ptr err = h.promise().error;
  if (s->stopRequested || err || h.done()) {
    FreeSeq(id);
    if (err) RunGuarded(b, "timed sequence", [&] { std::rethrow_exception(err); });
    return;
  }
  Park(id, *s, now);
}

void Scheduler::Park(SequenceId id, Seq& s, double now) {
  auto& p = s.handle.promise();
  switch (p.wait) {
    case WaitKind::Seconds: seqHeap_.push({now + p.seconds, order_++, id}); break;
    case WaitKind::EndOfFrame: endOfFrame_.push_back(id); break;
    case WaitKind::NextFrame:
    case WaitKind::None: nextFrame_.push_back(id); break;
  }
}

void Scheduler::Stop(SequenceId id) { FreeSeq(id); }

void Scheduler::Stop(const Behaviour& owner, std::string_view label) {
  auto ids = owner.runningSequences_;
  for (SequenceId id : ids)
    if (const Seq* s = seqs_.Get(id); s && s->label == label) FreeSeq(id);
}

void Scheduler::StopAll(const Behaviour& owner) {
  auto ids = owner.runningSequences_;
  for (SequenceId id : ids) FreeSeq(id);
}

size_t Scheduler::RunningCount(const Behaviour& owner) const { return owner.runningSequences_.size(); }
size_t Scheduler::RunningCount() const { return seqs_.size(); }

// Resumes the sequences of a list taken whole: those that park again on it wait for the
// next turn.
void Scheduler::ResumeAll(std::vector<SequenceId>& waiting, double now) {
  scratch_.swap(waiting);
  waiting.clear();
  for (SequenceId id : scratch_) Resume(id, now);
  scratch_.clear();
}

void Scheduler::RunSequences(double now) {
  RunDue(seqHeap_, heldSeqs_, now, [&](const Due<SequenceId>& d) { Resume(d.id, now); });
  ResumeAll(readyNext_, now);
}

void Scheduler::RunEndOfFrame(double now) { ResumeAll(endOfFrame_, now); }

}  // namespace eng
