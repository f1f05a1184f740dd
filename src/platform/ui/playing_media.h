// The record of what plays: the media players (platform/media) enter
// themselves while they play and leave when they stop, so that the screen
// dump lists them and a test or the runner can end a movie as its viewer
// would.
//
// Thread safety: main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace talvenor::platform {

class PlayingMedia final {
 public:
  struct Item {
    const void* player = nullptr;
    std::string kind;  // "movie", "audio" or "stream"
    std::string url;
    std::function<void()> finish;  // ends playback as the media's end would
  };

  // Enters the player, or updates its entry.
  void playerStarted(const void* player, std::string kind, std::string url, std::function<void()> finish);
  void playerStopped(const void* player);
  // Oldest first.
  const std::vector<Item>& items() const { return items_; }
  // Ends the newest playing item of the kind; false when none plays.
  bool finishNewest(const std::string& kind);

 private:
  std::vector<Item> items_;
};

}  // namespace talvenor::platform
