// MX4PC: the analytics facade. It keeps sessions (a new one on the first
// call, after `sessionTimeoutSecs` away, and past local midnight), records
// custom, key-value and timed events and the Pim account event, and
// decides per event, on its queue "PCIraveziAnalysis", whether to send it
// at once, store it or drop it (the report strategies 1 to 6; Wi-Fi with
// smart reporting sends at once). An event sent at once is stored first
// and deleted once the collector has accepted it; a failed upload counts
// against its retries like a stored batch's. At start-up it applies the stored online
// configuration and, under strategy 3, uploads what is stored.
//
// Session ids come from a generator of its own (the process-wide one is
// never reseeded); the session values and the open timed events are
// guarded by a lock, as callers' threads touch them.
//
// Thread safety: every public method may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/value.h"
#include "sdk/MX/MX4PCEvent.h"
#include "sdk/MX/MX4PCReachability.h"

namespace talvenor::platform {
class DispatchQueue;
class UserDefaults;
}  // namespace talvenor::platform

namespace talvenor {

class MX4PCConfig;
class MX4PCDataConfigHolder;
class MX4PCDispatcher;
class MX4PCStore;
class MX4PCUserTracker;

class MX4PC final : public std::enable_shared_from_this<MX4PC> {
 public:
  static constexpr const char* kQueueLabel = "PCIraveziAnalysis";
  static constexpr const char* kSentTimeKey = "MX4PC_SDK_DATA_SENT_TS";

  // What the facade works with.
  struct Parts {
    MX4PCConfig* config = nullptr;
    std::shared_ptr<MX4PCStore> store;
    // The uploader (MX4PCDispatcher).
    std::shared_ptr<MX4PCBatchSender> sender;
    std::shared_ptr<platform::UserDefaults> defaults;
    // The network now (reachability of the internet connection).
    std::function<MX4PCReachability::Status()> network;
    std::shared_ptr<MX4PCDataConfigHolder> holder;
    std::shared_ptr<MX4PCUserTracker> users;
  };

  static std::shared_ptr<MX4PC> make(Parts parts);
  // A facade over these settings, store, uploader, defaults and
  // configuration holder, with the reachability of the internet
  // connection and a user tracker over the store; the uploader's replies
  // go to the holder.
  static std::shared_ptr<MX4PC> makeWired(MX4PCConfig& config, std::shared_ptr<MX4PCStore> store,
                                          std::shared_ptr<MX4PCDispatcher> uploader,
                                          std::shared_ptr<platform::UserDefaults> defaults,
                                          std::shared_ptr<MX4PCDataConfigHolder> holder);
  // The process's facade, wired over the process's settings, store,
  // uploader, standard defaults and configuration holder; made on first
  // use.
  static std::shared_ptr<MX4PC> getInstance();

  void startWithAppkey(const std::string& appkey);
  void start4PimConnect(const std::string& appId);
  void trackCustomEvent(const std::string& eventId, const platform::ArrayRef& args);
  void trackCustomKeyValueEvent(const std::string& eventId, const platform::DictionaryRef& props);
  void trackCustomEventBegin(const std::string& eventId, const platform::ArrayRef& args);
  void trackCustomKeyValueEventBegin(const std::string& eventId, const platform::DictionaryRef& props);
  void trackCustomEventEnd(const std::string& eventId, const platform::ArrayRef& args);
  void trackCustomKeyValueEventEnd(const std::string& eventId, const platform::DictionaryRef& props);
  // Sets the Pim account and sends its event.
  void reportPim(const std::string& pim);
  void startNewSession();
  void stopSession();

  // The session now; `timeoutTest` also ends one after the time away.
  std::uint32_t touchSession(bool timeoutTest);
  std::uint32_t currentSessionId() const;
  // Reports an event by the strategy (on the queue).
  void reportEvent(std::shared_ptr<MX4PCEvent> event);
  // Waits for the work queued on the facade's queue so far.
  void drain();
  // The context events are made with now.
  std::shared_ptr<const MX4PCEventContext> eventContext() const;
  // The key of an open timed event.
  static std::string timedKey(const std::string& eventId, const platform::ArrayRef& args);
  static std::string timedKey(const std::string& eventId, const platform::DictionaryRef& props);
  size_t openTimedEvents() const;

  explicit MX4PC(Parts parts);
  ~MX4PC();

 private:
  void observeApplication();
  void startSessionLocked(std::uint32_t now);
  void sendPimEvent(bool force);
  void recordCustom(const std::string& eventId, platform::ArrayRef args, platform::DictionaryRef props,
                    std::uint32_t duration);
  void begin(const std::string& key);
  void end(const std::string& key, const std::string& eventId, platform::ArrayRef args,
           platform::DictionaryRef props);
  void reportOnQueue(const std::shared_ptr<MX4PCEvent>& event);
  void sendAtOnce(const std::shared_ptr<MX4PCEvent>& event);
  // The event's upload without a stored row (none could be made); stored
  // when the upload fails.
  void sendFromMemory(const std::shared_ptr<MX4PCEvent>& event);
  void store(const std::shared_ptr<MX4PCEvent>& event);

  Parts parts_;
  std::shared_ptr<platform::DispatchQueue> queue_;
  MX4PCEnv env_;

  mutable std::mutex sessionMutex_;
  std::uint32_t sessionId_ = 0;
  std::uint32_t lastActivity_ = 0;
  std::uint32_t nextMidnight_ = 0;
  bool pimSent_ = false;
  std::map<std::string, std::uint32_t> timed_;
  std::mt19937 sessionIds_;

  std::vector<platform::NotificationToken> observers_;
};

}  // namespace talvenor
