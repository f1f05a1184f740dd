/*
 * Loads the stored user lazily under one mutex and updates its in-memory type on each getUser
 * call, by local day and by application version. The tag time is refreshed and the row written
 * back only when the final type differs from the flag chosen at the start.
 */
#include "sdk/MX/MX4PCUserTracker.h"

#include "platform/foundation/calendar.h"
#include "platform/foundation/date.h"
#include "sdk/MX/MX4PCStore.h"

namespace talvenor {

MX4PCUserTracker::MX4PCUserTracker(std::shared_ptr<MX4PCStore> store, std::function<std::string()> currentVersion)
    : store_(std::move(store)), currentVersion_(std::move(currentVersion)) {}

std::optional<MX4PCUser> MX4PCUserTracker::getUser() {
  std::lock_guard lock(mutex_);
  if (!loaded_) {
    // The load is marked done even when there is no store or no user, so later calls answer none
    // without asking the store again.
    user_ = store_ ? store_->loadUser() : std::nullopt;
    loaded_ = true;
  }
  if (!user_) return std::nullopt;
  MX4PCUser& user = *user_;
  const platform::Date now = platform::Date::now();
  const auto nowSeconds = static_cast<std::uint32_t>(now.timeIntervalSince1970());
  const platform::Calendar calendar = platform::Calendar::currentCalendar();
  const int today = calendar.components(now).dayOfYear;
  const int tagDay = calendar.components(platform::Date::dateWithTimeIntervalSince1970(user.tagTime)).dayOfYear;

  std::int32_t flag = user.userType;
  // Example: userType 0 last tagged yesterday becomes 2 with flag 1, so the check below sees 2 !=
  // 1 and the row is saved.
  if (nowSeconds > user.tagTime && today != tagDay) {
    user.userType |= 2;
    flag = 1;
  }
  const std::string version = currentVersion_ ? currentVersion_() : user.appVer;
  if (user.appVer != version) {
    user.userType = flag | 2;
    user.appVer = version;
  }
  if (user.userType != flag) {
    user.tagTime = nowSeconds;
    if (store_) store_->storeUser(user);
  }
  return user;
}

}  // namespace talvenor
