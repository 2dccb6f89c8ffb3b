// Watchers of a host request (the trace, tests): called in the order they were added,
// before the request goes to the host. Main thread only.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace eng {

template <class Request>
class Watchers {
 public:
  using Watcher = std::function<void(const Request&)>;
  // Returns a token for Remove.
  int Add(Watcher watcher) {
    watchers_.push_back({next_, std::move(watcher)});
    return next_++;
  }
  void Remove(int token) {
    std::erase_if(watchers_, [token](const Entry& e) { return e.token == token; });
  }
  void Notify(const Request& request) const {
    const auto snapshot = watchers_;  // a watcher may remove itself
    for (const Entry& e : snapshot) e.watcher(request);
  }

 private:
  struct Entry {
    int token;
    Watcher watcher;
  };
  std::vector<Entry> watchers_;
  int next_ = 1;
};

}  // namespace eng
