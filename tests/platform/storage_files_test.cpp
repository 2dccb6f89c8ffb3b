// Files: atomic writes that leave no temp file, deletes, listing by pattern, and the
// local time as text.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/storage/files.h"
#include "tests/platform/storage_test_support.h"

namespace {

using eng::log::Level;
using storage_test::TempDir;

// Checks file writing, deleting, listing and left-over clean-up against real directories, and time
// formatting against set time zones. The file tests work in temporary directories of their own, so
// a full listing, hidden names included, shows both what was made and what was left behind. Two
// tests tie WriteFile to RemoveWriteLeftovers: one plants names by hand to mark the limits of the
// pattern, the other kills a real write and lets the clean-up find what remains.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(StorageFiles, WriteReplacesTheFileAndLeavesNoTempFile) {
  TempDir dir;
  const auto file = dir / "data.bin";
  ASSERT_TRUE(eng::WriteFile(file, Bytes("first version, longer")));
  // The second text is shorter than the first, so bytes of the old one left at the end would show.
  ASSERT_TRUE(eng::WriteFile(file, Bytes("second")));
  EXPECT_EQ(eng::ReadFile(file), Bytes("second"));
  // Writing no bytes is a valid write: it leaves an empty file, not a missing one.
  ASSERT_TRUE(eng::WriteFile(file, {}));
  EXPECT_EQ(eng::ReadFile(file), std::vector<uint8_t>{});
  EXPECT_EQ(storage_test::DirNames(dir.path()), std::vector<std::string>{"data.bin"});
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // Only the owner may read and write, also after the file has been replaced.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(StorageFiles, AFailedWriteLogsAndCreatesNothing) {
  TempDir dir;
  eng::log::Capture cap;
  // The parent directory is missing, and WriteFile must not make it: the listing below stays
  // empty.
  const auto file = dir / "no-such-dir" / "data.bin";
  EXPECT_FALSE(eng::WriteFile(file, Bytes("x")));
  EXPECT_TRUE(cap.Contains(Level::Error, file.string()));
  EXPECT_TRUE(storage_test::DirNames(dir.path()).empty());
}

TEST(StorageFiles, ExistsAndDelete) {
  TempDir dir;
  const auto file = dir / "a.png";
  std::filesystem::create_directory(dir / "folder");
  EXPECT_FALSE(eng::FileExists(file));
  // A directory of that name exists but is not a file, so the answer is no.
  EXPECT_FALSE(eng::FileExists(dir / "folder"));
  ASSERT_TRUE(eng::WriteFile(file, Bytes("x")));
  EXPECT_TRUE(eng::FileExists(file));
  EXPECT_TRUE(eng::DeleteFile(file));
  EXPECT_FALSE(eng::FileExists(file));
  EXPECT_TRUE(eng::DeleteFile(file));  // already gone is not an error
}

TEST(StorageFiles, ListsRegularFilesMatchingThePatternByName) {
  TempDir dir;
  // Made out of order on purpose, so the sorted results below are not just the order of creation.
  for (const char* name : {"b.png", "a.png", "c.jpg", ".hidden.png", "snap_01.png", "snap_100.png", "A.PNG"})
    storage_test::PutFile(dir / name, "x");
  std::filesystem::create_directory(dir / "folder.png");

  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"*.png", {"a.png", "b.png", "snap_01.png", "snap_100.png"}},
      {"snap_??.png", {"snap_01.png"}},
      {"snap_*", {"snap_01.png", "snap_100.png"}},
      {"*", {"A.PNG", "a.png", "b.png", "c.jpg", "snap_01.png", "snap_100.png"}},
      {".*", {".hidden.png"}},
      {"*.gif", {}},
      {"a.png", {"a.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::vector<std::string> names;
    for (auto& p : eng::ListFiles(dir.path(), c.pattern)) {
      EXPECT_EQ(p.parent_path(), dir.path());
      names.push_back(p.filename().string());
    }
    EXPECT_EQ(names, c.names);
  }
  // A missing directory lists as empty.
  EXPECT_TRUE(eng::ListFiles(dir / "missing", "*").empty());
}

// A kill mid-write leaves the write's hidden temp file; the next start clears those of
// this naming, plain files only, and nothing else.
TEST(StorageFiles, WriteLeftoversAreRemovedAndNothingElse) {
  TempDir dir;
  TempDir outside;
  const std::vector<std::string> leftovers = {".screenshot.png.tmp-a1B2c3", ".prefs.tmp-ZZZZZZ",
                                              ".01-01-2027_10:00:00_screenshot.png.tmp-000000"};
  // Each name misses the pattern in one way: no leading dot, no temp suffix, three or seven
  // characters after "tmp-" instead of six, characters other than letters and digits, or nothing
  // between the dot and "tmp-".
  const std::vector<std::string> kept = {"screenshot.png", ".hidden",       "notes.tmp-abcdef", ".a.tmp-abc",
                                         ".a.tmp-abcdefg", ".a.tmp-ab_de!", ".tmp-abcdef"};
  for (const auto& name : leftovers) storage_test::PutFile(dir / name, "half");
  for (const auto& name : kept) storage_test::PutFile(dir / name, "mine");
  storage_test::PutFile(outside / "target", "theirs");
  // The link and the directory below have fitting names, so only their kind can save them.
  std::filesystem::create_symlink(outside / "target", dir / ".link.tmp-abcdef");
  std::filesystem::create_directory(dir / ".dir.tmp-abcdef");
  eng::log::Capture cap;
  EXPECT_EQ(eng::RemoveWriteLeftovers(dir.path()), leftovers.size());
  std::vector<std::string> want = kept;
  want.push_back(".link.tmp-abcdef");
  want.push_back(".dir.tmp-abcdef");
  // DirNames gives sorted names, so the expected list must be sorted as well.
  std::sort(want.begin(), want.end());
  EXPECT_EQ(storage_test::DirNames(dir.path()), want);
  // "theirs" is 6 bytes: the file behind the link was neither removed nor emptied.
  EXPECT_EQ(storage_test::FileBytes(outside / "target").size(), 6u);
  EXPECT_EQ(cap.lines().size(), 0u);
}

// What a write leaves while it runs is what the clean-up finds: the same naming.
TEST(StorageFiles, TheCleanUpKnowsTheNamingOfAWritesTempFile) {
  TempDir dir;
  const bool killed = storage_test::RunThenKill([&] {
    // A write stopped between its temp file and its rename: the child dies inside it.
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is lowered; the hard limit keeps its value. The limit holds for the
    // whole process, which is why this runs in a child.
    const rlimit tiny{1, limit.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &tiny);                             // the write past 1 byte raises SIGXFSZ...
    ::signal(SIGXFSZ, [](int) { ::kill(::getpid(), SIGKILL); });  // ...which kills it mid-write
    const std::vector<uint8_t> bytes(4096, 7);
    // SIGKILL cannot be caught, so no clean-up code in WriteFile gets to run after the signal.
    eng::WriteFile(dir / "screenshot.png", bytes);
  });
  // A child that ended in another way would make the checks below say nothing about an interrupted
  // write.
  ASSERT_TRUE(killed);
  // One file, not under the final name: the temp file as WriteFile itself named it.
  ASSERT_EQ(storage_test::DirNames(dir.path()).size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir / "screenshot.png"));
  EXPECT_EQ(eng::RemoveWriteLeftovers(dir.path()), 1u);
  EXPECT_TRUE(storage_test::DirNames(dir.path()).empty());
}

TEST(StorageFiles, FormatsTheLocalTime) {
  using namespace std::chrono;
  // 2021-03-04 05:06:07 UTC
  const system_clock::time_point when = sys_days{year{2021} / 3 / 4} + hours{5} + minutes{6} + seconds{7};
  struct Case {
    const char* tz;
    const char* pattern;
    const char* text;
  };
  // POSIX zone strings count westwards, so "XYZ-2" is ahead of UTC: 05:06 becomes 07:06. With
  // "XYZ+6" it becomes 23:06 on 3 March. A pattern without fields comes back as it is, and an
  // empty one gives empty text.
  const Case cases[] = {
      {"UTC0", "%Y-%m-%d_%H-%M-%S", "2021-03-04_05-06-07"},
      {"XYZ-2", "%Y-%m-%d_%H-%M-%S", "2021-03-04_07-06-07"},  // two hours east
      {"XYZ+6", "%d.%m.%Y %H:%M", "03.03.2021 23:06"},        // six hours west: the day before
      {"UTC0", "", ""},
      {"UTC0", "shot", "shot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tz) + " " + c.pattern);
    // The zone changes between cases within one process, so FormatLocalTime has to follow TZ at
    // each call and not keep the first zone it saw.
    storage_test::ScopedEnv tz("TZ", c.tz);
    EXPECT_EQ(eng::FormatLocalTime(c.pattern, when), c.text);
  }
}

}  // namespace
