/*
 * Keeps the application's analytics sessions and custom events, and reports them through a store
 * and an uploader chosen by configuration. makeWired connects the config, store, uploader, user
 * defaults and online-config holder; make then builds the facade, observes application lifecycle
 * notifications and queues loading of the stored config. The session id, last activity, next local
 * midnight, the pim flag and the open timed events share sessionMutex_. Tracking calls touch the
 * session and end in reportEvent, and reportOnQueue, on a private dispatch queue, decides by
 * network status and report strategy whether to send now, store, or batch.
 */
#include "sdk/MX/MX4PC.h"

#include "platform/foundation/calendar.h"
#include "platform/foundation/collections.h"
#include "platform/foundation/date.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"
#include "sdk/MX/MX4PCConfig.h"
#include "sdk/MX/MX4PCDataConfigHolder.h"
#include "sdk/MX/MX4PCDispatcher.h"
#include "sdk/MX/MX4PCHelper.h"
#include "sdk/MX/MX4PCStore.h"
#include "sdk/MX/MX4PCUserTracker.h"

namespace talvenor {

namespace {

// Seconds since 1970, truncated to 32 unsigned bits; all session and timing arithmetic below uses
// this unit.
std::uint32_t nowSeconds() { return static_cast<std::uint32_t>(platform::Date::now().timeIntervalSince1970()); }

}  // namespace

std::shared_ptr<MX4PC> MX4PC::getInstance() {
  // A function-local static is built once, with thread-safe initialization, so every later call
  // returns the same facade.
  static const std::shared_ptr<MX4PC> shared =
      makeWired(MX4PCConfig::getInstance(), MX4PCStore::getInstance(), MX4PCDispatcher::getInstance(),
                platform::UserDefaults::standardUserDefaults(), MX4PCDataConfigHolder::initSingleton({}));
  return shared;
}

std::shared_ptr<MX4PC> MX4PC::makeWired(MX4PCConfig& config, std::shared_ptr<MX4PCStore> store,
                                        std::shared_ptr<MX4PCDispatcher> uploader,
                                        std::shared_ptr<platform::UserDefaults> defaults,
                                        std::shared_ptr<MX4PCDataConfigHolder> holder) {
  Parts parts;
  parts.config = &config;
  parts.store = store;
  parts.sender = uploader;
  parts.defaults = std::move(defaults);
  const auto reachability = MX4PCReachability::reachabilityForInternetConnection();
  // Without reachability every status check reports not reachable, so reportOnQueue stores every
  // event.
  parts.network = [reachability] {
    return reachability ? reachability->currentReachabilityStatus() : MX4PCReachability::kNotReachable;
  };
  parts.holder = holder;
  parts.users = std::make_shared<MX4PCUserTracker>(store, [] { return MX4PCEnv::current().app_version; });
  std::weak_ptr<MX4PCDataConfigHolder> weakHolder = holder;
  // The holder is captured weakly so the uploader's handler does not keep it alive; replies that
  // arrive after it is gone are dropped.
  uploader->setReplyHandler([weakHolder](const platform::DictionaryRef& reply) {
    if (auto h = weakHolder.lock()) h->updateOnlineConfig(reply);
  });
  return make(std::move(parts));
}

std::shared_ptr<MX4PC> MX4PC::make(Parts parts) {
  auto facade = std::make_shared<MX4PC>(std::move(parts));
  // Observers are added after make_shared because weak_from_this stays empty until a shared_ptr
  // owns the object.
  facade->observeApplication();
  std::weak_ptr<MX4PC> weakSelf = facade;
  // Loads the stored config into the holder and, under strategy 3, sends all cached events at
  // start; this runs only if the facade still exists.
  facade->queue_->async([weakSelf] {
    auto self = weakSelf.lock();
    if (!self || !self->parts_.store) return;
    if (self->parts_.holder) {
      self->parts_.store->loadConfig([&self](const MX4PCDataConfig& block) { self->parts_.holder->setConfig(block); });
    }
    if (self->parts_.config && self->parts_.config->reportStrategy() == 3) self->parts_.store->sendCachedEvents(-1);
  });
  return facade;
}

MX4PC::MX4PC(Parts parts)
    : parts_(std::move(parts)),
      queue_(platform::DispatchQueue::create(kQueueLabel)),
      env_(MX4PCEnv::current()),
      sessionIds_(std::random_device{}()) {
  // Settings and sender reach the store in the constructor, before any event can be queued.
  if (parts_.store && parts_.config) parts_.store->setSettings(parts_.config->storeSettings());
  if (parts_.store && parts_.sender) parts_.store->setSender(parts_.sender);
}

MX4PC::~MX4PC() = default;

void MX4PC::observeApplication() {
  std::weak_ptr<MX4PC> weakSelf = weak_from_this();
  // Resign and background touch the session without the timeout test, while active and foreground
  // pass true, so a return after at least the session timeout starts a new session. Nothing
  // happens while statistics are off.
  auto touch = [weakSelf](bool timeoutTest) {
    return [weakSelf, timeoutTest](const platform::Notification&) {
      auto self = weakSelf.lock();
      if (self && self->parts_.config && self->parts_.config->statEnable()) self->touchSession(timeoutTest);
    };
  };
  auto& center = *platform::NotificationCenter::defaultCenter();
  observers_.push_back(center.addObserver(platform::kApplicationWillResignActiveNotification, nullptr, touch(false)));
  observers_.push_back(center.addObserver(platform::kApplicationDidEnterBackgroundNotification, nullptr, touch(false)));
  observers_.push_back(center.addObserver(platform::kApplicationDidBecomeActiveNotification, nullptr, touch(true)));
  observers_.push_back(center.addObserver(platform::kApplicationWillEnterForegroundNotification, nullptr, touch(true)));
  observers_.push_back(center.addObserver(platform::kApplicationWillTerminateNotification, nullptr,
                                          [weakSelf](const platform::Notification&) {
                                            auto self = weakSelf.lock();
                                            if (self && self->parts_.store) self->parts_.store->close();
                                          }));
}

std::shared_ptr<const MX4PCEventContext> MX4PC::eventContext() const {
  // Config values are copied now, while userType and connection are closures that read the user
  // tracker and network only when called.
  auto context = std::make_shared<MX4PCEventContext>();
  context->env = env_;
  context->macAddress = MX4PCHelper::getMacAddress();
  if (parts_.config) {
    const MX4PCConfig::Values values = parts_.config->values();
    context->appkey = values.appkey;
    context->pim = values.pim;
    context->channel = values.channel;
  }
  const auto users = parts_.users;
  context->userType = [users] {
    const auto user = users ? users->getUser() : std::nullopt;
    return user ? user->userType : 0;
  };
  const auto network = parts_.network;
  context->connection = [network]() -> std::optional<std::string> {
    const auto status = network ? network() : MX4PCReachability::kNotReachable;
    if (status == MX4PCReachability::kReachableViaWiFi) return std::string("WIFI");
    // Only the two reachable states map to text ("WIFI" or "CellNetwork"); any other status gives
    // none.
    if (status == MX4PCReachability::kReachableViaWWAN) return std::string("CellNetwork");
    return std::nullopt;
  };
  const auto holder = parts_.holder;
  context->holder = [holder] { return holder; };
  return context;
}

// ---- Sessions ----

std::uint32_t MX4PC::touchSession(bool timeoutTest) {
  bool started = false;
  std::uint32_t sid = 0;
  {
    std::lock_guard lock(sessionMutex_);
    const std::uint32_t now = nowSeconds();
    const std::uint32_t timeout = parts_.config ? parts_.config->values().sessionTimeoutSecs : 30;
    // Example: with a timeout of 30, last activity at 1000 and a return at 1040 with timeoutTest,
    // 40 ≥ 30 starts a new session; a return at 1020 keeps the session.
    if (timeoutTest && now - lastActivity_ >= timeout) {
      startSessionLocked(now);
      started = true;
    }
    // Passing the stored local midnight starts a new session, so a session never spans two local
    // days.
    if (now >= nextMidnight_) {
      startSessionLocked(now);
      started = true;
    }
    lastActivity_ = now;
    // An id of 0 means there is no session, as after startNewSession or stopSession.
    if (sessionId_ == 0) {
      startSessionLocked(now);
      started = true;
    }
    sid = sessionId_;
  }
  // This runs outside the lock because sendPimEvent and the session event's report take
  // sessionMutex_ themselves. Several starts in one call still report one session event, and each
  // new session forces the pim event.
  if (started) {
    reportEvent(std::make_shared<MX4PCSessionEnv>(eventContext(), sid));
    sendPimEvent(true);
  }
  return sid;
}

void MX4PC::startSessionLocked(std::uint32_t now) {
  // Ids are drawn from 1 to 0x7fffffff, so a new id is never 0, the no-session marker.
  std::uniform_int_distribution<std::uint32_t> draw(1, 0x7fffffff);
  sessionId_ = draw(sessionIds_);
  const auto local = platform::Calendar::currentCalendar().components(platform::Date::dateWithTimeIntervalSince1970(now));
  // Example: at 13:30:15 local time, the 48615 seconds elapsed that day are subtracted to reach
  // local midnight, and 86400 are added to get the next one.
  nextMidnight_ = now - static_cast<std::uint32_t>(local.hour * 3600 + local.minute * 60 + local.second) + 86400;
}

std::uint32_t MX4PC::currentSessionId() const {
  std::lock_guard lock(sessionMutex_);
  return sessionId_;
}

void MX4PC::startNewSession() {
  {
    std::lock_guard lock(sessionMutex_);
    // Zeroing the id makes the touchSession below start a new session and report it.
    sessionId_ = 0;
  }
  touchSession(false);
}

void MX4PC::stopSession() {
  std::lock_guard lock(sessionMutex_);
  sessionId_ = 0;
  // Clearing both makes the next touch start a session; no event is reported here.
  nextMidnight_ = 0;
}

void MX4PC::sendPimEvent(bool force) {
  std::uint32_t sid = 0;
  {
    std::lock_guard lock(sessionMutex_);
    // The flag is set before reporting, even when no pim is configured, so after the first call
    // only a forced call reports again.
    if (pimSent_ && !force) return;
    pimSent_ = true;
    sid = sessionId_;
  }
  if (parts_.config && parts_.config->values().pim) reportEvent(std::make_shared<MX4PCAdditionEvent>(eventContext(), sid));
}

// ---- Events ----

void MX4PC::startWithAppkey(const std::string& appkey) {
  if (appkey.empty() || !parts_.config) return;
  parts_.config->update([&appkey](MX4PCConfig::Values& v) { v.appkey = appkey; });
  touchSession(false);
}

void MX4PC::start4PimConnect(const std::string& appId) {
  if (!parts_.config) return;
  parts_.config->update([](MX4PCConfig::Values& v) {
    // Strategy 5 with a 1440-minute period flushes stored events at most once a day; the app key
    // becomes "Iqc" followed by the id, such as "Iqc42".
    v.sendPeriodMinutes = 1440;
    v.reportStrategy = 5;
    v.channel = "PimConnect";
  });
  startWithAppkey("Iqc" + appId);
}

void MX4PC::recordCustom(const std::string& eventId, platform::ArrayRef args, platform::DictionaryRef props,
                         std::uint32_t duration) {
  // Touching the session first gives the event the current session id, and it may start a new
  // session.
  const std::uint32_t sid = touchSession(false);
  reportEvent(std::make_shared<MX4PCCustomEvent>(eventContext(), sid, eventId, std::move(args), std::move(props),
                                                 duration));
}

void MX4PC::trackCustomEvent(const std::string& eventId, const platform::ArrayRef& args) {
  if (eventId.empty() || !parts_.config || !parts_.config->statEnable()) return;
  recordCustom(eventId, args, nullptr, 0);
}

void MX4PC::trackCustomKeyValueEvent(const std::string& eventId, const platform::DictionaryRef& props) {
  if (eventId.empty() || !parts_.config || !parts_.config->statEnable()) return;
  recordCustom(eventId, nullptr, props, 0);
}

std::string MX4PC::timedKey(const std::string& eventId, const platform::ArrayRef& args) {
  std::string key = eventId + "[";
  if (args) {
    // For example, "pay" with ["a","b"] gives "pay[ab"; the "[" keeps array keys apart from
    // dictionary keys built for the same id.
    for (const platform::Value& arg : *args) key += arg.isString() ? *arg.asString() : arg.description();
  }
  return key;
}

std::string MX4PC::timedKey(const std::string& eventId, const platform::DictionaryRef& props) {
  std::string key = eventId + "{";
  if (props) {
    props->forEach([&key](const std::string& k, const platform::Value& v) {
      // For example, "pay" with {"k": "v"} gives "pay{kv", in the dictionary's iteration order.
      key += k + (v.isString() ? *v.asString() : v.description());
    });
  }
  return key;
}

void MX4PC::begin(const std::string& key) {
  const std::uint32_t limit = parts_.config ? parts_.config->values().maxParallelTimingEvents : 1024;
  {
    std::lock_guard lock(sessionMutex_);
    // A second begin for a running key is ignored and the first start time is kept; once the limit
    // (1024 without config) is reached, new begins are dropped.
    if (timed_.count(key) != 0 || timed_.size() >= limit) return;
    timed_[key] = nowSeconds();
  }
  sendPimEvent(false);
}

void MX4PC::end(const std::string& key, const std::string& eventId, platform::ArrayRef args,
                platform::DictionaryRef props) {
  std::uint32_t duration = 0;
  {
    std::lock_guard lock(sessionMutex_);
    auto it = timed_.find(key);
    // An end with no matching begin is ignored.
    if (it == timed_.end()) return;
    duration = nowSeconds() - it->second;
    // A timed event lasts at least 1 second, so it is never reported with 0, the duration untimed
    // events use.
    if (duration == 0) duration = 1;
    timed_.erase(it);
  }
  recordCustom(eventId, std::move(args), std::move(props), duration);
}

void MX4PC::trackCustomEventBegin(const std::string& eventId, const platform::ArrayRef& args) {
  if (eventId.empty() || !parts_.config || !parts_.config->statEnable()) return;
  begin(timedKey(eventId, args));
}

void MX4PC::trackCustomKeyValueEventBegin(const std::string& eventId, const platform::DictionaryRef& props) {
  if (eventId.empty() || !parts_.config || !parts_.config->statEnable()) return;
  begin(timedKey(eventId, props));
}

void MX4PC::trackCustomEventEnd(const std::string& eventId, const platform::ArrayRef& args) {
  if (eventId.empty() || !parts_.config || !parts_.config->statEnable()) return;
  // The key must be built from the same arguments as the matching begin, or the end is ignored.
  end(timedKey(eventId, args), eventId, args, nullptr);
}

void MX4PC::trackCustomKeyValueEventEnd(const std::string& eventId, const platform::DictionaryRef& props) {
  if (eventId.empty() || !parts_.config || !parts_.config->statEnable()) return;
  end(timedKey(eventId, props), eventId, nullptr, props);
}

void MX4PC::reportPim(const std::string& pim) {
  if (!parts_.config || !parts_.config->statEnable()) return;
  parts_.config->update([&pim](MX4PCConfig::Values& v) { v.pim = pim; });
  // The call is not forced, so the new pim is reported only if no pim event was sent before; later
  // sessions force it.
  sendPimEvent(false);
}

size_t MX4PC::openTimedEvents() const {
  std::lock_guard lock(sessionMutex_);
  return timed_.size();
}

// ---- Reporting ----

void MX4PC::reportEvent(std::shared_ptr<MX4PCEvent> event) {
  // Statistics are checked now and again on the queue, because settings can change before the
  // queued work runs.
  if (!event || !parts_.config || !parts_.config->statEnable()) return;
  std::weak_ptr<MX4PC> weakSelf = weak_from_this();
  queue_->async([weakSelf, event = std::move(event)] {
    if (auto self = weakSelf.lock()) self->reportOnQueue(event);
  });
}

void MX4PC::reportOnQueue(const std::shared_ptr<MX4PCEvent>& event) {
  const MX4PCConfig::Values values = parts_.config->values();
  if (!values.statEnable) return;
  const auto status = parts_.network ? parts_.network() : MX4PCReachability::kNotReachable;
  // An unreachable network always stores the event, whatever the strategy.
  if (status == MX4PCReachability::kNotReachable) {
    store(event);
    return;
  }
  std::int32_t strategy = values.reportStrategy;
  // Smart reporting on Wi-Fi turns any strategy into immediate sending.
  if (values.smartReporting && status == MX4PCReachability::kReachableViaWiFi) strategy = 1;
  switch (strategy) {
    case 1:
      sendAtOnce(event);
      break;
    case 2: {
      std::weak_ptr<MX4PCStore> store = parts_.store;
      const std::uint32_t threshold = values.minBatchReportCount;
      if (!parts_.store) break;
      // With a threshold of 10, the store callback that finds 10 or more events stored sends 10 of
      // them.
      parts_.store->storeEvent(event, [store, threshold] {
        auto s = store.lock();
        if (s && s->storedEventCount() >= threshold) s->sendCachedEvents(static_cast<std::int32_t>(threshold));
      });
      break;
    }
    case 3:
    case 6:
      store(event);
      break;
    case 4:
      if (status == MX4PCReachability::kReachableViaWiFi) {
        sendAtOnce(event);
      } else {
        store(event);
      }
      break;
    case 5: {
      store(event);
      if (!parts_.defaults || !parts_.store) break;
      const long sent = parts_.defaults->integerForKey(kSentTimeKey);
      const long now = static_cast<long>(nowSeconds());
      // The first run only records the time, so the first flush comes a full period later.
      if (sent == 0) {
        parts_.defaults->setInteger(now, kSentTimeKey);
        parts_.defaults->synchronize();
        break;
      }
      // Example: a 1440-minute period requires 86400 seconds since the last flush.
      if (now - sent < static_cast<long>(values.sendPeriodMinutes) * 60) break;
      parts_.store->sendCachedEvents(-1);
      parts_.defaults->setInteger(now, kSentTimeKey);
      parts_.defaults->synchronize();
      break;
    }
    default:
      break;  // neither sent nor stored
  }
}

void MX4PC::sendAtOnce(const std::shared_ptr<MX4PCEvent>& event) {
  // Without a sender the event is only stored.
  if (!parts_.sender) {
    store(event);
    return;
  }
  if (!parts_.store) {
    sendFromMemory(event);
    return;
  }
  // Stored (in flight) before the upload starts, deleted once the
  // collector has taken it: an event is never only in memory while it
  // travels.
  std::weak_ptr<MX4PC> weakSelf = weak_from_this();
  parts_.store->storeEventForUpload(event, [weakSelf, event](std::optional<MX4PCStoreEvent> stored) {
    auto self = weakSelf.lock();
    if (!self) return;
    if (!stored) {
      self->sendFromMemory(event);  // the store could not take it
      return;
    }
    std::weak_ptr<MX4PCStore> weakStore = self->parts_.store;
    // The stored row's content is uploaded, and the same row goes back to the store, held weakly,
    // together with the result.
    self->parts_.sender->send({stored->content}, [weakStore, row = *stored](bool sent) {
      if (auto store = weakStore.lock()) store->uploadFinished({row}, sent, -1);
    });
  });
}

void MX4PC::sendFromMemory(const std::shared_ptr<MX4PCEvent>& event) {
  const auto json = event->toJsonString();
  // An event that fails to serialise is dropped.
  if (!json) return;
  std::weak_ptr<MX4PC> weakSelf = weak_from_this();
  parts_.sender->send({*json}, [weakSelf, event](bool sent) {
    auto self = weakSelf.lock();
    if (!self) return;
    // A successful send also flushes cached events; a failed one stores the event for later.
    if (sent) {
      if (self->parts_.store) self->parts_.store->sendCachedEvents(-1);
    } else {
      self->store(event);
    }
  });
}

void MX4PC::store(const std::shared_ptr<MX4PCEvent>& event) {
  if (parts_.store) parts_.store->storeEvent(event, nullptr);
}

void MX4PC::drain() {
  // Returns once the queue has run an empty block queued behind the work already there.
  queue_->sync([] {});
}

}  // namespace talvenor
