// Services: the outside SDKs one engine talks to (Context::services()); today the ad
// network. Always present: with no network installed, the ad views made through it bind
// to nothing and are inert (they never load, show nothing and raise nothing).
// Does NOT: own the network (whoever runs the engine does, see ads.h), or keep it alive.
#pragma once

#include <memory>

namespace eng {

namespace internal {
struct AdNetworkState;
}  // namespace internal

class Services {
 public:
  Services() = default;
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  // An ad network is installed and still lives.
  [[nodiscard]] bool hasAdNetwork() const noexcept { return !ads_.expired(); }

 private:
  friend class AdNetwork;
  friend class AdView;
  std::weak_ptr<internal::AdNetworkState> ads_;  // the newest network installed
};

}  // namespace eng
