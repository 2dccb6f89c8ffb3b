#include "platform/storage/preferences.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <utility>

#include "platform/log/log.h"
#include "platform/storage/messages.h"

namespace eng {
namespace fs = std::filesystem;
using namespace storage_internal;

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL) WITHOUT ROWID";
constexpr const char* kSelect = "SELECT value FROM prefs WHERE key = ?1";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";

// A rollback journal with FULL sync makes each commit durable before the call
// returns, and keeps the data in the one file (no -wal beside it to lose).
constexpr const char* kDurability = "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL";

// Waits on a lock held by another connection to the same file (a second process).
constexpr int kBusyTimeoutMs = 2000;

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
  [[nodiscard]] sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_;
};

}  // namespace

struct Preferences::Database {
  sqlite3* db = nullptr;
  sqlite3_stmt* select = nullptr;
  sqlite3_stmt* upsert = nullptr;
  sqlite3_stmt* remove = nullptr;

  ~Database() {
    sqlite3_finalize(select);
    sqlite3_finalize(upsert);
    sqlite3_finalize(remove);
    sqlite3_close_v2(db);
  }

  [[nodiscard]] std::string Error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }

  // Null with the reason in why when the database can't be used. Reads come before
  // any write, so a damaged file is found out before a byte of it could change.
  static std::unique_ptr<Database> Open(const std::string& name, std::string& why) {
    auto d = std::make_unique<Database>();
    constexpr int kFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(name.c_str(), &d->db, kFlags, nullptr) != SQLITE_OK) {
      why = d->Error();
      return nullptr;
    }
    sqlite3_extended_result_codes(d->db, 1);
    sqlite3_busy_timeout(d->db, kBusyTimeoutMs);
    if (!d->IsIntact(why)) return nullptr;
    if (sqlite3_exec(d->db, kDurability, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(d->db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK || !d->Prepare()) {
      why = d->Error();
      return nullptr;
    }
    return d;
  }

  bool IsIntact(std::string& why) {
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) != SQLITE_OK) {
      why = Error();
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
      return false;
    }
    if (verdict != "ok") {
      why = "damaged: " + verdict;
      return false;
    }
    return true;
  }

  bool Prepare() {
    return sqlite3_prepare_v3(db, kSelect, -1, SQLITE_PREPARE_PERSISTENT, &select, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v3(db, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v3(db, kDelete, -1, SQLITE_PREPARE_PERSISTENT, &remove, nullptr) == SQLITE_OK;
  }
};

Preferences::Preferences(std::unique_ptr<Database> db, fs::path file) : db_(std::move(db)), file_(std::move(file)) {}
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

}  // namespace

std::unique_ptr<Preferences> Preferences::Open(const fs::path& file) {
  std::string why;
  if (!PrepareFile(file, why)) {
    log::Error(PreferencesUnusable(file, why));
    return InMemory();
  }
  if (auto db = Database::Open(file.string(), why))
    return std::unique_ptr<Preferences>(new Preferences(std::move(db), file));
  log::Error(PreferencesUnusable(file, why));
  return InMemory();
}

std::unique_ptr<Preferences> Preferences::OpenInDataDir(const fs::path& dataDir) {
  if (dataDir.empty()) {
    log::Error(PreferencesUnusable(kFileName, "there is no data directory"));
    return InMemory();
  }
  return Open(dataDir / kFileName);
}

std::unique_ptr<Preferences> Preferences::InMemory() {
  std::string why;
  auto db = Database::Open(":memory:", why);
  if (!db) log::Error(PreferencesUnusable(":memory:", why));
  return std::unique_ptr<Preferences>(new Preferences(std::move(db), {}));
}

namespace {
std::unique_ptr<Preferences>& Installed() {
  static std::unique_ptr<Preferences> store;
  return store;
}
}  // namespace

Preferences& Preferences::Current() {
  auto& store = Installed();
  if (!store) store = InMemory();
  return *store;
}

std::unique_ptr<Preferences> Preferences::SetCurrent(std::unique_ptr<Preferences> store) {
  return std::exchange(Installed(), std::move(store));
}

int Preferences::GetInt(std::string_view key, int defaultValue) {
  if (!db_) return defaultValue;
  Bound q(db_->select, key);
  const int rc = q.Step();
  if (rc == SQLITE_DONE) return defaultValue;
  if (rc != SQLITE_ROW) {
    log::Error(PreferencesReadFailed(file_, key, db_->Error()));
    return defaultValue;
  }
  // Type first: reading the value would convert it.
  const bool isInteger = sqlite3_column_type(q.get(), 0) == SQLITE_INTEGER;
  const sqlite3_int64 value = sqlite3_column_int64(q.get(), 0);
  if (!isInteger || value < INT_MIN || value > INT_MAX) {
    log::Error(PreferencesReadFailed(file_, key, "the stored value is not a 32-bit integer"));
    return defaultValue;
  }
  return static_cast<int>(value);
}

void Preferences::SetInt(std::string_view key, int value) {
  if (!db_) return;
  Bound q(db_->upsert, key);
  q.BindInt(2, value);
  if (q.Step() != SQLITE_DONE) log::Error(PreferencesWriteFailed(file_, key, db_->Error()));
}

bool Preferences::HasKey(std::string_view key) {
  if (!db_) return false;
  Bound q(db_->select, key);
  return q.Step() == SQLITE_ROW;
}

void Preferences::DeleteKey(std::string_view key) {
  if (!db_) return;
  Bound q(db_->remove, key);
  if (q.Step() != SQLITE_DONE) log::Error(PreferencesWriteFailed(file_, key, db_->Error()));
}

void Preferences::Save() {}

}  // namespace eng
