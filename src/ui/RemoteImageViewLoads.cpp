#include "ui/RemoteImageViewLoads.h"

#include <algorithm>

#include "ui/RemoteImageCombinedOperation.h"

namespace talvenor {

RemoteImageViewLoads& RemoteImageViewLoads::shared() {
  static RemoteImageViewLoads loads;
  return loads;
}

void RemoteImageViewLoads::cancel(const platform::View& view, Slot slot) {
  auto found = entries_.find(Key{&view, slot});
  if (found == entries_.end()) return;
  Loads loads = std::move(found->second.loads);
  bool sameView = found->second.view.lock().get() == &view;
  entries_.erase(found);
  if (!sameView) return;  // a view that has gone left its address to this one
  for (const auto& load : loads) {
    if (load) load->cancel();
  }
}

void RemoteImageViewLoads::set(const std::shared_ptr<platform::View>& view, Slot slot, Loads loads) {
  if (entries_.size() >= sweepAt_) dropGoneViews();
  entries_[Key{view.get(), slot}] = Entry{view, std::move(loads)};
}

void RemoteImageViewLoads::keepImageLoad(const std::shared_ptr<platform::View>& view,
                                         const std::shared_ptr<RemoteImageCombinedOperation>& operation) {
  if (!operation->hasAnswered()) set(view, Slot::Image, {operation});
}

RemoteImageViewLoads::Loads RemoteImageViewLoads::get(const platform::View& view, Slot slot) const {
  auto found = entries_.find(Key{&view, slot});
  if (found == entries_.end() || found->second.view.lock().get() != &view) return {};
  return found->second.loads;
}

void RemoteImageViewLoads::dropGoneViews() {
  std::erase_if(entries_, [](const auto& entry) { return entry.second.view.expired(); });
  // The next sweep waits until the entries have doubled, so a screen that
  // sets the covers of many rows does not walk every entry per row.
  sweepAt_ = std::max(kFewestBeforeSweep, 2 * entries_.size());
}

}  // namespace talvenor
