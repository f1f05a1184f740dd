// The notification centre: named notifications, posted synchronously to the
// observers registered for the name and/or the sender.
//
// An observation is either a callback with a token (the token removes it,
// explicitly or when destroyed) or a callback filed under an observer's
// address (removed with removeObserver(observer), all at once or by name
// and sender). An empty name observes every name; a null sender observes
// every sender.
//
// Posting calls the matching callbacks in the order they were added, on the
// posting thread, before post returns. A callback may add or remove
// observations (its own included) and may post: an observation removed
// during a post is not called afterwards; one added during a post is called
// from the next post on.
//
// Thread safety: every member may be called from any thread. Removing an
// observation while another thread is inside its callback does not wait for
// that call to finish.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/collections.h"
#include "platform/foundation/value.h"

namespace talvenor::platform {

struct Notification {
  std::string name;
  // The object posted with the notification (often the sender).
  Value object;
  // The sender's identity for observer filtering: the object's address when
  // the object is an object reference, else whatever the poster gave.
  const void* sender = nullptr;
  DictionaryRef userInfo;  // may be null
};

class NotificationCenter;

// Keeps an observation alive; destroying or resetting it removes it.
class NotificationToken final {
 public:
  NotificationToken() = default;
  NotificationToken(NotificationToken&& other) noexcept;
  NotificationToken& operator=(NotificationToken&& other) noexcept;
  NotificationToken(const NotificationToken&) = delete;
  NotificationToken& operator=(const NotificationToken&) = delete;
  ~NotificationToken() { reset(); }

  // Removes the observation now. Safe to call twice.
  void reset();
  bool active() const { return id_ != 0; }

 private:
  friend class NotificationCenter;
  NotificationToken(std::weak_ptr<NotificationCenter> center, std::uint64_t id)
      : center_(std::move(center)), id_(id) {}
  std::weak_ptr<NotificationCenter> center_;
  std::uint64_t id_ = 0;
};

class NotificationCenter final : public std::enable_shared_from_this<NotificationCenter> {
 public:
  using Callback = std::function<void(const Notification&)>;

  // The program's default centre.
  static const std::shared_ptr<NotificationCenter>& defaultCenter();
  // A centre of one's own (tests, components with private traffic).
  static std::shared_ptr<NotificationCenter> make();

  // The sender identity of an object, for the `sender` filters below.
  static const void* senderOf(const ObjectRef& object) { return object.get(); }

  // Observes `name` (every name when empty) from `sender` (every sender
  // when null) until the token goes.
  [[nodiscard]] NotificationToken addObserver(std::string_view name, const void* sender, Callback callback);

  // Observes on behalf of `observer` until removeObserver(observer ...).
  // REQUIRES: observer is not null.
  void addObserver(const void* observer, std::string_view name, const void* sender, Callback callback);
  // Removes every observation filed under `observer`.
  void removeObserver(const void* observer);
  // Removes the observer's observations that match: an empty name matches
  // every name, a null sender every sender.
  void removeObserver(const void* observer, std::string_view name, const void* sender);

  void postNotification(const Notification& notification);
  // Posts with `object` as the object; the sender identity is the object's
  // address when it is an object reference.
  void postNotificationName(std::string_view name, Value object = {}, DictionaryRef userInfo = nullptr);
  // Posts on behalf of a sender that is not a Value (the object is absent).
  void postNotificationFromSender(std::string_view name, const void* sender, DictionaryRef userInfo = nullptr);

 private:
  friend class NotificationToken;
  NotificationCenter() = default;

  struct Observation {
    std::uint64_t id;
    const void* observer;  // null for token observations
    std::string name;
    const void* sender;
    Callback callback;
    std::atomic<bool> removed{false};
  };

  void removeById(std::uint64_t id);
  std::uint64_t add(const void* observer, std::string_view name, const void* sender, Callback callback);

  std::mutex mutex_;
  std::vector<std::shared_ptr<Observation>> observations_;  // guarded by mutex_
  std::uint64_t nextId_ = 1;                                // guarded by mutex_
};

}  // namespace talvenor::platform
