// The analytics events: the base (type 0), the session event (2: the
// environment "ev", the user type "ut", "jb" on a jailbroken device, the
// online configuration's versions "cfg" once the holder exists), the
// custom event (1000: "ei", "ar", "kv", "du") and the Pim account event
// (1001: "pim"). Each writes one JSON object: "ts", "si", "mc", "ui",
// "ifa" and "ifv" when known, "et", "ky" when set, then its own keys.
//
// Every text in an event's object (values of its arrays and dictionaries
// and their keys included) is cut to kMaxValueCharacters characters, so a
// caller's long argument cannot swell the store or the upload.
//
// What an event reads of the component (the environment, the settings,
// the user type, the network, the holder) comes in an `MX4PCEventContext`
// taken when the event is made.
//
// Thread safety: an event is immutable once made; toJsonString may run on
// any queue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/value.h"
#include "sdk/MX/MX4PCEnv.h"
#include "sdk/MX/MX4PCStore.h"

namespace talvenor {

class MX4PCDataConfigHolder;

struct MX4PCEventContext {
  MX4PCEnv env;
  std::string macAddress;
  std::optional<std::string> appkey;
  std::optional<std::string> pim;
  std::string channel = "appstore";
  // The user type now (0 without a user).
  std::function<std::int32_t()> userType;
  // "WIFI", "CellNetwork" or none.
  std::function<std::optional<std::string>()> connection;
  // The holder when it exists.
  std::function<std::shared_ptr<MX4PCDataConfigHolder>()> holder;
};

class MX4PCEvent : public MX4PCStorable {
 public:
  static constexpr std::size_t kMaxValueCharacters = 1023;

  MX4PCEvent(std::shared_ptr<const MX4PCEventContext> context, std::uint32_t sessionId);

  virtual int getType() const { return 0; }
  // Adds the event's own keys.
  virtual void encode(const platform::DictionaryRef& into) const { (void)into; }

  std::uint32_t ts() const override { return ts_; }
  std::uint32_t sid() const { return sid_; }
  std::optional<std::string> toJsonString() const override;
  // The object toJsonString writes.
  platform::DictionaryRef jsonObject() const;

 protected:
  const MX4PCEventContext& context() const { return *context_; }

 private:
  std::shared_ptr<const MX4PCEventContext> context_;
  std::uint32_t ts_;
  std::uint32_t sid_;
};

class MX4PCSessionEnv final : public MX4PCEvent {
 public:
  using MX4PCEvent::MX4PCEvent;
  int getType() const override { return 2; }
  void encode(const platform::DictionaryRef& into) const override;
};

class MX4PCCustomEvent final : public MX4PCEvent {
 public:
  MX4PCCustomEvent(std::shared_ptr<const MX4PCEventContext> context, std::uint32_t sessionId, std::string eventID,
                   platform::ArrayRef args, platform::DictionaryRef kvs, std::uint32_t duration);
  int getType() const override { return 1000; }
  void encode(const platform::DictionaryRef& into) const override;

 private:
  std::string eventID_;
  platform::ArrayRef args_;
  platform::DictionaryRef kvs_;
  std::uint32_t duration_;
};

class MX4PCAdditionEvent final : public MX4PCEvent {
 public:
  using MX4PCEvent::MX4PCEvent;
  int getType() const override { return 1001; }
  void encode(const platform::DictionaryRef& into) const override;
};

}  // namespace talvenor
