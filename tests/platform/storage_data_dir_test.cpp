// The data directory: made when missing, always private to the user, and a path
// that can't be used is an error line and an empty result, not a crash.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

TEST(StorageDataDir, TheGivenDirectoryIsMadePrivate) {
  TempDir root;
  fs::create_directory(root / "open");
  ::chmod((root / "open").c_str(), 0755);
  fs::create_directory(root / "setgid");
  ::chmod((root / "setgid").c_str(), 02770);
  const fs::path cases[] = {root / "new", root / "deep" / "er" / "new", root / "open", root / "setgid"};
  for (const fs::path& dir : cases) {
    SCOPED_TRACE(dir.string());
    eng::log::Capture cap;
    EXPECT_EQ(eng::ResolveDataDir(dir, "org", "app"), dir);
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(Mode(dir), 0700u);
    EXPECT_EQ(cap.Count(Level::Error), 0u);
  }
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

TEST(StorageDataDir, WithoutAnOverrideItIsThePlatformsPerUserDirectory) {
  TempDir home;
  storage_test::ScopedEnv xdg("XDG_DATA_HOME", home.path().string());
  const fs::path dir = eng::ResolveDataDir(std::nullopt, "Studio", "Salon");
  EXPECT_EQ(dir, home.path() / "Studio" / "Salon");
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(Mode(dir), 0700u);
}

}  // namespace
