// Per-class tables of what may be called by name: methods (delayed calls, messages,
// tween completions, animation events, buttons) and timed sequences started by name.
// Each behaviour class binds its own in a static Bind(ClassBinder<T>&), in one place.
// Does NOT: reflect fields, or bind methods of more than one argument (an argument is
// one of the types Arg holds).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/core/object.h"
#include "platform/time/sequence.h"

namespace eng {

class Behaviour;
class Node;

// An argument of a call by name.
using Arg = std::variant<std::monostate, int, float, bool, std::string, Ref<Node>>;

struct ClassInfo {
  using Method = std::function<void(Behaviour&, const Arg&)>;
  using SequenceFactory = std::function<Sequence(Behaviour&)>;
  std::string name;
  int executionOrder = 0;  // lower runs its creation step first
  bool hasUpdate = false;
  bool hasFixedUpdate = false;
  bool hasLateUpdate = false;
  std::map<std::string, Method, std::less<>> methods;
  std::map<std::string, SequenceFactory, std::less<>> sequences;

  [[nodiscard]] const Method* FindMethod(std::string_view n) const {
    auto it = methods.find(n);
    return it == methods.end() ? nullptr : &it->second;
  }
  [[nodiscard]] const SequenceFactory* FindSequence(std::string_view n) const {
    auto it = sequences.find(n);
    return it == sequences.end() ? nullptr : &it->second;
  }
};

// The name of the type an argument holds, for messages: "nothing", "int", "float", "bool",
// "string" or "node".
[[nodiscard]] std::string_view ArgTypeName(const Arg& arg);
// Logs a call by name whose argument is not of the type the method takes; the method is then
// called with that type's default (as it is, silently, by a call with no argument).
void ReportArgMismatch(const Behaviour& receiver, std::string_view className, std::string_view method,
                       std::string_view expected, const Arg& given);

template <class T>
class ClassBinder {
 public:
  explicit ClassBinder(ClassInfo& info) : info_(info) {}

  void Method(std::string name, void (T::*m)()) {
    info_.methods[std::move(name)] = [m](Behaviour& b, const Arg&) { (static_cast<T&>(b).*m)(); };
  }
  template <class A>
  void Method(std::string name, void (T::*m)(A)) {
    using V = std::remove_cvref_t<A>;
    info_.methods[name] = [m, cls = info_.name, name](Behaviour& b, const Arg& arg) {
      if (const V* v = std::get_if<V>(&arg)) {
        (static_cast<T&>(b).*m)(*v);
        return;
      }
      // Delayed calls, animation events and buttons carry no argument: the default is
      // what they mean. Any other type is the caller's mistake.
      if (!std::holds_alternative<std::monostate>(arg)) {
        ReportArgMismatch(b, cls, name, ArgTypeName(Arg(std::in_place_type<V>)), arg);
      }
      (static_cast<T&>(b).*m)(V{});
    };
  }
  void Sequence(std::string name, eng::Sequence (T::*m)()) {
    info_.sequences[std::move(name)] = [m](Behaviour& b) { return (static_cast<T&>(b).*m)(); };
  }

 private:
  ClassInfo& info_;
};

template <class T>
const ClassInfo& ClassInfoOf();

}  // namespace eng
