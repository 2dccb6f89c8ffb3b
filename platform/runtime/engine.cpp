#include "platform/runtime/engine.h"
#include "platform/animation/animator.h"

#include "platform/render/camera.h"
#include "platform/render/drawables.h"

namespace eng {
namespace {

// A snapshot: a callback may add components to the node, disable or destroy the others.
template <class F>
void ForEachBehaviour(Node& node, F&& f) {
  std::vector<Ref<Behaviour>> list;
  for (auto& c : node.components())
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) list.emplace_back(b);
  // Each Ref is looked up only when its turn comes, so the effect of an earlier callback counts; a
  // behaviour added meanwhile is not in the list and gets no call this time.
  for (auto& r : list)
    if (Behaviour* b = r.get(); b && b->isActiveAndEnabled()) f(*b);
}
}  // namespace

Engine::Engine() : Engine(Options{}) {}

Engine::Engine(Options options)
    : preferences_(options.preferences ? std::move(options.preferences) : Preferences::InMemory()),
      renderer_(options.renderer ? std::move(options.renderer) : std::make_unique<NullRenderer>()),
      audio_(options.audio ? std::move(options.audio) : std::make_unique<NullAudio>()),
      world_(*this),
      physics_(world_),
      tweens_(world_) {
  modules_ = {&world_,      &world_.scheduler(), &input_,   &physics_, &tweens_, renderer_.get(),
              audio_.get(), preferences_.get(),  &services_};
  screen() = options.screen;
  renderer_->UseScreen(screen());
  world_.random().Seed(options.seed);
  world_.AddDestroyListener([this](Node& n) {
    if (Node* p = pressedNode_.get(); p && p->IsDescendantOf(n)) pressedNode_.reset();
  });
}

Engine::~Engine() {
  // Scene nodes go first, while every module they talk to still exists.
  while (!world_.roots().empty()) world_.DestroyImmediate(*world_.roots().back());
  // Captures still reading take their pixels while the renderer lives, and are written.
  services_.capture->Flush();
}

// After the swap, store holds the previous preferences. The entry in modules_ is updated before
// returning, because the caller now owns the old store and may delete it.
std::unique_ptr<Preferences> Engine::SetPreferences(std::unique_ptr<Preferences> store) {
  std::swap(preferences_, store);
  if (!preferences_) preferences_ = Preferences::InMemory();
  modules_.preferences = preferences_.get();
  return store;
}

void Engine::AddBetweenFramesHook(std::function<void(double)> hook) { betweenFrames_.push_back(std::move(hook)); }
void Engine::AddPointerInterceptor(std::function<bool(const Input&)> f) { interceptors_.push_back(std::move(f)); }
void Engine::AddRenderHook(std::function<void()> hook) { renderHooks_.push_back(std::move(hook)); }

bool Engine::Frame(float dt, bool draw) {
  profile_.BeginFrame();
  world_.BeginFrame(dt);
  for (auto& h : betweenFrames_) world_.Guard(nullptr, "between frames", [&] { h(world_.time()); });
  services_.capture->ReportFailures();
  input_.BeginFrame();
  CapturePointer();
  profile_.EndPhase(FramePhase::Input);

  world_.RunCreationSteps();
  profile_.EndPhase(FramePhase::CreationSteps);

  for (int i = world_.FixedStepsDue(); i > 0; --i) {
    world_.RunFixedUpdate();
    physics_.Step(World::kFixedStep);
  }
  profile_.EndPhase(FramePhase::FixedSteps);

  DispatchPointer();
  profile_.EndPhase(FramePhase::Pointer);

  world_.RunUpdate();
  profile_.EndPhase(FramePhase::Update);

  world_.RunDueCallsAndSequences();
  tweens_.Update(dt);
  animators_.ForEach([dt](Animator& a) {
    if (a.isActiveAndEnabled()) a.Advance(dt);
  });
  profile_.EndPhase(FramePhase::Timers);

  world_.RunLateUpdate();  // after everything that moves nodes, so it has the last word
  profile_.EndPhase(FramePhase::LateUpdate);

  const bool drawn = draw || drawAsked_ || services_.capture->asked();
  drawAsked_ = false;
  RenderPhase(dt, drawn);
  profile_.EndPhase(FramePhase::Render);

  world_.RunEndOfFrame();
  services_.capture->EndOfFrame(*renderer_);
  world_.EndFrame();
  profile_.EndPhase(FramePhase::EndOfFrame);
  profile_.EndFrame(drawn);
  return drawn;
}

// Before anything of the game reads the pointer, so no reader of the frame sees a
// finger that an overlay took.
void Engine::CapturePointer() {
  bool captured = false;
  // Interceptors are asked in the order they were added, and the first to return true ends the
  // search: later ones are not called that frame.
  for (auto& f : interceptors_) {
    if (f(input_)) {
      captured = true;
      break;
    }
  }
  input_.SetCaptured(captured);
}

void Engine::DispatchPointer() {
  if (input_.captured()) {
    // The game does not see this pointer; a press it held ends here.
    if (Node* n = pressedNode_.get()) {
      pressedNode_.reset();
      ForEachBehaviour(*n, [&](Behaviour& b) { world_.Guard(&b, "OnPointerUp", [&] { b.OnPointerUp(); }); });
    }
    return;
  }
  bool onUi = ui_.Dispatch(world_, input_);
  if (input_.pressed() && !onUi) {
    if (Camera* cam = Camera::Main(*this)) {
      Ray ray = cam->ScreenPointToRay(input_.position());
      RaycastHit hit;
      if (physics_.Raycast(ray.origin, ray.direction, hit) && hit.node) {
        pressedNode_ = hit.node;
        Node* n = hit.node.get();
        ForEachBehaviour(*n, [&](Behaviour& b) { world_.Guard(&b, "OnPointerDown", [&] { b.OnPointerDown(); }); });
      }
    }
  }
  if (Node* n = pressedNode_.get()) {
    if (input_.held()) {
      ForEachBehaviour(*n, [&](Behaviour& b) { world_.Guard(&b, "OnPointerHeld", [&] { b.OnPointerHeld(); }); });
    }
    if (input_.released()) {
      const Ref<Node> released = pressedNode_;
      pressedNode_.reset();
      const bool over = PointerOver(*n);
      ForEachBehaviour(*n, [&](Behaviour& b) { world_.Guard(&b, "OnPointerUp", [&] { b.OnPointerUp(); }); });
      if (Node* still = released.get(); still && over) {
        ForEachBehaviour(*still,
                         [&](Behaviour& b) { world_.Guard(&b, "OnPointerClick", [&] { b.OnPointerClick(); }); });
      }
    }
  }
}

// Whether the ray from the main camera through the pointer meets this node first.
bool Engine::PointerOver(const Node& node) {
  Camera* cam = Camera::Main(*this);
  if (!cam) return false;
  const Ray ray = cam->ScreenPointToRay(input_.position());
  RaycastHit hit;
  return physics_.Raycast(ray.origin, ray.direction, hit) && hit.node.get() == &node;
}

void Engine::RenderPhase(float dt, bool draw) {
  if (Camera* cam = Camera::Main(*this)) {
    if (auto* brain = cam->node().GetComponent<CameraBrain>(); brain && brain->isActiveAndEnabled()) brain->Apply(dt);
  }
  particles_.ForEach([dt](ParticleSystem& p) {
    if (p.isActiveAndEnabled()) p.Simulate(dt);
  });
  if (draw) {
    renderer_->RenderFrame(world_);
    // A capture asked now or by a sequence at the frame's end reads the game without the overlays.
    if (services_.capture->asked() || world_.scheduler().WaitingForEndOfFrame()) renderer_->KeepGameView();
    for (auto& h : renderHooks_) world_.Guard(nullptr, "render hook", h);
  }
  audio_->Update(dt);
}

// The predicate is tested before each frame and once more at the end. If it holds at the start, no
// frame runs; with maxFrames 3 and a predicate that stays false, there are 3 frames and 4 tests.
bool Engine::RunUntil(const std::function<bool()>& pred, int maxFrames, float dt) {
  for (int i = 0; i < maxFrames; ++i) {
    if (pred()) return true;
    Frame(dt);
  }
  return pred();
}

void Engine::RunFrames(int frames, float dt) {
  for (int i = 0; i < frames; ++i) Frame(dt);
}

}  // namespace eng
