// Preferences: values survive reopening and a SIGKILL right after the write, missing
// keys give the default, and a damaged or unreachable file never crashes nor changes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/runtime/engine.h"
#include "platform/storage/preferences.h"
#include "tests/platform/storage_test_support.h"

namespace {

using eng::Preferences;
using eng::log::Level;
using storage_test::TempDir;

struct Entry {
  std::string key;
  int value;
};

// Keys a string-built query would get wrong, and the ends of the int range.
const std::vector<Entry> kEntries = {
    {"removeAds", 1},
    {"IsMusicOn", 0},
    {"min", INT_MIN},
    {"max", INT_MAX},
    {"negative", -7},
    {"", 5},
    {"it's'; DROP TABLE prefs; --", 11},
    {"key with spaces", 12},
    {"ключ", 13},
};

class StoragePreferences : public ::testing::Test {
 protected:
  TempDir dir;
  std::filesystem::path file = dir / std::string(Preferences::kFileName);
};

TEST_F(StoragePreferences, ValuesSurviveReopening) {
  {
    auto prefs = Preferences::Open(file);
    ASSERT_TRUE(prefs->isPersistent());
    for (auto& e : kEntries) prefs->SetInt(e.key, ~e.value);
    for (auto& e : kEntries) prefs->SetInt(e.key, e.value);  // overwrite
  }
  auto prefs = Preferences::Open(file);
  for (auto& e : kEntries) {
    EXPECT_TRUE(prefs->HasKey(e.key)) << e.key;
    EXPECT_EQ(prefs->GetInt(e.key, 999), e.value) << e.key;
  }
}

TEST_F(StoragePreferences, MissingAndDeletedKeysGiveTheDefault) {
  eng::log::Capture cap;
  {
    auto prefs = Preferences::Open(file);
    EXPECT_FALSE(prefs->HasKey("GameLevel"));
    EXPECT_EQ(prefs->GetInt("GameLevel", 0), 0);
    EXPECT_EQ(prefs->GetInt("LevelNum", 1), 1);
    prefs->SetInt("LevelNum", 4);
    prefs->SetInt("GameLevel", 3);
    prefs->DeleteKey("LevelNum");
    prefs->DeleteKey("never-written");
    EXPECT_FALSE(prefs->HasKey("LevelNum"));
    EXPECT_EQ(prefs->GetInt("LevelNum", 1), 1);
  }
  auto prefs = Preferences::Open(file);
  EXPECT_EQ(prefs->GetInt("LevelNum", 1), 1);
  EXPECT_EQ(prefs->GetInt("GameLevel", 0), 3);
  EXPECT_EQ(cap.Count(Level::Error), 0u);
}

TEST_F(StoragePreferences, AWriteSurvivesSigkillRightAfterItReturns) {
  Preferences::Open(file)->SetInt("GameLevel", 1);
  const bool killed = storage_test::RunThenKill([&] {
    auto prefs = Preferences::Open(file);
    prefs->SetInt("GameLevel", 2);  // overwrite
    prefs->SetInt("LevelNum", 5);   // new key
    prefs->DeleteKey("missing");
    prefs->SetInt("removeAds", 1);  // the kill follows this one at once
  });
  ASSERT_TRUE(killed);
  auto prefs = Preferences::Open(file);
  EXPECT_EQ(prefs->GetInt("GameLevel", 0), 2);
  EXPECT_EQ(prefs->GetInt("LevelNum", 1), 5);
  EXPECT_EQ(prefs->GetInt("removeAds", 0), 1);
}

TEST_F(StoragePreferences, ASecondStoreOnTheFileSeesEachWriteAtOnce) {
  auto writer = Preferences::Open(file);
  auto reader = Preferences::Open(file);
  for (int v : {3, -4, 5}) {
    writer->SetInt("IsMusicOn", v);
    EXPECT_EQ(reader->GetInt("IsMusicOn", 1), v);
  }
  reader->DeleteKey("IsMusicOn");
  EXPECT_FALSE(writer->HasKey("IsMusicOn"));
}

// A store that can't be used reports the file, serves defaults, keeps writes for this
// run in memory, and leaves the file byte for byte as it was.
std::string ValidStoreWithDamagedTable(const std::filesystem::path& file) {
  {
    auto prefs = Preferences::Open(file);
    for (int i = 0; i < 400; ++i) prefs->SetInt("key number " + std::to_string(i), i);
  }
  auto bytes = storage_test::FileBytes(file);
  std::string damaged(bytes.begin(), bytes.end());
  const size_t page = 4096;  // SQLite's default page size; page 2 is the table's root
  for (size_t i = page; i < 2 * page && i < damaged.size(); ++i) damaged[i] = static_cast<char>(0xA5);
  return damaged;
}

struct DamageCase {
  const char* name;
  std::string (*contents)(const std::filesystem::path& file);
};

const DamageCase kDamage[] = {
    {"garbage bytes",
     [](const std::filesystem::path&) {
       std::string s;
       for (int i = 0; i < 3000; ++i) s.push_back(static_cast<char>((i * 37 + 11) % 256));
       return s;
     }},
    {"text file", [](const std::filesystem::path&) { return std::string("removeAds=1\nIsMusicOn=0\n"); }},
    {"SQLite header then garbage",
     [](const std::filesystem::path&) {
       std::string s("SQLite format 3\0", 16);
       s += std::string(4080, '\x7f');
       return s;
     }},
    {"SQLite file with a damaged table", ValidStoreWithDamagedTable},
};

TEST_F(StoragePreferences, ADamagedFileRunsOnDefaultsAndStaysUntouched) {
  for (const DamageCase& c : kDamage) {
    SCOPED_TRACE(c.name);
    TempDir caseDir;
    const auto path = caseDir / "prefs.sqlite";
    storage_test::PutFile(path, c.contents(path));
    const auto before = storage_test::FileBytes(path);
    const auto namesBefore = storage_test::DirNames(caseDir.path());
    {
      eng::log::Capture cap;
      auto prefs = Preferences::Open(path);
      EXPECT_TRUE(cap.Contains(Level::Error, path.string()));
      EXPECT_FALSE(prefs->isPersistent());
      EXPECT_EQ(prefs->GetInt("IsMusicOn", 1), 1);
      EXPECT_FALSE(prefs->HasKey("removeAds"));
      prefs->SetInt("removeAds", 1);
      EXPECT_EQ(prefs->GetInt("removeAds", 0), 1);
      EXPECT_FALSE(prefs->hasPending());  // given up for the run, not tried again and again
      prefs->Save();
    }
    EXPECT_EQ(storage_test::FileBytes(path), before);
    EXPECT_EQ(storage_test::DirNames(caseDir.path()), namesBefore);
  }
}

TEST_F(StoragePreferences, AnUnreachableFileRunsInMemory) {
  // Root ignores permission bits, so block the path with a file where a directory
  // should be: nobody can create anything below it.
  storage_test::PutFile(dir / "blocker", "not a directory");
  const std::vector<std::filesystem::path> unreachable = {dir / "blocker" / "prefs.sqlite",
                                                          dir / "missing-dir" / "prefs.sqlite", dir.path()};
  for (const auto& path : unreachable) {
    SCOPED_TRACE(path.string());
    eng::log::Capture cap;
    auto prefs = Preferences::Open(path);
    EXPECT_TRUE(cap.Contains(Level::Error, path.string()));
    EXPECT_FALSE(prefs->isPersistent());
    prefs->SetInt("GameLevel", 6);
    EXPECT_EQ(prefs->GetInt("GameLevel", 0), 6);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "missing-dir"));
}

// A symlink in place of the file could lead the store to create or change a file
// outside the data directory: it is not followed, whether it leads anywhere or not.
TEST_F(StoragePreferences, ASymlinkInPlaceOfTheFileIsNotFollowed) {
  TempDir outside;
  storage_test::PutFile(outside / "existing", "");
  const std::filesystem::path targets[] = {outside / "missing", outside / "existing"};
  for (const auto& target : targets) {
    SCOPED_TRACE(target.string());
    std::filesystem::remove(file);
    std::filesystem::create_symlink(target, file);
    const auto before = storage_test::DirNames(outside.path());
    eng::log::Capture cap;
    auto prefs = Preferences::Open(file);
    EXPECT_FALSE(prefs->isPersistent());
    EXPECT_TRUE(cap.Contains(Level::Error, "symlink"));
    prefs->SetInt("GameLevel", 4);
    prefs.reset();
    EXPECT_EQ(storage_test::DirNames(outside.path()), before);
    EXPECT_EQ(std::filesystem::file_size(outside / "existing"), 0u);
    EXPECT_TRUE(std::filesystem::is_symlink(file));
  }
}

// A data directory reached through links (a linked home, a linked --data-dir) is the
// user's choice: the store saves there; only a link in the file's own place is refused.
TEST_F(StoragePreferences, AFileInADirectoryReachedThroughLinksIsSaved) {
  namespace fs = std::filesystem;
  fs::create_directories(dir / "real" / "data");
  fs::create_directory_symlink(dir / "real", dir / "home");           // a link above the directory
  fs::create_directory_symlink(dir / "home" / "data", dir / "data");  // and the directory itself
  const fs::path cases[] = {dir / "home" / "data" / "prefs.sqlite", dir / "data" / "prefs.sqlite"};
  int value = 0;
  for (const fs::path& given : cases) {
    SCOPED_TRACE(given.string());
    eng::log::Capture cap;
    {
      auto prefs = Preferences::Open(given);
      EXPECT_TRUE(prefs->isPersistent());
      prefs->SetInt("GameLevel", ++value);
      EXPECT_FALSE(prefs->hasPending());
    }
    EXPECT_EQ(cap.Count(Level::Error), 0u);
    EXPECT_EQ(Preferences::Open(given)->GetInt("GameLevel", 0), value);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / "real" / "data" / "prefs.sqlite")));
  }
}

TEST_F(StoragePreferences, TheFileIsPrivateWhateverTheUmask) {
  const mode_t old = ::umask(0);
  Preferences::Open(file)->SetInt("GameLevel", 1);
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Another connection holding the file's write lock, as a second program would.
class FileLock {
 public:
  explicit FileLock(const std::filesystem::path& file) {
    sqlite3_open(file.c_str(), &db_);
    ok_ = sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~FileLock() { Release(); }
  void Release() {
    if (db_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }
  [[nodiscard]] bool ok() const { return ok_; }

 private:
  sqlite3* db_ = nullptr;
  bool ok_ = false;
};

int InFile(const std::filesystem::path& file, const char* key) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &q, nullptr);
  sqlite3_bind_text(q, 1, key, -1, SQLITE_STATIC);
  const int value = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int(q, 0) : -1;
  sqlite3_finalize(q);
  sqlite3_close(db);
  return value;
}

// Counts the sleeps of every connection opened while it lives (one opened before keeps
// its own file-system layer and is not counted): SQLite waits on a busy
// lock by sleeping through its file-system layer, so a store that waited shows here.
class SleepCounter {
 public:
  SleepCounter() {
    base_ = sqlite3_vfs_find(nullptr);
    vfs_ = *base_;
    vfs_.zName = "salon-sleep-counter";
    vfs_.xSleep = [](sqlite3_vfs*, int micros) {
      ++sleeps_;
      return base_->xSleep(base_, micros);
    };
    sqlite3_vfs_register(&vfs_, 1);
    sleeps_ = 0;
  }
  ~SleepCounter() { sqlite3_vfs_unregister(&vfs_); }
  SleepCounter(const SleepCounter&) = delete;
  SleepCounter& operator=(const SleepCounter&) = delete;
  [[nodiscard]] int sleeps() const { return sleeps_; }

 private:
  sqlite3_vfs vfs_{};
  static inline sqlite3_vfs* base_ = nullptr;
  static inline int sleeps_ = 0;
};

// The store runs in the frame: a lock another program holds is never waited for, not
// at start-up, not on a write mid-game, not on the retries. The values wait in memory.
TEST_F(StoragePreferences, ALockHeldByAnotherProgramIsNeverWaitedFor) {
  const std::filesystem::path other = dir / "other.sqlite";
  Preferences::Open(file)->SetInt("GameLevel", 1);
  Preferences::Open(other)->SetInt("GameLevel", 1);
  SleepCounter counter;
  auto prefs = Preferences::Open(file);
  ASSERT_TRUE(prefs->isPersistent());
  FileLock lock(file);
  FileLock otherLock(other);
  ASSERT_TRUE(lock.ok() && otherLock.ok());
  std::unique_ptr<Preferences> lockedAtStart;
  {
    eng::log::Capture quiet;
    prefs->SetInt("GameLevel", 2);  // the first write that meets the lock mid-game
    prefs->SetInt("LevelNum", 3);
    EXPECT_FALSE(prefs->SavePending());
    lockedAtStart = Preferences::Open(other);
    EXPECT_FALSE(lockedAtStart->isPersistent());
    lockedAtStart->SetInt("LevelNum", 4);
    EXPECT_FALSE(lockedAtStart->SavePending());
  }
  EXPECT_EQ(counter.sleeps(), 0);
  EXPECT_EQ(prefs->GetInt("GameLevel", 0), 2);
  lock.Release();
  otherLock.Release();
  EXPECT_TRUE(prefs->SavePending());
  EXPECT_TRUE(lockedAtStart->SavePending());
  EXPECT_EQ(InFile(file, "GameLevel"), 2);
  EXPECT_EQ(InFile(file, "LevelNum"), 3);
  EXPECT_EQ(InFile(other, "LevelNum"), 4);
}

// The end of a run may wait for the lock, a bounded time, and says whether it saved.
TEST_F(StoragePreferences, TheLastSaveWaitsABoundedTimeForALockThatStays) {
  SleepCounter counter;  // before the store: a connection sleeps through the layer it opened with
  auto prefs = Preferences::Open(file);
  prefs->SetInt("GameLevel", 1);
  FileLock lock(file);
  ASSERT_TRUE(lock.ok());
  eng::log::Capture quiet;
  prefs->SetInt("GameLevel", 2);
  EXPECT_EQ(counter.sleeps(), 0);
  EXPECT_FALSE(prefs->SavePending(std::chrono::milliseconds(50)));
  EXPECT_GT(counter.sleeps(), 0);  // it did wait
  EXPECT_TRUE(prefs->hasPending());
  lock.Release();
  EXPECT_TRUE(prefs->SavePending(std::chrono::milliseconds(50)));
  EXPECT_EQ(InFile(file, "GameLevel"), 2);
}

// A lock held at start-up is not the end of saving: the store runs in memory, tries
// the file again, then has the file's values and saves what changed meanwhile.
TEST_F(StoragePreferences, AStoreLockedAtStartUpIsTriedAgainAndSavesWhatChanged) {
  {
    auto before = Preferences::Open(file);
    before->SetInt("GameLevel", 5);
    before->SetInt("IsMusicOn", 0);
  }
  FileLock lock(file);
  ASSERT_TRUE(lock.ok());
  eng::log::Capture cap;
  auto prefs = Preferences::Open(file);
  EXPECT_FALSE(prefs->isPersistent());
  EXPECT_TRUE(cap.Contains(Level::Error, "trying again"));
  prefs->SetInt("LevelNum", 3);  // changed while locked
  prefs->SetInt("IsMusicOn", 1);
  EXPECT_TRUE(prefs->hasPending());
  EXPECT_FALSE(prefs->SavePending());  // still locked
  EXPECT_EQ(prefs->GetInt("LevelNum", 0), 3);
  lock.Release();
  EXPECT_TRUE(prefs->SavePending());
  EXPECT_TRUE(prefs->isPersistent());
  EXPECT_FALSE(prefs->hasPending());
  EXPECT_EQ(prefs->GetInt("GameLevel", 0), 5);  // the file's, now it can be read
  EXPECT_EQ(prefs->GetInt("LevelNum", 0), 3);
  EXPECT_EQ(prefs->GetInt("IsMusicOn", -1), 1);
  EXPECT_EQ(InFile(file, "GameLevel"), 5);
  EXPECT_EQ(InFile(file, "LevelNum"), 3);
  EXPECT_EQ(InFile(file, "IsMusicOn"), 1);
  prefs->SetInt("GameLevel", 6);  // and on from there, straight to the file
  EXPECT_EQ(InFile(file, "GameLevel"), 6);
}

// A write the file refuses (a full disk here: no file may grow) leaves the game with
// the value it meant to write, and the store keeps trying until the file takes it.
TEST_F(StoragePreferences, AFailedWriteIsKeptInMemoryAndSavedOnceTheFileTakesIt) {
  {
    auto before = Preferences::Open(file);
    before->SetInt("GameLevel", 2);
    before->SetInt("IsMusicOn", 1);
  }
  const bool survived = storage_test::RunThenKill([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    auto prefs = Preferences::Open(file);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit full{0, limit.rlim_max};
    ::setrlimit(RLIMIT_FSIZE, &full);
    {
      eng::log::Capture cap;
      prefs->SetInt("GameLevel", 3);
      prefs->DeleteKey("IsMusicOn");
      prefs->SetInt("LevelNum", 2);
      if (!cap.Contains(Level::Error, "GameLevel")) throw std::runtime_error("the failure was not logged");
    }
    if (prefs->GetInt("GameLevel", 0) != 3 || !prefs->hasPending() || prefs->SavePending())
      throw std::runtime_error("the value was not kept for a later save");
    ::setrlimit(RLIMIT_FSIZE, &limit);
    if (!prefs->SavePending() || prefs->hasPending()) throw std::runtime_error("the later save failed");
  });
  EXPECT_TRUE(survived);
  EXPECT_EQ(InFile(file, "GameLevel"), 3);
  EXPECT_EQ(InFile(file, "LevelNum"), 2);
  EXPECT_EQ(InFile(file, "IsMusicOn"), -1);  // the delete was saved too
}

TEST_F(StoragePreferences, NoDataDirectoryRunsInMemory) {
  eng::log::Capture cap;
  auto prefs = Preferences::OpenInDataDir({});
  EXPECT_EQ(cap.Count(Level::Error), 1u);
  EXPECT_FALSE(prefs->isPersistent());
  auto real = Preferences::OpenInDataDir(dir.path());
  EXPECT_EQ(real->file(), file);
  EXPECT_TRUE(real->isPersistent());
}

// Another program (or an older build) may have stored something that is no int.
TEST_F(StoragePreferences, AValueThatIsNoIntGivesTheDefault) {
  Preferences::Open(file)->SetInt("seed", 0);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "INSERT INTO prefs VALUES('text', 'abc'), ('huge', 1099511627776), ('real', 2.5),"
                         "('blob', x'00ff')",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  auto prefs = Preferences::Open(file);
  for (const char* key : {"text", "huge", "real", "blob"}) {
    eng::log::Capture cap;
    EXPECT_EQ(prefs->GetInt(key, 42), 42) << key;
    EXPECT_TRUE(cap.Contains(Level::Error, key)) << key;
  }
}

// Another connection holding the file's lock makes the write fail: the error names the
// key and the file, and the game keeps the value.
TEST_F(StoragePreferences, AWriteTheFileRefusesIsLoggedAndKeptForTheRun) {
  auto prefs = Preferences::Open(file);
  prefs->SetInt("GameLevel", 1);
  sqlite3* locker = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &locker), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    eng::log::Capture cap;
    prefs->SetInt("GameLevel", 2);
    EXPECT_TRUE(cap.Contains(Level::Error, "GameLevel"));
    EXPECT_TRUE(cap.Contains(Level::Error, file.string()));
  }
  EXPECT_EQ(prefs->GetInt("GameLevel", 0), 2);
  sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(locker);
  prefs.reset();
  EXPECT_EQ(Preferences::Open(file)->GetInt("GameLevel", 0), 1);
}

TEST_F(StoragePreferences, AValueThatIsNoIntIsReplacedByTheNextWrite) {
  Preferences::Open(file)->SetInt("seed", 0);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE prefs SET value = 'abc' WHERE key = 'seed'", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  {
    auto prefs = Preferences::Open(file);
    EXPECT_TRUE(prefs->HasKey("seed"));
    prefs->SetInt("seed", 9);
    EXPECT_EQ(prefs->GetInt("seed", 0), 9);
  }
  EXPECT_EQ(Preferences::Open(file)->GetInt("seed", 0), 9);
}

TEST_F(StoragePreferences, AnEngineHasAStoreInMemoryUntilGivenOneAndUsesTheOneGiven) {
  eng::Engine engine;
  EXPECT_FALSE(engine.preferences().isPersistent());
  EXPECT_EQ(engine.preferences().GetInt("LevelNum", 1), 1);
  engine.preferences().SetInt("LevelNum", 3);
  EXPECT_EQ(engine.preferences().GetInt("LevelNum", 1), 3);

  engine.SetPreferences(Preferences::Open(file));
  EXPECT_EQ(engine.preferences().file(), file);
  engine.preferences().SetInt("LevelNum", 2);
  EXPECT_EQ(Preferences::Open(file)->GetInt("LevelNum", 1), 2);

  engine.SetPreferences(nullptr);  // a fresh store in memory: nothing carried over
  EXPECT_EQ(engine.preferences().GetInt("LevelNum", 1), 1);
}

}  // namespace
