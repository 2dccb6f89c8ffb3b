/*
 * Turns a scene into text that can be hashed or compared line by line. SceneText walks each root
 * through AddNode, which appends to one shared string, parent before children. Hash and
 * FirstDifference take any text, so a test can compare hashes first and look for the differing
 * line afterwards.
 */
#include "tests/support/state_hash.h"

#include <cxxabi.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/core/behaviour.h"
#include "platform/core/world.h"

namespace test_support {
namespace {

constexpr double kStep = 1e-4;

std::string ClassName(const eng::Component& c) {
  if (const auto* b = dynamic_cast<const eng::Behaviour*>(&c)) return b->className();
  const char* mangled = typeid(c).name();
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, so it must be released with free, not delete.
  std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  return status == 0 && name ? name.get() : mangled;
}

// Rounded to the step, so that -0 and 0 read alike.
void Add(std::string& out, float v) {
  out += ' ';
  // Written as a whole number of steps: 0.25 becomes 2500, and 0.00004 becomes 0.
  out += std::to_string(std::llround(static_cast<double>(v) / kStep));
}

void AddNode(std::string& out, const eng::Node& n) {
  out += n.path();
  out += n.activeSelf() ? " on" : " off";
  const eng::Vec3 p = n.localPosition();
  eng::Quat q = n.localRotation();
  // q and -q are the same rotation, so one sign is chosen to make them print alike.
  if (q.w < 0) q = -q;
  const eng::Vec3 s = n.localScale();
  for (float v : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z}) Add(out, v);
  for (const auto& c : n.components()) {
    out += ' ';
    out += ClassName(*c);
    out += c->enabled() ? "+" : "-";
  }
  out += '\n';
  for (size_t i = 0; i < n.childCount(); ++i) AddNode(out, n.child(static_cast<long long>(i)));
}

}  // namespace

uint64_t Hash(std::string_view text) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) {
    // Bytes are read as unsigned, so values above 127 don't sign-extend into the high bits.
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string SceneText(const eng::World& world) {
  std::string out;
  for (const auto& root : world.roots()) AddNode(out, *root);
  return out;
}

std::string FirstDifference(std::string_view a, std::string_view b) {
  size_t line = 1;
  while (!a.empty() || !b.empty()) {
    const size_t ea = a.find('\n');
    const size_t eb = b.find('\n');
    const std::string_view la = a.substr(0, ea);
    const std::string_view lb = b.substr(0, eb);
    if (la != lb || a.empty() != b.empty())
      return "line " + std::to_string(line) + ": '" + std::string(la) + "' vs '" + std::string(lb) + "'";
    a = ea == std::string_view::npos ? std::string_view{} : a.substr(ea + 1);
    b = eb == std::string_view::npos ? std::string_view{} : b.substr(eb + 1);
    ++line;
  }
  return {};
}

}  // namespace test_support
