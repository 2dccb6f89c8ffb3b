// The data directory: made when missing, always private to the user, and a path
// that can't be used is an error line and an empty result, not a crash.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "platform/log/log.h"
#include "platform/storage/data_dir.h"
#include "tests/platform/storage_test_support.h"

namespace {

namespace fs = std::filesystem;
using eng::log::Level;
using storage_test::TempDir;

unsigned Mode(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(StorageDataDir, ADirectoryTheGameCreatesIsPrivate) {
  TempDir root;
  const fs::path cases[] = {root / "new", root / "deep" / "er" / "new"};
  for (const fs::path& dir : cases) {
    SCOPED_TRACE(dir.string());
    eng::log::Capture cap;
    EXPECT_EQ(eng::ResolveDataDir(dir, "org", "app"), dir);
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(Mode(dir), 0700u);
    EXPECT_EQ(cap.lines().size(), 0u);
  }
}

// An existing directory is the user's: used as it is, whatever its mode, also through
// a symlink; a warning names it when others can read or write it.
TEST(StorageDataDir, AnExistingDirectoryIsUsedAsItIs) {
  struct Case {
    const char* name;
    unsigned mode;
    bool warned;
  };
  const Case cases[] = {
      {"private", 0700, false}, {"shared_tmp", 01777, true}, {"open", 0755, true},
      {"setgid", 02770, true},  {"group_exec", 0710, false}, {"world_write", 0703, true},
  };
  for (const Case& c : cases) {
    for (bool viaLink : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (viaLink ? " via a symlink" : ""));
      TempDir root;
      const fs::path real = root / c.name;
      fs::create_directory(real);
      ASSERT_EQ(::chmod(real.c_str(), c.mode), 0);
      const fs::path given = viaLink ? root / "link" : real;
      if (viaLink) fs::create_directory_symlink(real, given);
      eng::log::Capture cap;
      EXPECT_EQ(eng::ResolveDataDir(given, "org", "app"), given);
      EXPECT_EQ(Mode(real), c.mode);
      EXPECT_EQ(cap.Count(Level::Error), 0u);
      EXPECT_EQ(cap.Contains(Level::Warning, given.string()), c.warned);
    }
  }
}

TEST(StorageDataDir, TheWorkingDirectoryIsLeftAsItIs) {
  TempDir root;
  ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
  const fs::path old = fs::current_path();
  fs::current_path(root.path());
  eng::log::Capture cap;
  EXPECT_EQ(eng::ResolveDataDir(fs::path("."), "org", "app"), fs::path("."));
  fs::current_path(old);
  EXPECT_EQ(Mode(root.path()), 0755u);
  EXPECT_TRUE(cap.Contains(Level::Warning, "'.'"));
}

// A dangling symlink names nothing the game may create through it.
TEST(StorageDataDir, ADanglingSymlinkIsNotFollowed) {
  TempDir root;
  fs::create_symlink(root / "elsewhere", root / "link");
  eng::log::Capture cap;
  EXPECT_TRUE(eng::ResolveDataDir(root / "link", "org", "app").empty());
  EXPECT_FALSE(fs::exists(root / "elsewhere"));
  EXPECT_TRUE(cap.Contains(Level::Error, (root / "link").string()));
}

TEST(StorageDataDir, ANewDirectoryIsPrivateWhateverTheUmask) {
  TempDir root;
  const mode_t old = ::umask(0);
  const fs::path dir = eng::ResolveDataDir(root / "new", "org", "app");
  ::umask(old);
  EXPECT_EQ(Mode(dir), 0700u);
}

TEST(StorageDataDir, AnUnusablePathGivesAnEmptyPathAndAnError) {
  TempDir root;
  storage_test::PutFile(root / "file", "x");
  const fs::path cases[] = {root / "file", root / "file" / "below"};
  for (const fs::path& dir : cases) {
    SCOPED_TRACE(dir.string());
    eng::log::Capture cap;
    EXPECT_TRUE(eng::ResolveDataDir(dir, "org", "app").empty());
    EXPECT_TRUE(cap.Contains(Level::Error, dir.string()));
  }
  EXPECT_TRUE(fs::is_regular_file(root / "file"));
}

// XDG: a relative XDG_DATA_HOME is invalid and ignored, like an empty one.
TEST(StorageDataDir, ARelativeXdgDataHomeIsIgnored) {
  TempDir home;
  storage_test::ScopedEnv homeVar("HOME", home.path().string());
  for (const char* xdg : {"relative/data", "", "."}) {
    SCOPED_TRACE(xdg);
    storage_test::ScopedEnv xdgVar("XDG_DATA_HOME", xdg);
    EXPECT_EQ(eng::ResolveDataDir(std::nullopt, "Studio", "Salon"),
              home.path() / ".local" / "share" / "Studio" / "Salon");
  }
}

TEST(StorageDataDir, WithoutAnOverrideItIsThePlatformsPerUserDirectory) {
  TempDir home;
  storage_test::ScopedEnv xdg("XDG_DATA_HOME", home.path().string());
  const fs::path dir = eng::ResolveDataDir(std::nullopt, "Studio", "Salon");
  EXPECT_EQ(dir, home.path() / "Studio" / "Salon");
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(Mode(dir), 0700u);
}

// Whatever is planted in the lock's place, the lock is either held on a plain file in
// the directory or not held, with a reason naming it: never taken through a link (two
// games would then lock different files), never left to a warning.
TEST(StorageDataDirLock, OnlyAPlainFileInItsPlaceIsLocked) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& dir, const fs::path& outside)> plant;
    bool held;
    const char* why;
  };
  const Case cases[] = {
      {"nothing there", [](const fs::path&, const fs::path&) {}, true, ""},
      {"an earlier game's file",
       [](const fs::path& d, const fs::path&) { storage_test::PutFile(d / "salon.lock", "1"); }, true, ""},
      {"a dangling link",
       [](const fs::path& d, const fs::path& o) { fs::create_symlink(o / "missing", d / "salon.lock"); }, false,
       "symbolic link"},
      {"a link to a file",
       [](const fs::path& d, const fs::path& o) {
         storage_test::PutFile(o / "target", "");
         fs::create_symlink(o / "target", d / "salon.lock");
       },
       false, "symbolic link"},
      {"a directory", [](const fs::path& d, const fs::path&) { fs::create_directory(d / "salon.lock"); }, false,
       "salon.lock"},
      {"a fifo", [](const fs::path& d, const fs::path&) { ::mkfifo((d / "salon.lock").c_str(), 0600); }, false,
       "not a plain file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir, outside;
    c.plant(dir.path(), outside.path());
    const auto before = storage_test::DirNames(outside.path());
    eng::DataDirLock lock(dir.path());
    EXPECT_EQ(lock.held(), c.held) << lock.why();
    EXPECT_FALSE(lock.busy());
    if (!c.held) {
      EXPECT_NE(lock.why().find(c.why), std::string::npos) << lock.why();
      EXPECT_NE(lock.why().find(dir.path().string()), std::string::npos) << lock.why();
    }
    EXPECT_EQ(storage_test::DirNames(outside.path()), before);  // nothing made or changed through a link
  }
}

TEST(StorageDataDirLock, ASecondLockOnTheDirectoryIsBusyWhileTheFirstLives) {
  TempDir dir;
  {
    eng::DataDirLock first(dir.path());
    ASSERT_TRUE(first.held());
    const bool secondBusy = [&] {
      // flock is per open file: a second open in this process stands for a second game.
      eng::DataDirLock second(dir.path());
      return second.busy() && !second.held();
    }();
    EXPECT_TRUE(secondBusy);
  }
  eng::DataDirLock again(dir.path());
  EXPECT_TRUE(again.held());
}

}  // namespace
