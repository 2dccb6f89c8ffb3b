// The game's own model files, mutated where damage hurts most (the numbers of the JSON
// chunk: counts, offsets, strides, indices; and bytes of the binary chunk), must each be
// read or refused with a reason: never a crash, a wrapped size or a read past the data
// (the sanitizer build checks that). Seeded, so a failure replays; the soak runs many more
// rounds (SALON_GLTF_FUZZ_ROUNDS).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/assets/gltf.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
void PutU32(std::vector<uint8_t>& b, uint32_t v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  b.insert(b.end(), p, p + 4);
}

struct Glb {
  std::string json;
  std::vector<uint8_t> bin;
  bool ok = false;
};

Glb Split(const std::vector<uint8_t>& b) {
  Glb g;
  if (b.size() < 20 || std::memcmp(b.data(), "glTF", 4) != 0) return g;
  const uint32_t jsonLength = U32(b, 12);
  if (20 + size_t{jsonLength} > b.size()) return g;
  g.json.assign(reinterpret_cast<const char*>(b.data() + 20), jsonLength);
  const size_t binAt = 20 + size_t{jsonLength};
  if (binAt + 8 <= b.size()) {
    const uint32_t binLength = U32(b, binAt);
    if (binAt + 8 + binLength <= b.size())
      g.bin.assign(b.begin() + static_cast<ptrdiff_t>(binAt + 8),
                   b.begin() + static_cast<ptrdiff_t>(binAt + 8 + binLength));
  }
  g.ok = true;
  return g;
}

std::vector<uint8_t> Join(std::string json, const std::vector<uint8_t>& bin) {
  while (json.size() % 4) json += ' ';
  std::vector<uint8_t> out = {'g', 'l', 'T', 'F'};
  PutU32(out, 2);
  PutU32(out, static_cast<uint32_t>(12 + 8 + json.size() + (bin.empty() ? 0 : 8 + bin.size())));
  PutU32(out, static_cast<uint32_t>(json.size()));
  PutU32(out, 0x4E4F534Au);  // JSON
  out.insert(out.end(), json.begin(), json.end());
  if (!bin.empty()) {
    PutU32(out, static_cast<uint32_t>(bin.size()));
    PutU32(out, 0x004E4942u);  // BIN
    out.insert(out.end(), bin.begin(), bin.end());
  }
  return out;
}

// Where the JSON's runs of digits are: (start, length).
std::vector<std::pair<size_t, size_t>> Numbers(const std::string& json) {
  std::vector<std::pair<size_t, size_t>> out;
  for (size_t i = 0; i < json.size();) {
    if (!std::isdigit(static_cast<unsigned char>(json[i]))) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < json.size() && std::isdigit(static_cast<unsigned char>(json[j]))) ++j;
    out.emplace_back(i, j - i);
    i = j;
  }
  return out;
}

// One damage: a number of the JSON replaced by a hostile one, or a few binary bytes flipped.
std::vector<uint8_t> Mutate(const Glb& g, std::mt19937_64& rng) {
  static const char* kNumbers[] = {"0",
                                   "1",
                                   "3",
                                   "-1",
                                   "255",
                                   "65535",
                                   "4294967295",
                                   "4294967296",
                                   "9223372036854775807",
                                   "18446744073709551615",
                                   "1e308",
                                   "1073741824"};
  std::string json = g.json;
  std::vector<uint8_t> bin = g.bin;
  if (rng() % 4 != 0 || bin.empty()) {
    for (int k = 0, n = 1 + static_cast<int>(rng() % 3); k < n; ++k) {
      const std::vector<std::pair<size_t, size_t>> numbers = Numbers(json);  // found again: later ones moved
      if (numbers.empty()) break;
      const auto [at, length] = numbers[rng() % numbers.size()];
      json.replace(at, length, kNumbers[rng() % std::size(kNumbers)]);
    }
  } else {
    for (int k = 0; k < 8; ++k) bin[rng() % bin.size()] ^= static_cast<uint8_t>(1u << (rng() % 8));
  }
  return Join(json, bin);
}

int Rounds() {
  const char* env = std::getenv("SALON_GLTF_FUZZ_ROUNDS");
  const int n = env ? std::atoi(env) : 0;
  return n > 0 ? n : 12;
}

TEST(GltfFuzz, MutatedCopiesOfTheGamesModelsAreReadOrRefusedWithAReason) {
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(SALON_ASSETS_DIR))
    if (e.path().extension() == ".glb") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  std::mt19937_64 rng(20270102);
  size_t refused = 0, read = 0;
  for (const fs::path& file : files) {
    const Glb g = Split(ReadFile(file));
    ASSERT_TRUE(g.ok) << file;
    for (int round = 0, n = Rounds(); round < n; ++round) {
      const std::vector<uint8_t> bytes = Mutate(g, rng);
      const eng::ModelLoadResult r = eng::LoadModelFromMemory(bytes, file.stem().string(), {.decodeTextures = false});
      if (r.model) {
        ++read;
      } else {
        ++refused;
        EXPECT_FALSE(r.error.empty()) << file << " round " << round << ": refused without a reason";
      }
    }
  }
  EXPECT_GT(refused, 0u) << "no mutation was refused: the damage does not reach the reader";
  std::printf("gltf fuzz: %zu files, %zu read, %zu refused\n", files.size(), read, refused);
}

}  // namespace
