// The loads a view has running, kept per view so that a new request on a
// view cancels the one before it. An image view keeps its single image
// load and, separately, its list of animation-frame loads; a button keeps
// one load for all its states, image and background alike.
//
// Entries are found by the view's identity; entries whose views have gone
// are dropped in a sweep once the entries have doubled since the last one
// (never more than twice the live views' entries are kept).
//
// Thread safety: main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/ui/view.h"
#include "ui/RemoteImageOperation.h"

namespace talvenor {

class RemoteImageCombinedOperation;

class RemoteImageViewLoads final {
 public:
  enum class Slot { Image, AnimationImages };
  using Loads = std::vector<std::shared_ptr<RemoteImageOperation>>;

  static RemoteImageViewLoads& shared();

  // Cancels and forgets the view's loads in the slot.
  void cancel(const platform::View& view, Slot slot);
  // Keeps the loads for the view in the slot, in place of what was there.
  void set(const std::shared_ptr<platform::View>& view, Slot slot, Loads loads);
  // Keeps a view's image load in the image slot, unless it has already
  // answered (a memory hit): such a load has nothing left to cancel.
  void keepImageLoad(const std::shared_ptr<platform::View>& view,
                     const std::shared_ptr<RemoteImageCombinedOperation>& operation);
  // The loads kept for the view in the slot.
  Loads get(const platform::View& view, Slot slot) const;

 private:
  struct Entry {
    std::weak_ptr<platform::View> view;
    Loads loads;
  };
  using Key = std::pair<const platform::View*, Slot>;
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      return std::hash<const platform::View*>{}(key.first) ^ static_cast<std::size_t>(key.second);
    }
  };
  static constexpr std::size_t kFewestBeforeSweep = 16;
  void dropGoneViews();

  // Hashed: a list of rows keeps hundreds of entries and asks per row.
  std::unordered_map<Key, Entry, KeyHash> entries_;
  std::size_t sweepAt_ = kFewestBeforeSweep;  // the entry count that starts the next sweep
};

}  // namespace talvenor
