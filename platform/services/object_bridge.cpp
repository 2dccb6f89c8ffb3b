/*
 * Models host objects as tables of named values and closures, and answers the package walk from
 * them. Both bridges resolve a call's target through Target and pass the request on to HostObject,
 * so a wrong target or an unknown member ends in HostError either way. MakePlayerActivity builds
 * the object graph; the recording bridge can be given one over a fixed list, while the desktop
 * bridge builds its own over the installed apps.
 */
#include "platform/services/object_bridge.h"

namespace eng {
namespace {

std::string ArgsText(const std::vector<HostValue>& args) {
  std::string out;
  for (const HostValue& a : args) out += (out.empty() ? "" : ", ") + Describe(a);
  return out;
}

// The reference borrows from the object held by target, so it is good only while something still
// owns that object. For a null target of "size" the error reads: host: the target of 'size' is not
// an object but null.
const HostObject& Target(const HostValue& target, std::string_view member) {
  return *AsObject(target, "the target of '" + std::string(member) + "'");
}

std::string StaticKey(std::string_view hostClass, std::string_view field) {
  return std::string(hostClass) + "." + std::string(field);
}

}  // namespace

std::string Describe(const HostValue& value) {
  struct {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(int i) const { return std::to_string(i); }
    std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    // An empty reference reads as null, just like the monostate, which matches AsObject refusing
    // both.
    std::string operator()(const HostRef& o) const { return o ? o->className() : "null"; }
  } describe;
  return std::visit(describe, value);
}

int AsInt(const HostValue& value, std::string_view what) {
  if (const int* i = std::get_if<int>(&value)) return *i;
  throw HostError("host: " + std::string(what) + " is not an integer but " + Describe(value));
}

// Returns a reference into the variant, so value must outlive its use and keep holding the string;
// the result for a temporary is gone at the end of the full expression.
const std::string& AsString(const HostValue& value, std::string_view what) {
  if (const std::string* s = std::get_if<std::string>(&value)) return *s;
  throw HostError("host: " + std::string(what) + " is not a string but " + Describe(value));
}

const HostRef& AsObject(const HostValue& value, std::string_view what) {
  // The second test turns away a HostRef that holds no object, so callers such as Target may
  // dereference the result without checking.
  if (const HostRef* o = std::get_if<HostRef>(&value); o && *o) return *o;
  throw HostError("host: " + std::string(what) + " is not an object but " + Describe(value));
}

HostObject& HostObject::SetField(std::string name, HostValue value) {
  // An existing field of that name is replaced. Returning the object lets calls be chained.
  fields_[std::move(name)] = std::move(value);
  return *this;
}

HostObject& HostObject::SetMethod(std::string name, Method method) {
  methods_[std::move(name)] = std::move(method);
  return *this;
}

// Returns a copy of the value, but a copied HostRef still points to the same object.
HostValue HostObject::Get(std::string_view field) const {
  auto it = fields_.find(field);
  if (it == fields_.end()) throw HostError("host: " + className_ + " has no field '" + std::string(field) + "'");
  return it->second;
}

HostValue HostObject::Call(std::string_view method, const std::vector<HostValue>& args) const {
  auto it = methods_.find(method);
  if (it == methods_.end()) throw HostError("host: " + className_ + " has no method '" + std::string(method) + "'");
  return it->second(args);
}

// Ownership runs down the graph through the closures: the activity holds the package manager,
// which holds installedPackages. That function runs later, at each listing, so whatever it
// captures must live as long as the package manager can be called. The desktop bridge's function
// captures the bridge itself, so listing through an activity kept beyond the bridge is not
// allowed.
HostRef MakePlayerActivity(std::function<std::vector<std::string>()> installedPackages) {
  auto packageManager = std::make_shared<HostObject>("PackageManager");
  packageManager->SetMethod("getInstalledPackages",
                            [list = std::move(installedPackages)](const std::vector<HostValue>& args) -> HostValue {
                              // The flags are checked for count and kind, but their value does not
                              // change the list.
                              if (args.size() != 1)
                                throw HostError("host: getInstalledPackages takes one argument (the flags)");
                              (void)AsInt(args[0], "the flags of getInstalledPackages");
                              // Shared by the "size" and "get" closures below, which keep it alive
                              // after this call returns. Each listing makes its own vector, so a
                              // list already handed out keeps its size and order when a later
                              // listing differs.
                              auto packages = std::make_shared<std::vector<HostValue>>();
                              // The loop keeps the returned vector alive until it ends, so each id
                              // can be moved out of it.
                              for (std::string& id : list()) {
                                auto info = std::make_shared<HostObject>("PackageInfo");
                                info->SetField("packageName", std::move(id));
                                packages->push_back(std::move(info));
                              }
                              auto result = std::make_shared<HostObject>("List");
                              result->SetMethod("size", [packages](const std::vector<HostValue>&) -> HostValue {
                                return static_cast<int>(packages->size());
                              });
                              result->SetMethod("get", [packages](const std::vector<HostValue>& a) -> HostValue {
                                if (a.size() != 1) throw HostError("host: List.get takes one argument (the index)");
                                const int i = AsInt(a[0], "the index of List.get");
                                // Testing for a negative index first keeps the cast exact. With 3
                                // entries, 0 to 2 are accepted, while -1 and 3 throw.
                                if (i < 0 || static_cast<size_t>(i) >= packages->size())
                                  throw HostError("host: List.get(" + std::to_string(i) + ") is past the list's " +
                                                  std::to_string(packages->size()) + " entries");
                                return (*packages)[static_cast<size_t>(i)];
                              });
                              return result;
                            });
  auto activity = std::make_shared<HostObject>("Activity");
  activity->SetMethod("getPackageManager",
                      [packageManager](const std::vector<HostValue>&) -> HostValue { return packageManager; });
  return activity;
}

// ---- recording ----

void RecordingObjectBridge::SetStatic(std::string hostClass, std::string field, HostValue value) {
  statics_[StaticKey(hostClass, field)] = std::move(value);
}

std::unique_ptr<RecordingObjectBridge> RecordingObjectBridge::WithPackages(std::vector<std::string> packages) {
  auto bridge = std::make_unique<RecordingObjectBridge>();
  // The closure returns a copy of its captured ids on every call. This matters because the listing
  // moves the strings out of what it receives; a second listing still finds them all.
  bridge->SetStatic(std::string(kPlayerClass), "currentActivity",
                    MakePlayerActivity([packages = std::move(packages)] { return packages; }));
  return bridge;
}

HostValue RecordingObjectBridge::GetStatic(std::string_view hostClass, std::string_view field) {
  const std::string key = StaticKey(hostClass, field);
  calls_.push_back("static " + key);
  auto it = statics_.find(key);
  if (it == statics_.end()) throw HostError("host: no static field " + key);
  return it->second;
}

HostValue RecordingObjectBridge::Call(const HostValue& target, std::string_view method,
                                      const std::vector<HostValue>& args) {
  // The line holds the method and its arguments but not the target, so the same call on two
  // different objects records the same text.
  calls_.push_back("call " + std::string(method) + "(" + ArgsText(args) + ")");
  return Target(target, method).Call(method, args);
}

HostValue RecordingObjectBridge::Get(const HostValue& target, std::string_view field) {
  calls_.push_back("get " + std::string(field));
  return Target(target, field).Get(field);
}

// ---- desktop ----

DesktopObjectBridge::DesktopObjectBridge(InstalledAppSources sources)
    : sources_(std::move(sources)), activity_(MakePlayerActivity([this] { return InstalledAppIds(sources_); })) {}

HostValue DesktopObjectBridge::GetStatic(std::string_view hostClass, std::string_view field) {
  // Hands out the one activity made in the constructor, so repeated reads give the same object;
  // only the package list is built anew.
  if (hostClass == kPlayerClass && field == "currentActivity") return activity_;
  throw HostError("host: no static field " + StaticKey(hostClass, field));
}

HostValue DesktopObjectBridge::Call(const HostValue& target, std::string_view method,
                                    const std::vector<HostValue>& args) {
  return Target(target, method).Call(method, args);
}

HostValue DesktopObjectBridge::Get(const HostValue& target, std::string_view field) {
  return Target(target, field).Get(field);
}

}  // namespace eng
