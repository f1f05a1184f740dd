/*
 * Keeps a notification centre's list of observations and the tokens that remove entries from it.
 * Adding files a shared Observation under a fresh id while the mutex is held. Removal by id or by
 * observer erases the entry and sets its removed flag. Posting copies the matching entries under
 * the mutex, then calls them without it. A token holds only a weak pointer to its centre, so a
 * token that outlives its centre finds nothing to remove.
 */
#include "platform/foundation/notification_center.h"

#include <algorithm>

namespace talvenor::platform {

NotificationToken::NotificationToken(NotificationToken&& other) noexcept
    : center_(std::move(other.center_)), id_(std::exchange(other.id_, 0)) {}

NotificationToken& NotificationToken::operator=(NotificationToken&& other) noexcept {
  if (this != &other) {
    // First drops the observation this token already held, then takes over the other's.
    reset();
    center_ = std::move(other.center_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void NotificationToken::reset() {
  if (id_ == 0) return;
  // If the centre is already gone the lock fails, and there is nothing left to remove.
  if (auto center = center_.lock()) center->removeById(id_);
  id_ = 0;
  center_.reset();
}

const std::shared_ptr<NotificationCenter>& NotificationCenter::defaultCenter() {
  // Never destroyed: worker threads (downloads, operations) may still post
  // while the process exits, after static objects are torn down.
  static const auto* center = new std::shared_ptr<NotificationCenter>(make());
  return *center;
}

std::shared_ptr<NotificationCenter> NotificationCenter::make() {
  // This uses plain new rather than make_shared because the constructor is private, and
  // make_shared cannot reach it.
  return std::shared_ptr<NotificationCenter>(new NotificationCenter());
}

std::uint64_t NotificationCenter::add(const void* observer, std::string_view name, const void* sender,
                                      Callback callback) {
  std::lock_guard lock(mutex_);
  auto observation = std::make_shared<Observation>();
  // Ids start at 1, so an id of 0 in a token means no observation.
  observation->id = nextId_++;
  observation->observer = observer;
  observation->name = std::string(name);
  observation->sender = sender;
  observation->callback = std::move(callback);
  observations_.push_back(observation);
  return observation->id;
}

NotificationToken NotificationCenter::addObserver(std::string_view name, const void* sender, Callback callback) {
  std::uint64_t id = add(nullptr, name, sender, std::move(callback));
  return NotificationToken(weak_from_this(), id);
}

void NotificationCenter::addObserver(const void* observer, std::string_view name, const void* sender,
                                     Callback callback) {
  add(observer, name, sender, std::move(callback));
}

void NotificationCenter::removeById(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  std::erase_if(observations_, [id](const std::shared_ptr<Observation>& o) {
    if (o->id != id) return false;
    // The flag is set while the lock is held, so a post that already copied this entry skips it.
    o->removed = true;
    return true;
  });
}

void NotificationCenter::removeObserver(const void* observer) { removeObserver(observer, {}, nullptr); }

void NotificationCenter::removeObserver(const void* observer, std::string_view name, const void* sender) {
  // Token observations store null as their observer, so a null observer would match all of them.
  // Returning here leaves those to their tokens.
  if (!observer) return;
  std::lock_guard lock(mutex_);
  std::erase_if(observations_, [&](const std::shared_ptr<Observation>& o) {
    bool matches = o->observer == observer && (name.empty() || o->name == name) && (!sender || o->sender == sender);
    if (matches) o->removed = true;
    return matches;
  });
}

void NotificationCenter::postNotification(const Notification& notification) {
  // Call a snapshot, outside the lock, so callbacks may add, remove and
  // post; the removed flag keeps a just-removed observation from running.
  std::vector<std::shared_ptr<Observation>> matching;
  {
    std::lock_guard lock(mutex_);
    for (const auto& o : observations_) {
      // An observation's empty name or null sender acts as a wildcard. A notification posted under
      // an empty name reaches only empty-name observations.
      if ((o->name.empty() || o->name == notification.name) && (!o->sender || o->sender == notification.sender)) {
        matching.push_back(o);
      }
    }
  }
  for (const auto& o : matching) {
    if (!o->removed) o->callback(notification);
  }
}

void NotificationCenter::postNotificationName(std::string_view name, Value object, DictionaryRef userInfo) {
  // Only an object reference gives a sender identity, so a sender filter never matches a plain
  // value posted this way.
  const void* sender = object.isObject() ? object.asObject().get() : nullptr;
  postNotification(Notification{std::string(name), std::move(object), sender, std::move(userInfo)});
}

void NotificationCenter::postNotificationFromSender(std::string_view name, const void* sender,
                                                    DictionaryRef userInfo) {
  postNotification(Notification{std::string(name), Value(), sender, std::move(userInfo)});
}

}  // namespace talvenor::platform
