/*
 * Does the disk work of the storage module over POSIX calls and std::filesystem, reporting
 * failures through return values instead of exceptions. A write goes through a fixed chain: a temp
 * file beside the target, its bytes, fsync, close, rename, then a sync of the directory. The
 * leftover sweep recognises abandoned temp files by the same mark and letter count that built
 * their names, so the two must change together. No state is kept between calls.
 */
#include "platform/storage/files.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>
#include <utility>

#include "platform/log/log.h"
#include "platform/storage/messages.h"

namespace eng {
namespace fs = std::filesystem;
using namespace storage_internal;

namespace {

// Closes a descriptor on every path out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  [[nodiscard]] int get() const { return fd_; }
  // Hands the descriptor over and leaves -1 behind, so the destructor does not close the same
  // number again, which another thread may have been given meanwhile.
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// write may take fewer bytes than asked, so the loop goes on from done; a signal before any byte
// was taken (EINTR) only repeats the call. On false, errno still holds the reason for the caller.
bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// A write's temp file: ".NAME.tmp-" and mkostemp's six letters or digits. Hidden, so
// listings by pattern never see a half-written file; one a kill left behind is found by
// this naming and no other.
constexpr std::string_view kTempMark = ".tmp-";
// mkostemp requires its template to end in exactly six X, so this cannot change alone.
constexpr size_t kTempLetters = 6;

std::string TempPatternFor(const fs::path& file) {
  // Same directory as the target, because rename cannot cross file systems: /d/a.png gives
  // /d/.a.png.tmp-XXXXXX.
  return (file.parent_path() /
          ("." + file.filename().string() + std::string(kTempMark) + std::string(kTempLetters, 'X')))
      .string();
}

bool IsWriteLeftover(std::string_view name) {
  // The last mark counts, as the target's own name may contain one. A mark below 2 leaves no name
  // after the dot: ".a.tmp-Ab12Cd" has it at 2 and passes, ".tmp-Ab12Cd" at 0 does not.
  const size_t mark = name.rfind(kTempMark);
  if (name.size() < 2 || name.front() != '.' || mark == std::string_view::npos || mark < 2) return false;
  const std::string_view letters = name.substr(mark + kTempMark.size());
  return letters.size() == kTempLetters && std::all_of(letters.begin(), letters.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c));
         });
}

// The rename is only durable once the directory entry is on disk too.
void SyncDirectory(const fs::path& dir) {
  // A bare file name has an empty parent path, which stands for the working directory.
  Fd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace

bool FileExists(const fs::path& file) {
  std::error_code ec;
  return fs::is_regular_file(file, ec);
}

std::optional<std::vector<uint8_t>> ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    log::Error(CannotReadFile(file, "cannot open it"));
    return std::nullopt;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    log::Error(CannotReadFile(file, "read error"));
    return std::nullopt;
  }
  return bytes;
}

bool WriteFile(const fs::path& file, std::span<const uint8_t> bytes, std::string& why) {
  const fs::path dir = file.parent_path();
  std::string temp = TempPatternFor(file);
  // mkostemp writes the chosen letters into temp itself, so the later rename and unlink use the
  // real name.
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) {
    why = CannotWriteFile(file, std::strerror(errno));
    return false;
  }
  std::string failure;
  // The data must reach the disk before the rename, or a crash could leave the new name on
  // incomplete contents.
  if (!WriteAll(fd.get(), bytes) || ::fsync(fd.get()) != 0) failure = std::strerror(errno);
  // close can report a late write error too; an earlier failure keeps its own reason.
  if (::close(fd.Release()) != 0 && failure.empty()) failure = std::strerror(errno);
  if (failure.empty() && std::rename(temp.c_str(), file.c_str()) != 0) failure = std::strerror(errno);
  if (!failure.empty()) {
    why = CannotWriteFile(file, failure);
    ::unlink(temp.c_str());
    return false;
  }
  SyncDirectory(dir);
  return true;
}

bool WriteFile(const fs::path& file, std::span<const uint8_t> bytes) {
  std::string why;
  if (WriteFile(file, bytes, why)) return true;
  log::Error(why);
  return false;
}

bool DeleteFile(const fs::path& file) {
  std::error_code ec;
  // A missing file sets no error here, so it counts as deleted.
  fs::remove(file, ec);
  if (ec) {
    log::Error(CannotDeleteFile(file, ec.message()));
    return false;
  }
  return true;
}

std::vector<fs::path> ListFiles(const fs::path& dir, std::string_view pattern) {
  std::vector<fs::path> found;
  std::error_code ec;
  const std::string glob(pattern);
  // An error while opening or advancing ends the loop without a log line; what was found so far is
  // still returned.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    if (!it->is_regular_file(typeEc)) continue;
    if (::fnmatch(glob.c_str(), it->path().filename().c_str(), FNM_PERIOD) == 0) found.push_back(it->path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

size_t RemoveWriteLeftovers(const fs::path& dir) {
  size_t removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    // symlink_status: a link named like a leftover is not ours, whatever it leads to.
    if (!fs::is_regular_file(it->symlink_status(typeEc)) || !IsWriteLeftover(it->path().filename().string())) continue;
    if (::unlink(it->path().c_str()) == 0) {
      ++removed;
    } else {
      // One file that cannot be deleted is logged and not counted, and the sweep goes on.
      log::Warning(CannotDeleteFile(it->path(), std::strerror(errno)));
    }
  }
  return removed;
}

std::string FormatLocalTime(std::string_view pattern, std::chrono::system_clock::time_point when) {
  if (pattern.empty()) return {};
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  ::tzset();  // pick up a TZ changed since the last call
  ::localtime_r(&t, &local);
  const std::string format(pattern);
  // strftime returns 0 both for "too small" and for an empty result; grow a few times.
  for (size_t size = 64; size <= 64 * 1024; size *= 4) {
    // Sizes run 64, 256, 1024, up to 65536; a result still empty then comes back as an empty
    // string.
    std::string out(size, '\0');
    const size_t n = std::strftime(out.data(), out.size(), format.c_str(), &local);
    if (n > 0) {
      out.resize(n);
      return out;
    }
  }
  return {};
}

}  // namespace eng
