// The object bridge: reads a static field of a host class, calls host methods and reads
// host fields by name, the way a phone's runtime exposes its objects. The game walks it
// to list the installed app packages:
//   static  ObjectBridge::kPlayerClass . "currentActivity"
//   call    "getPackageManager" ()          -> the package manager
//   call    "getInstalledPackages" (0)      -> the list of packages
//   call    "size" ()                       -> n
//   call    "get" (i), then field "packageName" -> the i-th package's id
//
// The desktop bridge answers that walk (and only that) from the apps really installed:
// the ids of installed Flatpak apps and the reverse-domain names of .desktop files in the
// XDG application directories (installed_apps.h); the list is read afresh by each
// "getInstalledPackages". The recording bridge answers from objects a test scripts, and
// keeps the walk as text.
//
// Failures: an unknown class, member or a value of the wrong kind throws HostError,
// whose message names the member; the engine logs it at the boundary of the game
// callback that walked the bridge, like any error of a host call.
// Does NOT: run anything on the host (no shell, no process), or cache. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/services/installed_apps.h"

namespace eng {

class HostObject;
using HostRef = std::shared_ptr<HostObject>;
// null, an integer, a string or an object.
using HostValue = std::variant<std::monostate, int, std::string, HostRef>;

class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "null", 42, "\"text\"" or the object's class name: for logs and the recorded walk.
[[nodiscard]] std::string Describe(const HostValue& value);
// The value as that kind; throws HostError naming what and the value found.
[[nodiscard]] int AsInt(const HostValue& value, std::string_view what);
[[nodiscard]] const std::string& AsString(const HostValue& value, std::string_view what);
[[nodiscard]] const HostRef& AsObject(const HostValue& value, std::string_view what);

// A host object: named fields and named methods.
class HostObject {
 public:
  using Method = std::function<HostValue(const std::vector<HostValue>& args)>;
  explicit HostObject(std::string className) : className_(std::move(className)) {}
  HostObject& SetField(std::string name, HostValue value);
  HostObject& SetMethod(std::string name, Method method);
  [[nodiscard]] const std::string& className() const { return className_; }
  // Throw HostError for a member the object does not have.
  [[nodiscard]] HostValue Get(std::string_view field) const;
  [[nodiscard]] HostValue Call(std::string_view method, const std::vector<HostValue>& args) const;

 private:
  std::string className_;
  std::map<std::string, HostValue, std::less<>> fields_;
  std::map<std::string, Method, std::less<>> methods_;
};

class ObjectBridge {
 public:
  // The engine's player activity class, whose static "currentActivity" is the running app.
  static constexpr std::string_view kPlayerClass = "eng.PlayerActivity";

  virtual ~ObjectBridge() = default;
  [[nodiscard]] virtual HostValue GetStatic(std::string_view hostClass, std::string_view field) = 0;
  [[nodiscard]] virtual HostValue Call(const HostValue& target, std::string_view method,
                                       const std::vector<HostValue>& args = {}) = 0;
  [[nodiscard]] virtual HostValue Get(const HostValue& target, std::string_view field) = 0;
};

// The activity of the walk above over a list of package ids, asked for on every
// "getInstalledPackages" call (its flags argument must be an integer).
[[nodiscard]] HostRef MakePlayerActivity(std::function<std::vector<std::string>()> installedPackages);

// Answers from the static fields a test sets; records every step as a line:
//   "static eng.PlayerActivity.currentActivity", "call getInstalledPackages(0)",
//   "get packageName". A failed step is recorded before it throws.
class RecordingObjectBridge final : public ObjectBridge {
 public:
  void SetStatic(std::string hostClass, std::string field, HostValue value);
  // The player activity over these packages.
  [[nodiscard]] static std::unique_ptr<RecordingObjectBridge> WithPackages(std::vector<std::string> packages);

  HostValue GetStatic(std::string_view hostClass, std::string_view field) override;
  HostValue Call(const HostValue& target, std::string_view method, const std::vector<HostValue>& args = {}) override;
  HostValue Get(const HostValue& target, std::string_view field) override;
  [[nodiscard]] const std::vector<std::string>& calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

 private:
  std::map<std::string, HostValue, std::less<>> statics_;  // "class.field"
  std::vector<std::string> calls_;
};

// The desktop: the player activity over InstalledAppIds(sources).
class DesktopObjectBridge final : public ObjectBridge {
 public:
  explicit DesktopObjectBridge(InstalledAppSources sources = InstalledAppSources::FromEnvironment());
  DesktopObjectBridge(const DesktopObjectBridge&) = delete;  // the activity reads this object's sources
  DesktopObjectBridge& operator=(const DesktopObjectBridge&) = delete;
  HostValue GetStatic(std::string_view hostClass, std::string_view field) override;
  HostValue Call(const HostValue& target, std::string_view method, const std::vector<HostValue>& args = {}) override;
  HostValue Get(const HostValue& target, std::string_view field) override;
  [[nodiscard]] const InstalledAppSources& sources() const { return sources_; }

 private:
  InstalledAppSources sources_;
  HostRef activity_;
};

}  // namespace eng
