/*
 * Runs delayed calls and coroutine sequences from slot arrays, with heaps and lists that name each
 * entry by slot and generation. Freeing a slot is what cancels it: the queued entry stays behind
 * and is dropped when it comes up with an old generation. BeginFrame has to come first in a frame,
 * since it sets the barrier that holds back work queued later and hands over the sequences waiting
 * for the next frame. A resumed sequence runs to its next wait and is then parked in the queue for
 * that wait. Behaviours list their own slots, and those lists must stay in step with the arrays.
 */
#include "platform/time/scheduler.h"

#include <algorithm>

#include "platform/core/node.h"
#include "platform/log/log.h"

namespace eng {
namespace {
// Fills the gap with the last element, so order is lost; callers that free while looping walk a
// copy of the list.
void EraseValue(std::vector<uint32_t>& v, uint32_t x) {
  auto it = std::find(v.begin(), v.end(), x);
  if (it != v.end()) {
    *it = v.back();
    v.pop_back();
  }
}
}  // namespace

Scheduler::~Scheduler() {
  for (auto& s : seqs_)
    if (s.live && s.handle) s.handle.destroy();
}

void Scheduler::RunGuarded(Behaviour* b, const char* phase, const std::function<void()>& f) {
  // An installed guard takes over error handling entirely; without one, a std::exception is logged
  // under the phase's name and stops here.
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

uint32_t Scheduler::AllocCall() {
  uint32_t slot;
  if (!freeCalls_.empty()) {
    slot = freeCalls_.back();
    freeCalls_.pop_back();
  } else {
    slot = static_cast<uint32_t>(calls_.size());
    calls_.emplace_back();
  }
  calls_[slot].live = true;
  return slot;
}

void Scheduler::FreeCall(uint32_t slot) {
  Call& c = calls_[slot];
  if (!c.live) return;
  if (Behaviour* b = c.owner.get()) EraseValue(b->callSlots_, slot);
  c.live = false;
  // Entries for this slot still in callHeap_ carry the old number, so they can't fire for the
  // slot's next user.
  ++c.generation;
  c.owner.reset();
  c.nodeOwner.reset();
  c.method.clear();
  c.action = nullptr;
  freeCalls_.push_back(slot);
}

void Scheduler::Invoke(Behaviour& owner, std::string_view method, double dueTime, double period) {
  if (!owner.classInfo().FindMethod(method)) {
    log::Error("Trying to invoke " + owner.className() + "." + std::string(method) + " on " + owner.node().path() +
               ": no method of that name is callable by name");
    return;
  }
  uint32_t slot = AllocCall();
  Call& c = calls_[slot];
  c.owner = &owner;
  c.method = std::string(method);
  // A negative period marks a one-shot call; zero or more repeats.
  c.period = period;
  owner.callSlots_.push_back(slot);
  callHeap_.push({dueTime, order_++, slot, c.generation});
}

void Scheduler::After(Ref<Node> owner, double dueTime, std::function<void()> action) {
  uint32_t slot = AllocCall();
  Call& c = calls_[slot];
  // The slot goes on no behaviour's list, so CancelInvoke can't reach it; the action is dropped if
  // its node is gone when it falls due.
  c.nodeOwner = owner;
  c.action = std::move(action);
  callHeap_.push({dueTime, order_++, slot, c.generation});
}

void Scheduler::CancelInvoke(const Behaviour& owner, std::string_view method) {
  auto slots = owner.callSlots_;
  for (uint32_t s : slots)
    if (calls_[s].method == method) FreeCall(s);
}

void Scheduler::CancelInvokes(const Behaviour& owner) {
  auto slots = owner.callSlots_;
  for (uint32_t s : slots) FreeCall(s);
}

bool Scheduler::IsInvoking(const Behaviour& owner, std::string_view method) const {
  // A one-shot call is freed before its method runs, so inside that method it no longer counts; a
  // repeating one still does.
  for (uint32_t s : owner.callSlots_)
    if (calls_[s].method == method) return true;
  return false;
}

void Scheduler::BeginFrame() {
  // With order_ at 40, entries 0 to 39 may run this frame; a call added during it gets 40 or more
  // and waits, even with no delay.
  frameBarrier_ = order_;
  if (readyNext_.empty()) {
    readyNext_.swap(nextFrame_);
  } else {
    readyNext_.insert(readyNext_.end(), nextFrame_.begin(), nextFrame_.end());
    nextFrame_.clear();
  }
}

void Scheduler::RunDueCalls(double now) {
  const uint64_t barrier = frameBarrier_;
  constexpr double kEpsilon = 1e-6;  // frame times are sums of dt; absorb rounding
  while (!callHeap_.empty()) {
    Due d = callHeap_.top();
    // A re-armed call gets a new order past the barrier, so it runs at most once a frame however
    // short its period.
    if (d.time > now + kEpsilon || d.order >= barrier) break;
    callHeap_.pop();
    Call& c = calls_[d.slot];
    if (!c.live || c.generation != d.generation) continue;
    if (c.action) {
      // The action is moved out and its slot freed first, because running it may schedule calls
      // and reallocate calls_, leaving c dangling.
      auto action = std::move(c.action);
      bool ownerAlive = c.nodeOwner.alive();
      FreeCall(d.slot);
      if (ownerAlive) RunGuarded(nullptr, "delayed action", action);
      continue;
    }
    Behaviour* b = c.owner.get();
    if (!b) {
      FreeCall(d.slot);
      continue;
    }
    std::string method = c.method;
    if (c.period >= 0) {
      // Re-arm before the call, so the method may cancel itself.
      double next = d.time + std::max(c.period, 1e-4);
      // Counts from the due time, not from now, so lateness doesn't add up: due at 2.0 with period
      // 0.5 and run at 2.016, it is next due at 2.5.
      callHeap_.push({next, order_++, d.slot, c.generation});
    } else {
      FreeCall(d.slot);
    }
    b->CallMethod(method);
  }
}

uint32_t Scheduler::AllocSeq() {
  uint32_t slot;
  if (!freeSeqs_.empty()) {
    slot = freeSeqs_.back();
    freeSeqs_.pop_back();
  } else {
    slot = static_cast<uint32_t>(seqs_.size());
    seqs_.emplace_back();
  }
  seqs_[slot].live = true;
  ++running_;
  return slot;
}

void Scheduler::FreeSeq(uint32_t slot) {
  Seq& s = seqs_[slot];
  if (!s.live) return;
  if (s.resuming) {  // a sequence stopping itself (or its node): finish after it suspends
    // Destroying a coroutine while it executes is undefined, so Resume frees it at its next
    // suspension; code after the stop still runs until then.
    s.stopRequested = true;
    return;
  }
  if (Behaviour* b = s.owner.get()) EraseValue(b->sequenceSlots_, slot);
  s.live = false;
  ++s.generation;
  if (s.handle) s.handle.destroy();
  s.handle = {};
  s.stopRequested = false;
  s.owner.reset();
  s.label.clear();
  --running_;
  freeSeqs_.push_back(slot);
}

SequenceId Scheduler::Start(Behaviour& owner, Sequence sequence, std::string_view label, double now) {
  if (!sequence.valid()) return {};
  uint32_t slot = AllocSeq();
  Seq& s = seqs_[slot];
  s.handle = sequence.Release();
  s.owner = &owner;
  s.label = std::string(label);
  owner.sequenceSlots_.push_back(slot);
  // Taken before Resume, which may end the sequence or reallocate seqs_; the id of an ended one
  // simply matches nothing.
  SequenceId id{slot, s.generation};
  Resume(slot, now);
  return id;
}

void Scheduler::Resume(uint32_t slot, double now) {
  Seq* s = &seqs_[slot];
  Behaviour* b = s->owner.get();
  if (!b) {
    FreeSeq(slot);
    return;
  }
  Sequence::Handle h = s->handle;
  // Clears the previous wait, so a suspension that sets no kind is parked for the next frame.
  h.promise().wait = WaitKind::None;
  s->resuming = true;
  h.resume();  // may start or stop other sequences and grow seqs_: re-fetch the slot
  s = &seqs_[slot];
  s->resuming = false;
  // An error is reported even when the step also stopped its sequence or destroyed its
  // node (the behaviour's memory lives until the frame ends).
  std::exception_ptr err = h.promise().error;
  if (s->stopRequested || err || h.done()) {
    FreeSeq(slot);
    // Rethrown inside the guard so it is handled like any other exception; err keeps it alive
    // after the coroutine frame is destroyed.
    if (err) RunGuarded(b, "timed sequence", [&] { std::rethrow_exception(err); });
    return;
  }
  Park(slot, now);
}

void Scheduler::Park(uint32_t slot, double now) {
  Seq& s = seqs_[slot];
  auto& p = s.handle.promise();
  switch (p.wait) {
    case WaitKind::Seconds:
      // Counted from the clock at this resume: 2 seconds at 10.0 gives 12.0. A wait of 0 still
      // lands past the barrier, so it takes until the next frame.
      seqHeap_.push({now + p.seconds, order_++, slot, s.generation});
      break;
    case WaitKind::EndOfFrame:
      endOfFrame_.push_back({slot, s.generation});
      break;
    case WaitKind::NextFrame:
    case WaitKind::None:
      nextFrame_.push_back({slot, s.generation});
      break;
  }
}

void Scheduler::Stop(SequenceId id) {
  if (id.slot == 0 || id.slot >= seqs_.size()) return;
  Seq& s = seqs_[id.slot];
  // The generation check makes stopping an ended sequence harmless, even when its slot has been
  // reused.
  if (s.live && s.generation == id.generation) FreeSeq(id.slot);
}

void Scheduler::Stop(const Behaviour& owner, std::string_view label) {
  auto slots = owner.sequenceSlots_;
  for (uint32_t s : slots)
    if (seqs_[s].label == label) FreeSeq(s);
}

void Scheduler::StopAll(const Behaviour& owner) {
  auto slots = owner.sequenceSlots_;
  for (uint32_t s : slots) FreeSeq(s);
}

size_t Scheduler::RunningCount(const Behaviour& owner) const { return owner.sequenceSlots_.size(); }
size_t Scheduler::RunningCount() const { return running_; }

void Scheduler::RunSequences(double now) {
  const uint64_t barrier = frameBarrier_;
  constexpr double kEpsilon = 1e-6;
  while (!seqHeap_.empty()) {
    Due d = seqHeap_.top();
    if (d.time > now + kEpsilon || d.order >= barrier) break;
    seqHeap_.pop();
    // Checked just before each resume, since a sequence resumed earlier in the pass may have
    // stopped this one.
    if (seqs_[d.slot].live && seqs_[d.slot].generation == d.generation) Resume(d.slot, now);
  }
  scratch_.swap(readyNext_);
  readyNext_.clear();
  for (Key k : scratch_)
    if (seqs_[k.slot].live && seqs_[k.slot].generation == k.generation) Resume(k.slot, now);
  scratch_.clear();
}

void Scheduler::RunEndOfFrame(double now) {
  // A sequence that waits for the end of frame again goes into the emptied list, not the one being
  // walked, so it runs in the next pass.
  scratch_.swap(endOfFrame_);
  endOfFrame_.clear();
  for (Key k : scratch_)
    if (seqs_[k.slot].live && seqs_[k.slot].generation == k.generation) Resume(k.slot, now);
  scratch_.clear();
}

}  // namespace eng
