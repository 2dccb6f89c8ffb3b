/*
 * Turns method and sequence names into calls on a behaviour, and hands its delayed calls and timed
 * sequences to the scheduler of its node's world. Names are looked up in the class info; immediate
 * calls and the start of a sequence then run inside the world's guard. Nearly everything here
 * reaches the world through the node, so the behaviour must be attached to one.
 */
#include "platform/core/behaviour.h"

#include <iterator>

#include "platform/core/node.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

namespace eng {

Behaviour::~Behaviour() = default;

std::string_view ArgTypeName(const Arg& arg) {
  static constexpr std::string_view kNames[] = {"nothing", "int", "float", "bool", "string", "node"};
  // The variant's index picks the name, so a new Arg alternative needs an entry here at the same
  // position; the assert catches a wrong count but not a wrong order.
  static_assert(std::size(kNames) == std::variant_size_v<Arg>);
  return kNames[arg.index()];
}

void ReportArgMismatch(const Behaviour& receiver, std::string_view className, std::string_view method,
                       std::string_view expected, const Arg& given) {
  log::Error("Method " + std::string(className) + "." + std::string(method) + " on " + receiver.node().path() +
             " takes " + std::string(expected) + " but was given " + std::string(ArgTypeName(given)) +
             "; it is called with the default " + std::string(expected));
}

bool SendMessage(Node& node, std::string_view method, const Arg& arg) {
  // Receivers are collected before the first call, because a called method may change the node's
  // components while they are being walked. Each reference is checked again just before its call,
  // so a receiver that is gone by then is skipped.
  std::vector<Ref<Behaviour>> receivers;
  for (auto& c : node.components())
    if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->classInfo().FindMethod(method)) receivers.emplace_back(b);
  if (receivers.empty()) {
    log::Error("SendMessage " + std::string(method) + " has no receiver on " + node.path());
    return false;
  }
  for (auto& r : receivers)
    if (Behaviour* b = r.get()) b->CallMethod(method, arg);
  return true;
}

void Behaviour::OnEnabledChanged() {
  // Only enabling is passed on; disabling tells the world nothing from here.
  if (enabled()) node().world().OnBehaviourEnabled(*this);
}

bool Behaviour::CallMethod(std::string_view method, const Arg& arg) {
  const ClassInfo::Method* m = classInfo().FindMethod(method);
  if (!m) {
    log::Error("Method " + className() + "." + std::string(method) + " on " + node().path() +
               " is not callable by name");
    return false;
  }
  // True means the method was found and handed to the guard, not that it ran to its end.
  node().world().Guard(this, method, [&] { (*m)(*this, arg); });
  return true;
}

void Behaviour::Invoke(std::string_view method, double delay) {
  World& w = node().world();
  // The scheduler takes a due time on the world's clock, not a delay: at time 10 a delay of 2 is
  // passed as 12.
  w.scheduler().Invoke(*this, method, w.time() + delay);
}

void Behaviour::InvokeRepeating(std::string_view method, double firstDelay, double period) {
  World& w = node().world();
  w.scheduler().Invoke(*this, method, w.time() + firstDelay, period);
}

void Behaviour::CancelInvoke(std::string_view method) { node().world().scheduler().CancelInvoke(*this, method); }
void Behaviour::CancelInvoke() { node().world().scheduler().CancelInvokes(*this); }
bool Behaviour::IsInvoking(std::string_view method) const {
  return node().world().scheduler().IsInvoking(*this, method);
}

SequenceId Behaviour::StartCoroutine(Sequence sequence, std::string_view label) {
  World& w = node().world();
  // Only the node's active state is tested, so a disabled behaviour on an active node can still
  // start a sequence.
  if (!node().activeInHierarchy()) {
    log::Error("Coroutine " + className() + "." + std::string(label) + " couldn't be started because " + node().path() +
               " is inactive");
    return {};
  }
  // Guarded: the first step may destroy this behaviour's node and then throw.
  SequenceId id;
  // The id is assigned only once Start returns; if the first step's exception leaves Start, the
  // caller gets the default id.
  w.Guard(this, "StartCoroutine", [&] { id = w.scheduler().Start(*this, std::move(sequence), label, w.time()); });
  return id;
}

SequenceId Behaviour::StartCoroutine(std::string_view name) {
  const ClassInfo::SequenceFactory* f = classInfo().FindSequence(name);
  if (!f) {
    log::Error("Coroutine " + className() + "." + std::string(name) + " on " + node().path() +
               " is not registered by name");
    return {};
  }
  // The registered name doubles as the label, so StopCoroutine with the same name finds this
  // sequence.
  return StartCoroutine((*f)(*this), name);
}

// The id alone selects the sequence, whereas the label overload below searches on behalf of this
// behaviour.
void Behaviour::StopCoroutine(SequenceId id) { node().world().scheduler().Stop(id); }
void Behaviour::StopCoroutine(std::string_view label) { node().world().scheduler().Stop(*this, label); }
void Behaviour::StopAllCoroutines() { node().world().scheduler().StopAll(*this); }
size_t Behaviour::runningCoroutines() const { return node().world().scheduler().RunningCount(*this); }

}  // namespace eng
