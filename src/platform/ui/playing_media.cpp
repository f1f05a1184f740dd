/*
 * Keeps playing media in start order; a restarted player is first removed and then appended, so it
 * counts as the newest, and finishNewest scans from the back for a kind.
 */
#include "platform/ui/playing_media.h"

#include <algorithm>

namespace talvenor::platform {

void PlayingMedia::playerStarted(const void* player, std::string kind, std::string url,
                                 std::function<void()> finish) {
  // Without this, a player that starts twice would have two entries.
  playerStopped(player);
  items_.push_back({player, std::move(kind), std::move(url), std::move(finish)});
}

void PlayingMedia::playerStopped(const void* player) {
  std::erase_if(items_, [player](const Item& item) { return item.player == player; });
}

bool PlayingMedia::finishNewest(const std::string& kind) {
  auto newest = std::find_if(items_.rbegin(), items_.rend(), [&](const Item& item) { return item.kind == kind; });
  if (newest == items_.rend()) return false;
  // The finish handler changes the record; run a copy.
  std::function<void()> finish = newest->finish;
  if (finish) finish();
  return true;
}

}  // namespace talvenor::platform
