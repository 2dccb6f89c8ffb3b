#include "platform/storage/preferences.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/log/log.h"
#include "platform/storage/messages.h"

namespace eng {
namespace fs = std::filesystem;
using namespace storage_internal;

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID";
constexpr const char* kSelectAll = "SELECT key, value FROM prefs";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";

// A rollback journal with FULL sync makes each commit durable before the call
// returns, and keeps the data in the one file (no -wal beside it to lose).
constexpr const char* kDurability = "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL";

// A lock held by another program is never waited for during the run: the store runs on
// the main thread, and a frame must not stall on it. What the file cannot take at once
// waits in memory and is tried again (SavePending); only the last save may wait.
constexpr int kNoWait = 0;

// nullopt: the file holds something under the key that is not a 32-bit integer.
using Values = std::map<std::string, std::optional<int>, std::less<>>;
// Writes the file has not taken yet, latest per key; nullopt: a delete.
using Pending = std::map<std::string, std::optional<int>, std::less<>>;

// Resets a statement when a call is done with it, whatever the way out.
class Bound {
 public:
  Bound(sqlite3_stmt* stmt, std::string_view key) : stmt_(stmt) {
    // An empty view may have a null data(), which would bind NULL instead of "".
    sqlite3_bind_text(stmt_, 1, key.empty() ? "" : key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  }
  ~Bound() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Bound(const Bound&) = delete;
  Bound& operator=(const Bound&) = delete;
  void BindInt(int index, int value) { sqlite3_bind_int(stmt_, index, value); }
  int Step() { return sqlite3_step(stmt_); }

 private:
  sqlite3_stmt* stmt_;
};

std::optional<int> AsInt(sqlite3_stmt* row, int column) {
  // Type first: reading the value would convert it.
  if (sqlite3_column_type(row, column) != SQLITE_INTEGER) return std::nullopt;
  const sqlite3_int64 value = sqlite3_column_int64(row, column);
  if (value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

// Which file a store is on, whatever path named it; the process, because a forked
// child must not use its parent's connection.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  pid_t process = 0;
  bool operator==(const FileId&) const = default;
};

std::optional<FileId> IdOf(const fs::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino, ::getpid()};
}

// The file's connection and the statements that write to it.
struct Database {
  sqlite3* db = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;

  ~Database() {
    sqlite3_finalize(upsert);
    sqlite3_finalize(remove);
    sqlite3_close_v2(db);
  }

  [[nodiscard]] std::string Error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

  // The file is damaged (not SQLite, or corrupt) as far as this code says: nothing
  // will be tried on it again.
  [[nodiscard]] bool SaysDamaged() const {
    const int code = db ? sqlite3_extended_errcode(db) & 0xff : SQLITE_OK;
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
  }

  // Null with the reason in why when the database can't be used; damaged tells a
  // damaged file from one that may do later (locked, a full disk). Reads come before
  // any write, so a damaged file is found out before a byte of it could change.
  static std::unique_ptr<Database> Open(const std::string& name, Values& values, std::string& why, bool& damaged,
                                        int waitMs) {
    auto d = std::make_unique<Database>();
    damaged = false;
    constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(name.c_str(), &d->db, kFlags, nullptr) != SQLITE_OK) {
      why = d->Error();
      return nullptr;
    }
    sqlite3_extended_result_codes(d->db, 1);
    sqlite3_busy_timeout(d->db, waitMs);
    if (!d->IsIntact(why, damaged)) return nullptr;
    if (sqlite3_exec(d->db, kDurability, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(d->db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK || !d->ReadAll(values) || !d->Prepare()) {
      why = d->Error();
      damaged = d->SaysDamaged();
      return nullptr;
    }
    sqlite3_busy_timeout(d->db, kNoWait);
    return d;
  }

  // Every pending write in one transaction, waiting at most waitMs on a lock; all or none.
  bool WritePending(const Pending& pending, std::string& why, int waitMs) {
    sqlite3_busy_timeout(db, waitMs);
    bool ok = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (auto it = pending.begin(); ok && it != pending.end(); ++it) {
      Bound q(it->second ? upsert : remove, it->first);
      if (it->second) q.BindInt(2, *it->second);
      ok = q.Step() == SQLITE_DONE;
    }
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok) {
      why = Error();
      if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    sqlite3_busy_timeout(db, kNoWait);
    return ok;
  }

  bool IsIntact(std::string& why, bool& damaged) {
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK) {
      why = Error();
      damaged = SaysDamaged();  // a file that is no database fails here already
      return false;
    }
    int rc = sqlite3_step(check);
    std::string verdict;
    if (rc == SQLITE_ROW) {
      const unsigned char* text = sqlite3_column_text(check, 0);
      verdict = text ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(check);
    if (rc != SQLITE_ROW) {
      why = Error();
      damaged = SaysDamaged();
      return false;
    }
    if (verdict != "ok") {
      why = "damaged: " + verdict;
      damaged = true;
      return false;
    }
    return true;
  }

  bool ReadAll(Values& values) {
    sqlite3_stmt* all = nullptr;
    if (sqlite3_prepare_v2(db, kSelectAll, -1, &all, nullptr) != SQLITE_OK) return false;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(all)) == SQLITE_ROW) {
      // A key the game could never ask for (not text) is left alone in the file.
      if (sqlite3_column_type(all, 0) != SQLITE_TEXT) continue;
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(all, 0));
      std::string key(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(all, 0)));
      values.insert_or_assign(std::move(key), AsInt(all, 1));
    }
    sqlite3_finalize(all);
    return rc == SQLITE_DONE;
  }

  bool Prepare() {
    return sqlite3_prepare_v3(db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v3(db, kDelete, -1, SQLITE_PREPARE_PERSISTENT, &remove, nullptr) == SQLITE_OK;
  }
};

}  // namespace

struct Preferences::Shared {
  std::unique_ptr<Database> db;  // null: the values live in memory only
  Values values;
  std::optional<FileId> id;
  Pending pending;
  // The file could not be had when the store opened (locked, a full disk): it is
  // tried again by SavePending, with the values changed meanwhile kept in pending.
  fs::path retryFile;
  uint64_t fileWrites = 0;

  void Queue(std::string_view key, std::optional<int> value) {
    if (!db && retryFile.empty()) return;  // memory only, nothing to save
    pending.insert_or_assign(std::string(key), value);
  }

  // Writes at once when nothing waits, else after what waits (in SavePending).
  void Write(const fs::path& file, std::string_view key, std::optional<int> value) {
    if (!db || !pending.empty()) {
      Queue(key, value);
      return;
    }
    Bound q(value ? db->upsert : db->remove, key);
    if (value) q.BindInt(2, *value);
    if (q.Step() == SQLITE_DONE) {
      ++fileWrites;
      return;
    }
    log::Error(PreferencesWriteFailed(file, key, db->Error()));
    Queue(key, value);
  }

  // The file as it is now, with what changed meanwhile over it.
  void TakeFileValues(Values fresh) {
    for (const auto& [key, value] : pending) {
      if (value) {
        fresh.insert_or_assign(key, value);
      } else {
        fresh.erase(key);
      }
    }
    values = std::move(fresh);
  }

  // The files open in this process, found again by the next Open of the same file.
  static std::vector<std::weak_ptr<Shared>>& OpenFiles() {
    static std::vector<std::weak_ptr<Shared>> files;
    return files;
  }
};

Preferences::Preferences(std::shared_ptr<Shared> shared, fs::path file)
    : shared_(std::move(shared)), file_(std::move(file)) {}
Preferences::~Preferences() = default;

namespace {

// SQLite would make the file 0644 less the umask and follow a symlink to wherever it
// leads. The file is made here, private, and a symlink in its place is refused.
bool PrepareFile(const fs::path& file, std::string& why) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    why = "it is a symlink, which is not followed";
    return false;
  }
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd >= 0) ::close(fd);
  return true;  // any other failure is SQLite's to report
}

// SQLite's no-follow flag refuses a link anywhere in the path it is given, yet the
// directory may well be reached through one (a linked home, a linked --data-dir). The
// directory is resolved here, once, so only a link in the file's own place is refused.
fs::path InRealDirectory(const fs::path& file) {
  std::error_code ec;
  const fs::path dir = fs::canonical(file.has_parent_path() ? file.parent_path() : fs::path("."), ec);
  return ec ? file : dir / file.filename();
}

}  // namespace

std::unique_ptr<Preferences> Preferences::Open(const fs::path& given) {
  const fs::path file = InRealDirectory(given);
  std::string why;
  if (!PrepareFile(file, why)) {
    log::Error(PreferencesUnusable(file, why));
    return InMemory();
  }
  auto& open = Shared::OpenFiles();
  std::erase_if(open, [](const std::weak_ptr<Shared>& w) { return w.expired(); });
  if (const auto id = IdOf(file)) {
    for (const auto& w : open) {
      auto shared = w.lock();
      if (!shared || shared->id != id) continue;
      // Opening reads the file again: another process (a previous run) may have written it.
      Values fresh;
      if (!shared->db->ReadAll(fresh)) break;  // a new connection finds out what is wrong
      shared->TakeFileValues(std::move(fresh));
      return std::unique_ptr<Preferences>(new Preferences(std::move(shared), file));
    }
  }
  auto shared = std::make_shared<Shared>();
  bool damaged = false;
  shared->db = Database::Open(file.string(), shared->values, why, damaged, kNoWait);
  if (!shared->db && damaged) {
    log::Error(PreferencesUnusable(file, why));
    return InMemory();
  }
  if (!shared->db) {
    log::Error(PreferencesRetrying(file, why));
    shared->values.clear();
    shared->retryFile = file;
    return std::unique_ptr<Preferences>(new Preferences(std::move(shared), file));
  }
  shared->id = IdOf(file);
  if (shared->id) open.push_back(shared);
  return std::unique_ptr<Preferences>(new Preferences(std::move(shared), file));
}

bool Preferences::isPersistent() const { return shared_->db != nullptr; }

bool Preferences::hasPending() const {
  return !shared_->pending.empty() || (!shared_->db && !shared_->retryFile.empty());
}

bool Preferences::SavePending(std::chrono::milliseconds wait) {
  Shared& s = *shared_;
  const int waitMs = static_cast<int>(std::clamp<int64_t>(wait.count(), 0, INT_MAX));
  if (!s.db && !s.retryFile.empty()) {
    Values fresh;
    std::string why;
    bool damaged = false;
    s.db = Database::Open(s.retryFile.string(), fresh, why, damaged, waitMs);
    if (!s.db) {
      if (damaged) {
        // Found damaged now: left as it is, like a file damaged at start-up.
        log::Error(PreferencesUnusable(s.retryFile, why));
        s.retryFile.clear();
        s.pending.clear();
      }
      return false;
    }
    s.retryFile.clear();
    s.TakeFileValues(std::move(fresh));
    s.id = IdOf(file_);
    if (s.id) Shared::OpenFiles().push_back(shared_);
    log::Info(PreferencesReached(file_));
  }
  if (!s.db || s.pending.empty()) return !hasPending();
  std::string why;
  if (!s.db->WritePending(s.pending, why, waitMs)) {
    log::Error(PreferencesSaveFailed(file_, why));
    return false;
  }
  s.pending.clear();
  ++s.fileWrites;
  return true;
}

uint64_t Preferences::fileWrites() const { return shared_->fileWrites; }

std::unique_ptr<Preferences> Preferences::OpenInDataDir(const fs::path& dataDir) {
  if (dataDir.empty()) {
    log::Error(PreferencesUnusable(kFileName, "there is no data directory"));
    return InMemory();
  }
  return Open(dataDir / kFileName);
}

std::unique_ptr<Preferences> Preferences::InMemory() {
  return std::unique_ptr<Preferences>(new Preferences(std::make_shared<Shared>(), {}));
}

int Preferences::GetInt(std::string_view key, int defaultValue) const {
  const auto it = shared_->values.find(key);
  if (it == shared_->values.end()) return defaultValue;
  if (!it->second) {
    log::Error(PreferencesReadFailed(file_, key, "the stored value is not a 32-bit integer"));
    return defaultValue;
  }
  return *it->second;
}

void Preferences::SetInt(std::string_view key, int value) {
  shared_->Write(file_, key, value);
  auto it = shared_->values.find(key);
  if (it != shared_->values.end()) {
    it->second = value;
  } else {
    shared_->values.emplace(std::string(key), value);
  }
}

bool Preferences::HasKey(std::string_view key) const { return shared_->values.contains(key); }

void Preferences::DeleteKey(std::string_view key) {
  shared_->Write(file_, key, std::nullopt);
  if (auto it = shared_->values.find(key); it != shared_->values.end()) shared_->values.erase(it);
}

void Preferences::Save() {
  if (hasPending()) SavePending();
}

}  // namespace eng
