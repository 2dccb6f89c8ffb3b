/*
 * Turns picture names into paths in one directory and hands them to the PNG and file functions.
 * Reading, writing, deleting and the existence test all go through PathFor, which logs a refusal
 * and gives nothing, so none of those functions runs on a refused name. WhyRefused judges the text
 * of the name first, then where it leads once symbolic links are resolved. List takes a pattern
 * instead of a name and does not use PathFor.
 */
#include "platform/storage/pictures.h"

#include <system_error>

#include "platform/log/log.h"
#include "platform/storage/files.h"
#include "platform/storage/messages.h"
#include "platform/storage/png.h"

namespace eng {
namespace fs = std::filesystem;
using namespace storage_internal;

namespace {

std::string NameRuleBroken(std::string_view name) {
  if (name.empty()) return "it is empty";
  if (name.find('\0') != std::string_view::npos) return "it holds a NUL";
  if (name.front() == '/') return "it is an absolute path";
  size_t start = 0;
  // The <= gives a trailing slash one more pass: for "a/" it starts at 2, the size, and finds an
  // empty part. For "a.png" start becomes 6, past the size of 5, and the loop ends.
  while (start <= name.size()) {
    const size_t end = std::min(name.find('/', start), name.size());
    const std::string_view part = name.substr(start, end - start);
    if (part.empty()) return "it has an empty part";
    if (part == "." || part == "..") return "it has a '" + std::string(part) + "' part";
    start = end + 1;
  }
  return {};
}

// Compares whole path parts, not characters, so "/data2/x" is not inside "/data". dir itself does
// not count as inside: inner must have a part left after those of dir.
bool IsInside(const fs::path& inner, const fs::path& dir) {
  auto d = dir.begin(), i = inner.begin();
  for (; d != dir.end(); ++d, ++i)
    if (i == inner.end() || *i != *d) return false;
  return i != inner.end();
}

}  // namespace

std::string PictureStore::WhyRefused(std::string_view name) const {
  if (dir_.empty()) return "there is no data directory";
  if (std::string broken = NameRuleBroken(name); !broken.empty()) return broken;
  std::error_code ec;
  // The directory is resolved too: if it were reached through a link, the resolved target would
  // not begin with its unresolved path and good names would be refused.
  const fs::path dir = fs::canonical(dir_, ec);
  if (ec) return "the data directory cannot be resolved: " + ec.message();
  // Resolves every symbolic link on the way, the file's own too when it exists.
  const fs::path target = fs::weakly_canonical(dir / fs::path(name), ec);
  if (ec) return "it cannot be resolved: " + ec.message();
  if (!IsInside(target, dir)) return "it leads outside the data directory (to " + Quoted(target) + ")";
  return {};
}

std::optional<fs::path> PictureStore::PathFor(std::string_view name) const {
  if (std::string why = WhyRefused(name); !why.empty()) {
    log::Error(PictureNameRefused(name, why));
    return std::nullopt;
  }
  return dir_ / fs::path(name);
}

bool PictureStore::Exists(std::string_view name) const {
  auto file = PathFor(name);
  return file && FileExists(*file);
}

bool PictureStore::Write(std::string_view name, const Image& image) const {
  auto file = PathFor(name);
  return file && WritePng(*file, image);
}

bool PictureStore::WriteEncoded(std::string_view name, const std::vector<uint8_t>& png) const {
  auto file = PathFor(name);
  return file && WriteFile(*file, png);
}

std::optional<Image> PictureStore::Read(std::string_view name) const {
  auto file = PathFor(name);
  if (!file) return std::nullopt;
  return ReadPng(*file);
}

bool PictureStore::Delete(std::string_view name) const {
  auto file = PathFor(name);
  return file && DeleteFile(*file);
}

std::vector<std::string> PictureStore::List(std::string_view pattern) const {
  std::vector<std::string> names;
  if (dir_.empty()) return names;
  for (const fs::path& f : ListFiles(dir_, pattern)) names.push_back(f.filename().string());
  return names;
}

}  // namespace eng
