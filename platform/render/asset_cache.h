// What a backend (or the frame builder) keeps per asset: GPU buffers per mesh, textures
// per picture, targets per render texture, bounds per mesh. One scheme for all: an
// entry is keyed by the asset's address and holds the asset weakly, so an entry whose
// asset is gone is never taken for a new asset at the same address, and assets stay
// plain data (nothing is written into them).
// Does NOT: notice edits made to an asset in place (replace the shared_ptr instead), or
// free anything before Sweep.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>

namespace eng {

template <class Asset, class Entry>
class AssetCache {
 public:
  // The entry made for this asset, or null: none yet, or the one there was made for an
  // earlier asset at its address (dropped now).
  Entry* Find(const std::shared_ptr<const Asset>& asset) {
    auto it = map_.find(asset.get());
    if (it == map_.end()) return nullptr;
    if (it->second.owner.lock() == asset) return it->second.entry.get();
    map_.erase(it);
    return nullptr;
  }
  // Keeps entry for the asset (replacing any it had) and returns it.
  Entry* Put(const std::shared_ptr<const Asset>& asset, std::unique_ptr<Entry> entry) {
    Slot& slot = map_[asset.get()];
    slot.owner = asset;
    slot.entry = std::move(entry);
    return slot.entry.get();
  }
  void Erase(const Asset* asset) { map_.erase(asset); }
  // Drops the entries whose assets are gone.
  void Sweep() {
    std::erase_if(map_, [](const auto& kv) { return kv.second.owner.expired(); });
  }
  void Clear() { map_.clear(); }
  [[nodiscard]] size_t size() const { return map_.size(); }

 private:
  struct Slot {
    std::weak_ptr<const Asset> owner;
    std::unique_ptr<Entry> entry;
  };
  std::unordered_map<const Asset*, Slot> map_;
};

}  // namespace eng
