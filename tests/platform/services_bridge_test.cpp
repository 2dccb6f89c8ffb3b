// The object bridge: the walk the game makes to list installed packages, against the
// recording bridge (exact steps, every package looked at once) and the desktop one
// (real directories standing in for Flatpak installations and XDG application dirs).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/services/object_bridge.h"
#include "tests/platform/storage_test_support.h"

namespace {

namespace fs = std::filesystem;
using eng::HostError;
using eng::HostValue;
using eng::ObjectBridge;
using storage_test::ScopedEnv;
using storage_test::TempDir;

// The walk of the main menu's package check, member by member.
bool PackageIsPresent(ObjectBridge& b, const std::string& package) {
  const HostValue activity = b.GetStatic(ObjectBridge::kPlayerClass, "currentActivity");
  const HostValue manager = b.Call(activity, "getPackageManager");
  // The 0 is the flags argument, which the recording bridge insists is an integer.
  const HostValue list = b.Call(manager, "getInstalledPackages", {0});
  // AsInt throws a HostError carrying the given name when the value is of another kind. The size
  // is asked for once, before the loop, so it appears once in the recorded steps whatever the
  // length of the list.
  const int n = eng::AsInt(b.Call(list, "size"), "size");
  for (int i = 0; i < n; ++i) {
    const HostValue info = b.Call(list, "get", {i});
    // Names are compared whole, so "facebook" does not match "com.facebook.katana". Returning here
    // leaves the later entries unfetched, which the recorded steps make visible.
    if (eng::AsString(b.Get(info, "packageName"), "packageName") == package) return true;
  }
  return false;
}

// Builds the call log that PackageIsPresent should leave: four fixed steps, then two for each
// package looked at. WalkFor(2) has eight entries, and WalkFor(0) has just the four, as for an
// empty list.
std::vector<std::string> WalkFor(int looked) {
  std::vector<std::string> steps = {"static eng.PlayerActivity.currentActivity", "call getPackageManager()",
                                    "call getInstalledPackages(0)", "call size()"};
  for (int i = 0; i < looked; ++i) {
    steps.push_back("call get(" + std::to_string(i) + ")");
    steps.push_back("get packageName");
  }
  return steps;
}

TEST(RecordingObjectBridge, TheWalkStopsAtTheFirstMatch) {
  auto bridge = eng::RecordingObjectBridge::WithPackages({"org.a.One", "com.facebook.katana", "org.c.Three"});
  EXPECT_TRUE(PackageIsPresent(*bridge, "com.facebook.katana"));
  // The match is the second of three packages, so the log must end after two looks with no trace
  // of the third.
  EXPECT_EQ(bridge->calls(), WalkFor(2));
}

TEST(RecordingObjectBridge, AMissingPackageLooksAtEveryPackageOnce) {
  auto bridge = eng::RecordingObjectBridge::WithPackages({"org.a.One", "org.b.Two", "org.c.Three"});
  EXPECT_FALSE(PackageIsPresent(*bridge, "com.facebook.katana"));
  // Without a match, the loop reaches all three packages, and neither the list nor its size is
  // fetched a second time.
  EXPECT_EQ(bridge->calls(), WalkFor(3));
  bridge->ClearCalls();
  auto empty = eng::RecordingObjectBridge::WithPackages({});
  EXPECT_FALSE(PackageIsPresent(*empty, "org.a.One"));
  EXPECT_EQ(empty->calls(), WalkFor(0));
}

TEST(RecordingObjectBridge, UnknownMembersAndWrongKindsThrowNamingThem) {
  // A single package makes index 0 the one valid index, so the cases below can probe both edges
  // with 1 and -1.
  auto bridge = eng::RecordingObjectBridge::WithPackages({"org.a.One"});
  const HostValue activity = bridge->GetStatic(ObjectBridge::kPlayerClass, "currentActivity");
  const HostValue manager = bridge->Call(activity, "getPackageManager");
  const HostValue list = bridge->Call(manager, "getInstalledPackages", {0});
  struct Case {
    const char* name;
    std::function<void()> step;
    // Text that the exception's message must contain, so that a failed step can be traced to the
    // member or argument that caused it.
    const char* mentions;
  };
  // The lambdas hold activity, manager and list by reference. Those were fetched by valid calls
  // beforehand, so each case goes wrong in its own step and not on the way there.
  const std::vector<Case> cases = {
      {"no such class", [&] { (void)bridge->GetStatic("com.Other", "currentActivity"); }, "com.Other.currentActivity"},
      {"no such method", [&] { (void)bridge->Call(activity, "getContext"); }, "getContext"},
      {"no such field", [&] { (void)bridge->Get(activity, "packageName"); }, "packageName"},
      {"a call on null", [&] { (void)bridge->Call(HostValue{}, "size"); }, "size"},
      {"flags not an integer", [&] { (void)bridge->Call(manager, "getInstalledPackages", {std::string("0")}); },
       "flags"},
      {"get past the end", [&] { (void)bridge->Call(list, "get", {1}); }, "get(1)"},
      {"get before the start", [&] { (void)bridge->Call(list, "get", {-1}); }, "get(-1)"},
      {"a string read as an integer", [&] { (void)eng::AsInt(std::string("3"), "size"); }, "size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.step();
      // Reached when the step did not throw. An exception of a type other than HostError is not
      // caught here and fails the test as well.
      ADD_FAILURE() << "no HostError";
    } catch (const HostError& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
  }
}

// Creates missing parents too, so a deep path can be made in one call.
void MakeDir(const fs::path& p) { fs::create_directories(p); }
// Each file gets the same content, so the differences between the cases below lie in names, places
// and file kinds.
void Touch(const fs::path& p) { storage_test::PutFile(p, "[Desktop Entry]\n"); }

TEST(InstalledApps, FlatpakAppDirsAndReverseDomainDesktopFiles) {
  TempDir root;
  const fs::path flatpak = root / "flatpak-app", apps = root / "applications";
  MakeDir(flatpak / "org.gnome.Calculator");
  MakeDir(flatpak / "com.facebook.katana");
  MakeDir(flatpak / ".hidden.dir");       // not an id
  Touch(flatpak / "org.not.ADirectory");  // a file, not an installation
  MakeDir(apps);
  Touch(apps / "org.mozilla.firefox.desktop");
  Touch(apps / "org.gnome.Calculator.desktop");  // the same app twice
  Touch(apps / "gimp.desktop");                  // not a reverse-domain name
  Touch(apps / "org.example.Notes.txt");
  MakeDir(apps / "org.example.Dir.desktop");  // a directory
  // The first list holds Flatpak app directories and the second holds directories of desktop
  // files. The missing directory must contribute nothing instead of making the listing throw.
  const eng::InstalledAppSources sources{{flatpak, root / "missing"}, {apps}};
  // The result is in alphabetical order, with the ".desktop" ending removed. Calculator is found
  // in both places and appears once.
  EXPECT_EQ(eng::InstalledAppIds(sources),
            (std::vector<std::string>{"com.facebook.katana", "org.gnome.Calculator", "org.mozilla.firefox"}));
}

TEST(InstalledApps, ReverseDomainIds) {
  // An accepted id has at least two parts joined by dots, none of them empty. Hyphens, underscores
  // and digits may occur inside a part, but "1com.a" shows that the id may not begin with a digit.
  // The last entry is well formed apart from its 258 characters, so it is refused for its length.
  for (auto [id, ok] : std::vector<std::pair<std::string, bool>>{{"com.facebook.katana", true},
                                                                 {"org.gnome.Nautilus", true},
                                                                 {"a.b", true},
                                                                 {"com.my-app_2.X", true},
                                                                 {"gimp", false},
                                                                 {"", false},
                                                                 {".com.a", false},
                                                                 {"com..a", false},
                                                                 {"com.a.", false},
                                                                 {"1com.a", false},
                                                                 {"com.a b", false},
                                                                 {"com/a.b", false},
                                                                 {"com.a;rm", false},
                                                                 {std::string(256, 'a') + ".b", false}})
    EXPECT_EQ(eng::IsReverseDomainId(id), ok) << id;
}

TEST(DesktopObjectBridge, AnswersTheWalkFromTheInstalledApps) {
  TempDir root;
  // The environment variables below name the installation roots, and the bridge looks in "app"
  // under a Flatpak root and in "applications" under a data root. The trees are laid out to match.
  MakeDir(root / "user" / "app" / "com.facebook.katana");
  MakeDir(root / "system" / "app" / "org.gnome.Calculator");
  MakeDir(root / "data" / "applications");
  Touch(root / "data" / "applications" / "org.mozilla.firefox.desktop");
  ScopedEnv user("FLATPAK_USER_DIR", (root / "user").string());
  ScopedEnv system("FLATPAK_SYSTEM_DIR", (root / "system").string());
  ScopedEnv home("XDG_DATA_HOME", (root / "data").string());
  // Points at a directory that does not exist. With all four variables redirected, the
  // applications installed on the machine running the test cannot affect the answers.
  ScopedEnv dirs("XDG_DATA_DIRS", (root / "none").string());
  eng::DesktopObjectBridge bridge;
  EXPECT_TRUE(PackageIsPresent(bridge, "com.facebook.katana"));
  EXPECT_TRUE(PackageIsPresent(bridge, "org.gnome.Calculator"));
  EXPECT_TRUE(PackageIsPresent(bridge, "org.mozilla.firefox"));
  EXPECT_FALSE(PackageIsPresent(bridge, "com.example.Missing"));
  EXPECT_FALSE(PackageIsPresent(bridge, "facebook"));

  // Each walk reads the installations afresh: an app removed is gone at once.
  fs::remove_all(root / "user" / "app" / "com.facebook.katana");
  // The same bridge object is asked again, so a list kept from the earlier walks would still
  // contain the package and fail here.
  EXPECT_FALSE(PackageIsPresent(bridge, "com.facebook.katana"));
  EXPECT_THROW((void)bridge.GetStatic("com.Other", "currentActivity"), HostError);
}

TEST(InstalledAppSources, DefaultsFollowTheXdgAndFlatpakConventions) {
  ScopedEnv home("HOME", "/home/tester");
  // An empty variable has to count as unset, as the XDG base directory rules say. Taken literally,
  // it would yield paths without a root instead of the defaults.
  ScopedEnv user("FLATPAK_USER_DIR", "");
  ScopedEnv system("FLATPAK_SYSTEM_DIR", "");
  ScopedEnv dataHome("XDG_DATA_HOME", "");
  ScopedEnv dataDirs("XDG_DATA_DIRS", "");
  const auto s = eng::InstalledAppSources::FromEnvironment();
  // The user's installation comes before the system's. Its path is built from HOME, which is why
  // HOME is fixed above.
  EXPECT_EQ(s.flatpakAppDirs, (std::vector<fs::path>{"/home/tester/.local/share/flatpak/app", "/var/lib/flatpak/app"}));
  // The first entry comes from the default of XDG_DATA_HOME and the other two from the default of
  // XDG_DATA_DIRS, in their order.
  EXPECT_EQ(s.applicationDirs, (std::vector<fs::path>{"/home/tester/.local/share/applications",
                                                      "/usr/local/share/applications", "/usr/share/applications"}));
}

}  // namespace
