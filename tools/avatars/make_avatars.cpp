// Makes the post's two profile pictures (a woman's, a man's) from the game itself: an
// offscreen visit of a customer of each kind is played to its photo, and the face in the
// middle of the photo becomes a small square picture in assets/ui/. Run by
// scripts/make-avatars; the pictures are committed, so the game never needs this tool.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <unistd.h>

#include "app/game_run.h"
#include "game/salon/character_selection.h"
#include "game/salon/manager.h"
#include "platform/assets/image.h"
#include "platform/render/camera.h"
#include "platform/runtime/engine.h"
#include "platform/storage/png.h"
#include "platform/ui/ui.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSize = 192;          // pixels of the picture's side
constexpr float kFaceShare = 0.9f;  // of the photo's side: the head, with its hair
constexpr int kMaxSeeds = 40;
constexpr int64_t kMaxFrames = 60 * 90;

// The middle square of the photo, box-filtered down to size x size.
eng::Image FaceOf(const eng::Image& photo, int size) {
  const int side = std::max(1, static_cast<int>(static_cast<float>(std::min(photo.width, photo.height)) * kFaceShare));
  const int x0 = (photo.width - side) / 2, y0 = (photo.height - side) / 2;
  eng::Image out(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int sx0 = x0 + x * side / size, sx1 = std::max(sx0 + 1, x0 + (x + 1) * side / size);
      const int sy0 = y0 + y * side / size, sy1 = std::max(sy0 + 1, y0 + (y + 1) * side / size);
      unsigned sum[4] = {0, 0, 0, 0};
      for (int sy = sy0; sy < sy1; ++sy)
        for (int sx = sx0; sx < sx1; ++sx) {
          const uint8_t* p = photo.pixel(sx, sy);
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
      const unsigned n = static_cast<unsigned>((sx1 - sx0) * (sy1 - sy0));
      uint8_t* q = out.pixel(x, y);
      for (int c = 0; c < 3; ++c) q[c] = static_cast<uint8_t>(sum[c] / n);
      q[3] = 255;
    }
  return out;
}

// Plays seeds until one draws a customer of the asked kind, to the photo; empty if none.
eng::Image PhotoOf(bool male, const fs::path& scratch) {
  for (uint64_t seed = 1; seed <= kMaxSeeds; ++seed) {
    app::Arguments args;
    args.video = "offscreen";
    args.dataDir = (scratch / std::to_string(seed)).string();
    args.seed = seed;
    args.autoplay = 1;
    args.frames = kMaxFrames;
    app::GameRun run(args);
    if (auto code = run.Start()) {
      std::cerr << "make_avatars: the game did not start (exit " << *code << ")\n";
      return {};
    }
    if (run.runner().mode() != eng::VideoMode::Offscreen) {
      std::cerr << "make_avatars: no offscreen GL context: nothing can be rendered here\n";
      return {};
    }
    eng::World& world = run.runner().engine().world();
    bool checked = false, otherKind = false;
    while (!otherKind && run.Frame(false)) {  // nobody sees the frames: only the photo is rendered
      if (!checked && CharacterSelection::instance) {
        checked = true;
        std::cerr << "make_avatars: seed " << seed << " draws a "
                  << (CharacterSelection::instance->isMale() ? "man" : "woman") << "\n";
        otherKind = CharacterSelection::instance->isMale() != male;
      }
      Manager* m = world.FindObjectOfType<Manager>();
      if (m && m->rawImage && m->rawImage->texture && m->winnerPanel && m->winnerPanel->activeInHierarchy())
        return *m->rawImage->texture;
    }
    if (!otherKind) std::cerr << "make_avatars: seed " << seed << " ended without a photo\n";
  }
  std::cerr << "make_avatars: no seed up to " << kMaxSeeds << " drew a " << (male ? "man" : "woman") << "\n";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string only = argc == 3 ? argv[2] : "";
  if (argc < 2 || argc > 3 || (argc == 3 && only != "woman" && only != "man")) {
    std::cerr << "usage: make_avatars OUTDIR [woman|man]   (writes profile_woman.png and profile_man.png)\n";
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path scratch = fs::temp_directory_path() / ("make_avatars_" + std::to_string(::getpid()));
  fs::create_directories(out);
  int failures = 0;
  for (bool male : {false, true}) {
    if (!only.empty() && (only == "man") != male) continue;
    const eng::Image photo = PhotoOf(male, scratch);
    const fs::path file = out / (male ? "profile_man.png" : "profile_woman.png");
    if (photo.empty() || !eng::WritePng(file, FaceOf(photo, kSize))) {
      std::cerr << "make_avatars: " << file.string() << " was not written\n";
      ++failures;
      continue;
    }
    std::cout << "wrote " << file.string() << "\n";
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return failures == 0 ? 0 : 1;
}
