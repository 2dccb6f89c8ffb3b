// The runner's trace: one line per observable event on stdout.
//   scene NAME | visit customer=I job=J | complete | post name=NAME likes=L | level N done |
//   log LEVEL TEXT
//   open URL | share file=NAME subject=S text=T (line breaks as \n)
//   menu ACTION | unlock NODE | alert TEXT | emoji NAME
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace eng {
class World;
class Services;
}  // namespace eng

namespace app {

class Autoplay;

class Trace {
 public:
  explicit Trace(std::ostream& out);
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;
  void Attach(eng::World& world);
  // The URLs opened and the shares asked of the host. The lines stop with the trace;
  // the services may go first.
  void Attach(eng::Services& services);
  // Routes the visit and level events to the trace (if any) and to the autoplay (if any).
  static void Chain(Autoplay* autoplay);

  // A line could not be written: the reader has gone (a closed pipe) or the output
  // failed. The caller ends the run; later lines are dropped.
  [[nodiscard]] bool readerGone() const { return out_.fail(); }

  // The visit and level events' lines, for a caller that routes the events itself.
  void Visit(int customer, std::string_view job);
  void Complete();
  void Post(const std::string& name, int likes);
  void LevelDone(int level);

 private:
  // The shell's moments (menu, unlock, alert, emoji) to the trace, if any.
  static void ChainShell();
  void Line(const std::string& text);
  std::ostream& out_;
  int logToken_ = 0;
};

}  // namespace app
