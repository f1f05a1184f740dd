// The user type the session event reports ("ut"), kept on top of the event
// store's user row: loaded once, then at each call a later local day sets
// bit 2 (and the type is written back), and so does a new application
// version; a new user reports 0. A same-day version change by a user who
// already has bit 2 is kept in memory only.
//
// Thread safety: every method may be called from any thread.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "sdk/MX/MX4PCRecords.h"

namespace talvenor {

class MX4PCStore;

class MX4PCUserTracker final {
 public:
  MX4PCUserTracker(std::shared_ptr<MX4PCStore> store, std::function<std::string()> currentVersion);

  // The user with the rule applied now; none when the store has none.
  std::optional<MX4PCUser> getUser();

 private:
  std::shared_ptr<MX4PCStore> store_;
  std::function<std::string()> currentVersion_;
  std::mutex mutex_;
  bool loaded_ = false;
  std::optional<MX4PCUser> user_;
};

}  // namespace talvenor
