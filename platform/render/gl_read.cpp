// The GL backend's reads of what it drew: pixels of a target, the screen now or later
// (fenced, off the main thread with a read context), and the frame shown in a window.
#include <algorithm>

#include "platform/log/log.h"
#include "platform/render/gl_backend.h"

namespace eng {

Image GlRenderer::ReadPixels(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return Image();
  GpuTarget* t = nullptr;
  if (const auto& active = activeTarget()) {
    try {
      t = TargetFor(active);
    } catch (const std::exception& e) {
      log::Error(std::string("The active render texture cannot be read: ") + e.what());
      return Image(width, height);
    }
  }
  std::shared_ptr<GpuTarget> screenSized;  // the drawable's picture at the screen's size
  if (!t) {
    EnsureScreenTarget();
    if (!ScreenIsDrawable()) screenSized = ScreenSizedCopy(*screen_);
    t = screenSized ? screenSized.get() : screen_.get();
  }
  Image out(width, height);
  // Only the part inside the target is read; the rest stays blank.
  const long long x0 = std::max(x, 0), y0 = std::max(y, 0);
  const long long x1 = std::min<long long>(static_cast<long long>(x) + width, t->width);
  const long long y1 = std::min<long long>(static_cast<long long>(y) + height, t->height);
  if (x1 > x0 && y1 > y0) {
    const auto w = static_cast<size_t>(x1 - x0);
    std::vector<uint8_t> buf(w * static_cast<size_t>(y1 - y0) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0),
                 GL_RGBA, GL_UNSIGNED_BYTE, buf.data());
    for (long long row = y0; row < y1; ++row)
      std::copy_n(&buf[static_cast<size_t>(row - y0) * w * 4], w * 4,
                  out.pixel(static_cast<int>(x0 - x), static_cast<int>(row - y)));
    BindScreen();
  }
  return out;
}

// At the screen's size whatever the drawable's: a screenshot is the same picture on any
// window (the screen's units, 1080 wide).
Image GlRenderer::ReadScreen() {
  EnsureScreenTarget();
  const std::shared_ptr<GpuTarget> copy = ScreenIsDrawable() ? nullptr : ScreenSizedCopy(*screen_);
  const GpuTarget& t = copy ? *copy : *screen_;
  Image out(t.width, t.height);
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  BindScreen();
  return out;
}

namespace {

// The frame's own target, fenced: the next frame draws into another target while the
// GPU finishes this one, and the pixels are read once the fence has passed. With a read
// context they are read on the calling thread through it (its own FBO on the shared
// texture), so the main context's queue is never made to finish for the read. (A
// pixel-buffer read instead costs the asking frame hundreds of milliseconds on
// llvmpipe, which packs it on the CPU.)
class GlScreenRead final : public ScreenRead {
 public:
  GlScreenRead(std::shared_ptr<const void> target, GLuint fbo, GLuint color, int width, int height,
               std::shared_ptr<GlReadContext> reader)
      : target_(std::move(target)),
        reader_(std::move(reader)),
        fbo_(fbo),
        color_(color),
        width_(width),
        height_(height) {
    fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();  // the frame is finished from now on, not at the next wait; another context waits on it too
  }
  GlScreenRead(const GlScreenRead&) = delete;
  GlScreenRead& operator=(const GlScreenRead&) = delete;
  ~GlScreenRead() override {
    if (fence_) glDeleteSync(fence_);
  }

  bool Ready() override {
    if (!fence_) return true;
    const GLenum r = glClientWaitSync(fence_, 0, 0);
    return r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED || r == GL_WAIT_FAILED;
  }
  [[nodiscard]] bool TakesOffMainThread() const override { return reader_ != nullptr; }

  Image Take() override { return reader_ ? TakeThroughReader() : TakeHere(); }

 private:
  void WaitAndDropFence(GLbitfield flags) {
    if (!fence_) return;
    while (glClientWaitSync(fence_, flags, 100'000'000) == GL_TIMEOUT_EXPIRED) {
    }
    glDeleteSync(fence_);
    fence_ = nullptr;
  }

  Image TakeHere() {
    WaitAndDropFence(GL_SYNC_FLUSH_COMMANDS_BIT);
    Image out(width_, height_);
    // Bound for reading only: binding it for drawing too would make llvmpipe finish the
    // frame being drawn first.
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    target_.reset();  // the renderer may draw into it again
    return out;
  }

  // On the capture's worker, through the read context's thread. The target stays held
  // until the read is destroyed, on the main thread (its framebuffer belongs to the main
  // context).
  Image TakeThroughReader() {
    Image out(width_, height_);
    bool complete = false;
    const bool ran = reader_->Run([&] {
      WaitAndDropFence(0);  // the main context flushed after the fence
      GLuint fbo = 0;
      glGenFramebuffers(1, &fbo);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
      glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
      if (complete) glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
      glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
      glDeleteFramebuffers(1, &fbo);
      glFinish();  // nothing of this read is left behind in that context
    });
    return ran && complete ? out : Image{};
  }

  std::shared_ptr<const void> target_;  // keeps the frame's target from being drawn into or freed
  std::shared_ptr<GlReadContext> reader_;
  GLuint fbo_, color_;
  GLsync fence_ = nullptr;
  int width_, height_;
};

}  // namespace

std::unique_ptr<ScreenRead> GlRenderer::ReadScreenLater() {
  EnsureScreenTarget();
  std::shared_ptr<GpuTarget> t = ScreenIsDrawable() ? screen_ : ScreenSizedCopy(*screen_);
  BindScreen();
  return std::make_unique<GlScreenRead>(t, t->fbo, t->color, t->width, t->height, readContext_);
}

void GlRenderer::KeepGameView() {
  EnsureScreenTarget();
  gameView_ = ScreenSizedCopy(*screen_, gameView_);
  gameViewFrame_ = frame_;
  BindScreen();
}

std::unique_ptr<ScreenRead> GlRenderer::ReadGameViewLater() {
  if (!gameView_ || gameViewFrame_ != frame_) return ReadScreenLater();
  return std::make_unique<GlScreenRead>(gameView_, gameView_->fbo, gameView_->color, gameView_->width,
                                        gameView_->height, readContext_);
}

void GlRenderer::FinishFrame(int windowWidth, int windowHeight) {
  EnsureScreenTarget();
  const Viewport v = Letterbox(windowWidth, windowHeight, screen_->width, screen_->height);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, std::max(1, windowWidth), std::max(1, windowHeight));
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  if (v.width > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, screen_->fbo);
    glBlitFramebuffer(0, 0, screen_->width, screen_->height, v.x, v.y, v.x + v.width, v.y + v.height,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::EndFrame() {
  if (inFlight_) {
    auto previous = static_cast<GLsync>(inFlight_);
    glClientWaitSync(previous, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
    glDeleteSync(previous);
  }
  inFlight_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  glFlush();
  ++framesEnded_;
}

}  // namespace eng
